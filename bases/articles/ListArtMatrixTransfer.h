#pragma once
#include "bases/articles/ListArtMatrixArea.h"
#include "bases/articles/ListArtMatrixState.h"

namespace ui {
struct DragSource;
}

// The transfers of an article window: the chosen articles written to the transfer file and
// inserted into a build-up sheet or another base, the articles of a build-up sheet taken in, the
// drag over and drop onto the grid with its drop line, and the transfer mode of a virtual base.
class ListArtMatrixTransfer : public ListArtMatrixArea {
public:
    using ListArtMatrixArea::ListArtMatrixArea;

    void TransferArticles(int Mode, bool FileOnly, bool ToBuildUp);
    // The transfer file inserted into the open build-up sheet of the current quotation inside an
    // undo point, which is rolled back when nothing was inserted; true when lines were inserted.
    bool HandOver(int Mode, const QString& FileOfBaseOne, const QString& FileOfBase, bool ThatWasAVDB, bool Recalc);
    // The window after a transfer: closed (option of the quotation) or with its selection emptied
    // after an insertion, the grid given the focus otherwise.
    void AfterHandOver(bool Inserted, bool ToBuildUp);
    void InsertFromMinute();
    void F1BookART_DragOver(const ui::DragSource& Source, int x, int y, int State);
    void F1BookART_DragDrop(const ui::DragSource& Source, int x, int y);
    void Command3_Click();
    void HideDropLine();

    int DropRow() const { return s_.DropRow_; }
    int DragSourceSlot() const { return s_.DragSourceSlot_; }
    int TransferMode() const { return s_.TransferMode_; }
};
