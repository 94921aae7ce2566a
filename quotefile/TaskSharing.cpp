/*
 * Shares a quotation's tasks between owners and takes their work back. For the way out, the file's
 * lock is released, the working copy's name in the file is blanked, the file is copied, and then
 * name and lock are put back. For the way in, an unpacked copy is checked, its task tree is
 * compared with the current one, and the build-up lines of the owner's leaf tasks are replaced
 * inside one workspace transaction. Owner names are trimmed and put in upper case before they are
 * compared, both when listed and when merged.
 */
#include "quotefile/TaskSharing.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/Compression.h"
#include "quotefile/ForMainOnly_VersionCheck.h"
#include "quotefile/Log.h"
#include "quotefile/QuotationFileLink.h"
#include "quotefile/QuotationFileWindow.h"
#include "quotefile/QuotationSettings.h"
#include "quotefile/UpgradeSupport.h"

#include <QTreeWidget>
#include <algorithm>
#include <vector>

namespace {

const QString CR = QStringLiteral("\r");
constexpr int OwnerColumn = 41;
constexpr int MaxOwners = 101;

QString T(const QString& text) {
    return Localize::TranslateText(text);
}
QString L(const QString& text) {
    return Localize::KeepLiteral(text);
}

QString ErrorText(const basic::Error& e) {
    return T(QStringLiteral("Erreur N°")) + QStringLiteral("%1").arg(e.Number(), 6, 10, QLatin1Char('0')) +
           CR + e.Description();
}

// The window of the current slot, whether or not the slot is marked in use yet.
QuotationWindowLink* CurrentSlotWindow() {
    // Slot is called only with an index within the slot count; any other index gives nullptr,
    // which callers must expect.
    if (CurrentQuotationSlot < 0 || CurrentQuotationSlot >= ForMainOnly::QuotationSlotCount())
        return nullptr;
    return ForMainOnly::Slot(CurrentQuotationSlot).QuotationWindows;
}

void Show(const TaskSharing::ShowProgress& show, const QString& text) {
    if (show)
        show(text);
}

// One task of a tree, in screen order.
struct Task {
    QString index;
    QString owner;
    QString label;
    // Kept apart from owner because a null field also turns into an empty string; the merge skips
    // null owners, so they cannot match a wanted name that trims to nothing.
    bool ownerIsNull = true;
};

std::vector<Task> TasksInScreenOrder(db::Database& d) {
    std::vector<Task> tasks;
    const db::RecordsetPtr r = d.OpenRecordset(L(QStringLiteral("WordProc")), db::dbOpenTable);
    // The index gives the walk its order. Both trees are read through it, which lets the merge
    // compare them position by position and lets IsLeaf look at the next task.
    r->SetIndex(L(QStringLiteral("ScreenIndex")));
    if (!r->EOF_())
        r->MoveFirst();
    for (; !r->EOF_(); r->MoveNext()) {
        Task t;
        t.index = r->Fields(L(QStringLiteral("WPRIndex"))).Value().toString();
        const QVariant owner = r->Fields(L(QStringLiteral("TheTaskOwner"))).Value();
        t.ownerIsNull = owner.isNull();
        t.owner = owner.toString();
        t.label = r->Fields(L(QStringLiteral("WPRLabel"))).Value().toString();
        tasks.push_back(t);
    }
    r->Close();
    return tasks;
}

// Searches depth first, the item itself before its children, for the task index that the tree
// keeps in column 0 under Qt::UserRole.
QTreeWidgetItem* FindNode(QTreeWidgetItem* item, const QString& index) {
    if (item->data(0, Qt::UserRole).toString() == index)
        return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem* found = FindNode(item->child(i), index))
            return found;
    return nullptr;
}

// A leaf of the window's tree; a task the tree does not show is a leaf when the next task in
// screen order is not below it.
bool IsLeaf(QWidget* catalog, const std::vector<Task>& tasks, size_t at) {
    if (auto* tree = qobject_cast<QTreeWidget*>(catalog)) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (QTreeWidgetItem* node = FindNode(tree->topLevelItem(i), tasks[at].index))
                return node->childCount() == 0;
    }
    // With levels 1, 2, 2, 1 the first task is no leaf, since 2 is greater than 1; the other three
    // are, because what follows them is not deeper or nothing follows. A null catalog also ends up
    // here.
    return at + 1 >= tasks.size() ||
           Wendrix::GetIndexLevel(tasks[at + 1].index) <= Wendrix::GetIndexLevel(tasks[at].index);
}

// Replaces the build-up lines of one task by those of the copy, field by field by name.
void ReplaceLines(db::Database& current, db::Database& copy, const QString& taskIndex) {
    // The old lines go first, so a task without lines in the copy ends up with none. Errors are
    // not caught here: they reach ReplaceOwnersLines, which asks for the rollback.
    current.Execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {taskIndex});
    ui::DoEvents();
    const db::RecordsetPtr source = copy.OpenRecordset(
        QStringLiteral("SELECT * FROM Minute WHERE TaskIndex = ?"), db::dbOpenSnapshot, {taskIndex});
    const db::RecordsetPtr target = current.OpenRecordset(L(QStringLiteral("Minute")), db::dbOpenTable);
    QStringList names;
    for (int i = 0; i < target->FieldCount(); ++i)
        names << target->Fields(i).Name();
    for (; !source->EOF_(); source->MoveNext()) {
        target->AddNew();
        for (int i = 0; i < source->FieldCount(); ++i) {
            const QString name = source->Fields(i).Name();
            // Fields are paired by name, not by position, so the two tables may order them
            // differently. A source field without a namesake is dropped, and a target field that
            // the copy lacks keeps what AddNew gave it.
            for (const QString& n : names)
                if (n.compare(name, Qt::CaseInsensitive) == 0) {
                    target->Fields(n) = source->Fields(i).Value();
                    break;
                }
        }
        target->Update();
    }
    target->Close();
    source->Close();
    ui::DoEvents();
}

void ShowCopyUnreadable(const QString& copy, const basic::Error& e) {
    ui::MsgBox(T(QStringLiteral("Le fichier ")) + copy +
                   T(QStringLiteral(" ne peut être ouvert. Assurez vous qu'il est bien au format Zexora ou "
                                    "essayez de le réparer à l'aide de Ms Access !")) +
                   CR + CR + ErrorText(e),
               ui::vbCritical);
}

// The unpacked copy checked and brought to the current layout like a file being imported; true
// when it may be read.
bool CheckCopy(const QString& unpacked) {
    bool refused = false;
    // This flag and DialogText1 are globals set for the length of the check. Turning a
    // basic::Error into a refusal lets the two resets below run after a failed check as well.
    ForMainOnly::OpeningForImport = true;
    DialogText1 = L(QStringLiteral("DoNotCreateReplica"));
    try {
        ForMainOnly::CheckAndConvertQuotation(unpacked, refused, true);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "sharing: the copy could not be checked:" << e.what();
        refused = true;
    }
    DialogText1.clear();
    ForMainOnly::OpeningForImport = false;
    return !refused;
}

// The owner's leaves replaced in one transaction, once the whole tree is known to be the same.
bool ReplaceOwnersLines(const QString& copy, db::Database& current, db::Database& copyDb,
                        const std::vector<Task>& theirs, const QString& owner,
                        QuotationSettingsLink& settings, const TaskSharing::ShowProgress& show) {
    // The whole tree is compared before anything changes: a copy of another tree leaves the
    // quotation as it was.
    std::vector<Task> ours;
    bool same = false;
    try {
        ours = TasksInScreenOrder(current);
        // The sizes are compared first because std::equal walks theirs for as many steps as ours
        // has. Only the indexes count: a changed label or owner in the copy does not block the
        // merge.
        same = ours.size() == theirs.size() &&
               std::equal(ours.begin(), ours.end(), theirs.begin(),
                          [](const Task& a, const Task& b) { return a.index == b.index; });
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "sharing: the task trees could not be read:" << e.what();
    }
    if (!same) {
        ui::MsgBox(T(QStringLiteral("L'arborescence du fichier ")) + copy +
                       T(QStringLiteral(" n'est pas strictement conforme à celle du fichier courant !")),
                   ui::vbExclamation, T(QStringLiteral("Fusion impossible")));
        return false;
    }
    // Marked before the transaction opens, so the quotation counts as changed even if the merge is
    // rolled back.
    settings.SetNeedToSave();
    const QString wanted = basic::Trim(owner).toUpper();
    QWidget* catalog = CurrentSlotWindow() ? CurrentSlotWindow()->Catalog() : nullptr;
    const db::WorkspacePtr ws = UpgradeSupport::Workspace();
    try {
        ws->BeginTrans();
        for (size_t i = 0; i < ours.size(); ++i) {
            const Task& t = ours[i];
            // The owners tested are those of the current quotation's tasks, not the copy's. A task
            // with others below it is passed over even when it names the owner.
            if (t.ownerIsNull || basic::Trim(t.owner).toUpper() != wanted || !IsLeaf(catalog, ours, i))
                continue;
            Show(show, T(QStringLiteral("Traitement du poste : ")) + t.label);
            ReplaceLines(current, copyDb, t.index);
        }
        ws->CommitTrans();
        // Also reached when no task matched: nothing was replaced, yet the merge counts as done.
        return true;
    } catch (const basic::Error& e) {
        // A rollback that fails in its turn is ignored, so the user is shown the error that
        // stopped the merge.
        try {
            ws->Rollback();
        } catch (const basic::Error&) {
        }
        ShowCopyUnreadable(copy, e);
        return false;
    }
}

} // namespace

namespace TaskSharing {

QStringList Owners() {
    QStringList owners;
    // The owners are written on the task sheet of the bill, one per task row.
    auto* window = dynamic_cast<QuotationFileLink*>(CurrentSlotWindow());
    if (!window)
        return owners;
    const sheet::Workbook& bill = window->BillWorkbook();
    constexpr int taskSheet = 1;
    if (bill.NumSheets() < taskSheet)
        return owners;
    for (int row = 3; row <= bill.LastDataRow(taskSheet); ++row) {
        // Upper case comes before the duplicate test, so spellings that differ only in case give
        // one owner. Names keep the order in which the rows first show them.
        const QString name = basic::Trim(bill.TextSRC(taskSheet, row, OwnerColumn)).toUpper();
        if (name.isEmpty() || owners.contains(name))
            continue;
        owners << name;
        if (owners.size() >= MaxOwners)
            break;
    }
    return owners;
}

QString CopyPathFor(const QString& quotationPath, const QString& owner, bool properCase) {
    // Four characters are taken off as the extension, so Bid.dvz for owner AB becomes Bid
    // {AB}.dvz. With properCase the folders go through ProperCase along with the name.
    const QString path = quotationPath.left(std::max<qsizetype>(0, quotationPath.size() - 4)) +
                         QStringLiteral(" {") + owner + QStringLiteral("}") + L(QStringLiteral(".dvz"));
    return properCase ? basic::ProperCase(path) : path;
}

void WriteOwnerCopy(int16_t slot, QuotationFileWindow& window, const QString& copy,
                    const ShowProgress& show) {
    const QuotationSlot& s = ForMainOnly::Slot(slot);
    const QString quotationPath = ForMainOnly::GetQuotationPath(slot);
    // The file is about to be rewritten and copied, and a .DVZ is held against reading by others,
    // so the lock has to go first.
    window.ReleaseQuotationFileLock();
    bool failed = false;
    bool compressed = true;
    // The owner's copy must open as a fresh quotation, without our working copy's name.
    ForMainOnly::SetFullNameInCache(quotationPath, QString(), failed, compressed);

    bool write = true;
    if (fs::FileExists(copy))
        write = ui::MsgBox(T(QStringLiteral("Le fichier ")) + copy + T(QStringLiteral(" existe déjà.")) + CR +
                               CR + T(QStringLiteral("Désirez vous le remplacer ?")),
                           ui::vbYesNo | ui::vbQuestion, T(QStringLiteral("Remplacer ?"))) == ui::vbYes;
    if (write) {
        Show(show, T(QStringLiteral("Création de : ")) + copy);
        // Cuts off four characters as CopyPathFor does, so copy must end in a dot and three
        // letters.
        const QString scratch = copy.left(copy.size() - 4) + L(QStringLiteral(".zxt"));
        try {
            // Beside the target first: a failed copy leaves an earlier copy whole.
            if (fs::FileExists(scratch))
                fs::Kill(scratch);
            fs::FileCopy(quotationPath, scratch);
            fs::ReplaceFile(scratch, copy);
        } catch (const basic::Error& e) {
            try {
                if (fs::FileExists(scratch))
                    fs::Kill(scratch);
            } catch (const basic::Error&) {
            }
            ui::MsgBox(T(QStringLiteral("Le fichier ")) + copy + T(QStringLiteral(" ne peut être créé.")) +
                           CR + CR + ErrorText(e),
                       ui::vbCritical);
        }
    }

    // Undoes the blanking above whether or not a copy was written: the quotation is still open,
    // and its file must name the slot's working copy again. The lock follows, after this last
    // write.
    ForMainOnly::SetFullNameInCache(quotationPath, s.QuotationFilePaths, failed, compressed);
    if (failed)
        qCWarning(lcQuotefile) << "sharing: the working copy's name was not written back into"
                               << quotationPath;
    try {
        window.TakeQuotationFileLock(quotationPath, true);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "sharing: the quotation file could not be locked again:" << e.what();
    }
}

bool MergeOwnerLines(const QString& copy, const QString& unpacked, const QString& owner,
                     QuotationSettingsLink& settings, const ShowProgress& show) {
    bool success = false;
    // Declared outside the check so that the cleanup at the end can close it whether the reading
    // failed or the merge ran.
    db::DatabasePtr copyDb;
    if (CheckCopy(unpacked)) {
        std::vector<Task> theirs;
        bool opened = false;
        try {
            copyDb = UpgradeSupport::Workspace()->OpenDatabase(unpacked, true, false);
            theirs = TasksInScreenOrder(*copyDb);
            // Set only once the tree is read: a database that opened but whose tasks could not be
            // read must not be merged.
            opened = true;
        } catch (const basic::Error& e) {
            ShowCopyUnreadable(copy, e);
        }
        const db::DatabasePtr current = settings.MinuteObject();
        if (opened && current) {
            Show(show, T(QStringLiteral("Traitement...")));
            success = ReplaceOwnersLines(copy, *current, *copyDb, theirs, owner, settings, show);
        }
    }

    try {
        if (copyDb)
            copyDb->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "sharing: closing the copy:" << e.what();
    }
    // The pointer is dropped before the file is deleted, since a database still open on it could
    // keep Kill from succeeding.
    copyDb.reset();
    ui::DoEvents();
    try {
        if (fs::FileExists(unpacked))
            fs::Kill(unpacked);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "sharing: the unpacked copy stays:" << e.what();
    }
    return success;
}

} // namespace TaskSharing
