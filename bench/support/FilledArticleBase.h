#pragma once
// The large article bases of the benchmarks: made by the creation routines, filled by the tests'
// filler with repeated and empty keys, and kept in the build folder (ZX6_BENCH_CACHE_DIR) under
// the hash of their empty schema, so that the next runs copy them instead of filling them again.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <sqlite3.h>

#include "bases/files/Temporary.h"
#include "core/Globals.h"
#include "platform/fs/Path.h"
#include "tests/support/ArticleBaseFiller.h"

namespace benchsupport {

// The text of a file's schema, so that a cached base made by other creation routines is not taken.
inline QByteArray SchemaOf(const QString& native) {
    sqlite3* db = nullptr;
    QByteArray schema;
    if (sqlite3_open_v2(QFile::encodeName(native).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT group_concat(sql) FROM sqlite_master", -1, &s, nullptr);
        if (s && sqlite3_step(s) == SQLITE_ROW)
            schema = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return schema;
}

// Base `name` of data folder n with `rows` generated articles: false when it could not be made.
inline bool MakeFilledArticleBase(int n, const QString& name, int rows) {
    bool failed = false;
    Temporary::CreateArticleDatabase(DataPaths[size_t(n)], name, failed, 0, true, false, false, false, false);
    if (failed)
        return false;
    const QString native = fs::ToNative(DataPaths[size_t(n)] + name);
    const QByteArray hash =
        QCryptographicHash::hash(SchemaOf(native) + "filler 1 duplicates empty keys", QCryptographicHash::Sha1)
            .toHex()
            .left(12);
    const QString cache = QStringLiteral(ZX6_BENCH_CACHE_DIR "/articles-%1-%2.zxb").arg(rows).arg(QString::fromLatin1(hash));
    if (QFileInfo::exists(cache)) {
        QFile::remove(native);
        if (QFile::copy(cache, native))
            return true;
    }
    testsupport::FillArticles(DataPaths[size_t(n)] + name, rows, testsupport::ArticleFill{true, true});
    QDir().mkpath(QStringLiteral(ZX6_BENCH_CACHE_DIR));
    QFile::remove(cache);
    QFile::copy(native, cache);
    return true;
}

} // namespace benchsupport
