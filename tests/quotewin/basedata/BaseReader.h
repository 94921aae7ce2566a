#pragma once
// Another program reading a base for as long as it lives: its read lock lets a command write but
// not commit, as a reader met at the end of a write does.
#include "platform/fs/Path.h"
#include "tests/support/OtherProcess.h"

#include <QFile>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>

namespace testsupport {

inline std::unique_ptr<OtherProcess> ReaderOf(const QString& base) {
    const QByteArray path = QFile::encodeName(fs::ToNative(base));
    return std::make_unique<OtherProcess>([path] {
        sqlite3* raw = nullptr;
        if (sqlite3_open_v2(path.constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
            sqlite3_exec(raw, "BEGIN; SELECT COUNT(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error("no read lock");
    });
}

} // namespace testsupport
