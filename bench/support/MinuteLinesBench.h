#pragma once
// The plain SQL of lines inserted into a task of a quotation's working file before a given line,
// as the build-up sheet's insertion puts them, for the baselines of the benches that insert
// lines: the task's later lines moved on to make room, and the room taken back out between
// iterations, outside the measure.
#include <QByteArray>
#include <sqlite3.h>

namespace benchsupport {

// The task's lines from `from` on moved by `by`, through numbers above any line's, as the line
// numbers of a task are a unique key.
inline void ShiftTaskLines(sqlite3* db, const QByteArray& task, int from, int by) {
    const QByteArray where = " WHERE TaskIndex = '" + task + "' AND LineNumber >= ";
    sqlite3_exec(db, ("UPDATE Minute SET LineNumber = LineNumber + 20000" + where + QByteArray::number(from)).constData(),
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 ("UPDATE Minute SET LineNumber = LineNumber - " + QByteArray::number(20000 - by) + where + "20000")
                     .constData(),
                 nullptr, nullptr, nullptr);
}

// The `count` lines inserted from line `from` deleted and the later lines moved back.
inline void TakeInsertedLinesBack(sqlite3* db, const QByteArray& task, int from, int count) {
    sqlite3_exec(db,
                 ("DELETE FROM Minute WHERE TaskIndex = '" + task + "' AND LineNumber >= " + QByteArray::number(from) +
                  " AND LineNumber < " + QByteArray::number(from + count))
                     .constData(),
                 nullptr, nullptr, nullptr);
    ShiftTaskLines(db, task, from + count, -count);
}

} // namespace benchsupport
