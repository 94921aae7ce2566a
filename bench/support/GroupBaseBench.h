#pragma once
// What the group window's benchmarks share: the raw SQLite that fills their bases and runs their
// baselines, the list rows written as the window writes them, and the one group window open.
#include "bases/files/Temporary.h"
#include "bases/groups/ListGroupMatrix.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/db/Collation.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

namespace benchsupport {

inline void ExecRaw(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
        sqlite3_free(err);
    }
}

// A base file by its native path, with the engine's collation and functions.
inline sqlite3* OpenRawBase(const QString& native, bool write) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(native).constData(), &db, write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY,
                    nullptr);
    db::detail::RegisterFunctions(db);
    return db;
}

// The groups "Groupe 00001" to "Groupe 10000" numbered 1001 to 11000, with references "R00001"...,
// and the 500 lines of group 1001.
inline void AddTenThousandGroups(sqlite3* db) {
    ExecRaw(db, "INSERT INTO Groups (GroupName, MasterGroupIndex, GroupReference, GroupUnit, GroupSellingPrice) "
                "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 10000) "
                "SELECT printf('Groupe %05d', x), 1000 + x, printf('R%05d', x), 'Ens', x * 1.5 FROM n");
    ExecRaw(db, "INSERT INTO ArticlesInGroup (ArticleOrder, ArticleDescription, ArticleReference, ArticleFamilly, "
                "ArticleSupplier, ArticleUserField, ArticleQuantity, ArticlePath, ArticleDatabase, ArticleFutureUse, "
                "AuxGroupIndex) WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 500) "
                "SELECT x, 'Article de plomberie numéro ' || x, 'REF' || x, 'F' || (x % 9), 'S' || (x % 7), '', "
                "x % 5 + 1, x % 3 + 1, 'Plomberie.ZXB', 'O', 1001 FROM n");
}

// "Groupes.GRP" of folder 3 (native folder `native`) made by the creation routine, with the ten
// thousand groups and whatever `more` writes in the same transaction, and its copy "Copie.GRP" on
// which the raw baselines write.
inline bool MakeGroupBenchBase(const QString& native, const std::function<void(sqlite3*)>& more = {}) {
    bool failed = false;
    Temporary::CreateGroupDatabase(DataPaths[3], QStringLiteral("Groupes.GRP"), failed, 0, true, false);
    if (failed)
        return false;
    sqlite3* db = OpenRawBase(native + QStringLiteral("/Groupes.GRP"), true);
    ExecRaw(db, "BEGIN");
    AddTenThousandGroups(db);
    if (more)
        more(db);
    ExecRaw(db, "COMMIT");
    sqlite3_close(db);
    return QFile::copy(native + QStringLiteral("/Groupes.GRP"), native + QStringLiteral("/Copie.GRP"));
}

inline QString ColumnText(sqlite3_stmt* s, int c) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
}

// The list's query in name order, and its six cells of a row as the window writes them.
inline constexpr const char* kGroupListSql = "SELECT GroupName, MasterGroupIndex, GroupReference, GroupUnit, "
                                             "GroupSellingPrice FROM Groups ORDER BY GroupName COLLATE JETGENERAL";
inline void WriteListRow(sheet::Workbook& book, int row, sqlite3_stmt* s) {
    book.SetTextSRC(1, row, 2, ColumnText(s, 0));
    book.SetTextSRC(1, row, 3, ColumnText(s, 2));
    book.SetTextSRC(1, row, 4, ColumnText(s, 3));
    book.SetNumberSRC(1, row, 5, sqlite3_column_double(s, 4));
    book.SetTextSRC(1, row, 6, ColumnText(s, 1));
    book.SetFormulaSRC(1, row, 7, QStringLiteral("IF(A%1<>\"\",1,0)").arg(row));
}

// The rows of `sql` written into a new workbook as the list's rows; their count.
inline int RawListInto(sqlite3* db, const char* sql) {
    sheet::Workbook book;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    int row = 0;
    while (sqlite3_step(s) == SQLITE_ROW)
        WriteListRow(book, ++row, s);
    sqlite3_finalize(s);
    return row;
}

// Folder 3 as C:\Bases\ of the installation, its native path; the idle cycle kept from running
// during the measures.
inline QString PrepareGroupBenchFolder() {
    const QString native = fs::RootNativePath() + QStringLiteral("/drive_c/Bases");
    QDir().mkpath(native);
    DataPaths[3] = QStringLiteral("C:\\Bases\\");
    IdleDisconnectDelay = 10000;
    return native;
}

// The first group window in use, null when none.
inline ListGroupMatrix* FirstGroupWindow() {
    for (const GroupBaseSlot& s : GroupBaseSlots)
        if (s.GroupWindowInUse)
            return qobject_cast<ListGroupMatrix*>(s.GroupBaseWindows);
    return nullptr;
}

} // namespace benchsupport
