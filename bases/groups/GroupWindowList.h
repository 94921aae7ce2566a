#pragma once
#include "bases/groups/GroupWindowArea.h"

#include <QString>
#include <cstdint>

// The group list of a group window (sheet 0): its filling from the base in the name or reference
// order, GroupRecordset kept on the group of the current row, the change of order (to the tree
// too), the filter with its history file, the search box's type-ahead, and the move to a named
// group. The list's figures that other areas read are in the window's state.
class GroupWindowList : public GroupWindowArea {
public:
    using GroupWindowArea::GroupWindowArea;

    void FillInTheGroupBook(int32_t& StartRow);
    void ConforGroupRecordsetToGrid(bool& nomatch);
    // The group recordset moved on to its next record, true when that is the group of `row`: a
    // walk down the list in its own order finds each group without searching for it (false
    // leaves the search to ConforGroupRecordsetToGrid).
    bool NextGroupIsRow(int row);
    void ChangeSortMode();
    void ApplyFilter(QString& pattern);
    void LoadFilterHistory();
    void SaveFilterHistory();
    void F1BookGROUP_SelChange(int index);
    void Label2_Click();
    void Text1_Change();
    void Text1_KeyDown(int& keyCode, int shift);
    void Text1_GotFocus();
    void Text1_LostFocus();
    void Combo1_Click();
    void Combo1_KeyDown(int& keyCode, int shift);
    void MatchTheGroup(const QString& TheDescroToFind, const QString& TheReferenceToFind);
    QString FilterHistoryPath() const;
    // Fills the list from the top and puts back its top row and current row.
    void RefillAt(int topRow, int row);

    QString ListText(int row, int col) const;
    void SetCountCaption(int count, const QString& pattern = {});
    // Column `col` of the list fitted to its rows, never narrower than its heading.
    void FitListColumn(int col);
    void SetComboToPattern();

    // --- The group records, edit mode (_Records.cpp).
    // Creates "Nouveau groupe", or goes to the one that exists, and opens its name for editing.
    void AddNewGroup();
    // Deletes the current group and its lines after the user confirmed it.
    void DeleteGroup();
    // The list's halves of the sheets' editing and key events.
    void F1BookGROUP_StartEdit(QString& editString, bool& cancel);
    void F1BookGROUP_EndEdit(QString& editString, bool& cancel);
    void F1BookGROUP_KeyDown(int& keyCode, int shift);
    // The number a new group takes: 0 when the base holds the highest number a group can have.
    int32_t NewGroupNumber() const;

private:
    void ShowAllRows();
    void LayListFormats(int rows);
    void FitListColumns();
    void SelectListRow(int row, int col1, int col2);
    int FindListRow(const QString& name, const QString& reference, bool nameRequired) const;
    void TypeAheadInList(const QString& text);

    // --- _Records.cpp
    int FindNewGroupRow() const;
    int CountGroups() const;
    void RefillAfterRecordChange();
    // A name or a reference `text` refused: empty while the other field is blank too, or held by
    // another group than the one at `bookmark`. Says why.
    bool RefusedKey(const QString& field, const QString& text, const QString& bookmark, int otherColumn) const;
    // Stores one field of the group at `bookmark`; false (said) when the write failed.
    bool StoreGroupField(const QString& bookmark, const QString& field, const QVariant& value);
    // Delete in edit mode: the current column's field of the current group emptied.
    void ClearCurrentField();

    QString EditedGroupBookmark_;
    int EditedListColumn_ = 0;
    QString ListTextBeforeEdit_;
    // Rows 1 to this hold their marked-row formula in column 7, which depends on the row alone: a
    // refill keeps them and writes only the ones it lacks.
    int RowFormulas_ = 0;
};
