#include "tests/quotewin/recalc/RecalcFixture.h"

#include "platform/fs/File.h"
#include "platform/fs/FileSystem.h"
#include "platform/winsys/Folders.h"
#include "core/ForMainOnly.h"


namespace {

using testsupport::QuotationContent;
using testsupport::NoMessageShown;
using testsupport::ScriptLog;
using testsupport::TaskIndex;
using Fields = std::vector<std::pair<QString, QVariant>>;

// The run over every task of the quotation in the progress window: the leaf tasks in screen
// order, what each mode does to them, and what the window shows meanwhile.
class RecalcRunTest : public testsupport::RecalcFixture {
protected:
    static inline const QString Under = TaskIndex({1, 2, 1, 1});
    static inline const QString Empty = TaskIndex({1, 3});
    static inline const QString Bare = TaskIndex({1, 4});

    // A leaf of two priced lines, two branches over a leaf of 42 lines, and two
    // leaves that the file gives no line at all; every leaf marked to be calculated again.
    static QuotationContent Tree() {
        QuotationContent c;
        const Fields wrong = {{QStringLiteral("WPRDataIsWrong"), true}};
        c.tasks = {Task({1}, 0),       Task({1, 1}, 1, wrong),       Task({1, 2}, 2),
                   Task({1, 2, 1}, 3), Task({1, 2, 1, 1}, 4, wrong), Task({1, 3}, 5, wrong),
                   Task({1, 4}, 6, wrong)};
        c.tasks[2].label = QStringLiteral("Salle d'eau RDC");
        c.tasks[3].label = QStringLiteral("Carrelage murs");
        c.tasks[4].label = QStringLiteral("Faïence blanche");
        c.lines = {Line(First, 0), Line(First, 1, {{Qty, 2}, {Price, 10}}), Line(First, 2, {{Qty, 1}, {Price, 5}}),
                   Line(Under, 0)};
        for (int k = 1; k <= 42; ++k)
            c.lines.push_back(Line(Under, k, {{Qty, 1}, {Price, 1}}));
        return c;
    }
    Poste* OpenTree() {
        Poste* w = OpenQuotation(Tree());
        if (w)
            Execute(w, QStringLiteral("DELETE FROM Minute WHERE TaskIndex IN (?, ?)"), {Empty, Bare});
        return w;
    }
    // Leaves of one line each, worth 10, 20 and 30 once priced.
    Poste* OpenThree(bool wrong, const QString& name = QStringLiteral("Recalc")) {
        QuotationContent c = Leaves(3);
        for (int k = 1; k <= 3; ++k) {
            c.tasks[size_t(k)].dataIsWrong = wrong;
            c.lines.push_back(Line(TaskIndex({1, k}), 1, {{Qty, 1}, {Price, 10 * k}}));
        }
        return OpenQuotation(c, name);
    }
    static QStringList Captions(const QString& word, std::initializer_list<int> positions) {
        QStringList texts{word + QStringLiteral("...")};
        for (int p : positions)
            texts << word + QLatin1Char(' ') + Path(p);
        return texts;
    }
    static QString ReportPath() { return winsys::TempFolder() + QStringLiteral("UDTERROR.TMP"); }
    static QString ChoicesPath() { return winsys::TempFolder() + QStringLiteral("Update.TMP"); }
};

TEST_F(RecalcRunTest, EveryLeafInScreenOrderWithItsPathAndItsLines) {
    Poste* w = OpenTree();
    ASSERT_NE(w, nullptr);
    const Shown shown = RunInWindow(QStringLiteral("RECALCUL"), {ui::vbOK});

    // A path longer than 45 characters shows as "..." and its last 42.
    const QString longPath = Path(4);
    ASSERT_GT(longPath.size(), 45);
    EXPECT_EQ(shown.tasks, (QStringList{QStringLiteral("Recalcul..."), QStringLiteral("Recalcul ") + Path(1),
                                        QStringLiteral("Recalcul ...") + longPath.right(42),
                                        QStringLiteral("Recalcul ") + Path(5),
                                        QStringLiteral("Recalcul ") + Path(6)}));
    QStringList lines{QStringLiteral("Préparation..."), QStringLiteral("0000/0002"), QStringLiteral("0001/0002"),
                      QStringLiteral("0002/0002")};
    for (int k = 0; k <= 42; k += 2)
        lines << QStringLiteral("%1/0042").arg(k, 4, 10, QLatin1Char('0'));
    lines << QStringLiteral("Pas de lignes");
    EXPECT_EQ(shown.lines, lines);

    // One message for the two leaves without lines, which count as priced at nothing.
    ExpectOnlyMessage(QStringLiteral("Zexora n'a pas pu trouver de lignes dans le poste ") + Path(5) +
                          QStringLiteral(". Réindexez simplement le devis !\r\rSi l'erreur persiste, détruisez le "
                                         "poste puis recréez le."),
                      ui::vbExclamation);
    for (const QString& task : {Empty, Bare}) {
        EXPECT_EQ(TaskField(w, task, QStringLiteral("WPRDataIsWrong")).toBool(), false);
        EXPECT_EQ(TaskField(w, task, QStringLiteral("WPRPRDataFromMinute")).toDouble(), 0);
    }
    EXPECT_EQ(LineField(w, First, 1, QStringLiteral("TotalSupply")).toDouble(), 20);
    EXPECT_EQ(LineField(w, First, 0, QStringLiteral("TotalCost")).toDouble(), 25);
    EXPECT_EQ(TaskField(w, First, QStringLiteral("WPRPRDataFromMinute")).toDouble(), 25);
    EXPECT_EQ(TaskField(w, First, QStringLiteral("WPRDataIsWrong")).toBool(), false);
    EXPECT_EQ(TaskField(w, Under, QStringLiteral("WPRPRDataFromMinute")).toDouble(), 42);
    // No forced price anywhere: the run found none.
    EXPECT_FALSE(w->SharedFlagForcedMinute);
    EXPECT_EQ(DialogText5, QString());
    EXPECT_TRUE(w->GlobalPVIsWrong);
}

// Pricing mode 0 without minute mode prices only the sheets whose total differs from their task's
// or that are marked "RECALC!", unless everything is to be calculated again.
TEST_F(RecalcRunTest, TheQuickCasePricesOnlyTheSheetsThatChanged) {
    for (const bool everything : {false, true}) {
        SCOPED_TRACE(everything ? "everything" : "quick");
        Poste* w = OpenThree(false, everything ? QStringLiteral("Tout") : QStringLiteral("Rapide"));
        ASSERT_NE(w, nullptr);
        SetField(w, First, QStringLiteral("WPRPRDataFromMinute"), 7.0);
        // The first load of a new quotation marked every sheet; only the third one stays marked.
        Execute(w, QStringLiteral("UPDATE Minute SET Unit = '' WHERE LineNumber = 0 AND TaskIndex <> ?"), {Third});
        w->State().CalcReallyEverything = everything;
        const Shown shown = RunInWindow(QStringLiteral("RECALCUL"));
        w->State().CalcReallyEverything = false;
        EXPECT_EQ(LineField(w, First, 1, QStringLiteral("TotalSupply")).toDouble(), 10);
        EXPECT_EQ(TaskField(w, First, QStringLiteral("WPRPRDataFromMinute")).toDouble(), 10);
        EXPECT_EQ(LineField(w, Second, 1, QStringLiteral("TotalSupply")).toDouble(), everything ? 20 : 0);
        EXPECT_EQ(LineField(w, Third, 0, QStringLiteral("Unit")).toString(), QString());
        EXPECT_EQ(LineField(w, Third, 1, QStringLiteral("TotalSupply")).toDouble(), 30);
        EXPECT_EQ(shown.lines.contains(QStringLiteral("0/0")), !everything);
        EXPECT_TRUE(NoMessageShown()) << ScriptLog();
        CloseWindow(w);
    }
}

// Lines filed under another spelling of a task's key, equal to it in the file's order, are no lines
// of that task: its sheet shows none and stays as it is, its record priced at nothing.
TEST_F(RecalcRunTest, LinesUnderAnotherSpellingOfTheKeyAreNotTheTasks) {
    Poste* w = OpenThree(true);
    ASSERT_NE(w, nullptr);
    const QString lower = Second.left(Second.size() - 2) + QStringLiteral("ab");
    const QString upper = lower.toUpper();
    Execute(w, QStringLiteral("UPDATE WordProc SET WPRIndex = ? WHERE WPRIndex = ?"), {lower, Second});
    Execute(w, QStringLiteral("UPDATE Minute SET TaskIndex = ? WHERE TaskIndex = ?"), {upper, Second});
    const Shown shown = RunInWindow(QStringLiteral("RECALCUL"));
    EXPECT_EQ(shown.lines.mid(shown.lines.indexOf(QStringLiteral("0001/0001")) + 1),
              (QStringList{QStringLiteral("Pas de lignes"), QStringLiteral("0000/0001"), QStringLiteral("0001/0001")}));
    EXPECT_EQ(LineField(w, upper, 1, QStringLiteral("TotalSupply")).toDouble(), 0);
    EXPECT_EQ(LineField(w, upper, 0, QStringLiteral("TotalCost")).toDouble(), 0);
    EXPECT_EQ(TaskField(w, lower, QStringLiteral("WPRDataIsWrong")).toBool(), false);
    EXPECT_EQ(TaskField(w, lower, QStringLiteral("WPRPRDataFromMinute")).toDouble(), 0);
    EXPECT_EQ(LineField(w, Third, 1, QStringLiteral("TotalSupply")).toDouble(), 30);
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

// Writing the selling prices again prices every sheet and leaves the error state of the tasks.
TEST_F(RecalcRunTest, WritingTheSellingPricesLeavesTheTasksAsTheyWere) {
    Poste* w = OpenThree(true);
    ASSERT_NE(w, nullptr);
    SetField(w, Second, QStringLiteral("WPRPRDataFromMinute"), 3.5);
    const Shown shown = RunInWindow(QStringLiteral("DISP-PV"));
    EXPECT_EQ(shown.tasks, Captions(QStringLiteral("Ecriture PV"), {1, 2, 3}));
    for (int k = 1; k <= 3; ++k) {
        const QString task = TaskIndex({1, k});
        EXPECT_EQ(LineField(w, task, 1, QStringLiteral("LineSellingPrice")).toDouble(), 10 * k);
        EXPECT_EQ(TaskField(w, task, QStringLiteral("WPRDataIsWrong")).toBool(), true);
    }
    EXPECT_EQ(TaskField(w, Second, QStringLiteral("WPRPRDataFromMinute")).toDouble(), 3.5);
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

// The update from the article bases walks every leaf and writes its report, whatever the choices
// the update dialog left; the least updater changes no line.
TEST_F(RecalcRunTest, TheUpdateWritesItsReportWhateverItsChoices) {
    const QStringList valid = QStringList(17, QStringLiteral("Y")) << QStringLiteral("C:\\Bases\\Plomberie.BDA");
    const struct {
        const char* name;
        std::optional<QStringList> choices;
    } cases[] = {
        {"missing", std::nullopt},
        {"short", QStringList{QStringLiteral("Y"), QStringLiteral("N")}},
        {"foreign", QStringList(20, QStringLiteral("ceci n'est pas un choix"))},
        {"valid", valid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ForMainOnly::DeleteFileIfExists(ChoicesPath());
        if (c.choices) {
            fs::File file;
            file.Open(ChoicesPath(), fs::OpenMode::Output);
            for (const QString& line : *c.choices)
                file.Print(line);
            file.Close();
        }
        Poste* w = OpenThree(true, QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr);
        ForMainOnly::UpdatedLineCount = 5;
        const Shown shown = RunInWindow(QStringLiteral("UPDATE"));
        EXPECT_EQ(shown.tasks, Captions(QStringLiteral("Mise à jour"), {1, 2, 3}));
        EXPECT_EQ(fs::ReadTextLines(ReportPath()),
                  (QStringList{QString(), QStringLiteral("AUCUNE ERREUR N'A ETE RENCONTREE !")}));
        EXPECT_EQ(ForMainOnly::UpdatedLineCount, 0);
        EXPECT_EQ(LineField(w, First, 1, QStringLiteral("TotalSupply")).toDouble(), 0);
        EXPECT_TRUE(NoMessageShown()) << ScriptLog();
        CloseWindow(w);
    }
    ForMainOnly::DeleteFileIfExists(ChoicesPath());
}

// A report that cannot be made stops the update before its walk, with a message.
TEST_F(RecalcRunTest, AnUpdateWhoseReportCannotBeMadeDoesNothing) {
    Poste* w = OpenThree(true);
    ASSERT_NE(w, nullptr);
    // A folder where the report goes.
    ForMainOnly::DeleteFileIfExists(ReportPath());
    fs::MkDir(ReportPath());
    const Shown shown = RunInWindow(QStringLiteral("UPDATE"), {ui::vbOK});
    fs::RmDir(ReportPath());
    EXPECT_EQ(shown.tasks, QStringList{QStringLiteral("Mise à jour...")});
    const std::vector<ui::DialogRecord> messages = ui::TestScript::Messages();
    ASSERT_EQ(messages.size(), 1u) << ScriptLog();
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Le rapport de mise à jour ") + ReportPath() +
                                            QStringLiteral(" n'a pas pu être créé : la mise à jour du devis n'a "
                                                           "pas été faite.\r\rErreur N°: ")))
        << messages[0].text.toStdString();
    EXPECT_EQ(DialogNumber6, 0);
    EXPECT_FALSE(WindowsLocked);
}

// A cost or global recalculation whose earlier step failed makes the engine return at once.
TEST_F(RecalcRunTest, AFailedEarlierStepOfACostRecalculationStopsTheRun) {
    Poste* w = OpenThree(true);
    ASSERT_NE(w, nullptr);
    w->State().FromCalculPR = true;
    w->GlobalPVIsWrong = false;
    DialogNumber6 = 0;
    const Shown shown = RunInWindow(QStringLiteral("RECALCUL"));
    w->State().FromCalculPR = false;
    EXPECT_EQ(shown.tasks, QStringList{QStringLiteral("Recalcul...")});
    EXPECT_EQ(LineField(w, First, 1, QStringLiteral("TotalSupply")).toDouble(), 0);
    EXPECT_EQ(TaskField(w, First, QStringLiteral("WPRDataIsWrong")).toBool(), true);
    EXPECT_FALSE(w->GlobalPVIsWrong);
}

} // namespace
