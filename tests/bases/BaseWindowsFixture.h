#pragma once
// The real main window with its toolbar, ten real data folders, real bases made by the creation
// routines and real rights files, for the tests of the database windows.
#include "bases/articles/ListArtMatrix.h"
#include "bases/files/ForMainOnly_DatabaseWindows.h"
#include "bases/files/ForMainOnly_Rights.h"
#include "bases/files/GetDataF.h"
#include "bases/files/Temporary.h"
#include "core/ForMainOnly_Slots.h"
#include "core/GetUserName.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/ListView.h"
#include "tests/bases/BasesFixture.h"
#include "tests/support/BaseChooser.h"
#include "tests/support/GroupBaseBuilder.h"
#include "tests/mainwin/DispatchFixture.h"

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace testsupport {

class BaseWindowsTest : public DispatchFixture {
protected:
    QTemporaryDir root;

    void SetUp() override {
        DispatchFixture::SetUp();
        savedPaths_ = DataPaths;
        savedUser_ = NetworkUserName;
        savedNumber_ = CurrentPathNumber;
        NetworkUserName = QStringLiteral("JEAN");
        // As the main window's load leaves them, whatever ran before.
        ForMainOnly::ResetDatabaseWindowSlots();
        GetDataF::ForgetRecordedFolder();
        CurrentPathNumber = 1;
        OpenToOthers(root.path());
        for (int n = 1; n <= 10; ++n) {
            QDir(root.path()).mkdir(QStringLiteral("P%1").arg(n));
            OpenToOthers(NativeFolder(n));
            DataPaths[size_t(n)] = fs::ToWindows(NativeFolder(n)) + QLatin1Char('\\');
        }
        DialogText10.clear();
        BaseToOpen.clear();
    }
    void TearDown() override {
        CloseArticleWindows();
        ForMainOnly::MakeGroupWindow = nullptr;
        DialogText10.clear();
        DataPaths = savedPaths_;
        NetworkUserName = savedUser_;
        CurrentPathNumber = savedNumber_;
        GetDataF::ForgetRecordedFolder();
        DispatchFixture::TearDown();
    }

    QString NativeFolder(int n) const { return root.path() + QStringLiteral("/P%1").arg(n); }
    // The files of data folder n by name, the engine's lock and journal files left out.
    QStringList DataFiles(int n) const {
        QStringList files = QDir(NativeFolder(n)).entryList(QDir::Files, QDir::Name);
        files.removeIf([](const QString& f) { return f.endsWith(".ldb") || f.endsWith("-journal"); });
        return files;
    }
    static QString Path(int n, const QString& name) { return DataPaths[size_t(n)] + name; }
    static QString Designation(int n, const QString& name) {
        return QStringLiteral("%1 - ").arg(n, 2, 10, QLatin1Char('0')) + name;
    }

    // A base of the kind made by the creation routines, with `articles` articles named
    // "Article 0001"... of the families "F0", "F1" and "F2".
    static QString MakeBase(int n, const QString& name,
                            Temporary::ArticleKind kind = Temporary::ArticleKind::Standard,
                            int articles = 3) {
        bool failed = false;
        if (kind == Temporary::ArticleKind::Standard || kind == Temporary::ArticleKind::ForcedPrice ||
            kind == Temporary::ArticleKind::Virtual)
            Temporary::CreateArticleDatabase(DataPaths[size_t(n)], name, failed, 0, true,
                                             kind == Temporary::ArticleKind::ForcedPrice,
                                             kind == Temporary::ArticleKind::Virtual, false, false);
        else
            Temporary::CreateArticleBase(DataPaths[size_t(n)], name, failed, true, kind);
        EXPECT_FALSE(failed) << name.toStdString();
        if (articles > 0)
            AddArticles(Path(n, name), articles);
        return Path(n, name);
    }
    static void AddArticles(const QString& path, int count) {
        auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
        auto rs = d->OpenRecordset(QStringLiteral("Articles"));
        for (int i = 0; i < count; ++i) {
            rs->AddNew();
            rs->Fields(QStringLiteral("Description"))
                .SetValue(QStringLiteral("Article %1").arg(i, 4, 10, QLatin1Char('0')));
            rs->Fields(QStringLiteral("Reference")).SetValue(QStringLiteral("R%1").arg(i));
            rs->Fields(QStringLiteral("Familly")).SetValue(QStringLiteral("F%1").arg(i % 3));
            rs->Fields(QStringLiteral("HardPrice")).SetValue(10.0 + i);
            rs->Update();
        }
        rs->Close();
        d->Close();
    }
    static QString MakeGroupBase(int n, const QString& name) { return testsupport::MakeGroupBase(DataPaths[size_t(n)], name); }
    // The rights file of folder n with one record for the user JEAN.
    static void WriteRights(int n, const QString& articles,
                            const QString& virtualBases = QStringLiteral("RW")) {
        ForMainOnly::RightsRecord r;
        r.user = QStringLiteral("JEAN");
        r.rights = {QStringLiteral("RW"), articles, QStringLiteral("RW"), virtualBases, QStringLiteral("RW")};
        ForMainOnly::SaveRightsFile(DataPaths[size_t(n)], {r});
    }

    static ListArtMatrix* ArticleWindow(int slot) {
        if (slot < 0 || size_t(slot) >= ArticleBaseSlots.size() ||
            !ArticleBaseSlots[size_t(slot)].ArticleWindowInUse)
            return nullptr;
        return qobject_cast<ListArtMatrix*>(ArticleBaseSlots[size_t(slot)].ArticleBaseWindows);
    }
    static int ArticleWindowsInUse() {
        int count = 0;
        for (const ArticleBaseSlot& s : ArticleBaseSlots)
            count += s.ArticleWindowInUse ? 1 : 0;
        return count;
    }
    // The article windows inside the main window's document area.
    QList<ListArtMatrix*> ArticleWindowsShown() const {
        QList<ListArtMatrix*> shown;
        for (QMdiSubWindow* sub : main_->MdiArea()->subWindowList())
            if (auto* w = qobject_cast<ListArtMatrix*>(sub->widget()))
                shown << w;
        return shown;
    }
    static void CloseArticleWindows() {
        for (size_t i = 0; i < ArticleBaseSlots.size(); ++i)
            if (ListArtMatrix* w = ArticleWindow(int(i)))
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The user's answer to the next base chooser, given through its own controls once its first
    // refresh has enabled them: the row of `file` (as the folder names it) clicked, then
    // "&Ouvrir"; "&Annuler" when `file` is empty. `look` sees the chooser before the answer.
    static void AnswerChooser(const QString& file = QString(),
                              std::function<void(GetDataF&)> look = nullptr) {
        AnswerBaseChooser(file, std::move(look));
    }
    static void Settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    std::array<QString, 11> savedPaths_;
    QString savedUser_;
    int16_t savedNumber_ = 1;
};

} // namespace testsupport
