#pragma once
// Damage done to a file of ours behind the program's back, as a crash, a disk or another program
// leaves it: raw statements that bypass the database layer, garbage over one page of a table.
#include <QString>

namespace testsupport {

// Runs `sql` on the file (a native path) through SQLite itself; false with the reason logged when
// SQLite refuses it.
bool RawStatement(const QString& nativePath, const QString& sql);
// The catalogue row of one field deleted: the table keeps its column, the layer no longer knows it.
bool ForgetField(const QString& nativePath, const QString& table, const QString& field);
// Garbage over the middle leaf page of a table's rows (the page header kept, so that SQLite only
// finds the damage when it reads the rows); false when the table has no leaf page.
bool ScribbleOverRows(const QString& nativePath, const QString& table);

} // namespace testsupport
