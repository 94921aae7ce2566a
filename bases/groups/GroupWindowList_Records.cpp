// The group records in edit mode: a new group numbered after the base's highest number, the
// deletion of a group with its lines, and the name, reference, unit and price typed into the list,
// each name and reference required and unique; with the keys of the list.
#include "bases/Log.h"
#include "bases/groups/GroupWindowInsertion.h"
#include "bases/groups/GroupWindowList.h"
#include "bases/groups/GroupWindowState.h"
#include "bases/groups/GroupWindowTree.h"
#include "bases/groups/ListGroupMatrix.h"
#include "bases/groups/ListGroupMatrix_Private.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Format.h"
#include "platform/db/Database.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/KeyMap.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <limits>

using namespace groupwindow;

namespace {

// AddNewGroup stores this name and FindNewGroupRow looks for it, so both have to use the same text
// for a second request to reach the existing group.
const QString kNewGroupName = QStringLiteral("Nouveau groupe");
constexpr int kNameSize = 254;
constexpr int kKeySize = 20;

// The row id a bookmark of the base's recordsets names.
qlonglong RowIdOf(const QString& bookmark) {
    // Converts what follows the first colon: "x:42" gives 42. With no colon indexOf returns -1, so
    // the whole text is converted, and text that is not a number gives 0.
    return bookmark.mid(bookmark.indexOf(QLatin1Char(':')) + 1).toLongLong();
}

} // namespace

// The query yields two rows, one highest number for each table, and the larger one decides. With
// no number at all the result is 1001; a highest of 12 or 999 gives 1000, and 1500 gives 1501.
// Zero means no number is left, and AddNewGroup tests for it.
int32_t GroupWindowList::NewGroupNumber() const {
    // Lines left without their group keep their number: a new group never takes them over.
    int64_t highest = std::numeric_limits<int64_t>::min();
    bool any = false;
    state_.GroupObject->ReadRows(
        QStringLiteral("SELECT MAX(MasterGroupIndex) FROM Groups UNION ALL "
                       "SELECT MAX(AuxGroupIndex) FROM ArticlesInGroup"),
        {}, [&](const db::RowView& row) {
            // MAX over an empty table still returns a row, holding NULL. Skipping it keeps `any`
            // false when neither table has a number.
            if (row.IsNull(0))
                return;
            any = true;
            highest = std::max(highest, int64_t(row.Number(0)));
        });
    if (!any)
        return 1001;
    // The comparison is made in 64 bits and before the addition, so the cast below never receives
    // a value beyond the int32_t range.
    if (highest >= std::numeric_limits<int32_t>::max())
        return 0;
    return highest >= 999 ? int32_t(highest + 1) : 1000;
}

// Compares column 2 trimmed and in upper case, so a group typed as "nouveau groupe " is found too.
// List rows start at 1, which leaves 0 free to mean that no row matched.
int GroupWindowList::FindNewGroupRow() const {
    const QString wanted = kNewGroupName.toUpper();
    for (int r = 1; r <= state_.ListedGroupCount_; ++r)
        if (ListText(r, 2).trimmed().toUpper() == wanted)
            return r;
    return 0;
}

int GroupWindowList::CountGroups() const {
    int count = 0;
    state_.GroupObject->ReadRows(QStringLiteral("SELECT COUNT(*) FROM Groups"), {},
                                 [&](const db::RowView& row) { count = int(row.Number(0)); });
    return count;
}

// Brings the window's state back in line with the base after an insertion or a deletion. The count
// is taken first because the empty flag depends on it, and the filter is dropped before the fill
// so that the list is not narrowed by the old pattern.
void GroupWindowList::RefillAfterRecordChange() {
    const int count = CountGroups();
    state_.EmptyDatabase = count == 0;
    if (state_.EmptyDatabase)
        state_.IntelliGroup = false;
    state_.FilterPattern_.clear();
    SetComboToPattern();
    // The recordset is opened again over the changed table.
    state_.CurrentOrderName_.clear();
    state_.NextFillRow_ = -1;
    FillInTheGroupBook(state_.NextFillRow_);
    state_.TreeNeedsRebuild_ = true;
    SetCountCaption(count);
}

// Works only in edit mode with an open base. An existing new group is reused; otherwise one is
// inserted in a transaction, the list is refilled and the row is searched for again, since its
// place depends on the list's order. Either way the name cell ends up open for editing.
void GroupWindowList::AddNewGroup() {
    if (state_.SharedModeEdit != ListGroupMatrix::ModeEdit || !state_.GroupObject)
        return;
    int row = FindNewGroupRow();
    if (!row) {
        db::WorkspacePtr ws = Workspace();
        try {
            ws->BeginTrans();
            try {
                const int32_t number = NewGroupNumber();
                if (!number) {
                    // This return leaves without an exception, so the catch below does not run and
                    // the transaction has to be undone here.
                    ws->Rollback();
                    ui::MsgBox(T("La base contient trop de groupes pour en créer un nouveau."), ui::vbExclamation,
                               T("Nouveau groupe"));
                    return;
                }
                int taken = 0;
                state_.GroupObject->ReadRows(QStringLiteral("SELECT COUNT(*) FROM Groups WHERE MasterGroupIndex = ?1"),
                                             {number}, [&](const db::RowView& r) { taken = int(r.Number(0)); });
                // Throwing takes the same way out as a failed insertion: the inner catch rolls
                // back and the outer one tells the user.
                if (taken)
                    throw basic::Error(0, QStringLiteral("group number %1 already taken").arg(number));
                state_.GroupObject->Execute(
                    QStringLiteral("INSERT INTO Groups (GroupName, MasterGroupIndex, GroupReference, GroupUnit, "
                                   "GroupSellingPrice) VALUES (?1, ?2, '', '', 0)"),
                    {kNewGroupName, number});
                ws->CommitTrans();
            } catch (...) {
                // Any exception undoes the transaction and is passed on. The outer catch reports
                // only basic::Error; another type goes on to the caller with the base already
                // restored.
                ws->Rollback();
                throw;
            }
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "group window: the new group was not created:" << e.what();
            ui::MsgBox(T("Le nouveau groupe n'a pas pu être créé : la base reste inchangée.") + kCrLf + kCrLf +
                           e.Description(),
                       ui::vbCritical, T("Nouveau groupe"));
            return;
        }
        // Has to be read before the refill, which sets EmptyDatabase again from the new count.
        const bool wasEmpty = state_.EmptyDatabase;
        RefillAfterRecordChange();
        window_.LayoutWindow();
        if (wasEmpty)
            window_.EnableDisable(true, false);
        row = FindNewGroupRow();
        if (!row)
            return;
    }
    ui::SheetControl& list = *window_.F1BookGROUP[0];
    list.setEnabled(true);
    // F1BookGROUP_StartEdit takes the group and the field from the current row and column, so the
    // name cell is made current before editing starts.
    list.SetSelection(row, 2, row, 2);
    list.View().ShowActiveCell();
    list.setFocus();
    list.Editing().StartCellEdit();
}

void GroupWindowList::DeleteGroup() {
    if (state_.SharedModeEdit != ListGroupMatrix::ModeEdit || !state_.GroupObject)
        return;
    // Starting from true makes an empty base count as no match without searching its recordset,
    // and the test below then stops with a beep.
    bool nomatch = true;
    if (!state_.EmptyDatabase)
        ConforGroupRecordsetToGrid(nomatch);
    if (nomatch || state_.EmptyDatabase) {
        ui::Beep();
        return;
    }
    const int row = window_.F1BookGROUP[0]->Row();
    if (ui::MsgBox(T("Etes vous certain de vouloir détruire le groupe : ") + ListText(row, 2) +
                       QStringLiteral(" / ") + ListText(row, 3) + QStringLiteral(" ?"),
                   ui::vbYesNo | ui::vbDefaultButton2 | ui::vbQuestion, T("Détruire le groupe ?")) != ui::vbYes)
        return;
    // Column 6 of the row below serves as the key to find that row again, because row numbers
    // change with the refill. For the last row it stays empty and no row is selected afterwards.
    const QString next = row < state_.ListedGroupCount_ ? ListText(row + 1, 6) : QString();
    // Both keys are read while the recordset still stands on the group. The number selects its
    // lines; the row id selects this one record, so another group with the same number keeps its
    // own.
    const QVariant number = state_.GroupRecordset->Fields(QStringLiteral("MasterGroupIndex")).Value();
    const qlonglong rowId = RowIdOf(state_.GroupRecordset->Bookmark());
    db::WorkspacePtr ws = Workspace();
    try {
        // The lines and the group are deleted in one transaction, so a failure of the second
        // statement also brings the lines back.
        ws->BeginTrans();
        try {
            // Another group of an old base may share the number: its lines go with the first.
            state_.GroupObject->Execute(QStringLiteral("DELETE FROM ArticlesInGroup WHERE AuxGroupIndex = ?1"),
                                        {number});
            state_.GroupObject->Execute(QStringLiteral("DELETE FROM Groups WHERE _rid = ?1"), {rowId});
            ws->CommitTrans();
        } catch (...) {
            ws->Rollback();
            throw;
        }
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "group window: the group was not deleted:" << e.what();
        ui::MsgBox(T("Le groupe n'a pas pu être détruit : il garde ses lignes et la base reste inchangée.") + kCrLf +
                       kCrLf + e.Description(),
                   ui::vbCritical, T("Détruire le groupe ?"));
        return;
    }
    // Its lines are gone with it: nothing of the sheet is written back.
    state_.BooklWasChanged = false;
    // These bookmarks may name the group just deleted, so they are forgotten before the refill.
    state_.ShownGroupBookmark_.clear();
    state_.CalcGroupBookmark_.clear();
    state_.LastShownListRow_ = 0;
    RefillAfterRecordChange();
    if (state_.EmptyDatabase) {
        window_.LayoutWindow();
        return;
    }
    // An empty key ends the loop before its first pass, and the first row with the same key ends
    // it too.
    for (int r = 1; r <= state_.ListedGroupCount_ && !next.isEmpty(); ++r) {
        if (ListText(r, 6) == next) {
            SelectListRow(r, 2, 2);
            window_.F1BookGROUP[0]->View().ShowActiveCell();
            break;
        }
    }
    bool ignored = false;
    ConforGroupRecordsetToGrid(ignored);
    // Zero forces the next display even when the row number has not changed: with no filter,
    // deleting row 5 moves row 6 up to 5, which is now another group.
    state_.LastShownListRow_ = 0;
    window_.Timer1->SetEnabled(true);
}

// --- Typing into the list ---------------------------------------------------------------------

void GroupWindowList::F1BookGROUP_StartEdit(QString& /*editString*/, bool& cancel) {
    if (state_.SharedModeEdit != ListGroupMatrix::ModeEdit) {
        cancel = true;
        return;
    }
    ui::SheetControl& list = *window_.F1BookGROUP[0];
    // Kept so that F1BookGROUP_EndEdit can put the old text back when the entry is refused or
    // cannot be stored.
    ListTextBeforeEdit_ = ListText(list.Row(), list.CurrentColumn());
    bool nomatch = true;
    if (!state_.EmptyDatabase)
        ConforGroupRecordsetToGrid(nomatch);
    if (nomatch) {
        cancel = true;
        return;
    }
    // The bookmark and the column are fixed here, so the end of the edit writes to the group and
    // field where it began, even if the current row has moved since.
    EditedGroupBookmark_ = state_.GroupRecordset->Bookmark();
    EditedListColumn_ = list.CurrentColumn();
}

// Two rules are checked in turn: the name and the reference may not both be blank, and no other
// group may hold the same value. `otherColumn` is the list column of the opposite field, 3 for a
// name and 2 for a reference, read on the current row.
bool GroupWindowList::RefusedKey(const QString& field, const QString& text, const QString& bookmark,
                                 int otherColumn) const {
    const bool name = field == QLatin1String("GroupName");
    const int row = window_.F1BookGROUP[0]->Row();
    if (text.isEmpty() && ListText(row, otherColumn).trimmed().isEmpty()) {
        ui::MsgBox(T("Un groupe doit comporter impérativement un libellé et/ou une référence !"), ui::vbExclamation,
                   T("Impossible d'effacer"));
        return true;
    }
    // The base compares its texts case aside; an empty field may be stored empty or null.
    int others = 0;
    // Leaving out the group's own row id lets a user confirm a name unchanged. The column name is
    // joined into the statement because it cannot be bound as a parameter; the text itself is
    // bound.
    state_.GroupObject->ReadRows(
        QStringLiteral("SELECT COUNT(*) FROM Groups WHERE _rid <> ?2 AND (") + field +
            QStringLiteral(" = ?1 OR (?1 = '' AND ") + field + QStringLiteral(" IS NULL))"),
        {text, RowIdOf(bookmark)}, [&](const db::RowView& r) { others = int(r.Number(0)); });
    if (!others)
        return false;
    ui::MsgBox(T(name ? "Un groupe portant le libellé : " : "Un groupe portant la référence : ") + kCrLf + kCrLf +
                   text + kCrLf + kCrLf + T("existe déjà dans cette base !"),
               ui::vbExclamation, T(name ? "Libellé existant" : "Référence existante"));
    return true;
}

// `field` becomes part of the statement, so callers pass fixed column names, never typed text. The
// error is handled here, and the caller only has to restore or keep what the list shows.
bool GroupWindowList::StoreGroupField(const QString& bookmark, const QString& field, const QVariant& value) {
    try {
        state_.GroupObject->Execute(QStringLiteral("UPDATE Groups SET ") + field + QStringLiteral(" = ?1 WHERE _rid = ?2"),
                                    {value, RowIdOf(bookmark)});
        return true;
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "group window: the group's field" << field << "was not stored:" << e.what();
        ui::MsgBox(T("La modification n'a pas pu être enregistrée : le groupe reste inchangé.") + kCrLf + kCrLf +
                       e.Description(),
                   ui::vbCritical, T("Enregistrement impossible"));
        return false;
    }
}

void GroupWindowList::F1BookGROUP_EndEdit(QString& editString, bool& /*cancel*/) {
    if (state_.SharedModeEdit != ListGroupMatrix::ModeEdit || EditedGroupBookmark_.isEmpty())
        return;
    // The bookmark is copied and cleared at once, so a further end of edit without a new start
    // does nothing.
    const QString bookmark = EditedGroupBookmark_;
    EditedGroupBookmark_.clear();
    state_.TreeNeedsRebuild_ = true;
    // The sheet takes its cell text from editString, so refusing an entry means handing back the
    // text from before the edit.
    const auto refuse = [&] { editString = ListTextBeforeEdit_; };
    switch (EditedListColumn_) {
    case 2:
    case 3: {
        const bool name = EditedListColumn_ == 2;
        const QString field = QString::fromLatin1(name ? "GroupName" : "GroupReference");
        // The text is trimmed before it is cut to 254 or 20 characters, so outer blanks do not use
        // up the length. The uniqueness check and the write then both use this final form.
        const QString text = Wendrix::QuotesToApostrophes(editString.trimmed().left(name ? kNameSize : kKeySize));
        if (RefusedKey(field, text, bookmark, name ? 3 : 2) || !StoreGroupField(bookmark, field, text))
            refuse();
        else
            editString = text;
        break;
    }
    case 4: {
        const QString text = Wendrix::QuotesToApostrophes(editString.trimmed().left(kKeySize));
        if (StoreGroupField(bookmark, QStringLiteral("GroupUnit"), text))
            editString = text;
        else
            refuse();
        break;
    }
    case 5: {
        double price = 0;
        // A blank entry skips the parsing and leaves the price at 0, which is stored and shown as
        // "0". Other accepted prices are shown with six decimals.
        if (!editString.trimmed().isEmpty() && !basic::TryParseNumber(editString.trimmed(), price)) {
            ui::MsgBox(T("Quantité invalide !"), ui::vbCritical);
            refuse();
            break;
        }
        if (StoreGroupField(bookmark, QStringLiteral("GroupSellingPrice"), price))
            editString = editString.trimmed().isEmpty() ? QStringLiteral("0")
                                                        : basic::Format(price, QStringLiteral("0.000000"));
        else
            refuse();
        break;
    }
    default:
        break;
    }
    window_.GiveFocusToSSSheet();
}

void GroupWindowList::ClearCurrentField() {
    ui::SheetControl& list = *window_.F1BookGROUP[0];
    const int row = list.Row();
    const int col = list.CurrentColumn();
    // This range also guards the index into `fields` below: column 2 reads entry 0 and column 5
    // reads entry 3.
    if (col < 2 || col > 5)
        return;
    bool nomatch = true;
    if (!state_.EmptyDatabase)
        ConforGroupRecordsetToGrid(nomatch);
    if (nomatch)
        return;
    const QString bookmark = state_.GroupRecordset->Bookmark();
    static const char* const fields[] = {"GroupName", "GroupReference", "GroupUnit", "GroupSellingPrice"};
    const QString field = QString::fromLatin1(fields[col - 2]);
    // Emptying a name or a reference obeys the same rules as typing one, so the last of the two
    // cannot be removed.
    if ((col == 2 || col == 3) && RefusedKey(field, QString(), bookmark, col == 2 ? 3 : 2))
        return;
    if (!StoreGroupField(bookmark, field, col == 5 ? QVariant(0.0) : QVariant(QString())))
        return;
    state_.TreeNeedsRebuild_ = true;
    // The cell is changed only once the base has accepted the write, so a failure leaves the list
    // showing the stored value.
    sheet::Workbook& book = list.Book();
    if (col == 5)
        book.SetNumberSRC(1, row, 5, 0);
    else
        book.SetTextSRC(1, row, col, QString());
}

// Setting keyCode to 0 marks a key as used up here. Delete is handled in both modes; in edit mode
// the other keys are left alone, and outside it they drive the quantities, the search box, the
// marks and the order.
void GroupWindowList::F1BookGROUP_KeyDown(int& keyCode, int shift) {
    window_.ReinitTimer10();
    Wendrix::MapNumPadKey(keyCode);
    const bool edit = state_.SharedModeEdit == ListGroupMatrix::ModeEdit;
    const bool ctrl = shift & ui::vbCtrlMask;
    ui::SheetControl& list = *window_.F1BookGROUP[0];
    if (keyCode == 46) {
        keyCode = 0;
        if (edit) {
            ClearCurrentField();
        } else if (!ListText(list.Row(), 1).isEmpty()) {
            window_.Insertion().ToggleGroupMark(list.Row());
        }
        return;
    }
    if (edit)
        return;
    const bool letter = keyCode >= 'A' && keyCode <= 'Z';
    const bool digit = keyCode >= '0' && keyCode <= '9';
    if (ctrl && window_.Insertion().TypeQuantityKey(keyCode)) {
        keyCode = 0;
        return;
    }
    if ((letter || digit) && !ctrl && !(shift & ui::vbAltMask)) {
        // The search box takes the letter and goes on from there.
        const QChar typed = letter && !(shift & ui::vbShiftMask) ? QChar(keyCode).toLower() : QChar(keyCode);
        keyCode = 0;
        window_.Text1->setFocus();
        state_.SearchBoxActive_ = true;
        window_.Text1->SetText(QString(typed));
        // The cursor goes behind the single character so that the next key typed is added after
        // it.
        window_.Text1->setCursorPosition(1);
        return;
    }
    const int row = list.Row();
    switch (keyCode) {
    case 8: {
        keyCode = 0;
        const QString quantity = ListText(row, 1);
        if (quantity.isEmpty())
            return;
        list.SetActiveCell(row, 1);
        list.Book().SetTextSRC(1, row, 1, quantity.left(quantity.size() - 1));
        // `quantity` still holds the text from before the cut: "12" becomes "1" and the group is
        // marked again, while "1" becomes empty and the marks are cleared.
        if (quantity.size() == 1) {
            window_.Insertion().ClearGroupMarks();
        } else {
            window_.Insertion().MarkCurrentGroup();
        }
        return;
    }
    case 13:
    case 32:
        keyCode = 0;
        window_.Insertion().ToggleGroupMark(row);
        return;
    case 27:
        keyCode = 0;
        window_.EnableDisable(false, false);
        window_.UnloadMe();
        return;
    case 37:
    case 39: {
        // Left asks for the name order and right for the reference order; the choice is made
        // before keyCode is cleared.
        const char* wanted = keyCode == 37 ? kByName : kByReference;
        keyCode = 0;
        if (window_.IsOrderLabel(wanted)) {
            ui::Beep();
        } else if (window_.ConfirmSelectionLoss(false)) {
            // From the reference order the change goes on to the tree when the base has one:
            // the arrow asks for the name order itself.
            const bool tree = state_.HasTreeTable_;
            state_.HasTreeTable_ = false;
            // The flag is put back on every way out of this block, an exception from
            // ChangeSortMode included.
            ScopeExit restore([&] { state_.HasTreeTable_ = tree; });
            ChangeSortMode();
        }
        window_.GiveFocusToSSSheet();
        return;
    }
    default:
        return;
    }
}
