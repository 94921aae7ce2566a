// The pickers of a part of the quotation: the branch of the nomenclature in the main toolbar's list
// tool, and the scope of a request; their reading of task indexes.
#include "tests/quotewin/tree/TreeFixture.h"

#include "platform/basic/TestClock.h"
#include "platform/db/Database.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/Modal.h"
#include "platform/ui/controls/Outline.h"
#include "quotewin/tree/Poste2.h"
#include "quotewin/tree/PosteTree.h"
#include "quotewin/tree/SelectTree.h"

namespace {

using testsupport::QuotationTask;
using testsupport::TaskIndex;
using ui::TestScript;

class PickersTest : public testsupport::TreeFixture {
protected:
    // A total over two chapters, the second an option; tasks forced, priced by their total and
    // optional, and a designation of two lines.
    Poste* OpenPickers() {
        std::vector<QuotationTask> tasks = {
            Task({1}, 0, QStringLiteral("Total")),
            Task({1, 1}, 1, QStringLiteral("1")),
            Task({1, 1, 1}, 2, QStringLiteral("1.1")),
            Task({1, 1, 2}, 3, QStringLiteral("1.2")),
            Task({1, 2}, 4, QStringLiteral("2")),
            Task({1, 2, 1}, 5, QStringLiteral("2.1")),
            Task({1, 3}, 6, QStringLiteral("3")),
        };
        tasks[0].thirdLines = QStringLiteral("Devis\nprincipal");
        tasks[2].thirdLines = QStringLiteral("Maçonnerie générale des murs");
        tasks[2].memo = testsupport::DescriptionMemo({QStringLiteral("Maçonnerie générale des murs")});
        tasks[3].forcedMode = true;
        tasks[4].isAnOption = 1;
        tasks[5].byTotal = true;
        tasks[6].isAnOption = 3;
        return Shown(OpenTasks(tasks, QStringLiteral("Choix")));
    }
    // The branch picker as the list tool opens it.
    void DropDown() {
        bool cancel = false;
        main_->ToolBarsComboDropDown(main_->SSToolBarsMDIZX->Tools(QStringLiteral("ID_SelectTheTree")), cancel);
    }
    static void Tick() { basic::TestClock::Active()->Advance(300); }
    QStringList ToolList() { return main_->SSToolBarsMDIZX->Tools(QStringLiteral("ID_SelectTheTree")).List(); }
};

struct DecCase {
    const char* text;
    int value;
};

TEST_F(PickersTest, PairsAndDepthsOfTaskIndexes) {
    const std::vector<DecCase> pairs = {{"00", 0},  {"FE", 254}, {"FF", 255}, {"A", 10},  {"Aa", 160},
                                        {"0F", 15}, {"1A", 26},  {"", 0},     {"zz", 0},  {"G1", 1}};
    for (const DecCase& c : pairs)
        EXPECT_EQ(SelectTree::Dec(QString::fromLatin1(c.text)), c.value) << c.text;
    const std::vector<DecCase> depths = {
        {"0100000000000000", 1}, {"0101000000000000", 2}, {"0102030000000000", 3}, {"01020304050607FE", 8},
        {"0102FF0300000000", 2}, {"FF00000000000000", 0}, {"0101010101010101", 8}, {"0001000000000000", 0},
    };
    for (const DecCase& c : depths)
        EXPECT_EQ(SelectTree::GetIndexDepth(QString::fromLatin1(c.text)), c.value) << c.text;
}

// The tree is built on the timer's first tick, the buttons and the close box held back until then;
// each task shows the picture of its kind, and its text its item code and designation.
TEST_F(PickersTest, TheBranchTreeIsBuiltWithThePicturesOfEachTaskKind) {
    Poste* w = OpenPickers();
    ASSERT_NE(w, nullptr);
    TestScript::AnswerFormAs<SelectTree>([&](SelectTree& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Sélection à prendre en compte pour la nomenclature"));
        EXPECT_FALSE(d.TreeView1->isVisible());
        for (ui::CommandButton* b : {d.Command1, d.Command2, d.Command3})
            EXPECT_FALSE(b->isEnabled());
        d.close();
        EXPECT_TRUE(d.isVisible()) << "the close box does nothing while the tree is built";
        Tick();
        EXPECT_TRUE(d.TreeView1->isVisible());
        for (ui::CommandButton* b : {d.Command1, d.Command2, d.Command3})
            EXPECT_TRUE(b->isEnabled());
        ui::TreeView& tree = *d.TreeView1;
        EXPECT_EQ(tree.Count(), 7);
        EXPECT_EQ(tree.Text(QStringLiteral("0A")), QStringLiteral("Total [Devis principal]"));
        EXPECT_EQ(tree.Text(QStringLiteral("2A")), QStringLiteral("1.1 [Maçonnerie générale des murs]"));
        EXPECT_EQ(tree.Parent(QStringLiteral("5A")), QStringLiteral("4A"));
        struct Pictures {
            const char* key;
            int image, selected, expanded;
        };
        for (const Pictures& p : std::vector<Pictures>{{"0A", PosteTree::PicBranch, PosteTree::PicBranchOpen,
                                                        PosteTree::PicBranchOpen},
                                                       {"1A", PosteTree::PicBranch, PosteTree::PicBranchOpen,
                                                        PosteTree::PicBranchOpen},
                                                       {"2A", PosteTree::PicTask, PosteTree::PicTaskSelected, 0},
                                                       {"3A", PosteTree::PicForced, PosteTree::PicForced, 0},
                                                       {"4A", PosteTree::PicOptionBranch, PosteTree::PicOption,
                                                        PosteTree::PicOptionBranchOpen},
                                                       {"5A", PosteTree::PicByTotal, PosteTree::PicByTotal, 0},
                                                       {"6A", PosteTree::PicOption, PosteTree::PicOption, 0}}) {
            const QString key = QString::fromLatin1(p.key);
            EXPECT_EQ(tree.Image(key), p.image) << p.key;
            EXPECT_EQ(tree.SelectedImage(key), p.selected) << p.key;
            EXPECT_EQ(tree.ExpandedImage(key), p.expanded) << p.key;
        }
        // "&Déployer tout" opens what the user folded.
        tree.SetExpanded(QStringLiteral("1A"), false);
        tree.SetExpanded(QStringLiteral("4A"), false);
        d.Command3_Click();
        EXPECT_TRUE(tree.Expanded(QStringLiteral("1A")));
        EXPECT_TRUE(tree.Expanded(QStringLiteral("4A")));
        EXPECT_TRUE(tree.isEnabled());
        d.Command2_Click();
    });
    DropDown();
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_EQ(w->State().TheNomTreeSelector, QString()) << "cancelled: nothing chosen";
}

// "&Ok" on a task keeps its index and names it in the list tool; on the total the whole quotation;
// no selection is refused. The list tool compares with the choice before.
TEST_F(PickersTest, OkWritesTheChoiceIntoTheListToolAndTheNomenclature) {
    Poste* w = OpenPickers();
    ASSERT_NE(w, nullptr);
    const sheet::Workbook& bill = Bill(*w);
    const QString code = bill.TextSRC(1, 5, 1);
    const QString designation = bill.TextSRC(1, 5, 2);
    ASSERT_GT(designation.size(), 15);
    TestScript::AnswerFormAs<SelectTree>([&](SelectTree& d) {
        Tick();
        d.TreeView1->SetSelectedItem(QStringLiteral("2A"));
        d.Command1_Click();
        EXPECT_FALSE(d.isVisible());
    });
    DropDown();
    EXPECT_EQ(w->State().TheNomTreeSelector, TaskIndex({1, 1, 1}));
    EXPECT_EQ(ToolList(), QStringList{QStringLiteral("Poste : ") + code + QStringLiteral(" [") + designation.left(12) +
                                      QStringLiteral("...]")});
    EXPECT_EQ(main_->SSToolBarsMDIZX->Tools(QStringLiteral("ID_SelectTheTree")).ListIndex(), 0);

    // The root: the whole quotation; the choice before is kept for the list's comparison.
    TestScript::AnswerFormAs<SelectTree>([&](SelectTree& d) {
        Tick();
        d.TreeView1->SetSelectedItem(QStringLiteral("0A"));
        d.Command1_Click();
    });
    DropDown();
    EXPECT_EQ(main_->PreviousNomTreeSelector, TaskIndex({1, 1, 1}));
    EXPECT_EQ(w->State().TheNomTreeSelector, QString());
    EXPECT_EQ(ToolList(), QStringList{QStringLiteral("Devis complet")});

    // Nothing selected: refused, the choice as it was.
    w->State().TheNomTreeSelector = TaskIndex({1, 2});
    TestScript::AnswerFormAs<SelectTree>([&](SelectTree& d) {
        Tick();
        d.TreeView1->SetSelectedItem(QString());
        d.Command1_Click();
        EXPECT_FALSE(d.isVisible());
    });
    TestScript::Answer(ui::vbOK);
    DropDown();
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{QStringLiteral("Sélection impossible !")});
    EXPECT_EQ(w->State().TheNomTreeSelector, TaskIndex({1, 2}));
    EXPECT_EQ(ToolList(), QStringList{QStringLiteral("Devis complet")});

    // While the windows are locked the list opens on nothing.
    TestScript::ClearLog();
    WindowsLocked = true;
    DropDown();
    WindowsLocked = false;
    EXPECT_TRUE(TestScript::Log().empty()) << testsupport::ScriptLog();
}

// Rows parked beyond the tasks stay out of the tree; positions that break the tree are a damaged
// table, told with the error's description, and nothing is chosen.
TEST_F(PickersTest, ParkedRowsStayOutAndADamagedTableIsTold) {
    Poste* w = OpenPickers();
    ASSERT_NE(w, nullptr);
    w->State().WPRObject->Execute(QStringLiteral("UPDATE WordProc SET WPRPosOnScreen = 20001 WHERE WPRIndex = ?"),
                                  {TaskIndex({1, 3})});
    TestScript::AnswerFormAs<SelectTree>([&](SelectTree& d) {
        Tick();
        EXPECT_EQ(d.TreeView1->Count(), 6);
        EXPECT_FALSE(d.TreeView1->Exists(QStringLiteral("20001A")));
        d.Command2_Click();
    });
    DropDown();

    // A task placed before the chapter it belongs to.
    w->State().WPRObject->Execute(QStringLiteral("UPDATE WordProc SET WPRPosOnScreen = 0 WHERE WPRIndex = ?"),
                                  {TaskIndex({1})});
    w->State().WPRObject->Execute(QStringLiteral("UPDATE WordProc SET WPRPosOnScreen = 1 WHERE WPRIndex = ?"),
                                  {TaskIndex({1, 1, 1})});
    w->State().WPRObject->Execute(QStringLiteral("UPDATE WordProc SET WPRPosOnScreen = 2 WHERE WPRIndex = ?"),
                                  {TaskIndex({1, 1})});
    w->State().TheNomTreeSelector = TaskIndex({1, 2});
    TestScript::ClearLog();
    TestScript::AnswerFormAs<SelectTree>([&](SelectTree& d) {
        Tick();
        EXPECT_FALSE(d.isVisible());
    });
    TestScript::Answer(ui::vbOK);
    DropDown();
    const auto messages = TestScript::Messages();
    ASSERT_EQ(messages.size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(messages[0].text, QStringLiteral("Votre fichier est endommagé. Réindexez le SVP !\r\n\r\n"
                                               "Mauvaise mise en retrait du plan"));
    EXPECT_EQ(messages[0].title.value_or(QString()), QStringLiteral("ERREUR"));
    EXPECT_EQ(w->State().TheNomTreeSelector, TaskIndex({1, 2}));
}

// A quotation of more tasks than the tree takes: it shows the first 20,000 in screen order and the
// choice still works on the last of them.
TEST_F(PickersTest, TheTreeStopsAtItsMostNodes) {
    Poste* w = OpenPickers();
    ASSERT_NE(w, nullptr);
    // 101 chapters after the opened ones, each of 199 tasks, in screen order after them.
    w->State().WPRObject->Execute(QStringLiteral(
        "INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel) "
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 20199) "
        "SELECT CASE WHEN i % 200 = 0 THEN printf('01%02X000000000000', 4 + i / 200) "
        "ELSE printf('01%02X%02X0000000000', 4 + i / 200, i % 200) END, 7 + i, printf('n%d', i) FROM n"));
    TestScript::AnswerFormAs<SelectTree>([&](SelectTree& d) {
        Tick();
        ui::TreeView& tree = *d.TreeView1;
        EXPECT_EQ(tree.Count(), SelectTree::kMostNodes);
        EXPECT_TRUE(tree.Exists(QStringLiteral("19999A")));
        EXPECT_FALSE(tree.Exists(QStringLiteral("20000A")));
        EXPECT_EQ(tree.Parent(QStringLiteral("19999A")), QStringLiteral("19807A"));
        EXPECT_TRUE(d.Command1->isEnabled());
        d.Command2_Click();
    });
    DropDown();
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
}

struct ScopeCase {
    int item;
    QString index;
    QString scope;
};

// The scope picker of a request answers the task's index and the scope's text; a cancel leaves
// the answer empty; positions that do not follow each other are a damaged file.
TEST_F(PickersTest, TheRequestScopeAnswersEachKindOfChoice) {
    Poste* w = OpenPickers();
    ASSERT_NE(w, nullptr);
    const auto show = [&](const std::function<void(Poste2&)>& act, const QString& caption = QString(),
                          std::initializer_list<int> answers = {}) {
        DialogText1.clear();
        DialogText2.clear();
        DialogText4 = QStringLiteral("MODIFAUTO");
        DialogText7 = caption;
        ModifAutoQuotationPath = CurrentSlot().QuotationFilePaths;
        TestScript::AnswerFormAs<Poste2>(act);
        for (int b : answers)
            TestScript::Answer(b);
        Poste2 dialog(w);
        ui::ShowModal(dialog, *w);
        DialogText4.clear();
    };
    const std::vector<ScopeCase> cases = {
        {0, TaskIndex({1}), QStringLiteral("Total [Devis ] [Devis complet]")},
        {1, TaskIndex({1, 1}), QStringLiteral("1 [ ] [Branche]")},
        {2, TaskIndex({1, 1, 1}), QStringLiteral("1.1 [Maçonnerie générale des murs ] [Minute]")},
        {6, TaskIndex({1, 3}), QStringLiteral("3 [ ] [Minute]")},
    };
    for (const ScopeCase& c : cases) {
        SCOPED_TRACE(c.item);
        show([&](Poste2& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Portée des requêtes"));
            ASSERT_EQ(d.Outline->ListCount(), 7);
            EXPECT_EQ(d.Outline->ListIndex(), 0);
            EXPECT_EQ(d.Outline->Indent(2), 3);
            d.Outline->SetListIndex(c.item);
            d.Command1_Click();
        });
        EXPECT_EQ(DialogText1, c.index);
        EXPECT_EQ(DialogText2, c.scope);
    }
    // Enter chooses, Escape and "&Annuler" choose nothing; the caption may come from the caller.
    show(
        [](Poste2& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Portée de la requête 3"));
            d.Outline->SetListIndex(4);
            int key = 13;
            emit d.Outline->KeyPress(key);
        },
        QStringLiteral("Portée de la requête 3"));
    EXPECT_EQ(DialogText1, TaskIndex({1, 2}));
    for (int cancel = 0; cancel < 2; ++cancel) {
        show([&](Poste2& d) {
            d.Outline->SetListIndex(3);
            if (cancel) {
                d.Command2_Click();
            } else {
                int key = 27;
                emit d.Outline->KeyPress(key);
            }
        });
        EXPECT_EQ(DialogText1, QString()) << cancel;
    }
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();

    w->State().WPRObject->Execute(QStringLiteral("UPDATE WordProc SET WPRPosOnScreen = 9 WHERE WPRIndex = ?"),
                                  {TaskIndex({1, 2, 1})});
    show(
        [](Poste2& d) {
            d.Outline->SetListIndex(5);
            d.Command1_Click();
            EXPECT_FALSE(d.isVisible());
        },
        QString(), {ui::vbOK});
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{QStringLiteral("Base source probablement endommagée")});
    EXPECT_EQ(DialogText1, QString());
}

} // namespace
