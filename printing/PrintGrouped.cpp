/*
 * Lets the user pick one of the listed order reports and print it or preview it. The constructor
 * only builds the controls; one timer tick later the report list is read and the list box filled,
 * or the dialog closes when there is nothing to offer. Rows of List1 and elements of Entries share
 * the same index, which is how a selected row leads to its report file. Buttons, double-click,
 * Enter and Escape all end up in Button_Click, which asks for the print setup, fills in the shared
 * report runner and runs it.
 */
#include "printing/PrintGrouped.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/print/PrintSetup.h"
#include "platform/ui/print/ReportRunner.h"
#include "printing/FramePrint.h"
#include "printing/Log.h"
#include "printing/TVAEuro.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// A twip is 1/1440 inch: at 96 dots per inch, 6600 by 3600 twips make 440 by 240 pixels.
constexpr int WidthTwips = 6600;
constexpr int HeightTwips = 3600;

} // namespace

QString PrintGrouped::RecapTitle(const QString& files) {
    // The gap between 215 and 210 avoids cuts that save nothing: 215 characters stay whole, 216
    // become 210 plus the three dots, 213 in all.
    const QString text = files.size() > 215 ? files.left(210) + QStringLiteral("...") : files;
    return T("RECAPITULATIF DEVIS : ") + text;
}

QString PrintGrouped::NoOrderingMessage() {
    return T("Aucune impression n'est définie dans la section [Ordering] du fichier ZXFRAMES.INI !");
}

PrintGrouped::PrintGrouped(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PrintGrouped"));
    setWindowTitle(T("Impression"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(ui::ToPixels(WidthTwips), ui::ToPixels(HeightTwips));
    List1 = new ui::ListBox(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(ui::ToPixels(QRect(120, 120, 4200, 3360)));
    // The position in these arrays is the index Button_Click receives, not the order on screen:
    // the preview, 2, stands at 600 between the other two.
    const char* captions[3] = {"&Imprimer", "&Annuler", "A&perçu"};
    const int tops[3] = {120, 3000, 600};
    for (int i = 0; i < 3; ++i) {
        Button[size_t(i)] = new ui::CommandButton(T(captions[i]), this);
        Button[size_t(i)]->setObjectName(QStringLiteral("Button"));
        Button[size_t(i)]->setProperty("Index", i);
        Button[size_t(i)]->setGeometry(ui::ToPixels(QRect(4440, tops[i], 2040, 400)));
        connect(Button[size_t(i)], &ui::CommandButton::Click, this, [this, i] { Button_Click(i); });
    }
    Button[0]->SetDefault(true);
    connect(List1, &ui::ListBox::DblClick, this, [this] { Button_Click(0); });
    connect(List1, &ui::ListBox::KeyPress, this, [this](int& key) {
        if (key == 13) {
            key = 0;
            Button_Click(0);
        }
    });
    Timer1 = new ui::Timer(QStringLiteral("Timer1"), 250, true, this);
    connect(Timer1, &ui::Timer::Tick, this, &PrintGrouped::Timer1_Timer);

    resize(size());
    CentreOnScreen(*this);
    SectionFound = false;
}

PrintGrouped::~PrintGrouped() = default;

// Escape arrives here and takes the cancel path. Button_Click(1) ends with done() and not with
// reject(), which would call itself without end.
void PrintGrouped::reject() {
    Button_Click(1);
}

// Disabling the buttons is also the lock against a second run, since Button_Click gives up when
// the button it stands for is disabled.
void PrintGrouped::SetBusy(bool busy) {
    List1->setEnabled(!busy);
    for (ui::CommandButton* b : Button)
        b->setEnabled(!busy);
    ui::SetBusyCursor(busy);
}

void PrintGrouped::Timer1_Timer() {
    // Stopped first, as the message boxes below keep events running and another tick would fill
    // the list twice.
    Timer1->SetEnabled(false);
    try {
        Entries = ReportList::ReadSection(ReportList::ListPath(), ReportList::OrderingSection);
    } catch (const basic::Error& e) {
        qCWarning(lcPrinting) << "grouped print: the report list cannot be read:" << e.what();
        ui::MsgBox(ReportList::UnreadableMessage(), ui::vbExclamation, QString());
        // A failed read goes on as an empty section: after its own message comes the one for no
        // entries, and the dialog closes.
        Entries.clear();
    }
    SectionFound = !Entries.empty();
    for (const ReportList::Entry& entry : Entries)
        List1->AddItem(entry.label);
    if (!SectionFound) {
        ui::MsgBox(NoOrderingMessage(), ui::vbExclamation, QString());
        done(QDialog::Rejected);
        return;
    }
    List1->SetListIndex(0);
    List1->setFocus(Qt::OtherFocusReason);
}

void PrintGrouped::Button_Click(int index) {
    if (index == 1) {
        done(QDialog::Rejected);
        return;
    }
    // Double-click and Enter come here without passing through a button, so the selection and the
    // button's state are both checked before anything starts.
    const int k = List1->ListIndex();
    if (k < 0 || k >= int(Entries.size()) || !Button[size_t(index)]->isEnabled())
        return;
    SetBusy(true);
    const bool toPrinter = index == 0;
    // Stays without a value for a single quotation, which FileFormula can tell apart from an empty
    // title.
    std::optional<QString> title;
    if (DialogText9 == QLatin1String("MULTIPLE-ORDERING"))
        title = RecapTitle(DialogText6);
    const QString file = Entries[size_t(k)].file;
    ui::PrintRequest request;
    request.copies = 1;
    request.fromPage = 1;
    request.toPage = 9999;
    request.flags = ui::printflags::NoSelection | ui::printflags::NoPageNums;
    // The setup is asked for a preview too, and refusing it closes the dialog. Of the request,
    // only the copy count is handed to the report below.
    if (!ui::AskPrint(ui::ThePrinter(), request, this)) {
        SetBusy(false);
        done(QDialog::Rejected);
        return;
    }
    ui::ReportRunner& report = FramePrint::Report1();
    const std::optional<QString> reportFile = ReportList::ReportFilePath(file);
    try {
        // Raised inside the try so that an unknown report file ends in the same message and exit
        // as a failed run.
        if (!reportFile)
            basic::Raise(ui::ReportRunner::ErrorFileNotFound);
        report.ReportFileName = *reportFile;
        report.SetDataFiles(0, TempFolder + QStringLiteral("ZXINDEX.TMP"));
        // Left empty when no path can be had: the inner try keeps that error from the outer one,
        // which would abandon the print.
        QString display;
        try {
            display = ForMainOnly::GetQuotationPath(CurrentQuotationSlot);
        } catch (const basic::Error&) {
            // Bills of materials of closed quotations have no current quotation to name.
        }
        report.SetFormulas(0, ReportList::FileFormula(display, title));
        report.SetFormulas(1, ReportList::FullPathFormula(display));
        report.SetFormulas(2, ReportList::DateTimeFormula());
        report.CopiesToPrinter = request.copies;
        report.Destination = toPrinter ? ui::ReportRunner::ToPrinter : ui::ReportRunner::ToWindow;
        report.Run();
    } catch (const basic::Error& e) {
        ui::MsgBox(ReportList::RunErrorMessage(e, report.LastErrorString(), file), ui::vbExclamation, QString());
        SetBusy(false);
        done(QDialog::Rejected);
        return;
    }
    // After a successful run the dialog stays open for another report.
    SetBusy(false);
}
