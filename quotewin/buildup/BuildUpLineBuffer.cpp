#include "quotewin/buildup/BuildUpLineBuffer.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/Globals.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/db/RowInserter.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/tree/BranchPlan.h"

#include <algorithm>

// Like the glossary keys, these have the sixteen characters of a task key, so the buffer's rows
// use the same table and the same queries as ordinary lines.
const QString BuildUpLineBuffer::CopyKey = QStringLiteral("Z-COPY-BUFFER-ZZ");
const QString BuildUpLineBuffer::GlossaryTitlesKey = QStringLiteral("GLOSSARY-IMAGE-X");

namespace {

using namespace BuildUpFields;

// The buffer database is held by the main window in the program's workspace.
db::WorkspacePtr BufferWorkspace() {
    return TheWorkspace ? TheWorkspace : db::DBEngine().DefaultWorkspace();
}

// One write of the buffer: its own transaction, with the quotation's working file attached to read
// lines from when a path is given. Rolled back unless committed; the file is detached after.
struct BufferWrite {
    // The order of the members matters: the file is attached before the transaction begins, and on
    // the way out the transaction ends before the file is detached, which SQLite refuses while the
    // file is still in use by one. Without a path nothing is attached, and the name `quote` cannot
    // be used in the SQL.
    BufferWrite(db::Database& buffer, const QString& quotationPath)
        : attached(quotationPath.isEmpty() ? nullptr : buffer.Attach(quotationPath, QStringLiteral("quote"))),
          transaction(BufferWorkspace()) {}
    db::AttachmentPtr attached;
    BillArithmetic::Transaction transaction;
};

const QString kTaskIndex = QStringLiteral("TaskIndex");
const QString kLineNumber = QStringLiteral("LineNumber");

QString Quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Lines first..last of the attached quotation's task, as lines 1..n under `key`; n is returned.
int32_t CopyLines(db::Database& buffer, const QString& key, const QString& task, int32_t first, int32_t last) {
    const QString columns = branchops::BufferColumns(buffer, QStringLiteral("Minute"), {kTaskIndex, kLineNumber});
    buffer.Execute(QStringLiteral("INSERT INTO main.Minute (TaskIndex, LineNumber, %1) SELECT ?, LineNumber - ?, %1 "
                                  "FROM quote.Minute WHERE TaskIndex = ? AND LineNumber >= ? AND LineNumber <= ? "
                                  "ORDER BY LineNumber")
                       .arg(columns),
                   {key, first - 1, task, first, last});
    return buffer.RecordsAffected();
}

void DeleteKey(db::Database& buffer, const QString& key) {
    buffer.Execute(QStringLiteral("DELETE FROM main.Minute WHERE TaskIndex = ?"), {key});
}

// The fields a title row takes from its entry's first line: 2 to 95 but IndexForWholeMinute; an
// erasure leaves DataTextString as well.
std::vector<int> TitleFields(bool erasing) {
    std::vector<int> fields;
    for (int f = Description; f <= LastField; ++f)
        if (f != IndexForWholeMinute && !(erasing && f == DataTextString))
            fields.push_back(f);
    return fields;
}

QString FieldName(int field) {
    return Quoted(MinuteFieldCatalogue[size_t(field)].FieldName);
}

} // namespace

// The number takes at least two digits and dashes fill the rest, so entry 7 gives
// GLOSSARY------07, sixteen characters in all.
QString BuildUpLineBuffer::GlossaryKey(int entry) {
    const QString number = QStringLiteral("%1").arg(entry, 2, 10, QLatin1Char('0'));
    return QStringLiteral("GLOSSARY") + QString(8 - int(number.size()), QLatin1Char('-')) + number;
}

// The order of the steps counts. The old group goes first so that its lines do not mix with the
// new ones, and the header and title come after the copy because they are computed from the copied
// lines. Lines staged earlier under the task's own key are dropped too.
int32_t BuildUpLineBuffer::Write(const QString& key, const QString& quotationPath, const QString& task,
                                 int32_t first, int32_t last, bool markedForRecalc, int glossaryEntry) {
    BufferWrite write(buffer_, quotationPath);
    DeleteKey(buffer_, key);
    DeleteKey(buffer_, task);
    const int32_t n = CopyLines(buffer_, key, task, first, last);
    WriteHeader(key, markedForRecalc);
    if (glossaryEntry > 0)
        WriteTitle(key, glossaryEntry);
    write.transaction.Commit();
    return n;
}

// The lines keep their task's key and get no header yet; Store gives them both the final key and
// the header.
int32_t BuildUpLineBuffer::Stage(const QString& quotationPath, const QString& task, int32_t first, int32_t last) {
    BufferWrite write(buffer_, quotationPath);
    DeleteKey(buffer_, task);
    const int32_t n = CopyLines(buffer_, task, task, first, last);
    write.transaction.Commit();
    return n;
}

void BuildUpLineBuffer::Store(const QString& task, const QString& key, bool markedForRecalc, int glossaryEntry) {
    BufferWrite write(buffer_, QString());
    DeleteKey(buffer_, key);
    buffer_.Execute(QStringLiteral("UPDATE main.Minute SET TaskIndex = ? WHERE TaskIndex = ?"), {key, task});
    WriteHeader(key, markedForRecalc);
    if (glossaryEntry > 0)
        WriteTitle(key, glossaryEntry);
    write.transaction.Commit();
}

void BuildUpLineBuffer::Unstage(const QString& task) {
    RemoveRowsOf(task);
}

void BuildUpLineBuffer::RemoveRowsOf(const QString& task) {
    BufferWrite write(buffer_, QString());
    DeleteKey(buffer_, task);
    write.transaction.Commit();
}

void BuildUpLineBuffer::WriteHeader(const QString& key, bool markedForRecalc) {
    // A total missing on a line counts as 0.
    buffer_.Execute(
        QStringLiteral("INSERT INTO main.Minute (TaskIndex, LineNumber, Unit, PricePerUnit, TotalSupply, TotalTime, "
                       "TotalAmountForTime, TotalCost) SELECT ?1, 0, ?2, COUNT(*), TOTAL(TotalSupply), TOTAL(TotalTime), "
                       "TOTAL(TotalAmountForTime), TOTAL(TotalSupply) + TOTAL(TotalAmountForTime) FROM main.Minute "
                       "WHERE TaskIndex = ?1 AND LineNumber >= 1"),
        {key, markedForRecalc ? QString::fromLatin1(ForMainOnly::RecalcMark) : QString()});
}

// The titles share one key, with the entry number as line number. The row is created if absent, so
// that the UPDATE has a row to fill, and a repeated store refreshes it. If the entry has no lines,
// the subquery returns nothing and the fields become Null.
void BuildUpLineBuffer::WriteTitle(const QString& key, int entry) {
    buffer_.Execute(QStringLiteral("INSERT INTO main.Minute (TaskIndex, LineNumber) SELECT ?1, ?2 WHERE NOT EXISTS "
                                   "(SELECT 1 FROM main.Minute WHERE TaskIndex = ?1 AND LineNumber = ?2)"),
                    {GlossaryTitlesKey, entry});
    QStringList names;
    for (const int f : TitleFields(false))
        names << FieldName(f);
    const QString fields = names.join(QStringLiteral(", "));
    buffer_.Execute(QStringLiteral("UPDATE main.Minute SET (%1) = (SELECT %1 FROM main.Minute WHERE TaskIndex = ?1 "
                                   "AND LineNumber >= 1 ORDER BY LineNumber LIMIT 1) WHERE TaskIndex = ?2 AND "
                                   "LineNumber = ?3")
                        .arg(fields),
                    {key, GlossaryTitlesKey, entry});
}

int32_t BuildUpLineBuffer::Count(const QString& key) const {
    int32_t n = 0;
    buffer_.ReadRows(QStringLiteral("SELECT MAX(LineNumber) FROM main.Minute WHERE TaskIndex = ? AND LineNumber < ?"),
                     {key, EndOfTask}, [&](const db::RowView& row) { n = int32_t(row.Number(0)); });
    return std::max(n, 0);
}

BuildUpLineBuffer::Lines BuildUpLineBuffer::Read(const QString& key, int32_t upTo, db::Database& quotation) const {
    Lines lines;
    lines.columns = branchops::SharedColumns(buffer_, QStringLiteral("Minute"), quotation, QStringLiteral("Minute"),
                                             {kTaskIndex, kLineNumber});
    lines.values = db::CarriedRows(buffer_,
                                   QStringLiteral("SELECT LineNumber, %1 FROM main.Minute WHERE TaskIndex = ? AND "
                                                  "LineNumber >= 1 AND LineNumber <= ? ORDER BY LineNumber")
                                       .arg(lines.columns),
                                   {key, upTo}, 1);
    lines.numbers.reserve(lines.values.Count());
    for (size_t i = 0; i < lines.values.Count(); ++i)
        lines.numbers.push_back(int32_t(lines.values.Number(i, 0)));
    return lines;
}

void BuildUpLineBuffer::Paste(db::Database& quotation, const QString& task, int32_t at, const Lines& lines) {
    db::InsertRows(quotation, QStringLiteral("Minute"), QStringLiteral("TaskIndex, LineNumber, ") + lines.columns,
                   lines.values, lines.numbers.size(), [&](size_t i, QVariantList& values) {
                       // The two values follow the order of the column list, task first and line
                       // number second.
                       values << task << at + lines.numbers[i] - 1;
                   });
}

// The title row stays in place with its texts emptied and its numbers at 0, while the entry's
// lines and header are deleted. One transaction covers both, so a title cannot be cleared while
// its lines remain.
void BuildUpLineBuffer::EraseGlossaryEntry(int entry) {
    QStringList sets;
    for (const int f : TitleFields(true))
        sets << FieldName(f) + (StoredAsText(f) ? QStringLiteral(" = ''") : QStringLiteral(" = 0"));
    BufferWrite write(buffer_, QString());
    buffer_.Execute(QStringLiteral("UPDATE main.Minute SET %1 WHERE TaskIndex = ? AND LineNumber = ?")
                        .arg(sets.join(QStringLiteral(", "))),
                    {GlossaryTitlesKey, entry});
    DeleteKey(buffer_, GlossaryKey(entry));
    write.transaction.Commit();
}
