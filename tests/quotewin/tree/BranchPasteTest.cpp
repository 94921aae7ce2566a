// Pasting the buffered branch through the main window's tool and the paste dialog: the new
// indexes, positions, lines, nodes and bill rows, the refusals that change nothing, and the
// buffers left for the next paste.
#include "tests/quotewin/tree/BranchFixture.h"


namespace {

using testsupport::MessageShown;
using testsupport::NoMessageShown;
using testsupport::QuotationTask;
using testsupport::TaskIndex;

class BranchPasteTest : public testsupport::BranchFixture {
protected:
    // What a paste must not change of the buffers.
    struct Buffers {
        QStringList tasks, lines, rows, edition;
        bool operator==(const Buffers&) const = default;
    };
    static Buffers ReadBuffers() {
        return {BufferTasks(), BufferLines(QStringLiteral("FF")), Cells(RowBuffer(), 1), Cells(RowBuffer(), 2)};
    }
    static QStringList Keys(const QStringList& tasks, int from, int to) {
        QStringList keys;
        for (int p = from; p <= to; ++p)
            keys << tasks[p].section(u'|', 0, 0) + QLatin1Char('|') + tasks[p].section(u'|', 2, 2);
        return keys;
    }
    static int Option(Poste& w, const QString& index) {
        return Query(*w.State().WPRObject, QStringLiteral("SELECT WPRIsAnOption FROM WordProc WHERE WPRIndex = ?"),
                     {index})
            .value(0)
            .toInt();
    }
};

// The copied 01 01 02 with its sub-task, pasted after 01 03, the last of three top-level tasks,
// becomes 01 04 and 01 04 01 after the branch of 01 03; a second paste gives 01 05 and 01 05 01.
TEST_F(BranchPasteTest, APastedBranchTakesTheNextPairAfterTheLastSibling) {
    Poste* w = OpenMarked({"A", "  A.1", "  A.2", "    A.2.1", "B", "C"});
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    Click(*w, QStringLiteral("3A"), kCopy);
    const Buffers buffers = ReadBuffers();
    const QStringList lines = Lines(*w, TaskIndex({1, 1, 2, 1}));
    for (const char* pair : {"04", "05"}) {
        ui::TestScript::ClearLog();
        Paste(*w, QStringLiteral("6A"), SameLevel);
        EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
        const QString root = QStringLiteral("01") + QLatin1String(pair) + QStringLiteral("000000000000");
        const QString child = root.left(4) + QStringLiteral("01") + root.mid(6);
        const QStringList tasks = Tasks(*w);
        // Each paste lands right after C, the earlier one moving down.
        const int p = 7;
        EXPECT_EQ(Keys(tasks, p, p + 1), (QStringList{root + "|A.2", child + "|A.2.1"}));
        QStringList pasted = lines;
        for (QString& line : pasted)
            line = child + line.mid(16);
        EXPECT_EQ(Lines(*w, child), pasted);
        EXPECT_EQ(Tree(*w).Parent(PosteTree::NodeKey(p)), QStringLiteral("0A"));
        EXPECT_EQ(Tree(*w).Parent(PosteTree::NodeKey(p + 1)), PosteTree::NodeKey(p));
        EXPECT_EQ(Tree(*w).Previous(PosteTree::NodeKey(p)), QStringLiteral("6A"));
        EXPECT_EQ(Tree(*w).Image(PosteTree::NodeKey(p)), PosteTree::PicBranch);
        EXPECT_EQ(Tree(*w).Image(PosteTree::NodeKey(p + 1)), PosteTree::PicTask);
        ExpectConsistent(*w, false);
        EXPECT_EQ(ReadBuffers(), buffers);
        EXPECT_NE(w->State().NeedToSave, 0);
        EXPECT_FALSE(w->State().PastingBranch);
    }
    EXPECT_EQ(Nodes(*w), (QStringList{"0A=", " 1A=A", "  2A=A.1", "  3A=A.2", "   4A=A.2.1", " 5A=B", " 6A=C",
                                      " 7A=A.2", "  8A=A.2.1", " 9A=A.2", "  10A=A.2.1"}));
    EXPECT_EQ(Tasks(*w).value(9).left(4), QStringLiteral("0104"));
}

// Pastes of a leaf, a branch with an option inside and an option branch, at the level of a leaf
// or a branch and as sub-tasks of a branch or of the total: where the tasks land, and what the
// tree and the bill show of them.
TEST_F(BranchPasteTest, EveryKindOfPastePutsTheBranchInItsPlace) {
    struct Case {
        int source;
        int target;
        Where where;
        int first;
        QStringList pasted; // index and label of the pasted tasks in screen order
        QString parent;     // the pasted root's parent node
    };
    const Case cases[] = {
        {5, 11, SameLevel, 12, {"0105000000000000|B.1"}, "0A"},
        {6, 4, SameLevel, 9,
         {"0105000000000000|B.2", "0105010000000000|B.2.1", "0105020000000000|B.2.2"}, "0A"},
        {5, 4, SubTasks, 5, {"0102030000000000|B.1"}, "4A"},
        {5, 0, SubTasks, 1, {"0105000000000000|B.1"}, "0A"},
        {9, 11, SameLevel, 12, {"0105000000000000|C", "0105010000000000|C.1"}, "0A"},
        // A root marked as an inherited option lands as an option of its own.
        {10, 11, SameLevel, 12, {"0105000000000000|C.1"}, "0A"},
    };
    int round = 0;
    for (const Case& c : cases) {
        Poste* w = OpenMarked(kTree, kOptions, QStringLiteral("Coller%1").arg(++round));
        SCOPED_TRACE(round);
        ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
        const QStringList before = Tasks(*w);
        if (c.source == 0)
            ui::TestScript::Answer(ui::vbYes);
        Click(*w, PosteTree::NodeKey(c.source), kCopy);
        const Buffers buffers = ReadBuffers();
        const QString sourceRoot = before[c.source].section(u'|', 0, 0);
        Paste(*w, PosteTree::NodeKey(c.target), c.where);
        EXPECT_TRUE(NoMessageShown()) << round << testsupport::ScriptLog();
        const QStringList after = Tasks(*w);
        ASSERT_EQ(after.size(), before.size() + c.pasted.size()) << round;
        EXPECT_EQ(Keys(after, c.first, c.first + int(c.pasted.size()) - 1), c.pasted) << round;
        const QString root = c.pasted.first().section(u'|', 0, 0);
        EXPECT_EQ(Tree(*w).Parent(PosteTree::NodeKey(c.first)), c.parent) << round;
        const int option = Option(*w, root);
        EXPECT_EQ(option, Option(*w, sourceRoot) == 3 ? 1 : Option(*w, sourceRoot)) << round;
        if (option == 1) {
            EXPECT_EQ(Tree(*w).Image(PosteTree::NodeKey(c.first)),
                      c.pasted.size() > 1 ? PosteTree::PicOptionBranch : PosteTree::PicOption);
            // The option's block lies in the options area.
            EXPECT_GE(EditionRow(*w, c.first), Bill(*w).NumberSRC(2, 1, 13) + 3 + w->FreeBottomLines) << round;
        }
        ExpectConsistent(*w, false);
        Buffers now = ReadBuffers();
        // The one change a paste makes to the buffers: an inherited option root becomes an option.
        if (Option(*w, sourceRoot) == 3)
            now.tasks = buffers.tasks;
        EXPECT_EQ(now.rows, buffers.rows) << round;
        EXPECT_EQ(now.edition, buffers.edition) << round;
        EXPECT_EQ(now.lines, buffers.lines) << round;
        CloseWindow(w);
    }
}

// A task without sub-tasks that receives sub-tasks becomes a branch once the user agrees: its
// lines go, its bill line becomes a heading and the pasted block ends with its sub-total line.
TEST_F(BranchPasteTest, ALeafReceivingSubTasksBecomesABranchAfterTheQuestion) {
    Poste* w = OpenMarked(kTree, kOptions);
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    Click(*w, QStringLiteral("5A"), kCopy);
    const QStringList before = Everything(*w);
    const int line = EditionRow(*w, 11);
    const QString question = QStringLiteral("Les minutes du poste 'D' qui se trouve à la ligne ") + QString::number(line) +
                             QStringLiteral(" dans le bordereau vont être détruites car ce poste va devenir une "
                                            "branche.\r\rConfirmez-vous cette opération ?");
    Paste(*w, QStringLiteral("11A"), SubTasks, {ui::vbNo});
    EXPECT_TRUE(MessageShown(question)) << testsupport::ScriptLog();
    EXPECT_TRUE(Everything(*w) == before);

    ui::TestScript::ClearLog();
    Paste(*w, QStringLiteral("11A"), SubTasks, {ui::vbYes});
    EXPECT_TRUE(MessageShown(question)) << testsupport::ScriptLog();
    EXPECT_EQ(Keys(Tasks(*w), 11, 12), (QStringList{"0104000000000000|D", "0104010000000000|B.1"}));
    EXPECT_TRUE(Lines(*w, TaskIndex({1, 4})).isEmpty());
    EXPECT_FALSE(Lines(*w, TaskIndex({1, 4, 1})).isEmpty());
    EXPECT_EQ(Tree(*w).Image(QStringLiteral("11A")), PosteTree::PicBranch);
    EXPECT_EQ(Tree(*w).Parent(QStringLiteral("12A")), QStringLiteral("11A"));
    const sheet::Workbook& bill = Bill(*w);
    EXPECT_EQ(bill.TextSRC(2, line, 10), QStringLiteral("NODE"));
    const int subtotal = LastRow(*w, 11);
    EXPECT_GT(subtotal, EditionRow(*w, 12));
    EXPECT_TRUE(bill.TextSRC(2, subtotal, 2).startsWith(QStringLiteral("Sous total poste : D"))) << bill.TextSRC(2, subtotal, 2).toStdString();
    EXPECT_EQ(bill.FormulaSRC(2, subtotal, 6), QStringLiteral("Arborescence!F14"));
    ExpectConsistent(*w, false);
}

// A paste into another quotation window: the buffers do not refer to the file they came from.
TEST_F(BranchPasteTest, ABranchPastesIntoAnotherQuotation) {
    Poste* source = OpenMarked(kTree, kOptions, QStringLiteral("Source"));
    ASSERT_NE(source, nullptr) << testsupport::ScriptLog();
    Click(*source, QStringLiteral("4A"), kCopy);
    CloseWindow(source);
    Poste* w = OpenMarked({"X", "  X.1", "Y"}, {}, QStringLiteral("Cible"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    Paste(*w, QStringLiteral("3A"), SameLevel);
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_EQ(Keys(Tasks(*w), 4, 8),
              (QStringList{"0103000000000000|B", "0103010000000000|B.1", "0103020000000000|B.2",
                           "0103020100000000|B.2.1", "0103020200000000|B.2.2"}));
    EXPECT_EQ(Lines(*w, TaskIndex({1, 3, 2, 1})).size(), 2);
    ExpectConsistent(*w, false);
}

} // namespace

namespace {

// The whole quotation copied and pasted under its total: every task comes again under a new
// top-level task, and the bill is rebuilt from the tables.
TEST_F(BranchPasteTest, TheWholeQuotationPastedUnderItsTotalIsReindexed) {
    Poste* w = OpenMarked(kTree, kOptions);
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    ui::TestScript::Answer(ui::vbYes);
    Click(*w, QStringLiteral("0A"), kCopy);
    ASSERT_EQ(RowBuffer().TextSRC(1, 1, 3), QStringLiteral("REINDEX"));
    ui::TestScript::ClearLog();
    Paste(*w, QStringLiteral("0A"), SubTasks);
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
    const QStringList tasks = Tasks(*w);
    ASSERT_EQ(tasks.size(), 24);
    EXPECT_EQ(Keys(tasks, 1, 2), (QStringList{"0105000000000000|", "0105010000000000|A"}));
    EXPECT_EQ(Keys(tasks, 12, 13), (QStringList{"0105040000000000|D", "0101000000000000|A"}));
    ExpectConsistent(*w, false);
}

} // namespace
