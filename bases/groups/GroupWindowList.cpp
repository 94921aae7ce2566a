// The group list: filling it from the base, the three orders, the filter with its history, the
// type-ahead of the search box, and GroupRecordset kept on the group of the current row.
#include "bases/groups/GroupWindowList.h"

#include "bases/Log.h"
#include "bases/files/DatabaseWindowFiles.h"
#include "bases/groups/GroupWindowBase.h"
#include "bases/groups/GroupWindowCalc.h"
#include "bases/groups/GroupWindowContent.h"
#include "bases/groups/GroupWindowInsertion.h"
#include "bases/groups/GroupWindowState.h"
#include "bases/groups/GroupWindowTree.h"
#include "bases/groups/ListGroupMatrix.h"
#include "bases/groups/ListGroupMatrix_Private.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/db/Collation.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/KeyMap.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/windows/WindowLock.h"

using namespace groupwindow;

namespace {

// The filling reads the fields of these queries by position, so the column order of the table
// Groups matters as much as the sort. The filter also counts on list rows standing in this same
// order.
const QString kNameOrderSql = QStringLiteral("SELECT * FROM Groups ORDER BY GroupName");
const QString kReferenceOrderSql = QStringLiteral("SELECT * FROM Groups ORDER BY GroupReference");
// The entries a history file gives at most.
constexpr int kHistoryLines = 26;

// The key of a list cell as the searches compare it.
QString Key(const QString& text) {
    // Text typed with stray spaces or in another case still meets its cell. Whatever is compared
    // with a key has to be trimmed and upper-cased first as well.
    return text.trimmed().toUpper();
}

// The reference and name of a tree node's text "[reference] name"; nothing when it has no
// bracketed part after its first character.
bool SplitNodeText(const QString& text, QString& reference, QString& name) {
    // For "[R12] Vis" the closing bracket is at index 4, so the reference takes the 3 characters
    // from index 1, "R12", and the name is "Vis". The first closing bracket ends the reference:
    // "[A]B] x" gives "A" and "B] x". An empty pair "[]" still succeeds, with an empty reference.
    const qsizetype close = text.indexOf(QLatin1Char(']'), 1);
    if (!text.startsWith(QLatin1Char('[')) || close < 0)
        return false;
    reference = text.mid(1, close - 1).trimmed();
    name = text.mid(close + 1).trimmed();
    return true;
}

} // namespace

// Rows count from 1; a row below that gives an empty text instead of reaching the sheet, so
// callers can pass the current row without testing it.
QString GroupWindowList::ListText(int row, int col) const {
    if (row < 1)
        return {};
    return window_.F1BookGROUP[0]->Book().TextSRC(1, row, col);
}

// Both 0 and 1 take the singular. The pattern is added when there is one, so a caption without it
// tells that the whole list is shown.
void GroupWindowList::SetCountCaption(int count, const QString& pattern) {
    QString caption = T("Liste des groupes d'articles (") + QString::number(count) +
                      (count <= 1 ? T(" groupe)") : T(" groupes)"));
    if (!pattern.isEmpty())
        caption += T(" [Filtre : ") + pattern + QLatin1Char(']');
    window_.Label3->SetCaption(caption);
}

// --- Filling ----------------------------------------------------------------------------------

void GroupWindowList::FillInTheGroupBook(int32_t& StartRow) {
    // StartRow goes in and out. A value below 1, or any value once the list is loaded, means a
    // complete refill from the top; otherwise rows from StartRow on are added to those already
    // there. A first call that stops early leaves in StartRow the row from which the next call
    // continues.
    window_.ReinitTimer10();
    if (StartRow < 1 || state_.ListLoaded_)
        StartRow = -1;
    const bool fromTop = StartRow == -1;
    ui::SheetControl& control = *window_.F1BookGROUP[0];
    sheet::Workbook& list = control.Book();
    // Nothing is recalculated before the list is whole.
    list.Calc().SetAutoRecalc(false);
    // Column 7 is left out of the clearing because its formulas refer to their own row and stay
    // valid for the new contents. RowFormulas_ is the last row holding one; what lies below it in
    // that column, the old total included, is cleared. Rows hidden by a filter are shown again.
    if (fromTop && list.LastDataRow() >= 1) {
        const int last = list.LastDataRow();
        RowFormulas_ = std::min(RowFormulas_, last);
        list.Ranges().ClearRange(1, 1, last, 6, sheet::ClearKind::All);
        list.Ranges().ClearRange(1, 8, last, 15, sheet::ClearKind::All);
        if (RowFormulas_ < last)
            list.Ranges().ClearRange(RowFormulas_ + 1, 7, last, 7, sheet::ClearKind::All);
        list.Layout().SetRowHidden(1, std::max(1, last), false);
    }
    // Tree order counts as reference order here, as does anything else that is not the name order.
    // The recordset is reopened when its order differs from the wanted one; otherwise the open one
    // is used again from its first record.
    const bool nameOrder = window_.IsOrderLabel(kByName);
    const QString wanted = QString::fromLatin1(nameOrder ? kIndexOnName : kIndexOnReference);
    if (state_.CurrentOrderName_ != wanted && state_.GroupObject) {
        if (state_.GroupRecordset)
            state_.GroupRecordset->Close();
        state_.GroupRecordset = state_.GroupObject->OpenRecordset(
            nameOrder ? kNameOrderSql : kReferenceOrderSql, db::dbOpenDynaset);
        state_.CurrentOrderName_ = wanted;
        if (state_.ListLoaded_) {
            StartRow = -1;
            state_.RefilledFromTop_ = true;
        }
    }
    list.Protection().SetProtected(state_.SharedModeEdit != ListGroupMatrix::ModeEdit);
    db::Recordset* rs = state_.GroupRecordset.get();
    // An empty recordset has BOF and EOF set together and no record to move to, so it is left
    // alone and the loop below does not run.
    if (!state_.EmptyDatabase && rs && !(rs->BOF() && rs->EOF_()))
        rs->MoveFirst();
    control.SetRepaint(false);
    list.SetRepaint(false);
    list.Calc().SetAutoRecalc(false);

    int i = 0;
    bool firstRowsOnly = false;
    while (!state_.EmptyDatabase && rs && !rs->EOF_()) {
        ++i;
        // A continued fill still walks the recordset from its first record to keep i equal to the
        // row number, but writes nothing before StartRow. With StartRow 22, rows 1 to 21 are
        // passed over.
        if (i >= StartRow) {
            list.Display().SetRowHeadingText(i, kBlankHeading);
            list.SetTextSRC(1, i, 2, TextOf(rs->Fields(0).Value()));
            list.SetTextSRC(1, i, 3, TextOf(rs->Fields(2).Value()));
            list.SetTextSRC(1, i, 4, TextOf(rs->Fields(3).Value()));
            // A group without a price is stored as 0, which the number format laid by
            // LayListFormats shows as words instead of a figure.
            const QVariant price = rs->Fields(4).Value();
            list.SetNumberSRC(1, i, 5, price.isNull() ? 0.0 : price.toDouble());
            list.SetTextSRC(1, i, 6, TextOf(rs->Fields(1).Value()));
            if (i > RowFormulas_) {
                // Row 5 gets IF(A5<>"",1,0): it counts 1 while column 1 of the row holds
                // something. Rows up to RowFormulas_ already have theirs, which spares writing
                // them again on a refill.
                list.SetFormulaSRC(1, i, 7, QStringLiteral("IF(A%1<>\"\",1,0)").arg(i));
                RowFormulas_ = i;
            }
        }
        rs->MoveNext();
        // With 40 groups the first call stops after row 23 and sets StartRow to 22, so the next
        // call writes rows 22 and 23 again and goes on to 40. With exactly 23 groups EOF is
        // already reached, and the list counts as complete.
        if (i > 22 && fromTop && !state_.ListLoaded_ && !rs->EOF_()) {
            // The first rows at once; the opening completes the list.
            StartRow = i - 1;
            firstRowsOnly = true;
            break;
        }
        // The rows written up to the limit stay, and the list still counts as loaded because
        // firstRowsOnly remains false.
        if (i >= kMaxGroups) {
            ui::MsgBox(T("La capacité d'une base de groupes est limitée à 10000 groupes !"), ui::vbCritical,
                       T("Trop de groupes"));
            break;
        }
    }
    state_.ListedGroupCount_ = i;
    state_.VisibleGroupCount_ = i;
    state_.ListLoaded_ = !firstRowsOnly;
    // The formulas of rows the list no longer has go, as the clearing from the top took them.
    if (RowFormulas_ > i) {
        list.Ranges().ClearRange(i + 1, 7, RowFormulas_, 7, sheet::ClearKind::All);
        RowFormulas_ = i;
    }
    // An empty list keeps one blank row, so the ranges, the total and the selection below have a
    // row to work on. ListedGroupCount_ has already been set to 0, and that is what tells it from
    // a list of one group.
    if (state_.EmptyDatabase || i == 0) {
        list.SetMaxRow(1);
        list.Ranges().ClearRange(1, 1, 1, 15, sheet::ClearKind::Contents);
        RowFormulas_ = 0;
        i = 1;
    } else {
        list.SetMaxRow(i);
    }
    list.Layout().SetRowHidden(1, i, false);
    // The total sits one row under the last group: 40 groups give SUM(G1:G40) in G41. TotalRow_
    // keeps that row, which moves whenever the number of groups changes.
    list.SetFormulaSRC(1, i + 1, 7, QStringLiteral("SUM(G1:G%1)").arg(i));
    state_.TotalRow_ = i + 1;
    // Recalculated once, before automatic recalculation comes back with nothing left to do.
    list.Calc().Recalc();
    list.Calc().SetAutoRecalc(true);

    // The arrows mark the sorted column. The headings have to be set before FitListColumns, which
    // measures their text.
    list.Display().SetColHeadingText(2, T("Libellé") + (nameOrder ? QStringLiteral(" >>") : QString()));
    list.Display().SetColHeadingText(3, T("Référence") + (nameOrder ? QString() : QStringLiteral(" >>")));
    LayListFormats(i);
    control.SetSelection(1, 1, 1, 3);
    FitListColumns();
    list.SetRepaint(true);
    control.SetRepaint(true);
    emit window_.ListFilled(state_.ListedGroupCount_);
}

// The formats go over rows 1 to rows, which must be at least 1; the filling passes 1 for an empty
// list. They are needed after each refill from the top, because that clears formats along with
// contents.
void GroupWindowList::LayListFormats(int rows) {
    sheet::Workbook& list = window_.F1BookGROUP[0]->Book();
    const int sortColumn = window_.SortColumn();
    const sheet::Color black = list.Formats().MakeColor(0);
    const sheet::Color grey = list.Formats().MakeColor(kLightGrey);
    const sheet::Color white = list.Formats().MakeColor(kWhite);
    const sheet::Color sort = list.Formats().MakeColor(kSortColour);
    // The three sections are for positive, negative and zero values, so 12.5 shows as a price with
    // two decimals while 0 shows the quoted words.
    const uint16_t priceFormat =
        list.Styles().InternCode(QStringLiteral("0.00;-0.00;\"") + T("Non forcé    ") + QStringLiteral("\""));
    for (int c = 1; c <= 5; ++c) {
        list.Formats().FormatRange(1, sheet::Range{1, c, rows, c}, [&](sheet::CellFormat& f) {
            f.borders[sheet::kLeft] = {1, black};
            f.borders[sheet::kRight] = {1, black};
            f.borders[sheet::kTop] = {7, grey};
            f.borders[sheet::kBottom] = {7, grey};
            // The sorted column alone takes the sort colour, so the formats have to be laid again
            // when the order changes.
            f.fill = {1, c == sortColumn ? sort : white, white};
            f.alignment.wrap = true;
            f.alignment.vertical = 2;
            switch (c) {
            case 1:
                f.alignment.horizontal = 3;
                break;
            case 2:
            case 3:
                f.alignment.horizontal = 2;
                break;
            case 4:
                f.alignment.horizontal = 3;
                f.alignment.wrap = false;
                break;
            default:
                f.alignment.horizontal = 4;
                f.alignment.wrap = false;
                f.numberFormat = priceFormat;
                break;
            }
        });
    }
}

// The reduced mode fits the sorted column alone; the other modes fit both the name and the
// reference.
void GroupWindowList::FitListColumns() {
    if (state_.SharedModeEdit == ListGroupMatrix::ModeReduced) {
        FitListColumn(window_.SortColumn());
    } else {
        FitListColumn(2);
        FitListColumn(3);
    }
}

void GroupWindowList::FitListColumn(int col) {
    sheet::Workbook& list = window_.F1BookGROUP[0]->Book();
    list.Layout().SetColWidthAuto(1, col, std::max(1, state_.ListedGroupCount_), col);
    // Never narrower than its heading, which stays readable over short contents.
    const int heading = int(list.Display().ColHeadingText(col).size() + 2) * 256;
    if (list.Layout().ColWidth(col) < heading)
        list.Layout().SetColWidth(col, col, heading);
}

// --- Positioning ------------------------------------------------------------------------------

void GroupWindowList::ConforGroupRecordsetToGrid(bool& nomatch) {
    // Moves GroupRecordset to the group selected in the list or the tree, reopening it first if
    // its order is not the one shown. nomatch becomes true when the group is not found and the
    // position falls back to the first record. It stays false when there is nothing to search, so
    // false alone does not prove a move.
    window_.ReinitTimer10();
    nomatch = false;
    if (!state_.ListLoaded_ || state_.EmptyDatabase || !state_.GroupObject)
        return;
    // Timer1 is stopped while the recordset moves and started again after the search, whether or
    // not the group was found.
    window_.Timer1->SetEnabled(false);
    try {
        if (window_.IsOrderLabel(kByTree)) {
            const QString key = window_.TreeView1->SelectedItem();
            // A node that is not a group leaves the recordset where it was.
            if (!window_.Tree().TreeNodeIsGroup(key))
                return;
            QString reference, name;
            SplitNodeText(window_.TreeView1->Text(key), reference, name);
            // The tree has no order of its own in the database: it works on the recordset sorted
            // by reference.
            if (state_.CurrentOrderName_ != QLatin1String(kIndexOnReference)) {
                state_.GroupRecordset =
                    state_.GroupObject->OpenRecordset(kReferenceOrderSql, db::dbOpenDynaset);
                state_.CurrentOrderName_ = QString::fromLatin1(kIndexOnReference);
            }
            state_.GroupRecordset->FindFirst(QStringLiteral("GroupReference = ? AND GroupName = ?"),
                                             {reference, name});
            // When the node's group is not in the table, the recordset goes to its first record
            // and the tree to node A00001 if that exists, so both leave the missing group.
            if (state_.GroupRecordset->NoMatch()) {
                state_.GroupRecordset->MoveFirst();
                if (window_.TreeView1->Exists(QStringLiteral("A00001")))
                    window_.TreeView1->SetSelectedItem(QStringLiteral("A00001"));
                nomatch = true;
            }
            window_.Timer1->SetEnabled(true);
            return;
        }
        ui::SheetControl& control = *window_.F1BookGROUP[0];
        control.SetRepaint(false);
        // Repainting comes back on every way out of this block, errors included.
        ScopeExit paint([&control] { control.SetRepaint(true); });
        const bool nameOrder = window_.IsOrderLabel(kByName);
        const QString wanted = QString::fromLatin1(nameOrder ? kIndexOnName : kIndexOnReference);
        if (state_.CurrentOrderName_ != wanted) {
            state_.GroupRecordset = state_.GroupObject->OpenRecordset(
                nameOrder ? kNameOrderSql : kReferenceOrderSql, db::dbOpenDynaset);
            state_.CurrentOrderName_ = wanted;
        }
        const int row = control.Row();
        const QString name = ListText(row, 2).trimmed();
        const QString reference = ListText(row, 3).trimmed();
        // A field without a value shows empty: the empty cell stands for both.
        const auto find = [&](const QString& nameTerm, const QString& referenceTerm, QVariantList values) {
            state_.GroupRecordset->FindFirst(nameOrder ? nameTerm + QStringLiteral(" AND ") + referenceTerm
                                                : referenceTerm + QStringLiteral(" AND ") + nameTerm,
                                      values);
            return !state_.GroupRecordset->NoMatch();
        };
        const QString byName = name.isEmpty() ? QStringLiteral("GroupName IS NULL") : QStringLiteral("GroupName = ?1");
        const QString byReference =
            reference.isEmpty() ? QStringLiteral("GroupReference IS NULL") : QStringLiteral("GroupReference = ?2");
        // In SQL a comparison with = is not true for NULL, so an empty cell may need two tries.
        // For name "Vis" and no reference, the first looks for an empty GroupReference and the
        // second for GroupReference IS NULL. When both cells have text the second try could find
        // nothing new and is skipped.
        bool found = find(QStringLiteral("GroupName = ?1"), QStringLiteral("GroupReference = ?2"), {name, reference});
        if (!found && (name.isEmpty() || reference.isEmpty()))
            found = find(byName, byReference, {name, reference});
        // The list follows the recordset back to the start, so row 1 and the first record stay
        // together. The BOF and EOF test keeps MoveFirst off an empty recordset.
        if (!found) {
            if (!(state_.GroupRecordset->BOF() && state_.GroupRecordset->EOF_()))
                state_.GroupRecordset->MoveFirst();
            control.SetRow(1);
            control.View().ShowActiveCell();
            nomatch = true;
        }
        window_.Timer1->SetEnabled(true);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "group list: the current group was not found:" << e.what();
    }
}

// Answers whether one step forward in the recordset reaches the group shown in the row. It really
// takes that step: after a false answer the recordset may stand on another group or at EOF, and
// needs placing again before it is read. The early refusals do not move it.
bool GroupWindowList::NextGroupIsRow(int row) {
    if (!state_.ListLoaded_ || state_.EmptyDatabase || !state_.GroupRecordset ||
        window_.IsOrderLabel(kByTree))
        return false;
    const bool nameOrder = window_.IsOrderLabel(kByName);
    // Stepping means something only while the recordset is in the order of the list; in another
    // order the next record says nothing about the next row.
    if (state_.CurrentOrderName_ != QLatin1String(nameOrder ? kIndexOnName : kIndexOnReference))
        return false;
    try {
        db::Recordset& rs = *state_.GroupRecordset;
        rs.MoveNext();
        if (rs.EOF_())
            return false;
        window_.ReinitTimer10();
        return TextOf(rs.Fields(QStringLiteral("GroupName")).Value()).trimmed() ==
                   ListText(row, 2).trimmed() &&
               TextOf(rs.Fields(QStringLiteral("GroupReference")).Value()).trimmed() ==
                   ListText(row, 3).trimmed();
    } catch (const basic::Error& e) {
        qCDebug(lcBases) << "group list: the next group was not read:" << e.what();
        return false;
    }
}

// --- Orders -----------------------------------------------------------------------------------

void GroupWindowList::ShowAllRows() {
    // An empty list still has its one blank row, hence the lower bound of 1.
    sheet::Workbook& list = window_.F1BookGROUP[0]->Book();
    list.Layout().SetRowHidden(1, std::max(1, state_.ListedGroupCount_), false);
}

void GroupWindowList::SelectListRow(int row, int col1, int col2) {
    window_.F1BookGROUP[0]->SetSelection(row, col1, row, col2);
}

// Gives the first matching row, or 0 for none, since rows start at 1. Both texts must already be
// trimmed and upper-cased. With nameRequired the name must match, and the reference too unless it
// is empty; without it the reference alone decides. Hidden rows count as well.
int GroupWindowList::FindListRow(const QString& name, const QString& reference, bool nameRequired) const {
    const sheet::Workbook& list = window_.F1BookGROUP[0]->Book();
    const int last = std::max(state_.ListedGroupCount_, list.LastDataRow());
    for (int r = 1; r <= last; ++r) {
        if (nameRequired) {
            if (Key(ListText(r, 2)) != name)
                continue;
            if (!reference.isEmpty() && Key(ListText(r, 3)) != reference)
                continue;
            return r;
        }
        if (Key(ListText(r, 3)) == reference)
            return r;
    }
    return 0;
}

// Goes round the orders: name, reference, tree, then name again, leaving out the tree when the
// base has no tree table. The filter and the marks are dropped, but the group stays the same: its
// key is read before the order changes and looked up again afterwards.
void GroupWindowList::ChangeSortMode() {
    sheet::Workbook& list = window_.F1BookGROUP[0]->Book();
    if (state_.ListedGroupCount_ > 0) {
        // Columns 1 and 9 hold entries of the rows, not of the groups. Rows change groups with the
        // order, so the entries cannot stay; Label2_Click asks for confirmation before coming
        // here.
        list.Ranges().ClearRange(1, 1, state_.ListedGroupCount_, 1, sheet::ClearKind::Contents);
        list.Ranges().ClearRange(1, 9, state_.ListedGroupCount_, 9, sheet::ClearKind::Contents);
    }
    ui::BusyCursor busy;
    window_.EnableDisable(false, false);
    ui::ToolBarsControl& bars = *window_.SSActiveToolBars1;
    bars.SetRepaint(false);
    state_.SearchBoxActive_ = false;
    if (!state_.FilterPattern_.isEmpty())
        ShowAllRows();
    SetCountCaption(state_.ListedGroupCount_);
    state_.VisibleGroupCount_ = state_.ListedGroupCount_;
    state_.FilterPattern_.clear();
    // The flag keeps Combo1_Click from taking this change of the box for a filter choice.
    state_.FilterComboBusy_ = true;
    if (window_.Combo1->ListCount() > 0)
        window_.Combo1->SetListIndex(0);
    if (state_.ListLoaded_)
        state_.FilterComboBusy_ = false;

    // CommandBusy_ is raised around the change of the button and then put back to its former value
    // rather than to false, so a caller that had already raised it keeps it raised.
    const auto setTreeTool = [&](int state) {
        const bool was = state_.CommandBusy_;
        state_.CommandBusy_ = true;
        bars.SetState(QStringLiteral("ID_Tree"), state);
        state_.CommandBusy_ = was;
    };
    QString name, reference;
    const int row = window_.F1BookGROUP[0]->Row();
    if (window_.IsOrderLabel(kByName)) {
        name = Key(ListText(row, 2));
        reference = Key(ListText(row, 3));
        window_.SetOrderLabel(kByReference);
        state_.SortModeCode_ = ListGroupMatrix::SortByReference;
        setTreeTool(0);
    } else if (window_.IsOrderLabel(kByReference) && state_.HasTreeTable_) {
        name = Key(ListText(row, 2));
        reference = Key(ListText(row, 3));
        window_.SetOrderLabel(kByTree);
        state_.SortModeCode_ = ListGroupMatrix::SortByTree;
        ui::DoEvents();
        window_.Tree().BuildGroupTree();
        if (state_.ListLoaded_) {
            window_.Command2->show();
            window_.TreeView1->show();
        }
        window_.F1BookGROUP[0]->hide();
        // Node texts are compared whole, as in "[R12] VIS", so the reference and the name both
        // have to match, with one space after the bracket.
        const QString wanted = QLatin1Char('[') + reference + QStringLiteral("] ") + name;
        QString found;
        for (QString key = window_.TreeView1->FirstRoot(); !key.isEmpty() && found.isEmpty();) {
            // Depth first, in the order the nodes were read.
            if (Key(window_.TreeView1->Text(key)) == wanted)
                found = key;
            else if (window_.TreeView1->Children(key) > 0)
                key = window_.TreeView1->Child(key);
            else {
                // With no child to go down to, the walk climbs to the nearest node that has a next
                // sibling and takes that sibling. Running out of parents empties the key, which
                // ends the search.
                while (!key.isEmpty() && window_.TreeView1->Next(key).isEmpty())
                    key = window_.TreeView1->Parent(key);
                if (!key.isEmpty())
                    key = window_.TreeView1->Next(key);
            }
        }
        if (found.isEmpty() && window_.TreeView1->Exists(QStringLiteral("A00001")))
            found = QStringLiteral("A00001");
        if (!found.isEmpty()) {
            window_.TreeView1->SetSelectedItem(found);
            window_.TreeView1->EnsureVisible(found);
        }
        setTreeTool(1);
        bool nomatch = false;
        ConforGroupRecordsetToGrid(nomatch);
        window_.GiveFocusToSSSheet();
        if (state_.ListLoaded_) {
            // Row 0 is no list row, so with the node text emptied too, nothing counts as already
            // shown when the content is brought up to date at once.
            state_.LastShownListRow_ = 0;
            state_.LastNodeText_.clear();
            window_.Content().Timer1_Timer();
        }
        ui::DoEvents();
        bars.SetRepaint(true);
        window_.LayoutWindow();
        // The tree needs no refill: the hidden list keeps its rows in reference order, which is
        // also the order the recordset has for the tree.
        return;
    } else if (window_.IsOrderLabel(kByReference)) {
        // Reference order in a base without a tree: back to the name order on the same group.
        name = Key(ListText(row, 2));
        reference = Key(ListText(row, 3));
        window_.SetOrderLabel(kByName);
        setTreeTool(0);
        state_.SortModeCode_ = ListGroupMatrix::SortByName;
    } else {
        // Leaving the tree, the key comes from the selected node, upper-cased as FindListRow
        // expects. A node without a bracketed reference leaves both texts empty, and the list then
        // starts on row 1.
        const QString key = window_.TreeView1->SelectedItem();
        if (!key.isEmpty()) {
            QString nodeReference, nodeName;
            if (SplitNodeText(window_.TreeView1->Text(key), nodeReference, nodeName)) {
                reference = nodeReference.toUpper();
                name = nodeName.toUpper();
            }
        }
        window_.SetOrderLabel(kByName);
        setTreeTool(0);
        state_.SortModeCode_ = ListGroupMatrix::SortByName;
    }

    // -1 asks for the whole list, which puts every row in the new order; row numbers noted before
    // this point no longer lead to the same groups.
    state_.NextFillRow_ = -1;
    FillInTheGroupBook(state_.NextFillRow_);
    window_.Command2->hide();
    window_.TreeView1->hide();
    if (state_.ListLoaded_)
        window_.F1BookGROUP[0]->show();
    const int found = name.isEmpty() && reference.isEmpty() ? 0 : FindListRow(name, reference, true);
    if (found > 0 && (reference.isEmpty() || Key(ListText(found, 3)) == reference))
        SelectListRow(found, 2, 3);
    else
        SelectListRow(1, 1, 3);
    // The refill left the recordset away from the selected row, so it is placed again before the
    // content is shown.
    bool nomatch = false;
    ConforGroupRecordsetToGrid(nomatch);
    window_.F1BookGROUP[0]->View().ShowActiveCell();
    if (state_.ListLoaded_) {
        state_.LastShownListRow_ = 0;
        window_.Content().Timer1_Timer();
    }
    if (state_.ListLoaded_)
        window_.F1BookGROUP[0]->setFocus();
    ui::DoEvents();
    bars.SetRepaint(true);
    window_.LayoutWindow();
}

// Clicks are ignored until the opening is complete and while the controls are disabled. If the
// user refuses to lose the selection, the order stays and the focus goes back to the sheet.
void GroupWindowList::Label2_Click() {
    window_.ReinitTimer10();
    if (!state_.OpeningComplete_ || state_.ControlsDisabled_)
        return;
    if (window_.ConfirmSelectionLoss(false))
        ChangeSortMode();
    else
        window_.GiveFocusToSSSheet();
}

// --- Filter -----------------------------------------------------------------------------------

void GroupWindowList::ApplyFilter(QString& pattern) {
    // Filters by name or reference according to the order, and does nothing in the tree. An empty
    // pattern or the one already in force, whatever its case, changes nothing. The caller's text
    // is emptied when all groups are asked for, so callers pass a copy.
    if (window_.IsOrderLabel(kByTree))
        return;
    ui::BusyCursor busy;
    ui::SheetControl& control = *window_.F1BookGROUP[0];
    sheet::Workbook& list = control.Book();
    control.SetRepaint(false);
    window_.EnableDisable(false, false);
    ScopeExit end([&] {
        control.SetRepaint(true);
        window_.EnableDisable(true, false);
        window_.GiveFocusToSSSheet();
    });
    // The list moved to `row` as one move: the search box, the marks and the group follow once.
    const auto moveTo = [&](int row) {
        control.SuspendSelChange();
        control.View().SetTopRow(row);
        control.SetRow(row);
        control.ResumeSelChange();
        F1BookGROUP_SelChange(0);
        window_.Timer1->SetEnabled(true);
    };
    const auto showAll = [&] {
        // The pattern has to be emptied before SetComboToPattern runs, because that is where the
        // box gets its text from.
        state_.FilterPattern_.clear();
        ShowAllRows();
        moveTo(1);
        SetCountCaption(state_.ListedGroupCount_);
        state_.VisibleGroupCount_ = state_.ListedGroupCount_;
        SetComboToPattern();
    };
    const QString wanted = pattern.trimmed();
    if (wanted.isEmpty())
        return;
    if (wanted.toUpper() == kAllGroups.toUpper()) {
        pattern.clear();
        showAll();
        return;
    }
    if (wanted.toUpper() == state_.FilterPattern_.toUpper())
        return;
    // The pattern is stored before it is known to match; showAll empties it again if nothing does.
    state_.FilterPattern_ = wanted;
    const bool nameOrder = window_.IsOrderLabel(kByName);
    const QString field = nameOrder ? QStringLiteral("GroupName") : QStringLiteral("GroupReference");
    QStringList matches;
    try {
        db::RecordsetPtr rs = state_.GroupObject->OpenRecordset(
            QStringLiteral("SELECT %1 FROM Groups WHERE jetlike(?1, %1) ORDER BY %1").arg(field), db::dbOpenSnapshot,
            {wanted});
        emit window_.FilterQueried(wanted);
        for (; !rs->EOF_(); rs->MoveNext())
            matches << TextOf(rs->Fields(0).Value());
        rs->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "group list: the filter failed:" << e.what();
        // A failed query is treated as one without matches: the user gets the message and the
        // whole list.
        matches.clear();
    }
    if (matches.isEmpty()) {
        ui::MsgBox(T("Aucun groupe ne répond à la requète : ") + wanted +
                       (nameOrder ? T(" pour le champ 'libellé'. Tous les groupes vont être affichés.")
                                  : T(" pour le champ 'Référence'. Tous les groupes vont être affichés.")),
                   ui::vbExclamation, T("Pas de groupe"));
        showAll();
        return;
    }
    // The query and the list are in the same order: one walk down both finds the rows of the
    // matches. The texts are the same stored values: compared as they stand, unless groups whose
    // names differ only as the collation ignores came in another order, when the collation decides.
    const int column = nameOrder ? 2 : 3;
    const int last = state_.ListedGroupCount_;
    // Each match takes a row of its own and the walk never goes back. Rows A, B, B, C with matches
    // B, B give 2 and 3. A match that is not met runs the walk to the end of the list, so the
    // result comes out shorter than the matches, and that is the sign for the second walk with the
    // collation.
    const auto walk = [&](const auto& same) {
        std::vector<int> rows;
        rows.reserve(size_t(matches.size()));
        int row = 1;
        for (const QString& match : matches) {
            while (row <= last && !same(list.ValueSRC(1, row, column).text, match))
                ++row;
            if (row > last)
                break;
            rows.push_back(row++);
        }
        return rows;
    };
    std::vector<int> rows = walk([](const QString& a, const QString& b) { return a == b; });
    if (rows.size() != size_t(matches.size()))
        rows = walk([](const QString& a, const QString& b) { return db::compareText(a, b) == 0; });
    // All rows are hidden first, so rows shown by an earlier filter do not remain.
    list.Layout().SetRowHidden(1, std::max(1, last), true);
    for (const int row : rows)
        list.Layout().SetRowHidden(row, row, false);
    const int firstShown = rows.empty() ? 0 : rows.front();
    const int shown = int(rows.size());
    // Matches from the base that correspond to no listed row would leave the list blank; all
    // groups are shown instead.
    if (!firstShown) {
        showAll();
        return;
    }
    moveTo(firstShown);
    SetCountCaption(shown, wanted);
    state_.VisibleGroupCount_ = shown;
}

// --- History ----------------------------------------------------------------------------------

QString GroupWindowList::FilterHistoryPath() const {
    return DatabaseWindowFiles::HistoryFilePath(state_.ZeFullBaseName, state_.MyPathNum,
                                                QStringLiteral(".FLG"));
}

// kAllGroups is put in first and so becomes entry 0, on which SetComboToPattern and ChangeSortMode
// rely. With 26 entries read, 25 follow it. The busy flag keeps the refilling from being taken for
// a choice.
void GroupWindowList::LoadFilterHistory() {
    state_.FilterComboBusy_ = true;
    state_.FilterHistory_ = DatabaseWindowFiles::LoadHistory(FilterHistoryPath(), kAllGroups, kHistoryLines);
    window_.Combo1->Clear();
    window_.Combo1->AddItem(kAllGroups);
    // The last entry read is kept for the next save but not offered.
    for (int i = 0; i < int(state_.FilterHistory_.size()) && i < kHistoryLines - 1; ++i)
        window_.Combo1->AddItem(state_.FilterHistory_[i]);
    state_.FilterComboBusy_ = false;
    SetComboToPattern();
}

// The text must be read from the box before LoadFilterHistory, which clears it. Reloading
// afterwards offers the entries as they were just saved.
void GroupWindowList::SaveFilterHistory() {
    ArticleSearchPattern = window_.Combo1->Text();
    DatabaseWindowFiles::SaveHistory(FilterHistoryPath(), state_.FilterHistory_, ArticleSearchPattern,
                                     kHistoryLines - 1);
    LoadFilterHistory();
}

// Brings the box back to the filter in force, or to entry 0 when there is none or when the text is
// refused with an error. The flag keeps this from starting a filter.
void GroupWindowList::SetComboToPattern() {
    state_.FilterComboBusy_ = true;
    try {
        if (state_.FilterPattern_.trimmed().isEmpty())
            window_.Combo1->SetListIndex(0);
        else
            window_.Combo1->SetText(state_.FilterPattern_);
    } catch (const basic::Error&) {
        window_.Combo1->SetListIndex(0);
    }
    state_.FilterComboBusy_ = false;
}

void GroupWindowList::Combo1_Click() {
    if (state_.FilterComboBusy_)
        return;
    window_.ReinitTimer10();
    QString pattern = window_.Combo1->Text();
    ArticleSearchPattern = pattern;
    ApplyFilter(pattern);
    // Asking for all groups, or for a pattern without a match, leaves FilterPattern_ empty, so
    // neither enters the history.
    if (!state_.FilterPattern_.isEmpty())
        SaveFilterHistory();
    SetComboToPattern();
}

void GroupWindowList::Combo1_KeyDown(int& keyCode, int /*shift*/) {
    if (state_.FilterComboBusy_)
        return;
    window_.ReinitTimer10();
    // Enter (13) applies the typed pattern like a choice from the list; Escape (27) drops it and
    // shows the filter in force again. Zeroing the code uses up the key.
    if (keyCode == 13) {
        keyCode = 0;
        Combo1_Click();
    } else if (keyCode == 27) {
        keyCode = 0;
        SetComboToPattern();
    }
}

// --- Search box -------------------------------------------------------------------------------

void GroupWindowList::Text1_GotFocus() {
    if (!state_.ListLoaded_)
        return;
    // Positions are in twips while the geometry is in pixels. The box gives up 300 twips while it
    // has the focus, from 4160 to 3860 in the wide layout, and Text1_LostFocus gives them back.
    const int listWidth = window_.F1BookGROUP[0]->geometry().width() * ui::TwipsPerPixel;
    if (state_.SharedModeEdit == ListGroupMatrix::ModeReduced) {
        window_.Place(window_.Text1, 0, 30, listWidth - 300, 315);
        window_.Label5->hide();
    } else {
        window_.Place(window_.Text1, 1590, 30, 3860, 315);
    }
    window_.Shape1->show();
    // From here on a change of the text counts as typing and starts the type-ahead.
    state_.SearchBoxActive_ = true;
}

void GroupWindowList::Text1_LostFocus() {
    const int listWidth = window_.F1BookGROUP[0]->geometry().width() * ui::TwipsPerPixel;
    if (state_.SharedModeEdit == ListGroupMatrix::ModeReduced)
        window_.Place(window_.Text1, 0, 30, listWidth, 315);
    else
        window_.Place(window_.Text1, 1590, 30, 4160, 315);
    window_.Shape1->hide();
    state_.SearchBoxActive_ = false;
}

void GroupWindowList::Text1_Change() {
    // The text also changes when F1BookGROUP_SelChange shows the key of a row; with
    // SearchBoxActive_ down, that does not start a search.
    if (!state_.SearchBoxActive_ || !state_.ListLoaded_ || state_.EmptyDatabase)
        return;
    window_.ReinitTimer10();
    const QString text = Key(window_.Text1->Text());
    if (window_.IsOrderLabel(kByTree))
        window_.Tree().TypeAheadInTree(text);
    else
        TypeAheadInList(text);
}

// Goes to the first row whose key is not before the text, which must come in the form Key gives.
// For ALPHA, BETA, GAMMA, typing "B" gives row 2. Empty text, or text before the first key, gives
// row 1, and text after the last key gives the last row. This works because the list is sorted on
// the searched column.
void GroupWindowList::TypeAheadInList(const QString& text) {
    ui::SheetControl& control = *window_.F1BookGROUP[0];
    const sheet::Workbook& list = control.Book();
    const int column = window_.SortColumn();
    const int last = std::max(1, state_.ListedGroupCount_);
    control.SetRepaint(false);
    ScopeExit paint([&control] { control.SetRepaint(true); });
    int row = 1;
    if (text.isEmpty() || db::compareText(text, Key(ListText(1, column))) < 0) {
        row = 1;
    } else if (db::compareText(text, Key(ListText(last, column))) > 0) {
        row = last;
    } else {
        for (row = 1; row < last && db::compareText(Key(ListText(row, column)), text) < 0; ++row) {
        }
    }
    int shown = 0;
    // A filter may hide the row found. The nearest visible row below is taken first, then the
    // nearest above: with 5 hidden and 3 and 9 visible, the move goes to 9. With no visible row
    // nothing moves.
    for (int r = row; r <= last && !shown; ++r)
        if (!list.Layout().RowHidden(r))
            shown = r;
    for (int r = row - 1; r >= 1 && !shown; --r)
        if (!list.Layout().RowHidden(r))
            shown = r;
    if (!shown)
        return;
    // The move is the search's own: the box keeps the focus and its text.
    control.SuspendSelChange();
    control.SetSelection(shown, column, shown, column);
    control.ResumeSelChange();
    control.View().ShowActiveCell();
    // As the selection event was held back, the steps of F1BookGROUP_SelChange are done here by
    // hand, except writing the key into the box, which would overwrite the typing.
    state_.QuantityTypingRow_ = 0;
    window_.UpdateSelectionState();
    bool nomatch = false;
    ConforGroupRecordsetToGrid(nomatch);
}

void GroupWindowList::Text1_KeyDown(int& keyCode, int shift) {
    window_.ReinitTimer10();
    Wendrix::MapNumPadKey(keyCode);
    // The codes are Page Up 33, Page Down 34, Up 38 and Down 40. They are tested after the numeric
    // pad keys have been mapped.
    const bool pageOrLine = keyCode == 33 || keyCode == 34 || keyCode == 38 || keyCode == 40;
    // Ctrl with digits types the current group's quantity; the key goes no further.
    if ((shift & ui::vbCtrlMask) && !pageOrLine) {
        if (window_.Insertion().TypeQuantityKey(keyCode))
            keyCode = 0;
        return;
    }
    if (!pageOrLine || (shift & ui::vbCtrlMask))
        return;
    // The page keys are sent on as single arrow steps: 33 and 38 become 38, 34 and 40 become 40.
    // The tree is given the focus without a key.
    const int sent = keyCode == 33 || keyCode == 38 ? 38 : 40;
    keyCode = 0;
    if (window_.IsOrderLabel(kByTree)) {
        window_.TreeView1->setFocus();
        return;
    }
    window_.F1BookGROUP[0]->setFocus();
    window_.F1BookGROUP[0]->SendKey(sent);
}

// --- Selection change -------------------------------------------------------------------------

void GroupWindowList::F1BookGROUP_SelChange(int index) {
    window_.ReinitTimer10();
    if (index == 0) {
        state_.QuantityTypingRow_ = 0;
        ui::SheetControl& control = *window_.F1BookGROUP[0];
        const int row = control.Row();
        // The box shows the key of the row without searching: it does not have the focus.
        const bool active = state_.SearchBoxActive_;
        // SetText raises Text1_Change, so the flag goes down for the time of the change and then
        // returns to its former value.
        state_.SearchBoxActive_ = false;
        window_.Text1->SetText(ListText(row, window_.SortColumn()));
        window_.Text1->selectAll();
        state_.SearchBoxActive_ = active;
        // A selection over several rows is brought back to the current row with its columns kept,
        // since one row stands for the current group. Holding the event back keeps this handler
        // from being entered again.
        if (control.SelStartRow() != control.SelEndRow()) {
            control.SuspendSelChange();
            control.SetSelection(row, control.SelectionFirstColumn(), row, control.SelectionLastColumn());
            control.ResumeSelChange();
        }
        window_.UpdateSelectionState();
        bool nomatch = false;
        ConforGroupRecordsetToGrid(nomatch);
        return;
    }
    sheet::Workbook& book = window_.Content().ContentBook();
    // The tools are refreshed when the active sheet has changed, not on each move of the cell.
    if (book.Sheet() != state_.ShownActiveSheet_) {
        state_.ShownActiveSheet_ = book.Sheet();
        window_.Content().RefreshSheetTools();
    }
    if (state_.IntelliGroup && book.NumSheets() >= 2) {
        window_.Calc().EnsureTwoSheets();
        window_.Label4->SetCaption(book.Sheet() == 1 ? T("Feuille de paramétrage du groupe sélectionné")
                                             : T("Liste des articles qui composent le groupe sélectionné"));
    }
}

// --- Refresh and the move to a named group ----------------------------------------------------

void GroupWindowList::RefillAt(int topRow, int row) {
    // Refills the whole list and returns as near as it can to the given rows, then applies the
    // filter again and places the recordset.
    state_.NextFillRow_ = -1;
    FillInTheGroupBook(state_.NextFillRow_);
    // The count of the new rows; a filter applied again below says its own.
    state_.VisibleGroupCount_ = state_.ListedGroupCount_;
    SetCountCaption(state_.ListedGroupCount_);
    ui::SheetControl& list = *window_.F1BookGROUP[0];
    const int last = std::max(1, state_.ListedGroupCount_);
    try {
        list.SuspendSelChange();
        // The new list may be shorter: going back to row 37 in a list of 12 gives row 12. The
        // bound last is at least 1 because std::clamp needs its lower limit not above its upper
        // one.
        list.View().SetTopRow(std::clamp(topRow, 1, last));
        list.SetSelection(std::clamp(row, 1, last), 2, std::clamp(row, 1, last), 3);
        list.ResumeSelChange();
        list.View().ShowActiveCell();
    } catch (const basic::Error&) {
        // After an error the selection events still have to be let through again, or the list
        // would stop following the user.
        list.ResumeSelChange();
    }
    if (!state_.FilterPattern_.isEmpty()) {
        // The filter is applied again over the new rows.
        QString pattern = state_.FilterPattern_;
        // FilterPattern_ must be emptied first, or ApplyFilter would take the pattern for the one
        // in force and leave all rows shown.
        state_.FilterPattern_.clear();
        ApplyFilter(pattern);
    }
    bool nomatch = false;
    ConforGroupRecordsetToGrid(nomatch);
    state_.LastShownListRow_ = 0;
    window_.Timer1->SetEnabled(true);
}

// Moves the list to a group given by name, reference or both, except in edit mode. The base is
// reconnected first; if that fails the window is unloaded, unless it already is, and no search is
// made.
void GroupWindowList::MatchTheGroup(const QString& TheDescroToFind, const QString& TheReferenceToFind) {
    if (state_.SharedModeEdit == ListGroupMatrix::ModeEdit)
        return;
    ui::BusyCursor busy;
    window_.ReinitTimer10();
    bool failed = false;
    window_.Base().Reconnect(failed);
    if (state_.unloaded_ || failed) {
        state_.CommandBusy_ = false;
        if (!state_.unloaded_)
            window_.UnloadMe();
        return;
    }
    const QString name = TheDescroToFind.trimmed().toUpper();
    const QString reference = TheReferenceToFind.trimmed().toUpper();
    if (!name.isEmpty() || !reference.isEmpty()) {
        // Hidden rows are searched too: the group is found whatever the filter shows.
        const int found = FindListRow(name, reference, !name.isEmpty());
        if (found > 0) {
            ui::SheetControl& list = *window_.F1BookGROUP[0];
            // When the filter hides the group, all rows are shown first. ApplyFilter moves to row
            // 1 in doing so, so the found row is selected after it. It also empties the text it
            // receives, hence the local copy.
            if (list.Book().Layout().RowHidden(found)) {
                QString all = kAllGroups;
                ApplyFilter(all);
                SetComboToPattern();
            }
            list.SetRepaint(true);
            SelectListRow(found, 2, 3);
            list.View().ShowActiveCell();
        }
    }
    window_.Timer10->SetEnabled(true);
}
