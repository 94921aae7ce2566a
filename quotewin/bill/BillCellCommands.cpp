// The cell commands of the presentation sheet: cut, copy, paste, clear, clear all, sort and the
// automatic sum, each only where the bill lets the user change it (the designation column, the
// free columns from AA and the comment zone); the menu entry points of the bill's edit commands;
// and the bill's backup, written before a command that moves task rows and read back when it fails.
#include "quotewin/bill/BillCellCommands.h"

#include "quotewin/bill/PosteBill.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/PasteSpecial.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Recordset.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/clipboard/Clipboard.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/CellClipboard.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/BillZones.h"
#include "quotewin/environment/EnvironGuards.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QLabel>
#include <QStringList>
#include <algorithm>

namespace {

namespace cells = BillCells;
using BillZones::Ordered;

// The literals are UTF-8, so they are decoded as such before the lookup; a plain Latin-1 reading
// would spoil the accented French and miss its translation.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

void Warn(const QString& text, int icon = ui::vbExclamation) {
    ui::MsgBox(text, icon, QString());
}

const QString kCR = QStringLiteral("\r");

QString CannotPaste(const QString& why) {
    return T("Impossible de coller des données.") + QStringLiteral("\r\r") + why;
}

// Column B of a description block: thin left and right borders and nothing across, open to typing.
void DesignationLook(sheet::CellFormat& f) {
    f.borders[sheet::kLeft].style = 1;
    f.borders[sheet::kRight].style = 1;
    f.borders[sheet::kTop].style = 0;
    f.borders[sheet::kBottom].style = 0;
    f.locked = false;
}

// The cells a paste at `sel` would write: the engine's own copy while the system clipboard still
// holds its text (or nothing), else the rows and tab-separated columns another program put there,
// from the first cell. Nothing when the clipboard holds nothing the engine can read.
// The engine's own copy is what a paste takes: the system clipboard holds its text, or nothing.
bool OwnCopyOnClipboard() {
    // Comparing the texts shows whether another program has copied something since the engine's
    // own copy. An empty engine copy gives false even when the system clipboard is empty too.
    const ui::CellClipboard& own = ui::CellClipboard::Shared();
    return !own.IsEmpty() && (!ui::Clipboard::HasText() || ui::Clipboard::Text() == own.Text());
}

// Works out the target without writing anything, so that callers can refuse a paste that does not
// fit. For outside text "a, tab, b, CRLF, c, CRLF" at B5, the last line end is dropped, two rows
// and two columns are counted, and the result is B5:C6.
std::optional<sheet::Range> PasteExtent(const sheet::Range& sel) {
    if (OwnCopyOnClipboard())
        return ui::CellClipboard::Shared().PasteTarget(sel);
    const QString held = ui::Clipboard::HasText() ? ui::Clipboard::Text() : QString();
    QString lines = held;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Programs often end a copied block with a line break, which would count as one more, empty
    // row. Blank lines inside the block are kept and do count.
    while (lines.endsWith(u'\n'))
        lines.chop(1);
    if (lines.isEmpty())
        return std::nullopt;
    const QStringList rows = lines.split(u'\n');
    // The widest line sets the width, and a line without a tab is still one column.
    int cols = 1;
    for (const QString& line : rows)
        cols = std::max(cols, int(line.count(u'\t')) + 1);
    return sheet::Range{sel.row1, sel.col1, sel.row1 + int(rows.size()) - 1, sel.col1 + cols - 1};
}

} // namespace

// The reference is made straight from the cast, so the window's F1Book1(0) must exist and be a
// SheetControl before a copy or a cut is asked for.
ui::SheetControl& BillCellCommands::Control() {
    return *qobject_cast<ui::SheetControl*>(window_.F1Book1(0));
}

// Works on the active row of the presentation sheet, not on a row passed in, so callers place the
// selection first. A key that is not exactly sixteen characters long records nothing.
void BillCellCommands::RecordMemoOfActiveRow() {
    int32_t row = window_.Bill().Book().Row(cells::EditionSheet);
    QString key = window_.Bill().GetLastFilledBordereauRow().toString();
    if (key.size() == 16)
        window_.Bill().Memos().X_RecInWPRMemo(row, key);
}

// Does nothing when the row heights are set by hand or the range is empty. The last row is capped
// at the sheet's limit, so callers may pass a computed end.
void BillCellCommands::FitRows(int first, int last, int col1, int col2) {
    if (window_.Bill().SetRowManual || last < first)
        return;
    LogFailureOf("bill: the row heights", [&] {
        window_.Bill().Book().Layout().SetRowHeightAuto(first, col1, std::min(last, sheet::kMaxRows), col2,
                                                        true, cells::EditionSheet);
    });
}

// ---- copy, cut, paste

void BillCellCommands::C_Copy() {
    if (window_.Bill().Book().Sheet() != cells::EditionSheet)
        return;
    LogFailureOf("bill: the copy", [&] { Control().Clipboard().EditCopy(); });
}

// Refusals come first: the zone, then the row limits, then the locks of column B. Only when these
// pass does the clipboard cut the cells, and only column B needs its look, heights and memo put
// right afterwards.
void BillCellCommands::C_Cut() {
    sheet::Workbook& book = window_.Bill().Book();
    if (book.Sheet() != cells::EditionSheet || book.Selections().Selection().empty())
        return;
    // Only the first area of a multiple selection is examined, with its corners put in order so
    // that row1 and col1 are the top left whichever way the user dragged.
    const sheet::Range sel = Ordered(book.Selections().Selection().front());
    const bool designation = sel.col1 == cells::kDesignation && sel.col2 == cells::kDesignation;
    const auto focusSheet = [&] { window_.F1Book1(0)->setFocus(Qt::OtherFocusReason); };
    if (!designation && !BillZones::InFreeColumns(sel)) {
        Warn(
            T("Sur cette feuille, vous ne pouvez couper des données que dans la colonne B (description) ou à "
              "partir de la colonne AA."));
        focusSheet();
        return;
    }
    // A cut in column B must start at row 3 or below and within the used rows. Free columns skip
    // this test.
    if (designation && !(sel.row1 > 2 && sel.row1 <= book.LastUsedRow(cells::EditionSheet))) {
        Warn(T("Impossible de couper des données dans cette zone !"));
        focusSheet();
        return;
    }
    if (designation) {
        RecallGuard recall(state_.RunningRecall);
        // The locks are read row by row before anything is cut, so one locked description refuses
        // the whole cut and the message can name the cell.
        for (int r = sel.row1; r <= sel.row2; ++r)
            if (book.Formats().LockedSRC(cells::EditionSheet, r, cells::kDesignation)) {
                ui::MsgBox(T("Impossible de couper car la cellule ") + cells::Cell(cells::kDesignation, r) +
                               T(" est interdite à la saisie !"),
                           ui::vbCritical, QString());
                book.Selections().SetSelection(sel.row1, cells::kDesignation, sel.row2, cells::kDesignation);
                return;
            }
    }
    // Locks in the free columns were not looked at above, so a refusal by the control arrives here
    // as an exception and becomes a message.
    try {
        Control().Clipboard().EditCut();
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "bill: the selection was not cut:" << e.what();
        Warn(T("Vous ne pouvez couper les données de cellules verrouillées."));
        return;
    }
    // The free columns have no fixed look to restore and no memo tied to them, so their cut ends
    // here.
    if (!designation)
        return;
    RecallGuard recall(state_.RunningRecall);
    book.Selections().SetSelection(sel.row1, cells::kDesignation, sel.row2, cells::kDesignation);
    // The emptied cells get their side borders again and stay unlocked, so the user can type a new
    // description in them.
    book.Formats().FormatRange(cells::EditionSheet, sel, DesignationLook);
    FitRows(sel.row1, sel.row2, 1, sheet::kMaxCols);
    RecordMemoOfActiveRow();
}

// The order of the branches decides the rule. Free columns and the comment zone (1) come first,
// then the totals (2) are refused, then a selection lying wholly in column B is accepted. A
// selection of B5:C5 outside those zones reaches the last branch and is refused, since it ends
// beyond column B.
void BillCellCommands::C_Paste() {
    sheet::Workbook& book = window_.Bill().Book();
    RecallGuard recall(state_.RunningRecall);
    if (book.Sheet() != cells::EditionSheet || book.Selections().Selection().empty())
        return;
    const sheet::Range sel = Ordered(book.Selections().Selection().front());
    const int zone = window_.Bill().InFreeArea();
    if (BillZones::InFreeColumns(sel) || zone == 1)
        PasteIntoFreeArea(sel, zone == 1);
    else if (zone == 2)
        Wendrix::WarnSelectionOverlapsTotals();
    else if (sel.col1 == cells::kDesignation && sel.col2 == cells::kDesignation)
        PasteIntoDesignations(sel);
    else {
        ui::MsgBox(
            T("Dans cette zone, vous ne pouvez coller des données que dans la colonne B (description).") +
                QStringLiteral("\r\r") +
                T("Les données copiées au préalable ne doivent donc comporter qu'une colonne."),
            ui::vbCritical, QString());
        window_.F1Book1(0)->setFocus(Qt::OtherFocusReason);
    }
    window_.GiveFocusTOActiveControl();
}

// Asks what to paste, checks that the whole target stays inside the free zone, then pastes.
// Nothing in the workbook changes before the fit test has passed.
void BillCellCommands::PasteIntoFreeArea(const sheet::Range& sel, bool commentZone) {
    sheet::Workbook& book = window_.Bill().Book();
    // The dialog's answer comes back through DialogText2. Clearing it first keeps the choice made
    // in an earlier paste from being taken for this one.
    DialogText3.clear();
    DialogText2.clear();
    {
        PasteSpecial dialog(&window_);
        ui::ShowModal(dialog, window_);
    }
    // Without a recognised choice the command ends silently, as after a cancelled dialog.
    const std::optional<sheet::CopyKind> chosen = PasteSpecial::ChosenKind(DialogText2);
    if (!chosen)
        return;
    const std::optional<sheet::Range> extent = PasteExtent(sel);
    if (!extent) {
        Warn(CannotPaste(T("Le presse-papiers ne contient aucune donnée que le bordereau puisse recevoir.")));
        return;
    }
    const sheet::Range target = *extent;
    const std::optional<BillZones::Layout> layout =
        BillZones::Read(book, window_.Bill().MaxiTotalLine, window_.FreeBottomLines);
    // In the comment zone, the first and last target rows must both lie in the comment, and an
    // unreadable layout counts as not fitting. Elsewhere the whole target must lie in the free
    // columns. The sheet's own limits apply in both cases.
    const bool fits =
        target.row2 <= sheet::kMaxRows && target.col2 <= sheet::kMaxCols &&
        (commentZone ? layout && layout->InComment(target.row1) && layout->InComment(target.row2)
                     : BillZones::InFreeColumns(target));
    if (!fits) {
        Warn(CannotPaste(T("Les données copiées déborderaient de la zone libre sélectionnée.")));
        return;
    }
    try {
        // The guard lives as long as the try block, so it has already ended when a handler shows
        // its message.
        EnvironGuards::ProtectionOff unprotected(book);
        // The engine's own copy keeps formulas and formats; another program's text is typed in
        // from the first cell, and only pasted whole.
        const bool own = OwnCopyOnClipboard();
        // Values or formats alone cannot be taken from plain text. The failure raised here is
        // caught below, where its text becomes the reason given to the user.
        if (!own && *chosen != sheet::CopyKind::All)
            sheet::Fail(sheet::err::InvalidArgument, T("Rien à coller"));
        // The range that comes back is what was really written; the selection, the formula repair
        // and the unlocking below all rely on it rather than on the estimate.
        const sheet::Range pasted =
            own ? ui::CellClipboard::Shared().Paste(book, cells::EditionSheet, sel, *chosen, false)
                : ui::CellClipboard::PasteText(book, cells::EditionSheet, sel.row1, sel.col1,
                                               ui::Clipboard::Text(), false);
        book.Selections().SetSelection(pasted.row1, pasted.col1, pasted.row2, pasted.col2,
                                       cells::EditionSheet);
        window_.SetNeedToSave();
        // A formula another program wrote with the bill control's own workbook prefix reads as a
        // plain reference to the sheet; only the pasted cells are looked at, and only when they
        // came from another program: the engine's own copies refer to the sheets themselves.
        if (!own &&
            book.Ranges().ReplaceInRange(cells::EditionSheet, pasted, QStringLiteral("='[F1Book1(0)]"),
                                         QStringLiteral("~Fmla~")) > 0) {
            // Three replacements turn ='[F1Book1(0)]Sheet'!A1 into ~Fmla~Sheet'!A1, then
            // ~Fmla~Sheet!A1, then =Sheet!A1. The marker keeps the cell plain text while its
            // quotes are unbalanced; with the equals sign left in place, the half-repaired text
            // would be read as a broken formula.
            book.Ranges().ReplaceInRange(cells::EditionSheet, pasted, QStringLiteral("'!"),
                                         QStringLiteral("!"));
            book.Ranges().ReplaceInRange(cells::EditionSheet, pasted, QStringLiteral("~Fmla~"),
                                         QStringLiteral("="));
        }
        // A copied format can bring its lock with it, which would close these cells to later
        // typing and clearing.
        book.Formats().FormatRange(cells::EditionSheet, pasted,
                                   [](sheet::CellFormat& f) { f.locked = false; });
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "bill: the clipboard was not pasted:" << e.what();
        Warn(CannotPaste(e.Description()));
    }
}

// Pastes in two stages, clipboard to scratch sheet and scratch sheet to column B, so the row
// count, the locks and the look are settled before the bill is touched. The number of rows written
// comes from the clipboard, not from the height of the selection.
void BillCellCommands::PasteIntoDesignations(const sheet::Range& sel) {
    sheet::Workbook& book = window_.Bill().Book();
    const int s = sel.row1, e = sel.row2;
    // Only the starting row is held to the used part of the bill; the pasted run may go on below
    // it, up to the sheet's limit.
    if (s < cells::kFirstRow || s > book.LastUsedRow(cells::EditionSheet)) {
        ui::MsgBox(T("Impossible de coller des données dans cette zone !"), ui::vbCritical, QString());
        return;
    }
    book.Protection().SetProtected(true, cells::EditionSheet);
    // What the clipboard holds, laid in a scratch workbook first: only its first column reaches
    // the bill.
    sheet::Workbook scratch;
    try {
        const ui::CellClipboard& own = ui::CellClipboard::Shared();
        // An unreadable clipboard is raised as an error so that it ends in the same message as a
        // failed paste into the scratch sheet.
        if (!PasteExtent(sel))
            basic::Raise(sheet::err::InvalidArgument);
        if (OwnCopyOnClipboard())
            own.Paste(scratch, 1, sheet::Range::Cell(1, 1), sheet::CopyKind::All, false);
        else
            ui::CellClipboard::PasteText(scratch, 1, 1, 1, ui::Clipboard::Text(), false);
    } catch (const basic::Error& err) {
        qCDebug(lcQuotewin) << "bill: the clipboard did not reach the scratch sheet:" << err.what();
        Warn(T("Impossible de coller les données."));
        return;
    }
    // At least one row is written, even when the scratch sheet holds no data. Starting at row 10
    // with three rows of data, n is 3 and the target is rows 10 to 12.
    const int n = std::max(1, scratch.LastDataRow(1));
    if (s + n - 1 > sheet::kMaxRows) {
        Warn(CannotPaste(T("Les données copiées déborderaient de la zone libre sélectionnée.")));
        return;
    }
    // All the target rows are tested before the copy, so a locked one leaves the bill unchanged
    // instead of half pasted. Rows below the selection are tested too when the data runs past it.
    for (int r = s; r <= s + n - 1; ++r)
        if (book.Formats().LockedSRC(cells::EditionSheet, r, cells::kDesignation)) {
            Warn(T("Copie impossible car la cellule ") + cells::Cell(cells::kDesignation, r) +
                 T(" est interdite à la saisie !") + QStringLiteral("\r\r") +
                 T("Insérez des lignes (CTRL + I)"));
            book.Selections().SetSelection(s, cells::kDesignation, e, cells::kDesignation);
            return;
        }
    // The look is set on the scratch cells because the copy below takes formats along with
    // contents. Set this way, the descriptions arrive unlocked, without fill and with the bill's
    // borders, whatever format their source had.
    scratch.Formats().FormatRange(1, sheet::Range{1, 1, n, 1}, [&scratch](sheet::CellFormat& f) {
        DesignationLook(f);
        f.fill.pattern = 0;
        f.fill.foreground = scratch.Formats().MakeColor(0xFFFFFF);
    });
    try {
        book.Ranges().CopyCells(cells::EditionSheet,
                                sheet::Range{s, cells::kDesignation, s + n - 1, cells::kDesignation}, scratch,
                                1, sheet::Range{1, 1, n, 1}, sheet::CopyKind::All);
    } catch (const basic::Error& err) {
        qCDebug(lcQuotewin) << "bill: the designations were not pasted:" << err.what();
        Warn(CannotPaste(err.Description()));
        return;
    }
    // This first fitting covers the selected rows over all columns. The memo is then recorded for
    // the active row, which is why the selection is set before it and set again after it.
    FitRows(s, e, 1, sheet::kMaxCols);
    book.Selections().SetSelection(s, cells::kDesignation, e, cells::kDesignation);
    RecordMemoOfActiveRow();
    book.Selections().SetSelection(s, cells::kDesignation, e, cells::kDesignation);
    // The second fitting follows the data rather than the selection. With B10 selected and three
    // rows pasted, the first pass fits row 10 and this one rows 10 to 12, measuring column B
    // alone.
    FitRows(s, std::max(s, s + n - 1), cells::kDesignation, cells::kDesignation);
}

// ---- clear, clear all

void BillCellCommands::C_Clear() {
    // Each of the two sheets has its own clearing rules; on another sheet the command does
    // nothing.
    if (window_.Bill().Book().Sheet() == cells::TaskSheet)
        ClearTaskSheetCell();
    else if (window_.Bill().Book().Sheet() == cells::EditionSheet)
        ClearBillCell();
}

// Tells whether a price cell carries one of the window's two marking colours, which the callers
// take as leave to clear it. A cell without a fill pattern is ruled out first, since its stored
// foreground colour is not shown.
bool BillCellCommands::PriceCellColoured(int sheetNumber, int row, int col) {
    const sheet::Workbook& book = window_.Bill().Book();
    const sheet::Fill fill = book.Formats().PatternSRC(sheetNumber, row, col);
    if (fill.pattern == 0)
        return false;
    const int32_t colour = book.Formats().Resolve(fill.foreground);
    return colour == window_.UnForcedCellsColor || colour == window_.ForcedCellsColor;
}

// Clears a cell by passing an empty entry through the bill's entry rule and writing what that rule
// hands back, which need not be empty. The cell is made active first because StoreBordereauEntry
// is given no position.
void BillCellCommands::ReleaseThroughEmptyEntry(int sheetNumber, int row, int col, bool asNumber) {
    sheet::Workbook& book = window_.Bill().Book();
    book.SetActiveCell(row, col, sheetNumber);
    QString text;
    int16_t cancel = 0;
    window_.Bill().StoreBordereauEntry(text, cancel);
    // The entry rule may refuse, and then the cell keeps what it held.
    if (cancel != 0)
        return;
    // The guard starts only here: the entry rule above runs without it, and just the writing of
    // its result is covered.
    RecallGuard recall(state_.RunningRecall);
    if (asNumber) {
        double number = 0;
        basic::TryParseNumber(basic::Trim(text), number);
        if (!text.startsWith(u'='))
            book.SetNumberSRC(sheetNumber, row, col, number);
        else
            book.SetEntrySRC(sheetNumber, row, col, text);
    } else if (text.startsWith(u'=')) {
        // SetFormulaSRC takes a formula without its equals sign, so "=B2+1" is passed as "B2+1".
        book.SetFormulaSRC(sheetNumber, row, col, text.mid(1));
    } else {
        book.SetEntrySRC(sheetNumber, row, col, text);
    }
}

// Returns 1 when the clearing was dealt with, -1 when the cell is calculated and must be refused,
// and 0 when the column or row is not handled here and the caller applies its own rules.
int BillCellCommands::ClearInputCell(int sheetNumber, int r, int c, int taskRow, const QString& key) {
    sheet::Workbook& book = window_.Bill().Book();
    const bool onTaskSheet = sheetNumber == cells::TaskSheet;
    if (c == cells::kUnitPrice || c == cells::kTotal) {
        if (!PriceCellColoured(sheetNumber, r, c))
            return -1;
        ReleaseThroughEmptyEntry(sheetNumber, r, c, onTaskSheet);
        return 1;
    }
    // The coefficient has no colour test of its own: it can be released when the unit price or the
    // total of its row is marked. If neither is, the coefficient is still made the active cell
    // before the refusal.
    if (c == cells::kCoeff) {
        if (!PriceCellColoured(sheetNumber, r, cells::kUnitPrice) &&
            !PriceCellColoured(sheetNumber, r, cells::kTotal)) {
            book.SetActiveCell(r, cells::kCoeff, sheetNumber);
            return -1;
        }
        ReleaseThroughEmptyEntry(sheetNumber, r, cells::kCoeff, onTaskSheet);
        return 1;
    }
    // The number label of a task's row: the record, then the entry's own rule.
    if (c != cells::kLabel || key.size() != 16 || (!onTaskSheet && !BillZones::KeyRow(book, r)))
        return 0;
    {
        RecallGuard recall(state_.RunningRecall);
        book.SetTextSRC(cells::TaskSheet, taskRow, cells::kLabel, QString());
    }
    // The task sheet's cell was emptied just above, and the record is now brought in line with it.
    // The tree is read again only after both agree.
    window_.Bill().WithTask(key, [](db::Recordset& task) {
        task.Edit();
        task.Fields(QStringLiteral("WPRLabel")).SetValue(QString());
        task.Update();
    });
    window_.Tree().ReadInformation(false);
    QString empty;
    int16_t cancel = 0;
    window_.Bill().StoreBordereauEntry(empty, cancel);
    return 1;
}

// The active cell chooses the rule, while the selection sets how far the clearing goes in the
// comment zone, the labels, the descriptions and the free columns. Prices, units and quantities
// are cleared for the active cell alone. The ends that follow the lock test all give the focus
// back.
void BillCellCommands::ClearBillCell() {
    sheet::Workbook& book = window_.Bill().Book();
    const int r = book.Row(), c = book.Col();
    const sheet::Range sel = book.Selections().Selection().empty()
                                 ? sheet::Range::Cell(r, c)
                                 : Ordered(book.Selections().Selection().front());
    const auto focus = [&] { window_.GiveFocusTOActiveControl(); };
    const auto locked = [&] {
        Warn(T("Il est impossible d'effacer des") + kCR + T("cellules verrouillées."));
        focus();
    };
    const auto calculated = [&] {
        Warn(T("Cette cellule est calculée par Zexora. Vous ne pouvez la modifier !"));
        focus();
    };
    const auto clearValues = [&](const sheet::Range& range) {
        book.Ranges().ClearCells(cells::EditionSheet, range, sheet::ClearKind::Contents, true);
    };
    // Only the active cell's lock is read here. An error raised while a wider selection is being
    // cleared ends in the same message through the handler below.
    if (book.Formats().LockedSRC(cells::EditionSheet, r, c)) {
        locked();
        return;
    }
    // The presentation row keeps the number of its task's row on the task sheet, and the key is
    // read from there. A number outside the sheet's rows leaves the key empty, which shuts the
    // branches that write to a task.
    const int taskRow = int(book.NumberSRC(cells::EditionSheet, r, cells::kLastRow));
    const bool taskRowKnown = taskRow >= cells::kFirstRow && taskRow <= sheet::kMaxRows;
    const QString key =
        taskRowKnown ? basic::Trim(book.TextSRC(cells::TaskSheet, taskRow, cells::kKey)) : QString();
    try {
        // The comment zone must come first: its cells share columns with prices and labels, whose
        // rules would otherwise be applied to free text.
        if (window_.Bill().InFreeArea() == 1) {
            clearValues(sel);
        } else if (const int done = ClearInputCell(cells::EditionSheet, r, c, taskRow, key); done != 0) {
            if (done < 0)
                return calculated();
        } else if (c == cells::kLabel) {
            // Reached only by labels that ClearInputCell left alone, so no task record has to
            // follow.
            clearValues(sel);
            // A unit or quantity on a row without a task key matches no branch, and nothing is
            // cleared.
            RecordMemoOfActiveRow();
        } else if ((c == cells::kUnit || c == cells::kQuantity) && key.size() == 16) {
            ClearTaskField(key, taskRow, c);
        } else if (c == cells::kDesignation) {
            // The range is cut down to column B even when the selection is wider, so neighbouring
            // columns keep their contents.
            clearValues(sheet::Range{sel.row1, cells::kDesignation, sel.row2, cells::kDesignation});
            FitRows(sel.row1, sel.row2, cells::kDesignation, cells::kDesignation);
            RecordMemoOfActiveRow();
        } else if (c == cells::kSellingUnit || c == cells::kSellingTotal) {
            return calculated();
        } else if (c >= BillZones::kFirstFreeColumn) {
            clearValues(sel);
        }
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "bill: the cell was not cleared:" << e.what();
        return locked();
    }
    focus();
}

// Resets one field of a task in its record and then in its task sheet cell. A failure on the
// record leaves the cell as it was, since the exception passes through before the sheet is
// written.
void BillCellCommands::ClearTaskField(const QString& key, int taskRow, int col) {
    sheet::Workbook& book = window_.Bill().Book();
    const QVariant position = book.NumberSRC(cells::TaskSheet, taskRow, cells::kPosition);
    // Position 0 marks the summary task of the quote, whose quantities go back to 1; those of
    // other tasks go to 0.
    const bool root = position.toInt() == 0;
    const char* field = col == cells::kUnit       ? "WPRUnit"
                        : col == cells::kQuantity ? "WPRQuantity"
                        : col == cells::kOwner    ? "TheTaskOwner"
                                                  : nullptr;
    QString alternate;
    // A column without a named field must be an alternate quantity, because its offset builds the
    // field name: the first such column gives TheAlternateQty1 and the third TheAlternateQty3.
    if (!field)
        alternate = QStringLiteral("TheAlternateQty%1").arg(col - cells::kAlternateQty + 1);
    const QString name = field ? QString::fromLatin1(field) : alternate;
    const bool quantity = col == cells::kQuantity || col >= cells::kAlternateQty;
    const QVariant value = quantity ? QVariant(root ? 1.0 : 0.0) : QVariant(QString());
    window_.Bill().WithTask(key, [&](db::Recordset& task) {
        task.Edit();
        task.Fields(name).SetValue(value);
        task.Update();
    });
    {
        RecallGuard recall(state_.RunningRecall);
        if (quantity)
            book.SetNumberSRC(cells::TaskSheet, taskRow, col, value.toDouble());
        else
            book.SetTextSRC(cells::TaskSheet, taskRow, col, QString());
    }
    // The user asked for an empty quantity and finds a 1, so the message explains why.
    if (quantity && root)
        Warn(T("Le poste récapitulatif d'un devis ne peut recevoir qu'une quantité de 1 !"));
    // Only the main quantity, cleared from the presentation sheet, raises this flag; units and
    // alternate quantities do not.
    if (col == cells::kQuantity && book.Sheet() == cells::EditionSheet)
        ForMainOnly::SetGlobalPVIsWrong(-1);
    window_.Tree().ReadInformation(false);
}

void BillCellCommands::ClearAllData() {
    sheet::Workbook& book = window_.Bill().Book();
    if (book.Selections().Selection().empty())
        return;
    // The active cell decides: it must stand at column AA or beyond, or in the comment zone.
    if (!(book.Col() >= BillZones::kFirstFreeColumn || window_.Bill().InFreeArea() == 1)) {
        Warn(T("Il est impossible d'effacer tout dans les colonnes protégées (avant AA) !"));
        return;
    }
    ClearAllOfSelection(book);
}

// Clears contents and formats of the first selected area on the current sheet, and returns false
// once the user has been told of a failure. The selection must not be empty, as its first area is
// read without a test; ClearAllData checks this beforehand.
bool BillCellCommands::ClearAllOfSelection(sheet::Workbook& book) {
    const int active = book.Sheet();
    const sheet::Range sel = Ordered(book.Selections().Selection().front());
    try {
        // Protection is switched on first so that a locked cell stops the clearing with an error
        // instead of being wiped.
        book.Protection().SetProtected(true, active);
        book.Ranges().ClearCells(active, sel, sheet::ClearKind::All, true);
        // Clearing everything also resets the format, so the cells are unlocked explicitly to stay
        // open to typing.
        book.Formats().FormatRange(active, sel, [](sheet::CellFormat& f) { f.locked = false; });
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "sheet: the selection was not cleared:" << e.what();
        Warn(T("Il est impossible d'effacer des cellules protégées !"));
        return false;
    }
    return true;
}

// ---- sort, automatic sum

void BillCellCommands::C_Sort(int16_t ascending) {
    sheet::Workbook& book = window_.Bill().Book();
    if (book.Selections().Selection().empty())
        return;
    const int active = book.Sheet();
    const sheet::Range sel = Ordered(book.Selections().Selection().front());
    const int row = book.Row(), col = book.Col();
    // Whole rows and columns sort what they hold: the empty cells beyond stay where they are.
    const sheet::Range sorted{sel.row1, sel.col1,
                              std::min(sel.row2, std::max(sel.row1, book.LastDataRow(active))),
                              std::min(sel.col2, std::max(sel.col1, book.LastDataColumn(active)))};
    // Locks are looked for in the trimmed range only. With a whole column selected and data down
    // to row 40, rows 1 to 40 are tested and sorted, and locked blank cells further down do not
    // prevent the sort.
    if (book.Protection().RangeHasLockedCells(active, sorted)) {
        Warn(T("Parmi les cellules sélectionnées,") + kCR + T("il en est qui sont verrouillées.") + kCR +
             T("Le tri est impossible."));
        return;
    }
    book.SetActiveCell(row, col);
    const int width = sel.Cols();
    const bool up = ascending != 0;
    // Three keys are given whatever the width, all in the same direction. A narrow selection
    // repeats its first column, which cannot change the order: D:E sorts by D, E and D again.
    const std::vector<sheet::SortKey> keys = {{sel.col1, up},
                                              {width >= 2 ? sel.col1 + 1 : sel.col1, up},
                                              {width >= 3 ? sel.col1 + 2 : sel.col1, up}};
    try {
        book.Ranges().Sort(active, sorted, true, keys, true);
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "bill: the selection was not sorted:" << e.what();
        Warn(e.Description());
    }
}

// Sums the run of numbers above the active cell, blank cells in between allowed. With C5 to C8
// numeric, C4 text, C9 empty and C10 active, k stops at 8, top at 5, and the formula is
// Sum(C5:C9).
void BillCellCommands::C_AutoSum() {
    sheet::Workbook& book = window_.Bill().Book();
    const int active = book.Sheet();
    const int r = book.Row(), c = book.Col();
    const sheet::Range sel = book.Selections().Selection().empty()
                                 ? sheet::Range::Cell(r, c)
                                 : Ordered(book.Selections().Selection().front());
    // Row 1 has nothing above it to add up.
    if (r == 1) {
        ui::Beep();
        return;
    }
    int k = r - 1;
    while (k >= 1 && book.TypeSRC(active, k, c) == sheet::CellKind::Empty)
        --k;
    // The first filled cell above must be a number; a text there, or an empty column up to row 1,
    // ends in a beep without a change.
    if (k < 1 || book.TypeSRC(active, k, c) != sheet::CellKind::Number) {
        ui::Beep();
        return;
    }
    int top = k;
    while (top > 1 && book.TypeSRC(active, top - 1, c) == sheet::CellKind::Number)
        --top;
    const QString column = Wendrix::GetColumnLetters(sel.col1);
    // The range runs down to the row just above the active cell, not to the last number found, so
    // figures typed later into the blank cells are counted.
    const QString range = column + QString::number(top) + QLatin1Char(':') + column + QString::number(r - 1);
    try {
        RecallGuard recall(state_.RunningRecall);
        book.SetFormulaSRC(active, sel.row1, sel.col1, QStringLiteral("Sum(") + range + QLatin1Char(')'));
        book.Selections().SetSelection(sel.row1, sel.col1, sel.row2, sel.col2);
        book.SetActiveCell(r, c);
        // The formula is built for the first selected column only; the other columns receive it by
        // filling to the right.
        if (sel.Cols() > 1)
            book.Ranges().FillRight(active, sel);
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "bill: the automatic sum was not written:" << e.what();
        ui::Beep();
    }
}

// ---- the bill's backup

QString BillCellCommands::BackupPath() {
    // The name is fixed, so a new backup takes the place of the previous one and a restore reads
    // the latest.
    return TempFolder + QStringLiteral("BKPBuffr.TMP");
}

// False means the user has already been told that the quote is unchanged, so a caller must then
// give up its command before moving any row.
bool BillCellCommands::WriteBordereauBackup() {
    try {
        fs::WriteAllBytesAtomic(BackupPath(), window_.Bill().Book().ToBytes());
        return true;
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill: the backup was not written:" << e.what();
        ui::MsgBox(T("La copie de sécurité du bordereau n'a pas pu être écrite :") + kCR + e.Description() +
                       kCR + T("Le devis est resté tel qu'il était."),
                   ui::vbCritical, QString());
        return false;
    }
}

// The file is loaded into a separate workbook, so an unreadable backup does not damage the bill in
// memory. Both outcomes, restore and reindex, end by giving the window back to the user.
void BillCellCommands::RestoreBordereauBackup() {
    sheet::Workbook backup;
    try {
        backup.FromBytes(fs::ReadAllBytes(BackupPath()));
        // A file that loads but has too few sheets to include the presentation sheet is treated as
        // damaged, just like one that cannot be read.
        if (backup.NumSheets() < cells::EditionSheet)
            basic::Raise(sheet::err::DamagedFile);
    } catch (const basic::Error& e) {
        // Only this user's own backup is ever read: without it, the bill is rebuilt from the tasks.
        qCWarning(lcQuotewin) << "bill: the backup cannot be read:" << e.what();
        ui::MsgBox(T("La copie de sécurité du bordereau est illisible : le devis va être réindexé."),
                   ui::vbExclamation, QString());
        LogFailureOf("bill: the reindex in place of the backup", [&] { window_.ReindexCurrentFile(true); });
        GiveBordereauBack();
        return;
    }
    RestoreBordereauBackup(backup);
}

// Takes a backup that is already loaded. The guard's inner scope closes before GiveBordereauBack,
// so the false which that method gives RunningRecall is the value that remains.
void BillCellCommands::RestoreBordereauBackup(const sheet::Workbook& backup) {
    {
        RecallGuard recall(state_.RunningRecall);
        window_.Bill().Book().RestoreFrom(backup);
        LogFailureOf("bill: the formula language after the restore",
                     [&] { PosteEnvironment::SetSI(window_.Bill().Book(), cells::EditionSheet); });
        window_.Bill().KeepTaskSheetWidth();
        // The restored workbook brings its own column layout, so the technical columns are hidden
        // again. This step and the formula language are each wrapped separately, so that trouble
        // in one does not keep the other from running.
        LogFailureOf("bill: the technical columns after the restore", [&] {
            window_.Bill().Book().Layout().SetColHidden(cells::kKey, BillZones::kLastZColumn, true,
                                                        cells::EditionSheet);
        });
    }
    GiveBordereauBack();
}

// Undoes the blocked state of a long command: controls shown and enabled, flags lowered, windows
// and cursor released. It assumes nothing about how far the command had got, which lets both
// restore paths end here.
void BillCellCommands::GiveBordereauBack() {
    if (QWidget* control = window_.F1Book1(0)) {
        control->setVisible(true);
        control->setEnabled(true);
    }
    if (QWidget* tree = window_.Catalog()) {
        tree->setVisible(true);
        tree->setEnabled(true);
    }
    if (window_.SSPanel5)
        window_.SSPanel5->setVisible(false);
    // The flags are lowered before the tree is reset and the focus given, so those two steps no
    // longer run as part of a long operation or a recall.
    LongOperationRunning = false;
    ForMainOnly::EnableAllWindows(true);
    state_.RunningRecall = false;
    ui::SetBusyCursor(false);
    LogFailureOf("bill: the tree after the restore", [&] { window_.Tree().ResetTreePosition(true, false); });
    window_.GiveFocusTOActiveControl();
}

// ---- the menu entry points

void BillCellCommands::CopyMnu_Click() {
    // The journal entry is made before the command in each of these handlers, so it is there even
    // if the command raises.
    state_.Journal(QStringLiteral("CopyMnu_Click()"));
    C_Copy();
}

void BillCellCommands::PasteMnu_Click() {
    state_.Journal(QStringLiteral("PasteMnu_Click()"));
    // The quote is not marked for saving here; a paste into the free zone does that itself once it
    // has written.
    C_Paste();
}

void BillCellCommands::CutMnu_Click() {
    state_.Journal(QStringLiteral("CutMnu_Click()"));
    C_Cut();
    // C_Cut returns no result, so the quote is marked for saving even when the cut was refused.
    window_.SetNeedToSave();
}

void BillCellCommands::DeleteMnu_Click() {
    state_.Journal(QStringLiteral("DeleteMnu_Click()"));
    C_Clear();
    // As after a cut, the mark is set whatever C_Clear decided.
    window_.SetNeedToSave();
}

void BillCellCommands::InsertMnu_Click() {
    state_.Journal(QStringLiteral("InsertMnu_Click()"));
    C_Insert();
    window_.SetNeedToSave();
}

void BillCellCommands::KillMnu_Click() {
    state_.Journal(QStringLiteral("KillMnu_Click()"));
    C_Kill();
    // The mark follows the command, so an exception leaving C_Kill would skip it.
    window_.SetNeedToSave();
}
