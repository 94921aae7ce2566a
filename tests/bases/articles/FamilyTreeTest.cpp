// The family tree of the article window: the shapes built from TreeTable and from the supplier's
// discount codes, the click on a family, the creation of the table and the way to its editor.
#include "bases/files/FamilyTree.h"
#include "bases/articles/ListArtTree.h"
#include "bases/files/EditTheTree.h"
#include "platform/db/TableLayout.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/TreeView.h"
#include "tests/bases/articles/ArticleWindowFixture.h"
#include "tests/support/DiscountFileBuilder.h"

#include <QTest>

namespace {

using ui::TestScript;
using namespace testsupport;

// One row of TreeTable as the test writes it; an invalid value stays missing.
struct TreeRow {
    QVariant code;
    QVariant label;
    // An ordinary row keeps the 1, and the tree does not take it for its field: a table without a
    // special row reports field 2. The marker that counts is the one beside
    // FamilyTree::kSpecialCode.
    QVariant marker = 1;
};

// The tests write a base on disk and then open the article window on it, because the window builds
// its tree while opening. Outline and Tree().TheTreeField then show what it made of the rows.
class FamilyTreeTest : public ArticleWindowTest {
protected:
    // Adds the rows, in the order given, to a base that already exists. The table is created first
    // unless withTable is false, which suits a base that has one. The tests call it before Open,
    // so that the window finds the rows.
    static void WriteTree(const QString& path, const std::vector<TreeRow>& rows, bool withTable = true) {
        auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
        if (withTable)
            db::CreateTableFromLayout(*d, Temporary::TreeTableLayout());
        // The values travel as parameters, so a label with brackets or quotes needs no escaping in
        // the SQL text.
        for (const TreeRow& r : rows)
            d->Execute(
                QStringLiteral(
                    "INSERT INTO TreeTable (FamilyValue, FamilyText, MarkerField) VALUES (?1, ?2, ?3)"),
                {r.code, r.label, r.marker});
        d->Close();
    }
    // The tree depth first: "key parent text", two spaces a level.
    static QStringList Outline(ui::TreeView& tree) {
        QStringList lines;
        // The walk follows the siblings with Next and goes down with Child; an empty key ends
        // either way. It is held in a std::function because a lambda declared with auto could not
        // call itself by name.
        const std::function<void(const QString&)> walk = [&](const QString& first) {
            for (QString key = first; !key.isEmpty(); key = tree.Next(key)) {
                // Roots are at level 1 and get no indent, while level 3 gets 2 * (3 - 1) = 4
                // blanks. A root has an empty parent, which leaves two blanks in a row, as in
                // "00001A  [10] Plomberie".
                lines << QString(2 * (tree.Level(key) - 1), QLatin1Char(' ')) + key + QLatin1Char(' ') +
                             tree.Parent(key) + QStringLiteral(" ") + tree.Text(key);
                walk(tree.Child(key));
            }
        };
        walk(tree.FirstRoot());
        return lines;
    }
    // The user shows the tree beside the grid and clicks a family in it.
    void ShowTree(ListArtMatrix& w) {
        // The tool is clicked only while it is not pressed, so ClickNode can call this before each
        // click without toggling a tree that is already shown.
        if (ToolOf(w, QStringLiteral("ID_Tree")).State() != 1)
            ClickTool(w, QStringLiteral("ID_Tree"));
        Settle();
    }
    void ClickNode(ListArtMatrix& w, const QString& key) {
        ShowTree(w);
        // A failed ASSERT leaves only this helper; the calling test runs on and reports its own
        // failures after it.
        ASSERT_TRUE(w.TreeView1->isVisible());
        // The node must be in view before NodeRect is asked for, since the centre of that
        // rectangle is the point clicked in the viewport.
        w.TreeView1->EnsureVisible(key);
        QTest::mouseClick(w.TreeView1->viewport(), Qt::LeftButton, {}, w.TreeView1->NodeRect(key).center());
        Settle();
    }
};

// A code becomes the child of the longest chain still open above it. In the first case 1020 does
// not begin with 1010, so it goes back up to 10, and 102010 then hangs under 1020. Keys number the
// families in order whatever their level, and the special row takes no number.
TEST_F(FamilyTreeTest, EachCodeHangsUnderTheNearestPrecedingCodeThatBeginsIt) {
    struct Case {
        const char* name;
        std::vector<TreeRow> rows;
        QStringList outline;
        // The value expected in TheTreeField: 2 when no special row exists, the special row's
        // marker when it is 0 or 1, and 3 when the marker is 7.
        int codeField;
    };
    // The outlines also fix how a line is written. The code keeps its case but loses its trailing
    // blank ("PL2 " gives [PL2]), while words of the label get a capital and lower case after it
    // (BETA gives Beta). A missing code counts as empty, and since an empty code begins any other,
    // "autre" and then X hang one below the other.
    const std::vector<Case> cases = {
        {"codes of several lengths",
         {{"10", "plomberie"},
          {"1010", "tubes cuivre"},
          {"1020", "raccords"},
          {"102010", "coudes"},
          {"20", "chauffage"}},
         {"00001A  [10] Plomberie", "  00002A 00001A [1010] Tubes Cuivre", "  00003A 00001A [1020] Raccords",
          "    00004A 00003A [102010] Coudes", "00005A  [20] Chauffage"},
         2},
        {"letters whatever their case",
         {{"a", "alpha"}, {"B", "BETA"}, {"bA", "gamma"}},
         {"00001A  [a] Alpha", "00002A  [B] Beta", "  00003A 00002A [bA] Gamma"},
         2},
        {"deep codes going back up",
         {{"AB", "x"}, {"ab10", "y"}, {"AB1010", "z"}, {"Ab20", "w"}, {"c", "v"}},
         {"00001A  [AB] X", "  00002A 00001A [ab10] Y", "    00003A 00002A [AB1010] Z",
          "  00004A 00001A [Ab20] W", "00005A  [c] V"},
         2},
        {"a label holding brackets, the special row giving the field",
         {{"PL", "robinet [chromé] (lot)"}, {"PL2 ", "mitigeur"}, {FamilyTree::kSpecialCode, {}, 0}},
         {"00001A  [PL] Robinet [chromé] (lot)", "  00002A 00001A [PL2] Mitigeur"},
         0},
        {"only the special row", {{FamilyTree::kSpecialCode, {}, 1}}, {}, 1},
        {"rows without a code, a marker outside 0-3",
         {{QVariant(), "sans code"}, {QVariant(), "autre"}, {"X", "x"}, {FamilyTree::kSpecialCode, {}, 7}},
         {"00001A  [] Sans Code", "  00002A 00001A [] Autre", "    00003A 00002A [X] X"},
         3},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a base of its own name, so no row or special marker of an earlier case
        // can reach the next one.
        const QString name = QStringLiteral("Arbre%1.zxb").arg(++n);
        WriteTree(MakeBase(3, name), c.rows);
        // Cleared just before opening, so the check for no messages below covers this opening
        // alone.
        TestScript::ClearLog();
        ListArtMatrix* w = Open(3, name);
        ASSERT_NE(w, nullptr);
        // The table counts as open even when it yields no family, as in the case holding only the
        // special row.
        EXPECT_TRUE(w->TreeOpen());
        EXPECT_EQ(Outline(*w->TreeView1), c.outline);
        EXPECT_EQ(w->Tree().TheTreeField, c.codeField);
        EXPECT_TRUE(TestScript::Messages().empty());
        w->close();
        Settle();
    }
}

// The window finds a TreeTable but none of the fields it reads families from. Opening must still
// succeed, with no nodes and with field 2, the same value as for a table without a special row.
TEST_F(FamilyTreeTest, AnUnreadableTableGivesAnEmptyTreeWithoutAMessage) {
    // A tree table of another layout: it opens, its rows cannot be read as families.
    const QString path = MakeBase(3, QStringLiteral("Abime.zxb"));
    {
        // The inner block releases the database object before the window opens the same base.
        auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
        db::CreateTableFromLayout(*d,
                                  {QStringLiteral("TreeTable"),
                                   {{QStringLiteral("Node"), db::dbText, 20, QString(), true, false}},
                                   {{QStringLiteral("TreeIndex"), {QStringLiteral("Node")}, true, true}}});
        d->Execute(QStringLiteral("INSERT INTO TreeTable (Node) VALUES ('PLB')"));
        d->Close();
    }
    ListArtMatrix* w = Open(3, QStringLiteral("Abime.zxb"));
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->OpenFailed());
    EXPECT_EQ(w->TreeView1->Count(), 0);
    EXPECT_EQ(w->Tree().TheTreeField, 2);
    EXPECT_TRUE(TestScript::Messages().empty());
}

// The base has no TreeTable; its tree comes from the discount file beside it. Only codes of the
// base's own supplier are taken, so FAB2's 1011 must not show up under 10.
TEST_F(FamilyTreeTest, ASupplierBaseShowsItsDiscountCodesAndClicksSeekTheUserField) {
    const QString file = QStringLiteral("BATIMENT [0305].ZXB");
    const QString path = MakeBase(9, file, Temporary::ArticleKind::Standard, 0);
    // The supplier is written "fab1 " here and FAB1 in the discount file, so the match has to
    // ignore both case and the trailing blank.
    WriteSupplierHeader(path, QStringLiteral("Tarif avec CODE REMISE"), QStringLiteral("fab1 "), file);
    // The code 1010 carries two labels, "x" and "mitigeurs", and the outline expects the second.
    // The other codes have an empty second label and show their first.
    WriteDiscountFile(
        Path(9, QStringLiteral("Remises.rem")),
        {HeaderFor(QStringLiteral("FAB1"), file), HeaderFor(QStringLiteral("FAB2"), file)},
        {{QStringLiteral("FAB1"), QStringLiteral("10"), QStringLiteral("robinetterie"), QString(), 5, {}},
         {QStringLiteral("FAB1"), QStringLiteral("1010"), QStringLiteral("x"), QStringLiteral("mitigeurs"),
          5, {}},
         {QStringLiteral("FAB1"), QStringLiteral("20"), QStringLiteral("vannes"), {}, 5, {}},
         {QStringLiteral("FAB2"), QStringLiteral("1011"), QStringLiteral("autre"), QString(), 5, {}}});
    // The values after the first belong to sort keys 1 to 4. The supplier's code followed by the
    // family's therefore sits in key 3, and "Autre" has a family that no discount code names.
    AddKeyed(path, {{"Robinet", "R1", "", "Fab110", "FAB1"},
                    {"Mitigeur", "R2", "", "Fab11010", "FAB1"},
                    {"Vanne", "R3", "", "Fab120", "FAB1"},
                    {"Autre", "R4", "", "Fab999", "FAB1"}});
    ListArtMatrix* w = Open(9, file);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->CodeRemiseIsExternal);
    // TreeOpen stays false although the tree is filled, so it cannot be used to tell whether
    // TreeView1 has nodes.
    EXPECT_FALSE(w->TreeOpen());
    EXPECT_EQ(Outline(*w->TreeView1),
              (QStringList{"00001A  [10] Robinetterie", "  00002A 00001A [1010] Mitigeurs",
                           "00003A  [20] Vannes"}));
    // The user field holds the supplier's code before the family's.
    ClickNode(*w, QStringLiteral("00002A"));
    // The family 1010 is sought as FAB1 followed by 1010. In key 3 that passes over Fab110 and
    // stops at Fab11010, which becomes both the top row and the current one.
    EXPECT_EQ(w->ActiveIndexArticles, 3);
    EXPECT_EQ(KeyOf(*w, 1), QStringLiteral("Fab11010"));
    EXPECT_EQ(Row(*w), 1);
    // Its tree is rebuilt at each opening and cannot be edited.
    TestScript::ClearLog();
    // The answer is queued before the call, because the message is raised and answered inside
    // EditFamilyTree.
    TestScript::Answer(ui::vbOK);
    w->Tree().EditFamilyTree();
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{"L'arborescence des bases constructeurs ne peut être éditée !"});
    EXPECT_EQ(TestScript::Messages()[0].title.value_or(QString()), QStringLiteral("Accès interdit"));
}

// A click changes the sort key to the family's field and puts the first article at or after the
// code in row 1. For 20 that is 20A, although 20B was added before it; 10A lies above the window's
// start.
TEST_F(FamilyTreeTest, AClickShowsTheWholeBaseInTheFamilysFieldFromItsFirstArticle) {
    // The family codes in each of the four fields, and the special row naming the field.
    struct Case {
        int marker;
        // Markers and sort keys do not run in parallel: 0 and 1 give keys 1 and 2, but 2 gives key
        // 4 and 3 gives key 3.
        int sortKey;
        std::vector<QStringList> articles;
    };
    const std::vector<Case> cases = {
        {0, 1, {{"Tube", "10A", "", "", ""}, {"Coude", "20B", "", "", ""}, {"Manchon", "20A", "", "", ""}}},
        {1, 2, {{"Tube", "", "10A", "", ""}, {"Coude", "", "20B", "", ""}, {"Manchon", "", "20A", "", ""}}},
        {2, 4, {{"Tube", "", "", "", "10A"}, {"Coude", "", "", "", "20B"}, {"Manchon", "", "", "", "20A"}}},
        {3, 3, {{"Tube", "", "", "10A", ""}, {"Coude", "", "", "20B", ""}, {"Manchon", "", "", "20A", ""}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marker);
        const QString name = QStringLiteral("Champ%1.zxb").arg(++n);
        const QString path = MakeBase(3, name, Temporary::ArticleKind::Standard, 0);
        AddKeyed(path, c.articles);
        WriteTree(
            path,
            {{"10", "dix"}, {"20", "vingt"}, {"30", "trente"}, {FamilyTree::kSpecialCode, {}, c.marker}});
        ListArtMatrix* w = Open(3, name);
        ASSERT_NE(w, nullptr);
        // The window opens on key 0, which no case expects after the click, so the check below
        // proves that the click changed the key.
        EXPECT_EQ(w->ActiveIndexArticles, 0);
        ClickNode(*w, QStringLiteral("00002A"));
        EXPECT_EQ(w->ActiveIndexArticles, c.sortKey);
        EXPECT_EQ(Shown(*w), (QStringList{"20A", "20B"}));
        EXPECT_EQ(Row(*w), 1);
        EXPECT_EQ(w->ShowInfo[0]->text(), QStringLiteral("Manchon"));
        // Beyond the last family: the last article.
        ClickNode(*w, QStringLiteral("00003A"));
        EXPECT_EQ(Shown(*w), QStringList{"20B"});
        w->close();
        Settle();
    }
}

// The position is checked against the order of the whole base, read separately by OrderOf, so a
// tree click that searched only the filtered articles would be caught.
TEST_F(FamilyTreeTest, AClickDropsTheFilterAndAnEmptyBaseStaysEmpty) {
    const QString path = MakeFilledBase(3, QStringLiteral("Filtre.zxb"), 200);
    WriteTree(path, {{"F1", "un"}, {"F3", "trois"}, {FamilyTree::kSpecialCode, {}, 1}});
    ListArtMatrix* w = Open(3, QStringLiteral("Filtre.zxb"));
    ASSERT_NE(w, nullptr);
    w->Combo1->SetText(QStringLiteral("Article numéro 1*"));
    // Combo1_KeyDown takes the key by reference and so needs a variable. Return applies the text
    // typed in the box as the filter.
    int key = VkReturn;
    w->Grid().Combo1_KeyDown(key, 0);
    // Without a filter in force here, the check after the click that the pattern is empty would
    // prove nothing.
    ASSERT_FALSE(w->ThePattern.isEmpty());
    ClickNode(*w, QStringLiteral("00002A"));
    EXPECT_TRUE(w->ThePattern.isEmpty());
    EXPECT_EQ(w->Combo1->Text(), QStringLiteral("Tous les articles"));
    EXPECT_EQ(w->ActiveIndexArticles, 2);
    const Order order = OrderOf(path, 2);
    // Places count from 0 and rows from 1: row 1 holds place first, so row 50 must hold first +
    // 49. An article left out in between would shift the last row.
    const int first = int(order.keys.indexOf(QStringLiteral("F3")));
    ASSERT_GE(first, 0);
    EXPECT_EQ(PlaceOf(order, *w, 1), first) << "the first article of the family, in the whole base";
    EXPECT_EQ(PlaceOf(order, *w, 50), first + 49);
    w->close();
    Settle();

    // No special row is needed: whatever field the click seeks in, this base has no article to
    // find.
    WriteTree(MakeBase(3, QStringLiteral("Vide.zxb"), Temporary::ArticleKind::Standard, 0), {{"F1", "un"}});
    w = Open(3, QStringLiteral("Vide.zxb"));
    ASSERT_NE(w, nullptr);
    ClickNode(*w, QStringLiteral("00001A"));
    EXPECT_TRUE(Shown(*w).isEmpty());
    EXPECT_TRUE(TestScript::Messages().empty());
}

// The same window gets three tries in turn: refusal by the user, refusal by the rights, and
// creation. After each failed try the tool must be up again, otherwise ShowTree would not click it
// the next time.
TEST_F(FamilyTreeTest, TheTreeToolOffersATableToABaseWithout) {
    MakeBase(3, QStringLiteral("Sans.zxb"));
    ListArtMatrix* w = Open(3, QStringLiteral("Sans.zxb"));
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(w->TreeOpen());
    const QString question =
        QStringLiteral("La base ne comporte aucune arborescence.\r\n\r\nDésirez-vous en créer une ?");
    // No: no table, the tool back up.
    TestScript::Answer(ui::vbNo);
    ShowTree(*w);
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{question});
    EXPECT_EQ(TestScript::Messages()[0].title.value_or(QString()), QStringLiteral("Pas d'arborecence !"));
    EXPECT_EQ(TestScript::Messages()[0].buttons, ui::vbYesNo);
    EXPECT_EQ(TestScript::Messages()[0].icon, ui::vbQuestion);
    EXPECT_FALSE(w->TreeOpen());
    EXPECT_EQ(ToolOf(*w, QStringLiteral("ID_Tree")).State(), 0);
    EXPECT_FALSE(w->TreeView1->isVisible());

    // Without "RW" on the articles of the folder the table is refused after the question.
    WriteRights(3, QStringLiteral("RWEP"));
    TestScript::ClearLog();
    // The two answers are used in order: Yes to the question, then OK to the refusal. ClearLog
    // before them makes the refusal message number 1.
    TestScript::Answers({ui::vbYes, ui::vbOK});
    ShowTree(*w);
    EXPECT_EQ(TestScript::MessageTexts(),
              (QStringList{
                  question,
                  "Impossible d'ajouter l'arborescence à la base, vos droits écriture sont insuffisants !"}));
    EXPECT_EQ(TestScript::Messages()[1].title.value_or(QString()), QStringLiteral("Droits restreints"));
    EXPECT_FALSE(w->TreeOpen());
    // The table is looked up in the base itself, since a closed tree alone would not show that
    // nothing was written.
    EXPECT_FALSE(w->ListArtArticleObject->TableExists(QStringLiteral("TreeTable")));

    // Yes with the rights: the table, empty, and the tree shown beside the grid.
    WriteRights(3, QStringLiteral("RW"));
    TestScript::ClearLog();
    TestScript::Answer(ui::vbYes);
    ShowTree(*w);
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{question});
    EXPECT_TRUE(w->TreeOpen());
    EXPECT_EQ(ToolOf(*w, QStringLiteral("ID_Tree")).State(), 1);
    EXPECT_TRUE(w->TreeView1->isVisible());
    EXPECT_TRUE(ToolOf(*w, QStringLiteral("ID_EditTree")).Enabled());
    // The window is closed first, so the layout is read back from the file and not from what the
    // window holds.
    w->close();
    Settle();
    auto d =
        db::DBEngine().DefaultWorkspace()->OpenDatabase(Path(3, QStringLiteral("Sans.zxb")), false, true);
    const db::TableDefPtr table = d->TableDefs()[QStringLiteral("TreeTable")];
    const db::TableInfo& t = table->Info();
    ASSERT_EQ(t.fields.size(), 3u);
    EXPECT_EQ(t.fields[0].name, QStringLiteral("FamilyValue"));
    EXPECT_EQ(t.fields[2].name, QStringLiteral("MarkerField"));
    // Asserted before use: a negative index converted to size_t would lie far outside the vector.
    ASSERT_GE(t.IndexIndex(QStringLiteral("TreeIndex")), 0);
    EXPECT_TRUE(t.indexes[size_t(t.IndexIndex(QStringLiteral("TreeIndex")))].unique);
    d->Close();
}

// The first click must be stopped by the rights before any form opens. The second goes through the
// form, and its save changes the table, the field and the tree of the window still open.
TEST_F(FamilyTreeTest, TheEditorNeedsTheRightsAndItsSaveRebuildsTheTree) {
    const QString path = MakeBase(3, QStringLiteral("Edit.zxb"));
    WriteTree(path, {{"10", "plomberie"}, {"20", "chauffage"}});
    WriteRights(3, QStringLiteral("RO"));
    ListArtMatrix* w = Open(3, QStringLiteral("Edit.zxb"));
    ASSERT_NE(w, nullptr);
    ShowTree(*w);
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    ClickTool(*w, QStringLiteral("ID_EditTree"));
    EXPECT_EQ(
        TestScript::MessageTexts(),
        QStringList{
            "Impossible d'éditer l'arborescence de cette base, vos droits écriture sont insuffisants !"});
    EXPECT_EQ(TestScript::Messages()[0].title.value_or(QString()), QStringLiteral("Droits restreints"));

    WriteRights(3, QStringLiteral("RW"));
    TestScript::ClearLog();
    // The function runs while the form is open and plays the user; ClickTool returns only after it
    // has closed the form.
    TestScript::AnswerFormAs<EditTheTree>([this, w](EditTheTree& f) {
        // DialogNumber10 tells the form which window it works for. It must be back to 0, and
        // DialogText1 empty, once the form is gone.
        EXPECT_EQ(DialogNumber10, w->MyID);
        EXPECT_FALSE(f.GroupMode());
        Wait(200);
        sheet::Workbook& book = f.F1Book1->Book();
        // Sheet row 3 holds the first family, 10, and row 4 holds 20, so row 5 is the first free
        // one. The new 1010 is typed after 20 on purpose: the tree has to place it by its code,
        // not by its sheet row.
        book.SetTextRC(3, 2, QStringLiteral("sanitaire"));
        book.SetTextRC(5, 1, QStringLiteral("1010"));
        book.SetTextRC(5, 2, QStringLiteral("tubes"));
        // The second option selects field 1, which differs from the 2 of a table without a special
        // row, so the change is visible after the save.
        f.Option1[1]->click();
        f.Command3->click();
    });
    ClickTool(*w, QStringLiteral("ID_EditTree"));
    EXPECT_TRUE(TestScript::Messages().empty());
    EXPECT_EQ(DialogNumber10, 0);
    EXPECT_TRUE(DialogText1.isEmpty());
    EXPECT_EQ(w->Tree().TheTreeField, 1);
    // The keys are numbered afresh by the rebuild: 1010 takes 00002A, which belonged to 20, and 20
    // moves to 00003A. A key kept from before a save may therefore name another family.
    EXPECT_EQ(Outline(*w->TreeView1), (QStringList{"00001A  [10] Sanitaire", "  00002A 00001A [1010] Tubes",
                                                   "00003A  [20] Chauffage"}));
    EXPECT_TRUE(w->TreeView1->isVisible());
}

} // namespace
