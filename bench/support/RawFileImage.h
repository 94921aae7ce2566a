/*
 * Copies a SQLite file through memory: one function reads its schema statements and rows into an
 * image, the other replays them into the file it is given. The image keeps no tie to the
 * connection it came from, so one reading can serve several builds. Both sides register the
 * program's functions on their connection before the first statement, since the schema may name
 * its collation. The replay depends on the order and the value types the reading stored.
 */
#pragma once
// What a database file the layer wrote holds (its statements and the rows of its tables), and
// raw SQLite building the identical file again: the baseline of the benchmarks that create files
// through the layer. Header only: the benchmarks that use it link the database layer, the others
// do not.
#include "platform/db/Collation.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>
#include <sqlite3.h>
#include <vector>

namespace benchsupport {

struct FileImage {
    QList<QByteArray> ddl;
    struct Table {
        // Placeholders are positional, so a table of three columns ends in VALUES (?,?,?) and each
        // row must keep the column order of SELECT *.
        QByteArray insert;
        std::vector<QVariantList> rows;
    };
    std::vector<Table> rows;
    bool IsEmpty() const { return ddl.isEmpty(); }
};

inline FileImage ImageOf(const QString& path) {
    FileImage image;
    sqlite3* r = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &r, SQLITE_OPEN_READONLY, nullptr);
    db::detail::RegisterFunctions(r);
    sqlite3_stmt* s = nullptr;
    // Automatic indexes have a null sql and come back with their table; SQLite makes
    // sqlite_sequence itself and refuses a CREATE for it. Rowid order puts a table before the
    // indexes created after it.
    sqlite3_prepare_v2(r,
                       "SELECT sql, type, name FROM sqlite_schema WHERE sql IS NOT NULL AND name <> "
                       "'sqlite_sequence' ORDER BY rowid",
                       -1, &s, nullptr);
    QList<QByteArray> tables;
    while (sqlite3_step(s) == SQLITE_ROW) {
        image.ddl << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        if (qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)), "table") == 0)
            tables << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)));
    }
    sqlite3_finalize(s);
    for (const QByteArray& name : tables) {
        FileImage::Table t;
        sqlite3_prepare_v2(r, ("SELECT * FROM \"" + name + "\"").constData(), -1, &s, nullptr);
        const int n = sqlite3_column_count(s);
        t.insert = "INSERT INTO \"" + name + "\" VALUES (";
        for (int c = 0; c < n; ++c)
            t.insert += c ? ",?" : "?";
        t.insert += ")";
        while (sqlite3_step(s) == SQLITE_ROW) {
            QVariantList row;
            for (int c = 0; c < n; ++c) {
                // The type is asked for each value, not each column, because SQLite lets the rows
                // of one column differ.
                switch (sqlite3_column_type(s, c)) {
                case SQLITE_NULL:
                    row << QVariant();
                    break;
                case SQLITE_INTEGER:
                    // The cast matters: BuildRaw recognises integers by the LongLong type, and an
                    // int would be bound as text.
                    row << QVariant(qlonglong(sqlite3_column_int64(s, c)));
                    break;
                case SQLITE_FLOAT:
                    row << QVariant(sqlite3_column_double(s, c));
                    break;
                default:
                    row << QVariant(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                               sqlite3_column_bytes(s, c)));
                    break;
                }
            }
            t.rows.push_back(row);
        }
        sqlite3_finalize(s);
        // A table without rows is left out here, but its CREATE statement stays in ddl.
        if (!t.rows.empty())
            image.rows.push_back(t);
    }
    sqlite3_close_v2(r);
    return image;
}

inline void BuildRaw(const QString& path, const FileImage& image) {
    sqlite3* raw3 = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw3, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                    nullptr);
    db::detail::RegisterFunctions(raw3);
    // The page size must be set before the first table exists, and synchronous cannot change
    // inside a transaction, so both precede BEGIN.
    sqlite3_exec(raw3, "PRAGMA page_size=4096; PRAGMA synchronous=FULL; BEGIN", nullptr, nullptr, nullptr);
    // Indexes exist before the rows arrive, so each insert also pays for its index entries.
    for (const QByteArray& ddl : image.ddl)
        sqlite3_exec(raw3, ddl.constData(), nullptr, nullptr, nullptr);
    for (const FileImage::Table& t : image.rows) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(raw3, t.insert.constData(), -1, &s, nullptr);
        for (const QVariantList& row : t.rows) {
            for (int c = 0; c < row.size(); ++c) {
                const QVariant& v = row[c];
                if (v.isNull()) {
                    sqlite3_bind_null(s, c + 1);
                } else if (v.typeId() == QMetaType::LongLong) {
                    sqlite3_bind_int64(s, c + 1, v.toLongLong());
                } else if (v.typeId() == QMetaType::Double) {
                    sqlite3_bind_double(s, c + 1, v.toDouble());
                } else {
                    const QByteArray text = v.toByteArray();
                    // SQLite must take its own copy, as text is destroyed before the statement is
                    // stepped.
                    sqlite3_bind_text(s, c + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                }
            }
            sqlite3_step(s);
            // A reset keeps the old bindings; binding each column again, nulls included, replaces
            // them.
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
    }
    sqlite3_exec(raw3, "PRAGMA application_id=1515730500; COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(raw3);
}

} // namespace benchsupport
