#include "tests/quotewin/recalc/RecalcFixture.h"

#include <cmath>

namespace {

using testsupport::QuotationContent;
using testsupport::ScriptLog;
using testsupport::TaskIndex;

// What stops a sheet: a broken sequence of line numbers, a line that cannot be priced, and a
// write the file refuses, which takes the whole run back.
class RecalcFailureTest : public testsupport::RecalcFixture {
protected:
    // Three leaves to be calculated again; the second has the lines given, the others one line
    // worth 10 and 30 once priced.
    Poste* OpenThree(const std::vector<testsupport::QuotationLine>& second, const QString& name) {
        QuotationContent c = Leaves(3);
        for (int k = 1; k <= 3; ++k)
            c.tasks[size_t(k)].dataIsWrong = true;
        c.lines.push_back(Line(First, 1, {{Qty, 1}, {Price, 10}}));
        c.lines.push_back(Line(Third, 1, {{Qty, 1}, {Price, 30}}));
        c.lines.insert(c.lines.end(), second.begin(), second.end());
        return OpenQuotation(c, name);
    }
    static std::vector<testsupport::QuotationLine> Numbered(std::initializer_list<int> numbers) {
        std::vector<testsupport::QuotationLine> lines;
        for (int n : numbers)
            lines.push_back(Line(Second, n, {{Qty, 1}, {Price, 10}}));
        return lines;
    }
    static const ui::DialogRecord& OnlyMessage() {
        static ui::DialogRecord none;
        const std::vector<ui::DialogRecord>& log = ui::TestScript::Log();
        for (const ui::DialogRecord& r : log)
            if (r.kind == ui::DialogKind::MsgBox)
                return r;
        ADD_FAILURE() << "no message: " << ScriptLog();
        return none;
    }
};

// Lines 1, 2 and 4: over every task the user is asked whether to go on, No by default; for one
// task the message alone stops the sheet.
TEST_F(RecalcFailureTest, ABrokenSequenceOfLineNumbers) {
    const QString advice = QStringLiteral("\rDétruisez les lignes qui suivent ou qui précèdent la ligne en erreur en "
                                          "les copiant auparavant pour tenter de les sauvegarder.");
    const QString start = QStringLiteral("Une suite incorrecte de numéros de lignes a été détectée lors de "
                                         "l'arrivée à la ligne 0003");
    const struct {
        const char* name;
        const char* file;
        bool allTasks;
        int answer;
        double second, third;
        const char* mark;
    } cases[] = {
        {"every task, going on", "Suite", true, ui::vbYes, 30, 30, ""},
        {"every task, stopping", "Arret", true, ui::vbNo, 20, 0, "RECALC!"},
        {"one task", "Seul", false, ui::vbOK, 20, 0, "RECALC!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Poste* w = OpenThree(Numbered({1, 2, 4}), QString::fromLatin1(c.file));
        ASSERT_NE(w, nullptr);
        DialogNumber6 = -1;
        if (c.allTasks) {
            RunInWindow(QStringLiteral("RECALCUL"), {c.answer});
        } else {
            ui::TestScript::Answer(c.answer);
            RecalcTask(Second);
        }
        const ui::DialogRecord& m = OnlyMessage();
        if (c.allTasks) {
            EXPECT_EQ(m.text, start + QStringLiteral(" du poste ") + Path(2) + QStringLiteral(".") + advice +
                                  QStringLiteral("\r\rSouhaitez vous continuer à inventorier les erreurs ?"));
            EXPECT_EQ(m.buttons, ui::vbYesNo);
            EXPECT_EQ(m.defaultButton, ui::vbDefaultButton2);
        } else {
            EXPECT_EQ(m.text, start + QStringLiteral(".") + advice);
            EXPECT_EQ(m.buttons, ui::vbOKOnly);
        }
        EXPECT_EQ(m.icon, ui::vbCritical);
        EXPECT_EQ(m.titleKind(), ui::TitleKind::Empty);
        EXPECT_EQ(ui::TestScript::Messages().size(), 1u) << ScriptLog();
        EXPECT_EQ(Priced(w, Second), c.second);
        EXPECT_EQ(Priced(w, Third), c.third);
        EXPECT_EQ(LineField(w, Second, 0, QStringLiteral("Unit")).toString(), QString::fromLatin1(c.mark));
        // Going on leaves the run failed all the same.
        EXPECT_EQ(DialogNumber6, 0);
        CloseWindow(w);
    }
}

// A line that cannot be priced reports the line and the failure, marks its sheet and stores no
// infinity: huge numbers, a quantity left Null.
TEST_F(RecalcFailureTest, ALineThatCannotBePricedStopsItsSheet) {
    const struct {
        const char* name;
        std::vector<std::pair<QString, QVariant>> fields;
        const char* code;
    } cases[] = {
        {"huge", {{Qty, 1e200}, {Price, 1e200}}, "000006"},
        {"null", {{Qty, QVariant()}, {Price, 10}}, "000094"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<testsupport::QuotationLine> lines = Numbered({1, 2});
        lines[1].fields = c.fields;
        Poste* w = OpenThree(lines, QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr);
        DialogNumber6 = -1;
        w->State().FromCalculPR = true;
        RunInWindow(QStringLiteral("RECALCUL"), {ui::vbOK});
        w->State().FromCalculPR = false;
        const ui::DialogRecord& m = OnlyMessage();
        const QString head = QStringLiteral(
                                 "Un dépassement de capacité a été trouvé lors de l'arrivée à la ligne 0002 du poste ") +
                             Path(2) +
                             QStringLiteral(".\rVérifiez vos taux horaires, vos taux de change et tous les grands "
                                            "nombres se trouvant sur les lignes précédentes.\r\rErreur N° : ") +
                             QString::fromLatin1(c.code) + QStringLiteral("\r");
        EXPECT_TRUE(m.text.startsWith(head)) << m.text.toStdString();
        EXPECT_GT(m.text.size(), head.size());
        EXPECT_EQ(m.icon, ui::vbCritical);
        EXPECT_EQ(LineField(w, Second, 0, QStringLiteral("Unit")).toString(), QStringLiteral("RECALC!"));
        EXPECT_TRUE(TaskField(w, Second, QStringLiteral("WPRDataIsWrong")).toBool());
        EXPECT_TRUE(std::isfinite(LineField(w, Second, 2, QStringLiteral("TotalSupply")).toDouble()));
        // The failed sheet ends the run.
        EXPECT_EQ(DialogNumber6, 0);
        EXPECT_EQ(Priced(w, First), 10);
        EXPECT_EQ(Priced(w, Third), 0);
        CloseWindow(w);
    }
}

// A task record the file refuses to store takes back everything the run wrote, with a message.
TEST_F(RecalcFailureTest, ARefusedWriteTakesTheWholeRunBack) {
    Poste* w = OpenThree(Numbered({1}), QStringLiteral("Refus"));
    ASSERT_NE(w, nullptr);
    RefuseChangesOf(w, Second);
    w->GlobalPVIsWrong = false;
    DialogNumber6 = -1;
    RunInWindow(QStringLiteral("RECALCUL"), {ui::vbOK});
    AllowChanges(w);
    const ui::DialogRecord& m = OnlyMessage();
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("Le recalcul des minutes a été interrompu : le devis reste tel "
                                                 "qu'il était avant le recalcul et ses prix de vente sont à "
                                                 "recalculer.\r\rErreur N°: ")))
        << m.text.toStdString();
    EXPECT_EQ(m.icon, ui::vbCritical);
    EXPECT_EQ(Priced(w, First), 0);
    EXPECT_TRUE(TaskField(w, First, QStringLiteral("WPRDataIsWrong")).toBool());
    EXPECT_EQ(Priced(w, Second), 0);
    EXPECT_EQ(DialogNumber6, 0);
    EXPECT_TRUE(w->GlobalPVIsWrong);
    EXPECT_FALSE(WindowsLocked);
}

} // namespace
