#pragma once
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace fs {
class File;
}
class GroupSourceBases;

// What every area of a group window shares: the open base and its recordsets, the mode, the
// flags that keep the areas from stepping on each other, and the figures of the list and of the
// group shown that more than one area reads or changes. The window owns one and lends it to its
// areas; what only one area uses stays with that area.
struct GroupWindowState {
    // --- Public state, read and written by the other windows.
    int MyID = -1;
    int MyPathNum = 1;
    QString ZeFullBaseName;
    db::DatabasePtr GroupObject;
    db::RecordsetPtr GroupRecordset;
    db::RecordsetPtr TheTreeRecordset;
    // One of ListGroupMatrix::WindowMode.
    int SharedModeEdit = 0;
    bool EmptyDatabase = false;
    bool IntelliGroup = false;
    bool BooklWasChanged = false;
    bool DoNotEnableAnyWay = false;
    int CurrentFillColorIndex = 15;
    int CurrentTextColorIndex = 3;

    // --- What the tests and the other windows read of the rest.
    bool ControlsDisabled() const { return ControlsDisabled_; }
    bool CommandBusy() const { return CommandBusy_; }
    bool Disconnected() const { return Disconnected_; }
    bool ListLoaded() const { return ListLoaded_; }
    bool HasTreeTable() const { return HasTreeTable_; }
    bool KordanexTablePresent() const { return KordanexTablePresent_; }
    int SortModeCode() const { return SortModeCode_; }
    int ListedGroupCount() const { return ListedGroupCount_; }
    int VisibleGroupCount() const { return VisibleGroupCount_; }
    int TotalRow() const { return TotalRow_; }
    const QString& FilterPattern() const { return FilterPattern_; }
    const QStringList& FilterHistory() const { return FilterHistory_; }
    const QString& CurrentOrderName() const { return CurrentOrderName_; }
    int LastShownListRow() const { return LastShownListRow_; }
    int ShownListRow() const { return ShownListRow_; }
    // Forces the next display of the current group.
    void ForgetShownRow() { LastShownListRow_ = 0; }

    // --- The window: its life, the guards of its commands and the idle cycle.
    bool unloaded_ = false;
    bool WindowClosing_ = false;
    bool ControlsDisabled_ = false;
    bool CommandBusy_ = false;
    bool RestoringInPlace_ = false;
    bool DetailsCheckBusy_ = false;
    bool OpeningComplete_ = false;
    int SavedSortMode_ = 0;
    bool Disconnected_ = false;
    bool RefreshPending_ = false;
    int IdleTicks_ = 0;

    // --- The base: its real folder and file name, and the tables it holds.
    QString BaseFileName_;
    QString BaseFolder_;
    bool HasTreeTable_ = false;
    bool KordanexTablePresent_ = false;

    // --- The group check: the open report that the checking insertion writes its problems into,
    // whether it wrote one for the group being checked, and the source bases its walk keeps open.
    fs::File* CheckReportFile_ = nullptr;
    GroupSourceBases* CheckSourceBases_ = nullptr;
    bool CheckErrorsFound_ = false;

    // --- The list and the tree.
    bool ListLoaded_ = false;
    int32_t NextFillRow_ = -1;
    bool RefilledFromTop_ = false;
    int ListedGroupCount_ = 0;
    int VisibleGroupCount_ = 0;
    int TotalRow_ = 0;
    QString CurrentOrderName_;
    int SortModeCode_ = 0;
    QString FilterPattern_;
    QStringList FilterHistory_;
    bool FilterComboBusy_ = false;
    bool SearchBoxActive_ = false;
    int QuantityTypingRow_ = 0;
    bool TreeNeedsRebuild_ = true;
    QString LastNodeText_;
    // A navigation key moved the tree: its node is taken when the key is released.
    bool TreeKeyNavigation_ = false;
    // The node pressed last in the tree: the one a drag out of the tree carries.
    QString DragSourceNode_;

    // --- Articles dragged over the content sheet: the row they would go after (-1 none) and
    // 1000 + MyID of the article window whose grid is dragged (0 none).
    int ArticleDropRow_ = -1;
    int ArticleDragWindow_ = 0;

    // --- The group shown on the content sheet.
    QString ShownGroupBookmark_;
    QString CalcGroupBookmark_;
    int LastShownListRow_ = 0;
    int ShownListRow_ = 0;
    bool DoNotRecord_ = false;
    int ShownActiveSheet_ = 0;
    db::RecordsetPtr ArticleRowsRecordset_;
};
