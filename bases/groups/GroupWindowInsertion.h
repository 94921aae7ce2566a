#pragma once
#include "bases/groups/GroupWindowArea.h"

#include <QPixmap>
#include <QString>
#include <QPoint>
#include <QStringList>
#include <cstdint>

class QWidget;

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
    // A drag of the group window's `control` (the list or the tree) with the drag picture: the
    // build-up sheet it is dropped on inserts the marked groups or the current one.
    void StartGroupDrag(QWidget& control, const QString& controlName);
    void Timer2_Timer();
    static QPixmap PointerPicture(int kind);
    void RestoreOrderColours(int row1, int row2);

    // `positioned`: the caller has just found the group of the list's row in the list's recordset.
    void TransferGroupToMinute(bool checkMode, bool replaceCurrent, double quantity, bool& failed,
                               bool oneOfSeveral, bool positioned = false);
    // The drop of groups on the build-up sheet: the marked groups (or the current one) inserted.
    void InsertFromMinute();
    void InsertSelectedGroups(bool replaceCurrent, bool& failed);

    // The spreadsheet list of groups picked by the user, its groups marked (_ListImport.cpp).
    void ImportGroupList();
    // Where the list dialog leaves the groups it read.
    static QString GroupListFile();
    // The groups of that file marked with their quantities, the user asked about each one not
    // found (_ListImport.cpp).
    void SelectGroupsFromList();
    const QString& LastImportFile() const { return LastImportFile_; }

    int HoldRow() const { return HoldRow_; }
    bool ClosedByInsertion() const { return ClosedByInsertion_; }

private:
    void PaintMarked(int row);
    // A row marked as ToggleGroupMark marks it, the sheet left to the caller to recalculate.
    void SetMark(int32_t row);
    bool RowMarked(int row) const;
    int QuotationEnvirWord() const;
    // A problem found by the checking insertion, written into the check's report.
    void ReportCheckProblem(const QString& line);

    // Marks, the press-and-hold and the drags.
    int HoldRow_ = 0;
    QPoint PressPoint_;
    bool ClosedByInsertion_ = false;
    // The list file chosen last in this window, where the next choice starts.
    QString LastImportFile_;
};
