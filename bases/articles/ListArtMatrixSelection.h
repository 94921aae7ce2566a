#pragma once
#include "bases/articles/ListArtMatrixArea.h"
#include "bases/articles/ListArtMatrixState.h"

#include <QString>
#include <array>

// The selection buffer of an article window: the articles chosen with their quantities (at most
// 100), the marks of their rows, the quantity typed on a row, and the choosing and dropping of the
// current row's article by its bookmark.
class ListArtMatrixSelection : public ListArtMatrixArea {
public:
    using ListArtMatrixArea::ListArtMatrixArea;

    void DeselectAllBmks();
    // The bookmark of slot `Position` (0 to 99) of the selection buffer, "" when free.
    QString GetBookmark(int Position);
    void AddToSelection(bool& Added, const QString& Bookmark, const QString& Quantity);
    void PackSelectionBuffer();
    void ToggleRowSelection();
    int SelectionCount() const;
    void TypeQuantity(int keyCode, bool separator);
    // The bookmark of the current row's article with the recordset placed on it, "" when that
    // failed.
    QString PlaceOnCurrentRow();
    // The current row's article dropped from the buffer, or chosen into it (false when refused);
    // both false when the recordset cannot be placed on the row.
    bool DropRowArticle();
    bool ChooseRowArticle(const QString& quantity);
    // Drops the current row's article when it is chosen, else chooses it with "1"; true when
    // chosen.
    bool ToggleCurrentRow();
    void MarkRow(int row, bool marked);
    int SlotOf(const QString& bookmark) const;
    // Column 1 of the row holds a quantity.
    bool IsMarked(int row) const;

    using SelectionSlots =
        std::array<ListArtMatrixState::SelectionSlot, ListArtMatrixControls::kSelectionSlots>;
    const SelectionSlots& SelectionBuffer() const { return s_.SelectionBuffer_; }
};
