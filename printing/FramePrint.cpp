/*
 * Runs the print dialog of the current quotation window: it lists the printouts, brings the prices
 * up to date for a breakdown and hands the chosen item to the printing code. ShowPrintDialog opens
 * it modally; Form_Load takes the link and the starting state, and Timer1 fills the list a moment
 * later according to the view. LastBillItem then divides the list into bill items, the breakdown
 * and the report entries, and both List1_Click and Button_Click rely on that division. During a
 * printout Busy disables the controls, the enabled state of Command2 decides whether the dialog
 * may close, and BreakdownAllTasks turns a cancel into a request to stop.
 */
#include "printing/FramePrint.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/print/ReportRunner.h"
#include "printing/Decompo.h"
#include "printing/Log.h"
#include "printing/TVAEuro.h"
#include "printing/Recalcul.h"
#include "quotefile/QuotationSettings.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

constexpr int WidthTwips = 7400;
constexpr int HeightTwips = 4300;


// The busy state of the dialog for the time of one printout, whichever way it ends.
struct Busy {
    FramePrint& dialog;
    explicit Busy(FramePrint& d) : dialog(d) { dialog.SetBusy(true); }
    // Enables all three print buttons again, the preview included, so code that wants the preview
    // off must disable it after this destructor has run.
    ~Busy() { dialog.SetBusy(false); }
    // A copy would release the busy state a second time, possibly while the printout is still
    // running.
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

} // namespace

FramePrintLink* CurrentPrintLink() {
    // A window that does not implement FramePrintLink gives nullptr just as no window does, so the
    // result must be checked.
    return dynamic_cast<FramePrintLink*>(ForMainOnly::CurrentQuotationWindow());
}

ui::ReportRunner& FramePrint::Report1() {
    // Built at the first call and kept until the program ends, so all callers share one runner.
    static ui::ReportRunner runner;
    return runner;
}

QString FramePrint::PrintErrorMessage() {
    return T("Erreur d'impression ! vérifiez votre imprimante, vos liaisons et la place disponible sur le disque.");
}

FramePrint::FramePrint(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FramePrint"));
    setWindowTitle(T("Impression"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(ui::ToPixels(WidthTwips), ui::ToPixels(HeightTwips));

    SSFrame2 = new ui::Frame3D(QString(), this);
    SSFrame2->setObjectName(QStringLiteral("SSFrame2"));
    SSFrame2->setGeometry(ui::ToPixels(QRect(120, 60, 4900, 4100)));
    List1 = new ui::ListBox(SSFrame2);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(ui::ToPixels(QRect(120, 300, 4660, 3680)));
    Label1 = new ui::Label(QString(), SSFrame2);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(ui::ToPixels(QRect(240, 1500, 2200, 300)));
    Label2 = new ui::Label(QString(), SSFrame2);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(ui::ToPixels(QRect(2500, 1500, 2200, 300)));
    Label1->setVisible(false);
    Label2->setVisible(false);

    const char* captions[3] = {"&Imprimer", "&Annuler", "A&perçu"};
    const int tops[3] = {300, 3700, 780};
    for (int i = 0; i < 3; ++i) {
        Button[size_t(i)] = new ui::CommandButton(T(captions[i]), this);
        Button[size_t(i)]->setObjectName(QStringLiteral("Button"));
        Button[size_t(i)]->setProperty("Index", i);
        Button[size_t(i)]->setGeometry(ui::ToPixels(QRect(5200, tops[i], 2040, 400)));
        connect(Button[size_t(i)], &ui::CommandButton::Click, this, [this, i] { Button_Click(i); });
    }
    Button[0]->SetDefault(true);
    // The cancel of the button array answers Escape; the visible cancel is Command2.
    Button[1]->setVisible(false);
    // Command1, Command3 and Command4 share the place at top 1260; List1_Click keeps one of them
    // visible at a time.
    const auto button = [this](const char* name, const char* caption, int top) {
        auto* b = new ui::CommandButton(T(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(ui::ToPixels(QRect(5200, top, 2040, 400)));
        return b;
    };
    Command4 = button("Command4", "&Mise en page", 1260);
    Command1 = button("Command1", "&Mise en page", 1260);
    Command3 = button("Command3", "&Paramètres", 1260);
    Gestion = button("Gestion", "&Gestion", 2400);
    Command2 = button("Command2", "&Annuler", 3700);
    connect(Command2, &ui::CommandButton::Click, this, &FramePrint::Command2_Click);
    connect(Gestion, &ui::CommandButton::Click, this, &FramePrint::Gestion_Click);
    connect(Command3, &ui::CommandButton::Click, this, &FramePrint::Command3_Click);
    connect(Command4, &ui::CommandButton::Click, this, &FramePrint::Command4_Click);
    Command1->setVisible(false);
    Command3->setVisible(false);

    connect(List1, &ui::ListBox::Click, this, &FramePrint::List1_Click);
    connect(List1, &ui::ListBox::DblClick, this, [this] { Button_Click(0); });
    connect(List1, &ui::ListBox::KeyPress, this, [this](int& key) {
        if (key == 13) {
            key = 0;
            Button_Click(0);
        }
    });
    // Escape on the list and on the buttons is the dialog's own cancel (reject).

    Timer1 = new ui::Timer(QStringLiteral("Timer1"), 250, true, this);
    // Timer1_Timer switches this timer off as its first step, so the list is filled once per
    // opening.
    connect(Timer1, &ui::Timer::Tick, this, &FramePrint::Timer1_Timer);
    Timer2 = new ui::Timer(QStringLiteral("Timer2"), 200, true, this);
    connect(Timer2, &ui::Timer::Tick, this, &FramePrint::Timer2_Timer);
    Form_Load();
}

FramePrint::~FramePrint() {
    if (ChosenFile.isEmpty())
        ChosenFile = QStringLiteral("CANCEL");
    PrintDialogOpen = false;
}

// Sets the state for one opening of the dialog. The link is looked up here once and stays the same
// until the dialog closes.
void FramePrint::Form_Load() {
    Command1->setEnabled(false);
    BreakdownAllTasks = false;
    BreakdownCancelRequested = false;
    CentreOnScreen(*this);
    PricesRedistributed = false;
    ChosenFile.clear();
    Gestion->setEnabled(true);
    ui::SetBusyCursor(false);
    ui::DoEvents();
    link_ = CurrentPrintLink();
    // The sheet is read before the task position: if that read fails, SelectedTaskPosition stays 0
    // and a breakdown of a single task starts from the first task whose position is not below 0.
    try {
        if (link_)
            BillActiveSheet = link_->BillActiveSheet();
        SelectedTaskPosition = basic::CLng(DialogNumber8);
    } catch (const basic::Error& e) {
        qCWarning(lcPrinting) << "print dialog: the bill's sheet or the selected task were not read:" << e.what();
    }
    PrintDialogOpen = true;
}

// Fills the list in the order that the index arithmetic expects. In view B the bill has items 0 to
// 3, the breakdown is 4 and the reports start at 5; in view A these are 0 to 2, 3 and 4. Another
// view, or a report list that cannot be read, closes the dialog with ChosenFile set to CANCEL.
void FramePrint::Timer1_Timer() {
    Timer1->SetEnabled(false);
    SetBusy(true);
    // SetBusy does not touch Command2, so it is disabled here to keep cancel, Escape and the close
    // box from ending the dialog while the list is being filled. Each return enables it again.
    Command2->setEnabled(false);
    const QString view = link_ ? link_->PrintView() : QString();
    List1->Clear();
    if (view == QLatin1String("B")) {
        for (const char* item : {"Bordereau selon zone d'impression active", "Bordereau complet en (PR + PV)",
                                 "Bordereau complet en (PR seuls)", "Bordereau complet en (PV seuls)"})
            List1->AddItem(T(item));
        LastBillItem = 3;
    } else if (view == QLatin1String("A")) {
        for (const char* item :
             {"Bordereau condensé (PR + PV)", "Bordereau condensé (PR seuls)", "Bordereau condensé (PV seuls)"})
            List1->AddItem(T(item));
        LastBillItem = 2;
    } else {
        ChosenFile = QStringLiteral("CANCEL");
        ui::Beep();
        SetBusy(false);
        Command2->setEnabled(true);
        done(QDialog::Rejected);
        return;
    }
    List1->AddItem(T("Décomposition administrative des prix"));
    try {
        ReportEntries = ReportList::ReadQuotationBlock(ReportList::ListPath());
    } catch (const basic::Error& e) {
        qCWarning(lcPrinting) << "print dialog: the report list cannot be read:" << e.what();
        SetBusy(false);
        Command2->setEnabled(true);
        ui::MsgBox(ReportList::UnreadableMessage(), ui::vbExclamation, QString());
        ChosenFile = QStringLiteral("CANCEL");
        done(QDialog::Rejected);
        return;
    }
    for (const ReportList::Entry& entry : ReportEntries)
        List1->AddItem(entry.label);
    List1->SetListIndex(0);
    SetBusy(false);
    Command2->setEnabled(true);
    List1->setFocus(Qt::OtherFocusReason);
}

void FramePrint::Timer2_Timer() {
    ui::SetBusyCursor(false);
}

// Command2 is not changed here, so that a breakdown of all tasks can still be cancelled; callers
// that must block the cancel disable it themselves.
void FramePrint::SetBusy(bool busy) {
    List1->setEnabled(!busy);
    for (ui::CommandButton* b : Button)
        b->setEnabled(!busy);
    Gestion->setEnabled(!busy);
    Command3->setEnabled(!busy);
    ui::SetBusyCursor(busy);
}

void FramePrint::List1_Click() {
    const int k = List1->ListIndex();
    if (k < 0)
        return;
    if (k == BreakdownItem()) {
        Command4->setVisible(false);
        Command1->setVisible(false);
        Command3->setVisible(true);
        Button[2]->setEnabled(false);
    } else {
        Command3->setVisible(false);
        const bool bill = k <= LastBillItem;
        Command4->setVisible(bill);
        Command1->setVisible(!bill);
        Button[2]->setEnabled(true);
    }
    // The report entries that take parameters are recognised by their label text, so rewording a
    // label changes this caption.
    Command1->SetCaption(List1->List(k).contains(QLatin1String("Edition param")) ? T("Para&mètres")
                                                                                  : T("&Mise en page"));
    List1->setFocus(Qt::OtherFocusReason);
}

void FramePrint::reject() {
    Button_Click(1);
}

void FramePrint::closeEvent(QCloseEvent* event) {
    // A printout being prepared keeps the dialog open.
    if (!Command2->isEnabled()) {
        event->ignore();
        return;
    }
    // QDialog::closeEvent calls reject for a visible dialog, so the close box takes the same path
    // as Escape and arrives in Button_Click(1). If the dialog is still visible afterwards, Qt
    // ignores the event.
    QDialog::closeEvent(event);
}

void FramePrint::Command2_Click() {
    Timer2->SetEnabled(false);
    // During a breakdown of every task the cancel asks it to stop after the task it is on.
    if (BreakdownAllTasks) {
        BreakdownCancelRequested = true;
        return;
    }
    if (!Command2->isEnabled())
        return;
    if (ChosenFile.isEmpty())
        ChosenFile = QStringLiteral("CANCEL");
    done(QDialog::Rejected);
}

void FramePrint::Gestion_Click() {
    Timer2->SetEnabled(false);
    if (link_)
        link_->ShowManagementForm();
}

void FramePrint::Command3_Click() {
    {
        // The inner block destroys the settings dialog before the focus goes back to the list.
        Decompo settings(this);
        ui::ShowModal(settings, *this);
    }
    List1->setFocus(Qt::OtherFocusReason);
}

void FramePrint::Command4_Click() {
    if (link_)
        link_->BillPageSetupDialog();
}

// Looks at the first task in screen order alone; a nonzero WPRDataIsWrong counts as wrong. No
// link, no task and a read error all give false.
bool FramePrint::FirstTaskIsWrong() {
    if (!link_)
        return false;
    try {
        const db::RecordsetPtr r = link_->TasksDatabase()->OpenRecordset(
            QStringLiteral("SELECT WPRDataIsWrong FROM WordProc ORDER BY WPRPosOnScreen"), db::dbOpenSnapshot);
        const bool wrong = !r->EOF_() && r->Fields(0).Value().toDouble() != 0;
        r->Close();
        return wrong;
    } catch (const basic::Error& e) {
        qCWarning(lcPrinting) << "print dialog: the first task's state was not read:" << e.what();
        return false;
    }
}

// Needs a link, which Button_Click has checked. CalculPr comes before CalculGlobal and runs just
// for PVMode 0 with a wrong first task, while CalculGlobal runs whenever there is a main window.
// The print flag is on around both.
void FramePrint::RecalculateForPrint(bool firstTaskWrong) {
    link_->SetForPrintProcess(true);
    if (core::MainWindowLink* main = core::MainWindow()) {
        if (link_->PrintParameters().PVMode == 0 && firstTaskWrong)
            main->CalculPr();
        main->CalculGlobal();
    }
    link_->SetForPrintProcess(false);
}

// DialogText5 and DialogText6 carry the request to Recalcul::Run, so they are set before the call
// and cleared after it, where a later run could otherwise take them up.
void FramePrint::RedistributePrices() {
    ForMainOnly::EnableAllWindows(false);
    DialogText6 = QStringLiteral("CALCALLTASKS");
    DialogText5 = QStringLiteral("DISP-PV");
    Recalcul::Run();
    DialogText6.clear();
    DialogText5.clear();
    ForMainOnly::EnableAllWindows(true);
    ForMainOnly::SetGlobalPVIsWrong(0);
}

// Handles print (0), cancel (1) and preview (2). Cancel comes first because it must work without a
// selection and while the buttons are disabled.
void FramePrint::Button_Click(int index) {
    Timer2->SetEnabled(false);
    if (index == 1) {
        if (BreakdownAllTasks) {
            BreakdownCancelRequested = true;
            return;
        }
        // Nothing closes while a printout is being prepared.
        if (!Command2->isEnabled())
            return;
        SendToPrinter = false;
        ChosenFile = QStringLiteral("CANCEL");
        done(QDialog::Rejected);
        return;
    }
    // Enter and a double click on the list call this method directly, so the button's state has to
    // be tested here.
    if (!Button[size_t(index)]->isEnabled() || !link_)
        return;
    const int k = List1->ListIndex();
    if (k < 0)
        return;
    SendToPrinter = index == 0;
    const int L = LastBillItem;
    if (k <= L) {
        Busy busy(*this);
        // The last bill item gets 4 in both views: with L = 3 the items 0 to 3 give 1 to 4, with L
        // = 2 the items 0 to 2 give 2 to 4. A preview adds 10, so item 0 of view B becomes 11.
        DialogNumber10 = k - L + 4 + (index == 2 ? 10 : 0);
        try {
            link_->SetBillActiveSheet(BillActiveSheet);
        } catch (const basic::Error& e) {
            qCWarning(lcPrinting) << "print dialog: the bill's sheet was not put back:" << e.what();
        }
        link_->PrintSpreadSheet();
        SendToPrinter = false;
        return;
    }
    if (k == BreakdownItem()) {
        if (index != 0)
            return;
        {
            // This block must close before the preview button is disabled below, because ~Busy
            // enables that button again.
            Busy busy(*this);
            const bool firstWrong = FirstTaskIsWrong();
            // No cancel during the price work; Command2 is enabled again before the breakdown
            // starts, so that it can stop a run over all tasks.
            Command2->setEnabled(false);
            QuotationParameters& p = link_->PrintParameters();
            if (firstWrong || p.GlobalPVIsWrong)
                RecalculateForPrint(firstWrong);
            // Redistribution follows the recalculation and is done at most once per opening from
            // here. It is left out for PVMode 2 unless the coefficients are set automatically, and
            // while the selling-price columns are shown.
            if (!PricesRedistributed && (p.PVMode != 2 || p.CoeffsAreAutoSet) && !link_->PVColsAreShown() &&
                link_->RedispatchPVFlag()) {
                RedistributePrices();
                link_->RedispatchPVFlag() = false;
                PricesRedistributed = true;
            }
            Command2->setEnabled(true);
            Button[2]->setEnabled(false);
            PrintPriceBreakdown();
        }
        // The breakdown has no preview.
        Button[2]->setEnabled(false);
        return;
    }
    // In view B index 5 gives entry 0. ChosenFile and ReportMode must be set before
    // PrintQuotationReport is called.
    if (k >= FirstReportItem() && k - FirstReportItem() < int(ReportEntries.size())) {
        {
            Busy busy(*this);
            const ReportList::Entry& entry = ReportEntries[size_t(k - FirstReportItem())];
            ChosenFile = entry.file;
            ReportMode = entry.mode;
            PrintQuotationReport();
        }
        ui::SetBusyCursor(false);
    }
}

namespace ForMainOnly {

void ShowPrintDialog() {
    FramePrintLink* link = CurrentPrintLink();
    QWidget* owner = link ? link->PrintWindow() : nullptr;
    FramePrint dialog(owner);
    if (owner)
        ui::ShowModal(dialog, *owner);
    else
        ui::ShowModal(dialog);
}

} // namespace ForMainOnly
