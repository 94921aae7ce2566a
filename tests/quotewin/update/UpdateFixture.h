#pragma once
// A real quotation whose build-up lines came from real article bases of the ten data folders,
// opened in the real window; the update run and the sheet's update read back from Minute and the
// report file.
#include "tests/quotewin/recalc/RecalcFixture.h"

#include "bases/files/Temporary.h"
#include "core/ForMainOnly.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/File.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/winsys/Folders.h"
#include "tests/support/ArticleBaseFiller.h"
#include "tests/support/DiscountFileBuilder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVariantMap>

namespace testsupport {

class UpdateFixture : public RecalcFixture {
protected:
    QTemporaryDir root;

    void SetUp() override {
        RecalcFixture::SetUp();
        savedPaths_ = DataPaths;
        for (int n = 1; n <= 10; ++n) {
            QDir(root.path()).mkdir(QStringLiteral("P%1").arg(n));
            DataPaths[size_t(n)] = fs::ToWindows(root.path() + QStringLiteral("/P%1").arg(n)) + QLatin1Char('\\');
        }
        ForMainOnly::DeleteFileIfExists(ChoicesPath());
        ForMainOnly::DeleteFileIfExists(ReportPath());
    }
    void TearDown() override {
        ForMainOnly::DeleteFileIfExists(ChoicesPath());
        ForMainOnly::DeleteFileIfExists(ReportPath());
        DataPaths = savedPaths_;
        RecalcFixture::TearDown();
    }

    static QString ReportPath() { return winsys::TempFolder() + QStringLiteral("UDTERROR.TMP"); }
    static QString ChoicesPath() { return winsys::TempFolder() + QStringLiteral("Update.TMP"); }
    static QString Path(int n, const QString& name) { return DataPaths[size_t(n)] + name; }
    static QString Source(int n, const QString& name) {
        return QStringLiteral("%1 - ").arg(n, 2, 10, QLatin1Char('0')) + name;
    }

    // An empty base of data folder n made by the creation routines.
    static QString MakeBase(int n, const QString& name, bool forcedPrices = false) {
        bool failed = false;
        Temporary::CreateArticleDatabase(DataPaths[size_t(n)], name, failed, 0, true, forcedPrices, false, false,
                                         false);
        EXPECT_FALSE(failed) << name.toStdString();
        return Path(n, name);
    }
    static void Article(const QString& base, const QVariantMap& fields) { AddArticleFields(base, fields); }
    using Fields = std::vector<std::pair<QString, QVariant>>;
    static QuotationLine From(const QString& task, int line, const QString& source, const QString& description,
                              const QString& reference, Fields more = {}) {
        QuotationLine l = Line(task, line, std::move(more));
        l.description = description;
        l.reference = reference;
        l.fields.push_back({QStringLiteral("DatabaseSource"), source});
        return l;
    }
    static QVariantMap Item(const QString& description, const QString& reference, double price,
                            QVariantMap more = {}) {
        return ArticleItem(description, reference, price, more);
    }

    // Update.TMP as the update dialog writes it.
    static void WriteChoices(const QStringList& choices, const QStringList& bases) {
        fs::File file;
        file.Open(ChoicesPath(), fs::OpenMode::Output);
        for (const QString& c : choices)
            file.Print(c);
        for (const QString& b : bases)
            file.Print(b);
        file.Close();
    }
    static QStringList AllYes() { return QStringList(17, QStringLiteral("Y")); }

    // The report as written, its lines split at CR LF only (a notice keeps its LF).
    static QStringList ReportLines() {
        QString text = fs::DecodeText(fs::ReadAllBytes(ReportPath()));
        if (text.endsWith(QStringLiteral("\r\n")))
            text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }

private:
    std::array<QString, 11> savedPaths_;
};

} // namespace testsupport
