#pragma once
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/fs/Path.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace testsupport {

// Quotation files for the compression job in a folder of drive C: of their own, an empty cache
// folder, no open quotation and no request in the dialog strings.
class ArchiveFixture : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        folder = QStringLiteral("C:\\ZipCase%1\\").arg(++counter);
        QDir().mkpath(fs::ToNative(folder));
        const QString cache = fs::ToNative(QStringLiteral("C:\\CacheZXV"));
        QDir(cache).removeRecursively();
        QDir().mkpath(cache);
        CacheDrive = QStringLiteral("C");
        ForMainOnly::ResetQuotationSlots();
        for (QString* text : {&DialogText5, &DialogText6, &DialogText7, &DialogText8})
            text->clear();
    }

    QString Path(const QString& name) const { return folder + name; }

    static void Write(const QString& path, const QByteArray& bytes) {
        QFile f(fs::ToNative(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray Read(const QString& path) {
        QFile f(fs::ToNative(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Some kilobytes that name what they stand for.
    static QByteArray Content(const char* tag) {
        QByteArray bytes;
        for (int i = 0; i < 2000; ++i)
            bytes += QByteArray(tag) + QByteArray::number(i);
        return bytes;
    }

    QString folder;
};

} // namespace testsupport
