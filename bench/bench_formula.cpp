// Formula engine on the volumes of the programs: 100,000 formulas parsed and compiled, and a
// workbook of 100,000 formula cells (chains and ranges of SUM, IF and ROUND over other cells)
// recalculated in full, after one changed input, after 1,000 rows deleted and inserted, and
// after 10,000 formulas filled down, 10,000 rows sorted and 10,000 rows moved.
// Every figure comes with its ratio to a baseline measured in the same run: reading every
// character of the same texts for the parse, the same arithmetic in plain C++ over vectors for
// the recalculation; the bulk changes also with their ratio to a full recalculation of the
// workbook (x_full), which is what each of them cost before it recalculated only what it
// touched.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/support/Timing.h"
#include "platform/sheet/SpreadsheetFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/formula/Formula.h"

#ifdef ZX6_BENCH_IXION
#include <ixion/address.hpp>
#include <ixion/formula.hpp>
#include <ixion/formula_name_resolver.hpp>
#include <ixion/model_context.hpp>
#endif

using namespace sheet;
using benchsupport::Best;
using benchsupport::Measure;
using benchsupport::Seconds;

namespace {

constexpr int kFormulas = 100000;
// Three formula columns per row: B rounds the input, C runs a total down the sheet, D sums the
// last ten values of B.
constexpr int kRows = (kFormulas + 2) / 3;

class Names : public formula::SheetNames {
public:
    std::optional<int> SheetIdOf(const QString& name) const override {
        if (name.compare(QLatin1String("Edition"), Qt::CaseInsensitive) == 0)
            return 1;
        if (name.compare(QLatin1String("Personnel"), Qt::CaseInsensitive) == 0)
            return 2;
        return std::nullopt;
    }
    QString SheetNameOf(int id) const override {
        return id == 1 ? QStringLiteral("Edition") : id == 2 ? QStringLiteral("Personnel") : QString();
    }
};

// The shapes the programs write, on every row.
const std::vector<QString>& Texts() {
    static const std::vector<QString> texts = [] {
        std::vector<QString> t;
        t.reserve(kFormulas);
        for (int i = 0; i < kFormulas; ++i) {
            const int r = i % 60000 + 5;
            switch (i % 6) {
            case 0:
                t.push_back(QStringLiteral("IF(E%1<>0,ROUND((E%1-C%1)/E%1,4),0)").arg(r));
                break;
            case 1:
                t.push_back(QStringLiteral("SUM(O%1:O%2)").arg(r).arg(r + 99));
                break;
            case 2:
                t.push_back(QStringLiteral("ROUND(I%1+Personnel!K%1,-1)").arg(r));
                break;
            case 3:
                t.push_back(QStringLiteral("IF($M$1=0,AM%1,NA())").arg(r));
                break;
            case 4:
                t.push_back(QStringLiteral("E%1*F%1*MO03+Round(G%1*6.55957,2)").arg(r));
                break;
            default:
                t.push_back(QStringLiteral("\"Sous total poste : \"&A%1&IF(A%1<>\"\",1,0)").arg(r));
                break;
            }
        }
        return t;
    }();
    return texts;
}

// The least any parser does: look at every character once.
double BaselineParseSeconds() {
    static const double s = Best(3, [] {
        long long classes = 0;
        for (const QString& t : Texts())
            for (QChar c : t)
                classes += c.isLetterOrNumber() ? 1 : 2;
        benchmark::DoNotOptimize(classes);
    });
    return s;
}

double Input(int r) {
    return (r % 97) * 1.25 - 30;
}

double Round2(double x) {
    return std::round(x * 100) / 100;
}

// The workbook's values computed directly: B = ROUND(A*1.196,2), C = C(r-1)+B when B<>0,
// D = SUM of the last ten B.
double BaselineRecalcSeconds() {
    static const double s = Best(3, [] {
        std::vector<double> a(kRows + 1), b(kRows + 1), c(kRows + 1), d(kRows + 1);
        for (int r = 1; r <= kRows; ++r)
            a[r] = Input(r);
        for (int r = 1; r <= kRows; ++r) {
            b[r] = Round2(a[r] * 1.196);
            c[r] = b[r] != 0 ? c[r - 1] + b[r] : c[r - 1];
            double sum = 0;
            for (int k = std::max(1, r - 9); k <= r; ++k)
                sum += b[k];
            d[r] = sum;
        }
        benchmark::DoNotOptimize(d.back() + c.back());
    });
    return s;
}

std::unique_ptr<Workbook> Build() {
    auto book = std::make_unique<Workbook>();
    book->SetRepaint(false);
    book->Calc().SetAutoRecalc(false);
    for (int r = 1; r <= kRows; ++r) {
        book->SetNumberSRC(1, r, 1, Input(r));
        book->SetFormulaSRC(1, r, 2, QStringLiteral("ROUND(A%1*1.196,2)").arg(r));
        book->SetFormulaSRC(1, r, 3,
                            r == 1 ? QStringLiteral("B1")
                                   : QStringLiteral("IF(B%1<>0,C%2+B%1,C%2)").arg(r).arg(r - 1));
        book->SetFormulaSRC(1, r, 4, QStringLiteral("SUM(B%1:B%2)").arg(std::max(1, r - 9)).arg(r));
    }
    book->Calc().Recalc();
    book->Calc().SetAutoRecalc(true);
    return book;
}

const Workbook& Built() {
    static std::unique_ptr<Workbook> book = Build();
    return *book;
}

// Recalc of the whole workbook, the yardstick of the bulk changes and what the peers are compared
// with: the best of as many runs as the office suite's script takes.
double FullRecalcSeconds() {
    static const double s = [] {
        std::unique_ptr<Workbook> book = Built().Clone();
        return Best(5, [&] { book->Calc().Recalc(); });
    }();
    return s;
}

// A bulk change on a fresh copy of the workbook, with its ratio to a full recalculation.
template <typename Body> void MeasureBulk(benchmark::State& state, Body&& body) {
    std::unique_ptr<Workbook> book;
    const double full = FullRecalcSeconds();
    const double per = Measure(
        state, BaselineRecalcSeconds(), [&] { book = Built().Clone(); }, [&] { body(*book); });
    state.counters["x_full"] = per / full;
}

// Row where the bulk changes start: the running total of column C goes on for 13,000 rows past
// the 10,000 they touch.
constexpr int kBulkRow = 10001;

void BM_BaselineParse(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(BaselineParseSeconds());
    state.counters["ms"] = BaselineParseSeconds() * 1000;
}

void BM_Parse100000Formulas(benchmark::State& state) {
    const Names names;
    const std::vector<QString>& texts = Texts();
    Measure(
        state, BaselineParseSeconds(), [] {},
        [&] {
            for (size_t i = 0; i < texts.size(); ++i) {
                const formula::CellKey at{1, int(i % 60000) + 5, 3};
                benchmark::DoNotOptimize(formula::Formula::Compile(texts[i], at, names));
            }
        });
}

void BM_BaselineRecalc(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(BaselineRecalcSeconds());
    state.counters["ms"] = BaselineRecalcSeconds() * 1000;
}

void BM_Recalc100000Formulas(benchmark::State& state) {
    std::unique_ptr<Workbook> book = Built().Clone();
    Measure(
        state, BaselineRecalcSeconds(), [] {}, [&] { book->Calc().Recalc(); });
}

// Changes an input near the end: only its own row and the rest of the running total follow.
void BM_OneInputChanged(benchmark::State& state) {
    std::unique_ptr<Workbook> book = Built().Clone();
    int n = 0;
    Measure(
        state, BaselineRecalcSeconds(), [] {}, [&] { book->SetNumberSRC(1, kRows - 100, 1, ++n); });
}

void BM_DeleteInsert1000Rows(benchmark::State& state) {
    std::unique_ptr<Workbook> book;
    Measure(
        state, BaselineRecalcSeconds(), [&] { book = Built().Clone(); },
        [&] {
            book->Ranges().DeleteRange(20000, 1, 20999, 256, Shift::Up);
            book->Ranges().InsertRange(20000, 1, 20999, 256, Shift::Down);
        });
}

// The same change followed each time by a rebuild of the whole dependency index, which is what
// each structure change cost before the index was shifted in place: renaming a defined name that
// no formula uses registers every formula again and recalculates nothing.
void BM_DeleteInsert1000RowsIndexRebuilt(benchmark::State& state) {
    std::unique_ptr<Workbook> book;
    Measure(
        state, BaselineRecalcSeconds(),
        [&] {
            book = Built().Clone();
            book->DefinedNames().SetDefinedName(QStringLiteral("Inutilise"), QStringLiteral("1"));
        },
        [&] {
            book->Ranges().DeleteRange(20000, 1, 20999, 256, Shift::Up);
            book->DefinedNames().RenameDefinedName(QStringLiteral("Inutilise"), QStringLiteral("Inutilise2"));
            book->Ranges().InsertRange(20000, 1, 20999, 256, Shift::Down);
            book->DefinedNames().RenameDefinedName(QStringLiteral("Inutilise2"), QStringLiteral("Inutilise"));
        });
}

// What the same change cost when every structure change recalculated the whole workbook.
void BM_DeleteInsert1000RowsFullRecalc(benchmark::State& state) {
    std::unique_ptr<Workbook> book;
    Measure(
        state, BaselineRecalcSeconds(), [&] { book = Built().Clone(); },
        [&] {
            book->Ranges().DeleteRange(20000, 1, 20999, 256, Shift::Up);
            book->Calc().Recalc();
            book->Ranges().InsertRange(20000, 1, 20999, 256, Shift::Down);
            book->Calc().Recalc();
        });
}

// Ten thousand formulas of column B replaced by copies of the one above them, and their readers
// (the rest of the running total, the sliding sums) recalculated.
void BM_FillDown10000Formulas(benchmark::State& state) {
    MeasureBulk(state, [](Workbook& book) { book.Ranges().FillDown(1, Range{kBulkRow - 1, 2, kBulkRow + 9999, 2}); });
}

// Ten thousand rows, inputs and formulas, sorted by their input in descending order.
void BM_Sort10000Rows(benchmark::State& state) {
    MeasureBulk(state, [](Workbook& book) {
        book.Ranges().Sort(1, Range{kBulkRow, 1, kBulkRow + 9999, 4}, true, {SortKey{1, false}});
    });
}

// Ten thousand rows of inputs and formulas moved ten columns right: every reference into them
// follows.
void BM_Move10000Rows(benchmark::State& state) {
    MeasureBulk(state, [](Workbook& book) {
        book.Ranges().MoveCells(1, Range{kBulkRow, 1, kBulkRow + 9999, 4}, 0, 10);
    });
}

// The fill followed by the full recalculation it used to cost.
void BM_FillDown10000FormulasFullRecalc(benchmark::State& state) {
    MeasureBulk(state, [](Workbook& book) {
        book.Calc().SetAutoRecalc(false);
        book.Ranges().FillDown(1, Range{kBulkRow - 1, 2, kBulkRow + 9999, 2});
        book.Calc().Recalc();
    });
}

void BM_FullRecalc(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(FullRecalcSeconds());
    state.counters["ms"] = FullRecalcSeconds() * 1000;
}

// The peers on the same workbook. Each reports its own time ("ms") and ours against it
// (x_peer: below 1, we are faster).

#ifdef ZX6_BENCH_IXION
// The formula library the build already depends on, on the same cells: its dependency sort and
// its calculation on one thread. It has no ROUND: B rounds through INT, half away from zero, but
// on the binary product, so a total can differ from ours by the halves that binary arithmetic
// puts just below (same_total tells).
void BM_PeerIxion(benchmark::State& state) {
    ixion::model_context cxt;
    cxt.append_sheet("Sheet1");
    const auto resolver = ixion::formula_name_resolver::get(ixion::formula_name_resolver_t::excel_a1, &cxt);
    ixion::abs_range_set_t formulas;
    auto set = [&](int r, int c, const QString& text) {
        const ixion::abs_address_t at(0, r - 1, c - 1);
        const QByteArray utf8 = text.toUtf8();
        cxt.set_formula_cell(at, ixion::parse_formula_string(
                                     cxt, at, *resolver, std::string_view(utf8.constData(), utf8.size())));
        ixion::register_formula_cell(cxt, at);
        formulas.insert(ixion::abs_range_t(at));
    };
    for (int r = 1; r <= kRows; ++r) {
        cxt.set_numeric_cell(ixion::abs_address_t(0, r - 1, 0), Input(r));
        set(r, 2, QStringLiteral("IF(A%1<0,-INT(-A%1*119.6+0.5),INT(A%1*119.6+0.5))/100").arg(r));
        set(r, 3, r == 1 ? QStringLiteral("B1") : QStringLiteral("IF(B%1<>0,C%2+B%1,C%2)").arg(r).arg(r - 1));
        set(r, 4, QStringLiteral("SUM(B%1:B%2)").arg(std::max(1, r - 9)).arg(r));
    }
    double best = 1e9;
    for (auto _ : state) {
        best = std::min(best, Seconds([&] {
                            const auto sorted =
                                ixion::query_and_sort_dirty_cells(cxt, ixion::abs_range_set_t(), &formulas);
                            ixion::calculate_sorted_cells(cxt, sorted, 0);
                        }));
    }
    const double last = cxt.get_numeric_value(ixion::abs_address_t(0, kRows - 1, 2));
    state.counters["ms"] = best * 1000;
    state.counters["x_peer"] = FullRecalcSeconds() / best;
    state.counters["same_total"] = std::fabs(last - Built().NumberSRC(1, kRows, 3)) < 1e-6 ? 1 : 0;
}
#else
// Without the library's headers and Boost's at configure time the peer cannot run: it says so.
void BM_PeerIxion(benchmark::State& state) {
    state.SkipWithError("libixion was not measured: its headers or Boost's were missing when the build was "
                        "configured (scripts/install-deps.sh --bench installs them)");
}
#endif

// The office suite's calculateAll() on the workbook written as .xlsx by our export, through the
// script of bench/peers, threaded group calculation off. When the suite or its bridge is missing
// (`scripts/install-deps.sh --bench` installs them) the run says so and the other figures stand.
void BM_PeerOfficeSuite(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("recalc.xlsx"));
    SpreadsheetFile::WriteXlsx(Built(), file);
    const QStringList cells{QStringLiteral("C%1").arg(kRows), QStringLiteral("D%1").arg(kRows)};
    QString out;
    for (auto _ : state) {
        QProcess p;
        // The bridge is built for the system's interpreter.
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                                   ? QStringLiteral("/usr/bin/python3")
                                   : QStringLiteral("python3");
        p.start(python,
                QStringList{QStringLiteral(ZX6_SOURCE_DIR "/bench/peers/calc_recalc.py"), file} + cells);
        if (!p.waitForFinished(300000)) {
            p.kill();
            p.waitForFinished();
        }
        out = QString::fromUtf8(p.readAllStandardOutput());
    }
    const qsizetype at = out.indexOf(QLatin1String("ms="));
    if (at < 0) {
        const QString why =
            out.trimmed().isEmpty() ? QStringLiteral("the peer script did not run") : out.trimmed();
        state.SkipWithError(("office suite not measured: " + why).toStdString().c_str());
        return;
    }
    const double ms = out.mid(at + 3).section(QLatin1Char('\n'), 0, 0).toDouble();
    bool same = true;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("cell ")))
            continue;
        const QString name = line.mid(5).section(QLatin1Char('='), 0, 0);
        const double theirs = line.section(QLatin1Char('='), 1).toDouble();
        const double ours = Built().NumberSRC(1, name.mid(1).toInt(), name.at(0).unicode() - 'A' + 1);
        same = same && theirs == ours;
    }
    state.counters["ms"] = ms;
    state.counters["x_peer"] = FullRecalcSeconds() * 1000 / ms;
    state.counters["same_results"] = same ? 1 : 0;
}

} // namespace

BENCHMARK(BM_BaselineParse)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Parse100000Formulas)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BaselineRecalc)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Recalc100000Formulas)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OneInputChanged)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DeleteInsert1000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeleteInsert1000RowsIndexRebuilt)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeleteInsert1000RowsFullRecalc)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FullRecalc)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FillDown10000Formulas)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FillDown10000FormulasFullRecalc)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sort10000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Move10000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeerIxion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeerOfficeSuite)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
