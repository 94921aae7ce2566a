/*
 * Shows the cost recap of a task, a chapter or a whole quotation in a spreadsheet control, and
 * prints or exports it. Prepared hands out a dialog, reusing a hidden one; Start empties the
 * sheet, locks the buttons and arms a timer, whose tick computes the sums through RecapSum::Sum,
 * writes them and unlocks everything. Until then the disabled Command1 also blocks closing, and
 * busy_ records that the busy cursor is still to be taken back. Hiding the dialog drops the
 * database connections, so each new recap needs a fresh input through Start.
 */
#include "printing/Recaps.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/SpreadsheetProgram.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Strings.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/MouseWheel.h"
#include "platform/ui/controls/PictureBox.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "printing/Log.h"
#include "printing/RecapsSheet.h"
#include "printing/TVAEuro.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QPointer>
#include <QDateTime>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

using namespace RecapsSheet;

// A number as plain text, with a point as the decimal separator.
QString PlainNumber(double value) {
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3, and 2.5 stays 2.5
    // without trailing zeros.
    return QString::number(value, 'g', 15);
}

} // namespace

Recaps::Recaps(RecapInput input, QWidget* parent) : QDialog(parent), input_(std::move(input)) {
    setObjectName(QStringLiteral("Recaps"));
    setWindowTitle(T("Récapitulatifs"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    F1Book1 = new ui::SheetControl(this);
    F1Book1->setObjectName(QStringLiteral("F1Book1"));
    F1Book1->setMinimumSize(640, 420);
    SSPanel1 = new ui::Panel3D(QString(), this);
    Command1 = new ui::CommandButton(T("&Fermer"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->SetCancel(true);
    Command2 = new ui::CommandButton(T("&Imprimer"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command3 = new ui::CommandButton(T("&Export Ms Excel®"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Picture1 = new ui::PictureBox(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFixedSize(24, 24);
    connect(Command1, &ui::CommandButton::Click, this, &QDialog::accept);
    connect(Command2, &ui::CommandButton::Click, this, &Recaps::Command2_Click);
    connect(Command3, &ui::CommandButton::Click, this, &Recaps::Command3_Click);
    // The picture beside the export button does the same as the button.
    connect(Picture1, &ui::PictureBox::Click, this, &Recaps::Command3_Click);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SSPanel1, 1);
    buttons->addWidget(Picture1);
    buttons->addWidget(Command3);
    buttons->addWidget(Command2);
    buttons->addWidget(Command1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(F1Book1, 1);
    layout->addLayout(buttons);

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    // One tick per recap: Start arms the timer again each time the dialog is reused.
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &Recaps::Timer1_Timer);
    // Comes after the controls and the timer, all of which Start uses. It takes its input by
    // value, so input_ is moved out into the parameter and then filled again from it.
    Start(std::move(input_));
    adjustSize();
    CentreOnScreen(*this);
}

Recaps::~Recaps() {
    // A dialog destroyed in the middle of a recap must still give the cursor back: once this
    // destructor has run, the hideEvent of this class is no longer reached.
    if (busy_)
        ui::SetBusyCursor(false);
}

// Keeps one dialog for reuse. Hidden and of the same owner, it is started again; hidden and of
// another owner, it is deleted and replaced; still visible, it is left alone and a new one takes
// its place as the kept one. The QPointers turn null when their object dies, so neither can lead
// to a deleted widget. The owner keeps ownership of the returned reference.
Recaps& Recaps::Prepared(RecapInput input, QWidget& owner) {
    static QPointer<Recaps> kept;
    static QPointer<QWidget> keptOwner;
    if (kept && !kept->isVisible()) {
        if (keptOwner == &owner) {
            kept->Start(std::move(input));
            return *kept;
        }
        kept->deleteLater();
    }
    auto* dialog = new Recaps(std::move(input), &owner);
    // Shown over the owner's top window, the dialog may become that window's child: it goes with
    // its owner all the same, and so do the connections its input holds.
    connect(&owner, &QObject::destroyed, dialog, [dialog] { delete dialog; });
    kept = dialog;
    keptOwner = &owner;
    return *dialog;
}

void Recaps::Start(RecapInput input) {
    input_ = std::move(input);
    // Back to zero, as a reused dialog still has the sums of its last recap and a failed
    // computation leaves this value in place.
    sums_ = RecapSums{};
    sheet::Workbook& book = F1Book1->Book();
    book.ClearWorkbook();
    F1Book1->setEnabled(false);
    SSPanel1->setVisible(true);
    RecapsSheet::Lay(book, input_.money);
    // The last row the wheel may reach. The tick raises it when the selling-price block is shown.
    MaxRow = kUserTotal;
    // Besides the button itself, this blocks the window's close box and Escape: closeEvent and
    // reject both look at this state.
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    Command3->setEnabled(false);
    ui::SetBusyCursor(true);
    busy_ = true;
    Timer1->start();
}

void Recaps::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // The system hiding the dialog (its application minimised) does not end the recap.
    if (event->spontaneous())
        return;
    // A tick after this point would compute a recap for a dialog nobody sees, with its connections
    // gone.
    Timer1->stop();
    if (busy_) {
        busy_ = false;
        ui::SetBusyCursor(false);
    }
    // The quotation's connections are not held by a dialog kept hidden.
    input_.minute.reset();
    input_.tasks.reset();
    // A plain pointer to a slot the dialog does not own. The tick tests it before use, so null
    // simply means no sums.
    input_.slot = nullptr;
}

void Recaps::Timer1_Timer() {
    Timer1->stop();
    sheet::Workbook& book = F1Book1->Book();
    // The selling-price block shows in the build-up view beside its selling-price columns.
    if (input_.buildUpView && input_.pvColumnsShown) {
        MaxRow = kLastRow;
        book.SetNumberSRC(0, kSellingPrice, 2, input_.sellingPrice);
        ShowPVValidityInfo();
    } else {
        // MaxRow stays at kUserTotal here, which keeps the wheel out of these hidden rows.
        book.Layout().SetRowHidden(kPriceBlock, kLastRow, true);
    }
    RecapRequest request = input_.request;
    // A line range has meaning only in the build-up view. With both ends at 0 the whole sheet is
    // summed, and the title mentions no lines.
    if (!input_.buildUpView)
        request.firstLine = request.lastLine = 0;

    // Read, changed and set back as a whole, so the settings not named here keep their values.
    sheet::PageSetup page = book.Print().Page();
    page.header = input_.quotationPath;
    page.footer = QStringLiteral("Zexora V6") + QString(30, QLatin1Char(' ')) +
                  QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy - hh:mm"));
    page.centerHorizontally = true;
    page.printGridLines = false;
    page.printHeadings = false;
    book.Print().SetPageSetup(page);

    // A position of 0 stands for the whole quotation, which has no label of its own to show. The
    // selection comes first because SetAlignment takes no range, and the height last because it
    // depends on the text.
    if (input_.position > 0) {
        book.SetTextSRC(0, 2, 1, input_.billLabel);
        book.Selections().SetSelection(2, 1, 2, 5);
        book.Formats().SetAlignment(7, 1, -1, -1);
        book.Layout().SetRowHeightAuto(2, 1, 2, 5);
    }
    SSPanel1->SetCaption(T("Préparation..."));
    ui::DoEventsExceptUserInput();
    // Keeps this value when the sums are not run, and the title then speaks of a single task.
    bool branch = false;
    // sums_ is assigned only once Sum has returned, so an error midway leaves the zeros set by
    // Start and not a partial total.
    try {
        if (input_.minute && input_.tasks && input_.slot)
            sums_ = RecapSum::Sum(*input_.minute, *input_.tasks, *input_.slot, request, branch,
                                  [&](const QString& label) {
                                      SSPanel1->SetCaption(T("Poste : ") + label);
                                      ui::DoEventsExceptUserInput();
                                  });
    } catch (const basic::Error& e) {
        // A task whose lines cannot be read contributes nothing.
        qCWarning(lcPrinting) << "recap: the sums stopped:" << e.what();
    }
    // A task with children in the tree is a chapter: the walk of its branch found them.
    QString title = input_.position > 0 ? T("Récapitulatif ") + (branch ? T("chapitre") : T("poste")) +
                                              QStringLiteral(" : ") + basic::Trim(input_.pathText)
                                        : T("Récapitulatif ") + T("Devis complet");
    // A chapter gets neither note: its sums are for one unit of the branch, and Sum ignores the
    // line range when there are children.
    if (!branch) {
        title += input_.byTotal ? T(" (Pour une quantité de ") + PlainNumber(input_.quantity) + QStringLiteral(")")
                                : T(" (Pour un poste unitaire)");
        if (request.firstLine > 0 && request.lastLine > 0)
            title += T(" [De la ligne ") + QString::number(request.firstLine) + T(" à la ligne ") +
                     QString::number(request.lastLine) + QStringLiteral("]");
    }
    // Written only now, since whether the task is a chapter is known after the walk.
    book.SetTextSRC(0, 1, 1, title);
    if (input_.slot)
        RecapsSheet::Write(book, sums_, *input_.slot, input_.money, !input_.request.userFields.empty());
    // Has to wait until the selling-price choice above has settled MaxRow.
    book.SetMaxRow(MaxRow);

    // Also reached after failed sums, so that the dialog can be closed again.
    SSPanel1->setVisible(false);
    F1Book1->setEnabled(true);
    Command1->setEnabled(true);
    Command2->setEnabled(true);
    Command3->setEnabled(true);
    ui::SetBusyCursor(false);
    busy_ = false;
    // Moves off the cells selected for formatting, back to the start of the recap.
    book.Selections().SetSelection(4, 1, 4, 1);
    book.SetActiveCell(4, 1);
    F1Book1->setFocus();
    // Made at the first recap only. A second one on a reused dialog would handle each wheel move
    // twice.
    if (!wheel_) {
        wheel_ = new ui::MouseWheel(this);
        wheel_->SetTarget(F1Book1);
        connect(wheel_, &ui::MouseWheel::WheelMoved, this,
                [this](int direction, int, int, int) { MWheel1_WheelScrolled(direction); });
    }
}

void Recaps::ShowPVValidityInfo() {
    sheet::Workbook& book = F1Book1->Book();
    book.SetTextSRC(0, kPriceInfo, 1, T("Information sur la validité des PV affichés"));
    const QString cr = QStringLiteral("\r");
    QString text;
    // The order decides: a forced price wins over the other two cases, whatever the mode. Without
    // it, automatic coefficients or a pvMode below 2 give the warning that a recalculation is
    // needed, and only the remaining case says that prices are kept up to date.
    if (input_.forcedMode)
        text = T("Vous avez forcé le prix de vente ou le coefficient de ce poste dans le bordereau.") + cr + cr +
               T("De ce fait, les PV affichés dans la minute ne peuvent être conformes à ceux du bordereau.");
    else if (input_.coeffsAutoSet || input_.pvMode < 2)
        text = T("Vous travaillez avec une feuille d'environnement qui peut comporter des formules prenant en compte "
                 "des valeurs issues des minutes.") +
               cr + T("Il peut résulter de ce type de calcul des modifications de coefficients de vente.") + cr +
               T("De ce fait, les PVs affichés dans les colonnes des minutes ne sont valides de manière certaine "
                 "qu'après un recalcul des PVs :") +
               cr + cr +
               T("Un recalcul global des PV provoque la mise à jour de tous les coefficients et prix de vente dans "
                 "les minutes.");
    else
        text = T("Vous travaillez en mode coefficients seuls sans que ces coefficients ne réfèrent à une feuille de "
                 "calcul.") +
               cr +
               T("Les PV affichés dans les colonnes des minutes sont maintenus à jour en permanence dès lors qu'une "
                 "écriture des PVs est lancée en quittant l'environnement ou qu'un recalcul PR + PV est lancé.");
    book.SetTextSRC(0, kLastRow, 1, text);
    // The explanation spreads over columns 1 to 5 of one row, whose height can be fitted only once
    // the text is in.
    book.Selections().SetSelection(kLastRow, 1, kLastRow, 5);
    book.Formats().SetAlignment(7, 1, -1, -1);
    book.Layout().SetRowHeightAuto(kLastRow, 1, kLastRow, 5);
}

void Recaps::Command2_Click() {
    sheet::Workbook& book = F1Book1->Book();
    try {
        book.Print().SetPrintArea(QStringLiteral("A1:E320"));
        sheet::PageSetup page = book.Print().Page();
        page.fitToPage = true;
        page.fitWidth = 1;
        // One page wide, with far more pages in height than 320 rows can fill, so the width alone
        // sets the scale.
        page.fitHeight = 1000;
        book.Print().SetPageSetup(page);
        F1Book1->Dialogs().PrintDialog(ui::ThePrinter());
    } catch (const basic::Error& e) {
        qCWarning(lcPrinting) << "recap: the print failed:" << e.what();
        // Drops the job the failed print may have begun, so that it is not continued by the next
        // one. The user gets no message; the error goes to the log.
        ui::ThePrinter().KillDoc();
    }
    F1Book1->update();
    F1Book1->setFocus();
}

QString Recaps::ExportFile() {
    return TempFolder + Localize::KeepLiteral(QStringLiteral("XLStats.XLS"));
}

void Recaps::Command3_Click() {
    const QString file = ExportFile();
    // The export has a fixed name, so the former file must go first; when it cannot, nothing is
    // written.
    if (!SpreadsheetProgram::RemoveFormerExport(file))
        return;
    try {
        // Nothing below the recap goes with it; the file appears whole or not at all.
        sheet::Workbook copy;
        copy.Ranges().CopySheetFrom(F1Book1->Book(), 1, 1);
        const int last = F1Book1->Book().LastDataRow();
        // When the data reaches the last possible row there is nothing below it, and last + 1
        // would lie outside the sheet.
        if (last < sheet::kMaxRows)
            copy.Ranges().ClearRange(last + 1, 1, sheet::kMaxRows, 256, sheet::ClearKind::All);
        // Written under another name in the same folder and then put in place, so a write that
        // fails halfway never leaves a damaged file under the final name.
        const QString temporary = file + QStringLiteral(".part");
        copy.Write(temporary, sheet::FileType::Spreadsheet);
        fs::ReplaceFile(temporary, file);
    } catch (const basic::Error& e) {
        qCWarning(lcPrinting) << "recap export: not written:" << e.what();
        ui::MsgBox(T("Impossible d'enregistrer : ") + file + QStringLiteral("\r\r") + e.Description(), ui::vbCritical,
                   QString());
        return;
    }
    QString program = SpreadsheetProgram::LocateSpreadsheetProgram(SpreadsheetProgram::DefaultProgramPath());
    if (program.isEmpty()) {
        bool cancelled = false;
        program = SpreadsheetProgram::AskSpreadsheetProgram(this, cancelled);
        // Cancelling the choice of program ends quietly; the export is already on disk and stays
        // there.
        if (cancelled)
            return;
    }
    // Reached with an empty program when the user was asked and gave none. The message names the
    // file, as it can still be opened by hand.
    if (program.isEmpty() || !SpreadsheetProgram::StartSpreadsheetProgram(program, file))
        ui::MsgBox(T("Le tableur n'a pas pu être lancé : le récapitulatif reste enregistré dans ") + file + T("."),
                   ui::vbExclamation, QString());
}

// Moves the active cell by three visible rows, a positive direction going up. Hidden rows are
// crossed without counting: from row 10 with direction -1 and row 12 hidden, it passes 11 and 13
// and stops at 14. The first row and MaxRow end the move early.
void Recaps::MWheel1_WheelScrolled(int direction) {
    sheet::Workbook& book = F1Book1->Book();
    int row = book.Display().View().activeRow;
    for (int moved = 0; moved < 3;) {
        const int next = row - direction;
        if (next < 1 || next > MaxRow)
            break;
        row = next;
        if (!book.Layout().RowHidden(row))
            ++moved;
    }
    book.SetActiveCell(row, book.Display().View().activeCol);
    // The view scrolls only by following the active cell.
    F1Book1->View().ShowActiveCell();
}

void Recaps::closeEvent(QCloseEvent* event) {
    // Closing while the sums run would hide the dialog and release the connections they are
    // reading from.
    if (!Command1->isEnabled()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape comes here without a close event, so it needs the same check as closeEvent.
void Recaps::reject() {
    if (Command1->isEnabled())
        QDialog::reject();
}
