#pragma once
// Small fixtures of the file-layer tests: native files under drive C: of the test root.
#include "platform/basic/Error.h"
#include "platform/fs/Path.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace fstest {

inline QString DriveC() {
    return fs::RootNativePath() + QStringLiteral("/drive_c");
}

// A folder of drive C: named after the running test, empty at the start of each test.
inline QString TestFolderName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return QString::fromLatin1(info->test_suite_name()) + u'_' +
           QString::fromLatin1(info->name()).replace(u'/', u'_');
}

inline QString MakeTestFolder() {
    fs::ToNative(QStringLiteral("C:\\")); // lays out the drive table and drive_c
    const QString native = DriveC() + u'/' + TestFolderName();
    QDir(native).removeRecursively();
    QDir().mkpath(native);
    return native;
}

inline void WriteNative(const QString& native, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(native).absolutePath());
    QFile f(native);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << native.toStdString();
    f.write(bytes);
}

inline QByteArray ReadNative(const QString& native) {
    QFile f(native);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The error number a call raises, 0 when it succeeds.
template <typename F> int ErrorOf(F&& f) {
    try {
        f();
    } catch (const basic::Error& e) {
        return e.Number();
    }
    return 0;
}

} // namespace fstest
