/*
 * Creates a task beside the selected tree node, or a sub-task inside it. In the normal view a
 * command checks the selection, takes default values from the selected task and raises a creation
 * flag; InsertTaskRecord then adds a placeholder node, and WriteInformation turns it into a real
 * one while writing the record, the bill rows and the build-up lines in one transaction. The
 * selected node stays selected throughout, because each step reads its source task from the
 * selection. In view T only a tagged node is added, and the database is written when that view is
 * left.
 */
#include "quotewin/tree/PosteTreeCreation.h"

#include "core/ForMainOnly.h"
#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/Log.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/ReorgNodeTag.h"

#include <QStringList>
#include <optional>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// Temporary key of the new node until its screen position is known. One constant is enough because
// CreatingTask lets one creation run at a time.
const QString kPlaceholder = QStringLiteral("AAA");
// Screen positions from this value up do not belong to tasks, so making room for a new task must
// leave them where they are.
constexpr int32_t kFirstNonTaskPosition = 20000;
constexpr int kMaxLabel = 15;

// Only shows the message: the caller still has to lower its creation flag and return.
void Refuse(const QString& text) {
    ui::MsgBox(T(text), ui::vbExclamation, T(QStringLiteral("Création impossible")));
}

// Clears the re-entry guard and gives the focus back on every way out of a creation command.
struct CreationEnd {
    bool& creating;
    Poste& window;
    ~CreationEnd() {
        creating = false;
        window.GiveFocusTOActiveControl();
    }
};

// The build-up lines 0 and 1 of a new task: the header line with the item code, then an empty line.
void InsertFirstLines(db::Database& database, const QString& index, const QString& label) {
    static const QString insert =
        QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, "
                       "Reference, Familly, "
                       "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute) "
                       "VALUES (?, ?, ?, '', '', '', '', '', '', '', '', 0)");
    database.Execute(insert, {index, 0, label});
    database.Execute(insert, {index, 1, QString()});
}

} // namespace

PosteTreeCreation::PosteTreeCreation(PosteTree& tree, Poste& window, PosteState& state)
    : PosteArea(window, state), tree_(tree) {}

// Three cases: a sub-task gets a suffix, a code ending in a digit is counted up as a number, and
// otherwise the last letter is advanced. A code with neither a final digit nor a letter, such as
// "12-", comes back unchanged.
QString PosteTreeCreation::Intelligence_key(const QString& passage, bool subTask) {
    // An empty code becomes one space, so that s[i] below has a last character to read.
    QString s = passage.isEmpty() ? QStringLiteral(" ") : passage;
    if (subTask)
        return (s + NewSubTaskLabel).left(kMaxLabel);
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    int i = int(s.size()) - 1;
    if (isDigit(s[i])) {
        bool carry = true;
        // Carries leftwards through the trailing digits only: "B19" gives "B20", and the letter is
        // not touched.
        while (i >= 0 && carry && isDigit(s[i])) {
            if (s[i] != u'9') {
                s[i] = QChar(s[i].unicode() + 1);
                carry = false;
            } else {
                s[i] = u'0';
                --i;
            }
        }
        // All the trailing digits were nines, so the number grows by one digit in front of the
        // zeros: "A9" gives "A10" and "99" gives "100".
        if (carry)
            s.insert(i + 1, u'1');
    } else {
        bool carry = false;
        QChar wrapped;
        // Looks for the last letter from the right, passing over other characters, so "A-" gives
        // "B-". Z wraps to A and carries to the letter before it: "AZ" gives "BA".
        for (; i >= 0; --i) {
            const QChar c = s[i];
            if ((c >= u'A' && c < u'Z') || (c >= u'a' && c < u'z')) {
                s[i] = QChar(c.unicode() + 1);
                carry = false;
                break;
            }
            if (c == u'Z' || c == u'z') {
                s[i] = c == u'Z' ? u'A' : u'a';
                wrapped = c;
                carry = true;
                continue;
            }
            // A carry stops at the first character that is not a letter, and the extra letter is
            // inserted just after it: "1Z" gives "1AA".
            if (carry)
                break;
        }
        // The added letter keeps the case of the last one that wrapped: "Z" gives "AA" and "z"
        // gives "aa".
        if (carry)
            s.insert(i + 1, wrapped == u'Z' ? u'A' : u'a');
    }
    // The cut is made after the increment, so a code of full length that grows by one character
    // loses its last one.
    return s.left(kMaxLabel);
}

// Reads the current record of the clone recordset, so the caller must have placed it on the
// selected task first. Values are assigned one by one: if a read fails, those already taken stay
// and the rest keep their defaults.
void PosteTreeCreation::TakeSelectedValues(bool subTask) {
    const db::RecordsetPtr& tasks = state_.WPRCloneRecordset;
    NewTaskUnit = T(QStringLiteral("Ens."));
    NewTaskQuantity = 1;
    NewTaskOption = 0;
    try {
        const QVariant unit = tasks->Fields(QStringLiteral("WPRUnit")).Value();
        if (!unit.isNull() && !unit.toString().trimmed().isEmpty())
            NewTaskUnit = unit.toString();
        const QVariant quantity = tasks->Fields(QStringLiteral("WPRQuantity")).Value();
        // A null quantity gives 0, not the default of 1, which remains only when the read itself
        // fails.
        NewTaskQuantity = quantity.isNull() ? 0 : quantity.toDouble();
        const int16_t option = int16_t(tasks->Fields(QStringLiteral("WPRIsAnOption")).asInt());
        // A sub-task made under an option is marked as such, without being an option itself.
        NewTaskOption = subTask ? (option != 0 ? 2 : 0) : option;
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "tree: the selected task's unit and quantity stay the defaults:" << e.what();
    }
}

void PosteTreeCreation::NewTask() {
    state_.Journal(QStringLiteral("NewTask()"));
    if (window_.TheWhereAmIStringValue == QLatin1String("T")) {
        NewTaskTreeView();
        return;
    }
    // Message boxes and DoEvents can let a second command arrive while a creation is running; it
    // is dropped here.
    if (CreatingTask)
        return;
    CreatingTask = true;
    CreationEnd end{CreatingTask, window_};
    const QString selected = tree_.CatalogTree->SelectedItem();
    const QString index = tree_.SelectedTaskIndex(selected);
    if (index.size() != 16) {
        Refuse(QStringLiteral("Positionnez correctement le curseur SVP !"));
        state_.NouvelleTache = false;
        return;
    }
    // The second pair of the index is "00" on the total line, for example "0100000000000000". It
    // has no level of its own at which a sibling could be placed.
    if (index.mid(2, 2) == QLatin1String("00") ||
        selected.compare(QLatin1String("0A"), Qt::CaseInsensitive) == 0 || PosteTree::IsReservedKey(selected)) {
        Refuse(QStringLiteral("Impossible de créer une tâche à ce Niveau"));
        state_.NouvelleTache = false;
        return;
    }
    window_.SetNeedToSave();
    window_.SetNeedEnvirRefresh(true);
    TakeSelectedValues(false);
    // The two flags exclude each other: InsertTaskRecord and WriteInformation choose between task
    // and sub-task from them.
    state_.NouvelleSousTache = false;
    state_.NouvelleTache = true;
    tree_.CatalogTree->SetImage(selected, PosteTree::PicTask);
    InsertTaskRecord();
}

void PosteTreeCreation::NewUnderTask() {
    state_.Journal(QStringLiteral("NewUnderTask()"));
    if (CreatingTask)
        return;
    CreatingTask = true;
    CreationEnd end{CreatingTask, window_};
    const QString selected = tree_.CatalogTree->SelectedItem();
    const QString index = tree_.SelectedTaskIndex(selected);
    if (index.size() != 16) {
        Refuse(QStringLiteral("Positionnez correctement le curseur SVP !"));
        state_.NouvelleSousTache = false;
        return;
    }
    if (PosteTree::IsReservedKey(selected)) {
        Refuse(QStringLiteral("Impossible de créer une sous-tâche à ce Niveau"));
        return;
    }
    QuotationSlot* slot = window_.OwnSlot();
    // The selected task's build-up is open on screen, so it is closed before the task becomes a
    // parent. Closing it and running the pending events may move the recordset, hence the new seek
    // before the values are read.
    if (slot && slot->OpenMinuteTaskKeys == index && window_.TheWhereAmIStringValue == QLatin1String("M")) {
        window_.BuildUp().CloseTheTask(true, false, false);
        ui::DoEvents();
        tree_.SeekPosition(PosteTree::KeyPosition(selected));
    }
    // An index holds eight pairs of hexadecimal digits, one for each level, so a task on the
    // eighth level has no pair left for a child.
    if (PosteTree::ReturnIndent(index) >= 8) {
        ui::MsgBox(T(QStringLiteral("En insérant un nouveau sous-poste  ici, ")) + QLatin1Char('\r') +
                       T(QStringLiteral("vous dépasseriez les 8 niveaux d'imbrications possible")) +
                       QLatin1Char('\r') + T(QStringLiteral("Recommencez")),
                   ui::vbExclamation);
        return;
    }
    window_.SetNeedToSave();
    window_.SetNeedEnvirRefresh(true);
    TakeSelectedValues(true);
    state_.NouvelleTache = false;
    state_.NouvelleSousTache = true;
    InsertTaskRecord();
}

void PosteTreeCreation::InsertTaskRecord() {
    ui::SetBusyCursor(true);
    const QString selected = tree_.CatalogTree->SelectedItem();
    // Noted before the placeholder is added, since afterwards a sub-task's parent has at least one
    // child. WriteInformation passes it to the bill and uses it to restore the parent's picture
    // after a failure.
    SelectedHadChildren = tree_.CatalogTree->Children(selected) > 0;
    window_.SetNeedToSave();
    window_.SetNeedEnvirRefresh(true);
    ForMainOnly::SetGlobalPVIsWrong(-1);
    if (state_.NouvelleTache)
        Nouveau_Numero_Tache();
    else
        Nouveau_Numero_STache();
    // Lowers the announcement flags on every way out, exceptions included, so that a failed
    // creation is not taken for a pending one later.
    struct Announced {
        PosteState& state;
        ~Announced() {
            state.NouvelleTache = false;
            state.NouvelleSousTache = false;
            state.NoReadInformation = false;
        }
    } announced{state_};
    // WriteInformation handles failures inside its transaction itself and returns normally. What
    // arrives here is chiefly an error from the preparation before it.
    try {
        WriteInformation();
    } catch (...) {
        // Whatever stopped the creation before it wrote anything, the tree keeps no placeholder.
        if (tree_.CatalogTree->Exists(kPlaceholder))
            tree_.CatalogTree->Remove(kPlaceholder);
        tree_.CatalogTree->SetSelectedItem(selected);
        ui::SetBusyCursor(false);
        throw;
    }
    // Lowered already here, ahead of the destructor, because ReadInformation must run with no
    // creation announced.
    state_.NouvelleTache = false;
    state_.NouvelleSousTache = false;
    tree_.CatalogTree->viewport()->update();
    tree_.ReadInformation(false);
    ui::DoEvents();
    window_.GiveFocusTOActiveControl();
    ui::SetBusyCursor(false);
}

void PosteTreeCreation::Nouveau_Numero_Tache() {
    const QString selected = tree_.CatalogTree->SelectedItem();
    tree_.CatalogTree->Add(selected, ui::tvwNext, kPlaceholder, QString(), PosteTree::PicTask,
                           PosteTree::PicTaskSelected);
    // Keeps the source task selected: ShiftScreenPositions and WriteInformation both start from
    // the selected node.
    tree_.CatalogTree->SetSelectedItem(selected);
}

void PosteTreeCreation::Nouveau_Numero_STache() {
    const QString selected = tree_.CatalogTree->SelectedItem();
    tree_.CatalogTree->SetImage(selected, PosteTree::PicBranch);
    tree_.CatalogTree->SetExpandedImage(selected, PosteTree::PicBranchOpen);
    tree_.CatalogTree->SetSelectedImage(selected, PosteTree::PicBranchOpen);
    // The new sub-task goes before its existing siblings, which matches the position just after
    // the parent that ShiftScreenPositions returns.
    if (tree_.CatalogTree->Children(selected) == 0)
        tree_.CatalogTree->Add(selected, ui::tvwChild, kPlaceholder, QString(), PosteTree::PicTask,
                               PosteTree::PicTaskSelected);
    else
        tree_.CatalogTree->Add(tree_.CatalogTree->Child(selected), ui::tvwPrevious, kPlaceholder, QString(),
                               PosteTree::PicTask, PosteTree::PicTaskSelected);
    tree_.CatalogTree->SetSelectedItem(selected);
}

// Must run inside the caller's transaction, which alone can undo the update of the records. The
// keys of the nodes are not covered by it and are put back by WriteInformation.
int32_t PosteTreeCreation::ShiftScreenPositions() {
    const QString selected = tree_.CatalogTree->SelectedItem();
    int32_t p = PosteTree::KeyPosition(selected) + 1;
    if (state_.NouvelleTache) {
        // A sibling comes after the whole sub-tree of the selected task, so the walk follows the
        // last child down to the deepest one. With the task at 5, children at 6 and 7, and a child
        // of 7 at 8, the result is 9.
        for (QString node = selected; tree_.CatalogTree->Children(node) > 0;) {
            node = tree_.CatalogTree->LastChild(node);
            if (node == kPlaceholder)
                node = tree_.CatalogTree->Previous(node);
            if (node.isEmpty())
                break;
            p = PosteTree::KeyPosition(node) + 1;
        }
    }
    // The records first: when the file refuses, the nodes keep their keys.
    state_.WPRObject->Execute(QStringLiteral("UPDATE WordProc SET WPRPosOnScreen = WPRPosOnScreen + 1 "
                                             "WHERE WPRPosOnScreen >= ? AND WPRPosOnScreen < ?"),
                              {p, kFirstNonTaskPosition});
    // From the end, so that no two nodes ever share a key.
    int32_t highest = 0;
    for (QTreeWidgetItemIterator it(tree_.CatalogTree); *it; ++it) {
        const int position = PosteTree::KeyPosition(tree_.CatalogTree->KeyOf(*it));
        if (position >= 0 && tree_.CatalogTree->KeyOf(*it).endsWith(QLatin1Char('A')))
            highest = std::max(highest, int32_t(position));
    }
    // Each key moves up by one into a place just vacated: with p = 9 and the highest at 11, 11
    // becomes 12, then 10 becomes 11, then 9 becomes 10. The selected key lies below p and is not
    // renamed.
    for (int32_t n = highest; n >= p; --n) {
        const QString key = PosteTree::NodeKey(n);
        if (tree_.CatalogTree->Exists(key))
            tree_.CatalogTree->SetKey(key, PosteTree::NodeKey(n + 1));
    }
    tree_.CatalogTree->SetSelectedItem(selected);
    return p;
}

void PosteTreeCreation::WriteInformation() {
    if (!state_.NouvelleTache && !state_.NouvelleSousTache)
        return;
    const bool subTask = state_.NouvelleSousTache;
    state_.NoReadInformation = false;
    const db::RecordsetPtr& tasks = state_.WPRCloneRecordset;
    const QString selected = tree_.CatalogTree->SelectedItem();
    const int32_t selectedPosition = PosteTree::KeyPosition(selected);
    tree_.SeekPosition(selectedPosition);
    const QString selectedIndex = tasks->Fields(QStringLiteral("WPRIndex")).asText();
    tree_.LastReadTaskIndex = selectedIndex;

    // A sub-task copies its parent's fields from the third on, its path excepted.
    QStringList copiedFields;
    QVariantList copiedValues;
    bool firstSubTask = false;
    int s = PosteTree::ReturnIndent(selectedIndex);
    if (subTask) {
        // The values are taken now, before the build-up is closed and events run. The two memo
        // fields start afresh instead of repeating the parent's text.
        for (int i = 2; i < tasks->FieldCount(); ++i) {
            const QString name = tasks->Fields(i).Name();
            if (name.compare(QLatin1String("WPRFullPath"), Qt::CaseInsensitive) == 0)
                continue;
            copiedFields << name;
            if (name.compare(QLatin1String("WPRThirdLines"), Qt::CaseInsensitive) == 0)
                copiedValues << QString();
            else if (name.compare(QLatin1String("WPRDataMemo"), Qt::CaseInsensitive) == 0)
                copiedValues << BillTaskMemos::DefaultTaskMemo();
            else
                copiedValues << tasks->Fields(i).Value();
        }
        // A single child means that only the placeholder is there, so this is the parent's first
        // sub-task and the parent's build-up lines will move to it.
        if (tree_.CatalogTree->Children(selected) == 1) {
            firstSubTask = true;
            // Held up while the build-up closes and the pending events run, then lowered again for
            // the rest of the creation.
            state_.NoReadInformation = true;
            QuotationSlot* slot = window_.OwnSlot();
            if (slot && slot->CurrentTaskKeys == selectedIndex) {
                window_.BuildUp().CloseTheTask(true, true, false);
                ui::DoEvents();
            }
            state_.NoReadInformation = false;
        }
        ++s;
    }
    // The 1-based place of the level's pair in the index: level 3 gives 5, so the pair starts at
    // offset 4.
    const int c = 2 * s - 1;

    // The highest number in use at that level under the same parent.
    QString found = selectedIndex;
    try {
        // An upper bound for the level. For a new task beside "0102030000000000" it is
        // "0102FF0000000000", and the greatest index below it belongs to the last sibling or to
        // one of its descendants. Upper-case hexadecimal of fixed width sorts as text in numeric
        // order.
        const QString seekKey = (selectedIndex.left(c - 1) + QStringLiteral("FF")).leftJustified(16, u'0');
        const db::RecordsetPtr seek = state_.WPRObject->OpenRecordset(
            QStringLiteral("SELECT WPRIndex FROM WordProc WHERE WPRIndex < ? ORDER BY WPRIndex DESC LIMIT 1"),
            db::dbOpenSnapshot, {seekKey});
        if (!seek->EOF_())
            found = seek->Fields(0).asText();
        seek->Close();
    } catch (const basic::Error& e) {
        ui::MsgBox(T(QStringLiteral("Important si c'est vu : ")) + e.Description(), ui::vbOKOnly);
        found = tree_.LastReadTaskIndex;
    }
    const int32_t highest = ForMainOnly::HexPairToNumber(found.mid(c - 1, 2));
    // The last number given out is 254, or FE. FF stays free because the search above uses it as
    // its bound. Nothing has been written yet, so removing the placeholder is enough.
    if (highest > 253) {
        PosteTree::TellSubTaskLimit();
        tree_.CatalogTree->SetSelectedItem(kPlaceholder);
        tree_.CatalogTree->Remove(kPlaceholder);
        tree_.CatalogTree->SetSelectedItem(selected);
        return;
    }
    // If the search finds "0102050100000000" at level 3, the pair is 05 and the new index is
    // "0102060000000000". For a first sub-task the search finds the parent itself, whose next pair
    // is 00, so the child gets 01.
    const QString newIndex =
        (found.left(c - 1) + QStringLiteral("%1").arg(highest + 1, 2, 16, QLatin1Char('0')).toUpper())
            .leftJustified(16, u'0');
    const QString label = Intelligence_key(tree_.CatalogTree->Text(selected), subTask);

    // One change of the quotation: the positions, the record, the bill rows and the build-up
    // lines go in together or not at all.
    const db::WorkspacePtr workspace = window_.MyWorkspace();
    // The build-up lines go through the task table's own connection: the same file, the same transaction.
    db::Database& lines = *state_.WPRObject;
    // Stays at -1 until the shift has finished, which tells the handler below whether node keys
    // have to be moved back.
    int32_t p = -1;
    bool billChanged = false;
    workspace->BeginTrans();
    try {
        p = ShiftScreenPositions();
        // The values of the new task replace what the copy brought.
        const QStringList own{QStringLiteral("WPRLabel"),    QStringLiteral("WPRIsAnOption"),
                              QStringLiteral("WPRQuantity"), QStringLiteral("WPRForcedMode"),
                              QStringLiteral("WPRByTotal"),  QStringLiteral("WPRUnit")};
        QStringList fields{QStringLiteral("WPRIndex"), QStringLiteral("WPRPosOnScreen")};
        // The names and the values are parallel lists, so every addition to one needs its
        // counterpart in the other, in the same order.
        QVariantList values{newIndex, p};
        for (qsizetype i = 0; i < copiedFields.size(); ++i) {
            // Columns set explicitly are left out of the copy, otherwise the INSERT would name
            // them twice.
            if (own.contains(copiedFields[i], Qt::CaseInsensitive) ||
                copiedFields[i].compare(QLatin1String("WPRIndex"), Qt::CaseInsensitive) == 0 ||
                copiedFields[i].compare(QLatin1String("WPRPosOnScreen"), Qt::CaseInsensitive) == 0)
                continue;
            fields << copiedFields[i];
            values << copiedValues[i];
        }
        fields << own;
        values << label << NewTaskOption << NewTaskQuantity << false << false << NewTaskUnit;
        QStringList marks;
        for (qsizetype i = 0; i < fields.size(); ++i)
            marks << QStringLiteral("?");
        state_.WPRObject->Execute(QStringLiteral("INSERT INTO WordProc (") +
                                      fields.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                      marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                                  values);
        // The forced prices start out equal to the record's calculated ones.
        state_.WPRObject->Execute(
            QStringLiteral("UPDATE WordProc SET WPRForcedPricePerUnit = WPRPricePerUnit, "
                           "WPRForcedTotalPrice = WPRtotalPrice, "
                           "WPRForcedSellingPricePerUnit = WPRSellingPricePerUnit, "
                           "WPRForcedSellingTotalPrice = WPRSellingTotalPrice WHERE WPRIndex = ?"),
            {newIndex});

        // The shift has vacated this key. From here on the placeholder key no longer exists, and
        // the handler relies on that to find the node.
        tree_.CatalogTree->SetKey(kPlaceholder, PosteTree::NodeKey(p));
        tree_.CatalogTree->SetText(PosteTree::NodeKey(p), label);
        tree_.SetTaskPictures(PosteTree::NodeKey(p), false, false, NewTaskOption == 1 || NewTaskOption == 3);
        tree_.CatalogTree->EnsureVisible(PosteTree::NodeKey(p));

        tree_.SetNormalAsClone(selectedIndex);
        // Raised before the call, so that an insertion that fails halfway still has the bill
        // rebuilt.
        billChanged = true;
        int32_t row = p + 1;
        window_.Bill().InsertTaskRows(row, subTask, SelectedHadChildren);

        if (firstSubTask) {
            // The header line takes the sub-task's code while the lines still carry the parent's
            // index; once the next statement has moved them, this condition would match nothing.
            lines.Execute(
                QStringLiteral("UPDATE Minute SET Description = ? WHERE TaskIndex = ? AND LineNumber = 0"),
                {label, selectedIndex});
            lines.Execute(QStringLiteral("UPDATE Minute SET TaskIndex = ? WHERE TaskIndex = ?"),
                          {newIndex, selectedIndex});
            const db::RecordsetPtr moved =
                lines.OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM Minute WHERE TaskIndex = ?"),
                                    db::dbOpenSnapshot, {newIndex});
            const bool none = moved->Fields(0).Value().toInt() == 0;
            moved->Close();
            // A parent without a sheet of its own passes none on: the sub-task gets a fresh one.
            if (none)
                InsertFirstLines(lines, newIndex, label);
        } else {
            InsertFirstLines(lines, newIndex, label);
        }
        workspace->CommitTrans();
    } catch (const std::exception& e) {
        qCWarning(lcQuotewin) << "tree: the new task was not created:" << e.what();
        // Other exceptions carry no number, so 0 is shown with their own text.
        const auto* error = dynamic_cast<const basic::Error*>(&e);
        ui::MsgBox(T(QStringLiteral("Base probablement endommagée")) + QStringLiteral("\r\n") +
                       T(QStringLiteral("     Erreur N : ")) + QString::number(error ? error->Number() : 0) +
                       QStringLiteral("  ") + (error ? error->Description() : QString::fromUtf8(e.what())),
                   ui::vbCritical);
        // A failed rollback is only logged, so the tree and the bill are still put back in order.
        try {
            workspace->Rollback();
        } catch (const basic::Error& r) {
            qCWarning(lcQuotewin) << "tree: the creation was not rolled back:" << r.what();
        }
        // The tree and the bill go back to what the file holds again.
        const QString placed = p >= 0 && tree_.CatalogTree->Exists(PosteTree::NodeKey(p)) &&
                                       !tree_.CatalogTree->Exists(kPlaceholder)
                                   ? PosteTree::NodeKey(p)
                                   : kPlaceholder;
        if (tree_.CatalogTree->Exists(placed))
            tree_.CatalogTree->Remove(placed);
        if (p >= 0) {
            int32_t highestKey = 0;
            for (QTreeWidgetItemIterator it(tree_.CatalogTree); *it; ++it)
                highestKey =
                    std::max(highestKey, int32_t(PosteTree::KeyPosition(tree_.CatalogTree->KeyOf(*it))));
            // Upwards this time, as the removed node left p free: 10 becomes 9, then 11 becomes
            // 10. The other direction would run into keys still in use.
            for (int32_t n = p + 1; n <= highestKey; ++n)
                if (tree_.CatalogTree->Exists(PosteTree::NodeKey(n)))
                    tree_.CatalogTree->SetKey(PosteTree::NodeKey(n), PosteTree::NodeKey(n - 1));
        }
        // A parent that was a plain task before gives up the open-branch picture that its
        // placeholder child brought.
        if (!SelectedHadChildren && tree_.CatalogTree->Exists(selected) &&
            tree_.CatalogTree->Children(selected) == 0)
            tree_.CatalogTree->SetExpandedImage(selected, 0);
        tree_.CatalogTree->SetSelectedItem(selected);
        if (billChanged)
            window_.Bill().ReindexCurrentFile(-1);
        tree_.SeekPosition(selectedPosition);
        return;
    }
    // The new task is read once, by the caller, when the creation flags are down: the bill's own
    // resynchronisation has already read it with them up.
}

// Needs neither the creation flags nor a transaction. RetourNormal later computes the index and
// the position from where the node stands and inserts the record if the user confirms.
void PosteTreeCreation::NewTaskTreeView() {
    const QString selected = tree_.CatalogTree->SelectedItem();
    if (selected.isEmpty() || selected.compare(QLatin1String("0A"), Qt::CaseInsensitive) == 0 ||
        PosteTree::IsReservedKey(selected)) {
        Refuse(QStringLiteral("Impossible de créer une tâche à ce Niveau"));
        return;
    }
    // The task it will become takes its values from the one it follows, as a new task does; a
    // node added in the view has them from the node it was added after.
    const QVariant from = tree_.CatalogTree->Tag(selected);
    QString code;
    // Such a node has no record yet, so its tag is the only source. This lets several new tasks be
    // added one after another, each code following the last.
    if (reorgnode::IsNewTask(from)) {
        NewTaskUnit = reorgnode::NewTaskUnitOf(from);
        NewTaskQuantity = reorgnode::NewTaskQuantityOf(from);
        NewTaskOption = reorgnode::StoredOption(from);
        code = reorgnode::NewTaskLabelOf(from);
    } else {
        tree_.SelectedTaskIndex(selected);
        TakeSelectedValues(false);
        try {
            code = state_.WPRCloneRecordset->Fields(QStringLiteral("WPRLabel")).asText().trimmed();
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "tree: the item code of the selected task cannot be read:" << e.what();
        }
    }
    const QString parent = tree_.CatalogTree->Parent(selected);
    // Counted on the tree and not in the table, because the nodes may have been moved since the
    // view was built.
    if (tree_.CatalogTree->Children(parent) >= PosteTree::MostSubTasks) {
        PosteTree::TellSubTaskLimit();
        return;
    }
    const QString label = code.isEmpty() ? NewTaskLabel : Intelligence_key(code, false);
    // Values 1 and 3 are drawn as options; 2, a task inside an option, keeps the ordinary picture.
    const auto [picture, selectedPicture] =
        PosteTree::LeafPictures(false, false, NewTaskOption == 1 || NewTaskOption == 3);
    // The text has the form that ReorganisationText gives to a task with an empty designation.
    const QString key = tree_.CatalogTree->Add(selected, ui::tvwNext, tree_.GetNewNodeKey(),
                                               label + QStringLiteral(" [] "), picture, selectedPicture);
    // The tag carries everything the later insert needs, and marks the node as new so that no
    // existing row is looked up for it.
    tree_.CatalogTree->SetTag(key, reorgnode::NewTaskTag(NewTaskOption, label, NewTaskUnit, NewTaskQuantity));
    // Without this flag RetourNormal would rebuild the standard tree and drop the new node without
    // asking.
    window_.ReorganisationChanged = true;
}
