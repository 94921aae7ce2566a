/*
 * Moves tasks and build-up lines between a quotation and the copy buffer with SQL run on a single
 * connection: the buffer database is "main" and the quotation file is attached to it as "quote".
 * BufferTransaction holds the attachment and the transaction, so a write that throws before Commit
 * is undone in both. WriteBranchToBuffer handles a whole branch inside a transaction its caller
 * has opened, while the two methods at the end handle the lines of one task and open their own
 * through TransferLines.
 */
#include "quotewin/tree/BranchPlan.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"

#include <QLabel>
#include <QSet>
#include <functional>
#include <algorithm>

namespace branchops {

namespace {

db::WorkspacePtr BufferWorkspace() {
    return TheWorkspace ? TheWorkspace : db::DBEngine().DefaultWorkspace();
}

QStringList FieldNames(db::Database& database, const QString& table) {
    QStringList names;
    // The condition is false for every row, so the recordset brings the column names without
    // reading any data.
    const db::RecordsetPtr rs = database.OpenRecordset(
        QStringLiteral("SELECT * FROM %1 WHERE 0").arg(table), db::dbOpenSnapshot);
    for (int i = 0; i < rs->FieldCount(); ++i)
        names << rs->Fields(i).Name();
    rs->Close();
    return names;
}

QString Quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

int64_t Count(db::Database& database, const QString& sql, const QVariantList& params) {
    const db::RecordsetPtr rs = database.OpenRecordset(sql, db::dbOpenSnapshot, params);
    const int64_t n = rs->EOF_() ? 0 : rs->Fields(0).Value().toLongLong();
    rs->Close();
    return n;
}

} // namespace

// Without a buffer database this raises before anything is attached or begun. The open mark is set
// last, so that it stands only for a transaction that really began.
BufferTransaction::BufferTransaction(const QString& quotationPath) {
    if (!BufferDatabase)
        basic::Raise(3024, QStringLiteral("GLBUFFER.TMP"));
    // Attached outside the transaction: the layer cannot detach a file a transaction still uses.
    attachment_ = BufferDatabase->Attach(quotationPath, QStringLiteral("quote"), true);
    workspace_ = BufferWorkspace();
    workspace_->BeginTrans();
    open_ = true;
}

// Leaving the scope without a Commit, by an exception or an early return, undoes the writes. A
// failing rollback is only logged, since an exception leaving a destructor would end the program.
// The file is detached last, once the transaction no longer uses it.
BufferTransaction::~BufferTransaction() {
    if (open_) {
        try {
            workspace_->Rollback();
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "tree: the buffer transaction was not rolled back:" << e.what();
        }
    }
    attachment_.reset();
}

db::Database& BufferTransaction::Db() {
    return *BufferDatabase;
}

void BufferTransaction::Commit() {
    workspace_->CommitTrans();
    // Reached only when the commit went through; if it throws, the transaction still counts as
    // open and the destructor rolls it back.
    open_ = false;
}

// The columns come in the order of the first table, compared without regard to case and quoted for
// SQL. Callers put the same text in the INSERT and the SELECT list, which keeps each value in its
// own column even when the two tables order theirs differently or one has extra columns. Names
// starting with "_" are left out.
QString SharedColumns(db::Database& a, const QString& tableA, db::Database& b, const QString& tableB,
                      const QStringList& excluded) {
    QSet<QString> other;
    for (const QString& name : FieldNames(b, tableB))
        other.insert(name.toLower());
    QStringList shared;
    for (const QString& name : FieldNames(a, tableA)) {
        if (name.startsWith(u'_') || excluded.contains(name, Qt::CaseInsensitive) ||
            !other.contains(name.toLower()))
            continue;
        shared << Quoted(name);
    }
    return shared.join(QStringLiteral(", "));
}

QString BufferColumns(db::Database& buffer, const QString& table, const QStringList& excluded) {
    return SharedColumns(buffer, QStringLiteral("main.") + table, buffer, QStringLiteral("quote.") + table,
                         excluded);
}

// Must run inside a BufferTransaction, which makes "quote" known to the connection. With a cut,
// count and lastPosition must describe the branch as it stands on screen, because the later
// positions are moved by them.
void WriteBranchToBuffer(db::Database& buffer, const QString& prefix, bool cut, int32_t count,
                         int32_t lastPosition) {
    // The branch is found by its leading characters: prefix "0102" has length 4, takes the task
    // and all its sub-tasks, and becomes "FF02" in the buffer.
    const int length = int(prefix.size());
    const QString bufferPrefix = PosteTreeBranches::BufferIndexOf(prefix);
    // The index and the position are left out because the INSERT computes them itself; the full
    // path is not carried over.
    const QString taskColumns =
        BufferColumns(buffer, QStringLiteral("WordProc"),
                      {QStringLiteral("WPRIndex"), QStringLiteral("WPRPosOnScreen"), QStringLiteral("WPRFullPath")});
    const QString lineColumns = BufferColumns(buffer, QStringLiteral("Minute"), {QStringLiteral("TaskIndex")});
    const QVariantList branch{length, prefix};
    const QString inBranch = QStringLiteral(" WHERE substr(%1, 1, ?) = ?");
    // The task buffer holds one branch at a time, so it is emptied whole. The copies get positions
    // raised by kFirstNonTaskPosition, and quotation rows already at or above that value are not
    // tasks and stay out.
    buffer.Execute(QStringLiteral("DELETE FROM main.WordProc"));
    // In key order, so that the buffer's first row is the branch's root.
    buffer.Execute(QStringLiteral("INSERT INTO main.WordProc (WPRIndex, WPRPosOnScreen, %1) "
                                  "SELECT 'FF' || substr(WPRIndex, 3), WPRPosOnScreen + ?, %1 FROM quote.WordProc")
                           .arg(taskColumns) +
                       inBranch.arg(QStringLiteral("WPRIndex")) +
                       QStringLiteral(" AND WPRPosOnScreen < ? ORDER BY WPRIndex"),
                   {kFirstNonTaskPosition, length, prefix, kFirstNonTaskPosition});
    // Unlike the tasks, only the lines under the same buffer prefix are cleared; lines buffered
    // under other keys remain. This must come before the copy, or old lines would mix with the new
    // ones and upset the count below.
    buffer.Execute(QStringLiteral("DELETE FROM main.Minute") + inBranch.arg(QStringLiteral("TaskIndex")),
                   {length, bufferPrefix});
    buffer.Execute(QStringLiteral("INSERT INTO main.Minute (TaskIndex, %1) "
                                  "SELECT 'FF' || substr(TaskIndex, 3), %1 FROM quote.Minute")
                           .arg(lineColumns) +
                       inBranch.arg(QStringLiteral("TaskIndex")),
                   branch);
    if (!cut)
        return;
    // The quotation's lines go only once their copies are all in the buffer.
    const QString lineCount = QStringLiteral("SELECT COUNT(*) FROM %1.Minute") + inBranch.arg(QStringLiteral("TaskIndex"));
    // A difference raises an error before anything is deleted from the quotation, and the caller's
    // transaction then undoes the copy too.
    if (Count(buffer, lineCount.arg(QStringLiteral("quote")), branch) !=
        Count(buffer, lineCount.arg(QStringLiteral("main")), {length, bufferPrefix}))
        basic::Raise(3022, QStringLiteral("Minute"));
    buffer.Execute(QStringLiteral("DELETE FROM quote.Minute") + inBranch.arg(QStringLiteral("TaskIndex")), branch);
    buffer.Execute(QStringLiteral("DELETE FROM quote.WordProc") + inBranch.arg(QStringLiteral("WPRIndex")) +
                       QStringLiteral(" AND WPRPosOnScreen < ?"),
                   {length, prefix, kFirstNonTaskPosition});
    // Closes the gap left on screen: with a branch at positions 12 to 14, count is 3 and
    // lastPosition 14, so the task at 15 moves to 12. Rows from kFirstNonTaskPosition up keep
    // their place.
    buffer.Execute(QStringLiteral("UPDATE quote.WordProc SET WPRPosOnScreen = WPRPosOnScreen - ? "
                                  "WHERE WPRPosOnScreen > ? AND WPRPosOnScreen < ?"),
                   {count, lastPosition, kFirstNonTaskPosition});
}

} // namespace branchops

using namespace branchops;

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// The single-task transfers refuse keys of another length before touching anything.
bool KeyLengthsRight(std::initializer_list<QString> keys, const QString& message) {
    for (const QString& key : keys)
        if (key.size() != 16) {
            ui::MsgBox(T(message), ui::vbOKOnly);
            return false;
        }
    return true;
}

void TellTransferFailure(const std::exception& e) {
    qCWarning(lcQuotewin) << "tree: the build-up lines were not transferred:" << e.what();
    const auto* error = dynamic_cast<const basic::Error*>(&e);
    ui::MsgBox(T(QStringLiteral("Les lignes de minute n'ont pas pu être transférées : ")) +
                   (error ? error->Description() : QString::fromUtf8(e.what())),
               ui::vbCritical);
}

} // namespace

namespace {

// One transfer of build-up lines between the quotation and the line buffer, in one transaction;
// `write` gets the buffer's connection and the line fields both tables share.
void TransferLines(const QString& quotationPath, const std::function<void(db::Database&, const QString&)>& write) {
    // A failure is told to the user and goes no further, so the callers get no sign of it. The
    // busy cursor is taken off on both ways out.
    ui::SetBusyCursor(true);
    try {
        // Declared inside the try block, so the rollback and the detaching are done before the
        // handler shows its message.
        BufferTransaction transaction(quotationPath);
        db::Database& buffer = transaction.Db();
        write(buffer, BufferColumns(buffer, QStringLiteral("Minute"), {QStringLiteral("TaskIndex")}));
        transaction.Commit();
    } catch (const std::exception& e) {
        TellTransferFailure(e);
    }
    ui::SetBusyCursor(false);
}

} // namespace

// Matches the full 16-character key, so the lines of sub-tasks are not taken, unlike in the branch
// copy. "0102000000000000" is buffered as "FF02000000000000".
void PosteTreeBranches::CopyFullMinuteToBuffer(const QString& sourceIndex, bool deleteSourceMinute) {
    if (!KeyLengthsRight({sourceIndex},
                         QStringLiteral("Brastel bug! - Je ne peux pas me tromper. C'est simplement une petite erreur.")))
        return;
    TransferLines(window_.OwnSlot()->QuotationFilePaths, [&](db::Database& buffer, const QString& columns) {
        const QString bufferIndex = BufferIndexOf(sourceIndex);
        // Lines left under this key by an earlier copy go first, so copying a task twice does not
        // double them.
        buffer.Execute(QStringLiteral("DELETE FROM main.Minute WHERE TaskIndex = ?"), {bufferIndex});
        buffer.Execute(QStringLiteral("INSERT INTO main.Minute (TaskIndex, %1) SELECT ?, %1 FROM quote.Minute "
                                      "WHERE TaskIndex = ?")
                           .arg(columns),
                       {bufferIndex, sourceIndex});
        // Runs in the same transaction as the copy: the source lines disappear only if their
        // copies are committed with them.
        if (deleteSourceMinute)
            buffer.Execute(QStringLiteral("DELETE FROM quote.Minute WHERE TaskIndex = ?"), {sourceIndex});
    });
}

void PosteTreeBranches::MoveBufferToFullMinute(const QString& zzSourceIndexInBuffer, double /*newValue*/,
                                       const QString& targetIndexInSource) {
    if (!KeyLengthsRight({zzSourceIndexInBuffer, targetIndexInSource},
                         QStringLiteral("Brastel bug! - Je ne peux pas me tromper c'est simplement une petite erreur")))
        return;
    TransferLines(window_.OwnSlot()->QuotationFilePaths, [&](db::Database& buffer, const QString& columns) {
        buffer.Execute(QStringLiteral("DELETE FROM quote.Minute WHERE TaskIndex = ?"), {zzSourceIndexInBuffer});
        // The first parameter is written as the key of every inserted line and the second picks
        // the buffered lines, which stay in the buffer.
        buffer.Execute(QStringLiteral("INSERT INTO quote.Minute (TaskIndex, %1) SELECT ?, %1 FROM main.Minute "
                                      "WHERE TaskIndex = ?")
                           .arg(columns),
                       {targetIndexInSource, zzSourceIndexInBuffer});
    });
}
