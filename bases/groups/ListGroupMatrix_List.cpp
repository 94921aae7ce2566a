// The group list: filling it from the base, the three orders, the filter with its history, the
// type-ahead of the search box, and GroupRecordset kept on the group of the current row.
#include "bases/groups/ListGroupMatrix.h"

#include "bases/Log.h"
#include "bases/files/DatabaseWindowFiles.h"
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
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/windows/WindowLock.h"

using namespace groupwindow;

namespace {

// Both queries take whole records, and the filling reads their fields by number, so the column
// order of the table matters.
const QString kNameOrderSql = QStringLiteral("SELECT * FROM Groups ORDER BY GroupName");
const QString kReferenceOrderSql = QStringLiteral("SELECT * FROM Groups ORDER BY GroupReference");
// The entries a history file gives at most.
constexpr int kHistoryLines = 26;

// The key of a list cell as the searches compare it.
QString Key(const QString& text) {
    // " abc" and "ABC" give the same key. Both sides of a comparison must pass through here:
    // FindListRow converts the cells only and expects its arguments already converted.
    return text.trimmed().toUpper();
}

// The reference and name of a tree node's text "[reference] name"; nothing when it has no
// bracketed part after its first character.
bool SplitNodeText(const QString& text, QString& reference, QString& name) {
    // "[A12] Bolts" gives the reference "A12" and the name "Bolts". The search starts at index 1,
    // so the length given to mid cannot be negative; on failure the two outputs are left as they
    // were.
    const qsizetype close = text.indexOf(QLatin1Char(']'), 1);
    if (!text.startsWith(QLatin1Char('[')) || close < 0)
        return false;
    reference = text.mid(1, close - 1).trimmed();
    name = text.mid(close + 1).trimmed();
    return true;
}

} // namespace

// Row 0 or below stands for no row and gives an empty text without reading the sheet.
QString ListGroupMatrix::ListText(int row, int col) const {
    if (row < 1)
        return {};
    return F1BookGROUP[0]->Book().TextSRC(1, row, col);
}

// Zero and one take the singular, two and more the plural. The filter part appears only for a
// pattern that is not empty.
void ListGroupMatrix::SetCountCaption(int count, const QString& pattern) {
    QString caption = T("Liste des groupes d'articles (") + QString::number(count) +
                      (count <= 1 ? T(" groupe)") : T(" groupes)"));
    if (!pattern.isEmpty())
        caption += T(" [Filtre : ") + pattern + QLatin1Char(']');
    Label3->SetCaption(caption);
}

// --- Filling ----------------------------------------------------------------------------------

void ListGroupMatrix::FillInTheGroupBook(int32_t& StartRow) {
    // StartRow goes in and out. From -1 on a list not yet complete, the filling may stop after 23
    // rows, set StartRow to 22 and leave ListLoaded_ false; a second call with that value walks
    // the records again from the first, writes from row 22 on and completes the list.
    ReinitTimer10();
    // A complete list is refilled from the top whatever row was passed.
    if (StartRow < 1 || ListLoaded_)
        StartRow = -1;
    const bool fromTop = StartRow == -1;
    ui::SheetControl& control = *F1BookGROUP[0];
    sheet::Workbook& list = control.Book();
    // Only a filling from the top clears the sheet; a continuation must keep the rows already
    // written. Rows hidden by a filter are shown again here.
    if (fromTop && list.LastDataRow() >= 1) {
        list.ClearRange(1, 1, list.LastDataRow(), 15, sheet::ClearKind::All);
        list.SetRowHidden(1, std::max(1, list.LastDataRow()), false);
    }
    // The tree order counts as reference order here, since only the name label is tested.
    const bool nameOrder = IsOrderLabel(kByName);
    const QString wanted = QString::fromLatin1(nameOrder ? kIndexOnName : kIndexOnReference);
    // The recordset is opened again only when the order differs, so the second pass of an opening
    // goes on with the one from the first pass.
    if (CurrentOrderName_ != wanted && GroupObject) {
        if (GroupRecordset)
            GroupRecordset->Close();
        GroupRecordset = GroupObject->OpenRecordset(nameOrder ? kNameOrderSql : kReferenceOrderSql, db::dbOpenDynaset);
        CurrentOrderName_ = wanted;
        if (ListLoaded_) {
            StartRow = -1;
            RefilledFromTop_ = true;
        }
    }
    list.SetProtected(SharedModeEdit != ModeEdit);
    // BOF and EOF true together mean that there is no record to move to. The walk starts from the
    // first record in a continuation too, so that i remains the row number.
    db::Recordset* rs = GroupRecordset.get();
    if (!EmptyDatabase && rs && !(rs->BOF() && rs->EOF_()))
        rs->MoveFirst();
    // Painting and recalculation stay off while the cells are written, and come back once the
    // rows, the sum and the formats are in place.
    control.SetRepaint(false);
    list.SetRepaint(false);
    list.SetAutoRecalc(false);

    int i = 0;
    bool firstRowsOnly = false;
    while (!EmptyDatabase && rs && !rs->EOF_()) {
        ++i;
        // Rows before StartRow are counted but not written, which keeps ListedGroupCount_ the
        // count of the whole list after a continuation.
        if (i >= StartRow) {
            list.SetRowHeadingText(i, kBlankHeading);
            list.SetTextSRC(1, i, 2, TextOf(rs->Fields(0).Value()));
            list.SetTextSRC(1, i, 3, TextOf(rs->Fields(2).Value()));
            list.SetTextSRC(1, i, 4, TextOf(rs->Fields(3).Value()));
            // A missing price is stored as 0, which the number format of LayListFormats shows as a
            // text instead of a figure.
            const QVariant price = rs->Fields(4).Value();
            list.SetNumberSRC(1, i, 5, price.isNull() ? 0.0 : price.toDouble());
            list.SetTextSRC(1, i, 6, TextOf(rs->Fields(1).Value()));
            // Column 7 is 1 when column 1 of the row holds something. The sum under the list thus
            // gives the number of marked rows: marks in rows 2 and 5 make 2.
            list.SetFormulaSRC(1, i, 7, QStringLiteral("IF(A%1<>\"\",1,0)").arg(i));
        }
        rs->MoveNext();
        // The stop needs a record still to come: a base of exactly 23 groups is filled in one pass
        // and counts as complete.
        if (i > 22 && fromTop && !ListLoaded_ && !rs->EOF_()) {
            // The first rows at once; the opening completes the list.
            StartRow = i - 1;
            firstRowsOnly = true;
            break;
        }
        if (i >= kMaxGroups) {
            ui::MsgBox(T("La capacité d'une base de groupes est limitée à 10000 groupes !"), ui::vbCritical,
                       T("Trop de groupes"));
            break;
        }
    }
    // After a shortened first pass the counts cover only the 23 rows read so far; the continuation
    // sets them anew.
    ListedGroupCount_ = i;
    VisibleGroupCount_ = i;
    ListLoaded_ = !firstRowsOnly;
    // An empty list keeps one blank row. Setting i to 1 gives the formats and the sum a valid
    // range, while ListedGroupCount_ has already been stored as 0.
    if (EmptyDatabase || i == 0) {
        list.SetMaxRow(1);
        list.ClearRange(1, 1, 1, 15, sheet::ClearKind::Contents);
        i = 1;
    } else {
        list.SetMaxRow(i);
    }
    list.SetRowHidden(1, i, false);
    // The sum sits one row below the list, past the maximum row just set, and TotalRow_ remembers
    // where.
    list.SetFormulaSRC(1, i + 1, 7, QStringLiteral("SUM(G1:G%1)").arg(i));
    TotalRow_ = i + 1;
    list.SetAutoRecalc(true);
    list.Recalc();

    // The arrows mark the sorted column. The headings are set before FitListColumns, which
    // measures their length.
    list.SetColHeadingText(2, T("Libellé") + (nameOrder ? QStringLiteral(" >>") : QString()));
    list.SetColHeadingText(3, T("Référence") + (nameOrder ? QString() : QStringLiteral(" >>")));
    LayListFormats(i);
    control.SetSelection(1, 1, 1, 3);
    FitListColumns();
    list.SetRepaint(true);
    control.SetRepaint(true);
    emit ListFilled(ListedGroupCount_);
}

// Formats rows 1 to rows of the first five columns, with the fill of the sorted column set apart;
// it has to run again whenever the order changes, as each filling does.
void ListGroupMatrix::LayListFormats(int rows) {
    sheet::Workbook& list = F1BookGROUP[0]->Book();
    const int sortColumn = SortColumn();
    const sheet::Color black = list.MakeColor(0);
    const sheet::Color grey = list.MakeColor(kLightGrey);
    const sheet::Color white = list.MakeColor(kWhite);
    const sheet::Color sort = list.MakeColor(kSortColour);
    // The three sections are for positive, negative and zero values, so a price of 0 shows the
    // text of the third one.
    const uint16_t priceFormat =
        list.Styles().InternCode(QStringLiteral("0.00;-0.00;\"") + T("Non forcé    ") + QStringLiteral("\""));
    for (int c = 1; c <= 5; ++c) {
        list.FormatRange(1, sheet::Range{1, c, rows, c}, [&](sheet::CellFormat& f) {
            f.borders[sheet::kLeft] = {1, black};
            f.borders[sheet::kRight] = {1, black};
            f.borders[sheet::kTop] = {7, grey};
            f.borders[sheet::kBottom] = {7, grey};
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

// In reduced mode only the column of the current order is fitted, otherwise both the name and the
// reference.
void ListGroupMatrix::FitListColumns() {
    if (SharedModeEdit == ModeReduced) {
        FitListColumn(SortColumn());
    } else {
        FitListColumn(2);
        FitListColumn(3);
    }
}

void ListGroupMatrix::FitListColumn(int col) {
    sheet::Workbook& list = F1BookGROUP[0]->Book();
    // At least one row is measured, so an empty list still gives a valid range.
    list.SetColWidthAuto(1, col, std::max(1, ListedGroupCount_), col);
    // Never narrower than its heading, which stays readable over short contents.
    const int heading = int(list.ColHeadingText(col).size() + 2) * 256;
    // The width is counted at 256 units a character with two characters to spare: a heading of 12
    // characters needs at least 14 * 256 = 3584.
    if (list.ColWidth(col) < heading)
        list.SetColWidth(col, col, heading);
}

// --- Positioning ------------------------------------------------------------------------------

void ListGroupMatrix::ConforGroupRecordsetToGrid(bool& nomatch) {
    // Moves GroupRecordset to the group of the selected row, or of the selected node in the tree
    // order. nomatch becomes true when the group was not found and the position fell back to the
    // first one. False is no proof of a match: the early returns and a caught error can leave it
    // false too.
    ReinitTimer10();
    nomatch = false;
    if (!ListLoaded_ || EmptyDatabase || !GroupObject)
        return;
    // Timer1 is stopped while the recordset moves and started again once the position is settled.
    // An error on the way leaves it stopped.
    Timer1->SetEnabled(false);
    try {
        if (IsOrderLabel(kByTree)) {
            const QString key = TreeView1->SelectedItem();
            // A node that is not a group has no record to go to: the recordset stays where it is
            // and Timer1 stays stopped.
            if (!TreeNodeIsGroup(key))
                return;
            QString reference, name;
            SplitNodeText(TreeView1->Text(key), reference, name);
            // The tree works on the recordset in reference order, opened here only if another
            // order is current.
            if (CurrentOrderName_ != QLatin1String(kIndexOnReference)) {
                GroupRecordset = GroupObject->OpenRecordset(kReferenceOrderSql, db::dbOpenDynaset);
                CurrentOrderName_ = QString::fromLatin1(kIndexOnReference);
            }
            // Name and reference are both needed to single out the group. They are passed as
            // values, so a quote in a name does not break the criterion.
            GroupRecordset->FindFirst(QStringLiteral("GroupReference = ? AND GroupName = ?"), {reference, name});
            if (GroupRecordset->NoMatch()) {
                GroupRecordset->MoveFirst();
                if (TreeView1->Exists(QStringLiteral("A00001")))
                    TreeView1->SetSelectedItem(QStringLiteral("A00001"));
                nomatch = true;
            }
            Timer1->SetEnabled(true);
            return;
        }
        ui::SheetControl& control = *F1BookGROUP[0];
        control.SetRepaint(false);
        // Painting comes back on every way out, an exception included.
        ScopeExit paint([&control] { control.SetRepaint(true); });
        const bool nameOrder = IsOrderLabel(kByName);
        const QString wanted = QString::fromLatin1(nameOrder ? kIndexOnName : kIndexOnReference);
        if (CurrentOrderName_ != wanted) {
            GroupRecordset = GroupObject->OpenRecordset(nameOrder ? kNameOrderSql : kReferenceOrderSql, db::dbOpenDynaset);
            CurrentOrderName_ = wanted;
        }
        const int row = control.Row();
        const QString name = ListText(row, 2).trimmed();
        const QString reference = ListText(row, 3).trimmed();
        // A field without a value shows empty: the empty cell stands for both.
        const auto find = [&](const QString& nameTerm, const QString& referenceTerm, QVariantList values) {
            // The term on the sorted field comes first. The terms can change places without
            // reordering the values because ?1 remains the name and ?2 the reference.
            GroupRecordset->FindFirst(nameOrder ? nameTerm + QStringLiteral(" AND ") + referenceTerm
                                                : referenceTerm + QStringLiteral(" AND ") + nameTerm,
                                      values);
            return !GroupRecordset->NoMatch();
        };
        const QString byName = name.isEmpty() ? QStringLiteral("GroupName IS NULL") : QStringLiteral("GroupName = ?1");
        const QString byReference =
            reference.isEmpty() ? QStringLiteral("GroupReference IS NULL") : QStringLiteral("GroupReference = ?2");
        bool found = find(QStringLiteral("GroupName = ?1"), QStringLiteral("GroupReference = ?2"), {name, reference});
        // An equality never matches a null field in SQL, so a second search replaces the term of
        // each empty cell by IS NULL. For an empty name with the reference "R7" it looks for
        // GroupName IS NULL AND GroupReference = "R7".
        if (!found && (name.isEmpty() || reference.isEmpty()))
            found = find(byName, byReference, {name, reference});
        if (!found) {
            // The recordset may hold no record at all, and then there is no first one to fall back
            // to.
            if (!(GroupRecordset->BOF() && GroupRecordset->EOF_()))
                GroupRecordset->MoveFirst();
            control.SetRow(1);
            control.ShowActiveCell();
            nomatch = true;
        }
        Timer1->SetEnabled(true);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "group list: the current group was not found:" << e.what();
    }
}

// --- Orders -----------------------------------------------------------------------------------

void ListGroupMatrix::ShowAllRows() {
    sheet::Workbook& list = F1BookGROUP[0]->Book();
    list.SetRowHidden(1, std::max(1, ListedGroupCount_), false);
}

void ListGroupMatrix::SelectListRow(int row, int col1, int col2) {
    F1BookGROUP[0]->SetSelection(row, col1, row, col2);
}

// Returns the first matching row, or 0 for none. With nameRequired, an empty reference accepts the
// first row of that name; without it, only the reference is compared and the name is ignored.
int ListGroupMatrix::FindListRow(const QString& name, const QString& reference, bool nameRequired) const {
    const sheet::Workbook& list = F1BookGROUP[0]->Book();
    const int last = std::max(ListedGroupCount_, list.LastDataRow());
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

// Steps from name to reference, then to the tree if the base has one, then back to name. The keys
// of the current group are read before the change and searched again afterwards, because its row
// number differs from one order to the next.
void ListGroupMatrix::ChangeSortMode() {
    sheet::Workbook& list = F1BookGROUP[0]->Book();
    // The marks in column 1 are lost here, which is why Label2_Click asks for confirmation before
    // calling.
    if (ListedGroupCount_ > 0) {
        list.ClearRange(1, 1, ListedGroupCount_, 1, sheet::ClearKind::Contents);
        list.ClearRange(1, 9, ListedGroupCount_, 9, sheet::ClearKind::Contents);
    }
    ui::BusyCursor busy;
    EnableDisable(false, false);
    ui::ToolBarsControl& bars = *SSActiveToolBars1;
    bars.SetRepaint(false);
    SearchBoxActive_ = false;
    // A filter only hides rows, so showing them all is enough to lift it.
    if (!FilterPattern_.isEmpty())
        ShowAllRows();
    SetCountCaption(ListedGroupCount_);
    VisibleGroupCount_ = ListedGroupCount_;
    FilterPattern_.clear();
    // The flag keeps Combo1_Click from taking the change of index for a choice of the user. On a
    // list not yet complete it stays raised, and the filter box is ignored meanwhile.
    FilterComboBusy_ = true;
    if (Combo1->ListCount() > 0)
        Combo1->SetListIndex(0);
    if (ListLoaded_)
        FilterComboBusy_ = false;

    // The former value of CommandBusy_ is put back rather than false, so a call made while a
    // command is already busy does not end that state.
    const auto setTreeTool = [&](int state) {
        const bool was = CommandBusy_;
        CommandBusy_ = true;
        bars.SetState(QStringLiteral("ID_Tree"), state);
        CommandBusy_ = was;
    };
    QString name, reference;
    const int row = F1BookGROUP[0]->Row();
    if (IsOrderLabel(kByName)) {
        name = Key(ListText(row, 2));
        reference = Key(ListText(row, 3));
        SetOrderLabel(kByReference);
        SortModeCode_ = SortByReference;
        setTreeTool(0);
    } else if (IsOrderLabel(kByReference) && HasTreeTable_) {
        name = Key(ListText(row, 2));
        reference = Key(ListText(row, 3));
        SetOrderLabel(kByTree);
        SortModeCode_ = SortByTree;
        ui::DoEvents();
        BuildGroupTree();
        if (ListLoaded_) {
            Command2->show();
            TreeView1->show();
        }
        F1BookGROUP[0]->hide();
        // The text is built from converted keys and compared with converted node texts: "[r1]
        // Bolts" is found as "[R1] BOLTS".
        const QString wanted = QLatin1Char('[') + reference + QStringLiteral("] ") + name;
        QString found;
        for (QString key = TreeView1->FirstRoot(); !key.isEmpty() && found.isEmpty();) {
            // Depth first, in the order the nodes were read.
            if (Key(TreeView1->Text(key)) == wanted)
                found = key;
            else if (TreeView1->Children(key) > 0)
                key = TreeView1->Child(key);
            else {
                // From a leaf, the walk climbs until a node has a next sibling. After the last
                // branch the key is empty, which ends the loop.
                while (!key.isEmpty() && TreeView1->Next(key).isEmpty())
                    key = TreeView1->Parent(key);
                if (!key.isEmpty())
                    key = TreeView1->Next(key);
            }
        }
        // When the group has no node of its own, the node A00001 is selected if it exists.
        if (found.isEmpty() && TreeView1->Exists(QStringLiteral("A00001")))
            found = QStringLiteral("A00001");
        if (!found.isEmpty()) {
            TreeView1->SetSelectedItem(found);
            TreeView1->EnsureVisible(found);
        }
        setTreeTool(1);
        bool nomatch = false;
        // This comes after the node is selected, since in the tree order the group is taken from
        // the selected node.
        ConforGroupRecordsetToGrid(nomatch);
        GiveFocusToSSSheet();
        if (ListLoaded_) {
            // The last row and node shown are forgotten before Timer1_Timer is called directly, so
            // neither can pass for the current one.
            LastShownListRow_ = 0;
            LastNodeText_.clear();
            Timer1_Timer();
        }
        ui::DoEvents();
        bars.SetRepaint(true);
        LayoutWindow();
        // The tree order ends here without a refill: the hidden list keeps its rows in reference
        // order.
        return;
    } else if (IsOrderLabel(kByReference)) {
        // Reference order in a base without a tree: back to the name order on the same group.
        name = Key(ListText(row, 2));
        reference = Key(ListText(row, 3));
        SetOrderLabel(kByName);
        setTreeTool(0);
        SortModeCode_ = SortByName;
    } else {
        // On leaving the tree the keys come from the node text, not from the hidden list. A node
        // without a bracketed reference leaves both empty, and the list then opens on its first
        // row.
        const QString key = TreeView1->SelectedItem();
        if (!key.isEmpty()) {
            QString nodeReference, nodeName;
            if (SplitNodeText(TreeView1->Text(key), nodeReference, nodeName)) {
                reference = nodeReference.toUpper();
                name = nodeName.toUpper();
            }
        }
        SetOrderLabel(kByName);
        setTreeTool(0);
        SortModeCode_ = SortByName;
    }

    // On a list already complete this fills every row in one pass, as the early stop applies only
    // while ListLoaded_ is false.
    NextFillRow_ = -1;
    FillInTheGroupBook(NextFillRow_);
    Command2->hide();
    TreeView1->hide();
    if (ListLoaded_)
        F1BookGROUP[0]->show();
    // With both keys empty the search is skipped, since it could stop on a row without a name.
    const int found = name.isEmpty() && reference.isEmpty() ? 0 : FindListRow(name, reference, true);
    if (found > 0 && (reference.isEmpty() || Key(ListText(found, 3)) == reference))
        SelectListRow(found, 2, 3);
    else
        SelectListRow(1, 1, 3);
    bool nomatch = false;
    // The row must be selected before this call, which reads the name and reference from it.
    ConforGroupRecordsetToGrid(nomatch);
    F1BookGROUP[0]->ShowActiveCell();
    if (ListLoaded_) {
        LastShownListRow_ = 0;
        Timer1_Timer();
    }
    if (ListLoaded_)
        F1BookGROUP[0]->setFocus();
    ui::DoEvents();
    bars.SetRepaint(true);
    LayoutWindow();
}

void ListGroupMatrix::Label2_Click() {
    ReinitTimer10();
    if (!OpeningComplete_ || ControlsDisabled_)
        return;
    if (ConfirmSelectionLoss(false))
        ChangeSortMode();
    else
        GiveFocusToSSSheet();
}

// --- Filter -----------------------------------------------------------------------------------

void ListGroupMatrix::ApplyFilter(QString& pattern) {
    // The filter hides rows of the list already filled, so row numbers and ListedGroupCount_ do
    // not change and only VisibleGroupCount_ does. FilterPattern_ holds the pattern in force. The
    // tree order has no filter.
    if (IsOrderLabel(kByTree))
        return;
    ui::BusyCursor busy;
    ui::SheetControl& control = *F1BookGROUP[0];
    sheet::Workbook& list = control.Book();
    control.SetRepaint(false);
    EnableDisable(false, false);
    // Runs on every return below, so the early ones also turn painting and the controls back on.
    ScopeExit end([&] {
        control.SetRepaint(true);
        EnableDisable(true, false);
        GiveFocusToSSSheet();
    });
    // The list moved to `row` as one move: the search box, the marks and the group follow once.
    const auto moveTo = [&](int row) {
        control.SuspendSelChange();
        control.SetTopRow(row);
        control.SetRow(row);
        control.ResumeSelChange();
        F1BookGROUP_SelChange(0);
        Timer1->SetEnabled(true);
    };
    const auto showAll = [&] {
        // The pattern is cleared first because SetComboToPattern reads it to choose what the box
        // shows.
        FilterPattern_.clear();
        ShowAllRows();
        moveTo(1);
        SetCountCaption(ListedGroupCount_);
        VisibleGroupCount_ = ListedGroupCount_;
        SetComboToPattern();
    };
    const QString wanted = pattern.trimmed();
    // An empty entry does not lift the filter in force; the entry for all groups does.
    if (wanted.isEmpty())
        return;
    if (wanted.toUpper() == kAllGroups.toUpper()) {
        pattern.clear();
        showAll();
        return;
    }
    if (wanted.toUpper() == FilterPattern_.toUpper())
        return;
    // Stored before the query; when nothing is found, showAll clears it again.
    FilterPattern_ = wanted;
    const bool nameOrder = IsOrderLabel(kByName);
    const QString field = nameOrder ? QStringLiteral("GroupName") : QStringLiteral("GroupReference");
    QStringList matches;
    try {
        // Only the field name is put into the text of the query, at each %1. The typed pattern
        // travels as the value ?1, so its quotes cannot alter the statement.
        db::RecordsetPtr rs = GroupObject->OpenRecordset(
            QStringLiteral("SELECT %1 FROM Groups WHERE jetlike(?1, %1) ORDER BY %1").arg(field), db::dbOpenSnapshot,
            {wanted});
        emit FilterQueried(wanted);
        for (; !rs->EOF_(); rs->MoveNext())
            matches << TextOf(rs->Fields(0).Value());
        rs->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "group list: the filter failed:" << e.what();
        // Matches read before an error are dropped, so a failed query ends like one without a
        // result, with all groups shown.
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
    const int last = ListedGroupCount_;
    // For a list A, B, C, D and the matches B, D the walk gives rows 2 and 4. The row moves on
    // after each match, so two groups with the same text take two successive rows.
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
    // Fewer rows than matches means that the exact comparison ran past a row, and the walk is done
    // again from row 1 with the looser one.
    if (rows.size() != size_t(matches.size()))
        rows = walk([](const QString& a, const QString& b) { return db::compareText(a, b) == 0; });
    // Everything is hidden first and the matches are shown one by one, so no row of the former
    // filter remains.
    list.SetRowHidden(1, std::max(1, last), true);
    for (const int row : rows)
        list.SetRowHidden(row, row, false);
    const int firstShown = rows.empty() ? 0 : rows.front();
    const int shown = int(rows.size());
    if (!firstShown) {
        showAll();
        return;
    }
    // The move waits until the target row is visible.
    moveTo(firstShown);
    SetCountCaption(shown, wanted);
    VisibleGroupCount_ = shown;
}

// --- History ----------------------------------------------------------------------------------

QString ListGroupMatrix::FilterHistoryPath() const {
    return DatabaseWindowFiles::HistoryFilePath(ZeFullBaseName, MyPathNum, QStringLiteral(".FLG"));
}

void ListGroupMatrix::LoadFilterHistory() {
    // The flag covers the rebuilding of the box, whose changes are not choices of the user. The
    // entry for all groups must come first: ChangeSortMode and SetComboToPattern select it by
    // index 0.
    FilterComboBusy_ = true;
    FilterHistory_ = DatabaseWindowFiles::LoadHistory(FilterHistoryPath(), kAllGroups, kHistoryLines);
    Combo1->Clear();
    Combo1->AddItem(kAllGroups);
    // The last entry read is kept for the next save but not offered.
    for (int i = 0; i < int(FilterHistory_.size()) && i < kHistoryLines - 1; ++i)
        Combo1->AddItem(FilterHistory_[i]);
    FilterComboBusy_ = false;
    SetComboToPattern();
}

void ListGroupMatrix::SaveFilterHistory() {
    // The text is taken before the box is rebuilt. The history is written and then read back, so
    // the box offers what the file holds.
    ArticleSearchPattern = Combo1->Text();
    DatabaseWindowFiles::SaveHistory(FilterHistoryPath(), FilterHistory_, ArticleSearchPattern, kHistoryLines - 1);
    LoadFilterHistory();
}

void ListGroupMatrix::SetComboToPattern() {
    FilterComboBusy_ = true;
    // If the box refuses the pattern, it falls back to the entry for all groups.
    try {
        if (FilterPattern_.trimmed().isEmpty())
            Combo1->SetListIndex(0);
        else
            Combo1->SetText(FilterPattern_);
    } catch (const basic::Error&) {
        Combo1->SetListIndex(0);
    }
    // The flag is lowered outright, not put back to its former value, so a caller that raised it
    // must raise it again.
    FilterComboBusy_ = false;
}

void ListGroupMatrix::Combo1_Click() {
    if (FilterComboBusy_)
        return;
    ReinitTimer10();
    QString pattern = Combo1->Text();
    ArticleSearchPattern = pattern;
    ApplyFilter(pattern);
    // A pattern that found nothing has been cleared by ApplyFilter, so it does not enter the
    // history.
    if (!FilterPattern_.isEmpty())
        SaveFilterHistory();
    SetComboToPattern();
}

void ListGroupMatrix::Combo1_KeyDown(int& keyCode, int /*shift*/) {
    if (FilterComboBusy_)
        return;
    ReinitTimer10();
    // Enter applies the typed pattern and Escape puts back the one in force. Setting keyCode to 0
    // keeps the key from going further.
    if (keyCode == 13) {
        keyCode = 0;
        Combo1_Click();
    } else if (keyCode == 27) {
        keyCode = 0;
        SetComboToPattern();
    }
}

// --- Search box -------------------------------------------------------------------------------

void ListGroupMatrix::Text1_GotFocus() {
    // Until the list is complete the box does not become active, and Text1_Change then ignores
    // what is typed.
    if (!ListLoaded_)
        return;
    const int listWidth = F1BookGROUP[0]->geometry().width() * ui::TwipsPerPixel;
    if (SharedModeEdit == ModeReduced) {
        // In both modes the box is 300 twips narrower with the focus than without it, while Shape1
        // is shown.
        Place(Text1, 0, 30, listWidth - 300, 315);
        Label5->hide();
    } else {
        Place(Text1, 1590, 30, 3860, 315);
    }
    Shape1->show();
    SearchBoxActive_ = true;
}

void ListGroupMatrix::Text1_LostFocus() {
    const int listWidth = F1BookGROUP[0]->geometry().width() * ui::TwipsPerPixel;
    if (SharedModeEdit == ModeReduced)
        Place(Text1, 0, 30, listWidth, 315);
    else
        Place(Text1, 1590, 30, 4160, 315);
    Shape1->hide();
    SearchBoxActive_ = false;
}

void ListGroupMatrix::Text1_Change() {
    // The inactive state also covers the text written by F1BookGROUP_SelChange, which must not
    // start a search.
    if (!SearchBoxActive_ || !ListLoaded_ || EmptyDatabase)
        return;
    ReinitTimer10();
    const QString text = Key(Text1->Text());
    if (IsOrderLabel(kByTree))
        TypeAheadInTree(text);
    else
        TypeAheadInList(text);
}

// Goes to the first row whose key is not below the typed text, which relies on the list being
// sorted on that column. With BOLT, NUT and SCREW, "N" stops at row 2 and "T", past the last key,
// gives row 3; an empty text gives row 1.
void ListGroupMatrix::TypeAheadInList(const QString& text) {
    ui::SheetControl& control = *F1BookGROUP[0];
    const sheet::Workbook& list = control.Book();
    const int column = SortColumn();
    const int last = std::max(1, ListedGroupCount_);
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
    // A filter may have hidden the row found: the next visible one below is taken, or failing that
    // the nearest above. With none visible the selection stays as it is.
    for (int r = row; r <= last && !shown; ++r)
        if (!list.RowHidden(r))
            shown = r;
    for (int r = row - 1; r >= 1 && !shown; --r)
        if (!list.RowHidden(r))
            shown = r;
    if (!shown)
        return;
    // The move is the search's own: the box keeps the focus and its text.
    control.SuspendSelChange();
    control.SetSelection(shown, column, shown, column);
    control.ResumeSelChange();
    control.ShowActiveCell();
    // The selection event was held back, so the rest of its work is done here, all but the writing
    // of the box.
    QuantityTypingRow_ = 0;
    UpdateSelectionState();
    bool nomatch = false;
    ConforGroupRecordsetToGrid(nomatch);
}

void ListGroupMatrix::Text1_KeyDown(int& keyCode, int shift) {
    ReinitTimer10();
    // The key is mapped before its code is compared with anything below.
    Wendrix::MapNumPadKey(keyCode);
    const bool pageOrLine = keyCode == 33 || keyCode == 34 || keyCode == 38 || keyCode == 40;
    // Ctrl with digits types the current group's quantity; the key goes no further.
    if ((shift & ui::vbCtrlMask) && !pageOrLine) {
        // A key that TypeQuantityKey does not take keeps its code and is left to the box.
        if (TypeQuantityKey(keyCode))
            keyCode = 0;
        return;
    }
    if (!pageOrLine || (shift & ui::vbCtrlMask))
        return;
    // Page Up counts as Up and Page Down as Down, so from the box each moves by a single line.
    const int sent = keyCode == 33 || keyCode == 38 ? 38 : 40;
    keyCode = 0;
    // In the tree order the key only hands the focus over; it is not sent on.
    if (IsOrderLabel(kByTree)) {
        TreeView1->setFocus();
        return;
    }
    F1BookGROUP[0]->setFocus();
    F1BookGROUP[0]->SendKey(sent);
}

// --- Selection change -------------------------------------------------------------------------

void ListGroupMatrix::F1BookGROUP_SelChange(int index) {
    ReinitTimer10();
    if (index == 0) {
        // A change of row ends the quantity being typed, so later digits do not join those of
        // another group.
        QuantityTypingRow_ = 0;
        ui::SheetControl& control = *F1BookGROUP[0];
        const int row = control.Row();
        // The box shows the key of the row without searching: it does not have the focus.
        const bool active = SearchBoxActive_;
        SearchBoxActive_ = false;
        Text1->SetText(ListText(row, SortColumn()));
        Text1->selectAll();
        SearchBoxActive_ = active;
        // A selection over several rows is cut to the current row and keeps its columns. The event
        // is suspended so that this correction does not call the handler again.
        if (control.SelStartRow() != control.SelEndRow()) {
            control.SuspendSelChange();
            control.SetSelection(row, control.SelectionFirstColumn(), row, control.SelectionLastColumn());
            control.ResumeSelChange();
        }
        UpdateSelectionState();
        bool nomatch = false;
        ConforGroupRecordsetToGrid(nomatch);
        return;
    }
    sheet::Workbook& book = ContentBook();
    // The tools are refreshed only when the active sheet has changed, not at each move inside it.
    if (book.Sheet() != ShownActiveSheet_) {
        ShownActiveSheet_ = book.Sheet();
        RefreshSheetTools();
    }
    // The caption follows the sheet in view, the first for the settings of the group and another
    // for its articles.
    if (IntelliGroup && book.NumSheets() >= 2) {
        EnsureTwoSheets();
        Label4->SetCaption(book.Sheet() == 1 ? T("Feuille de paramétrage du groupe sélectionné")
                                             : T("Liste des articles qui composent le groupe sélectionné"));
    }
}
