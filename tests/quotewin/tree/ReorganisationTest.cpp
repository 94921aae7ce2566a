#include "tests/quotewin/tree/ReorgFixture.h"

#include "platform/db/Connection.h"

#include <sqlite3.h>

namespace {

using testsupport::ReorgFixture;

const QString kValidate = QStringLiteral("Voulez-vous valider vos modifications ?");
const QString kTooDeep =
    QStringLiteral("Attention - Vous avez dépassé les 8 niveaux. Les postes se trouvant sur les niveaux "
                   "supplémentaires seront placés au niveaux le plus bas");
const QString kLimit =
    QStringLiteral("Il est impossible de créer plus\rde 253 sous-postes au sein d'un poste !");

class ReorganisationTest : public ReorgFixture {
protected:
    // What leaving with Yes must leave in every case: the quotation modified and reindexed, its
    // bill rows and tree in step with the tasks, no transaction open.
    void ExpectWritten(Poste& w) {
        EXPECT_EQ(w.TheWhereAmIStringValue, QStringLiteral("A"));
        EXPECT_NE(w.State().NeedToSave, 0);
        EXPECT_FALSE(w.MyWorkspace()->InTransaction());
        EXPECT_TRUE(w.CommandJournal().end() != std::find(w.CommandJournal().begin(),
                                                          w.CommandJournal().end(),
                                                          QStringLiteral("ReindexCurrentFile(true)")));
        EXPECT_FALSE(w.Tree().Reorganisation().InReorganisation);
        ExpectConsistent(w, false);
    }
    // Makes the window's connection refuse one kind of write of the reorganisation, as a full
    // disk would, by a trigger the program's own statements cannot create.
    static void Refuse(Poste& w, const QString& when) {
        sqlite3* raw = w.State().WPRObject->Conn()->Handle();
        const QByteArray sql = (QStringLiteral("CREATE TEMP TRIGGER Refuse ") + when +
                                QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'disque plein'); END"))
                                   .toUtf8();
        ASSERT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(raw);
    }
    static void Accept(Poste& w) {
        sqlite3_exec(w.State().WPRObject->Conn()->Handle(), "DROP TRIGGER Refuse", nullptr, nullptr, nullptr);
    }
};

// Leaving the view without a move asks nothing and writes nothing; after moves, No leaves both
// tables exactly as they were and the standard tree as it was.
TEST_F(ReorganisationTest, LeavingWithoutAMoveOrWithNoWritesNothing) {
    Poste* w = OpenKinds({"X", "  X.1", "Y", "Z", "  Z.1"});
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    const QStringList tables = Tables(*w);
    const QString outline = Outline(*w);
    const int needToSave = w->State().NeedToSave;
    EnterReorganisation();
    LeaveReorganisation();
    EXPECT_TRUE(testsupport::NoMessageShown());
    EXPECT_EQ(Tables(*w), tables);
    EXPECT_EQ(Outline(*w), outline);

    EnterReorganisation();
    DragOnto(*w, QStringLiteral("1A"), QStringLiteral("4A"), SameLevel);
    DragOnto(*w, QStringLiteral("3A"), QStringLiteral("2A"), NextLevel, {ui::vbOK});
    LeaveReorganisation({ui::vbNo});
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              (QStringList{QStringLiteral("Voulez-vous détruire la minute : X.1 [] ?"), kValidate}));
    const ui::DialogRecord* question = ui::TestScript::FindMessage(kValidate);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->title, QStringLiteral("Valider ?"));
    EXPECT_EQ(Tables(*w), tables);
    EXPECT_EQ(Outline(*w), outline);
    EXPECT_EQ(Tree(*w).Text(QStringLiteral("2A")), QStringLiteral("X.1"));
    EXPECT_EQ(w->State().NeedToSave, needToSave);
    EXPECT_FALSE(w->MyWorkspace()->InTransaction());
}

// The last of three top-level tasks moved to the first place: the three take the pairs 01, 02 and
// 03 in their new order, and their sub-tasks, build-up lines and positions follow them.
TEST_F(ReorganisationTest, TheLastOfThreeTasksMovedFirstTakesPairOne) {
    Poste* w = OpenKinds({"X", "  X.1", "Y", "Z", "  Z.1", "  Z.2"});
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    EnterReorganisation();
    DragOnto(*w, QStringLiteral("1A"), QStringLiteral("4A"), SameLevel);
    DragOnto(*w, QStringLiteral("3A"), QStringLiteral("1A"), SameLevel);
    LeaveReorganisation({ui::vbYes});
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{kValidate});
    EXPECT_EQ(Rows(*w),
              (QStringList{"0100000000000000|0|0|", "0101000000000000|1|0|Z", "0101010000000000|2|0|Z.1",
                           "0101020000000000|3|0|Z.2", "0102000000000000|4|0|X", "0102010000000000|5|0|X.1",
                           "0103000000000000|6|0|Y"}));
    EXPECT_EQ(Lines(*w),
              (QStringList{"0101010000000000|0|Z.1", "0101010000000000|1|", "0101010000000000|2|Z.1 ligne",
                           "0101020000000000|0|Z.2", "0101020000000000|1|", "0101020000000000|2|Z.2 ligne",
                           "0102010000000000|0|X.1", "0102010000000000|1|", "0102010000000000|2|X.1 ligne",
                           "0103000000000000|0|Y", "0103000000000000|1|", "0103000000000000|2|Y ligne"}));
    ExpectWritten(*w);
}

// A table of rearrangements validated: the indexes closed up under each parent, the positions in
// the new order, the option marks, the build-up lines with their tasks, and the lines of a task
// that received sub-tasks gone.
TEST_F(ReorganisationTest, AValidatedRearrangementRewritesIndexesPositionsOptionsAndLines) {
    struct Drop {
        const char* from;
        const char* onto;
        Move where;
        std::vector<int> answers;
    };
    struct Case {
        const char* name;
        QStringList tasks;
        std::map<QString, Kind> kinds;
        std::vector<Drop> drops;
        QStringList leaving;
        QStringList rows;
        QStringList lines;
    };
    const Case cases[] = {
        {"a branch under another",
         {"A", "  A.1", "B", "  B.1", "  B.2"},
         {},
         {{"3A", "1A", NextLevel, {}}},
         {kValidate},
         {"0100000000000000|0|0|", "0101000000000000|1|0|A", "0101010000000000|2|0|A.1",
          "0101020000000000|3|0|B", "0101020100000000|4|0|B.1", "0101020200000000|5|0|B.2"},
         {"0101010000000000|0|A.1", "0101010000000000|1|", "0101010000000000|2|A.1 ligne",
          "0101020100000000|0|B.1", "0101020100000000|1|", "0101020100000000|2|B.1 ligne",
          "0101020200000000|0|B.2", "0101020200000000|1|", "0101020200000000|2|B.2 ligne"}},
        // Below the eighth level a task goes beside its parent, the deepest task staying a task
        // with its lines; each such task is told once.
        {"a branch moved to the ninth level",
         {"L1", "  L2", "    L3", "      L4", "        L5", "          L6", "            L7", "X", "  X.1"},
         {},
         {{"8A", "7A", NextLevel, {ui::vbOK}}},
         {QStringLiteral("Voulez-vous détruire la minute : L7 [] ?"), kTooDeep, kTooDeep, kValidate},
         {"0100000000000000|0|0|", "0101000000000000|1|0|L1", "0101010000000000|2|0|L2",
          "0101010100000000|3|0|L3", "0101010101000000|4|0|L4", "0101010101010000|5|0|L5",
          "0101010101010100|6|0|L6", "0101010101010101|7|0|L7", "0101010101010102|8|0|X",
          "0101010101010103|9|0|X.1"},
         {"0101010101010101|0|L7", "0101010101010101|1|", "0101010101010101|2|L7 ligne",
          "0101010101010102|0|X", "0101010101010102|1|", "0101010101010103|0|X.1", "0101010101010103|1|",
          "0101010101010103|2|X.1 ligne"}},
        // Into an option branch a task becomes an option inside it; moved out of it at the same
        // level it is a task again; an option moved under a task stays an option; a sub-task made
        // under an option keeps its mark inside one only; a forced option is still an option.
        {"options in and out of option branches",
         {"A", "  A.1", "  A.2", "B", "  B.1", "  B.2", "C", "  C.1", "  C.2", "D"},
         {{"A.2", {.option = 1}},
          {"B.1", {.option = 1, .forced = true}},
          {"B.2", {.option = 2}},
          {"C", {.option = 1}},
          {"C.1", {.option = 3}},
          {"C.2", {.option = 2}}},
         {{"2A", "8A", SameLevel, {}}, {"8A", "10A", SameLevel, {}}, {"3A", "10A", NextLevel, {ui::vbOK}}},
         {QStringLiteral("Voulez-vous détruire la minute : D [] ?"), kValidate},
         {"0100000000000000|0|0|", "0101000000000000|1|0|A", "0102000000000000|2|0|B",
          "0102010000000000|3|1|B.1", "0102020000000000|4|0|B.2", "0103000000000000|5|1|C",
          "0103010000000000|6|3|A.1", "0103020000000000|7|2|C.2", "0104000000000000|8|0|D",
          "0104010000000000|9|1|A.2", "0105000000000000|10|0|C.1"},
         {"0101000000000000|0|A", "0101000000000000|1|",          "0102010000000000|0|B.1",
          "0102010000000000|1|",  "0102010000000000|2|B.1 ligne", "0102020000000000|0|B.2",
          "0102020000000000|1|",  "0102020000000000|2|B.2 ligne", "0103010000000000|0|A.1",
          "0103010000000000|1|",  "0103010000000000|2|A.1 ligne", "0103020000000000|0|C.2",
          "0103020000000000|1|",  "0103020000000000|2|C.2 ligne", "0104010000000000|0|A.2",
          "0104010000000000|1|",  "0104010000000000|2|A.2 ligne", "0105000000000000|0|C.1",
          "0105000000000000|1|",  "0105000000000000|2|C.1 ligne"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Poste* w = OpenKinds(c.tasks, c.kinds, QStringLiteral("Reorg%1").arg(++n));
        ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
        EnterReorganisation();
        for (const Drop& drop : c.drops)
            DragOnto(*w, QString::fromLatin1(drop.from), QString::fromLatin1(drop.onto), drop.where,
                     drop.answers);
        for (qsizetype i = c.leaving.count(kTooDeep); i > 0; --i)
            ui::TestScript::Answer(ui::vbOK);
        LeaveReorganisation({ui::vbYes});
        EXPECT_EQ(ui::TestScript::MessageTexts(), c.leaving);
        EXPECT_EQ(Rows(*w), c.rows);
        EXPECT_EQ(Lines(*w), c.lines);
        ExpectWritten(*w);
        CloseWindow(w);
    }
}

// A task added in the view becomes a task row at its place, with the unit and the quantity of the
// task it was added after; the reindex gives it its build-up sheet and its bill rows.
TEST_F(ReorganisationTest, ANodeAddedInTheViewBecomesATask) {
    Poste* w = OpenKinds({"A", "  A.1", "B"});
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    EnterReorganisation();
    Tree(*w).SetSelectedItem(QStringLiteral("2A"));
    w->Tree().Creation().NewTask();
    EXPECT_EQ(Outline(*w), QStringLiteral("0A(1A(2A,4_),3A)"));
    LeaveReorganisation({ui::vbYes});
    EXPECT_EQ(Rows(*w),
              (QStringList{"0100000000000000|0|0|", "0101000000000000|1|0|A", "0101010000000000|2|0|A.1",
                           "0101020000000000|3|0|A.2", "0102000000000000|4|0|B"}));
    EXPECT_EQ(Query(*w->State().WPRObject,
                    QStringLiteral(
                        "SELECT WPRUnit, WPRQuantity FROM WordProc WHERE WPRIndex = '0101020000000000'")),
              QStringList{QStringLiteral("m2|2")});
    EXPECT_EQ(Lines(*w, QStringLiteral("010102")),
              (QStringList{"0101020000000000|0|A.2", "0101020000000000|1|"}));
    ExpectWritten(*w);
}

// Gaps in the positions and in the pairs, and tasks without a code or a designation: the new
// arrangement has none of the gaps.
TEST_F(ReorganisationTest, GapsInPositionsAndPairsAreClosed) {
    QStringList lines{"X", "  X.1", "Y"};
    Poste* w = OpenKinds(lines);
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    db::Database& d = *w->State().WPRObject;
    // Pairs 03 and 07 under their parents, positions three apart.
    for (const auto& [from, to] : {std::pair{"0101010000000000", "0103070000000000"},
                                   std::pair{"0101000000000000", "0103000000000000"},
                                   std::pair{"0102000000000000", "0109000000000000"}}) {
        d.Execute(QStringLiteral("UPDATE WordProc SET WPRIndex = ? WHERE WPRIndex = ?"),
                  {QString::fromLatin1(to), QString::fromLatin1(from)});
        d.Execute(QStringLiteral("UPDATE Minute SET TaskIndex = ? WHERE TaskIndex = ?"),
                  {QString::fromLatin1(to), QString::fromLatin1(from)});
    }
    d.Execute(QStringLiteral("UPDATE WordProc SET WPRPosOnScreen = WPRPosOnScreen * 3"));
    d.Execute(QStringLiteral("UPDATE WordProc SET WPRLabel = NULL, WPRThirdLines = NULL WHERE WPRIndex = ?"),
              {QStringLiteral("0103070000000000")});
    EnterReorganisation();
    EXPECT_EQ(Outline(*w), QStringLiteral("0A(3A(6A),9A)"));
    EXPECT_EQ(Tree(*w).Text(QStringLiteral("6A")), QStringLiteral(" [] "));
    DragOnto(*w, QStringLiteral("3A"), QStringLiteral("9A"), SameLevel);
    LeaveReorganisation({ui::vbYes});
    EXPECT_EQ(Rows(*w), (QStringList{"0100000000000000|0|0|", "0101000000000000|1|0|Y",
                                     "0102000000000000|2|0|X", "0102010000000000|3|0|"}));
    EXPECT_EQ(Lines(*w, QStringLiteral("010201")),
              (QStringList{"0102010000000000|0|", "0102010000000000|1|", "0102010000000000|2|X.1 ligne"}));
    ExpectWritten(*w);
}

// 200 sub-tasks under one task are reorganised (old and new numbers together would pass FE).
TEST_F(ReorganisationTest, ATaskOf200SubTasksIsReorganised) {
    QStringList lines{QStringLiteral("P")};
    lines << testsupport::TaskLines(QStringLiteral("T"), 200, 1) << QStringLiteral("Q");
    Poste* w = OpenKinds(lines);
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    EnterReorganisation();
    DragOnto(*w, QStringLiteral("201A"), QStringLiteral("2A"), SameLevel);
    LeaveReorganisation({ui::vbYes});
    const QStringList rows = Rows(*w);
    ASSERT_EQ(rows.size(), 203);
    EXPECT_EQ(rows[2], QStringLiteral("0101010000000000|2|0|T1"));
    EXPECT_EQ(rows[3], QStringLiteral("0101020000000000|3|0|T200"));
    EXPECT_EQ(rows[4], QStringLiteral("0101030000000000|4|0|T2"));
    EXPECT_EQ(rows[201], QStringLiteral("0101C80000000000|201|0|T199"));
    EXPECT_EQ(rows[202], QStringLiteral("0102000000000000|202|0|Q"));
    EXPECT_EQ(Lines(*w, QStringLiteral("010102")).value(2), QStringLiteral("0101020000000000|2|T200 ligne"));
    ExpectWritten(*w);
}

// Positions beyond 2767 are no limit.
TEST_F(ReorganisationTest, AQuotationOfMoreThan2768TasksIsReorganised) {
    QStringList lines;
    for (int c = 1; c <= 28; ++c)
        lines << QStringLiteral("C%1").arg(c) << testsupport::TaskLines(QStringLiteral("C%1.").arg(c), 99, 1);
    Poste* w = OpenKinds(lines);
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    EnterReorganisation();
    DragOnto(*w, QStringLiteral("1A"), QStringLiteral("2701A"), SameLevel);
    LeaveReorganisation({ui::vbYes});
    const QStringList rows = Rows(*w);
    ASSERT_EQ(rows.size(), 2801);
    EXPECT_EQ(rows[1], QStringLiteral("0101000000000000|1|0|C2"));
    EXPECT_EQ(rows[2701], QStringLiteral("011C000000000000|2701|0|C1"));
    EXPECT_EQ(rows[2800], QStringLiteral("011C630000000000|2800|0|C1.99"));
    EXPECT_EQ(Lines(*w, QStringLiteral("011C63")).value(2), QStringLiteral("011C630000000000|2|C1.99 ligne"));
    ExpectWritten(*w);
}

// A write refused halfway: nothing of the reorganisation stays, the user is told, and the tree
// shows the tables as they are.
TEST_F(ReorganisationTest, AFailedWriteLeavesTheQuotationAsItWas) {
    Poste* w = OpenKinds({"X", "  X.1", "Y", "Z", "  Z.1"});
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    const QStringList tables = Tables(*w);
    const QString outline = Outline(*w);
    const std::pair<const char*, const char*> writes[] = {
        {"the task rows", "BEFORE UPDATE ON WordProc WHEN NEW.WPRPosOnScreen < 0"},
        {"the positions put right", "BEFORE UPDATE ON WordProc WHEN OLD.WPRPosOnScreen < 0"},
        {"the lines moved", "BEFORE UPDATE ON Minute WHEN NEW.LineNumber < 0"},
        {"the lines put right", "BEFORE UPDATE ON Minute WHEN OLD.LineNumber < 0"},
        {"the lines of a new branch", "BEFORE DELETE ON Minute"},
        {"the new task", "BEFORE INSERT ON WordProc"},
    };
    for (const auto& [name, when] : writes) {
        SCOPED_TRACE(name);
        EnterReorganisation();
        DragOnto(*w, QStringLiteral("1A"), QStringLiteral("4A"), SameLevel);
        DragOnto(*w, QStringLiteral("3A"), QStringLiteral("2A"), NextLevel, {ui::vbOK});
        Tree(*w).SetSelectedItem(QStringLiteral("5A"));
        w->Tree().Creation().NewTask();
        Refuse(*w, QString::fromLatin1(when));
        LeaveReorganisation({ui::vbYes, ui::vbOK});
        Accept(*w);
        // The engine reports the refusal as a write it could not make.
        EXPECT_TRUE(
            testsupport::MessageShownStartingWith(QStringLiteral("Impossible de réorganiser !\r\n\r\n")));
        EXPECT_EQ(ui::TestScript::MessageTexts().size(), 3);
        EXPECT_EQ(Tables(*w), tables);
        EXPECT_EQ(Outline(*w), outline);
        EXPECT_FALSE(w->MyWorkspace()->InTransaction());
        EXPECT_EQ(w->TheWhereAmIStringValue, QStringLiteral("A"));
        ExpectConsistent(*w, false);
    }
}

// A task pushed below the eighth level goes beside its parent: when that parent's parent has its
// 254 sub-tasks already, nothing is written.
TEST_F(ReorganisationTest, AnArrangementGivingATask255SubTasksIsAbandoned) {
    QStringList lines{"L1", "  L2", "    L3", "      L4", "        L5", "          L6"};
    lines << testsupport::TaskLines(QStringLiteral("T"), 254, 6) << QStringLiteral("X");
    Poste* w = OpenKinds(lines);
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    const QStringList tables = Tables(*w);
    EnterReorganisation();
    DragOnto(*w, QStringLiteral("261A"), QStringLiteral("7A"), NextLevel, {ui::vbOK});
    LeaveReorganisation({ui::vbOK, ui::vbOK, ui::vbOK});
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              (QStringList{QStringLiteral("Voulez-vous détruire la minute : T1 [] ?"), kTooDeep, kLimit,
                           QStringLiteral("Impossible de réorganiser !")}));
    EXPECT_EQ(Tables(*w), tables);
    EXPECT_EQ(Tree(*w).Parent(QStringLiteral("261A")), QStringLiteral("0A"));
    EXPECT_FALSE(w->MyWorkspace()->InTransaction());
}

} // namespace
