/*
 * Runs the shared dialog of the spreadsheet imports, from reading the file to handing over the
 * selected rows. The constructor only builds the controls and starts Timer1; its tick reads the
 * file of DialogText9 and prepares the first sheet, and later sheets are prepared from
 * F1Book1_SelChange. Two states steer the rest: shownSheet_ is 0 until a file is read, and
 * wholeRows_ tells selecting data rows from editing headings. Command2's enabled state doubles as
 * the lock on closing, so it must be enabled before close() is called.
 */
#include "exchange/HeadedImportDialog.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "exchange/FieldsList.h"
#include "exchange/Log.h"
#include "exchange/SpreadsheetTransfer.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

constexpr int kHeadingRowTwips = 1500;
constexpr int32_t kSilver = 12632256;
constexpr int kDeleteKey = 46;

} // namespace

// prepared_ has 257 entries so that sheet numbers, which start at 1, index it directly up to 256.
HeadedImportDialog::HeadedImportDialog(Setup setup, QWidget* parent)
    : QDialog(parent), setup_(std::move(setup)), prepared_(257, false) {
    setWindowTitle(setup_.caption);
    Command1 = new QPushButton(setup_.importCaption, this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(T("&Annuler"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command3 = new QPushButton(T("&Changer le nom de la colonne"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    for (QPushButton* b : {Command1, Command2, Command3}) {
        // Without this, Enter pressed elsewhere in the dialog could click one of the buttons.
        b->setAutoDefault(false);
        b->setEnabled(false);
    }
    connect(Command1, &QPushButton::clicked, this, &HeadedImportDialog::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &HeadedImportDialog::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &HeadedImportDialog::Command3_Click);
    F1Book1 = new ui::SheetControl(this);
    F1Book1->setObjectName(QStringLiteral("F1Book1"));
    F1Book1->setVisible(false);
    connect(F1Book1, &ui::SheetControl::SelChange, this, [this](int) { F1Book1_SelChange(); });
    connect(F1Book1, &ui::SheetControl::SheetChange, this, [this](int, int) { F1Book1_SelChange(); });
    connect(F1Book1, &ui::SheetControl::KeyDown, this, [this](int, int& keyCode, int) { F1Book1_KeyDown(keyCode); });
    connect(F1Book1, &ui::SheetControl::CellDblClick, this, [this](int, int row, int) { F1Book1_CellDblClick(row); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(F1Book1, 1);
    setMinimumSize(6000 / 15, 3000 / 15);
    resize(1000, 700);

    ui::SetBusyCursor(true);
    // The work waits for a tick because it calls Loading, a virtual method: during this
    // constructor the derived override would not be reached yet.
    Timer1 = new ui::Timer(QStringLiteral("Timer1"), 250, true, this);
    connect(Timer1, &ui::Timer::Tick, this, &HeadedImportDialog::Timer1_Timer);
}

HeadedImportDialog::~HeadedImportDialog() = default;

void HeadedImportDialog::Loading(const QString&) {}

std::optional<QString> HeadedImportDialog::ChooseField() {
    return FieldsList::Choose(setup_.fieldNames, this);
}

void HeadedImportDialog::Timer1_Timer() {
    // Stopped first, so that a tick during the wait or a message box cannot start a second read.
    Timer1->SetEnabled(false);
    const QString path = DialogText9.trimmed();
    if (path.isEmpty()) {
        ui::SetBusyCursor(false);
        // closeEvent ignores the close while this button is disabled.
        Command2->setEnabled(true);
        close();
        return;
    }
    Loading(path);
    sheet::Workbook& book = F1Book1->Book();
    bool read = false;
    // Up to two attempts, one second apart, which gives a file that is briefly held elsewhere a
    // chance to be read.
    for (int attempt = 0; attempt < 2 && !read; ++attempt) {
        try {
            if (attempt > 0)
                Wendrix::WaitSeconds(1);
            book.Read(path);
            read = true;
        } catch (const std::exception& e) {
            qCDebug(lcExchange) << "spreadsheet import: not read:" << path << e.what();
        }
    }
    if (!read) {
        ui::SetBusyCursor(false);
        ui::MsgBox(T("Impossible de lire ou d'interpréter le fichier : ") + path + QStringLiteral("\r\n\r\n") +
                       setup_.readFailureHint,
                   ui::vbCritical);
        Command2->setEnabled(true);
        close();
        return;
    }
    // Switching sheets here must not reach F1Book1_SelChange; the first sheet is prepared
    // explicitly below.
    F1Book1->SuspendSelChange();
    F1Book1->SetActiveSheet(1);
    F1Book1->ResumeSelChange();
    shownSheet_ = 1;
    ShowColumnFields();
    SheetShown();
    EnableButtons(true, true, true);
    ui::SetBusyCursor(false);
}

void HeadedImportDialog::SheetShown() {
    F1Book1->setVisible(true);
    F1Book1->setEnabled(true);
    F1Book1->setFocus();
}

void HeadedImportDialog::EnableButtons(bool import, bool cancel, bool rename) {
    Command1->setEnabled(import);
    Command2->setEnabled(cancel);
    Command3->setEnabled(rename);
}

bool HeadedImportDialog::SheetPrepared(int sheet) const {
    return sheet >= 0 && sheet < int(prepared_.size()) && prepared_[size_t(sheet)];
}

void HeadedImportDialog::ShowColumnFields() {
    const int sheet = F1Book1->ActiveSheet();
    if (!SheetPrepared(sheet))
        PrepareSheet(sheet);
    // Only resets the flag; the selection itself is moved to A1 by the next lines.
    WholeRows(false);
    F1Book1->SuspendSelChange();
    F1Book1->SetSelection(1, 1, 1, 1);
    F1Book1->SetActiveCell(1, 1);
    F1Book1->View().ShowActiveCell();
    F1Book1->ResumeSelChange();
    Command3->setEnabled(true);
}

// The file's rows move down under the heading row, which the remembered headings fill, else the
// field names in their order.
void HeadedImportDialog::PrepareSheet(int sheet) {
    sheet::Workbook& book = F1Book1->Book();
    book.Protection().SetProtected(false, sheet);
    book.Ranges().DeleteBeyond(sheet, book.LastUsedRow(sheet), book.LastUsedColumn(sheet));
    // The file's row 1 becomes row 2 from here on, so row numbers in a selection are one more than
    // in the file.
    book.Ranges().InsertCells(sheet, sheet::Range::Rows(1, 1), sheet::Shift::Down);
    book.Layout().SetRowHeight(1, 1, kHeadingRowTwips, sheet);
    const SpreadsheetTransfer::Headings remembered = SpreadsheetTransfer::ReadHeadings(setup_.headingsFile);
    for (int c = 0; c < remembered.lines.size(); ++c)
        book.SetTextSRC(sheet, 1, c + 1, remembered.lines[c]);
    // With a remembered list that is not whole, the field names overwrite columns 1 up to their
    // count; remembered texts further right stay.
    if (!remembered.whole)
        for (int c = 0; c < setup_.fieldNames.size(); ++c)
            book.SetTextSRC(sheet, 1, c + 1, setup_.fieldNames[c]);
    // Taken after the headings are written, so headings wider than the data still get the format
    // and stay within the sheet's limit.
    const int lastColumn = std::max(book.LastUsedColumn(sheet), 1);
    const sheet::Range heading{1, 1, 1, lastColumn};
    book.Formats().FormatRange(sheet, heading, [](sheet::CellFormat& f) {
        f.fill.pattern = 1;
        f.fill.foreground = sheet::Color{kSilver, 0};
        f.alignment.horizontal = 3;
        f.alignment.vertical = 2;
        f.alignment.wrap = true;
        f.font.name = QStringLiteral("Arial");
        f.font.size20 = 200;
    });
    sheet::BorderChange borders;
    borders.outline = 1;
    borders.insideVertical = 1;
    book.Formats().SetRangeBorders(sheet, heading, borders);
    book.SetMaxRow(std::max(book.LastUsedRow(sheet), 1), sheet);
    book.SetMaxCol(lastColumn, sheet);
    book.Protection().SetProtected(true, sheet);
    // Coming back to this sheet must not insert a second heading row.
    prepared_[size_t(sheet)] = true;
}

QStringList HeadedImportDialog::HeadingRow() const {
    QStringList headings;
    const sheet::Workbook& book = F1Book1->Book();
    for (int c = 1; c <= SpreadsheetTransfer::kHeadingColumns; ++c)
        headings << book.TextSRC(0, 1, c);
    return headings;
}

// Keeps the placed name in a single column. If it stands in column 3 and is chosen for column 5,
// column 3 is emptied and column 5 filled. The comparison ignores case and outer spaces.
void HeadedImportDialog::PlaceHeading(const QString& name) {
    sheet::Workbook& book = F1Book1->Book();
    book.Protection().SetProtected(false, 0);
    const QString wanted = name.trimmed();
    if (!wanted.isEmpty())
        for (int c = 1; c <= SpreadsheetTransfer::kHeadingColumns; ++c)
            if (book.TextSRC(0, 1, c).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
                book.SetTextSRC(0, 1, c, QString());
    // Written after the clearing loop, which would otherwise empty this cell again.
    book.SetTextSRC(0, 1, F1Book1->CurrentColumn(), name);
    book.Protection().SetProtected(true, 0);
}

// Below the heading row the selection takes whole rows, in every range the user made.
void HeadedImportDialog::WholeRows(bool on) {
    wholeRows_ = on;
    if (!on)
        return;
    // The widened ranges are collected before any is set, since setting the selection replaces the
    // ranges being read. B4:C6 becomes rows 4 to 6.
    std::vector<sheet::Range> ranges;
    for (int i = 0; i < F1Book1->SelectedRangeCount(); ++i) {
        const sheet::Range r = F1Book1->GetSelection(i);
        ranges.push_back(sheet::Range::Rows(r.row1, r.row2));
    }
    if (ranges.empty())
        return;
    // The active cell is put back after the new selection, so the row test in F1Book1_SelChange
    // keeps looking at the row the user is on.
    const int row = F1Book1->Row(), column = F1Book1->CurrentColumn();
    F1Book1->SuspendSelChange();
    F1Book1->SetSelection(ranges);
    F1Book1->SetActiveCell(row, column);
    F1Book1->ResumeSelChange();
}

void HeadedImportDialog::F1Book1_SelChange() {
    // Ignores events before the first sheet is up and events raised by its own changes.
    if (inSelChange_ || shownSheet_ == 0)
        return;
    inSelChange_ = true;
    const auto done = qScopeGuard([this] { inSelChange_ = false; });
    if (F1Book1->ActiveSheet() != shownSheet_) {
        ui::SetBusyCursor(true);
        EnableButtons(false, false, false);
        F1Book1->setEnabled(false);
        F1Book1->setVisible(false);
        // Recorded before the preparation, so the next event is not taken for another sheet
        // change.
        shownSheet_ = F1Book1->ActiveSheet();
        ShowColumnFields();
        SheetShown();
        // ShowColumnFields has already enabled Command3, the cursor being on A1.
        Command1->setEnabled(true);
        Command2->setEnabled(true);
        ui::SetBusyCursor(false);
        return;
    }
    if (F1Book1->Row() > 1) {
        WholeRows(true);
        Command3->setEnabled(false);
    } else if (wholeRows_) {
        // Coming back from the data rows jumps to A1. Moves within the heading row find wholeRows_
        // false and leave the cursor where it is, so a column can be picked.
        WholeRows(false);
        F1Book1->SuspendSelChange();
        F1Book1->SetSelection(1, 1, 1, 1);
        F1Book1->SetActiveCell(1, 1);
        F1Book1->ResumeSelChange();
        Command3->setEnabled(true);
    }
}

void HeadedImportDialog::F1Book1_KeyDown(int& keyCode) {
    if (keyCode == kDeleteKey && F1Book1->Row() == 1 && !wholeRows_) {
        // Cleared through the reference, so the sheet control is not left with the Delete key to
        // act on.
        keyCode = 0;
        PlaceHeading(QString());
    }
}

void HeadedImportDialog::F1Book1_CellDblClick(int row) {
    if (row == 1 && Command3->isEnabled())
        Command3_Click();
}

void HeadedImportDialog::Command3_Click() {
    // An empty choice empties the heading; a cancelled one leaves it as it is.
    if (const std::optional<QString> chosen = ChooseField())
        PlaceHeading(*chosen);
    F1Book1->setFocus();
}

void HeadedImportDialog::Command1_Click() {
    // The first flag starts false without a selection, so that case gets the whole-rows message.
    // Rows 1 to 3 fail the second test because row1 is 1.
    bool wholeRows = F1Book1->SelectedRangeCount() > 0, belowHeading = true;
    for (int i = 0; i < F1Book1->SelectedRangeCount(); ++i) {
        const sheet::Range r = F1Book1->GetSelection(i);
        wholeRows = wholeRows && r.col1 == 1 && r.col2 == sheet::kMaxCols;
        belowHeading = belowHeading && r.row1 > 1 && r.row2 > 1;
    }
    if (!wholeRows) {
        ui::MsgBox(T("Il est nécessaire de sélectionner les lignes à importer (lignes entières) !"), ui::vbExclamation);
        F1Book1->setFocus();
        return;
    }
    if (!belowHeading) {
        ui::MsgBox(T("La ligne 1 est une ligne d'entête. Elle ne peut être importée !"), ui::vbExclamation);
        F1Book1->setFocus();
        return;
    }
    EnableButtons(false, false, false);
    F1Book1->setEnabled(false);
    // Headings are saved before the import, so they are kept even when it is refused.
    try {
        SpreadsheetTransfer::WriteHeadings(setup_.headingsFile, HeadingRow());
    } catch (const basic::Error& e) {
        // The next import only starts from the default headings.
        qCWarning(lcExchange) << "spreadsheet import: headings not kept:" << e.what();
    }
    if (ImportSelection(F1Book1->SelectionRange())) {
        Command2->setEnabled(true);
        close();
        return;
    }
    SheetBack();
}

// Command3 stays disabled here, as the selection still lies below the heading row.
void HeadedImportDialog::SheetBack() {
    Command1->setEnabled(true);
    Command2->setEnabled(true);
    F1Book1->setEnabled(true);
    F1Book1->setFocus();
}

void HeadedImportDialog::Command2_Click() {
    close();
}

// Loading, a sheet being prepared or an import under way: the window stays.
void HeadedImportDialog::closeEvent(QCloseEvent* event) {
    if (!Command2->isEnabled()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape comes here directly, without a close event, so the lock is tested again.
void HeadedImportDialog::reject() {
    if (Command2->isEnabled())
        QDialog::reject();
}

void HeadedImportDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        ui::MsgBox(T("Cette fenêtre ne peut être iconisée !"), ui::vbExclamation);
        // Only the minimised flag is removed, so a maximised window stays maximised.
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    QDialog::changeEvent(event);
}
