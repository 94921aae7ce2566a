// The group list: filled in two steps, limited to 10,000 groups, in three orders, filtered with a
// history kept per base, searched by typing.
#include "bases/groups/GroupWindowContent.h"
#include "bases/groups/GroupWindowList.h"
#include "bases/groups/GroupWindowTree.h"
#include "core/Globals.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "tests/bases/groups/GroupWindowFixture.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

using testsupport::GroupRow;
using testsupport::GroupWindowTest;
using testsupport::MessageShown;
using testsupport::NoMessageShown;
using ui::TestScript;

// Baignoire BA1, Bidet BI2, Chauffe-eau CE1, Douche DO1, Evier EV1 (numbered 1001...).
const std::vector<GroupRow> kFive = {
    {QStringLiteral("Douche"), QStringLiteral("DO1"), 1004},  {QStringLiteral("Baignoire"), QStringLiteral("BA1"), 1001},
    {QStringLiteral("Evier"), QStringLiteral("EV1"), 1005},   {QStringLiteral("Chauffe-eau"), QStringLiteral("CE1"), 1003},
    {QStringLiteral("Bidet"), QStringLiteral("BI2"), 1002},
};

// These tests call the window's own handlers directly and then compare what the sheet, the tree,
// the labels and the recordset say. The three helpers stand for the gestures that keep returning:
// setting a filter, typing a search, and asking which group is current.
class GroupListTest : public GroupWindowTest {
protected:
    // The user picks a pattern in the filter box and presses Enter.
    static void Filter(ListGroupMatrix& w, const QString& pattern) {
        // The text has to be in the box before the key is sent. Key code 13 is Enter, the key that
        // applies the pattern.
        w.Combo1->SetText(pattern);
        int key = 13;
        w.List().Combo1_KeyDown(key, 0);
    }
    // The user types in the search box.
    static void Search(ListGroupMatrix& w, const QString& text) {
        // The focus handler is called by hand because no real focus moves here. The tests that
        // search in a loop close each search with Text1_LostFocus before they start the next one.
        w.List().Text1_GotFocus();
        w.Text1->SetText(text);
    }
    // The name comes from the recordset and not from the sheet, so a test can check that the
    // recordset followed when the selected row or node changed.
    static QString CurrentName(ListGroupMatrix& w) {
        return w.State().GroupRecordset->Fields(QStringLiteral("GroupName")).Value().toString();
    }
};

// Start returns while the loading caption is still shown and before either fill, which is why a
// spy created after it still counts both signals. With 30 groups, the first signal carries 23 and
// the second carries 30, the full count.
TEST_F(GroupListTest, TheFirstRowsComeAtOnceThenTheWholeList) {
    MakeGroups(3, QStringLiteral("Trente.GRP"), Numbered(30));
    ListGroupMatrix* w = Start(3, QStringLiteral("Trente.GRP"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Label3->Caption(), QStringLiteral("Chargement des groupes d'articles en cours..."));
    QSignalSpy fills(w, &ListGroupMatrix::ListFilled);
    Pass(50);
    ASSERT_EQ(fills.count(), 2);
    EXPECT_EQ(fills[0][0].toInt(), 23);
    EXPECT_EQ(fills[1][0].toInt(), 30);
    EXPECT_EQ(w->Label3->Caption(), QStringLiteral("Liste des groupes d'articles (30 groupes)"));
    // Row 30 is checked because it lies beyond the 23 rows of the first fill, so it can only come
    // from the second. Its number is 1030, since the numbering starts at 1001.
    EXPECT_EQ(List(*w).TextSRC(1, 30, 2), QStringLiteral("Groupe 00030"));
    EXPECT_EQ(List(*w).TextSRC(1, 30, 6), QStringLiteral("1030"));
    // The total row is the one just after the last group: 30 groups put it on row 31. Its formula
    // must cover rows 1 to 30 exactly, or the sum would miss a group or include itself.
    EXPECT_EQ(w->State().TotalRow(), 31);
    EXPECT_EQ(List(*w).FormulaSRC(1, 31, 7), QStringLiteral("SUM(G1:G30)"));
}

// A base holding exactly 10,000 groups already brings up the message, and yet its last group is
// still listed. The answer to the message is handed to Open because the box appears while the
// window is opening.
TEST_F(GroupListTest, AListHoldsAtMost10000Groups) {
    MakeGroups(3, QStringLiteral("Grande.GRP"), Numbered(10000));
    ListGroupMatrix* w = Open(3, QStringLiteral("Grande.GRP"), {ui::vbOK});
    ASSERT_NE(w, nullptr);
    const QString message = QStringLiteral("La capacité d'une base de groupes est limitée à 10000 groupes !");
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{message});
    EXPECT_EQ(TitleOf(message), QStringLiteral("Trop de groupes"));
    EXPECT_EQ(w->State().ListedGroupCount(), 10000);
    EXPECT_EQ(List(*w).TextSRC(1, 10000, 2), QStringLiteral("Groupe 10000"));
}

// Each click on Label2 moves to the next order: 0 is by name, 1 by reference, 2 the tree. The
// window opens by name, so the first click gives 1. A base without a tree table skips 2 and goes
// from 1 straight back to 0.
TEST_F(GroupListTest, TheOrderCyclesAndKeepsTheCurrentGroup) {
    struct Case {
        bool tree;
        std::vector<int> cycle; // the sort codes after each click
    };
    const Case cases[] = {{true, {1, 2, 0, 1}}, {false, {1, 0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        const QString name = c.tree ? QStringLiteral("Arbre.GRP") : QStringLiteral("Plat.GRP");
        const QString path = MakeGroups(3, name, kFive);
        // The table has to be gone before the window opens the base, so the file is changed and
        // closed here first. Without TreeGroupsTable there is no tree order to offer.
        if (!c.tree) {
            const db::DatabasePtr d = TheWorkspace->OpenDatabase(path);
            d->TableDefs().Delete(QStringLiteral("TreeGroupsTable"));
            d->Close();
        }
        ListGroupMatrix* w = Open(3, name);
        ASSERT_NE(w, nullptr);
        // The log is cleared after the opening, so the message count checked after the cycle
        // concerns only what follows.
        TestScript::ClearLog();
        SelectRow(*w, 3); // Chauffe-eau, by name
        Filter(*w, QStringLiteral("C*"));
        // The mark is written straight into column 1 of the sheet, past the handlers that normally
        // set it, so UpdateSelectionState is called by hand to make the window take account of it.
        List(*w).SetNumberSRC(1, 3, 1, 4); // a mark
        w->UpdateSelectionState();
        // One answer is enough for the whole cycle. The first click finds the mark and asks; that
        // click also clears it, so the later clicks have nothing left to ask about. A second
        // question would make the message count wrong.
        TestScript::Answer(ui::vbYes); // the marks may be lost
        for (const int code : c.cycle) {
            SCOPED_TRACE(code);
            w->List().Label2_Click();
            EXPECT_EQ(w->State().SortModeCode(), code);
            EXPECT_EQ(CurrentName(*w), QStringLiteral("Chauffe-eau"));
            // Changing the order drops the filter. "C*" left one group visible, and after the
            // click the pattern is empty and the five groups are back.
            EXPECT_TRUE(w->State().FilterPattern().isEmpty());
            EXPECT_EQ(w->State().VisibleGroupCount(), 5);
            // Row 3 is Chauffe-eau in both sheet orders, because the references BA1, BI2, CE1,
            // DO1, EV1 sort like the names. An empty cell here therefore means that the mark
            // itself is gone, not that it moved to another row.
            EXPECT_TRUE(List(*w).TextSRC(1, 3, 1).isEmpty());
            if (code == ListGroupMatrix::SortByTree) {
                EXPECT_TRUE(w->TreeView1->isVisible());
                EXPECT_EQ(w->TreeView1->Text(w->TreeView1->SelectedItem()), QStringLiteral("[CE1] Chauffe-eau"));
            } else {
                EXPECT_TRUE(w->F1BookGROUP[0]->isVisible());
                // The sorted column is 2 for names and 3 for references. The same column is used
                // to read the current row and to look for the " >>" that ends the heading of the
                // column in use.
                const int column = code == ListGroupMatrix::SortByName ? 2 : 3;
                EXPECT_EQ(List(*w).TextSRC(1, w->F1BookGROUP[0]->Row(), column),
                          code == ListGroupMatrix::SortByName ? QStringLiteral("Chauffe-eau") : QStringLiteral("CE1"));
                EXPECT_TRUE(List(*w).Display().ColHeadingText(column).endsWith(QStringLiteral(" >>")));
            }
        }
        EXPECT_EQ(TestScript::MessageTexts().size(), 1u) << testsupport::ScriptLog();
        w->UnloadMe();
        Settle();
    }
}

// The cases run in sequence on one window, and each starts from the filter the previous one left.
// That is how "B*" can be expected to run no query: the pattern is held in lower case, so after
// "b*" nothing has changed.
TEST_F(GroupListTest, TheFilterHidesTheGroupsThatDoNotMatch) {
    MakeGroups(3, QStringLiteral("Chantier.GRP"), kFive);
    ListGroupMatrix* w = Open(3, QStringLiteral("Chantier.GRP"));
    ASSERT_NE(w, nullptr);
    QSignalSpy queries(w, &ListGroupMatrix::FilterQueried);
    struct Case {
        bool byReference;
        QString pattern;
        QStringList shown;
        QString caption;
        bool queried;
    };
    const QString all = QStringLiteral("Liste des groupes d'articles (5 groupes)");
    const Case cases[] = {
        {false, QStringLiteral("b*"), {QStringLiteral("Baignoire"), QStringLiteral("Bidet")},
         QStringLiteral("Liste des groupes d'articles (2 groupes) [Filtre : b*]"), true},
        {false, QStringLiteral("B*"), {QStringLiteral("Baignoire"), QStringLiteral("Bidet")},
         QStringLiteral("Liste des groupes d'articles (2 groupes) [Filtre : b*]"), false},
        {false, QStringLiteral("*eau"), {QStringLiteral("Chauffe-eau")},
         QStringLiteral("Liste des groupes d'articles (1 groupe) [Filtre : *eau]"), true},
        {false, QStringLiteral("tous les groupes"), {}, all, false},
        {true, QStringLiteral("??1"), {QStringLiteral("Baignoire"), QStringLiteral("Chauffe-eau"),
                                       QStringLiteral("Douche"), QStringLiteral("Evier")},
         QStringLiteral("Liste des groupes d'articles (4 groupes) [Filtre : ??1]"), true},
        // A pattern keeps its quotes and brackets as text of the pattern.
        {true, QStringLiteral("' OR 1=1 --"), {}, all, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern.toStdString());
        // One click is enough only to go from name order to reference order. Going back would take
        // two, through the tree, so the cases by name must stay ahead of the cases by reference.
        if (c.byReference != (w->State().SortModeCode() == ListGroupMatrix::SortByReference))
            w->List().Label2_Click();
        queries.clear();
        TestScript::ClearLog();
        // The full list can come back in two ways, with the same caption. A query that found
        // nothing also shows a message, which needs an answer queued before the filter runs;
        // choosing the full list runs no query and shows none.
        const bool none = c.caption == all && c.queried;
        if (none)
            TestScript::Answer(ui::vbOK);
        Filter(*w, c.pattern);
        EXPECT_EQ(queries.count(), c.queried ? 1 : 0);
        EXPECT_EQ(w->Label3->Caption(), c.caption);
        const QStringList everyGroup = {QStringLiteral("Baignoire"), QStringLiteral("Bidet"),
                                        QStringLiteral("Chauffe-eau"), QStringLiteral("Douche"),
                                        QStringLiteral("Evier")};
        // The names are sorted before the comparison, so this check is about which groups are
        // visible and not about their order.
        QStringList shown = VisibleNames(*w);
        shown.sort();
        EXPECT_EQ(shown, c.shown.isEmpty() ? everyGroup : c.shown);
        if (none) {
            EXPECT_TRUE(MessageShown(QStringLiteral("Aucun groupe ne répond à la requète : ") + c.pattern +
                                     QStringLiteral(" pour le champ 'Référence'. Tous les groupes vont être affichés.")))
                << testsupport::ScriptLog();
            EXPECT_EQ(TestScript::Messages().back().title.value_or(QString()), QStringLiteral("Pas de groupe"));
        } else {
            EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
        }
        // After a pattern that finds nothing, the box goes back to "Tous les groupes" and does not
        // keep the useless pattern. Otherwise it shows the pattern as the window holds it.
        EXPECT_EQ(w->Combo1->Text(),
                  c.caption == all ? QStringLiteral("Tous les groupes") : w->State().FilterPattern());
        // The first group shown is the current one.
        EXPECT_FALSE(List(*w).Layout().RowHidden(w->F1BookGROUP[0]->Row()));
    }
    // In tree order there is no filter.
    w->List().Label2_Click();
    // The last cases left the list in reference order, so a single click reaches the tree. The
    // assertion guards that assumption before the box is checked.
    ASSERT_EQ(w->State().SortModeCode(), ListGroupMatrix::SortByTree);
    EXPECT_FALSE(w->Combo1->isEnabled());
}

// Three filters are applied but only two are kept, since "Tous les groupes" is a fixed entry and
// not a pattern. The history keeps a pattern as it was typed, "B*", although the filter itself
// works in lower case.
TEST_F(GroupListTest, TheHistoryOfPatternsIsKeptPerBase) {
    MakeGroups(3, QStringLiteral("Chantier.GRP"), kFive);
    ListGroupMatrix* w = Open(3, QStringLiteral("Chantier.GRP"));
    ASSERT_NE(w, nullptr);
    Filter(*w, QStringLiteral("B*"));
    Filter(*w, QStringLiteral("Tous les groupes"));
    Filter(*w, QStringLiteral("*eau"));
    // The file is read while the window is still open, so the patterns must already be on disk by
    // then and cannot wait for the unload. Either line ending is accepted, and blank lines are
    // ignored.
    QFile file(fs::ToNative(w->List().FilterHistoryPath()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << w->List().FilterHistoryPath().toStdString();
    EXPECT_EQ(QString::fromLatin1(file.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("B*"), QStringLiteral("*eau")}));
    w->UnloadMe();
    Settle();

    w = Open(3, QStringLiteral("Chantier.GRP"));
    ASSERT_NE(w, nullptr);
    QStringList items;
    for (int i = 0; i < w->Combo1->ListCount(); ++i)
        items << w->Combo1->List(i);
    // On reopening, the fixed entry comes first and the saved patterns follow in the order they
    // were used. The history is only offered: no pattern is applied again, so the five groups are
    // visible.
    EXPECT_EQ(items, (QStringList{QStringLiteral("Tous les groupes"), QStringLiteral("B*"), QStringLiteral("*eau")}));
    EXPECT_EQ(w->Combo1->Text(), QStringLiteral("Tous les groupes"));
    EXPECT_EQ(w->State().VisibleGroupCount(), 5);
}

TEST_F(GroupListTest, TypingMovesToTheGroupInTheOrderOfTheList) {
    MakeGroups(3, QStringLiteral("Chantier.GRP"), kFive);
    ListGroupMatrix* w = Open(3, QStringLiteral("Chantier.GRP"));
    ASSERT_NE(w, nullptr);
    struct Case {
        QString filter;
        QString typed;
        QString found;
    };
    // With "*u*", only Chauffe-eau and Douche are shown: "Bid" lands on the hidden Bidet and moves
    // forward to Chauffe-eau. With "B*", "Do" lands on Douche, nothing from there to Evier is
    // shown, so the search goes back past Chauffe-eau to Bidet.
    const Case cases[] = {
        {QString(), QStringLiteral("AAA"), QStringLiteral("Baignoire")}, // before the first
        {QString(), QStringLiteral("ch"), QStringLiteral("Chauffe-eau")},
        {QString(), QStringLiteral("Bid"), QStringLiteral("Bidet")},
        {QString(), QStringLiteral("ZZZ"), QStringLiteral("Evier")}, // after the last
        // The row found is hidden by the filter: the next one shown.
        {QStringLiteral("*u*"), QStringLiteral("Bid"), QStringLiteral("Chauffe-eau")},
        // None shown after it: the first shown before it.
        {QStringLiteral("B*"), QStringLiteral("Do"), QStringLiteral("Bidet")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Each case sets its filter again, even when it wants none, so that a filter from an
        // earlier case cannot change the result.
        Filter(*w, c.filter.isEmpty() ? QStringLiteral("Tous les groupes") : c.filter);
        Search(*w, c.typed);
        // The row in the sheet and the record in the recordset are checked separately, because a
        // search must move both. The box must still hold exactly what was typed, not the name that
        // was found.
        EXPECT_EQ(List(*w).TextSRC(1, w->F1BookGROUP[0]->Row(), 2), c.found);
        EXPECT_EQ(CurrentName(*w), c.found);
        EXPECT_EQ(w->Text1->Text(), c.typed);
        w->List().Text1_LostFocus();
    }
    // In tree order, the first node whose reference comes after what is typed.
    Filter(*w, QStringLiteral("Tous les groupes"));
    w->List().Label2_Click();
    w->List().Label2_Click();
    ASSERT_EQ(w->State().SortModeCode(), ListGroupMatrix::SortByTree);
    // A reference equal to the typed text does not count as coming after it: "C" stops at CE1, but
    // "CE1" moves on to DO1. "ZZ" lies beyond EV1 and ends on BA1, the node that the empty text
    // before it had selected.
    for (const auto& [typed, node] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("C"), QStringLiteral("[CE1] Chauffe-eau")},
             {QStringLiteral("CE1"), QStringLiteral("[DO1] Douche")},
             {QString(), QStringLiteral("[BA1] Baignoire")},
             {QStringLiteral("ZZ"), QStringLiteral("[BA1] Baignoire")}}) {
        SCOPED_TRACE(typed.toStdString());
        Search(*w, typed);
        EXPECT_EQ(w->TreeView1->Text(w->TreeView1->SelectedItem()), node);
        w->List().Text1_LostFocus();
    }
}

// Baignoire has a null reference, unit and price; Douche has them filled in. Null reference and
// unit give empty cells, while a null price gives the words "Non forcé" with four trailing spaces,
// which are part of the expected text. A real 12.5 is shown with two decimals.
TEST_F(GroupListTest, NullFieldsShowEmptyAndANullPriceIsNotForced) {
    const QString path = MakeGroups(3, QStringLiteral("Chantier.GRP"),
                                    {{QStringLiteral("Baignoire"), QVariant(), 1001, QVariant(), QVariant()},
                                     {QStringLiteral("Douche"), QStringLiteral("DO1"), 1002, QStringLiteral("U"), 12.5}});
    ListGroupMatrix* w = Open(3, QStringLiteral("Chantier.GRP"));
    ASSERT_NE(w, nullptr);
    struct Case {
        int row;
        QString reference, unit, price;
    };
    for (const Case& c : {Case{1, QString(), QString(), QStringLiteral("Non forcé    ")},
                          Case{2, QStringLiteral("DO1"), QStringLiteral("U"), QStringLiteral("12.50")}}) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(List(*w).TextSRC(1, c.row, 3), c.reference);
        EXPECT_EQ(List(*w).TextSRC(1, c.row, 4), c.unit);
        EXPECT_EQ(List(*w).TextSRC(1, c.row, 5), c.price);
    }
    // The group without reference is found again from its row.
    SelectRow(*w, 2);
    SelectRow(*w, 1);
    EXPECT_EQ(CurrentName(*w), QStringLiteral("Baignoire"));
}

// ABC1 begins with both AB and ABC, and goes under ABC, the longer one. ABD begins only with AB.
// Z9 matches no folder and stays at the root, and the folder F is shown although nothing hangs
// under it.
TEST_F(GroupListTest, TheTreeHangsEachGroupUnderTheDeepestFolderThatBeginsItsReference) {
    const QString path = MakeGroups(3, QStringLiteral("Arbre.GRP"),
                                    {{QStringLiteral("lavabo"), QStringLiteral("AB1"), 1001},
                                     {QStringLiteral("Bidet"), QStringLiteral("ABC1"), 1002},
                                     {QStringLiteral("Douche"), QStringLiteral("ABD"), 1003},
                                     {QStringLiteral("Evier"), QStringLiteral("Z9"), 1004}});
    AddGroups(path,
              {{QStringLiteral("Sanitaire"), QStringLiteral("AB"), 0},
               {QStringLiteral("Suspendu"), QStringLiteral("ABC"), 0},
               {QStringLiteral("Vide"), QStringLiteral("F"), 0}},
              QStringLiteral("TreeGroupsTable"));
    ListGroupMatrix* w = Open(3, QStringLiteral("Arbre.GRP"));
    ASSERT_NE(w, nullptr);
    w->List().Label2_Click();
    w->List().Label2_Click();
    ASSERT_EQ(w->State().SortModeCode(), ListGroupMatrix::SortByTree);
    // The tree depth first, two spaces a level, "+" for a folder (its closed-folder picture).
    ui::TreeView& tree = *w->TreeView1;
    QStringList outline;
    // Each node is written before its children, and the recursion stops when Child gives an empty
    // key. Levels count from 1, so a root gets no indent and ABC1, on level 3, gets four spaces.
    // It is a std::function because the lambda has to call itself.
    const std::function<void(const QString&)> walk = [&](const QString& first) {
        for (QString key = first; !key.isEmpty(); key = tree.Next(key)) {
            outline << QString(2 * (tree.Level(key) - 1), QLatin1Char(' ')) +
                           (tree.Image(key) == 1 ? QStringLiteral("+") : QString()) + tree.Text(key);
            walk(tree.Child(key));
        }
    };
    walk(tree.FirstRoot());
    // Folders and groups are sorted together by reference. The first letter of a name is put in
    // capitals for display: "lavabo" is stored, "Lavabo" is shown.
    EXPECT_EQ(outline, (QStringList{QStringLiteral("+[AB] Sanitaire"), QStringLiteral("  [AB1] Lavabo"),
                                    QStringLiteral("  +[ABC] Suspendu"), QStringLiteral("    [ABC1] Bidet"),
                                    QStringLiteral("  [ABD] Douche"), QStringLiteral("+[F] Vide"),
                                    QStringLiteral("[Z9] Evier")}));
    // A folder selected shows no lines, also when the window opens again in tree order on its
    // first node.
    const QString branch = QStringLiteral("Pas de sélection de groupe (une branche est sélectionnée)");
    // The keys number the nodes from top to bottom of the outline above. A00006 is therefore the
    // empty folder F, and A00004, used further down, is Bidet under ABC.
    tree.SetSelectedItem(QStringLiteral("A00006"));
    w->Tree().TreeView1_NodeClick(QStringLiteral("A00006"));
    Pass(250);
    EXPECT_EQ(w->Label4->Caption(), branch);
    EXPECT_FALSE(w->F1BookGROUP[1]->isVisibleTo(w));
    ASSERT_TRUE(w->UnloadMe());
    Settle();
    w = Open(3, QStringLiteral("Arbre.GRP"));
    ASSERT_NE(w, nullptr);
    // The order outlives the window, but the selected node does not: A00006 was selected at
    // closing, and the new window starts on A00001. That node is a folder too, so the branch
    // caption must be there without any click.
    ASSERT_EQ(w->State().SortModeCode(), ListGroupMatrix::SortByTree);
    EXPECT_EQ(w->TreeView1->SelectedItem(), QStringLiteral("A00001"));
    EXPECT_EQ(w->Label4->Caption(), branch);
    EXPECT_FALSE(w->F1BookGROUP[1]->isVisibleTo(w));
    // The caption counts the four groups and leaves out the three folders.
    EXPECT_EQ(w->Label3->Caption(), QStringLiteral("Liste des groupes d'articles (4 groupes)"));
    // A group picked in the tree shows its own lines.
    w->TreeView1->SetSelectedItem(QStringLiteral("A00004"));
    // Coming from a folder, the lines were hidden. Picking a group must both load its content,
    // number 1002, and make the lines visible again.
    w->Tree().TreeView1_NodeClick(QStringLiteral("A00004"));
    Pass(250);
    EXPECT_EQ(w->Label53->Caption(), QStringLiteral("Bidet"));
    EXPECT_EQ(w->Content().ShownGroupIndex(), 1002);
    EXPECT_TRUE(w->F1BookGROUP[1]->isVisibleTo(w));
}

// Keys typed on the tree as a user types them: Ctrl with digits and the separator type the
// selected group's quantity into the corner panel (seven characters at most, one separator), a
// letter goes to the search box and searches, Space folds a folder only, Delete empties the panel.
TEST_F(GroupListTest, KeysTypedOnTheTreeTypeTheQuantitySearchAndFold) {
    const QString path = MakeGroups(3, QStringLiteral("Cles.GRP"),
                                    {{QStringLiteral("lavabo"), QStringLiteral("AB1"), 1001},
                                     {QStringLiteral("Bidet"), QStringLiteral("ABC1"), 1002},
                                     {QStringLiteral("Evier"), QStringLiteral("Z9"), 1004}});
    AddGroups(path, {{QStringLiteral("Sanitaire"), QStringLiteral("AB"), 0}}, QStringLiteral("TreeGroupsTable"));
    // The separator is a global that other tests read too, so the old value is kept and put back
    // at the end. Fixing it to a comma makes the expected captions the same on any machine.
    const QString kept = DecimalSeparator;
    DecimalSeparator = QStringLiteral(",");
    ListGroupMatrix* w = Open(3, QStringLiteral("Cles.GRP"));
    ASSERT_NE(w, nullptr);
    w->List().Label2_Click();
    w->List().Label2_Click();
    ASSERT_EQ(w->State().SortModeCode(), ListGroupMatrix::SortByTree);
    ui::TreeView& tree = *w->TreeView1;
    // The keys are real key events sent to the widget with the focus, so the window must be active
    // and the tree focused. The assertion further down checks this before the first key.
    QApplication::setActiveWindow(w->window());
    tree.setFocus();
    tree.SetSelectedItem(QStringLiteral("A00002"));
    w->Tree().TreeView1_NodeClick(QStringLiteral("A00002"));
    Pass(250);
    ASSERT_EQ(QApplication::focusWidget(), &tree);
    // The focused widget is looked up again for each key, as the keyboard would do, because a key
    // may move the focus.
    const auto type = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    };
    for (Qt::Key key : {Qt::Key_1, Qt::Key_2, Qt::Key_Comma, Qt::Key_5})
        type(key, Qt::ControlModifier);
    EXPECT_EQ(w->SSPanel3->Caption(), QStringLiteral("12,5"));
    EXPECT_TRUE(w->SSPanel3->isVisibleTo(w));
    type(Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(w->SSPanel3->Caption(), QStringLiteral("12,5")) << "a second separator is refused";
    // "12,5" has four characters, so 6, 7 and 8 bring it to seven and the 9 is dropped. The
    // separator counts as one of the seven.
    for (Qt::Key key : {Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9})
        type(key, Qt::ControlModifier);
    EXPECT_EQ(w->SSPanel3->Caption(), QStringLiteral("12,5678")) << "an eighth character is not added";
    type(Qt::Key_Backspace);
    EXPECT_EQ(w->SSPanel3->Caption(), QStringLiteral("12,567"));
    type(Qt::Key_Delete);
    EXPECT_EQ(w->SSPanel3->Caption(), QString());
    EXPECT_EQ(tree.SelectedItem(), QStringLiteral("A00002")) << "the keys never moved the tree";

    // Space folds and unfolds a folder, and does nothing on a group.
    tree.SetSelectedItem(QStringLiteral("A00001"));
    // The starting state is read and not assumed. The first Space must change it and the second
    // must bring it back.
    const bool open = tree.Expanded(QStringLiteral("A00001"));
    type(Qt::Key_Space);
    EXPECT_NE(tree.Expanded(QStringLiteral("A00001")), open);
    type(Qt::Key_Space);
    EXPECT_EQ(tree.Expanded(QStringLiteral("A00001")), open);

    // A letter replaces the search box's text and searches; the typing goes on in the box.
    type(Qt::Key_Z);
    // The case of the letter is ignored, since only the key matters here. "Z" then selects Z9, the
    // first reference that comes after it.
    EXPECT_EQ(w->Text1->Text().toUpper(), QStringLiteral("Z"));
    EXPECT_EQ(tree.Text(tree.SelectedItem()), QStringLiteral("[Z9] Evier"));
    DecimalSeparator = kept;
}

} // namespace
