#include "tests/quotewin/globalrecalc/EnvironFixture.h"

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/ui/TestScript.h"

#include <QPointer>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/ui/controls/StatusBar.h"
#include "quotewin/environment/EnvironCellMap.h"
#include "quotewin/environment/ForMainOnly_Totals.h"
#include "quotewin/environment/MessageForced.h"

namespace {

using testsupport::EnvironFixture;
using testsupport::QuotationContent;
using testsupport::TaskIndex;

const QString M1 = QStringLiteral(
    "Le montant non forcé de votre devis présente une différence supérieure à 1% par rapport à celui calculé par "
    "votre environnement (Cellules C7 et H7 de la feuille Calcul2)\r\rCeci est vraissemblablement dû à un niveau "
    "d'arrondi trop important dans les minutes !\rSi ce n'est pas le cas, lancez une réindexation (menu 'données') "
    "et vérifiez votre environnement !");
const QString M3 = QStringLiteral(
    "Le montant non forcé de votre devis ne correspond pas à celui calculé par votre environnement.\r(Cellules C7 "
    "et H7 de la feuille Calcul2)\r\rLancez une réindexation (menu 'données').\rVérifiez également votre "
    "environnement !");
const QString BillMessage = QStringLiteral(
    "ATTENTION : Le calcul de PR donné par le contrôleur interne de Zexora est différent de celui affiché dans le "
    "tableau.\r\rEssayez de lancer la fonction 'Réindexer le devis' dans le menu 'Données'.");

// The global recalculation of a quotation of three priced tasks, each with lines of supplies and
// labour, run by the main window's command.
class GlobalRecalcTest : public EnvironFixture {
protected:
    Poste* OpenPriced(const QString& name = QStringLiteral("Global")) {
        QuotationContent c = Leaves(3);
        for (int k = 1; k <= 3; ++k) {
            c.tasks[size_t(k)].dataIsWrong = true;
            for (int n = 1; n <= 4; ++n)
                c.lines.push_back(Line(TaskIndex({1, k}), n,
                                       {{Qty, n}, {Price, 10 * k}, {QStringLiteral("SupplyKind"), n % 2}}));
        }
        return OpenInViewE(c, name);
    }
    // The progress windows of `runs` passes answered as the user leaves them run.
    void AnswerPasses(int runs, Shown& shown) {
        for (int k = 0; k < runs; ++k)
            AnswerProgressWindow(shown);
    }
    struct Seen {
        QStringList status;
        QList<int> progress;
    };
    Seen Watch() {
        Seen* seen = &seen_;
        QObject::connect(main_->StatusBar, &ui::StatusBar::PanelTextSet, main_,
                         [seen](int panel, const QString& text) {
                             // The steps' own texts; those of the routines they call come between.
                             static const QStringList steps = {
                                 QStringLiteral("Lancement calcul..."), QStringLiteral("Recalcul du déboursé..."),
                                 QStringLiteral("Détermination des prix de vente..."),
                                 QStringLiteral("Calcul déboursé et détermination coefficients..."),
                                 QStringLiteral("Inscription des PV au bordereau..."),
                                 QStringLiteral("Recalcul du bordereau..."), QStringLiteral("Terminé")};
                             if (panel == 1 && steps.contains(text) && (seen->status.isEmpty() || seen->status.back() != text))
                                 seen->status << text;
                         });
        QObject::connect(main_->ProgressBar1, &QProgressBar::valueChanged, main_,
                         [seen](int value) { seen->progress << value; });
        return {};
    }
    Seen seen_;
    // A realistic quotation opened in view E and priced in `mode`, chosen as the user chooses it.
    Poste* OpenInMode(const QString& name, int mode) {
        return InMode(OpenInViewE(testsupport::RealisticPricedContent({2, 3, 40}), name), mode);
    }
    // The window priced in `mode`, chosen as the user chooses it; nullptr when it could not be.
    Poste* InMode(Poste* w, int mode) {
        if (!w)
            return nullptr;
        // The warning of the nested calculations of mode 1.
        if (mode == 1)
            ui::TestScript::Answer(ui::vbOK);
        ChooseMode(mode);
        ui::TestScript::ClearLog();
        return w->PVMode == mode ? w : nullptr;
    }
    // One global recalculation, its passes left to run to their end.
    void RecalculateToTheEnd() {
        Shown shown;
        AnswerPasses(4, shown);
        main_->CalculGlobal();
        EXPECT_EQ(DialogNumber6, -1) << "the run went to its end";
        ui::TestScript::Reset();
    }
};

TEST_F(GlobalRecalcTest, APassRunsEveryStepWithItsProgressAndItsStatus) {
    Poste* w = OpenPriced();
    ASSERT_NE(w, nullptr);
    Watch();
    Shown shown;
    AnswerPasses(1, shown);
    main_->CalculGlobal();
    EXPECT_TRUE(ui::TestScript::Messages().empty()) << testsupport::ScriptLog();
    EXPECT_EQ(seen_.status,
              (QStringList{QStringLiteral("Lancement calcul..."), QStringLiteral("Recalcul du déboursé..."),
                           QStringLiteral("Détermination des prix de vente..."),
                           QStringLiteral("Inscription des PV au bordereau..."),
                           QStringLiteral("Recalcul du bordereau..."), QStringLiteral("Terminé")}));
    QList<int> steps;
    for (int v : seen_.progress)
        if (v == 5 || v == 30 || v == 80 || v == 95 || v == 100)
            steps << v;
    EXPECT_EQ(steps, (QList<int>{5, 30, 80, 95, 100}));
    EXPECT_EQ(ProgressTarget, 95);
    // The environment holds the quotation's cost, and the bill agrees with it.
    EXPECT_NEAR(Number(w, Calc, 7, 8), w->MainUnforcedPRDevisPrice, 1e-6);
    EXPECT_GT(w->MainUnforcedPRDevisPrice, 0);
    EXPECT_FALSE(w->GlobalPVIsWrong);
    EXPECT_FALSE(LongOperationRunning);
    EXPECT_FALSE(main_->Picture1->isVisible());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(w->State().FromCalculGlobal);
    EXPECT_FALSE(w->State().CalcReallyEverything);
}

TEST_F(GlobalRecalcTest, AStopLeavesTheEnvironmentAsItWasAndThePricesOutOfDate) {
    Poste* w = OpenPriced(QStringLiteral("Arret"));
    ASSERT_NE(w, nullptr);
    Env(w).SetNumberSRC(Supply, 5, 3, 123);
    Shown shown;
    AnswerProgressWindow(shown, {}, [](Recalcul& window) { window.CommandCalc1_Click(); });
    for (int k = 0; k < 3; ++k)
        ui::TestScript::Answer(ui::vbOK);
    main_->CalculGlobal();
    ui::TestScript::Reset();
    EXPECT_EQ(DialogNumber6, 0);
    EXPECT_DOUBLE_EQ(Number(w, Supply, 5, 3), 123);
    EXPECT_TRUE(w->GlobalPVIsWrong);
    EXPECT_FALSE(LongOperationRunning);
    EXPECT_FALSE(main_->Picture1->isVisible());
    EXPECT_TRUE(w->isEnabled());
}

// New labour rates mark every task to recalculate and the run prices the bill with them; a run
// stopped before the bill's pricing still leaves the bill showing the tasks as to recalculate.
TEST_F(GlobalRecalcTest, NewRatesMarkEveryTaskAndTheBillShowsThemUntilItIsPriced) {
    Poste* w = OpenPriced(QStringLiteral("Taux"));
    ASSERT_NE(w, nullptr);
    Shown shown;
    AnswerPasses(4, shown);
    main_->CalculGlobal();
    ui::TestScript::Reset();
    const sheet::Workbook& bill = *w->State().BillBook;
    const auto rowOf = [&](int k) {
        return Read(w, QStringLiteral("SELECT WPRPosOnScreen FROM WordProc WHERE WPRIndex = ?"), {TaskIndex({1, k})})
                   .toInt() +
               3;
    };
    // The total of each task's bill row as the bill shows it.
    const auto totals = [&] {
        QStringList shownTotals;
        for (int k = 1; k <= 3; ++k)
            shownTotals << bill.TextSRC(1, rowOf(k), 6);
        return shownTotals;
    };
    for (const QString& total : totals())
        ASSERT_NE(total, QStringLiteral("#N/A"));
    for (int k = 1; k <= 10; ++k)
        Env(w).SetNumberSRC(Labour, EnvironCellMap::FirstEntryRow + k, EnvironCellMap::LabourRateCol, 40 + k);

    AnswerProgressWindow(shown, {}, [](Recalcul& window) { window.CommandCalc1_Click(); });
    for (int k = 0; k < 3; ++k)
        ui::TestScript::Answer(ui::vbOK);
    main_->CalculGlobal();
    ui::TestScript::Reset();
    ASSERT_EQ(DialogNumber6, 0);
    EXPECT_EQ(Read(w, QStringLiteral("SELECT COUNT(*) FROM WordProc WHERE WPRDataIsWrong = 0"), {}).toInt(), 0);
    EXPECT_EQ(totals(), QStringList(3, QStringLiteral("#N/A")));
    EXPECT_TRUE(w->GlobalPVIsWrong);

    AnswerPasses(4, shown);
    main_->CalculGlobal();
    ui::TestScript::Reset();
    EXPECT_EQ(DialogNumber6, -1);
    EXPECT_FALSE(w->GlobalPVIsWrong);
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const double stored =
            Read(w, QStringLiteral("SELECT WPRTotalPrice FROM WordProc WHERE WPRIndex = ?"), {TaskIndex({1, k})})
                .toDouble();
        EXPECT_GT(stored, 0);
        EXPECT_EQ(bill.TypeSRC(1, rowOf(k), 6), sheet::CellKind::Number);
        EXPECT_NEAR(bill.NumberSRC(1, rowOf(k), 6), stored, 0.005);
    }
}

TEST_F(GlobalRecalcTest, ADifferenceThatStaysEndsWithItsMessage) {
    struct Case {
        int16_t envirWord;
        int passes;
        const QString* message;
    };
    // A global coefficient of 1 and a margin of 0 typed over their formulas, while the summary's
    // selling price is twice the cost: the bill sells at cost, the environment at twice as much.
    const Case cases[] = {{0, 2, &M3}, {0x2000, 1, &M1}};
    for (const Case& c : cases) {
        Poste* w = OpenPriced(QStringLiteral("Ecart%1").arg(c.envirWord));
        ASSERT_NE(w, nullptr);
        w->EnvirWord = c.envirWord;
        Env(w).SetNumberSRC(Calc, 10, 3, 1);
        Env(w).SetNumberSRC(Calc, 10, 8, 0);
        Env(w).SetFormulaSRC(Calc, 7, 3, QStringLiteral("H7*2"));
        Shown shown;
        AnswerPasses(c.passes, shown);
        ui::TestScript::Answer(ui::vbOK);
        main_->CalculGlobal();
        EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{*c.message})
            << c.envirWord << " " << w->MainUnforcedSellingDevisPrice << " " << Number(w, Calc, 7, 3) << " "
            << Number(w, Calc, 10, 3) << " " << Number(w, Calc, 7, 8) << " " << w->MainUnforcedPRDevisPrice;
        EXPECT_TRUE(ui::TestScript::Unused().isEmpty()) << c.envirWord;
        EXPECT_TRUE(w->GlobalPVIsWrong);
        EXPECT_FALSE(LongOperationRunning);
        CloseWindow(w);
        ui::TestScript::Reset();
    }
}

TEST_F(GlobalRecalcTest, TheTotalsCheckComparesAtItsTolerances) {
    Poste* w = OpenPriced(QStringLiteral("Tolerances"));
    ASSERT_NE(w, nullptr);
    sheet::Workbook& env = Env(w);
    sheet::Workbook& bill = *w->State().BillBook;
    struct Case {
        int16_t envirWord;
        int16_t mode;
        bool typedCoefficients;
        double selling;
        double billCost;
        bool silent;
        bool differs;
        bool billMessage;
    };
    const Case cases[] = {
        {0, 0, false, 1000.5, 500, false, false, false},      {0, 0, false, 1002, 500, false, true, false},
        {0x2000, 0, false, 1005, 500, false, false, false},   {0x2000, 1, false, 1020, 500, false, true, false},
        {0, 2, false, 5000, 500, false, false, false},        {0, 2, true, 5000, 600, false, false, false},
        {0, 0, false, 1000, 501, false, true, true},          {0, 0, false, 1000, 501, true, true, false},
    };
    for (const Case& c : cases) {
        w->EnvirWord = c.envirWord;
        w->PVMode = c.mode;
        w->CoeffsAreAutoSet = !c.typedCoefficients;
        w->SharedFlagForcedMinute = false;
        w->MainUnforcedSellingDevisPrice = 1000;
        w->MainUnforcedPRDevisPrice = 500;
        env.SetNumberSRC(Calc, 7, 3, c.selling);
        env.SetNumberSRC(Calc, 7, 8, 500);
        bill.SetNumberSRC(1, 3, 27, c.billCost);
        w->GlobalPVIsWrong = false;
        DialogNumber6 = -1;
        SilentPriceCheck = c.silent;
        if (c.billMessage)
            ui::TestScript::Answer(ui::vbOK);
        EXPECT_EQ(ForMainOnly::CheckEnvironmentTotals(), c.differs) << c.selling << " " << c.billCost;
        EXPECT_EQ(w->GlobalPVIsWrong, c.differs) << c.selling;
        EXPECT_EQ(ui::TestScript::MessageTexts(), c.billMessage ? QStringList{BillMessage} : QStringList{})
            << c.selling << " " << c.billCost;
        EXPECT_EQ(DialogNumber6, c.billCost != 500 && !c.typedCoefficients ? 0 : -1) << c.billCost;
        ui::TestScript::ClearLog();
    }
    SilentPriceCheck = false;
    // A summary whose cells hold errors compares what it can read.
    w->PVMode = 0;
    env.SetFormulaSRC(Calc, 7, 3, QStringLiteral("1/0"));
    env.SetNumberSRC(Calc, 7, 8, 400);
    bill.SetNumberSRC(1, 3, 27, 500);
    EXPECT_TRUE(ForMainOnly::CheckEnvironmentTotals());
}

TEST_F(GlobalRecalcTest, TheForcedPricesNoticeNamesWhereThePricesAreForcedAndClosesItself) {
    for (int where : {0, 1}) {
        DialogNumber2 = where;
        MessageForced::Notify();
        MessageForced* notice = MessageForced::Shown();
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->windowTitle(), QStringLiteral("Remarque "));
        EXPECT_EQ(notice->Label1->isVisibleTo(notice), where == 0);
        EXPECT_EQ(notice->Label3->isVisibleTo(notice), where == 1);
        EXPECT_EQ(notice->Label1->Caption(), QStringLiteral("Prix forcés détectés dans les minutes !"));
        EXPECT_EQ(notice->Label3->Caption(),
                  QStringLiteral("Prix forcés détectés dans le bordereau. La compensation est désactivée !"));
        EXPECT_EQ(notice->Timer1->Interval(), 1500);
        QPointer<MessageForced> alive(notice);
        emit notice->Timer1->Tick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());
    }
}

TEST_F(GlobalRecalcTest, AForcedBuildUpSheetShowsTheNoticeAtTheEndOfTheCostStep) {
    QuotationContent c = Leaves(2);
    for (int k = 1; k <= 2; ++k) {
        c.tasks[size_t(k)].dataIsWrong = true;
        c.lines.push_back(Line(TaskIndex({1, k}), 1, {{Qty, 1}, {Price, 10 * k}}));
    }
    // The heading line of the second sheet marks its prices as forced.
    for (testsupport::QuotationLine& l : c.lines)
        if (l.task == TaskIndex({1, 2}) && l.line == 0)
            l.fields.push_back({QStringLiteral("SupplyKind"), -1});
    Poste* w = OpenInViewE(c, QStringLiteral("Force"));
    ASSERT_NE(w, nullptr);
    Shown shown;
    AnswerPasses(1, shown);
    main_->CalculGlobal();
    EXPECT_TRUE(ui::TestScript::Messages().empty()) << testsupport::ScriptLog();
    EXPECT_TRUE(w->SharedFlagForcedMinute);
    MessageForced* notice = MessageForced::Shown();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->Label1->isVisibleTo(notice));
    EXPECT_FALSE(notice->Label3->isVisibleTo(notice));
    EXPECT_EQ(DialogNumber2, 0);
    delete notice;
    EXPECT_FALSE(LongOperationRunning);
    EXPECT_TRUE(w->isEnabled());
}

} // namespace

namespace {

// The priced fields of every build-up line and task, rounded to the stored precision, keyed by
// their record: what a second recalculation must leave as the first left it.
QStringList PricedValues(Poste* w) {
    QStringList values;
    const auto read = [&](const QString& sql) {
        const db::RecordsetPtr r = w->State().MinuteObjectDatabase->OpenRecordset(sql, db::dbOpenSnapshot, {});
        for (; !r->EOF_(); r->MoveNext()) {
            QStringList row;
            for (int f = 0; f < r->FieldCount(); ++f) {
                const QVariant v = r->Fields(f).Value();
                row << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', 6) : v.toString());
            }
            values << row.join(u'|');
        }
        r->Close();
    };
    read(QStringLiteral("SELECT TaskIndex, LineNumber, TotalSupply, TotalTime, TotalAmountForTime, TotalCost, "
                        "LineSellingPrice, FreeDouble1, FreeDouble2, KSPForSupply, KSPForTime FROM Minute "
                        "ORDER BY TaskIndex, LineNumber"));
    read(QStringLiteral("SELECT WPRIndex, WPRPRDataFromMinute, WPRPVFromMinute, WPRTotalPrice FROM WordProc "
                        "ORDER BY WPRIndex"));
    return values;
}

// In each pricing mode, chosen as the user chooses it, a second recalculation of the same data
// gives the same prices as the first, line by line and task by task; and so after a reopening.
TEST_F(GlobalRecalcTest, TwoRecalculationsInARowGiveTheSamePricesInEveryMode) {
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        Poste* w = OpenInViewE(testsupport::RealisticPricedContent({2, 3, 40}),
                               QStringLiteral("Deux%1").arg(mode));
        ASSERT_NE(w, nullptr);
        // The warning of the nested calculations of mode 1.
        if (mode == 1)
            ui::TestScript::Answer(ui::vbOK);
        ChooseMode(mode);
        ui::TestScript::ClearLog();
        ASSERT_EQ(w->PVMode, mode);
        Shown shown;
        // The run's passes left to run to their end, however many it takes.
        const auto recalc = [&] {
            AnswerPasses(4, shown);
            main_->CalculGlobal();
            EXPECT_EQ(DialogNumber6, -1) << "the run went to its end";
            ui::TestScript::Reset();
        };
        recalc();
        const QStringList first = PricedValues(w);
        ASSERT_FALSE(first.isEmpty());
        EXPECT_GT(Read(w, QStringLiteral("SELECT SUM(LineSellingPrice) FROM Minute WHERE LineNumber > 0"), {}).toDouble(),
                  0)
            << "the lines are priced";
        recalc();
        EXPECT_EQ(PricedValues(w), first);
        // Saved, reopened and recalculated again: still the same.
        AnswerZipWindow();
        w->MnuFileItem_Click(4);
        CloseWindow(w);
        AnswerZipWindow();
        Open(Folder + QStringLiteral("Deux%1.DVZ").arg(mode));
        w = Current();
        ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
        ui::TestScript::ClearLog();
        ASSERT_EQ(w->PVMode, mode);
        recalc();
        EXPECT_EQ(PricedValues(w), first);
        CloseWindow(w);
    }
}

// The lines of Minute (or the tasks of WordProc, as line 0) that the statements of this window's
// file change from now on, counted by a trigger of the connection's own: what the recalculation
// writes, whatever it writes the same.
class LinesWritten {
public:
    explicit LinesWritten(Poste* w, bool tasks = false) : db_(w->State().MinuteObjectDatabase->Conn()->Handle()) {
        Run("CREATE TEMP TABLE IF NOT EXISTS zx6_written (task TEXT, line INTEGER);"
            "DELETE FROM zx6_written;");
        Run(tasks ? "CREATE TEMP TRIGGER IF NOT EXISTS zx6_written_lines AFTER UPDATE ON main.WordProc BEGIN "
                    "INSERT INTO zx6_written VALUES (NEW.WPRIndex, 0); END;"
                  : "CREATE TEMP TRIGGER IF NOT EXISTS zx6_written_lines AFTER UPDATE ON main.Minute BEGIN "
                    "INSERT INTO zx6_written VALUES (NEW.TaskIndex, NEW.LineNumber); END;");
    }
    ~LinesWritten() { Run("DROP TRIGGER IF EXISTS zx6_written_lines; DROP TABLE IF EXISTS zx6_written;"); }
    LinesWritten(const LinesWritten&) = delete;
    LinesWritten& operator=(const LinesWritten&) = delete;
    // "task:line" of each distinct line written, in order.
    QStringList Lines() const {
        QStringList lines;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db_, "SELECT DISTINCT task, line FROM zx6_written ORDER BY task, line", -1, &s, nullptr);
        while (s && sqlite3_step(s) == SQLITE_ROW)
            lines << QStringLiteral("%1:%2")
                         .arg(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))))
                         .arg(sqlite3_column_int(s, 1));
        sqlite3_finalize(s);
        return lines;
    }

private:
    void Run(const char* sql) { EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    sqlite3* db_;
};

// A recalculation writes only the lines whose prices move: run again on the same data it writes
// none, nor any task, in every pricing mode; after one line's quantity changed, only that line and
// its sheet's header line in mode 0, whose coefficients do not depend on the totals.
TEST_F(GlobalRecalcTest, ARecalculationWritesOnlyTheLinesWhosePricesMove) {
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        Poste* w = OpenInMode(QStringLiteral("Ecrit%1").arg(mode), mode);
        ASSERT_NE(w, nullptr);
        const auto recalc = [&] { RecalculateToTheEnd(); };
        recalc();
        {
            const LinesWritten written(w);
            recalc();
            EXPECT_EQ(written.Lines(), QStringList());
        }
        {
            const LinesWritten tasks(w, true);
            recalc();
            EXPECT_EQ(tasks.Lines(), QStringList());
        }
        if (mode == 0) {
            const QString task = Read(w, QStringLiteral("SELECT TaskIndex FROM Minute WHERE LineNumber = 2 AND "
                                                        "Quantity > 0 ORDER BY TaskIndex LIMIT 1"),
                                      {})
                                     .toString();
            ASSERT_FALSE(task.isEmpty());
            Execute(w, QStringLiteral("UPDATE Minute SET Quantity = Quantity * 2 WHERE TaskIndex = ? AND LineNumber = 2"),
                    {task});
            const LinesWritten written(w);
            recalc();
            EXPECT_EQ(written.Lines(), (QStringList{task + QStringLiteral(":0"), task + QStringLiteral(":2")}));
        }
        CloseWindow(w);
    }
}

// Every cell of every sheet of the bill, as "sheet:row:col=value".
QStringList BillCells(sheet::Workbook& book) {
    QStringList cells;
    for (int s = 1; s <= book.NumSheets(); ++s)
        for (int r = 1; r <= book.LastUsedRow(s); ++r)
            for (int c = 1; c <= book.LastUsedColumn(s); ++c) {
                const sheet::CellValue v = book.ValueSRC(s, r, c);
                if (v.kind != sheet::CellKind::Empty)
                    cells << QStringLiteral("%1:%2:%3=%4:%5:%6")
                                 .arg(s)
                                 .arg(r)
                                 .arg(c)
                                 .arg(int(v.kind))
                                 .arg(v.number, 0, 'g', 17)
                                 .arg(v.text);
            }
    return cells;
}

// The bill after a recalculation that moved a line's prices holds, in every mode, what a whole
// recalculation of the bill gives: its totals follow the rows the pass wrote.
TEST_F(GlobalRecalcTest, TheBillAfterARecalculationHoldsWhatAWholeRecalculationGives) {
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        Poste* w = OpenInMode(QStringLiteral("Somme%1").arg(mode), mode);
        ASSERT_NE(w, nullptr);
        RecalculateToTheEnd();
        sheet::Workbook& bill = *w->State().BillBook;
        const QStringList before = BillCells(bill);
        Execute(w, QStringLiteral("UPDATE Minute SET Quantity = Quantity * 2 WHERE LineNumber = 2 AND TaskIndex = "
                                  "(SELECT TaskIndex FROM Minute WHERE LineNumber = 2 AND Quantity > 0 "
                                  "ORDER BY TaskIndex LIMIT 1)"),
                {});
        Execute(w, QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = -1"), {});
        RecalculateToTheEnd();
        EXPECT_TRUE(bill.Calc().AutoRecalc());
        const QStringList shown = BillCells(bill);
        EXPECT_NE(shown, before) << "the line's new quantity moved the bill";
        bill.Calc().Recalc();
        EXPECT_EQ(shown, BillCells(bill));
        CloseWindow(w);
    }
}

// The environment's figures after a recalculation that moved every line's prices are those of the
// lines as it wrote them, in each mode: the same as after a run that writes nothing and, in mode 0,
// as a refresh of view E reading the file finds them; and so with the lines stored against the
// order of their keys.
TEST_F(GlobalRecalcTest, TheEnvironmentAfterARecalculationSumsTheLinesAsWritten) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        // Three tasks of supplies and labour, their lines stored the other way round: the last
        // line of the last task first.
        QuotationContent c = Leaves(3);
        for (int k = 1; k <= 3; ++k)
            for (int n = 1; n <= 5; ++n)
                c.lines.push_back(Line(TaskIndex({1, k}), n,
                                       {{Qty, n}, {Price, 10 * k + n}, {QStringLiteral("SupplyKind"), n % 3},
                                        {QStringLiteral("TimePerUnit"), 0.25 * n}, {QStringLiteral("TimeKind"), 1 + n % 3},
                                        {QStringLiteral("Supplier"), QStringLiteral("F%1").arg(n % 2)},
                                        {QStringLiteral("Familly"), QStringLiteral("FAM%1").arg(k)}}));
        std::reverse(c.lines.begin(), c.lines.end());
        Poste* w = InMode(OpenInViewE(c, QStringLiteral("Somme%1").arg(mode)), mode);
        ASSERT_NE(w, nullptr);
        ASSERT_GT(Read(w, QStringLiteral("SELECT COUNT(*) FROM Minute a JOIN Minute b ON a.TaskIndex = b.TaskIndex "
                                         "AND a.LineNumber < b.LineNumber AND a._rid > b._rid"),
                       {})
                      .toInt(),
                  0);
        w->EnvirWord = int16_t(w->EnvirWord | 7);
        Watch();
        RecalculateToTheEnd();
        const int sheets[] = {Supply, Labour, Makers, Families, UserFields, Currencies};
        const auto figures = [&] {
            QStringList cells;
            for (int s : sheets)
                for (int r = 1; r <= 260; ++r)
                    for (int c = 1; c <= 8; ++c)
                        cells << Text(w, s, r, c);
            return cells;
        };
        const QString costBefore = Text(w, Labour, 108, 3);
        for (int k = 1; k <= 10; ++k)
            Env(w).SetNumberSRC(Labour, EnvironCellMap::FirstEntryRow + k, EnvironCellMap::LabourRateCol, 40 + 3 * k);
        seen_.status.clear();
        RecalculateToTheEnd();
        const QStringList after = figures();
        EXPECT_NE(Text(w, Labour, 108, 3), costBefore) << "the new rates move the labour cost";
        // The environment agrees with the bill at once: the totals check asks for no second pass.
        EXPECT_EQ(seen_.status.count(QStringLiteral("Lancement calcul...")), 1) << seen_.status.join(u'|').toStdString();
        // The labour cost, each line times its task's internal quantity, as the file holds them.
        EXPECT_NEAR(Number(w, Labour, 108, 3),
                  Read(w, QStringLiteral("SELECT SUM(m.TotalAmountForTime * t.WPRInternalQuantity) FROM Minute m "
                                         "JOIN WordProc t ON t.WPRIndex = m.TaskIndex WHERE m.LineNumber BETWEEN 1 "
                                         "AND 9999 AND m.Quantity <> 0 AND t.WPRIsAMinute <> 0"),
                       {})
                      .toDouble(),
                  0.006);
        {
            const LinesWritten written(w);
            RecalculateToTheEnd();
            EXPECT_EQ(written.Lines(), QStringList());
        }
        EXPECT_EQ(figures(), after);
        if (mode == 0) {
            w->NeedEnvirRefresh = true;
            main_->CalculPartiel();
            ui::TestScript::Reset();
            EXPECT_EQ(figures(), after);
        }
        CloseWindow(w);
    }
}

// The statements of the window's file that read every line for the environment's sums.
class EnvironmentLineReads {
public:
    explicit EnvironmentLineReads(Poste* w) : db_(w->State().MinuteObjectDatabase->Conn()->Handle()) {
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &EnvironmentLineReads::Trace, this);
    }
    ~EnvironmentLineReads() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    EnvironmentLineReads(const EnvironmentLineReads&) = delete;
    EnvironmentLineReads& operator=(const EnvironmentLineReads&) = delete;
    int Count() const { return count_; }

private:
    static int Trace(unsigned, void* self, void* statement, void*) {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        if (sql && std::strstr(sql, "FROM Minute WHERE LineNumber BETWEEN 1 AND 9999 ORDER BY TaskIndex, LineNumber"))
            ++static_cast<EnvironmentLineReads*>(self)->count_;
        return 0;
    }
    sqlite3* db_;
    int count_ = 0;
};

// The walk of a global recalculation that priced every counted task hands its lines to the
// environment's refresh, which reads none of them again and writes the figures that a refresh
// reading the file writes, in pricing modes 0 and 1, though rows of other tables were written in
// between; the lines are read again once a line moved after the walk.
TEST_F(GlobalRecalcTest, TheEnvironmentSumsTheLinesThePassPricedWithoutReadingThemAgain) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        // Lines stored against the order of their keys, with makers, families and user fields, and
        // a second spelling of a maker that the list folds into the first one met.
        QuotationContent c = Leaves(3);
        for (int k = 1; k <= 3; ++k)
            for (int n = 1; n <= 5; ++n)
                c.lines.push_back(Line(TaskIndex({1, k}), n,
                                       {{Qty, n == 4 ? 0 : n}, {Price, 10.37 * k + n}, {QStringLiteral("SupplyKind"), n % 3},
                                        {QStringLiteral("PriceOff"), n == 2 ? 12.5 : 0},
                                        {QStringLiteral("TimePerUnit"), 0.35 * n}, {QStringLiteral("TimeKind"), 1 + n % 3},
                                        {QStringLiteral("Supplier"), (k + n) % 3 == 0 ? QStringLiteral("f1") : QStringLiteral("F%1").arg(n % 2)},
                                        {QStringLiteral("Familly"), QStringLiteral("FAM%1").arg(k)},
                                        {QStringLiteral("UserDefinedField"), QStringLiteral("U%1").arg(n % 2)}}));
        std::reverse(c.lines.begin(), c.lines.end());
        Poste* w = InMode(OpenInViewE(c, QStringLiteral("Walked%1").arg(mode)), mode);
        ASSERT_NE(w, nullptr);
        w->EnvirWord = int16_t(w->EnvirWord | 7);
        RecalculateToTheEnd();
        const int sheets[] = {Supply, Labour, Makers, Families, UserFields, Currencies};
        const auto figures = [&] {
            QStringList cells;
            for (int s : sheets)
                for (int r = 1; r <= 260; ++r)
                    for (int c = 1; c <= 8; ++c)
                        cells << Text(w, s, r, c);
            return cells;
        };
        // New rates: the walk prices and writes every line.
        for (int k = 1; k <= 10; ++k)
            Env(w).SetNumberSRC(Labour, EnvironCellMap::FirstEntryRow + k, EnvironCellMap::LabourRateCol, 41.3 + 3 * k);
        // Rows of another table written between the walk and the refresh leave the walk's lines
        // standing: here the internal quantities, left wrong, which the refresh writes again
        // before it sums the lines.
        Execute(w, QStringLiteral("UPDATE WordProc SET WPRInternalQuantity = 0 WHERE WPRIsAMinute <> 0"));
        QStringList walked;
        {
            const EnvironmentLineReads reads(w);
            RecalculateToTheEnd();
            EXPECT_EQ(reads.Count(), 0) << "the refresh took the walk's lines";
            walked = figures();
        }
        EXPECT_EQ(Read(w, QStringLiteral("SELECT COUNT(*) FROM WordProc WHERE WPRInternalQuantity = 0 AND "
                                         "WPRIsAMinute <> 0"),
                       {})
                      .toInt(),
                  0);
        // A line written as it was moves the rows' mark: the next refresh reads the file, here
        // without pricing the sheets first.
        Execute(w, QStringLiteral("UPDATE Minute SET Supplier = Supplier WHERE LineNumber = 1"));
        const int16_t kept = w->PVMode;
        w->PVMode = 0;
        {
            const EnvironmentLineReads reads(w);
            w->Environment().GetAllDataForEnvironnement(false);
            ui::TestScript::Reset();
            EXPECT_EQ(reads.Count(), 1) << "the refresh read the lines";
        }
        w->PVMode = kept;
        EXPECT_EQ(figures(), walked);
        CloseWindow(w);
    }
}

} // namespace
