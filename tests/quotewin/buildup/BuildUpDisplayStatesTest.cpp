// Which lines fold under a carrier while kinds are shown as columns: the run rule on the lines of
// one task, and the pass over the quotation's lines that writes the states, gives up empty folded
// lines of the open task and numbers its lines again; the grouped display switched on and off.
#include "tests/quotewin/buildup/BuildUpDisplayFixture.h"

#include "core/Globals.h"
#include "quotewin/buildup/FoldRuns.h"
#include "quotewin/buildup/PosteBuildUpCommands.h"

namespace {

using testsupport::BuildUpDisplayFixture;
using namespace BuildUpFields;

// Supply kinds 1, 2, 3 and 5 and labour kinds 2, 4 and 5 have blocks.
const FoldRuns::KindsInCols kShown = {{{1, 2, 3, 5, 0, 0, 0, 0, 0, 0}, {2, 4, 5, 0, 0, 0, 0, 0, 0, 0}}};

FoldRuns::Line L(int number, const QString& description, double quantity, int supply, int labour,
                 bool values = true) {
    FoldRuns::Line l;
    l.number = number;
    l.texts = {description, QStringLiteral("m"), QStringLiteral("Fab"), QStringLiteral("Fam"), QStringLiteral("R1")};
    l.quantity = quantity;
    l.supply = supply;
    l.labour = labour;
    l.carriesValues = values;
    return l;
}
// A line whose five texts are empty.
FoldRuns::Line Blank(int number, int supply, bool values = true) {
    FoldRuns::Line l = L(number, {}, 0, supply, 0, values);
    l.texts = {};
    return l;
}

TEST(FoldRunsTest, RunsOfLinesThatDifferOnlyByTheirKinds) {
    const QString t = QStringLiteral("Tube");
    struct Case {
        const char* name;
        std::vector<FoldRuns::Line> lines;
        bool deleteEmpty;
        std::vector<int> states;
        std::vector<int32_t> deleted;
    };
    const Case cases[] = {
        {"three supply kinds, all shown", {L(0, {}, 0, 0, 0), L(1, t, 2, 1, 0), L(2, t, 2, 2, 0), L(3, t, 2, 3, 0)}, false,
         {0, 1, 2, 2}, {}},
        {"a kind used again starts a new run", {L(1, t, 2, 1, 0), L(2, t, 2, 2, 0), L(3, t, 2, 1, 0)}, false,
         {1, 2, 0}, {}},
        {"a labour kind without a block", {L(1, t, 2, 1, 7), L(2, t, 2, 2, 7)}, false, {0, 0}, {}},
        {"a labour list's entry 0 keeps a line without labour out",
         {L(1, t, 1, 1, 5), L(2, t, 1, 2, 4), L(3, t, 1, 3, 0)}, false, {1, 2, 0}, {}},
        {"the first line's labour kind is not counted", {L(1, t, 1, 1, 5), L(2, t, 1, 0, 5)}, false, {1, 2}, {}},
        {"texts compared without regard to case",
         {L(1, t, 1, 1, 0), L(2, QStringLiteral("TUBE"), 1, 2, 0)}, false, {1, 2}, {}},
        {"another quantity", {L(1, t, 1, 1, 0), L(2, t, 1.5, 2, 0)}, false, {0, 0}, {}},
        {"a supply kind without a block", {L(1, t, 1, 1, 0), L(2, t, 1, 4, 0)}, false, {0, 0}, {}},
        {"no kind at all", {L(1, t, 1, 1, 0), L(2, t, 1, 0, 0)}, false, {0, 0}, {}},
        {"an empty first line folds under the header", {Blank(0, 0), Blank(1, 1)}, false, {1, 2}, {}},
        {"an empty first line is never given up", {Blank(0, 0), Blank(1, 1, false)}, true, {1, 2}, {}},
        {"lines from 10000 on keep 0",
         {L(1, t, 1, 1, 0), L(2, t, 1, 2, 0), L(10000, t, 1, 3, 0), L(10001, t, 1, 5, 0)}, false, {1, 2, 0, 0}, {}},
        {"a folded line without values, kept in the whole quotation",
         {L(1, t, 1, 1, 0), L(2, t, 1, 2, 0, false), L(3, t, 1, 3, 0)}, false, {1, 2, 2}, {}},
        {"a folded line without values, given up in one task",
         {L(1, t, 1, 1, 0), L(2, t, 1, 2, 0, false), L(3, t, 1, 3, 0)}, true, {1, 0, 2}, {2}},
        {"a given-up line's kind stays used",
         {L(1, t, 1, 1, 0), L(2, t, 1, 2, 0, false), L(3, t, 1, 2, 0)}, true, {0, 0, 0}, {2}},
        {"the walk ends at a gap after a line given up",
         {L(1, t, 1, 1, 0), L(2, t, 1, 2, 0, false), L(4, t, 1, 3, 0)}, true, {0, 0, 0}, {2}},
        {"a carrier already folded stays folded",
         {L(1, t, 1, 1, 0), L(2, t, 1, 2, 0), L(3, t, 1, 3, 0), L(4, t, 1, 5, 0)}, false, {1, 2, 2, 2}, {}},
    };
    for (const Case& c : cases) {
        const FoldRuns::Result r = FoldRuns::Detect(c.lines, kShown, c.deleteEmpty);
        std::vector<int> states(r.states.begin(), r.states.end());
        EXPECT_EQ(states, c.states) << c.name;
        EXPECT_EQ(r.deleted, c.deleted) << c.name;
    }
}

class BuildUpDisplayStatesTest : public BuildUpDisplayFixture {
protected:
    static int State(Poste* w, int task, int line) {
        return Stored(w, task, line, QStringLiteral("EncodingFreeNumField")).toInt();
    }
    static Fields Kind(int supply, double price) {
        return {{QStringLiteral("SupplyKind"), supply}, {QStringLiteral("PricePerUnit"), price}};
    }
};

// The open task's empty folded lines go and its lines follow each other again; the quotation-wide
// pass marks the same lines and deletes nothing; the count stays in the status bar.
TEST_F(BuildUpDisplayStatesTest, TheOpenTaskLosesItsEmptyFoldedLinesTheQuotationKeepsThem) {
    Poste* w = OpenTask({Kind(1, 10), Kind(2, 0), Kind(3, 4), {{QStringLiteral("Description"), QStringLiteral("Autre")}},
                         Kind(5, 0)});
    ASSERT_NE(w, nullptr);
    // The same run in task 2 as well, which the one-task pass does not touch.
    const db::DatabasePtr& d = w->State().MinuteObjectDatabase;
    d->Execute(QStringLiteral("UPDATE Minute SET Description = 'Dalle', Quantity = 1, SupplyKind = 1, PricePerUnit = 3 "
                              "WHERE TaskIndex = ? AND LineNumber = 1"),
               {Key(2)});
    d->Execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Quantity, SupplyKind, PricePerUnit) "
                              "VALUES (?, 2, 'Dalle', 1, 2, 0)"),
               {Key(2)});
    KindsAsColumns(w, {1, 2, 3, 5}, {});
    ASSERT_TRUE(w->State().ThereAreRowInColsShown);
    // Line 2 (kind 2, nothing in it) went; line 3 took its place under the carrier.
    EXPECT_EQ(LinesOf(w, 1, QStringLiteral("SupplyKind")),
              (QStringList{QStringLiteral("0:0"), QStringLiteral("1:1"), QStringLiteral("2:3"), QStringLiteral("3:0"),
                           QStringLiteral("4:5")}));
    EXPECT_EQ(State(w, 1, 1), 1);
    EXPECT_EQ(State(w, 1, 2), 2);
    EXPECT_EQ(State(w, 1, 3), 0);
    // Line 4 (kind 5, empty) follows "Autre": it starts a run of its own and stays.
    EXPECT_EQ(State(w, 1, 4), 0);
    EXPECT_EQ(main_->StatusText(1), QStringLiteral("Lignes vides supprimées des lignes en colonnes : 1"));
    EXPECT_EQ(LineNumbers(w, 2), (std::vector<int>{0, 1, 2}));
    const sheet::Workbook& book = Sheet(w);
    EXPECT_EQ(book.TextSRC(1, RowOf(w, 1, 1), w->BuildUp().TheMarkerCol), QStringLiteral("C"));
    EXPECT_FALSE(book.Layout().IsRowVisible(RowOf(w, 1, 2)));

    // The whole quotation: task 2's empty line is marked, never deleted.
    w->BuildUp().DefineIfRowsShouldBeShown(false);
    EXPECT_EQ(LineNumbers(w, 2), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(State(w, 2, 1), 1);
    EXPECT_EQ(State(w, 2, 2), 2);
    EXPECT_EQ(State(w, 1, 1), 1);
}

// Without kinds as columns nothing is computed, not even the reset.
TEST_F(BuildUpDisplayStatesTest, NothingWithoutKindsAsColumns) {
    Poste* w = OpenTask({Kind(1, 10), Kind(2, 4)});
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(w->State().ThereAreRowInColsShown);
    w->State().MinuteObjectDatabase->Execute(QStringLiteral("UPDATE Minute SET EncodingFreeNumField = 2"));
    w->BuildUp().DefineIfRowsShouldBeShown(true);
    w->BuildUp().DefineIfRowsShouldBeShown(false);
    EXPECT_EQ(State(w, 1, 1), 2);
    EXPECT_EQ(State(w, 2, 1), 2);
}

// The status text, the main window's timer and the windows come back as they were, also when the
// database refuses the pass; a refused write leaves every state at 0 and deletes nothing.
TEST_F(BuildUpDisplayStatesTest, TheStatusTheTimerAndTheWindowsComeBackOnEveryWayOut) {
    Poste* w = OpenTask({Kind(1, 10), Kind(2, 4), Kind(3, 2)});
    ASSERT_NE(w, nullptr);
    KindsAsColumns(w, {1, 2, 3}, {});
    ASSERT_EQ(State(w, 1, 2), 2);
    const auto before = [&] {
        main_->SetStatusText(1, QStringLiteral("avant"));
        main_->SetTimer1Enabled(true);
    };
    const auto expectBack = [&](const char* how) {
        EXPECT_EQ(main_->StatusText(1), QStringLiteral("avant")) << how;
        EXPECT_TRUE(main_->Timer1Enabled()) << how;
        ExpectWindowsBack(w);
    };
    RefuseUpdates(w, QStringLiteral("NEW.EncodingFreeNumField = 2"));
    before();
    w->BuildUp().DefineIfRowsShouldBeShown(true);
    expectBack("a state refused");
    EXPECT_EQ(State(w, 1, 1), 0);
    EXPECT_EQ(State(w, 1, 2), 0);
    EXPECT_EQ(LineNumbers(w, 1), (std::vector<int>{0, 1, 2, 3}));
    AcceptUpdates(w);

    RefuseUpdates(w, QStringLiteral("1"));
    before();
    EXPECT_THROW(w->BuildUp().DefineIfRowsShouldBeShown(true), basic::Error);
    expectBack("the reset refused");
    AcceptUpdates(w);

    before();
    w->BuildUp().DefineIfRowsShouldBeShown(true);
    expectBack("a pass that deleted nothing");
    EXPECT_EQ(State(w, 1, 2), 2);
}

// The detail of the print groups hidden and shown again: the cursor stays on its line or the
// nearest row shown above it, and the tool follows.
TEST_F(BuildUpDisplayStatesTest, TheGroupsDetailHiddenAndShownKeepsTheCursorsLine) {
    const Fields first = {{QStringLiteral("FreeField"), QStringLiteral("  F       ")}};
    const Fields member = {{QStringLiteral("FreeField"), QStringLiteral("  G       ")}};
    Poste* w = OpenTask({{}, first, member, member, {}});
    ASSERT_NE(w, nullptr);
    PosteBuildUp& b = w->BuildUp();
    sheet::Workbook& book = Sheet(w);
    CursorOn(w, 3);
    book.Display().SetTopLeft(1, 5);
    b.TheRowsAreShownGrouped = true;
    b.Commands().ShowTheRowsGrouped();
    EXPECT_FALSE(book.Layout().IsRowVisible(RowOf(w, 1, 3)));
    EXPECT_EQ(book.Row(), RowOf(w, 1, 2));
    EXPECT_EQ(book.Display().View().leftCol, 5);
    EXPECT_EQ(Tool(QStringLiteral("ID_Masquerledétaildesgroupes")).State(), 1);

    // Grouping asks to show the groups first: answered Yes, the detail comes back, nothing is
    // grouped and the cursor stays on its line.
    CursorOn(w, 5);
    ui::TestScript::Answer(ui::vbYes);
    Click(QStringLiteral("ID_Grouperàl'impression"));
    EXPECT_FALSE(b.TheRowsAreShownGrouped);
    EXPECT_TRUE(book.Layout().IsRowVisible(RowOf(w, 1, 3)));
    EXPECT_EQ(book.Row(), RowOf(w, 1, 5));
    EXPECT_EQ(Tool(QStringLiteral("ID_Masquerledétaildesgroupes")).State(), 0);
    EXPECT_EQ(Text(w, 5, "FreeField").trimmed(), QString());
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{
                              {QStringLiteral("Déployez les groupes SVP pour utiliser cette fonction.\r\rDéployer "
                                              "maintenant ?"),
                               QStringLiteral("Les groupes ne sont pas affichés")}}));
}

} // namespace
