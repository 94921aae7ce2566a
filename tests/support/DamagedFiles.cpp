/*
 * Alters database files through SQLite's own API or as raw bytes. ForgetField builds its DELETE
 * and hands it to RawStatement, which opens a connection for that one call. ScribbleOverRows first
 * gets page numbers from LeafPages, whose read-only connection is closed before the file is opened
 * for writing.
 */
#include "tests/support/DamagedFiles.h"

#include <QFile>
#include <QtDebug>
#include <sqlite3.h>
#include <vector>

namespace testsupport {

namespace {

std::vector<int64_t> LeafPages(const QString& nativePath, const QString& table, int& pageSize) {
    std::vector<int64_t> leaves;
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(nativePath).constData(), &raw, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(raw, "PRAGMA page_size", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            pageSize = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        if (sqlite3_prepare_v2(
                raw, "SELECT pageno FROM dbstat WHERE name = ?1 AND pagetype = 'leaf' ORDER BY path", -1, &s,
                nullptr) == SQLITE_OK) {
            const QByteArray name = table.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the name, which goes out of scope before the
            // statement is finalized.
            sqlite3_bind_text(s, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(s) == SQLITE_ROW)
                leaves.push_back(sqlite3_column_int64(s, 0));
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(raw);
    return leaves;
}

} // namespace

bool RawStatement(const QString& nativePath, const QString& sql) {
    sqlite3* raw = nullptr;
    bool done = sqlite3_open(QFile::encodeName(nativePath).constData(), &raw) == SQLITE_OK;
    if (done && sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        qWarning() << "damage refused:" << sql << sqlite3_errmsg(raw);
        done = false;
    }
    // The handle is closed after a failed open too, since SQLite may allocate one even then.
    sqlite3_close(raw);
    return done;
}

// Quotes are doubled for the SQL literals, so l'an becomes l''an. The result is also true when no
// row matches, because a DELETE of nothing succeeds.
bool ForgetField(const QString& nativePath, const QString& table, const QString& field) {
    QString t = table, f = field;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    f.replace(QLatin1Char('\''), QStringLiteral("''"));
    return RawStatement(
        nativePath,
        QStringLiteral("DELETE FROM MSysDaoFields WHERE Name = '%1' AND TableId = (SELECT TableId "
                       "FROM MSysDaoTables WHERE Name = '%2')")
            .arg(f, t));
}

bool ScribbleOverRows(const QString& nativePath, const QString& table) {
    int pageSize = 4096;
    const std::vector<int64_t> leaves = LeafPages(nativePath, table, pageSize);
    if (leaves.empty())
        return false;
    const int64_t page = leaves[leaves.size() / 2];
    QFile file(nativePath);
    // Pages count from 1: with 4096-byte pages, page 3 starts at byte 8192, and 4080 bytes are
    // written from 8200, leaving 8 untouched at each end. ReadWrite keeps the rest of the file,
    // where WriteOnly would truncate it.
    if (!file.open(QIODevice::ReadWrite) || !file.seek((page - 1) * pageSize + 8))
        return false;
    return file.write(QByteArray(pageSize - 16, '\x5a')) == pageSize - 16;
}

} // namespace testsupport
