#pragma once
#include "bases/articles/ListArtMatrixArea.h"
#include "bases/articles/ListArtMatrixState.h"
#include "bases/articles/TransferFile.h"

#include <QVariant>
#include <array>
#include <cstdint>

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

    // The chosen articles laid into the content sheet of the group window of slot PassedID, after
    // its row TheRowInGroup (0 at the top), and the group recorded; the selection emptied
    // (ListArtMatrix_IntoGroup.cpp).
    void InsertArticleInGroup(int PassedID, int TheRowInGroup);
    // Where the articles of a transfer block come from and which group they join.
    struct GroupRowOrigin {
        bool virtualBase;     // the block's line 17 names the article's own base
        int pathNumber;       // the window's data path
        QString baseFileName; // the window's base file name
        bool priceList;       // a price-list base: column 10 repeats the quantity
        int32_t groupIndex;   // MasterGroupIndex of the group
    };
    // The eleven cells of the content-sheet row of one block: quantity, the five keys (supplier
    // before the user field), path, base name (a dated name pointing to the newest issue), "OUI",
    // the price-list quantity, the group's index. An empty cell is a null value.
    static std::array<QVariant, 11> GroupContentRow(const TransferFile::Block& block, const GroupRowOrigin& origin);

    int DropRow() const { return s_.DropRow_; }
    int DragSourceSlot() const { return s_.DragSourceSlot_; }
    int TransferMode() const { return s_.TransferMode_; }
};
