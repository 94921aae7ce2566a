// The pastes that are refused, and the branch operations whose writing fails half-way: the
// quotation, the buffers, the bill and the tree are exactly as before, and the window usable.
#include "tests/quotewin/tree/BranchFixture.h"

#include "core/Wendrix_System.h"
#include "platform/fs/TextFile.h"

namespace {

using testsupport::MessageShown;
using testsupport::MessageShownStartingWith;
using testsupport::NoMessageShown;
using testsupport::QuotationTask;

class BranchRefusalTest : public testsupport::BranchFixture {
protected:
    struct State {
        QStringList quotation, nodes, tasks, lines, rows, edition;
        QByteArray saved;
        bool operator==(const State&) const = default;
    };
    State Read(Poste& w) {
        return {Everything(w),       Nodes(w),
                BufferTasks(),       BufferLines(QStringLiteral("FF")),
                Cells(RowBuffer(), 1), Cells(RowBuffer(), 2),
                fs::ReadAllBytes(TempFolder + QStringLiteral("SavBuffr.TMP"))};
    }
    // The window takes the next command: the tree and the bill are enabled, nothing runs.
    void ExpectUsable(Poste& w) {
        EXPECT_TRUE(Tree(w).isEnabled());
        EXPECT_TRUE(w.F1Book1(0)->isEnabled());
        EXPECT_FALSE(w.State().RunningRecall);
        EXPECT_FALSE(w.State().PastingBranch);
        EXPECT_FALSE(LongOperationRunning);
        EXPECT_FALSE(WindowsLocked);
    }
};

const QString kNoData = QStringLiteral("Le tampon de copie ne comporte aucune donnée. Effectuez un 'Copier' ou un "
                                       "'Couper' au préalable SVP.");

// Each refused paste says why and changes nothing at all.
TEST_F(BranchRefusalTest, ARefusedPasteChangesNothing) {
    struct Case {
        const char* name;
        int source; // the task copied first
        std::function<void(Poste&)> damage;
        const char* key;
        Where where;
        std::vector<int> answers;
        QString message; // none for a dialog closed without choosing
    };
    const std::vector<Case> cases = {
        {"total", 5, {}, "0A", SameLevel, {ui::vbOK}, QStringLiteral("Impossible de coller une tache à ce Niveau")},
        {"option as sub-tasks", 9, {}, "4A", SubTasks, {ui::vbOK},
         QStringLiteral("Il est impossible de coller au 'Niveau suivant' des données qui sont totalement en option."
                        "\r\rCollez les au 'Même niveau', supprimez l'option et déplacez les à l'aide d'un nouveau "
                        "Couper/Coller SVP !")},
        {"empty row buffer", 5, [](Poste&) { RowBuffer().SetNumberSRC(1, 1, 1, 0); }, "4A", SameLevel, {ui::vbOK},
         kNoData},
        {"option target", 5, {}, "3A", SameLevel, {ui::vbOK},
         QStringLiteral("Il est impossible de coller directement dans une zone en option. Enlevez l'option, collez "
                        "les données et replacez en option SVP.")},
        {"empty task buffer", 5, [](Poste&) { BufferDatabase->Execute(QStringLiteral("DELETE FROM WordProc")); },
         "4A", SameLevel, {ui::vbOK}, QStringLiteral("Le tampon de copie ne contient\raucune ligne !")},
        {"capacity", 5, [](Poste& w) { Bill(w).SetMaxRow(65535, 1); Bill(w).SetTextSRC(1, 65535, 45, QStringLiteral("x")); },
         "4A", SameLevel, {ui::vbOK}, QStringLiteral("Votre demande excède les capacités du tableur (65 536 lignes) !")},
        {"question answered No", 5, {}, "11A", SubTasks, {ui::vbNo}, QString()},
        {"cancelled", 5, {}, "4A", Cancel, {}, QString()},
        {"closed", 5, {}, "4A", Closed, {}, QString()},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Poste* w = OpenMarked(kTree, kOptions, QStringLiteral("Refus%1").arg(++round));
        ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
        Click(*w, PosteTree::NodeKey(c.source), kCopy);
        if (c.damage)
            c.damage(*w);
        w->State().NeedToSave = 0;
        const State before = Read(*w);
        ui::TestScript::ClearLog();
        Paste(*w, QString::fromLatin1(c.key), c.where, c.answers);
        if (!c.message.isEmpty()) {
            EXPECT_TRUE(MessageShown(c.message)) << testsupport::ScriptLog();
        } else if (c.answers.empty()) {
            EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
        }
        EXPECT_TRUE(Read(*w) == before);
        EXPECT_EQ(w->State().NeedToSave, 0);
        ExpectUsable(*w);
        CloseWindow(w);
    }
}

// A buffered branch going two levels below its root: at the level of a task of depth 6 it fits,
// as sub-tasks of it or at the level of a task of depth 7 it would go past the eighth level.
TEST_F(BranchRefusalTest, TheDepthLimitHoldsAtBothBoundaries) {
    Poste* w = OpenMarked({"A", "  A1", "    A2", "      A3", "        A4", "          A5", "S", "  S1", "    S2"});
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    Click(*w, QStringLiteral("7A"), kCopy);
    const QString tooDeep = QStringLiteral("En collant votre copie ici, \rvous dépasserez les 8 niveaux "
                                           "d'imbrications possible\rRecommencez");
    for (const auto& [key, where] : {std::pair{"6A", SameLevel}, std::pair{"5A", SubTasks}}) {
        const State before = Read(*w);
        ui::TestScript::ClearLog();
        Paste(*w, QString::fromLatin1(key), where, {ui::vbOK});
        EXPECT_TRUE(MessageShown(tooDeep)) << key << testsupport::ScriptLog();
        EXPECT_TRUE(Read(*w) == before) << key;
    }
    ui::TestScript::ClearLog();
    Paste(*w, QStringLiteral("5A"), SameLevel);
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_EQ(Tasks(*w).value(9).section(u'|', 0, 0), QStringLiteral("0101010101020101"));
    Paste(*w, QStringLiteral("4A"), SubTasks);
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_EQ(Tasks(*w).value(7).section(u'|', 0, 0), QStringLiteral("0101010101030101"));
    ExpectConsistent(*w, false);
}

// A parent whose highest sub-task pair is FE takes no more sub-tasks.
TEST_F(BranchRefusalTest, AParentWithSubTaskFETakesNoPaste) {
    Poste* w = Shown(OpenTasks({Task({1}, 0, QString()), Task({1, 1}, 1, QStringLiteral("P")),
                                Task({1, 1, 254}, 2, QStringLiteral("P.FE")), Task({1, 2}, 3, QStringLiteral("Q"))}));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    Click(*w, QStringLiteral("3A"), kCopy);
    const State before = Read(*w);
    ui::TestScript::ClearLog();
    Paste(*w, QStringLiteral("1A"), SubTasks, {ui::vbOK});
    EXPECT_TRUE(MessageShown(QStringLiteral("Il est impossible de créer plus\rde 253 sous-postes au sein d'un poste !")))
        << testsupport::ScriptLog();
    EXPECT_TRUE(Read(*w) == before);
    ExpectUsable(*w);
}

// A write that fails half-way, in each operation, takes everything back: the quotation, the
// buffers, the bill and the tree, with a message naming the quotation. The fault is the database
// layer's refusal to change one field, met after the operation's other statements went through
// (for the copy, which changes no field, its refusal of every write, met once the row buffer is
// filled).
TEST_F(BranchRefusalTest, AFailedWriteTakesEverythingBack) {
    struct Case {
        const char* name;
        bool onBuffer; // the connection that writes: the buffer's, else the window's
        const char* table;
        const char* field;
        const QString* tool;
        const char* key;
        std::vector<int> answers;
    };
    const std::vector<Case> cases = {
        {"copy", true, nullptr, nullptr, &kCopy, "4A", {}},
        {"cut", true, "WordProc", "WPRPosOnScreen", &kCut, "4A", {}},
        {"delete", false, "WordProc", "WPRPosOnScreen", &kDelete, "6A", {ui::vbOK}},
        {"paste", true, "WordProc", "WPRIsAnOption", &kPaste, "11A", {}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Poste* w = OpenMarked(kTree, kOptions, QStringLiteral("Panne%1").arg(++round));
        ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
        Click(*w, QStringLiteral("5A"), kCopy);
        db::Database& faulty = c.onBuffer ? *BufferDatabase : *w->State().WPRObject;
        const db::WriteFilter kept = faulty.GetWriteFilter();
        db::WriteFilter fault;
        fault.refuseAll = c.field == nullptr;
        if (c.field) {
            fault.table = QString::fromLatin1(c.table);
            fault.protectedFields = {QString::fromLatin1(c.field)};
        }
        faulty.SetWriteFilter(fault);
        w->State().NeedToSave = 0;
        const State before = Read(*w);
        ui::TestScript::ClearLog();
        if (c.tool == &kPaste)
            ui::TestScript::AnswerFormAs<PasteTree>([](PasteTree& dialog) { dialog.Command_Click(SameLevel); });
        for (int answer : c.answers)
            ui::TestScript::Answer(answer);
        ui::TestScript::Answer(ui::vbOK);
        Click(*w, QString::fromLatin1(c.key), *c.tool);
        faulty.SetWriteFilter(kept);
        EXPECT_TRUE(MessageShownStartingWith(QStringLiteral("L'opération n'a pas pu être menée à bien sur le devis ") +
                                             CurrentSlot().QuotationFilePaths))
            << testsupport::ScriptLog();
        EXPECT_TRUE(Read(*w) == before);
        ExpectUsable(*w);
        CloseWindow(w);
    }
}

} // namespace
