// Deleting and cutting branches of the task tree through the main window's tools: the refusals
// with their texts, and the tables, the tree and the bill after the branch is gone.
#include "tests/quotewin/tree/BranchFixture.h"

#include "core/Wendrix_System.h"
#include "quotewin/tree/ForMainOnly_TreeCheck.h"

namespace {

using testsupport::MessageShown;
using testsupport::NoMessageShown;


const QString kOnlyChild =
    QStringLiteral("Le poste que vous souhaitez détruire constitue l'unique poste qui ne soit pas en option dans "
                   "la branche considérée.\r\rIl est impossible de le détruire sans détruire la branche entière à "
                   "moins d'employer le mode 'Réorganisation' en pressant le bouton approprié.");
const QString kInOption = QStringLiteral("Le poste (ou la branche) sélectionné(e) est totalement en option. Enlevez "
                                         "l'option avant de le détruire SVP !");

class BranchDeleteTest : public testsupport::BranchFixture {
protected:
    Poste* OpenTree(const QString& name = QStringLiteral("Branches")) { return OpenMarked(kTree, kOptions, name); }
    static QString Confirmation(const QString& label) {
        return QStringLiteral("Voulez-vous vraiment détruire le poste ") + label +
               QStringLiteral(" ainsi que les éventuels les sous postes associés ?");
    }
};

// Each refusal says why, and leaves the quotation and the buffers exactly as they were.
TEST_F(BranchDeleteTest, RefusedDeletionsAndCutsChangeNothing) {
    Poste* w = OpenTree();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    Tree(*w).Add(QStringLiteral("0A"), ui::tvwChild, QStringLiteral("Horaire"), QStringLiteral("Taux"));
    Click(*w, QStringLiteral("4A"), kCopy);
    const QStringList before = Everything(*w);
    const QStringList buffered = BufferTasks();
    const QStringList rowBuffer = Cells(RowBuffer(), 1);
    struct Case {
        const char* key;
        const QString* tool;
        const char* label; // asked for confirmation first when given
        QString message;
        QString title;
    };
    const QString firstLevel = QStringLiteral("Impossible de détruire la tache du premier Niveau");
    const QString total = QStringLiteral("Il est impossible de couper le poste du premier niveau car il contient le "
                                         "total du devis !");
    const Case cases[] = {
        {"0A", &kDelete, nullptr, firstLevel, QStringLiteral("Destruction impossible")},
        {"Horaire", &kDelete, nullptr, firstLevel, QStringLiteral("Destruction impossible")},
        {"0A", &kCut, nullptr, total, QString()},
        // An option, and an inherited option, are taken out of the option first.
        {"3A", &kDelete, "A.2", kInOption, QString()},
        {"10A", &kDelete, "C.1", kInOption, QString()},
        {"9A", &kCut, nullptr, kInOption, QString()},
        // Beside an option sibling the task is its parent's one ordinary sub-task.
        {"2A", &kDelete, "A.1", kOnlyChild, QString()},
        {"2A", &kCut, nullptr, kOnlyChild, QString()},
        {"7A", &kCut, nullptr, kOnlyChild, QString()},
    };
    for (const Case& c : cases) {
        ui::TestScript::ClearLog();
        if (c.label)
            ui::TestScript::Answer(ui::vbOK);
        ui::TestScript::Answer(ui::vbOK);
        Click(*w, QString::fromLatin1(c.key), *c.tool);
        const QString step = QString::fromLatin1(c.key) + QLatin1Char(' ') + *c.tool;
        if (c.label) {
            EXPECT_TRUE(MessageShown(Confirmation(QString::fromLatin1(c.label)))) << step.toStdString();
        }
        const ui::DialogRecord* shown = ui::TestScript::FindMessage(c.message);
        ASSERT_NE(shown, nullptr) << step.toStdString() << testsupport::ScriptLog();
        EXPECT_EQ(shown->title.value_or(QString()), c.title) << step.toStdString();
        EXPECT_EQ(Everything(*w), before) << step.toStdString();
        EXPECT_EQ(BufferTasks(), buffered) << step.toStdString();
        EXPECT_EQ(Cells(RowBuffer(), 1), rowBuffer) << step.toStdString();
        EXPECT_TRUE(Tree(*w).isEnabled());
        EXPECT_FALSE(LongOperationRunning);
    }
    // The user who cancels the confirmation deletes nothing.
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbCancel);
    Click(*w, QStringLiteral("5A"), kDelete);
    EXPECT_TRUE(MessageShown(Confirmation(QStringLiteral("B.1")))) << testsupport::ScriptLog();
    EXPECT_EQ(Everything(*w), before);
}

// A leaf, a branch with an option inside, and a branch whose option lies in the options area:
// their tasks, lines, nodes and bill rows are gone, the rest closes up.
TEST_F(BranchDeleteTest, ADeletedBranchLeavesNoTraceAndTheRestClosesUp) {
    struct Case {
        int position;
        QStringList removed;
        QString selected;
    };
    const Case cases[] = {
        {5, {"B.1"}, QStringLiteral("4A")},
        {6, {"B.2", "B.2.1", "B.2.2"}, QStringLiteral("5A")},
        {4, {"B", "B.1", "B.2", "B.2.1", "B.2.2"}, QStringLiteral("3A")},
        {11, {"D"}, QStringLiteral("10A")},
    };
    for (const Case& c : cases) {
        Poste* w = OpenTree(QStringLiteral("Branches%1").arg(c.position));
        ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
        const QStringList tasks = Tasks(*w);
        const QString root = tasks[c.position].section(u'|', 0, 0);
        const QString prefix = root.left(2 * PosteTree::ReturnIndent(root));
        const int editionRows = Bill(*w).LastDataRow(2);
        ASSERT_GT(EditionRowsOf(*w, c.removed), 0);
        ui::TestScript::Answer(ui::vbOK);
        Click(*w, PosteTree::NodeKey(c.position), kDelete);
        EXPECT_TRUE(MessageShown(Confirmation(c.removed.first()))) << testsupport::ScriptLog();
        EXPECT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();

        const QStringList after = Tasks(*w);
        EXPECT_EQ(after.size(), tasks.size() - c.removed.size());
        for (const QString& t : after)
            EXPECT_FALSE(t.startsWith(prefix)) << t.toStdString();
        EXPECT_TRUE(Lines(*w, prefix).isEmpty());
        EXPECT_EQ(EditionRowsOf(*w, c.removed), 0) << c.position;
        EXPECT_LT(Bill(*w).LastDataRow(2), editionRows);
        ExpectConsistent(*w);
        EXPECT_EQ(Tree(*w).SelectedItem(), c.selected);
        EXPECT_NE(w->State().NeedToSave, 0);
        EXPECT_TRUE(w->GlobalPVIsWrong);
        CloseWindow(w);
    }
}

// A cut buffers the branch as a copy does and removes it as a deletion does.
TEST_F(BranchDeleteTest, ACutBuffersTheBranchAndRemovesIt) {
    Poste* w = OpenTree();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    const QStringList tasks = Tasks(*w);
    const QStringList lines = Lines(*w, QStringLiteral("0102"));
    Click(*w, QStringLiteral("4A"), kCut);
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
    QStringList buffered;
    for (int p = 4; p <= 8; ++p)
        buffered << PosteTreeBranches::BufferIndexOf(tasks[p].section(u'|', 0, 0)) + QLatin1Char('|') +
                        QString::number(p + 20000) + QLatin1Char('|') + tasks[p].section(u'|', 2, 2);
    EXPECT_EQ(BufferTasks(), buffered);
    QStringList bufferedLines = lines;
    for (QString& line : bufferedLines)
        line = QStringLiteral("FF") + line.mid(2);
    EXPECT_EQ(BufferLines(QStringLiteral("FF02")), bufferedLines);
    EXPECT_EQ(RowBuffer().NumberSRC(1, 1, 1), 7);
    EXPECT_EQ(RowBuffer().NumberSRC(1, 1, 2), 11);
    EXPECT_EQ(RowBuffer().TextSRC(1, 7, 1), QStringLiteral("B"));
    EXPECT_EQ(Tasks(*w).size(), tasks.size() - 5);
    EXPECT_TRUE(Lines(*w, QStringLiteral("0102")).isEmpty());
    ExpectConsistent(*w);
    EXPECT_EQ(Tree(*w).SelectedItem(), QStringLiteral("3A"));
    EXPECT_NE(w->State().NeedToSave, 0);
}

} // namespace

namespace {

// A quotation whose positions have a gap takes no copy: the message asks for a reindex and
// neither the quotation nor the buffers change. (The main window's check after a cut or a
// deletion repairs such a quotation by itself.)
TEST_F(BranchDeleteTest, ADamagedQuotationAsksForAReindexAndStaysAsItIs) {
    Poste* w = OpenTree();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    w->State().WPRObject->Execute(QStringLiteral(
        "UPDATE WordProc SET WPRPosOnScreen = WPRPosOnScreen + 1 WHERE WPRPosOnScreen >= 11 AND WPRPosOnScreen < 20000"));
    const QStringList before = Everything(*w);
    const QStringList buffered = BufferTasks();
    const QStringList rows = Cells(RowBuffer(), 1);
    ui::TestScript::Answer(ui::vbOK);
    Click(*w, QStringLiteral("1A"), kCopy);
    EXPECT_TRUE(MessageShown(QStringLiteral(
        "Les postes ne sont pas correctement positionnés. Il est nécessaire de réindexer le devis !")))
        << testsupport::ScriptLog();
    EXPECT_TRUE(Everything(*w) == before);
    EXPECT_EQ(BufferTasks(), buffered);
    EXPECT_EQ(Cells(RowBuffer(), 1), rows);
    EXPECT_TRUE(Tree(*w).isEnabled());
}

} // namespace
