// Copying branches of the task tree into the copy buffers through the main window's tools: the
// task buffer, the line buffer and the row buffer, the quotation left as it was.
#include "tests/quotewin/tree/BranchFixture.h"

#include "core/Wendrix_System.h"
#include "platform/fs/TextFile.h"

namespace {

using testsupport::MessageShown;
using testsupport::NoMessageShown;


// Checks a copy by rebuilding from the quotation itself what each buffer should hold, rather than
// from fixed lists, so the same check serves a leaf, a branch and the whole quotation.
class BranchCopyTest : public testsupport::BranchFixture {
protected:
    Poste* OpenTree() { return OpenMarked(kTree, kOptions); }

    // Reads one WordProc record as a map from field name to value, so records can be compared
    // whatever fields they have. An unknown index gives an empty map.
    static QVariantMap Row(db::Database& d, const QString& index) {
        QVariantMap row;
        const db::RecordsetPtr rs = d.OpenRecordset(QStringLiteral("SELECT * FROM WordProc WHERE WPRIndex = ?"),
                                                    db::dbOpenSnapshot, {index});
        if (!rs->EOF_())
            for (int i = 0; i < rs->FieldCount(); ++i)
                row.insert(rs->Fields(i).Name(), rs->Fields(i).Value());
        rs->Close();
        return row;
    }

    // The buffers after copying the branch of the task at `position`, `count` tasks, compared
    // with the quotation's own rows, lines and bill rows.
    void ExpectBuffered(Poste& w, int position, int count) {
        const QStringList tasks = Tasks(w);
        const QString root = tasks[position].section(u'|', 0, 0);
        // An index is 16 characters, two for each level, so the part that names the branch is
        // twice the level long. For 0102 followed by zeros, level 2, the prefix is 0102, which its
        // sub-tasks share.
        const QString prefix = root.left(2 * PosteTree::ReturnIndent(root));
        const QStringList buffered = BufferTasks();
        // Stops here on a wrong count, because the loop below reads buffered[k] for each expected
        // task.
        ASSERT_EQ(buffered.size(), count);
        for (int k = 0; k < count; ++k) {
            const QString source = tasks[position + k].section(u'|', 0, 0);
            const QString key = PosteTreeBranches::BufferIndexOf(source);
            // Buffered tasks keep their position with 20000 added: a copy of three tasks from
            // position 6 gives 20006, 20007 and 20008.
            EXPECT_EQ(buffered[k].section(u'|', 0, 1), key + QLatin1Char('|') + QString::number(position + k + 20000));
            const QVariantMap from = Row(*w.State().WPRObject, source);
            const QVariantMap to = Row(*BufferDatabase, key);
            for (auto it = from.cbegin(); it != from.cend(); ++it) {
                // The index and the position differ by design and were checked just above; fields
                // starting with an underscore are left out of the comparison.
                if (it.key() == QLatin1String("WPRIndex") || it.key() == QLatin1String("WPRPosOnScreen") ||
                    it.key().startsWith(u'_'))
                    continue;
                // The path is the one compared field that must not be carried over unchanged.
                if (it.key() == QLatin1String("WPRFullPath"))
                    EXPECT_NE(to.value(it.key()), it.value()) << it.key().toStdString();
                else
                    EXPECT_EQ(to.value(it.key()), it.value()) << source.toStdString() << " " << it.key().toStdString();
            }
        }
        QStringList lines = Lines(w, prefix);
        // In the buffer the first level of the index becomes FF and the rest stays, so 0102 turns
        // into FF02.
        for (QString& line : lines)
            line = QStringLiteral("FF") + line.mid(2);
        EXPECT_EQ(BufferLines(PosteTreeBranches::BufferIndexOf(prefix)), lines);
        // Without this, two empty lists would pass as a correct copy.
        EXPECT_FALSE(lines.isEmpty());

        const sheet::Workbook& buffer = RowBuffer();
        const sheet::Workbook& bill = Bill(w);
        // The bill row of a task is its position plus 3: five tasks from position 4 take rows 7 to
        // 11. Cells 1 and 2 of the buffer's first row hold those two bounds, and the copied rows
        // keep their own row numbers.
        const int first = position + 3;
        EXPECT_EQ(buffer.NumberSRC(1, 1, 1), first);
        EXPECT_EQ(buffer.NumberSRC(1, 1, 2), first + count - 1);
        for (int r = first; r < first + count; ++r)
            for (int c = 1; c <= 45; ++c)
                ASSERT_EQ(buffer.EntrySRC(1, r, c), bill.EntrySRC(1, r, c)) << r << "," << c;
        // The root's edition row starts the first block for an ordinary task, but the options
        // block when the root is itself an option; the first block is then empty, with 0 as its
        // start.
        const bool optionRoot = Row(*w.State().WPRObject, root).value(QStringLiteral("WPRIsAnOption")).toInt() != 0;
        EXPECT_EQ(buffer.NumberSRC(2, 1, 1), optionRoot ? 0 : EditionRow(w, position));
        if (optionRoot) {
            EXPECT_EQ(buffer.NumberSRC(2, 1, 3), EditionRow(w, position));
        }
        // Row 1 of the second sheet holds two pairs of bounds, columns 1 and 2 for the ordinary
        // rows and 3 and 4 for the options. A start of 0 means that the block is empty, so its
        // rows are not compared.
        for (int block : {1, 3}) {
            const int from = int(buffer.NumberSRC(2, 1, block)), to = int(buffer.NumberSRC(2, 1, block + 1));
            EXPECT_TRUE(from == 0 || to >= from) << block;
            for (int r = from; from > 0 && r <= to; ++r)
                for (int c = 1; c <= 45; ++c)
                    ASSERT_EQ(buffer.EntrySRC(2, r, c), bill.EntrySRC(2, r, c)) << r << "," << c;
        }
        // The row buffer is also written to disk at each copy; the file is loaded into a separate
        // workbook and must match the one in memory on both sheets.
        sheet::Workbook saved;
        saved.FromBytes(fs::ReadAllBytes(TempFolder + QStringLiteral("SavBuffr.TMP")));
        EXPECT_EQ(Cells(saved, 1), Cells(buffer, 1));
        EXPECT_EQ(Cells(saved, 2), Cells(buffer, 2));
    }
};

// A leaf, a branch with an option inside, an option branch with its inherited option, and a
// branch of five: each copy replaces the last one, the quotation never changes.
TEST_F(BranchCopyTest, ACopyFillsTheThreeBuffersAndLeavesTheQuotation) {
    Poste* w = OpenTree();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    // Taken once and compared after every copy, so a change made by one copy cannot pass as the
    // starting state of the next.
    const QStringList before = Everything(*w);
    struct Case {
        int position;
        int count;
        bool optionsBlock;
    };
    // The last value says whether the options block is filled. Only the leaf at position 5 leaves
    // it empty.
    for (const Case& c : {Case{5, 1, false}, Case{6, 3, true}, Case{9, 2, true}, Case{4, 5, true}, Case{1, 3, true}}) {
        Click(*w, PosteTree::NodeKey(c.position), kCopy);
        EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
        ExpectBuffered(*w, c.position, c.count);
        EXPECT_EQ(RowBuffer().NumberSRC(2, 1, 3) > 0, c.optionsBlock) << c.position;
        // This mark belongs to a copy of the whole quotation; a branch must not carry it, nor
        // inherit it from an earlier copy.
        EXPECT_NE(RowBuffer().TextSRC(1, 1, 3), QStringLiteral("REINDEX"));
        EXPECT_EQ(Everything(*w), before) << c.position;
        EXPECT_TRUE(Tree(*w).isEnabled());
        EXPECT_FALSE(w->State().RunningRecall);
        // Copying only reads the quotation, so it must not ask to be saved.
        EXPECT_EQ(w->State().NeedToSave, 0);
    }
}

// The whole quotation is copied only once the user confirms, then pasted with a reindex.
TEST_F(BranchCopyTest, CopyingTheWholeQuotationAsksFirst) {
    Poste* w = OpenTree();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    // Fills the buffers with a known leaf first, so that the refusal below has contents to
    // preserve.
    Click(*w, QStringLiteral("5A"), kCopy);
    const QStringList tasks = BufferTasks();
    const QStringList rows = Cells(RowBuffer(), 1);
    const QString question = QStringLiteral("La copie d'un devis entier déclenchera une réindexation systèmatique "
                                            "lorsque vous collerez les données !\r\rConfirmez-vous tout de même "
                                            "cette opération ?");
    ui::TestScript::Answer(ui::vbNo);
    Click(*w, QStringLiteral("0A"), kCopy);
    EXPECT_TRUE(MessageShown(question)) << testsupport::ScriptLog();
    EXPECT_EQ(BufferTasks(), tasks);
    EXPECT_EQ(Cells(RowBuffer(), 1), rows);

    // Clears the first question from the log; otherwise the second check would find it and pass by
    // itself.
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbYes);
    Click(*w, QStringLiteral("0A"), kCopy);
    EXPECT_TRUE(MessageShown(question)) << testsupport::ScriptLog();
    // Twelve tasks from position 0, that is bill rows 3 to 14.
    ExpectBuffered(*w, 0, 12);
    EXPECT_EQ(BufferTasks().first().section(u'|', 0, 0), QStringLiteral("FF00000000000000"));
    EXPECT_EQ(RowBuffer().TextSRC(1, 1, 3), QStringLiteral("REINDEX"));
}

// The buffers outlive the window and the program.
TEST_F(BranchCopyTest, TheBuffersOutliveTheWindowAndARestart) {
    Poste* w = OpenTree();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    Click(*w, QStringLiteral("4A"), kCopy);
    const QStringList tasks = BufferTasks();
    // Every buffered index begins with FF, so this prefix takes all the lines.
    const QStringList lines = BufferLines(QStringLiteral("FF"));
    const QStringList rows = Cells(RowBuffer(), 1);
    const QStringList edition = Cells(RowBuffer(), 2);
    // The window is not used after this; what follows compares the buffers with the lists taken
    // beforehand.
    CloseWindow(w);
    EXPECT_EQ(BufferTasks(), tasks);
    RestartProgram();
    EXPECT_EQ(BufferTasks(), tasks);
    EXPECT_EQ(BufferLines(QStringLiteral("FF")), lines);
    EXPECT_EQ(Cells(RowBuffer(), 1), rows);
    EXPECT_EQ(Cells(RowBuffer(), 2), edition);
}

} // namespace

namespace {

// The single-task transfers of build-up lines: a copy into the line buffer leaves the quotation's
// lines, a move back gives every target the same lines, a key of another length is refused.
TEST_F(BranchCopyTest, TheLinesOfOneTaskGoToTheBufferAndBackUnderAnyKey) {
    Poste* w = OpenTree();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    PosteTree& tree = w->Tree();
    const QString source = testsupport::TaskIndex({1, 2, 1});
    const QStringList lines = Lines(*w, source);
    ASSERT_FALSE(lines.isEmpty());
    tree.Branches().CopyFullMinuteToBuffer(source, false);
    EXPECT_EQ(Lines(*w, source), lines);
    QStringList buffered = lines;
    // The first 16 characters of a line are the index of its task; they are replaced whole and the
    // rest must be identical.
    for (QString& line : buffered)
        line = PosteTreeBranches::BufferIndexOf(source) + line.mid(16);
    EXPECT_EQ(BufferLines(PosteTreeBranches::BufferIndexOf(source)), buffered);
    for (const QString& target : {testsupport::TaskIndex({1, 4, 7}), testsupport::TaskIndex({1, 4, 8})}) {
        // Despite its name the move leaves the buffer filled: the second target gets the same
        // lines as the first, and the buffer is compared again after the loop.
        tree.Branches().MoveBufferToFullMinute(PosteTreeBranches::BufferIndexOf(source), 0, target);
        QStringList moved = lines;
        for (QString& line : moved)
            line = target + line.mid(16);
        EXPECT_EQ(Lines(*w, target), moved);
    }
    EXPECT_EQ(BufferLines(PosteTreeBranches::BufferIndexOf(source)), buffered);
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();

    // Taken after the two moves, so the lines they added are part of what the refused calls must
    // leave alone.
    const QStringList all = Lines(*w);
    ui::TestScript::Answers({ui::vbOK, ui::vbOK});
    // Keys of 4 and 2 characters in place of 16: each call shows its own message and takes one of
    // the two OK answers.
    tree.Branches().CopyFullMinuteToBuffer(QStringLiteral("0102"), true);
    tree.Branches().MoveBufferToFullMinute(PosteTreeBranches::BufferIndexOf(source), 0, QStringLiteral("01"));
    EXPECT_TRUE(MessageShown(
        QStringLiteral("Brastel bug! - Je ne peux pas me tromper. C'est simplement une petite erreur.")));
    EXPECT_TRUE(MessageShown(
        QStringLiteral("Brastel bug! - Je ne peux pas me tromper c'est simplement une petite erreur")));
    EXPECT_EQ(Lines(*w), all);
}

} // namespace
