// The one-value commands of the task sheet: clearing the active cell into its task's record, and
// copying one value to paste it into another task through the rules of a typed entry.
#include "quotewin/bill/BillCellCommands.h"

#include "quotewin/bill/PosteBill.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/Localize.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/BillZones.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QPointer>

namespace {

namespace cells = BillCells;

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

void Warn(const char* text) {
    ui::MsgBox(T(text), ui::vbExclamation, QString());
}

// Both ends count: Within(3, 1, 3) is true.
bool Within(int value, int first, int last) {
    return value >= first && value <= last;
}

// Columns 1 to 3 (label, designation, unit) and column 41. Copy and paste both use this test, so a
// column holds the same kind of value on the way out and on the way in.
bool TextColumn(int c) {
    return Within(c, cells::kLabel, cells::kUnit) || c == cells::kOwner;
}
// The total price is copied and pasted as the unit price is: it is the input of a task priced by
// total.
bool NumberColumn(int c) {
    // Columns 4 to 7 and 42 to 46. The selling prices in columns 8 and 9 fall outside, so they can
    // be neither copied nor pasted.
    return Within(c, cells::kQuantity, cells::kCoeff) ||
           Within(c, cells::kAlternateQty, cells::kAlternateQty + 4);
}

} // namespace

// ClearInputCell gets the first try at the cell; the columns it leaves alone are sorted out here.
// Whatever the outcome, the focus goes back to the active control: the early returns go through
// calculated(), which does it itself, and the other paths reach the last line.
void BillCellCommands::ClearTaskSheetCell() {
    sheet::Workbook& book = window_.Bill().Book();
    const int r = book.Row(), c = book.Col();
    const QString key = window_.Bill().TaskKeyOfRow(r);
    const auto calculated = [&] {
        Warn("Cette cellule est calculée par Zexora. Vous ne pouvez la modifier !");
        window_.GiveFocusTOActiveControl();
    };
    // A row without a 16-character key has no task record to clear, so its cells are refused like
    // computed ones.
    if (key.size() != 16)
        return calculated();
    try {
        // The result has three cases: positive means the cell is cleared, negative means it is
        // refused as calculated, and 0 means the column is left to the branches below.
        if (const int done = ClearInputCell(cells::TaskSheet, r, c, r, key); done != 0) {
            if (done < 0)
                return calculated();
        } else if (c == cells::kUnit || c == cells::kOwner || c == cells::kQuantity ||
                   Within(c, cells::kAlternateQty, cells::kAlternateQty + 4)) {
            // The field is cleared before the bill is told of a new quantity, so
            // QuantityChangedOnTaskSheet runs after the change.
            ClearTaskField(key, r, c);
            if (c == cells::kQuantity)
                window_.Bill().QuantityChangedOnTaskSheet();
        } else if (c == cells::kDesignation) {
            // The designation is cleared through its cell on the presentation sheet, not through
            // ClearTaskField.
            ClearTaskSheetDesignation(r);
        } else {
            return calculated();
        }
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill: the task-sheet cell was not cleared:" << e.what();
        ui::MsgBox(T("La valeur n'a pas pu être effacée :") + QStringLiteral("\r") + e.Description(),
                   ui::vbCritical, QString());
    }
    window_.GiveFocusTOActiveControl();
}

// Column 13 of the task row gives the matching row of the presentation sheet. The text is cleared
// there and the row recorded from there, then the task sheet is made current again at row r and
// the column it had.
void BillCellCommands::ClearTaskSheetDesignation(int r) {
    sheet::Workbook& book = window_.Bill().Book();
    const int e = int(book.NumberSRC(cells::TaskSheet, r, cells::kHeadingRow));
    // An empty or out-of-range link means there is no presentation row to clear; the method then
    // leaves before it hides the control or changes sheet.
    if (e < cells::kFirstRow || e > sheet::kMaxRows)
        return;
    RecallGuard recall(state_.RunningRecall);
    // A QPointer turns null if the widget is destroyed meanwhile, which is why it is tested again
    // before the control is shown.
    QPointer<QWidget> control = window_.F1Book1(0);
    // Remembered so that a control already hidden on entry stays hidden on exit.
    const bool shown = control && !control->isHidden();
    if (control)
        control->setVisible(false);
    const int savedCol = book.Col(cells::TaskSheet);
    // Contents alone are cleared; the format of the cell stays.
    book.Ranges().ClearCells(cells::EditionSheet, sheet::Range::Cell(e, cells::kDesignation),
                             sheet::ClearKind::Contents);
    // FitRows and GetLastFilledBordereauRow are given no sheet, so the presentation sheet and the
    // cleared cell are made current before they are called.
    book.SetSheet(cells::EditionSheet);
    book.SetActiveCell(e, cells::kDesignation, cells::EditionSheet);
    FitRows(e, e, 1, sheet::kMaxCols);
    int32_t row = e;
    QString key = window_.Bill().GetLastFilledBordereauRow().toString();
    if (key.size() == 16)
        window_.Bill().Memos().X_RecInWPRMemo(row, key);
    book.SetSheet(cells::TaskSheet);
    book.SetActiveCell(r, savedCol, cells::TaskSheet);
    if (control && shown)
        control->setVisible(true);
}

// Keeps one value with its kind, which PasteAValueIn1 compares with the target column. The cell is
// read before the kept value changes, so a failed read leaves the previous copy whole.
void BillCellCommands::CopyAValueIn1() {
    state_.Journal(QStringLiteral("CopyAValueIn1()"));
    const sheet::Workbook& book = window_.Bill().Book();
    const int c = book.Col();
    try {
        if (TextColumn(c)) {
            CopiedValueText = book.ActiveCellText();
            CopiedValueNumber = 0;
            CopiedValueKind = CopiedValue::Text;
        } else if (NumberColumn(c)) {
            CopiedValueNumber = book.ActiveCellNumber();
            CopiedValueText.clear();
            CopiedValueKind = CopiedValue::Number;
        } else {
            // Nothing is assigned here, so an earlier copy can still be pasted.
            Warn("Impossible de copier dans ces colonnes !");
        }
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "bill: the value was not kept:" << e.what();
    }
    window_.GiveFocusTOActiveControl();
}

// Works in two stages: the column and the kept value first yield a text, or a warning and no text;
// a text is then played through the start, end and leave steps of an edit.
void BillCellCommands::PasteAValueIn1() {
    state_.Journal(QStringLiteral("PasteAValueIn1()"));
    sheet::Workbook& book = window_.Bill().Book();
    const std::vector<sheet::Range> saved = book.Selections().Selection();
    const int row = book.Row(), c = book.Col();
    // The previous repaint state is put back by the destructor of Paint, so it returns on an
    // exception too, and a repaint that was already off stays off.
    const bool repaint = book.RepaintOn();
    book.SetRepaint(false);
    struct Paint {
        sheet::Workbook& book;
        bool on;
        ~Paint() { book.SetRepaint(on); }
    } paint{book, repaint};
    QString text;
    if (TextColumn(c)) {
        // Copying an empty cell sets the text kind but leaves nothing to paste, so it gets the
        // same warning as a wrong kind.
        if (CopiedValueKind != CopiedValue::Text || CopiedValueText.isEmpty()) {
            Warn("Pas de données au format attendu !");
        } else if (c == cells::kOwner && book.Formats().LockedSRC(cells::TaskSheet, row, c)) {
            Warn("Il est impossible de saisir un nom sur une tête de branche !");
        } else {
            text = CopiedValueText;
        }
    } else if (NumberColumn(c)) {
        // The kind is compared, not the column or the value: a coefficient can go into a quantity
        // cell, and a copied 0 is accepted.
        if (CopiedValueKind != CopiedValue::Number)
            Warn("Pas de données au format attendu !");
        else
            text = basic::CStr(CopiedValueNumber);
    } else {
        Warn("Impossible de coller ici !");
    }
    if (!text.isEmpty()) {
        // Typed as the user types it: every rule and side effect of an entry applies.
        bool cancel = false;
        // The start of the edit gets its own copy, so text still holds the value to store.
        QString started = text;
        // The value arrives as from the keyboard, which the edits of some columns require.
        const bool keyDown = window_.BordereauKeyIsDown;
        window_.BordereauKeyIsDown = true;
        window_.F1Book1_StartEdit(0, started, cancel);
        window_.BordereauKeyIsDown = keyDown;
        ui::DoEvents();
        ui::DoEvents();
        // One cancel flag runs through the edit: set at the start, it skips both the end step and
        // the write; set at the end, it skips the write. The leave step and the refresh follow in
        // both cases.
        if (!cancel)
            window_.F1Book1_EndEdit(0, text, cancel);
        if (!cancel) {
            RecallGuard recall(state_.RunningRecall);
            // The row and column were read before the pending events ran, so an active cell moved
            // by them does not redirect the write.
            book.SetEntrySRC(book.Sheet(), row, c, text);
        }
        window_.F1Book1_LeaveEditMode(0);
        window_.Tree().ReadInformation(false);
        LogFailureOf("bill: the pasted task's row", [&] { window_.Bill().WriteTaskRowValues(row, 0, 0); });
        if (!saved.empty())
            book.Selections().SetSelection(saved);
        book.SetActiveCell(row, c);
    }
    window_.GiveFocusTOActiveControl();
}
