// The special columns and the market coefficients of the report, in the report window the
// generator starts on a quotation opened in its window and handed over by that window:
// - the bill report ("Bordereau sans minutes") of 2,000 tasks / 100,000 build-up lines with the
//   block of the whole bill's coefficients above its grand total, against the same report without
//   it (the market bits cleared), the two built in turn on one window;
// - "Bordereau avec minutes" of 2,000 tasks / 50,000 lines (the most the sheet holds once expanded)
//   with six special columns (five data codes and one formula column with totals), against the
//   same report without special columns, the two built in turn on one window;
// - "Bordereau avec minutes" of 2,000 tasks / 40,000 lines (room left for the coefficient rows)
//   with the coefficient rows under each task, against the same report without them.
// - "March. au bord. (par familles avec base)" of 2,000 and of 1,000 tasks of 6 lines each (what
//   the sheet holds once the family headings and sub-totals are laid), the lines spread over 40
//   families, two to a task, a tenth of them in identical pairs, all from an article base of
//   10,000 articles with a family tree of 2,500 families, with the six special columns; against
//   each other (linear) and against a raw query of the same lines with their family codes and the
//   tree rows they need, sorted by the same keys in memory and written into a plain sheet, and
//   against the same with the rows laid as the report lays them, the bill's rows among them; and
//   the report of 2,000 tasks against that last one again, the two run in turn.
// Every task carries two coefficients, the root two more. ZX6_BENCH_REPORT_DUMP=FILE writes each
// case's report cell by cell into FILE followed by the case's arguments, to compare two builds of
// the program.
#include "bases/files/Temporary.h"
#include "bench/support/ArticleWindowBench.h"
#include "bench/support/RatioReporter.h"
#include "bench/support/Timing.h"
#include "bench/support/ReportDump.h"
#include "bench/support/ReportGeneratorBench.h"
#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/TestScript.h"
#include "reportgen/engine/MarketCoefficients.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ReportGen.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include "platform/db/Collation.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/db/TableLayout.h"
#include "platform/fs/Path.h"
#include "tests/support/ArticleBaseFiller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <chrono>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
std::map<int, QString> g_quotations;

constexpr int kWholeBill = 0x800 | 0x4000;
constexpr int kPerTask = 0x800;

// 2,000 tasks in 20 chapters with `perTask` lines each, priced over the rate tables, the
// coefficients on the root and on every task.
void Build(int perTask) {
    const int tasks = 2000;
    testsupport::QuotationContent c =
        testsupport::RealisticPricedContent({20, tasks / 20, tasks * (perTask + 1)});
    for (testsupport::QuotationTask& t : c.tasks) {
        const bool root = t.index == testsupport::TaskIndex({1});
        t.fields.emplace_back(MarketCoefficients::NameField(1),
                              root ? QStringLiteral("Frais") : QStringLiteral("Aléas"));
        t.fields.emplace_back(MarketCoefficients::ValueField(1), 1.05);
        t.fields.emplace_back(MarketCoefficients::ValueField(2), 0.9);
        if (root)
            t.fields.emplace_back(QStringLiteral("WPRForcedSellingTotalPrice"), 250000.0);
    }
    QString& path = g_quotations[perTask];
    path = testsupport::TestQuotationFolder + QStringLiteral("Marche2000x%1.DEV").arg(perTask);
    testsupport::BuildQuotation(path, c);
}

constexpr int kFamiliesType = 5; // "March. au bord. (par familles avec base)"
constexpr int kFamilyLines = 6;
constexpr int kLineFamilies = 40;
constexpr int kTreeFamilies = 2500;
const QString kFamilyBase = QStringLiteral("Familles.zxb");
std::map<int, QString> g_familyQuotations;

// The article base of data path 1: 10,000 articles and a family tree of 2,500 families, among
// them the 40 the lines use ("F01" to "F40") under headings "F" and "F0" to "F4".
bool MakeFamilyBase() {
    fs::ToNative(QStringLiteral("C:\\"));
    QDir().mkpath(fs::RootNativePath() + QStringLiteral("/drive_c/BasesMarche"));
    DataPaths[1] = QStringLiteral("C:\\BasesMarche\\");
    QFile::remove(fs::ToNative(DataPaths[1] + kFamilyBase));
    const QString path = benchsupport::MakeArticleBase(1, kFamilyBase, {});
    if (path.isEmpty())
        return false;
    testsupport::FillArticles(path, 10000);
    auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
    db::CreateTableFromLayout(*d, Temporary::TreeTableLayout());
    db::DBEngine().DefaultWorkspace()->BeginTrans();
    const QString insert = QStringLiteral("INSERT INTO TreeTable (FamilyValue, FamilyText, MarkerField) VALUES (?1, ?2, 1)");
    int made = 0;
    d->Execute(insert, {QStringLiteral("F"), QStringLiteral("Fournitures")});
    ++made;
    for (int h = 0; h <= 4; ++h, ++made)
        d->Execute(insert, {QStringLiteral("F%1").arg(h), QStringLiteral("Lot %1").arg(h)});
    for (int f = 1; f <= kLineFamilies; ++f, ++made)
        d->Execute(insert, {QStringLiteral("F%1").arg(f, 2, 10, QLatin1Char('0')), QStringLiteral("Famille %1").arg(f)});
    for (int g = 1; made < kTreeFamilies; ++g, ++made)
        d->Execute(insert, {QStringLiteral("G%1").arg(g, 4, 10, QLatin1Char('0')), QStringLiteral("Autre %1").arg(g)});
    d->Execute(QStringLiteral("INSERT INTO TreeTable (FamilyValue, MarkerField) VALUES ('ADDEDFORHANDLING', 2)"));
    db::DBEngine().DefaultWorkspace()->CommitTrans();
    d->Close();
    return true;
}

// `tasks` tasks of 6 lines, each line of one of the 40 families (two to a task) and of the
// family base, with a selling price; every tenth line repeats the one before it.
void BuildFamilies(int tasks) {
    testsupport::QuotationContent c =
        testsupport::RealisticPricedContent({20, tasks / 20, tasks * (kFamilyLines + 1)});
    std::map<QString, int> seen;
    // The line before in the same task, its family and the lines of the task so far: the
    // content does not list a task's lines together.
    struct Before {
        const testsupport::QuotationLine* line = nullptr;
        int family = 0;
        int lines = 0;
    };
    std::map<QString, Before> before;
    for (testsupport::QuotationLine& l : c.lines) {
        if (l.line <= 0)
            continue;
        const int task = seen.try_emplace(l.task, int(seen.size())).first->second;
        auto& [previous, family, lines] = before[l.task];
        // The tenth lines counted task after task: a task has fewer than ten lines, so that each
        // repeated line makes a pair.
        if ((task * kFamilyLines + ++lines) % 10 == 0 && previous) {
            // What the line shows and costs, as the line before it.
            l.description = previous->description;
            l.unit = previous->unit;
            l.quantity = previous->quantity;
            l.pricePerUnit = previous->pricePerUnit;
            l.totalSupply = previous->totalSupply;
            l.timePerUnit = previous->timePerUnit;
            l.totalTime = previous->totalTime;
            l.totalCost = previous->totalCost;
            l.supplier = previous->supplier;
            l.reference = previous->reference;
        } else {
            family = (task * 3 + l.line / 4) % kLineFamilies + 1;
        }
        // A market report shows the lines that have a selling price.
        const double sell = l.totalCost.value_or(1.0) * 1.25 + 1.0;
        l.fields.emplace_back(QStringLiteral("LineSellingPrice"), sell);
        l.fields.emplace_back(QStringLiteral("FreeDouble1"), sell / std::max(1.0, l.quantity.value_or(1.0)));
        l.fields.emplace_back(QStringLiteral("Familly"), QStringLiteral("F%1").arg(family, 2, 10, QLatin1Char('0')));
        l.fields.emplace_back(QStringLiteral("DatabaseSource"), QStringLiteral("01 - ") + kFamilyBase);
        previous = &l;
    }
    QString& path = g_familyQuotations[tasks];
    path = testsupport::TestQuotationFolder + QStringLiteral("MarcheFamilles%1.DEV").arg(tasks);
    testsupport::BuildQuotation(path, c);
}

// Six special columns on the template: five data codes and one formula column with totals.
void DefineSpecialColumns(sheet::Workbook& t, bool on) {
    const char* codes[] = {"FO-PR", "FO-PV", "MO-PR", "MO-HR", "MN-PR"};
    t.Layout().SetColHidden(10, 15, !on, 1);
    t.Layout().SetColWidthTwips(10, 15, on ? 1200 : 0, 1);
    for (int i = 0; i < 5; ++i) {
        t.SetTextSRC(1, 2, 10 + i, on ? QString::fromLatin1(codes[i]) : QStringLiteral("Libre"));
        t.SetTextSRC(1, 3, 10 + i, on ? QStringLiteral("ID:00010203") : QString());
    }
    t.SetTextSRC(1, 2, 15, on ? QStringLiteral("FORMULE") : QStringLiteral("Libre"));
    t.SetTextSRC(1, 3, 15, on ? QStringLiteral("=J3+K3") : QString());
    t.SetTextSRC(1, 5, 15, on ? QStringLiteral("Totaux OUI") : QStringLiteral("Totaux NON"));
}

// The report window on a quotation, of one report type, with or without the special columns and
// the market bits of the case; started before the case runs and closed after it.
class MarketCase : public benchmark::Fixture {
public:
    void SetUp(benchmark::State& state) override {
        const int type = int(state.range(0));
        // The family report runs on the family quotations, named by their task count.
        const QString& path = type == kFamiliesType ? g_familyQuotations[int(state.range(3))]
                                                    : g_quotations[int(state.range(3))];
        generator = std::make_unique<benchsupport::ReportGeneratorBench>(*g_program, path, type);
        if (!*generator)
            return;
        DefineSpecialColumns(*(*generator)->Book[2], state.range(1) != 0);
        envirWord = int(state.range(2));
    }
    void TearDown(benchmark::State&) override {
        generator.reset();
        PassedEnvirWord = 0x2000;
        // The windows closed are deleted as the program's event loop deletes them, so that the
        // next case starts with none of this one's reports and quotations in memory.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    void Measure(benchmark::State& state) {
        benchsupport::ReportGeneratorBench& g = *generator;
        if (!g) {
            state.SkipWithError("the report window did not start on the quotation");
            return;
        }
        PassedEnvirWord = int16_t(0x2000 | envirWord);
        // The report laid once first, untimed: every timed build starts from the window as the
        // one before it leaves it (this report to clear, its statements prepared, its bases
        // open), as when a user builds the report again.
        ui::TestScript::ClearLog();
        g->Timer1_Timer();
        g->Pages().PositionPageBreaks(false, 0, false, false, sheet::kMaxRows);
        int rows = 0;
        for (auto _ : state) {
            ui::TestScript::ClearLog();
            g->Timer1_Timer();
            g->Pages().PositionPageBreaks(false, 0, false, false, sheet::kMaxRows);
            rows = g->Book[1]->LastDataRow(1);
        }
        if (g->PaginationBlocked || !ui::TestScript::Messages().empty())
            state.SkipWithError("the report was not built to its end without a message");
        state.counters["report_rows"] = rows;
        const QString dump = qEnvironmentVariable("ZX6_BENCH_REPORT_DUMP");
        if (!dump.isEmpty())
            benchsupport::DumpReport(*g->Book[1], dump + QStringLiteral(".%1-%2-%3-%4")
                                                             .arg(state.range(0))
                                                             .arg(state.range(1))
                                                             .arg(state.range(2))
                                                             .arg(state.range(3)));
    }
    // `with` timed, `without` run in turn with it while the timer is paused, each first as often as
    // second, both run once first; the counters: `without`'s mean in milliseconds and the ratio of
    // the two sums, each timed by the steady clock, so that the two are measured over the same
    // stretches of the machine's time.
    template <typename With, typename Without>
    static void TimeInTurn(benchmark::State& state, With with, Without without) {
        without();
        with();
        const auto none = [] {};
        const benchsupport::InTurnSums sums = benchsupport::RunInTurn(state, none, with, none, without);
        const double runs = double(state.iterations());
        state.counters["without_ms"] = runs > 0 ? sums.without / runs : 0;
        state.counters["ratio"] = sums.without > 0 ? sums.with / sums.without : 0;
    }
    // The case against another form of the same report, on the same window, the two built in
    // turn (each first as often as second): `set(true)` readies the case, `set(false)` the other
    // form and both return the market word to build with. The time is the case's builds; the
    // counters the other form's builds and the ratio of the two sums, so that what the case adds
    // is measured over the same stretches of the machine's time as what it is added to. The
    // dumps are named by `dumpArgs(side)`.
    template <typename Set, typename DumpArgs>
    void MeasureInTurn(benchmark::State& state, Set set, DumpArgs dumpArgs) {
        benchsupport::ReportGeneratorBench& g = *generator;
        if (!g) {
            state.SkipWithError("the report window did not start on the quotation");
            return;
        }
        bool told = false;
        const auto build = [&](bool side) {
            PassedEnvirWord = int16_t(0x2000 | set(side));
            ui::TestScript::ClearLog();
            g->Timer1_Timer();
            g->Pages().PositionPageBreaks(false, 0, false, false, sheet::kMaxRows);
            told = told || g->PaginationBlocked || !ui::TestScript::Messages().empty();
        };
        TimeInTurn(state, [&] { build(true); }, [&] { build(false); });
        if (told)
            state.SkipWithError("the report was not built to its end without a message");
        const QString dump = qEnvironmentVariable("ZX6_BENCH_REPORT_DUMP");
        for (bool side : {false, true})
            if (!dump.isEmpty()) {
                build(side);
                benchsupport::DumpReport(*g->Book[1], dump + QStringLiteral(".") + dumpArgs(side));
            }
    }
    // The case against the same report with the market bits cleared.
    void MeasureAgainstNoBits(benchmark::State& state) {
        MeasureInTurn(
            state, [&](bool side) { return side ? envirWord : 0; },
            [&](bool side) {
                return QStringLiteral("%1-%2-%3-%4")
                    .arg(state.range(0))
                    .arg(state.range(1))
                    .arg(side ? envirWord : 0)
                    .arg(state.range(3));
            });
    }
    // The case with its special columns against the same report without them: the template's
    // columns written again before each build.
    void MeasureAgainstNoSpecialColumns(benchmark::State& state) {
        MeasureInTurn(
            state,
            [&](bool side) {
                DefineSpecialColumns(*(*generator)->Book[2], side);
                return envirWord;
            },
            [&](bool side) {
                return QStringLiteral("%1-%2-%3-%4")
                    .arg(state.range(0))
                    .arg(int(side))
                    .arg(state.range(2))
                    .arg(state.range(3));
            });
    }
    std::unique_ptr<benchsupport::ReportGeneratorBench> generator;
    int envirWord = 0;
};

// Arguments: report type (1 without detail, 0 with), special columns (0, 1), market bits, lines
// per task.
BENCHMARK_DEFINE_F(MarketCase, BM_Report)(benchmark::State& state) {
    Measure(state);
}
BENCHMARK_REGISTER_F(MarketCase, BM_Report)
    ->Args({0, 0, 0, 20})
    ->Args({0, 0, kPerTask, 20})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// "Bordereau avec minutes" with its six special columns against the same report without them: a
// report of ~0.4 s timed on two windows minutes apart follows the machine as much as the columns
// cost, so the two are built in turn on one window.
constexpr int kSpecialBuilds = 6;
BENCHMARK_DEFINE_F(MarketCase, BM_SpecialAgainstNone)(benchmark::State& state) {
    MeasureAgainstNoSpecialColumns(state);
}
BENCHMARK_REGISTER_F(MarketCase, BM_SpecialAgainstNone)
    ->Args({0, 1, 0, 25})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kSpecialBuilds);

// The bill report with the block of the whole bill's coefficients against the same report
// without it: a report of ~10 ms timed over a few builds follows the machine more than the block
// costs, so both are timed over many builds, in turn on one window.
constexpr int kBillBuilds = 40;
BENCHMARK_DEFINE_F(MarketCase, BM_BillAgainstNoBits)(benchmark::State& state) {
    MeasureAgainstNoBits(state);
}
BENCHMARK_REGISTER_F(MarketCase, BM_BillAgainstNoBits)
    ->Args({1, 0, kWholeBill, 50})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kBillBuilds);

BENCHMARK_REGISTER_F(MarketCase, BM_Report)
    ->Args({kFamiliesType, 1, 0, 1000})
    ->Args({kFamiliesType, 1, 0, 2000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The family report's lines from one raw query with their family codes, and the family tree's
// rows from another; each task's lines sorted in memory by family, reference, description and
// price, identical neighbours merged, and written into a plain sheet under the tree's headings
// of each family with a sub-total per family. `laid`: the rows also get what the report lays on
// them, the plainest way the sheet offers: the five data columns' figures and the formula column
// on every line, a blank row after each family, a sub-total row summing the task's rows with the
// task's unit and quantity, one font for the task's rows and a bold one with right alignment for
// its headings and sub-totals, the rows' heights fitted to their texts, and one recalculation at
// the end; and the rows of the bill the report lays around them, from a third query of the
// bill's tasks in the tree's order: each task's bill row (its number, unit, quantity and total)
// with the blank row under it, each chapter's row and its total row (the sum of its tasks, with
// the blank row after it), and the grand total, in bold.
class RawFamilyWork {
public:
    // The quotation of `tasks` tasks and the family base opened, the three queries prepared.
    explicit RawFamilyWork(int tasks) {
        const auto open = [&](const QString& path, sqlite3** db) {
            return sqlite3_open_v2(QFile::encodeName(fs::ToNative(path)).constData(), db, SQLITE_OPEN_READONLY,
                                   nullptr) == SQLITE_OK;
        };
        if (!open(g_familyQuotations[tasks], &lines) || !open(DataPaths[1] + kFamilyBase, &tree)) {
            error = "the quotation or the base did not open";
            return;
        }
        db::detail::RegisterFunctions(lines);
        db::detail::RegisterFunctions(tree);
        const char* sql = "SELECT TaskIndex, Familly, Reference, Description, Unit, Quantity, PricePerUnit, TotalSupply, "
                          "TotalTime, TotalCost, LineSellingPrice FROM Minute WHERE LineNumber > 0 "
                          "ORDER BY TaskIndex, LineNumber";
        if (sqlite3_prepare_v2(lines, sql, -1, &s, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(tree, "SELECT FamilyValue, FamilyText FROM TreeTable", -1, &t, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(lines,
                               "SELECT WPRIndex, WPRLabel, WPRUnit, WPRQuantity, WPRtotalPrice FROM WordProc "
                               "ORDER BY WPRIndex",
                               -1, &w, nullptr) != SQLITE_OK)
            error = sqlite3_errmsg(!s || t ? lines : tree);
    }
    ~RawFamilyWork() {
        sqlite3_finalize(s);
        sqlite3_finalize(t);
        sqlite3_finalize(w);
        sqlite3_close(lines);
        sqlite3_close(tree);
    }
    RawFamilyWork(const RawFamilyWork&) = delete;
    RawFamilyWork& operator=(const RawFamilyWork&) = delete;

    // The work once; the rows written.
    int Run(bool laid);

    std::string error;

private:
    sqlite3* lines = nullptr;
    sqlite3* tree = nullptr;
    sqlite3_stmt* s = nullptr;
    sqlite3_stmt* t = nullptr;
    sqlite3_stmt* w = nullptr;
};

int RawFamilyWork::Run(bool laid) {
    struct Line {
        QString family, reference, description, unit;
        double numbers[6];
    };
    const auto text = [](sqlite3_stmt* q, int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, c)));
    };
    QHash<QString, QString> headings;
    while (sqlite3_step(t) == SQLITE_ROW)
        headings.insert(text(t, 0), text(t, 1));
    sqlite3_reset(t);
    sheet::Workbook book;
    if (laid)
        book.Calc().SetAutoRecalc(false);
    int row = 3;
    QString task;
    std::vector<Line> taskLines;
    std::vector<int> bold;
    // The chapter and total rows, in bold.
    std::vector<int> heads;
    struct Bill {
        QString reference, unit;
        double quantity = 0;
    } bill;
    double taskTotal = 0;
    const auto readLine = [&] {
        Line l{text(s, 1), text(s, 2), text(s, 3), text(s, 4), {}};
        for (int k = 0; k < 6; ++k)
            l.numbers[k] = sqlite3_column_double(s, 5 + k);
        return l;
    };
    const auto flush = [&] {
        std::sort(taskLines.begin(), taskLines.end(), [](const Line& a, const Line& b) {
            return std::tie(a.family, a.reference, a.description, a.numbers[1]) <
                   std::tie(b.family, b.reference, b.description, b.numbers[1]);
        });
        const int first = row + 1;
        bold.clear();
        taskTotal = 0;
        QString family = QStringLiteral("\x01");
        double sum = 0;
        const auto close = [&] {
            if (family != QLatin1String("\x01")) {
                book.SetTextSRC(1, ++row, 2, QStringLiteral("Sous total : ") + family);
                book.SetNumberSRC(1, row, 8, sum);
                bold.push_back(row);
                // The blank row after each family.
                if (laid)
                    ++row;
            }
        };
        for (size_t i = 0; i < taskLines.size(); ++i) {
            Line& l = taskLines[i];
            if (i + 1 < taskLines.size() && taskLines[i + 1].family == l.family &&
                taskLines[i + 1].reference == l.reference && taskLines[i + 1].description == l.description &&
                taskLines[i + 1].numbers[1] == l.numbers[1]) {
                for (int k : {0, 2, 3, 4, 5})
                    taskLines[i + 1].numbers[k] += l.numbers[k];
                continue;
            }
            if (l.family != family) {
                close();
                family = l.family;
                sum = 0;
                for (int n = 1; n <= family.size(); ++n)
                    if (const auto it = headings.constFind(family.left(n)); it != headings.constEnd()) {
                        book.SetTextSRC(1, ++row, 2, *it);
                        bold.push_back(row);
                    }
            }
            book.SetTextSRC(1, ++row, 1, l.reference);
            book.SetTextSRC(1, row, 2, l.description);
            book.SetTextSRC(1, row, 3, l.unit);
            for (int k = 0; k < 6; ++k)
                book.SetNumberSRC(1, row, 4 + k, l.numbers[k]);
            if (laid) {
                for (int k = 0; k < 5; ++k)
                    book.SetNumberSRC(1, row, 10 + k, l.numbers[(k + 2) % 6]);
                book.SetFormulaSRC(1, row, 15, QStringLiteral("=J%1+K%1").arg(row));
            }
            sum += l.numbers[5];
            taskTotal += l.numbers[5];
        }
        close();
        taskLines.clear();
        if (!laid || row < first)
            return;
        book.SetTextSRC(1, ++row, 2, QStringLiteral("Sous total poste : ") + bill.reference);
        book.SetTextSRC(1, row, 3, bill.unit);
        book.SetNumberSRC(1, row, 4, bill.quantity);
        for (int c : {9, 15})
            book.SetFormulaSRC(1, row, c,
                               QStringLiteral("=SUM(%1%2:%1%3)")
                                   .arg(QChar(u'A' + c - 1))
                                   .arg(first)
                                   .arg(row - 1));
        bold.push_back(row);
        book.Selections().SetSelection(first - 2, 1, row, 15, 1);
        book.Formats().SetFont(QStringLiteral("Arial"), 9, 0, 0, 0, 0, 0, 0, 0);
        for (int r : bold) {
            book.Selections().SetSelection(r, 1, r, 15, 1);
            book.Formats().SetFont(QStringLiteral("Arial"), 9, 1, 0, 0, 0, 0, 0, 0);
            book.Formats().SetAlignment(4, 0, 2, -1);
        }
        book.Layout().SetRowHeightAuto(first, 2, row, 2, true, 1);
    };
    if (!laid) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            const QString index = text(s, 0);
            if (index != task) {
                flush();
                task = index;
                row += 2;
            }
            taskLines.push_back(readLine());
        }
        flush();
    } else {
        // The bill's rows in the tree's order, each task's lines after its row: a row without
        // lines is the root or a chapter, whose total row closes it after its tasks.
        bool more = sqlite3_step(s) == SQLITE_ROW;
        QString chapter;
        double chapterTotal = 0;
        bool open = false;
        const auto closeChapter = [&] {
            if (!open)
                return;
            book.SetTextSRC(1, ++row, 2, QStringLiteral("Total chapitre : ") + chapter);
            for (int c : {6, 9})
                book.SetNumberSRC(1, row, c, chapterTotal);
            heads.push_back(row);
            ++row;
            open = false;
        };
        while (sqlite3_step(w) == SQLITE_ROW) {
            const QString index = text(w, 0);
            while (more && text(s, 0) == index) {
                taskLines.push_back(readLine());
                more = sqlite3_step(s) == SQLITE_ROW;
            }
            bill = {text(w, 1), text(w, 2), sqlite3_column_double(w, 3)};
            if (taskLines.empty()) {
                closeChapter();
                chapter = bill.reference;
                chapterTotal = 0;
                open = true;
                book.SetTextSRC(1, ++row, 1, bill.reference);
                heads.push_back(row);
                ++row;
                continue;
            }
            // The task's bill row and the blank row under it.
            book.SetTextSRC(1, ++row, 1, bill.reference);
            book.SetTextSRC(1, row, 3, bill.unit);
            book.SetNumberSRC(1, row, 4, bill.quantity);
            book.SetNumberSRC(1, row, 9, sqlite3_column_double(w, 4));
            ++row;
            flush();
            chapterTotal += taskTotal;
        }
        closeChapter();
        book.SetTextSRC(1, ++row, 2, QStringLiteral("MONTANT TOTAL (EUR)"));
        heads.push_back(row);
        for (int r : heads) {
            book.Selections().SetSelection(r, 1, r, 15, 1);
            book.Formats().SetFont(QStringLiteral("Arial"), 10, 1, 0, 0, 0, 0, 0, 0);
        }
        sqlite3_reset(w);
    }
    sqlite3_reset(s);
    if (laid)
        book.Calc().Recalc();
    benchmark::DoNotOptimize(book.LastDataRow(1));
    return row;
}

void RawFamilyLines(benchmark::State& state, bool laid) {
    RawFamilyWork work(int(state.range(0)));
    if (!work.error.empty()) {
        state.SkipWithError(work.error.c_str());
        return;
    }
    int rows = 0;
    for (auto _ : state)
        rows = work.Run(laid);
    state.counters["rows"] = rows;
}
void BM_RawFamilyLinesIntoSheet(benchmark::State& state) {
    RawFamilyLines(state, false);
}
BENCHMARK(BM_RawFamilyLinesIntoSheet)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_RawFamilyRowsLaid(benchmark::State& state) {
    RawFamilyLines(state, true);
}
BENCHMARK(BM_RawFamilyRowsLaid)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The family report of 2,000 tasks against the rows-laid raw work above, the two run in turn: a
// report of ~0.5 s and a baseline of ~0.1 s timed minutes apart follow the machine's load as much
// as what the report costs.
constexpr int kFamilyTurns = 6;
BENCHMARK_DEFINE_F(MarketCase, BM_FamilyAgainstRowsLaid)(benchmark::State& state) {
    benchsupport::ReportGeneratorBench& g = *generator;
    RawFamilyWork work(int(state.range(3)));
    if (!g || !work.error.empty()) {
        state.SkipWithError(!g ? "the report window did not start on the quotation" : work.error.c_str());
        return;
    }
    PassedEnvirWord = int16_t(0x2000 | envirWord);
    bool told = false;
    int rows = 0;
    TimeInTurn(
        state,
        [&] {
            ui::TestScript::ClearLog();
            g->Timer1_Timer();
            g->Pages().PositionPageBreaks(false, 0, false, false, sheet::kMaxRows);
            told = told || g->PaginationBlocked || !ui::TestScript::Messages().empty();
        },
        [&] { rows = work.Run(true); });
    if (told)
        state.SkipWithError("the report was not built to its end without a message");
    state.counters["report_rows"] = g->Book[1]->LastDataRow(1);
    state.counters["rows"] = rows;
}
BENCHMARK_REGISTER_F(MarketCase, BM_FamilyAgainstRowsLaid)
    ->Args({kFamiliesType, 1, 0, 2000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kFamilyTurns);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::TestScript::Install();
    g_program = std::make_unique<testsupport::ProgramUnderTest>();
    Build(50);
    Build(25);
    Build(20);
    if (!MakeFamilyBase())
        return 1;
    BuildFamilies(1000);
    BuildFamilies(2000);
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string run = "MarketCase/BM_Report/";
    const std::string it = "/iterations:3";
    reporter.PrintRatio(run + "0/0/" + std::to_string(kPerTask) + "/20" + it, run + "0/0/0/20" + it);
    const std::string families = run + std::to_string(kFamiliesType) + "/1/0/";
    reporter.PrintRatio(families + "2000" + it, families + "1000" + it);
    reporter.PrintRatio(families + "2000" + it, "BM_RawFamilyLinesIntoSheet/2000" + it);
    reporter.PrintRatio(families + "2000" + it, "BM_RawFamilyRowsLaid/2000" + it);
    g_program.reset();
    return 0;
}
