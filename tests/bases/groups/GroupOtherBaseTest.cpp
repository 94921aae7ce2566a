// Another base in the same group window, chosen through the real base chooser: the base already
// shown, a base shown in another window (both answers), a base that cannot be opened, and another
// base, which the window then shows in place with its MyID.
#include "tests/bases/groups/GroupWindowFixture.h"

#include "bases/groups/GroupWindowInsertion.h"
#include "platform/fs/TextFile.h"

#include <QFile>

namespace {

using namespace testsupport;
using ui::TestScript;

class GroupOtherBaseTest : public GroupWindowTest {
protected:
    static QStringList ListedNames(ListGroupMatrix& w) {
        QStringList names;
        for (int r = 1; r <= w.State().ListedGroupCount(); ++r)
            names << List(w).TextSRC(1, r, 2);
        return names;
    }
    // The user picks `file` in the chooser that the tool opens; `then` answers what follows.
    void ChooseBase(ListGroupMatrix& w, const QString& file, std::initializer_list<int> then = {}) {
        AnswerChooser(file);
        for (int answer : then)
            TestScript::Answer(answer);
        ClickTool(w, "ID_Base");
        Pass(50);
    }
};

TEST_F(GroupOtherBaseTest, TheWindowSwitchesInPlaceOnlyToABaseThatOpens) {
    MakeGroups(2, QStringLiteral("Chantier.GRP"),
               {{QStringLiteral("A"), QStringLiteral("RA"), 1001}, {QStringLiteral("B"), QStringLiteral("RB"), 1002}});
    MakeGroups(2, QStringLiteral("Atelier.GRP"), {{QStringLiteral("Etabli"), QStringLiteral("E1"), 1001}});
    QFile broken(fs::ToNative(Path(2, QStringLiteral("Casse.GRP"))));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray(4096, 'x'));
    broken.close();
    ListGroupMatrix* w = Open(2, QStringLiteral("Chantier.GRP"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    const int id = w->State().MyID;
    const QString chantier = w->State().ZeFullBaseName;

    // The base it shows: a beep and the warning, nothing changes.
    TestScript::ClearLog();
    ChooseBase(*w, QStringLiteral("Chantier.GRP"), {ui::vbOK});
    const QString same = QStringLiteral("La base : Chantier.GRP est déjà ouverte dans le présent gestionnaire !");
    EXPECT_EQ(TitleOf(same), QStringLiteral("Base déjà ouverte"));
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(w->State().ZeFullBaseName, chantier);
    EXPECT_FALSE(w->State().ControlsDisabled());

    // A base that cannot be opened: its message, and the window keeps its own base, still open.
    TestScript::ClearLog();
    ChooseBase(*w, QStringLiteral("Casse.GRP"), {ui::vbOK});
    ASSERT_EQ(TestScript::MessageTexts().size(), 1) << ScriptLog();
    EXPECT_EQ(w->State().ZeFullBaseName, chantier);
    EXPECT_TRUE(w->State().GroupObject != nullptr);
    EXPECT_EQ(ListedNames(*w), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_FALSE(w->State().ControlsDisabled());

    // Another base shown in a second window: No keeps this one, Yes switches to it.
    ListGroupMatrix* other = Open(2, QStringLiteral("Atelier.GRP"));
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, w);
    const QString shown = QStringLiteral("La base : Atelier.GRP est déjà présente à l'écran !\r\n\r\n"
                                         "Souhaitez vous en ouvrir une seconde instance ?");
    TestScript::ClearLog();
    ChooseBase(*w, QStringLiteral("Atelier.GRP"), {ui::vbNo});
    EXPECT_EQ(TitleOf(shown), QStringLiteral("Base déjà ouverte"));
    EXPECT_EQ(w->State().ZeFullBaseName, chantier);
    TestScript::ClearLog();
    ChooseBase(*w, QStringLiteral("Atelier.GRP"), {ui::vbYes});
    EXPECT_NE(TestScript::FindMessage(shown), nullptr);
    EXPECT_EQ(w->State().MyID, id);
    EXPECT_EQ(GroupWindow(id), w);
    EXPECT_EQ(GroupWindowsInUse(), 2);
    EXPECT_NE(w->State().ZeFullBaseName, chantier);
    EXPECT_TRUE(w->State().ZeFullBaseName.endsWith(QStringLiteral("Atelier.grp"), Qt::CaseInsensitive));
    EXPECT_EQ(ListedNames(*w), QStringList{QStringLiteral("Etabli")});
    EXPECT_TRUE(w->WindowTitle().contains(QStringLiteral("Atelier"), Qt::CaseInsensitive));

    // In edit mode, once the other window is gone, the tool does nothing.
    ASSERT_TRUE(other->UnloadMe());
    Settle();
    TestScript::ClearLog();
    ClickTool(*w, "ID_EditMode");
    ASSERT_EQ(w->State().SharedModeEdit, ListGroupMatrix::ModeEdit) << ScriptLog();
    TestScript::ClearLog();
    ClickTool(*w, "ID_Base");
    EXPECT_TRUE(TestScript::Log().empty()) << ScriptLog();
}

// The import of a list of groups up to the list dialog: the marks given up, the former list file
// deleted, the spreadsheet file chosen where the last choice was, the dialog handed its path.
TEST_F(GroupOtherBaseTest, TheImportOfAListStartsFromTheFileChosenLastAndAnOldListThatStays) {
    MakeGroups(2, QStringLiteral("Chantier.GRP"),
               {{QStringLiteral("A"), QStringLiteral("RA"), 1001}, {QStringLiteral("B"), QStringLiteral("RB"), 1002}});
    ListGroupMatrix* w = Open(2, QStringLiteral("Chantier.GRP"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    const QString list = GroupWindowInsertion::GroupListFile();
    const QString native = fs::ToNative(list);
    fs::WriteTextLines(list, {QStringLiteral("---END GROUP---")});
    const QString chosen = Path(2, QStringLiteral("Liste.xls"));
    fs::WriteTextLines(chosen, {QStringLiteral("liste")});
    TestScript::ClearLog();
    TestScript::AnswerPaths({chosen});
    w->Insertion().ImportGroupList();
    ASSERT_EQ(TestScript::Log().size(), 1u) << ScriptLog();
    const ui::DialogRecord& first = TestScript::Log().front();
    EXPECT_EQ(first.kind, ui::DialogKind::FileOpen);
    EXPECT_EQ(first.title.value_or(QString()), QStringLiteral("Importer des pointeurs vers des groupes d'un fichier Ms EXCEL"));
    EXPECT_EQ(first.defaultText, QStringLiteral("*.xls"));
    EXPECT_FALSE(QFile::exists(native)) << "the former list is deleted before the choice";
    EXPECT_EQ(w->Insertion().LastImportFile().toUpper(), chosen.toUpper());
    EXPECT_TRUE(DialogText9.isEmpty());
    // The next choice starts on that file; a cancel stops there.
    TestScript::ClearLog();
    TestScript::AnswerCancel();
    w->Insertion().ImportGroupList();
    ASSERT_EQ(TestScript::Log().size(), 1u) << ScriptLog();
    EXPECT_EQ(TestScript::Log().front().defaultText.toUpper(), QStringLiteral("LISTE.XLS"));
    // A former list that cannot be deleted stops the import with its message.
    fs::WriteTextLines(list, {QStringLiteral("---END GROUP---")});
    QFile::setPermissions(native, QFile::ReadOwner);
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    w->Insertion().ImportGroupList();
    EXPECT_EQ(TitleOf(QStringLiteral("Impossible de détuire ") + list), QStringLiteral("Erreur"));
    QFile::setPermissions(native, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(native);
}

} // namespace
