#pragma once
#include "bases/groups/GroupWindowArea.h"

#include <QPixmap>
#include <QPoint>
#include <QStringList>
#include <cstdint>

// The marks of a group window and what they lead to: the groups chosen for an insertion, each
// with its quantity and the time it was marked, set by the mouse, the press-and-hold and Ctrl with
// digits; the drag of the marked groups towards a build-up sheet; the evaluation and transfer of
// the group shown into the open build-up sheet (_Transfer.cpp) and the insertion of
// the marked groups in the order they were marked.
class GroupWindowInsertion : public GroupWindowArea {
public:
    using GroupWindowArea::GroupWindowArea;

    void ToggleGroupMark(int32_t row);
    void MarkCurrentGroup();
    void ClearGroupSelection();
    void ClearGroupMarks();
    // Ctrl and a digit or the decimal separator typed in the search box: the current group's
    // quantity; false when the key is not one of them.
    bool TypeQuantityKey(int keyCode);
    void F1BookGROUP_Click(int index, int row, int col);
    void F1BookGROUP_DblClick(int index, int row, int col);
    void F1BookGROUP_MouseDown(int index, int button, int shift, int x, int y);
    void F1BookGROUP_MouseMove(int index, int button, int shift, int x, int y);
    void F1BookGROUP_MouseUp(int index, int button, int shift, int x, int y);
    void Timer7_Timer();
    void Timer2_Timer();
    static QPixmap PointerPicture(int kind);
    void RestoreOrderColours(int row1, int row2);

    void TransferGroupToMinute(bool checkMode, bool replaceCurrent, double quantity, bool& failed, bool oneOfSeveral);
    // The drop of groups on the build-up sheet: the marked groups (or the current one) inserted.
    void InsertFromMinute();
    void InsertSelectedGroups(bool replaceCurrent, bool& failed);

    int HoldRow() const { return HoldRow_; }
    bool ClosedByInsertion() const { return ClosedByInsertion_; }
    // The lines of the last check, as the check report receives them.
    const QStringList& CheckReport() const { return CheckReport_; }

private:
    void PaintMarked(int row);
    bool RowMarked(int row) const;
    int QuotationEnvirWord() const;

    // Marks, the press-and-hold and the drags.
    int HoldRow_ = 0;
    QPoint PressPoint_;
    int ArticleDragWindow_ = 0;
    bool ClosedByInsertion_ = false;
    QStringList CheckReport_;
};
