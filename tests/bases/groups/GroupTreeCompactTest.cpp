// The group window's own members of the base files: the tree table added to a base, the tree
// editor on it with the tree built again, and the compaction of the base with the group shown
// saved first and the window back in place.
#include "bases/files/CompactBase.h"
#include "bases/files/EditTheTree.h"
#include "bases/groups/GroupWindowBase.h"
#include "bases/groups/GroupWindowContent.h"
#include "bases/groups/GroupWindowList.h"
#include "bases/groups/GroupWindowTree.h"
#include "platform/fs/FileLock.h"
#include "tests/bases/groups/GroupWindowFixture.h"

#include <QDir>
#include <QRegularExpression>

namespace {

using ui::TestScript;
using namespace testsupport;

// Runs a real group window on base files of folder 3 and checks both what the window shows and
// what is left on disk. The changes are made through the window's own tools, so a test first puts
// it in edit mode, where it holds its base exclusively. That sets the order: a base is filled
// before the window opens, dialog answers are queued before the click that needs them, and the
// file is read back only once the window is closed or has left edit mode.
class GroupTreeCompactTest : public GroupWindowTest {
protected:
    void TearDown() override {
        // The hook is held by CompactBase and not by a window, so it is emptied here, ahead of the
        // fixture closing its windows, and cannot reach the next test.
        CompactBase::SetStepHook({});
        GroupWindowTest::TearDown();
    }
    // Fails without stopping the test, and hands back null when no window opened: -1 then stands
    // for the mode so that the comparison fails cleanly. Callers assert on the pointer before they
    // use it.
    ListGroupMatrix* OpenInEditMode(const QString& name) {
        ListGroupMatrix* w = Open(3, name);
        if (w)
            ClickTool(*w, "ID_EditMode");
        EXPECT_EQ(w ? w->State().SharedModeEdit : -1, ListGroupMatrix::ModeEdit) << testsupport::ScriptLog();
        return w;
    }
    // Each row reads "reference|name|master", in reference order. The base is opened shared and
    // read-only, which throws while a window in edit mode still holds it, so the window is
    // unloaded first.
    static QStringList TreeRows(const QString& path) {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(path, false, true);
        QStringList rows;
        d->ReadRows(
            QStringLiteral("SELECT GroupReference, GroupName, MasterGroupIndex FROM TreeGroupsTable ORDER BY "
                           "GroupReference"),
            {}, [&rows](const db::RowView& r) {
                rows << r.Text(0) + QLatin1Char('|') + r.Text(1) + QLatin1Char('|') + r.Text(2);
            });
        d->Close();
        return rows;
    }
    // Walks the tree depth first, a node before its children, and indents by two spaces for each
    // level below the first: a root at level 1 gets none, its child at level 2 gets two. An empty
    // key ends a row of siblings.
    static QStringList Outline(ui::TreeView& tree) {
        QStringList outline;
        const std::function<void(const QString&)> walk = [&](const QString& first) {
            for (QString key = first; !key.isEmpty(); key = tree.Next(key)) {
                outline << QString(2 * (tree.Level(key) - 1), QLatin1Char(' ')) + tree.Text(key);
                walk(tree.Child(key));
            }
        };
        walk(tree.FirstRoot());
        return outline;
    }
};

TEST_F(GroupTreeCompactTest, ATreeTableIsAddedSilentlyOnlyWhereTheBaseCanBeWritten) {
    const QString path = MakeGroups(3, QStringLiteral("Nue.GRP"), Numbered(3));
    {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(path);
        // The table is removed and the base closed before the window opens, so that the window
        // finds a base without folders from the start.
        d->TableDefs().Delete(QStringLiteral("TreeGroupsTable"));
        d->Close();
    }
    ListGroupMatrix* w = Open(3, QStringLiteral("Nue.GRP"));
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(w->State().HasTreeTable());
    // The base shared read-only: nothing is added, nothing is said.
    w->Tree().CreateTreeGroupsTable();
    EXPECT_FALSE(w->State().HasTreeTable());
    ClickTool(*w, "ID_EditMode");
    ASSERT_EQ(w->State().SharedModeEdit, ListGroupMatrix::ModeEdit);
    w->Tree().CreateTreeGroupsTable();
    EXPECT_TRUE(w->State().HasTreeTable());
    EXPECT_TRUE(TestScript::Messages().empty());
    // Edit mode holds the base exclusively, so the window has to go before the table can be looked
    // at through a second connection.
    ASSERT_TRUE(w->UnloadMe());
    Settle();
    // The new table must match Groups field for field: same names, same order, same sizes of the
    // text fields.
    EXPECT_EQ(FieldsOf(path, QStringLiteral("TreeGroupsTable")), FieldsOf(path, QStringLiteral("Groups")));
    const db::DatabasePtr d = TheWorkspace->OpenDatabase(path, false, true);
    EXPECT_TRUE(d->IndexExists(QStringLiteral("TreeGroupsTable"), QStringLiteral("IndexOnGroupName")));
    EXPECT_TRUE(d->IndexExists(QStringLiteral("TreeGroupsTable"), QStringLiteral("IndexOnGroupReference")));
    d->Close();
}

TEST_F(GroupTreeCompactTest, TheEditorReplacesTheFoldersAndTheTreeIsBuiltAgain) {
    const QString path = MakeGroups(3, QStringLiteral("Arbre.GRP"),
                                    {{QStringLiteral("lavabo"), QStringLiteral("AB1"), 1001},
                                     {QStringLiteral("Evier"), QStringLiteral("Z9"), 1002}});
    // One folder, "AB", is stored. Of the two groups only AB1 begins with it; Z9 gets its folder
    // later, through the editor.
    AddGroups(path, {{QStringLiteral("Sanitaire"), QStringLiteral("AB"), 0}},
              QStringLiteral("TreeGroupsTable"));
    ListGroupMatrix* w = OpenInEditMode(QStringLiteral("Arbre.GRP"));
    ASSERT_NE(w, nullptr);
    // Outside the tree order the tool gives the focus back and opens nothing.
    TestScript::ClearLog();
    // The handler is called directly rather than through the tool's action, so the refusal comes
    // from the handler whatever the state of the action.
    w->SSActiveToolBars1_ToolClick(GroupTool(*w, "ID_EditTree"));
    EXPECT_TRUE(TestScript::Log().empty()) << testsupport::ScriptLog();
    // The order goes from name to reference to tree, hence two clicks.
    w->List().Label2_Click();
    w->List().Label2_Click();
    ASSERT_EQ(w->State().SortModeCode(), ListGroupMatrix::SortByTree);
    ASSERT_TRUE(GroupTool(*w, "ID_EditTree").Enabled());
    // Queued before the click, because the editor is answered while the click is still running.
    // The window hands over its kind and its slot number through the shared dialog variables,
    // which are checked here and must be empty again afterwards.
    TestScript::AnswerFormAs<EditTheTree>([this, w](EditTheTree& f) {
        EXPECT_TRUE(f.GroupMode());
        EXPECT_EQ(DialogText9, QStringLiteral("GROUPS"));
        EXPECT_EQ(DialogNumber10, w->State().MyID);
        ui::LetTimePass(150);
        sheet::Workbook& book = f.F1Book1->Book();
        // The folders start at row 3 of the editor's sheet, so the stored one is there and the new
        // one goes into row 4, after the row limit has been set to make room for it.
        EXPECT_EQ(book.TextRC(3, 1), QStringLiteral("AB"));
        book.SetMaxRow(5);
        book.SetTextRC(4, 1, QStringLiteral("Z"));
        book.SetTextRC(4, 2, QStringLiteral("cuisine"));
        f.Command3->click();
    });
    ClickTool(*w, "ID_EditTree");
    EXPECT_TRUE(DialogText1.isEmpty());
    EXPECT_TRUE(DialogText9.isEmpty());
    // A group hangs under the folder whose reference begins its own: AB1 under AB, Z9 under the
    // new Z. The tree capitalises names for display only: "cuisine" shows as "Cuisine" but is
    // stored below as it was typed.
    EXPECT_EQ(Outline(*w->TreeView1),
              (QStringList{"[AB] Sanitaire", "  [AB1] Lavabo", "[Z] Cuisine", "  [Z9] Evier"}));
    EXPECT_TRUE(w->TreeView1->isVisible());
    ASSERT_TRUE(w->UnloadMe());
    Settle();
    EXPECT_EQ(TreeRows(path), (QStringList{"AB|Sanitaire|-1", "Z|cuisine|-1"}));
}

TEST_F(GroupTreeCompactTest, TheCompactionSavesTheGroupShownAndReloadsTheWindowInPlace) {
    const QString name = QStringLiteral("Chantier.GRP");
    const QString path = MakeGroups(3, name, Numbered(40));
    for (int g = 1; g <= 40; ++g)
        AddLines(path, 1000 + g, {{1, QStringLiteral("Ligne %1").arg(g)}, {2, QStringLiteral("Autre")}});
    ListGroupMatrix* w = OpenInEditMode(name);
    ASSERT_NE(w, nullptr);
    // Gives the timers of the window time to show a group; its index is needed to find the edited
    // line again after the compaction.
    Pass(250);
    const int shown = w->Content().ShownGroupIndex();
    ASSERT_GT(shown, 1000);
    ui::SheetControl& sheet = *w->F1BookGROUP[1];
    // Types 7 as the quantity of the first line and leaves it at that: nothing here saves the
    // group, so the compaction has to.
    sheet.SetSelection(1, 1, 1, 1);
    sheet.Editing().StartCellEdit();
    sheet.Editing().SetEditText(QStringLiteral("7"));
    sheet.Editing().FinishCellEdit();
    const QRect place = w->FormTwips();
    // The name carries the time to the second, so it is worked out just before the click, with no
    // time passed in between.
    const QString dated = CompactBase::DatedName(name, true);
    EXPECT_TRUE(dated.endsWith(QStringLiteral("Chantier.GRP avant optimisation du ") +
                               basic::Clock::Current().Now().toString(QStringLiteral("dd.MM.yyyy HH.mm.ss")) +
                               QStringLiteral(".grp")));
    TestScript::ClearLog();
    TestScript::Answer(ui::vbYes);
    ClickTool(*w, "ID_Optimize");
    ASSERT_EQ(TestScript::Messages().size(), 1u);
    const ui::DialogRecord question = TestScript::Messages()[0];
    // The percentage depends on the file sizes, so it is masked before the comparison; the pattern
    // also takes a minus sign.
    EXPECT_EQ(QString(question.text)
                  .replace(QRegularExpression(QStringLiteral("de [0-9,.-]+%")), QStringLiteral("de #%")),
              QStringLiteral(
                  "L'optimisation a réussi. La taille a été réduite de #%.\r\rVotre ancien fichier s'appelle "
                  "maintenant ") +
                  dated + QStringLiteral("\r\rDésirez-vous le conserver ?"));
    EXPECT_EQ(question.title.value_or(QString()), QStringLiteral("Conserver la sauvegarde ?"));
    // Yes keeps the old file, so the dated copy stands beside the compacted base.
    EXPECT_EQ(DataFiles(3), (QStringList{dated, name}));
    Pass(50);
    ASSERT_EQ(LastGroupWindow(), w);
    EXPECT_EQ(w->State().SharedModeEdit, ListGroupMatrix::ModeNormal);
    // Only the corner is compared, since the window comes back in normal mode, whose size differs
    // from that of edit mode.
    EXPECT_EQ(w->FormTwips().topLeft(), place.topLeft()) << "the window stays where it was";
    EXPECT_TRUE(w->State().ListLoaded());
    EXPECT_EQ(w->State().ListedGroupCount(), 40);
    // With group 1001 shown, the line reads "1|7|Ligne 1||1|Plomberie.ZXB". The dated copy must
    // hold the 7 as well, which shows that the group was saved before the old file was set aside.
    EXPECT_EQ(LinesOf(path, shown).value(0),
              QStringLiteral("1|7|Ligne %1||1|Plomberie.ZXB").arg(shown - 1000));
    EXPECT_EQ(LinesOf(Path(3, dated), shown).value(0), LinesOf(path, shown).value(0));
}

TEST_F(GroupTreeCompactTest, AHeldBaseIsReportedTwiceAndStaysWhole) {
    const QString name = QStringLiteral("Tenue.GRP");
    const QString path = MakeGroups(3, name, Numbered(5));
    ListGroupMatrix* w = OpenInEditMode(name);
    ASSERT_NE(w, nullptr);
    TestScript::ClearLog();
    // Another opener of this program holds the file beside the window.
    std::optional<fs::FileLock> lock;
    lock.emplace(fs::FileLock::Acquire(path, fs::Access::Read, fs::Share::Shared));
    // One answer for each box: the failed exclusive opening reports first, then the compaction as
    // a whole. Both carry error 3045.
    TestScript::Answers({ui::vbOK, ui::vbOK});
    ClickTool(*w, "ID_Optimize");
    const QStringList texts = TestScript::MessageTexts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith(
        QStringLiteral("Impossible d'ouvrir le fichier en mode exclusif. Assurez-vous qu'il "
                       "ne soit pas employé par un autre utilisateur.\r\rErreur N°: 003045\r")));
    EXPECT_TRUE(
        texts[1].startsWith(QStringLiteral("Le processus d'optimisation a échoué !\r\rErreur N°: 003045\r")));
    // Let go before time passes, so that the lock cannot hinder the window's timers. No dated copy
    // may remain, and the list must still have its five groups.
    lock.reset();
    Pass(50);
    EXPECT_EQ(DataFiles(3), QStringList{name});
    EXPECT_EQ(w->State().ListedGroupCount(), 5);
}

} // namespace
