#pragma once
// A real quotation in the real window, its build-up sheet open on task 1, whose lines came from
// real article and group bases of the ten data folders; the data menu driven through the main
// window's tools and every dialog answered through the test script.
#include "tests/quotewin/buildup/BuildUpDisplayFixture.h"

#include "bases/files/Temporary.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/GetUserName.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/Path.h"
#include "platform/ui/TestScript.h"
#include "quotewin/basedata/PosteBaseData.h"
#include "tests/support/ArticleBaseFiller.h"
#include "tests/support/BaseChooser.h"
#include "tests/support/DataFolders.h"
#include "tests/support/GroupBaseBuilder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVariantMap>

namespace testsupport {

class BaseDataFixture : public BuildUpDisplayFixture {
protected:
    void SetUp() override {
        BuildUpDisplayFixture::SetUp();
        StartProgram();
        folders_.emplace();
        GetDataF::ForgetRecordedFolder();
        savedUser_ = NetworkUserName;
        NetworkUserName = QStringLiteral("JEAN");
    }
    void TearDown() override {
        PosteBaseData::ImportExcelLines = nullptr;
        folders_.reset();
        NetworkUserName = savedUser_;
        EndProgram();
        BuildUpDisplayFixture::TearDown();
    }

    static QString Path(int n, const QString& name) { return DataPaths[size_t(n)] + name; }
    static QString Source(int n, const QString& name) {
        return QStringLiteral("%1 - ").arg(n, 2, 10, QLatin1Char('0')) + name;
    }
    static QString MakeBase(int n, const QString& name, bool forcedPrices = false) {
        bool failed = false;
        Temporary::CreateArticleDatabase(DataPaths[size_t(n)], name, failed, 0, true, forcedPrices, false, false, false);
        EXPECT_FALSE(failed) << name.toStdString();
        return Path(n, name);
    }
    static QString Plomberie() { return Source(3, QStringLiteral("Plomberie.zxb")); }
    // The chooser on data folder n, the base picked there.
    static void Choose(int n, const QString& file) {
        CurrentPathNumber = int16_t(n);
        AnswerBaseChooser(file);
    }
    static QVariantMap Item(const QString& description, const QString& reference, double price, QVariantMap more = {}) {
        return ArticleItem(description, reference, price, more);
    }
    // A line of task 1 that came from a base.
    static Fields FromBase(const QString& source, const QString& description, const QString& reference, Fields more = {}) {
        Fields f = {{QStringLiteral("Description"), description},
                    {QStringLiteral("Reference"), reference},
                    {QStringLiteral("DatabaseSource"), source}};
        f.insert(f.end(), more.begin(), more.end());
        return f;
    }
    // One value of the rows a query reads from a base, "|" between the columns, in row order.
    static QStringList Rows(const QString& base, const QString& sql, int columns, const QVariantList& params = {}) {
        return BaseRows(base, sql, columns, params);
    }
    // A data tool of the build-up view clicked with whole lines first..last of task 1 selected.
    void RunOnLines(Poste* w, const QString& tool, int first, int last) {
        SelectLines(w, first, last);
        Click(tool);
    }
    // The frame left nothing behind: the windows usable, no long operation, no progress window.
    static void ExpectFrameLeft(Poste* w) {
        EXPECT_FALSE(LongOperationRunning);
        EXPECT_TRUE(w->isEnabled());
        EXPECT_TRUE(w->State().BuildUpBook->RepaintOn());
        for (QWidget* top : QApplication::topLevelWidgets())
            EXPECT_FALSE(top->isVisible() && top->objectName() == QLatin1String("ShowRecord"));
    }

private:
    std::optional<TemporaryDataFolders> folders_;
    QString savedUser_;
};

} // namespace testsupport
