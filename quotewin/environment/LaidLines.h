#pragma once
// The lines of a sheet as its lay read them, handed to the pricing that follows the lay (the undo
// lays the sheet again and prices it), so that the pricing does not read a thousand lines again.
// The pricing's columns ride on the lay's query; the pricing takes the lines only when no line was
// written since and they are all of what its own read would find, in its order.
#include <QString>
#include <QStringList>
#include <vector>

namespace db {
class Database;
class Recordset;
class RowView;
} // namespace db

namespace ForMainOnly::Recalc {

class LineValues;

// The pricing's columns of a line for a query of the table of `minute` that reads `count` columns,
// field j in column `columnOf[j]` (-1 for none): those it lacks, to be read after them, and in
// `at` the row's column and then each of the pricing's fields' own.
QStringList LaidLineColumns(db::Recordset& minute, const std::vector<int>& columnOf, int count,
                            std::vector<int>& at);

// A lay's read of the lines of `task` numbered above 0, in the order of their numbers, at most
// `count`: each row's pricing columns where LaidLineColumns put them. Marked with the moment of
// `database` before the read; when the read ended with every row it was asked for read, the lines
// are handed over.
void StartLaidLines(const QString& task, int count, db::Database& database);
void LaidLineRead(const db::RowView& row, const std::vector<int>& at);
void EndLaidLines();
void DropLaidLines();

// The lines of `task` the last lay handed over, as the pricing's query reads its lines 1 and
// after: no row of the file's lines changed since, no line of 1 and after of the key that the lay
// did not read, one spelling of the key and plain line numbers in strictly rising order, so that
// the pricing's order (key, line, row) is the lay's. Spent either way.
bool TakeLaidLines(db::Database& database, const QString& task, std::vector<LineValues>& lines);

} // namespace ForMainOnly::Recalc
