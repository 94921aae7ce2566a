// Creating tasks and sub-tasks with the tools of the main window, their bill rows and build-up
// lines, the renumbering of the item codes and the integrity check, on real quotation windows.
#include "tests/quotewin/tree/TreeFixture.h"

#include "core/Globals.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "quotewin/tree/ForMainOnly_TreeCheck.h"
#include "quotewin/tree/PosteTreeCreation.h"

#include <QAction>

namespace {

using testsupport::IndentedContent;
using testsupport::MessageShown;
using testsupport::NoMessageShown;
using testsupport::QuotationTask;
using testsupport::TaskIndex;
using testsupport::TaskLines;

// What the task table holds of one task.
struct Record {
    QString index;
    int position = -1;
    QString label;
    QString unit;
    double quantity = 0;
    int option = 0;
    bool forced = false;
};

class NewTaskTest : public testsupport::TreeFixture {
protected:
    void SetUp() override {
        TreeFixture::SetUp();
        NewTaskLabel = QStringLiteral("A");
        NewSubTaskLabel = QStringLiteral(".1");
    }

    // A quotation written as an indented list of tasks, opened in the task view.
    Poste* OpenIndented(const QStringList& lines, const QString& name = QStringLiteral("Arbre")) {
        const testsupport::QuotationContent content = IndentedContent(lines);
        return OpenTasks(content.tasks, name, content.lines);
    }
    void NewTaskAfter(Poste& w, const QString& key) { Click(w, key, QStringLiteral("ID_Nouveauposte")); }
    void NewSubTaskOf(Poste& w, const QString& key) { Click(w, key, QStringLiteral("ID_Nouveausous-poste")); }

    static std::vector<Record> Records(Poste& w) {
        std::vector<Record> records;
        const db::RecordsetPtr rs = w.State().WPRObject->OpenRecordset(
            QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, WPRQuantity, WPRIsAnOption, "
                           "WPRForcedMode FROM WordProc ORDER BY WPRPosOnScreen"),
            db::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext())
            records.push_back({rs->Fields(0).asText(), rs->Fields(1).asInt(), rs->Fields(2).asText(),
                               rs->Fields(3).asText(), rs->Fields(4).Value().toDouble(),
                               rs->Fields(5).asInt(), rs->Fields(6).Value().toBool()});
        rs->Close();
        return records;
    }
    static QStringList Column(const std::vector<Record>& records, QString Record::*member) {
        QStringList values;
        for (const Record& r : records)
            values << r.*member;
        return values;
    }
    // The build-up lines of a task: their numbers and descriptions.
    static QStringList Lines(Poste& w, const QString& task) {
        QStringList lines;
        const db::RecordsetPtr rs = w.State().WPRObject->OpenRecordset(
            QStringLiteral(
                "SELECT LineNumber, Description FROM Minute WHERE TaskIndex = ? ORDER BY LineNumber"),
            db::dbOpenSnapshot, {task});
        for (; !rs->EOF_(); rs->MoveNext())
            lines << rs->Fields(0).asText() + QLatin1Char(':') + rs->Fields(1).asText();
        rs->Close();
        return lines;
    }
    // After any creation: each task-sheet row names its position and its task, and the check passes.
    void ExpectBillFollowsTheTasks(Poste& w) {
        sheet::Workbook& book = Bill(w);
        for (const Record& r : Records(w)) {
            if (r.position >= 20000)
                continue;
            EXPECT_EQ(book.TextSRC(1, r.position + 3, 10), r.index) << r.position;
            EXPECT_EQ(book.NumberSRC(1, r.position + 3, 11), r.position) << r.position;
        }
        bool differs = true;
        ForMainOnly::CheckTreeIntegrity(differs, false);
        EXPECT_FALSE(differs) << testsupport::ScriptLog();
    }
    static QVariant Value(Poste& w, const QString& index, const QString& field) {
        const db::RecordsetPtr rs = w.State().WPRObject->OpenRecordset(
            QStringLiteral("SELECT ") + field + QStringLiteral(" FROM WordProc WHERE WPRIndex = ?"),
            db::dbOpenSnapshot, {index});
        const QVariant value = rs->EOF_() ? QVariant() : rs->Fields(0).Value();
        rs->Close();
        return value;
    }
    // The printed bill's row of a task, from its task-sheet row.
    static int EditionRow(Poste& w, int position) { return int(Bill(w).NumberSRC(1, position + 3, 13)); }
};

// The next item code after a code, and a first sub-task's code.
TEST(IntelligenceKeyTest, TheNextCodeAdvancesTheTrailingRunOfDigitsOrLetters) {
    NewSubTaskLabel = QStringLiteral(".1");
    struct Case {
        const char* code;
        bool subTask;
        const char* next;
    } cases[] = {
        {"A", false, "B"},
        {"Z", false, "AA"},
        {"AZ", false, "BA"},
        {"A9", false, "A10"},
        {"99", false, "100"},
        {"1.9", false, "1.10"},
        {"1.Z", false, "1.AA"},
        {"1.z", false, "1.aa"},
        {"B.z", false, "B.aa"},
        {" ", false, " "},
        {"", false, " "},
        {"B", true, "B.1"},
        {"Lot \"A\" [é]", false, "Lot \"B\" [é]"},
        {"ABCDEFGHIJKLMN9", false, "ABCDEFGHIJKLMN1"},
        {"ABCDEFGHIJKLMN", true, "ABCDEFGHIJKLMN."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PosteTreeCreation::Intelligence_key(QString::fromUtf8(c.code), c.subTask),
                  QString::fromUtf8(c.next))
            << c.code;
}

TEST(RenumberingDepthTest, CountsTheLeadingPairsThatAreNeitherUnusedNorFF) {
    struct Case {
        const char* index;
        int creation;
        int renumbering;
    } cases[] = {
        {"0100000000000000", 1, 1}, {"0101000000000000", 2, 2}, {"0101010101010101", 8, 8},
        {"01FF000000000000", 2, 1}, {"01FF010000000000", 3, 1}, {"0102FE0000000000", 3, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PosteTree::ReturnIndent(QString::fromLatin1(c.index)), c.creation) << c.index;
        EXPECT_EQ(PosteTree::RenumberingDepth(QString::fromLatin1(c.index)), c.renumbering) << c.index;
    }
}

// Under a task whose sub-tasks are numbered 01 and 03, 03 shown first, the new sub-task takes 04 and
// comes first; every later position moves down with its node.
TEST_F(NewTaskTest, ANewSubTaskTakesTheNextNumberAndComesFirst) {
    auto parent = Task({1, 1}, 1, QStringLiteral("A"));
    auto third = Task({1, 1, 3}, 2, QStringLiteral("A.3"));
    third.quantity = 5;
    auto first = Task({1, 1, 1}, 3, QStringLiteral("A.1"));
    auto next = Task({1, 2}, 4, QStringLiteral("B"));
    parent.unit = QStringLiteral("u");
    parent.quantity = 7;
    parent.pricePerUnit = 12.5;
    parent.fields = {{QStringLiteral("WPRSellingTotalPrice"), 90.0}};
    next.unit.reset();
    next.quantity.reset();
    Poste* w = Shown(OpenTasks({Task({1}, 0, QString()), parent, third, first, next}));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    NewSubTaskOf(*w, QStringLiteral("1A"));
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
    const std::vector<Record> records = Records(*w);
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(Column(records, &Record::index),
              (QStringList{TaskIndex({1}), TaskIndex({1, 1}), TaskIndex({1, 1, 4}), TaskIndex({1, 1, 3}),
                           TaskIndex({1, 1, 1}), TaskIndex({1, 2})}));
    const Record& made = records[2];
    EXPECT_EQ(made.position, 2);
    EXPECT_EQ(made.label, QStringLiteral("A.1"));
    EXPECT_EQ(made.unit, QStringLiteral("u"));
    EXPECT_EQ(made.quantity, 7);
    EXPECT_EQ(made.option, 0);
    EXPECT_EQ(Nodes(*w), (QStringList{"0A=", " 1A=A", "  2A=A.1", "  3A=A.3", "  4A=A.1", " 5A=B"}));
    // The new task is the one shown once it is made.
    EXPECT_EQ(Tree(*w).SelectedItem(), QStringLiteral("2A"));
    EXPECT_FALSE(Tree(*w).Exists(QStringLiteral("AAA")));
    // The parent had sub-tasks: the new one gets a build-up sheet of its own.
    EXPECT_EQ(Lines(*w, made.index), (QStringList{"0:A.1", "1:"}));
    // The sub-task's prices are its parent's, forced as they stand.
    EXPECT_EQ(Value(*w, made.index, QStringLiteral("WPRForcedPricePerUnit")), 12.5);
    EXPECT_EQ(Value(*w, made.index, QStringLiteral("WPRForcedSellingTotalPrice")), 90.0);
    EXPECT_FALSE(made.forced);
    ExpectBillFollowsTheTasks(*w);
    // A task without unit or quantity: the new one is counted as a set, of none.
    NewTaskAfter(*w, QStringLiteral("5A"));
    const Record after = Records(*w).back();
    EXPECT_EQ(after.label, QStringLiteral("C"));
    EXPECT_EQ(after.unit, QStringLiteral("Ens."));
    EXPECT_EQ(after.quantity, 0);
    ExpectBillFollowsTheTasks(*w);
}

// A new task after a branch goes after the branch's last descendant and is numbered after the
// highest sibling; the bill gets its rows after the branch's sub-total row.
TEST_F(NewTaskTest, ANewTaskAfterABranchFollowsItsLastDescendant) {
    auto option = Task({1, 3}, 4, QStringLiteral("C"));
    option.isAnOption = 3;
    Poste* w = Shown(OpenTasks({Task({1}, 0, QString()), Task({1, 1}, 1, QStringLiteral("A")),
                                Task({1, 1, 1}, 2, QStringLiteral("A.1")),
                                Task({1, 1, 2}, 3, QStringLiteral("A.2")), option}));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    const int subTotalRow = int(Bill(*w).NumberSRC(1, 4, 12));
    NewTaskAfter(*w, QStringLiteral("1A"));
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
    const std::vector<Record> records = Records(*w);
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[4].index, TaskIndex({1, 4}));
    EXPECT_EQ(records[4].position, 4);
    EXPECT_EQ(records[4].label, QStringLiteral("B"));
    EXPECT_EQ(records[4].unit, QStringLiteral("m2"));
    EXPECT_EQ(records[5].index, TaskIndex({1, 3}));
    EXPECT_EQ(records[5].position, 5);
    EXPECT_EQ(Nodes(*w), (QStringList{"0A=", " 1A=A", "  2A=A.1", "  3A=A.2", " 4A=B", " 5A=C"}));
    EXPECT_GT(EditionRow(*w, 4), subTotalRow);
    ExpectBillFollowsTheTasks(*w);
    // Next to the option task, the new task is an option of the same kind, and the option task is
    // set back to a plain option; a sub-task of it is not an option.
    NewTaskAfter(*w, QStringLiteral("5A"));
    EXPECT_EQ(Records(*w).back().option, 3);
    EXPECT_EQ(Records(*w)[5].option, 1);
    NewSubTaskOf(*w, QStringLiteral("5A"));
    EXPECT_EQ(Records(*w)[6].option, 2);
    EXPECT_EQ(Tree(*w).Image(QStringLiteral("6A")), PosteTree::PicTask);
    ExpectBillFollowsTheTasks(*w);
}

// The first sub-task of a task takes its build-up sheet and the parent's rows become a branch with
// a sub-total row.
TEST_F(NewTaskTest, TheFirstSubTaskTakesTheParentsSheetAndMakesItABranch) {
    testsupport::QuotationContent content = IndentedContent({"A", "B"});
    content.lines.push_back({.task = TaskIndex({1, 1}), .line = 2, .description = QStringLiteral("Ciment")});
    Poste* w = Shown(OpenTasks(content.tasks, QStringLiteral("Arbre"), content.lines));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    NewSubTaskOf(*w, QStringLiteral("1A"));
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_TRUE(Lines(*w, TaskIndex({1, 1})).isEmpty());
    EXPECT_EQ(Lines(*w, TaskIndex({1, 1, 1})), (QStringList{"0:A.1", "1:", "2:Ciment"}));
    sheet::Workbook& book = Bill(*w);
    book.Calc().Recalc();
    const int heading = EditionRow(*w, 1);
    const int row = EditionRow(*w, 2);
    const int subTotal = int(book.NumberSRC(1, 4, 12));
    EXPECT_EQ(book.TextSRC(2, heading, 10), QStringLiteral("NODE"));
    for (int col : {3, 4, 5, 6})
        EXPECT_EQ(book.TextSRC(2, heading, col), QString()) << col;
    EXPECT_EQ(row, heading + 2);
    EXPECT_EQ(subTotal, row + 2);
    EXPECT_EQ(book.FormulaSRC(2, subTotal, 2), QStringLiteral("\"Sous total poste : \"&Arborescence!A4"));
    EXPECT_EQ(book.TextSRC(2, subTotal, 2), QStringLiteral("Sous total poste : A"));
    EXPECT_EQ(book.FormulaSRC(2, subTotal, 6), QStringLiteral("Arborescence!F4"));
    EXPECT_EQ(book.FormulaSRC(2, row, 1), QStringLiteral("Arborescence!A5"));
    EXPECT_EQ(book.FormulaSRC(2, row, 12), QStringLiteral("Arborescence!K5+3"));
    EXPECT_EQ(book.FormulaSRC(2, row, 13), QStringLiteral("ROW()"));
    EXPECT_EQ(book.FormulaSRC(1, 5, 2), QStringLiteral("Edition!B%1").arg(row));
    EXPECT_EQ(book.FormulaSRC(1, 5, 6), QStringLiteral("E5*D5"));
    EXPECT_EQ(book.TextSRC(1, 5, 1), QStringLiteral("A.1"));
    // The designation the task sheet reads is the blank of a task without a description, not a 0.
    EXPECT_EQ(book.TextSRC(1, 5, 2), QStringLiteral(" "));
    const sheet::CellFormat price = book.Formats().FormatSRC(2, row, 5);
    EXPECT_EQ(price.fill.pattern, 1);
    EXPECT_FALSE(price.locked);
    EXPECT_EQ(book.Formats().FormatSRC(2, row, 1).borders[sheet::kLeft].style, 5);
    EXPECT_EQ(book.Formats().FormatSRC(2, row, 9).borders[sheet::kRight].style, 5);
    EXPECT_EQ(book.Formats().FormatSRC(2, row, 4).borders[sheet::kLeft].style, 1);
    EXPECT_TRUE(book.Formats().FormatSRC(2, row, 6).locked);
    EXPECT_EQ(Tree(*w).Image(QStringLiteral("1A")), PosteTree::PicBranch);
    ExpectBillFollowsTheTasks(*w);
}

// A new task after the last task puts its rows at the end of the main part of the bill.
TEST_F(NewTaskTest, ANewTaskAfterTheLastTaskEndsTheBill) {
    Poste* w = Shown(OpenIndented({"A", "B"}));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    sheet::Workbook& book = Bill(*w);
    const int grandTotal = int(book.NumberSRC(2, 1, 13));
    NewTaskAfter(*w, QStringLiteral("2A"));
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_EQ(Records(*w).back().label, QStringLiteral("C"));
    EXPECT_EQ(EditionRow(*w, 3), grandTotal);
    EXPECT_EQ(book.NumberSRC(2, 1, 13), grandTotal + 2);
    EXPECT_EQ(Lines(*w, TaskIndex({1, 3})), (QStringList{"0:C", "1:"}));
    ExpectBillFollowsTheTasks(*w);
}

// Where nothing may be created the user is told why, and nothing changes.
TEST_F(NewTaskTest, RefusedCreationsSayWhyAndChangeNothing) {
    QStringList deep{"A"};
    for (int k = 1; k < 7; ++k)
        deep << QString(2 * k, u' ') + QStringLiteral("L%1").arg(k);
    QStringList full{"A"};
    full << TaskLines(QStringLiteral("A."), 254, 1);
    const QString cr = QStringLiteral("\r");
    struct Case {
        QStringList lines;
        const char* key;
        const char* tool;
        QString text;
        std::optional<QString> title;
    } cases[] = {
        {{"A"}, "0A", "ID_Nouveauposte", "Impossible de créer une tâche à ce Niveau", "Création impossible"},
        {{"A"},
         "Horaire",
         "ID_Nouveauposte",
         "Impossible de créer une tâche à ce Niveau",
         "Création impossible"},
        {{"A"},
         "Fourniture",
         "ID_Nouveausous-poste",
         "Impossible de créer une sous-tâche à ce Niveau",
         "Création impossible"},
        {deep, "7A", "ID_Nouveausous-poste",
         "En insérant un nouveau sous-poste  ici, " + cr +
             "vous dépasseriez les 8 niveaux d'imbrications possible" + cr + "Recommencez",
         std::nullopt},
        {full, "1A", "ID_Nouveausous-poste",
         "Il est impossible de créer plus" + cr + "de 253 sous-postes au sein d'un poste !", QString()},
    };
    int opened = 0;
    for (const Case& c : cases) {
        Poste* w = Shown(OpenIndented(c.lines, QStringLiteral("Refus%1").arg(++opened)));
        ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
        Tree(*w).Add(QStringLiteral("0A"), ui::tvwChild, QStringLiteral("Horaire"), QStringLiteral("Taux"));
        Tree(*w).Add(QStringLiteral("0A"), ui::tvwChild, QStringLiteral("Fourniture"),
                     QStringLiteral("Fournitures"));
        const std::vector<Record> before = Records(*w);
        const QStringList nodes = Nodes(*w);
        const int billRows = Bill(*w).LastDataRow(2);
        ui::TestScript::Answer(ui::vbOK);
        Click(*w, QString::fromUtf8(c.key), QString::fromUtf8(c.tool));
        const auto messages = ui::TestScript::Messages();
        ASSERT_EQ(messages.size(), 1u) << c.key << testsupport::ScriptLog();
        EXPECT_EQ(messages[0].text, c.text) << c.key;
        EXPECT_EQ(messages[0].title, c.title) << c.key;
        EXPECT_EQ(Column(Records(*w), &Record::index), Column(before, &Record::index)) << c.key;
        EXPECT_EQ(Nodes(*w), nodes) << c.key;
        EXPECT_EQ(Bill(*w).LastDataRow(2), billRows) << c.key;
        ui::TestScript::ClearLog();
    }
}

// A creation the file refuses stops, whichever step it refuses: the file, the tree and the bill stay
// as they were.
TEST_F(NewTaskTest, ACreationTheFileRefusesLeavesEverythingAsItWas) {
    db::WriteFilter nothing;
    nothing.refuseAll = true;
    // The parent's build-up lines cannot pass to its first sub-task: the refusal comes after the
    // record and the bill rows.
    db::WriteFilter keptLines;
    keptLines.table = QStringLiteral("Minute");
    keptLines.protectedFields = {QStringLiteral("Description")};
    struct Case {
        db::WriteFilter filter;
        const char* key;
        const char* tool;
    } cases[] = {
        {nothing, "2A", "ID_Nouveauposte"},
        {nothing, "2A", "ID_Nouveausous-poste"},
        {keptLines, "3A", "ID_Nouveausous-poste"},
    };
    Poste* w = Shown(OpenIndented({"A", "  A.1", "B"}));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    const std::vector<Record> before = Records(*w);
    const QStringList nodes = Nodes(*w);
    sheet::Workbook& book = Bill(*w);
    const int billRows = book.LastDataRow(2);
    const int taskRows = book.LastDataRow(1);
    for (const Case& c : cases) {
        w->State().WPRObject->SetWriteFilter(c.filter);
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        Click(*w, QString::fromUtf8(c.key), QString::fromUtf8(c.tool));
        w->State().WPRObject->SetWriteFilter({});
        EXPECT_TRUE(testsupport::MessageShownStartingWith(
            QStringLiteral("Base probablement endommagée\r\n     Erreur N : 3027  ")))
            << c.tool << testsupport::ScriptLog();
        EXPECT_EQ(Column(Records(*w), &Record::index), Column(before, &Record::index)) << c.tool;
        EXPECT_EQ(Column(Records(*w), &Record::label), Column(before, &Record::label)) << c.tool;
        EXPECT_EQ(Nodes(*w), nodes) << c.tool;
        EXPECT_EQ(book.LastDataRow(2), billRows) << c.tool;
        EXPECT_EQ(book.LastDataRow(1), taskRows) << c.tool;
        EXPECT_EQ(Lines(*w, TaskIndex({1, 2})), (QStringList{"0:B", "1:"})) << c.tool;
        EXPECT_EQ(Lines(*w, TaskIndex({1, 2, 1})), QStringList()) << c.tool;
        ui::TestScript::ClearLog();
        ExpectBillFollowsTheTasks(*w);
    }
}

// Item codes holding quotes, brackets and accents go into the file as the numbering made them.
TEST_F(NewTaskTest, CodesWithQuotesAndAccentsAreStoredAsMade) {
    Poste* w = Shown(OpenIndented({"Lot \"A\" [é]"}));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    NewTaskAfter(*w, QStringLiteral("1A"));
    NewSubTaskOf(*w, QStringLiteral("2A"));
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_EQ(Column(Records(*w), &Record::label),
              (QStringList{"", "Lot \"A\" [é]", "Lot \"B\" [é]", "Lot \"B\" [é].1"}));
    EXPECT_EQ(Lines(*w, Records(*w)[3].index), (QStringList{"0:Lot \"B\" [é].1", "1:"}));
    ExpectBillFollowsTheTasks(*w);
}

// The renumbering asks first, then gives every task its code by its depth.
TEST_F(NewTaskTest, RenumberingGivesEachTaskTheCodeOfItsPlace) {
    Poste* w = Shown(OpenIndented({"x", "  y", "  z", "    w", "v", "  u"}));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    NewTaskLabel = QStringLiteral("A");
    NewSubTaskLabel = QStringLiteral(".1");
    const QString question = QStringLiteral("ATTENTION !\r\nVous allez modifier les repères de tous les "
                                            "postes\r\nsuivant les indications du menu "
                                            "'Option/Arborescence' \r\n - Item d'un nouveau poste : A\r\n - "
                                            "Item d'un nouveau sous poste : .1\r\n\r\n"
                                            "Souhaitez-vous néanmoins continuer ?");
    const QStringList loaded{"", "x", "y", "z", "w", "v", "u"};
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbNo);
    Click(*w, QStringLiteral("1A"), QStringLiteral("ID_RenumAllTasks"));
    EXPECT_EQ(Column(Records(*w), &Record::label), loaded);
    const auto messages = ui::TestScript::Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, question);
    EXPECT_EQ(messages[0].title, QStringLiteral("ATTENTION : Renumérotation complète !"));
    EXPECT_EQ(messages[0].buttons, ui::vbYesNo);
    EXPECT_EQ(messages[0].defaultButton, ui::vbDefaultButton2);
    // A row parked beyond the tasks keeps its code.
    testsupport::AddToQuotation(CurrentSlot().QuotationFilePaths,
                                {.tasks = {Task({1, 9}, 20000, QStringLiteral("parqué"))}});
    const QStringList renumbered{"", "A", "A.1", "A.2", "A.2.1", "B", "B.1", "parqué"};
    for (int run = 0; run < 2; ++run) {
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbYes);
        Click(*w, QStringLiteral("1A"), QStringLiteral("ID_RenumAllTasks"));
        EXPECT_EQ(Column(Records(*w), &Record::label), renumbered) << run;
        EXPECT_EQ(Tree(*w).Text(QStringLiteral("4A")), QStringLiteral("A.2.1"));
        EXPECT_EQ(Bill(*w).TextSRC(1, 7, 1), QStringLiteral("A.2.1"));
    }
    // Other numbering settings, the same codes whatever they were before.
    NewTaskLabel = QStringLiteral("1");
    ui::TestScript::Answer(ui::vbYes);
    Click(*w, QStringLiteral("1A"), QStringLiteral("ID_RenumAllTasks"));
    EXPECT_EQ(Column(Records(*w), &Record::label),
              (QStringList{"", "1", "1.1", "1.2", "1.2.1", "2", "2.1", "parqué"}));
    ExpectBillFollowsTheTasks(*w);
}

// A failure stops the walk, keeps the codes written and says so.
TEST_F(NewTaskTest, ARenumberingThatFailsStopsAndSaysSo) {
    Poste* w = Shown(OpenIndented({"x", "y", "z"}));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    // Rights that keep the item codes of existing tasks.
    db::WriteFilter kept;
    kept.table = QStringLiteral("WordProc");
    kept.protectedFields = {QStringLiteral("WPRLabel")};
    w->State().WPRObject->SetWriteFilter(kept);
    ui::TestScript::Answers({ui::vbYes, ui::vbOK});
    Click(*w, QStringLiteral("1A"), QStringLiteral("ID_RenumAllTasks"));
    w->State().WPRObject->SetWriteFilter({});
    EXPECT_EQ(Column(Records(*w), &Record::label), (QStringList{"", "x", "y", "z"}));
    EXPECT_TRUE(MessageShown(
        QStringLiteral("Une erreur s'est produite durant la renumérotation\rIl faut certainement "
                       "réindéxer le devis\r\rErreur N°: 003027")))
        << testsupport::ScriptLog();
}

// The check finds the bill rows that no longer follow the tree, and puts the cursor back.
TEST_F(NewTaskTest, TheIntegrityCheckFindsWhatNoLongerAgrees) {
    const QString head = QStringLiteral("Le contrôleur d'intégrité a détecté une différence entre la "
                                        "structure du devis présent à l'écran et son "
                                        "image physique sur le disque.\r\nLe poste [ ");
    const QString foot =
        QStringLiteral(" ] est introuvable dans le bordereau !\r\n\r\nRéindexez le devis SVP.");
    Poste* w = Shown(OpenIndented({"A", "B", "C"}));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    sheet::Workbook& book = Bill(*w);
    const db::RecordsetPtr& tasks = w->State().WPRCloneRecordset;
    tasks->SetIndex(QStringLiteral("MasterIndex"));
    tasks->Seek(QStringLiteral(">="), QVariantList{TaskIndex({1, 2})});
    const QString bookmark = tasks->Bookmark();
    bool differs = true;
    ForMainOnly::CheckTreeIntegrity(differs, false);
    EXPECT_FALSE(differs);
    EXPECT_TRUE(NoMessageShown());

    // B and C swap their rows in the printed bill.
    const int b = EditionRow(*w, 2);
    const int c = EditionRow(*w, 3);
    book.SetTextSRC(2, b, 10, TaskIndex({1, 3}));
    book.SetTextSRC(2, c, 10, TaskIndex({1, 2}));
    ui::TestScript::Answer(ui::vbOK);
    ForMainOnly::CheckTreeIntegrity(differs, false);
    EXPECT_TRUE(differs);
    const auto messages = ui::TestScript::Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(head)) << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.endsWith(foot));
    EXPECT_EQ(messages[0].icon, ui::vbCritical);
    EXPECT_EQ(messages[0].title, QString());
    EXPECT_EQ(tasks->Index(), QStringLiteral("MasterIndex"));
    EXPECT_EQ(tasks->Bookmark(), bookmark);
    EXPECT_FALSE(w->State().RunningRecall);

    // Silent, it says nothing; the reindex brings the bill back.
    ui::TestScript::ClearLog();
    ForMainOnly::CheckTreeIntegrity(differs, true);
    EXPECT_TRUE(differs);
    EXPECT_TRUE(NoMessageShown());
    w->ReindexCurrentFile(true);
    ui::TestScript::ClearLog();
    ForMainOnly::CheckTreeIntegrity(differs, false);
    EXPECT_FALSE(differs) << testsupport::ScriptLog();

    // A task moved in the table while the task sheet still shows the old order: named as the sheet shows it.
    const auto swapFirstTwo = [&] {
        for (const char* move : {"UPDATE WordProc SET WPRPosOnScreen = 99 WHERE WPRPosOnScreen = 1",
                                 "UPDATE WordProc SET WPRPosOnScreen = 1 WHERE WPRPosOnScreen = 2",
                                 "UPDATE WordProc SET WPRPosOnScreen = 2 WHERE WPRPosOnScreen = 99"})
            w->State().WPRObject->Execute(QString::fromLatin1(move));
    };
    swapFirstTwo();
    ui::TestScript::Answer(ui::vbOK);
    ForMainOnly::CheckTreeIntegrity(differs, false);
    EXPECT_TRUE(differs);
    // The task sheet's row 4 still shows A, whose designation is a blank.
    EXPECT_TRUE(MessageShown(head + QStringLiteral("A -  ") + foot)) << testsupport::ScriptLog();

    // A leaf option missing from the option section of the bill is found too.
    swapFirstTwo();
    w->State().WPRObject->Execute(
        QStringLiteral("UPDATE WordProc SET WPRIsAnOption = 1 WHERE WPRPosOnScreen = 3"));
    w->ReindexCurrentFile(true);
    ui::TestScript::ClearLog();
    ForMainOnly::CheckTreeIntegrity(differs, false);
    EXPECT_FALSE(differs) << testsupport::ScriptLog();
    const int optionRow = EditionRow(*w, 3);
    EXPECT_GT(optionRow, book.NumberSRC(2, 1, 13));
    book.SetTextSRC(2, optionRow, 10, QString());
    ui::TestScript::Answer(ui::vbOK);
    ForMainOnly::CheckTreeIntegrity(differs, false);
    EXPECT_TRUE(differs);
}

// A bill without a row of a task without sub-tasks to copy: the user is told, the task is made with
// the rows' own formats and formulas.
TEST_F(NewTaskTest, ABillWithoutATaskRowToCopyStillGetsTheNewRows) {
    Poste* w = Shown(OpenIndented({"A"}));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    // A's task-sheet row no longer says it is a task without sub-tasks.
    Bill(*w).SetNumberSRC(1, 4, 12, 999);
    ui::TestScript::Answer(ui::vbOK);
    NewTaskAfter(*w, QStringLiteral("1A"));
    EXPECT_TRUE(MessageShown(QStringLiteral("Le devis est endommagé. Lancez la fonction 'Réindexer'.")))
        << testsupport::ScriptLog();
    EXPECT_EQ(ui::TestScript::Messages().front().title, QString());
    EXPECT_EQ(Records(*w).back().label, QStringLiteral("B"));
    const int row = EditionRow(*w, 2);
    EXPECT_EQ(Bill(*w).FormulaSRC(2, row, 1), QStringLiteral("Arborescence!A5"));
    EXPECT_EQ(Bill(*w).FormulaSRC(2, row, 10), QStringLiteral("Arborescence!J5"));
    EXPECT_EQ(Bill(*w).Formats().FormatSRC(2, row, 9).borders[sheet::kRight].style, 5);
}

// A click while a creation runs is not taken; after a creation the windows take input again.
TEST_F(NewTaskTest, ASecondCreationWhileOneRunsIsIgnored) {
    Poste* w = Shown(OpenIndented({"A"}));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    w->Tree().Creation().CreatingTask = true;
    NewTaskAfter(*w, QStringLiteral("1A"));
    NewSubTaskOf(*w, QStringLiteral("1A"));
    EXPECT_EQ(Records(*w).size(), 2u);
    w->Tree().Creation().CreatingTask = false;
    NewTaskAfter(*w, QStringLiteral("1A"));
    EXPECT_EQ(Records(*w).size(), 3u);
    EXPECT_FALSE(w->Tree().Creation().CreatingTask);
    EXPECT_FALSE(WindowsLocked);
    EXPECT_FALSE(LongOperationRunning);
    EXPECT_TRUE(w->F1Book1(0)->isEnabled());
    EXPECT_TRUE(w->Catalog()->isEnabled());
    EXPECT_FALSE(w->State().RunningRecall);
}

// In the reorganisation view the new-task tool adds a node only; the records wait for the view's end.
TEST_F(NewTaskTest, InTheReorganisationViewANewTaskIsANodeOnly) {
    Poste* w = Shown(OpenIndented({"A", "B"}));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    w->MenuStrip(QStringLiteral("T"));
    ASSERT_EQ(w->TheWhereAmIStringValue, QStringLiteral("T"));
    // The dispatcher's route of the tool in that view, whatever the view's tool states.
    const auto click = [&](const QString& key) {
        Tree(*w).SetSelectedItem(key);
        main_->SSToolBarsMDIZX_ToolClick(main_->SSToolBarsMDIZX->Tools(QStringLiteral("ID_Nouveauposte")));
    };
    click(QStringLiteral("1A"));
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_EQ(Nodes(*w), (QStringList{"0A= [] ", " 1A=A [] ", " 3_=B [] ", " 2A=B [] "}));
    EXPECT_EQ(Records(*w).size(), 3u);
    EXPECT_TRUE(w->ReorganisationChanged);
    ui::TestScript::Answer(ui::vbOK);
    click(QStringLiteral("0A"));
    EXPECT_TRUE(MessageShown(QStringLiteral("Impossible de créer une tâche à ce Niveau")));
}

} // namespace
