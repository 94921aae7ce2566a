#include "tests/quotewin/tree/TreeFixture.h"

#include "core/ForMainOnly.h"
#include "platform/ui/toolbars/ToolBarsControl.h"

namespace {

using testsupport::QuotationTask;
using testsupport::TaskIndex;
using testsupport::TreeFixture;

// The depth of an index counts its pairs up to the first unused one; "FF" is a used pair.
TEST(PosteTreeModelTest, TheDepthOfAnIndexAndTheKeysOfItsNode) {
    struct Case {
        const char* index;
        int depth;
    };
    const Case cases[] = {
        {"0100000000000000", 1},
        {"0101000000000000", 2},
        {"0101010101010101", 8},
        {"01FF000000000000", 2},
        {"01ff000000000000", 2},
        {"01FE030000000000", 3},
        // An invalid digit reads as 0: the level ends there.
        {"01G0000000000000", 1},
        {"01G1000000000000", 2},
        {"0000000000000000", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PosteTree::ReturnIndent(QString::fromLatin1(c.index)), c.depth) << c.index;
    EXPECT_EQ(PosteTree::NodeKey(0), QStringLiteral("0A"));
    EXPECT_EQ(PosteTree::NodeKey(9), QStringLiteral("9A"));
    EXPECT_EQ(PosteTree::NodeKey(10), QStringLiteral("10A"));
    EXPECT_EQ(PosteTree::KeyPosition(QStringLiteral("12A")), 12);
    EXPECT_EQ(PosteTree::KeyPosition(QStringLiteral("57_")), 57);
    EXPECT_EQ(PosteTree::KeyPosition(QStringLiteral("Horaire")), -1);
}

TEST(PosteTreeModelTest, ANewNodeKeyFollowsTheHighestNumberOfAnyKey) {
    Poste w;
    ui::TreeView& tree = *w.Tree().CatalogTree;
    EXPECT_EQ(w.Tree().GetNewNodeKey(), QStringLiteral("1_"));
    tree.Add(QString(), ui::tvwLast, QStringLiteral("0A"), QStringLiteral("Total"));
    tree.Add(QStringLiteral("0A"), ui::tvwChild, QStringLiteral("1A"), QStringLiteral("1"));
    tree.Add(QStringLiteral("0A"), ui::tvwChild, QStringLiteral("7_"), QStringLiteral("nouveau"));
    tree.Add(QStringLiteral("0A"), ui::tvwChild, QStringLiteral("Horaire"), QStringLiteral("Taux"));
    EXPECT_EQ(w.Tree().GetNewNodeKey(), QStringLiteral("8_"));
}

// The tree of a quotation of every kind of task: the nodes hang under their parent index, keyed by
// position, with the pictures of their kind.
TEST_F(TreeFixture, TheLoadedTreeShowsEveryTaskWithThePictureOfItsKind) {
    auto forced = Task({1, 1, 1}, 2, QStringLiteral("1.1"));
    forced.forcedMode = true;
    forced.byTotal = true;
    auto byTotal = Task({1, 1, 2}, 3, QStringLiteral("1.2"));
    byTotal.byTotal = true;
    auto option = Task({1, 1, 3}, 4, QStringLiteral("1.3"));
    option.isAnOption = 1;
    auto madeUnderOption = Task({1, 1, 4}, 5, QStringLiteral("1.4"));
    madeUnderOption.isAnOption = 2;
    auto optionBranch = Task({1, 2}, 6, QStringLiteral("2"));
    optionBranch.isAnOption = 1;
    auto underOption = Task({1, 2, 1}, 7, QStringLiteral("2.1"));
    underOption.isAnOption = 3;
    auto shapeless = Task({1, 3}, 11, QStringLiteral("abîmé"));
    shapeless.index = QStringLiteral("0103");
    auto parked = Task({1, 4}, 20000, QStringLiteral("parqué"));
    auto afterParked = Task({1, 5}, 20001, QStringLiteral("après"));
    Poste* w =
        OpenTasks({Task({1}, 0, QString()), Task({1, 1}, 1, QStringLiteral("1")), forced, byTotal, option,
                   madeUnderOption, optionBranch, underOption, Task({1, 3}, 8, QStringLiteral("3")),
                   Task({1, 3, 1}, 9, QStringLiteral("3.1")), Task({1, 3, 2}, 10, QStringLiteral("3.2"))});
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    // Rows parked from position 20,000 on, as a branch move leaves them for a moment; the load
    // numbers the positions of a file again, so they come while the quotation is open.
    testsupport::AddToQuotation(CurrentSlot().QuotationFilePaths, {.tasks = {parked, afterParked}});
    ASSERT_TRUE(w->Tree().ReloadingTree());
    ui::TreeView& tree = Tree(*w);

    struct Case {
        const char* key;
        const char* parent;
        int image, selected, expanded;
    };
    const Case cases[] = {
        {"0A", "", 1, 2, 2},   {"1A", "0A", 1, 2, 2},  {"2A", "1A", 8, 8, 0},    {"3A", "1A", 9, 9, 0},
        {"4A", "1A", 7, 7, 0}, {"5A", "1A", 3, 13, 0}, {"6A", "0A", 11, 12, 12}, {"7A", "6A", 7, 7, 0},
        {"8A", "0A", 1, 2, 2}, {"9A", "8A", 3, 13, 0}, {"10A", "8A", 3, 13, 0},
    };
    for (const Case& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        ASSERT_TRUE(tree.Exists(key)) << c.key;
        EXPECT_EQ(tree.Parent(key), QString::fromLatin1(c.parent)) << c.key;
        EXPECT_EQ(tree.Image(key), c.image) << c.key;
        EXPECT_EQ(tree.SelectedImage(key), c.selected) << c.key;
        EXPECT_EQ(tree.ExpandedImage(key), c.expanded) << c.key;
    }
    EXPECT_EQ(tree.Text(QStringLiteral("9A")), QStringLiteral("3.1"));
    // Position 20,000 and every row after it are not tasks, nor a row without a task index.
    EXPECT_EQ(tree.Count(), 11);
    EXPECT_FALSE(tree.Exists(QStringLiteral("11A")));
    EXPECT_FALSE(tree.Exists(QStringLiteral("20000A")));
    EXPECT_EQ(tree.SelectedItem(), QStringLiteral("0A"));
    EXPECT_TRUE(w->Tree().AlreadyCollapsed);

    // The option pictures of a branch dropped into an option branch reach all its levels.
    w->Tree().SetBranchImages(QStringLiteral("0A"));
    EXPECT_EQ(tree.Image(QStringLiteral("1A")), 11);
    EXPECT_EQ(tree.SelectedImage(QStringLiteral("1A")), 12);
    EXPECT_EQ(tree.Image(QStringLiteral("9A")), 7);
    EXPECT_EQ(tree.ExpandedImage(QStringLiteral("2A")), 7);
}

// A task's pictures follow its record at each reading, whatever the node held: the same ones, the
// pictures of another kind of task, the open picture left from when it was a branch, or a branch's.
// The node then shows what a node loaded with those pictures shows.
TEST_F(TreeFixture, ATasksNodeTakesThePicturesOfItsRecordWhateverItHeld) {
    Poste* w = OpenTasks({Task({1}, 0, QString()), Task({1, 1}, 1, QStringLiteral("1")),
                          Task({1, 1, 1}, 2, QStringLiteral("1.1")), Task({1, 2}, 3, QStringLiteral("2")),
                          Task({1, 3}, 4, QStringLiteral("3"))});
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    ui::TreeView& tree = Tree(*w);
    const QString leaf = QStringLiteral("3A");
    const QString reference = QStringLiteral("4A");
    struct Case {
        const char* name;
        const char* key;
        int heldExpanded;
        bool forced, byTotal, option;
        int image, selected, expanded;
    };
    const Case cases[] = {
        {"the pictures it holds", "3A", 0, false, false, false, PosteTree::PicTask, PosteTree::PicTaskSelected, 0},
        {"now forced", "3A", 0, true, false, false, PosteTree::PicForced, PosteTree::PicForced, 0},
        {"still forced", "3A", 0, true, false, false, PosteTree::PicForced, PosteTree::PicForced, 0},
        {"now by total", "3A", 0, false, true, false, PosteTree::PicByTotal, PosteTree::PicByTotal, 0},
        {"now an option", "3A", 0, false, false, true, PosteTree::PicOption, PosteTree::PicOption, 0},
        {"back to a plain task", "3A", 0, false, false, false, PosteTree::PicTask, PosteTree::PicTaskSelected, 0},
        {"the open picture of a former branch", "3A", PosteTree::PicBranchOpen, false, false, false,
         PosteTree::PicTask, PosteTree::PicTaskSelected, 0},
        {"a branch", "1A", PosteTree::PicBranchOpen, false, false, false, PosteTree::PicBranch,
         PosteTree::PicBranchOpen, PosteTree::PicBranchOpen},
        {"a branch made an option", "1A", PosteTree::PicBranchOpen, false, false, true, PosteTree::PicOptionBranch,
         PosteTree::PicOptionBranchOpen, PosteTree::PicOptionBranchOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString key = QString::fromLatin1(c.key);
        if (c.heldExpanded != 0)
            tree.SetExpandedImage(key, c.heldExpanded);
        w->Tree().SetTaskPictures(key, c.forced, c.byTotal, c.option);
        EXPECT_EQ(tree.Image(key), c.image);
        EXPECT_EQ(tree.SelectedImage(key), c.selected);
        EXPECT_EQ(tree.ExpandedImage(key), c.expanded);
        if (key == leaf) {
            // The reference node given the same pictures through the tree itself.
            tree.SetImage(reference, c.image);
            tree.SetSelectedImage(reference, c.selected);
            const auto shown = [&](const QString& k) {
                QTreeWidgetItem* item = tree.currentItem();
                tree.SetSelectedItem(k);
                const qint64 icon = tree.currentItem()->icon(0).cacheKey();
                tree.setCurrentItem(item);
                return icon;
            };
            EXPECT_EQ(shown(key), shown(reference));
        }
    }
}

// A row that skips a level is the badly indented outline: only this quotation closes, after the
// message, and the total comes back only to a table that lost it.
TEST_F(TreeFixture, ABadlyIndentedOutlineClosesOnlyThisQuotation) {
    const QString message = QStringLiteral(
        "Votre fichier est endommagé 'Mauvaise mise en retrait du plan'. Zexora va tenter de le réparer.\r"
        "Redémarrez Zexora après réparation.");
    struct Case {
        const char* name;
        bool withTotal;
    };
    for (const Case c : {Case{"AvecTotal", true}, Case{"SansTotal", false}}) {
        std::vector<QuotationTask> tasks;
        if (c.withTotal)
            tasks.push_back(Task({1}, 0, QString()));
        // Positions that follow each other from 0, as the load leaves them.
        const int first = c.withTotal ? 1 : 0;
        tasks.push_back(Task({1, 1}, first, QStringLiteral("1")));
        tasks.push_back(Task({1, 1, 1, 1}, first + 1, QStringLiteral("1.1.1")));
        EXPECT_EQ(OpenTasks(tasks, QString::fromLatin1(c.name), {}, ui::vbOK), nullptr) << c.name;
        const std::vector<ui::DialogRecord> shown = ui::TestScript::Messages();
        ASSERT_FALSE(shown.empty()) << c.name;
        EXPECT_EQ(shown.back().text, message) << c.name;
        EXPECT_EQ(shown.back().title, QStringLiteral("ERREUR")) << c.name;
        EXPECT_EQ(shown.back().icon, ui::vbCritical) << c.name;
        EXPECT_EQ(OpenCount(), 0) << c.name;
        ui::TestScript::ClearLog();
        // The working copy stays for recovery; only a table that lost its total gets it back.
        const QStringList copies =
            FilesIn(Cache).filter(QString::fromLatin1(c.name) + QLatin1Char('~'), Qt::CaseInsensitive);
        ASSERT_EQ(copies.size(), 1) << FilesIn(Cache).join(QLatin1Char(' ')).toStdString();
        const QString copy = Cache + copies.first();
        EXPECT_EQ(Rows(copy, QStringLiteral("WordProc"), QStringLiteral("WPRIndex = ?"), {TaskIndex({1})}), 1)
            << c.name;
        EXPECT_EQ(Rows(copy, QStringLiteral("WordProc")), 3) << c.name;
    }
}

// Any other failure of the loader says so with its number; the quotation closes as well.
TEST_F(TreeFixture, AnyOtherFailureOfTheLoaderShowsItsNumber) {
    // A label that cannot be read as a text: the checks before the tree leave labels alone.
    QuotationTask unreadable = Task({1, 2}, 2, QStringLiteral("2"));
    unreadable.fields = {{QStringLiteral("WPRLabel"), QVariant()}};
    EXPECT_EQ(OpenTasks({Task({1}, 0, QString()), Task({1, 1}, 1, QStringLiteral("1")), unreadable},
                        QStringLiteral("Illisible"), {}, ui::vbOK),
              nullptr);
    EXPECT_TRUE(testsupport::MessageShownStartingWith(QStringLiteral(
        "Une erreur s'est produite durant le chargement du devis.\rLe chargement est impossible\r"
        "Les données affichées dans les feuilles seront\rprobablement invalides !\r\r"
        "Erreur N°: 000094\r")));
    EXPECT_EQ(OpenCount(), 0);
}

// The task sheet's rows of a branch's positions are hidden when it folds; unfolding shows those
// whose parents are open and leaves a still-folded sub-branch hidden.
TEST_F(TreeFixture, FoldingABranchHidesItsTaskSheetRows) {
    Poste* w = OpenTasks(
        {Task({1}, 0, QString()), Task({1, 1}, 1, QStringLiteral("1")), Task({1, 2}, 2, QStringLiteral("2")),
         Task({1, 3}, 3, QStringLiteral("3")), Task({1, 4}, 4, QStringLiteral("4")),
         Task({1, 4, 1}, 5, QStringLiteral("4.1")), Task({1, 4, 2}, 6, QStringLiteral("4.2")),
         Task({1, 4, 2, 1}, 7, QStringLiteral("4.2.1")), Task({1, 4, 2, 2}, 8, QStringLiteral("4.2.2")),
         Task({1, 4, 3}, 9, QStringLiteral("4.3")), Task({1, 5}, 10, QStringLiteral("5"))});
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    w->TheWhereAmIStringValue = QStringLiteral("A");
    sheet::Workbook& bill = Bill(*w);
    bill.SetSheet(1);
    ui::TreeView& tree = Tree(*w);
    tree.SetExpanded(QStringLiteral("0A"), true);
    tree.SetExpanded(QStringLiteral("4A"), true);
    tree.SetExpanded(QStringLiteral("6A"), true);
    const auto hiddenRows = [&] {
        std::vector<int> rows;
        for (int r = 3; r <= 14; ++r)
            if (bill.Layout().RowHidden(r, 1))
                rows.push_back(r);
        return rows;
    };

    tree.SetExpanded(QStringLiteral("4A"), false);
    EXPECT_EQ(hiddenRows(), (std::vector<int>{8, 9, 10, 11, 12}));
    tree.SetExpanded(QStringLiteral("6A"), false);
    tree.SetExpanded(QStringLiteral("4A"), true);
    EXPECT_EQ(hiddenRows(), (std::vector<int>{10, 11}));
    tree.SetExpanded(QStringLiteral("6A"), true);
    EXPECT_EQ(hiddenRows(), std::vector<int>{});

    // Outside the task view, during a long operation, and while the consistency check rebuilds the
    // tree, the bill stays.
    w->TheWhereAmIStringValue = QStringLiteral("B");
    tree.SetExpanded(QStringLiteral("4A"), false);
    w->TheWhereAmIStringValue = QStringLiteral("A");
    tree.SetExpanded(QStringLiteral("4A"), true);
    w->State().RunningRecall = true;
    tree.SetExpanded(QStringLiteral("4A"), false);
    w->State().RunningRecall = false;
    w->State().SyncingTreeExpansion = true;
    w->Tree().X_CollapseExpandSpreadSheet(5, 9, false);
    EXPECT_EQ(hiddenRows(), std::vector<int>{});
    w->State().SyncingTreeExpansion = false;

    // Opening every branch shows every row again.
    w->Tree().X_CollapseExpandSpreadSheet(5, 9, false);
    EXPECT_EQ(hiddenRows().size(), 5u);
    w->Tree().DevelopTheTask();
    EXPECT_EQ(hiddenRows(), std::vector<int>{});
    EXPECT_TRUE(tree.Expanded(QStringLiteral("4A")));
}

// The tree follows the bill cursor: on "Edition" the task row at or above the cursor, on the task
// sheet the row's own task, linked to the branch's heading in columns 1 and 2 and to its sub-total
// elsewhere.
TEST_F(TreeFixture, TheTreeFollowsTheBillCursor) {
    Poste* w = OpenTasks({Task({1}, 0, QString()), Task({1, 1}, 1, QStringLiteral("1")),
                          Task({1, 1, 1}, 2, QStringLiteral("1.1")), Task({1, 2}, 3, QStringLiteral("2"))});
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    sheet::Workbook& bill = Bill(*w);
    // The bill as the opening fills it: "Edition" row 5 is task 1's heading, 7 its leaf, 9 its
    // sub-total, 11 task 2; the task sheet links each task to them.
    ui::TreeView& tree = Tree(*w);

    struct Case {
        int sheet, row, col;
        const char* selected;
        int taskSheetRow, bordereauRow;
    };
    const Case cases[] = {
        {2, 8, 1, "2A", 5, 8},   // a blank row takes the task above it
        {2, 10, 3, "1A", 4, 10}, // below the sub-total, the branch again
        {2, 12, 3, "3A", 6, 12}, //
        {1, 4, 1, "1A", 4, 5},   // the branch's heading
        {1, 6, 2, "3A", 6, 11},  //
        {1, 4, 5, "1A", 4, 9},   // the branch's sub-total
    };
    for (const Case& c : cases) {
        w->State().TaskSheetRow = 0;
        w->State().BordereauRow = 0;
        tree.SetSelectedItem(QStringLiteral("0A"));
        bill.SetSheet(c.sheet);
        bill.SetActiveCell(c.row, c.col, c.sheet);
        w->Tree().ResetTreePosition(false, false);
        EXPECT_EQ(tree.SelectedItem(), QString::fromLatin1(c.selected)) << c.sheet << " " << c.row;
        EXPECT_EQ(w->State().TaskSheetRow, c.taskSheetRow) << c.sheet << " " << c.row;
        EXPECT_EQ(w->State().BordereauRow, c.bordereauRow) << c.sheet << " " << c.row;
    }
    // Passing by, the rows last noted decide and nothing is noted.
    bill.SetSheet(2);
    w->State().BordereauRow = 8;
    w->Tree().ResetTreePosition(true, true);
    EXPECT_EQ(tree.SelectedItem(), QStringLiteral("2A"));
    EXPECT_EQ(w->Tree().SyncedPosition, 2);
}

// The tree, the bill's fill and its folding share one cell map. On a quotation with a branch and a
// two-line description, the cursor on any "Edition" row and on any task-sheet row selects the task
// that owns the row; opening a folded branch to show its task leaves the cursor and the rows noted
// where they are and shows the branch's task-sheet rows; folding it hides them again.
TEST_F(TreeFixture, TheTreeTheBillAndItsFoldingShareOneCellMap) {
    auto described = Task({1, 1, 1}, 2, QStringLiteral("1.1"));
    described.memo = testsupport::DescriptionMemo({QStringLiteral("Béton"), QStringLiteral("dosé à 350 kg")});
    Poste* w = OpenTasks({Task({1}, 0, QString()), Task({1, 1}, 1, QStringLiteral("1")), described,
                          Task({1, 1, 2}, 3, QStringLiteral("1.2")), Task({1, 2}, 4, QStringLiteral("2"))},
                         QStringLiteral("Carte"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    ASSERT_EQ(w->TheWhereAmIString(), QStringLiteral("A"));
    sheet::Workbook& bill = Bill(*w);
    ui::TreeView& tree = Tree(*w);
    // The opening makes the tree's folding follow the bill: with every row of the bill shown,
    // every branch is open.
    ASSERT_TRUE(tree.Expanded(QStringLiteral("1A")));
    ASSERT_TRUE(tree.Expanded(QStringLiteral("0A")));

    // "Edition": 3 the total, 5 branch 1, 7 and its description row 8 task 1.1, 10 task 1.2, 12 the
    // sub-total of 1, 14 task 2, 16 the grand total.
    struct Case {
        int sheet, row, col;
        const char* selected;
        int taskSheetRow, bordereauRow;
        // The task-sheet rows under the branches left folded.
        std::vector<int> hidden;
    };
    const Case cases[] = {
        {2, 8, 2, "2A", 5, 8, {}},             // the description row belongs to its task, whose branch opens
        {2, 9, 2, "2A", 5, 9, {}},             // so does the row that closes the block
        {2, 10, 4, "3A", 6, 10, {}},           //
        {2, 6, 1, "1A", 4, 6, {5, 6}},         // the empty row under a branch's heading
        {2, 13, 5, "1A", 4, 13, {5, 6}},       // the row under the sub-total
        {2, 15, 3, "4A", 7, 15, {5, 6}},       //
        {2, 17, 2, "0A", 3, 17, {4, 5, 6, 7}}, // under the grand total, the total
        {1, 4, 2, "1A", 4, 5, {5, 6}},         // the branch's heading
        {1, 4, 6, "1A", 4, 12, {5, 6}},        // the branch's sub-total
        {1, 3, 1, "0A", 3, 3, {4, 5, 6, 7}},   // the total's heading
        {1, 3, 9, "0A", 3, 16, {4, 5, 6, 7}},  // the grand total
        {1, 5, 3, "2A", 5, 7, {}},             //
        {1, 7, 1, "4A", 7, 14, {5, 6}},        //
    };
    const auto hiddenRows = [&](int sheet) {
        std::vector<int> rows;
        for (int r = 3; r <= 17; ++r)
            if (bill.Layout().RowHidden(r, sheet))
                rows.push_back(r);
        return rows;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sheet " << c.sheet << " row " << c.row << " col " << c.col);
        // Folded again from the task sheet, the view's own sheet.
        bill.SetSheet(1);
        tree.SetExpanded(QStringLiteral("1A"), false);
        tree.SetExpanded(QStringLiteral("0A"), false);
        w->State().TaskSheetRow = 0;
        w->State().BordereauRow = 0;
        bill.SetActiveCell(3, 1, 1);
        bill.SetSheet(c.sheet);
        bill.SetActiveCell(c.row, c.col, c.sheet);
        w->Tree().ResetTreePosition(false, false);
        EXPECT_EQ(tree.SelectedItem(), QString::fromLatin1(c.selected));
        EXPECT_EQ(w->State().TaskSheetRow, c.taskSheetRow);
        EXPECT_EQ(w->State().BordereauRow, c.bordereauRow);
        EXPECT_EQ(bill.Sheet(), c.sheet);
        EXPECT_EQ(bill.Row(c.sheet), c.row);
        // The branches opened to show the task show their rows; "Edition" keeps all of its own.
        EXPECT_EQ(hiddenRows(1), c.hidden);
        EXPECT_EQ(hiddenRows(2), std::vector<int>{});
        // Passing by, the rows just noted give the same task.
        tree.SetSelectedItem(QStringLiteral("0A"));
        w->Tree().ResetTreePosition(true, true);
        EXPECT_EQ(tree.SelectedItem(), QString::fromLatin1(c.selected));
    }

    // Folding branch 1 on the task sheet hides the rows of 1.1 and 1.2 and puts the cursor and the
    // tree on the branch.
    bill.SetSheet(1);
    bill.SetActiveCell(5, 3, 1);
    w->Tree().ResetTreePosition(false, false);
    ASSERT_TRUE(tree.Expanded(QStringLiteral("1A")));
    tree.SetExpanded(QStringLiteral("1A"), false);
    EXPECT_EQ(hiddenRows(1), (std::vector<int>{5, 6}));
    EXPECT_EQ(hiddenRows(2), std::vector<int>{});
    EXPECT_EQ(bill.Row(1), 4);
    EXPECT_EQ(tree.SelectedItem(), QStringLiteral("1A"));
    EXPECT_EQ(w->State().TaskSheetRow, 4);
    EXPECT_EQ(w->State().BordereauRow, 12);
    // The cursor on a task of the folded branch, from "Edition", opens it again.
    bill.SetSheet(2);
    bill.SetActiveCell(10, 3, 2);
    w->Tree().ResetTreePosition(false, false);
    EXPECT_EQ(tree.SelectedItem(), QStringLiteral("3A"));
    EXPECT_TRUE(tree.Expanded(QStringLiteral("1A")));
    EXPECT_EQ(hiddenRows(1), std::vector<int>{});
    EXPECT_EQ(bill.Row(2), 10);
    EXPECT_EQ(w->State().TaskSheetRow, 6);
}

// The branch rows of the task sheet are bold in the colour of their level; the others regular.
TEST_F(TreeFixture, BranchRowsTakeTheColourOfTheirLevel) {
    Poste* w =
        OpenTasks({Task({1}, 0, QString()), Task({1, 1}, 1, QStringLiteral("1")),
                   Task({1, 1, 1}, 2, QStringLiteral("1.1")), Task({1, 1, 1, 1}, 3, QStringLiteral("1.1.1")),
                   Task({1, 2}, 4, QStringLiteral("2"))});
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    sheet::Workbook& bill = Bill(*w);
    w->Tree().ColourTreeNodes();
    struct Case {
        int row;
        bool bold;
        int32_t colour;
    };
    const Case cases[] = {{3, true, 0}, {4, true, 255}, {5, true, 128}, {6, false, 0}, {7, false, 0}};
    for (const Case& c : cases) {
        const sheet::Font font = bill.Formats().FontSRC(1, c.row, 2);
        EXPECT_EQ(font.name, QStringLiteral("Arial")) << c.row;
        EXPECT_EQ(font.size20, 160) << c.row;
        EXPECT_EQ(font.bold, c.bold) << c.row;
        EXPECT_EQ(bill.Formats().Resolve(font.color), c.colour) << c.row;
    }
}

// Reading the selected task writes its row of the task sheet and the task tools.
TEST_F(TreeFixture, ReadingTheSelectedTaskShowsItsRowAndItsTools) {
    auto byTotal = Task({1, 1}, 1, QStringLiteral("  1  "));
    byTotal.byTotal = true;
    auto forcedOption = Task({1, 2}, 2, QStringLiteral("2"));
    forcedOption.forcedMode = true;
    forcedOption.isAnOption = 1;
    auto madeUnderOption = Task({1, 3}, 3, QStringLiteral("3"));
    madeUnderOption.isAnOption = 2;
    auto underOption = Task({1, 4}, 4, QStringLiteral("4"));
    underOption.isAnOption = 3;
    auto root = Task({1}, 0, QStringLiteral("Total"));
    Poste* w = OpenTasks(
        {root, byTotal, forcedOption, madeUnderOption, underOption, Task({1, 5}, 5, QStringLiteral("5"))});
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    Execute(CurrentSlot().QuotationFilePaths,
            QStringLiteral("UPDATE WordProc SET WPRUnit = NULL, WPRQuantity = NULL "
                           "WHERE WPRPosOnScreen = 5"));
    ui::ToolRegistry& tools = *main_->SSToolBarsMDIZX;
    sheet::Workbook& bill = Bill(*w);

    struct Case {
        const char* key;
        const char* label;
        const char* unit;
        double quantity;
        int col14, col15, col16;
        int totalTool, forceTool, optionTool;
    };
    const Case cases[] = {
        {"1A", "1", "m2", 2, -1, 0, 0, 1, 0, 0},
        {"2A", "2", "m2", 2, 0, -1, -1, 0, 1, 1},
        {"3A", "3", "m2", 2, 0, 0, 0, 0, 0, 1},
        {"4A", "4", "m2", 2, 0, 0, -1, 0, 0, 1},
        {"5A", "5", "Ens.", 1, 0, 0, 0, 0, 0, 0},
        // The total leaves the option tool as the task before it left it.
        {"0A", "Total", "m2", 2, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Tree(*w).SetSelectedItem(QString::fromLatin1(c.key));
        w->Tree().ReadInformation(false);
        const int row = PosteTree::KeyPosition(QString::fromLatin1(c.key)) + 3;
        EXPECT_EQ(bill.TextSRC(1, row, 1), QString::fromUtf8(c.label)) << c.key;
        EXPECT_EQ(bill.TextSRC(1, row, 3), QString::fromUtf8(c.unit)) << c.key;
        EXPECT_EQ(bill.NumberSRC(1, row, 4), c.quantity) << c.key;
        EXPECT_EQ(bill.NumberSRC(1, row, 14), c.col14) << c.key;
        EXPECT_EQ(bill.NumberSRC(1, row, 15), c.col15) << c.key;
        EXPECT_EQ(bill.NumberSRC(1, row, 16), c.col16) << c.key;
        EXPECT_EQ(tools.Tools(QStringLiteral("ID_Total_Unite")).State(), c.totalTool) << c.key;
        EXPECT_EQ(tools.Tools(QStringLiteral("ID_Force")).State(), c.forceTool) << c.key;
        EXPECT_EQ(tools.Tools(QStringLiteral("ID_Variante")).State(), c.optionTool) << c.key;
        EXPECT_EQ(CurrentSlot().ScanTaskKeys, w->Tree().LastReadTaskIndex) << c.key;
    }
    // The root, read after an option: the tool stays pressed.
    Tree(*w).SetSelectedItem(QStringLiteral("2A"));
    w->Tree().ReadInformation(false);
    Tree(*w).SetSelectedItem(QStringLiteral("0A"));
    w->Tree().ReadInformation(false);
    EXPECT_EQ(tools.Tools(QStringLiteral("ID_Variante")).State(), 1);
    EXPECT_TRUE(testsupport::NoMessageShown());

    // A task table that cannot be read leaves the row and the tools as they were.
    bill.SetTextSRC(1, 7, 1, QStringLiteral("avant"));
    w->State().WPRCloneRecordset->Close();
    ui::TestScript::Answer(ui::vbOK);
    Tree(*w).SetSelectedItem(QStringLiteral("4A"));
    w->Tree().ReadInformation(false);
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Base probablement endommagée\r\n")));
    EXPECT_EQ(bill.TextSRC(1, 7, 1), QStringLiteral("avant"));
    EXPECT_EQ(tools.Tools(QStringLiteral("ID_Variante")).State(), 1);
}

// The task read again where the cursor stands already is not sought again: nothing is read from
// the file, and what is shown is the task as the file holds it, also after another program wrote it.
TEST_F(TreeFixture, TheTaskReadAgainWhereTheCursorStandsShowsItAsTheFileHoldsIt) {
    Poste* w = OpenTasks({Task({1}, 0, QStringLiteral("Total")), Task({1, 1}, 1, QStringLiteral("1")),
                          Task({1, 2}, 2, QStringLiteral("2")), Task({1, 3}, 3, QStringLiteral("3"))});
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    sheet::Workbook& bill = Bill(*w);
    const db::RecordsetPtr& tasks = w->State().WPRCloneRecordset;
    const auto read = [&](const char* key) {
        Tree(*w).SetSelectedItem(QString::fromLatin1(key));
        w->Tree().ReadInformation(false);
        return tasks->Fields(QStringLiteral("WPRPosOnScreen")).asInt();
    };
    EXPECT_EQ(read("2A"), 2);
    EXPECT_EQ(bill.TextSRC(1, 5, 1), QStringLiteral("2"));
    const uint64_t rows = tasks->RowsRead();
    EXPECT_EQ(read("2A"), 2);
    EXPECT_EQ(tasks->RowsRead(), rows);
    EXPECT_EQ(w->Tree().LastReadTaskIndex, TaskIndex({1, 2}));

    // Written meanwhile through another connection: the row shows the new label.
    Execute(CurrentSlot().QuotationFilePaths, QStringLiteral("UPDATE WordProc SET WPRLabel = ? WHERE WPRPosOnScreen = 2"),
            {QStringLiteral("deux")});
    EXPECT_EQ(read("2A"), 2);
    EXPECT_EQ(bill.TextSRC(1, 5, 1), QStringLiteral("deux"));

    // From another task, from the cursor left at the end and under the other index, the task is sought.
    EXPECT_EQ(read("3A"), 3);
    EXPECT_EQ(read("2A"), 2);
    tasks->MoveLast();
    tasks->MoveNext();
    EXPECT_EQ(read("1A"), 1);
    tasks->SetIndex(QStringLiteral("MasterIndex"));
    EXPECT_EQ(read("1A"), 1);
    EXPECT_EQ(read("0A"), 0);
    EXPECT_EQ(bill.TextSRC(1, 4, 1), QStringLiteral("1"));
    EXPECT_TRUE(testsupport::NoMessageShown());
}

// The task cursor seeks a task by its index; its position goes to the next dialog.
TEST_F(TreeFixture, TheTaskCursorSeeksByIndexAndGivesItsPosition) {
    Poste* w = OpenTasks({Task({1}, 0, QString()), Task({1, 2}, 1, QStringLiteral("2")),
                          Task({1, 1}, 2, QStringLiteral("1"))});
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    struct Case {
        QString seek;
        int position;
    };
    for (const Case& c : {Case{TaskIndex({1, 1}), 2}, Case{TaskIndex({1, 2}), 1},
                          Case{QStringLiteral("0101FF0000000000"), 1}, Case{TaskIndex({1}), 0}}) {
        w->Tree().SetNormalAsClone(c.seek);
        w->Tree().GetPosOnScreen();
        EXPECT_EQ(DialogNumber8, c.position) << c.seek.toStdString();
    }
    EXPECT_EQ(w->State().WPRCloneRecordset->Index(), QStringLiteral("MasterIndex"));
}

// In the build-up view a click on a branch opens the first task without sub-tasks under it, or
// the nearest one before it; a click on the task whose sheet is open only writes its figures.
TEST_F(TreeFixture, AClickInTheBuildUpViewOpensTheNearestBuildUpSheet) {
    Poste* w =
        OpenTasks({Task({1}, 0, QString()), Task({1, 1}, 1, QStringLiteral("1")),
                   Task({1, 1, 1}, 2, QStringLiteral("1.1")), Task({1, 1, 2}, 3, QStringLiteral("1.2")),
                   Task({1, 2}, 4, QStringLiteral("2")), Task({1, 2, 1}, 5, QStringLiteral("2.1"))});
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    w->TheWhereAmIStringValue = QStringLiteral("M");
    w->F1Book1(2)->setVisible(true);
    PosteBuildUp& buildUp = w->BuildUp();
    const auto click = [&](const char* key) {
        Tree(*w).SetSelectedItem(QString::fromLatin1(key));
        w->Tree().PlaceSheetOnRead = true;
        w->Tree().ReadInformation(false);
    };
    struct Case {
        const char* key;
        QString opened;
    };
    const Case cases[] = {
        {"1A", TaskIndex({1, 1, 1})},
        {"5A", TaskIndex({1, 2, 1})},
        {"0A", TaskIndex({1, 1, 1})},
        {"4A", TaskIndex({1, 2, 1})},
    };
    for (const Case& c : cases) {
        click(c.key);
        EXPECT_EQ(w->State().TaskCurrentlyOpen, c.opened) << c.key;
        EXPECT_EQ(CurrentSlot().OpenMinuteTaskKeys, c.opened) << c.key;
        EXPECT_FALSE(w->Tree().PlaceSheetOnRead);
    }
    const int loads = buildUp.SheetLoads;
    const int closes = buildUp.SheetCloses;
    click("5A");
    EXPECT_EQ(buildUp.SheetLoads, loads);
    EXPECT_EQ(buildUp.SheetCloses, closes + 1);
    EXPECT_EQ(w->State().TaskCurrentlyOpen, TaskIndex({1, 2, 1}));
    EXPECT_EQ(w->Tree().GetFirstMinuteInDevis(), TaskIndex({1, 1, 1}));

    // The window's own opening, on a branch, goes to the nearest sheet and shows it.
    Tree(*w).SetSelectedItem(QStringLiteral("1A"));
    w->Tree().OpenTask();
    EXPECT_EQ(w->State().TaskCurrentlyOpen, TaskIndex({1, 1, 1}));
    EXPECT_FALSE(w->State().OpeningTask);
    EXPECT_FALSE(w->F1Book1(0)->isVisibleTo(w));
}

// The end of a long tree operation gives the windows, the bill cursor and the price state back.
TEST_F(TreeFixture, TheEndOfALongTreeOperationGivesTheWindowBack) {
    Poste* w = OpenTasks({Task({1}, 0, QString()), Task({1, 1}, 1, QStringLiteral("1")),
                          Task({1, 2}, 2, QStringLiteral("2"))});
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    sheet::Workbook& bill = Bill(*w);
    w->Tree().TreeOpSheet = 1;
    w->Tree().TreeOpRow = 5;
    w->Tree().TreeOpColumn = 3;
    bill.SetSheet(2);
    w->State().RunningRecall = true;
    LongOperationRunning = true;
    w->GlobalPVIsWrong = true;
    Tree(*w).setEnabled(false);

    w->Tree().EndTreeOperation();

    EXPECT_EQ(bill.Sheet(), 1);
    EXPECT_EQ(bill.Row(1), 5);
    EXPECT_EQ(bill.Col(1), 3);
    EXPECT_FALSE(w->State().RunningRecall);
    EXPECT_FALSE(LongOperationRunning);
    EXPECT_TRUE(Tree(*w).isEnabled());
    EXPECT_EQ(bill.NumberSRC(1, 1, 13), -1);
    // The tree follows the bill row put back.
    EXPECT_EQ(Tree(*w).SelectedItem(), QStringLiteral("2A"));
}

} // namespace
