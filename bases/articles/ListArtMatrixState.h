#pragma once
#include "bases/articles/ListArtMatrixControls.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

// What the areas of an article window share besides its controls and its public members: the
// window's flags of load, reduction and disconnection, the rights and caption of the base, the
// discount file, the bookmarks of the rows on screen, the scroll bar's targets, the filter
// history, the selection buffer, the edit waiting for its write-back and the drop in progress.
struct ListArtMatrixState {
    // A slot of the selection buffer: the bookmark of the chosen article and its quantity.
    struct SelectionSlot {
        QString bookmark;
        QString quantity;
    };

    bool OpenFailed_ = false;
    bool TreeOpen_ = false;
    bool DiscountBaseOpen_ = false;
    bool TreeBuilt_ = false;
    bool Loading_ = false;
    bool Reopening_ = false;
    bool Disconnected_ = false;
    bool unloaded_ = false;
    bool IgnoreComboEvents_ = false;
    bool IgnoreSearchChange_ = false;
    bool SearchInProgress_ = false;
    bool IgnoreScrollEvent_ = false;
    db::DatabasePtr DiscountDatabase_;
    db::RecordsetPtr DiscountRecordset_;
    QString DiscountSupplierCode_;
    QString BaseRights_;
    QString FullCaption_;
    QStringList FilterHistory_;
    int FilterField_ = 0;
    int SizeColumnsCalls_ = 0;
    int LoadedSortKey_ = 0;
    int ReducedHeight_ = 360;
    int SavedTop_ = 0;
    int SavedLeft_ = 0;
    int TransferMode_ = 0;
    bool TreeShown_ = false;
    QString SavedBookmark_;
    double RecordsPerPercent_ = 0;
    int LastScrollValue_ = 0;
    QStringList ScrollTargetKeys_;
    QString ScrollTargetBookmark_;
    // Writes the state file a moment after the last change that asked for it.
    ui::Timer* StateSaveTimer_ = nullptr;
    // Counts a base larger than the scroll range a moment after its first page shows.
    ui::Timer* CountTimer_ = nullptr;
    // The first scroll range of the open base was taken: only that one may come from the row ids,
    // the later ones come from the count.
    bool RowIdRangeTaken_ = false;
    int IdleTickLimit_ = 2;
    int IdleTickCount_ = 0;
    std::array<QString, ListArtMatrixControls::kRows + 1> RowBookmarks_;
    // The grid's cursors for walking pages (ListArtMatrixGrid::PageWalk), one a sort key, and the
    // recordset of the window they were opened beside.
    std::array<db::RecordsetPtr, 5> PageWalks_;
    std::weak_ptr<db::Recordset> PageWalkOf_;
    // The first page of the open base was shown. That page is read by the window's recordset,
    // which the opening has just placed on its first article: a page cursor opened for it would
    // prepare its own query and seek the same place again, so they wait for the first move.
    bool FirstPageShown_ = false;
    std::array<SelectionSlot, ListArtMatrixControls::kSelectionSlots> SelectionBuffer_;
    QPoint PressPoint_;
    int HoldRow_ = 0;
    int QuantityRow_ = 0;
    int LastCurrentRow_ = 0;
    // How many times the panel was filled for the current row: a key whose work already ended in
    // that fill (a sort-key change) does not fill it a second time for the same row.
    int PanelFills_ = 0;
    int FollowUps_ = 0;
    bool ReadOnlyCalcWarned_ = false;
    // The edit in progress: the article's bookmark, row and column when the edit started, kept
    // until its write-back.
    QString EditedBookmark_;
    int EditedRow_ = 0;
    int EditedCol_ = 0;
    int DropRow_ = -1;
    int DragSourceSlot_ = -1;
    // The base as the opener named it: the reconnection opens the file by this name.
    QString BasePath_;
};
