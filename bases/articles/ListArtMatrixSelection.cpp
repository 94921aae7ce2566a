// The selection buffer of the article window: articles chosen into it with a quantity, dropped
// from it, the marks of their rows, and the quantity typed on a row in consultation.
#include "bases/articles/ListArtMatrixSelection.h"

#include "bases/Log.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixEditing.h"
#include "bases/articles/ListArtMatrixGrid.h"
#include "bases/articles/ListArtMatrixPanel.h"
#include "bases/articles/ListArtMatrixTransfer.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/KeyMap.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/windows/DragDrop.h"
#include "platform/winsys/System.h"

#include <QFrame>
#include <QLabel>

using namespace ListArtMatrixTables;

namespace {

// TypeQuantity tests this length before it looks at the key, so a quantity of ten characters takes
// no further digit or separator, whichever row was typed on last.
constexpr int kMaxQuantityLength = 10;

} // namespace

// --- the selection buffer ---

int ListArtMatrixSelection::SelectionCount() const {
    // The count stops at the first free slot, so it is right only while the buffer has no gaps.
    // Code that empties a slot must call PackSelectionBuffer before anything counts or searches
    // again.
    int n = 0;
    while (n < ListArtMatrix::kSelectionSlots && !s_.SelectionBuffer_[size_t(n)].bookmark.isEmpty())
        ++n;
    return n;
}

// An empty bookmark stands for a free slot, so it is refused at once and can never match one. Like
// SelectionCount, the search ends at the first free slot and would miss an article stored behind a
// gap.
int ListArtMatrixSelection::SlotOf(const QString& bookmark) const {
    if (bookmark.isEmpty())
        return -1;
    for (int i = 0; i < ListArtMatrix::kSelectionSlots && !s_.SelectionBuffer_[size_t(i)].bookmark.isEmpty();
         ++i)
        if (s_.SelectionBuffer_[size_t(i)].bookmark == bookmark)
            return i;
    return -1;
}

// A position outside the buffer gives the same empty string as a free slot, so the caller needs no
// range check of its own.
QString ListArtMatrixSelection::GetBookmark(int Position) {
    w_.ReinitTimer10();
    return Position >= 0 && Position < ListArtMatrix::kSelectionSlots
               ? s_.SelectionBuffer_[size_t(Position)].bookmark
               : QString();
}

// An article already in the buffer counts as added, but its stored quantity stays as it was. Added
// is false only when the buffer is full.
void ListArtMatrixSelection::AddToSelection(bool& Added, const QString& Bookmark, const QString& Quantity) {
    const QString quantity = Quantity.isEmpty() ? QStringLiteral("1") : Quantity;
    if (SlotOf(Bookmark) >= 0) {
        Added = true;
        return;
    }
    // In a packed buffer the count is also the index of the first free slot: with three articles
    // in slots 0 to 2, the next one goes into slot 3.
    const int free = SelectionCount();
    if (free >= ListArtMatrix::kSelectionSlots) {
        ui::MsgBox(T("La sélection comporte déjà 100 articles. Il s'agit de la quantité maximale autorisée."),
                   ui::vbExclamation, T("Tampon de sélection plein"));
        Added = false;
        return;
    }
    s_.SelectionBuffer_[size_t(free)] = {Bookmark, quantity};
    Added = true;
}

// The chosen articles keep their order and move down over the free slots: A, free, C becomes A, C,
// free. The insert buttons are updated here because every single choice or drop ends in this call.
void ListArtMatrixSelection::PackSelectionBuffer() {
    std::array<ListArtMatrix::SelectionSlot, ListArtMatrix::kSelectionSlots> packed{};
    size_t n = 0;
    for (const ListArtMatrix::SelectionSlot& s : s_.SelectionBuffer_)
        if (!s.bookmark.isEmpty())
            packed[n++] = s;
    s_.SelectionBuffer_ = packed;
    w_.UpdateInsertButtons();
}

bool ListArtMatrixSelection::IsMarked(int row) const {
    return !w_.F1BookART->Book().TextRC(row, 1).isEmpty();
}

// Only the colours are handled here. The quantity text in column 1, which IsMarked reads, is
// written or cleared by the callers.
void ListArtMatrixSelection::MarkRow(int row, bool marked) {
    // The previous repaint state is put back at the end, so a caller that had already turned
    // painting off does not find it on again.
    const bool repaint = w_.F1BookART->Repaint();
    w_.F1BookART->SetRepaint(false);
    w_.Grid().FillCells(sheet::Range{row, 1, row, 20},
                        marked ? ListArtMatrix::kMarkColour : ListArtMatrix::kWhite);
    // The white fill has also covered the sorted column, which gets its own colour back. With
    // ActiveIndexArticles 0 that is column 2, as column 1 holds the quantities.
    if (!marked) {
        const int c = w_.ActiveIndexArticles + 2;
        w_.Grid().FillCells(sheet::Range{row, c, row, c}, ListArtMatrix::kSortColumnColour);
    }
    w_.F1BookART->SetRepaint(repaint);
}

void ListArtMatrixSelection::DeselectAllBmks() {
    w_.ReinitTimer10();
    for (ListArtMatrix::SelectionSlot& s : s_.SelectionBuffer_)
        s = {};
    const bool repaint = w_.F1BookART->Repaint();
    w_.F1BookART->SetRepaint(false);
    w_.F1BookART->Book().Ranges().ClearRange(1, 1, ListArtMatrix::kRows, 1, sheet::ClearKind::Contents);
    w_.Grid().PaintRows(1, ListArtMatrix::kRows);
    w_.F1BookART->SetRepaint(repaint);
    w_.UpdateInsertButtons();
    w_.ShowCellTip();
}

// Choosing and dropping work on the current row's article; nothing changes when the recordset
// cannot be placed on it.
QString ListArtMatrixSelection::PlaceOnCurrentRow() {
    bool wrong = false;
    w_.Grid().PositionRecordset(wrong);
    if (wrong)
        return {};
    // The bookmark kept for the row on screen comes first; the recordset's own serves only when
    // the row has none.
    const QString& row = w_.Grid().RowBookmark(w_.F1BookART->Row());
    return row.isEmpty() ? w_.ListArtArticleRecordset->Bookmark() : row;
}

bool ListArtMatrixSelection::ChooseRowArticle(const QString& quantity) {
    const QString bookmark = PlaceOnCurrentRow();
    if (bookmark.isEmpty())
        return false;
    const int row = w_.F1BookART->Row();
    bool added = true;
    // For an article already chosen the quantity comes from column 1 and the argument is ignored,
    // so the cell must hold the new text before this call.
    if (const int slot = SlotOf(bookmark); slot >= 0) {
        s_.SelectionBuffer_[size_t(slot)].quantity = w_.F1BookART->Book().TextRC(row, 1);
    } else {
        // When the buffer is full the quantity in the cell is blanked, or IsMarked would take the
        // refused row for a chosen one.
        AddToSelection(added, bookmark, quantity);
        if (added)
            MarkRow(row, true);
        else
            w_.F1BookART->Book().SetTextRC(row, 1, QString());
    }
    PackSelectionBuffer();
    w_.ShowCellTip();
    return added;
}

bool ListArtMatrixSelection::DropRowArticle() {
    const QString bookmark = PlaceOnCurrentRow();
    if (bookmark.isEmpty())
        return false;
    const int row = w_.F1BookART->Row();
    // Emptying the slot may leave a gap, which PackSelectionBuffer closes below. A row whose
    // article is in no slot is still unmarked, and the result is still true.
    if (const int slot = SlotOf(bookmark); slot >= 0)
        s_.SelectionBuffer_[size_t(slot)] = {};
    MarkRow(row, false);
    PackSelectionBuffer();
    w_.ShowCellTip();
    return true;
}

// Drops the current row's article when it is chosen, else chooses it with the quantity 1.
bool ListArtMatrixSelection::ToggleCurrentRow() {
    const int row = w_.F1BookART->Row();
    sheet::Workbook& book = w_.F1BookART->Book();
    // The quantity cell decides here, not the buffer. False comes back after a drop as well as
    // after a refusal.
    if (IsMarked(row)) {
        if (DropRowArticle())
            book.SetTextRC(row, 1, QString());
        return false;
    }
    const bool added = ChooseRowArticle(QStringLiteral("1"));
    if (added)
        book.SetTextRC(row, 1, QStringLiteral("1"));
    return added;
}

void ListArtMatrixSelection::ToggleRowSelection() {
    ToggleCurrentRow();
    w_.ShowCellTip();
    w_.Grid().GiveFocusToSSSheet();
}

void ListArtMatrixSelection::TypeQuantity(int keyCode, bool separator) {
    const int row = w_.F1BookART->Row();
    sheet::Workbook& book = w_.F1BookART->Book();
    QString quantity = book.TextRC(row, 1);
    if (w_.Grid().RowBookmark(row).isEmpty() || quantity.size() >= kMaxQuantityLength)
        return;
    // A separator typed first on a row replaces what the cell held; later it is appended once, and
    // a second one changes nothing.
    if (separator) {
        if (row != s_.QuantityRow_)
            quantity = Separator();
        else if (!quantity.contains(Separator()))
            quantity += Separator();
    } else {
        // The key code is used as the character itself, so 53 gives "5".
        const QString digit = QString(QChar(keyCode));
        // Typing 1 then 2 on a new row gives "1", then "12". A lone "0" is replaced, so 0 then 5
        // gives "5", and the first digit on another row starts afresh.
        quantity = row == s_.QuantityRow_ && quantity != QLatin1String("0") ? quantity + digit : digit;
    }
    // The cell is written before ChooseRowArticle, which reads it back when the article is already
    // chosen.
    book.SetTextRC(row, 1, quantity);
    s_.QuantityRow_ = row;
    ChooseRowArticle(quantity);
}
