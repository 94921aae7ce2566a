#pragma once
#include "tests/bases/BasesFixture.h"

#include "bases/files/ForMainOnly_Rights.h"
#include "bases/files/GetDataF.h"
#include "bases/files/Temporary.h"
#include "core/GetUserName.h"
#include "core/Globals.h"
#include "platform/db/Database.h"
#include "platform/db/TableDef.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/ListView.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <array>

// Ten data folders of real bases (folder n is "<tmp>/pN\"), the shared dialog values and the
// chooser's recorded folder saved and put back, and no dialog answered yet.
class ChooserTest : public BasesTest {
protected:
    void SetUp() override {
        savedPaths = DataPaths;
        savedNumber = CurrentPathNumber;
        savedUser = NetworkUserName;
        savedFilter = BaseKindFilter;
        for (int n = 1; n <= 10; ++n) {
            QDir(dir.path()).mkdir(QStringLiteral("p%1").arg(n));
            DataPaths[n] = FolderOf(n);
        }
        CurrentPathNumber = 1;
        NetworkUserName = QStringLiteral("dupont");
        BaseKindFilter = QStringLiteral("ANY");
        DialogText1.clear();
        DialogText2.clear();
        DialogText3.clear();
        DialogText7.clear();
        DialogText9.clear();
        GetDataF::ForgetRecordedFolder();
    }
    void TearDown() override {
        DataPaths = savedPaths;
        CurrentPathNumber = savedNumber;
        NetworkUserName = savedUser;
        BaseKindFilter = savedFilter;
        GetDataF::ForgetRecordedFolder();
    }

    QString FolderOf(int n) const { return Folder() + QStringLiteral("p%1\\").arg(n); }
    QString NativeIn(int n, const QString& name) const {
        return dir.path() + QStringLiteral("/p%1/").arg(n) + name;
    }
    bool ExistsIn(int n, const QString& name) const { return QFile::exists(NativeIn(n, name)); }
    QStringList FilesIn(int n) const {
        QStringList files =
            QDir(dir.path() + QStringLiteral("/p%1").arg(n)).entryList(QDir::Files, QDir::Name);
        files.removeAll(ForMainOnly::kRightsFileName);
        return files;
    }

    // A real base of the kind its extension names, made by the creation routines.
    void Make(int n, const QString& name) const {
        bool failed = false;
        const QString ext = name.section(QLatin1Char('.'), -1).toUpper();
        if (ext == QLatin1String("GRP"))
            Temporary::CreateGroupDatabase(FolderOf(n), name, failed, 0, true, false);
        else
            Temporary::CreateArticleDatabase(FolderOf(n), name, failed, 0, true, false,
                                             ext == QLatin1String("VDB"), false, false);
        ASSERT_FALSE(failed) << name.toStdString();
    }
    void Make(int n, const QStringList& names) const {
        for (const QString& name : names)
            Make(n, name);
    }
    // The rights file of folder n with one record for the user: discounts, articles, groups,
    // virtual, admin.
    void Rights(int n, std::array<QString, 5> rights) const {
        ForMainOnly::SaveRightsFile(FolderOf(n),
                                    {ForMainOnly::RightsRecord{QStringLiteral("DUPONT"), rights}});
    }
    // The field count of `Articles`, which tells the kind of an article base.
    static int FieldsOfArticles(const QString& native) {
        auto d = db::DBEngine().DefaultWorkspace()->OpenDatabaseNative(native, false, true);
        const int fields = int(d->TableDefs()["Articles"]->Info().fields.size());
        d->Close();
        return fields;
    }
    static bool Beeped() {
        for (const ui::DialogRecord& r : ui::TestScript::Log())
            if (r.kind == ui::DialogKind::Beep)
                return true;
        return false;
    }
    // The rows of the chooser, "display|date|file|icon" each.
    static QStringList Rows(const GetDataF& f) {
        QStringList out;
        for (int i = 1; i <= f.ListView1->Count(); ++i)
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(f.ListView1->Text(i, 1), f.ListView1->Text(i, 2), f.ListView1->Text(i, 3))
                       .arg(f.ListView1->SmallIcon(i));
        return out;
    }
    static QString SelectedFile(const GetDataF& f) {
        const int row = f.ListView1->SelectedItem();
        return row > 0 ? f.ListView1->Text(row, 3) : QString();
    }
    // Shows the chooser the way its callers do; `act` gets it after its first refresh and must
    // close it; `answers` then queues the answers of what it shows (forms and messages, in order).
    // True when a base was picked.
    static bool Choose(const std::function<void(GetDataF&)>& act, const std::function<void()>& answers = {}) {
        ui::TestScript::AnswerFormAs<GetDataF>([act](GetDataF& f) {
            if (f.Timer1->isActive())
                f.Timer1_Timer();
            act(f);
        });
        if (answers)
            answers();
        return GetDataF::Choose(nullptr);
    }
    // With ZX6_CHOOSER_SHOT naming a PNG file, the window as it stands is saved there: a look at
    // the chooser on a real display before the main window's command reaches it.
    static void ShotIfAsked(QWidget& window) {
        const QString target = qEnvironmentVariable("ZX6_CHOOSER_SHOT");
        if (target.isEmpty())
            return;
        window.raise();
        QApplication::processEvents();
        window.grab().save(target);
    }
    // Types into the open in-place editor of the list and ends with Enter.
    static bool TypeLabel(GetDataF& f, const QString& text);

    std::array<QString, 11> savedPaths;
    int16_t savedNumber = 1;
    QString savedUser, savedFilter;
};

inline bool ChooserTest::TypeLabel(GetDataF& f, const QString& text) {
    auto* editor = f.ListView1->findChild<QLineEdit*>();
    if (!editor)
        return false;
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    return true;
}
