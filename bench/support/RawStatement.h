#pragma once
// A baseline's raw SQLite statement on a quotation's file: the file opened read-only with the
// program's collations and functions, and one statement prepared, both held open for the whole
// case and closed at its end. A failure is the case's error.
#include "platform/db/Collation.h"
#include "platform/fs/Path.h"

#include <QFile>
#include <QString>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace benchsupport {

class RawStatement {
public:
    RawStatement(benchmark::State& state, const QString& path, const char* sql) {
        const QByteArray native = QFile::encodeName(fs::ToNative(path));
        if (sqlite3_open_v2(native.constData(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            state.SkipWithError("the quotation's file did not open");
            return;
        }
        db::detail::RegisterFunctions(db_);
        if (sqlite3_prepare_v2(db_, sql, -1, &s_, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db_));
            s_ = nullptr;
        }
    }
    ~RawStatement() {
        sqlite3_finalize(s_);
        sqlite3_close(db_);
    }
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    explicit operator bool() const { return s_ != nullptr; }
    sqlite3_stmt* get() const { return s_; }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* s_ = nullptr;
};

} // namespace benchsupport
