// Workbook engine on the volumes of the programs: 100,000 rows x 20 columns of numbers and texts
// (a sheet holds at most 65,536 rows, so the rows run on into a second sheet) filled, saved,
// loaded, restructured, copied, sorted and recalculated. Each figure comes
// with its ratio to a baseline measured in the same run: for filling, saving and loading, the same
// values written to (or read from) a QDataStream, the least any store of them can cost; for the
// rows deleted and inserted, the copy, the sort and the recalculation, the same work on plain
// vectors of the same values.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/support/Timing.h"
#include "platform/sheet/Workbook.h"

using namespace sheet;
using benchsupport::Best;
using benchsupport::Measure;
using benchsupport::Seconds;

namespace {

constexpr int kRows = 100000;
constexpr int kCols = 20;

const std::vector<QString>& Texts() {
    static const std::vector<QString> texts = [] {
        std::vector<QString> t;
        for (int i = 0; i < 1000; ++i)
            t.push_back(QStringLiteral("Désignation d'article n°%1").arg(i));
        return t;
    }();
    return texts;
}

double Number(int r, int c) {
    return r * 0.25 + c;
}
const QString& Text(int r, int c) {
    return Texts()[size_t(r * 7 + c) % Texts().size()];
}

void FillSheet(Workbook& book) {
    book.SetRepaint(false);
    book.SetNumSheets(2);
    for (int r = 1; r <= kRows; ++r) {
        const int sheet = r <= kMaxRows ? 1 : 2;
        const int row = r <= kMaxRows ? r : r - kMaxRows;
        for (int c = 1; c <= kCols; ++c) {
            if (c % 2)
                book.SetNumberSRC(sheet, row, c, Number(r, c));
            else
                book.SetTextSRC(sheet, row, c, Text(r, c));
        }
    }
    book.SetRepaint(true);
}

QByteArray BaselineWrite() {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QDataStream s(&buf);
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kCols; ++c) {
            if (c % 2)
                s << Number(r, c);
            else
                s << Text(r, c);
        }
    return bytes;
}

void BaselineRead(const QByteArray& bytes, std::vector<double>& numbers, std::vector<QString>& texts) {
    QDataStream s(bytes);
    numbers.clear();
    texts.clear();
    numbers.reserve(size_t(kRows) * kCols / 2);
    texts.reserve(size_t(kRows) * kCols / 2);
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kCols; ++c) {
            if (c % 2) {
                double d;
                s >> d;
                numbers.push_back(d);
            } else {
                QString t;
                s >> t;
                texts.push_back(t);
            }
        }
}

// Baselines: best of three, taken once.
double BaselineWriteSeconds() {
    static const double s = [] { return Best(3, [] { benchmark::DoNotOptimize(BaselineWrite()); }); }();
    return s;
}

double BaselineReadSeconds() {
    static const double s = [] {
        const QByteArray bytes = BaselineWrite();
        std::vector<double> n;
        std::vector<QString> t;
        double best = 1e9;
        for (int i = 0; i < 3; ++i)
            best = std::min(best, Seconds([&] { BaselineRead(bytes, n, t); }));
        return best;
    }();
    return s;
}

const Workbook& Filled() {
    static Workbook* book = [] {
        auto* b = new Workbook;
        FillSheet(*b);
        return b;
    }();
    return *book;
}

void BM_BaselineWrite(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(BaselineWrite());
    state.counters["ms"] = BaselineWriteSeconds() * 1000;
}

void BM_BaselineRead(benchmark::State& state) {
    const QByteArray bytes = BaselineWrite();
    std::vector<double> n;
    std::vector<QString> t;
    for (auto _ : state)
        BaselineRead(bytes, n, t);
    state.counters["ms"] = BaselineReadSeconds() * 1000;
}

// The same cells as plain rows of values.
struct PlainRow {
    double numbers[kCols / 2];
    QString texts[kCols / 2];
};

std::vector<PlainRow> PlainRows(int rows) {
    std::vector<PlainRow> out(static_cast<size_t>(rows));
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= kCols; ++c) {
            if (c % 2)
                out[size_t(r - 1)].numbers[c / 2] = Number(r, c);
            else
                out[size_t(r - 1)].texts[c / 2 - 1] = Text(r, c);
        }
    return out;
}

// Ten thousand rows of twenty values copied into another block; under a millisecond, so the best
// of more runs than the others.
double BaselineCopySeconds() {
    static const double s = [] {
        const std::vector<PlainRow> from = PlainRows(10000);
        std::vector<PlainRow> to(from.size());
        return Best(10, [&] {
            std::copy(from.begin(), from.end(), to.begin());
            benchmark::DoNotOptimize(to.data());
        });
    }();
    return s;
}

// The best of three runs of `work` on a fresh copy of a full sheet's rows, the copy untimed.
template <typename Work> double BestOnFullSheetRows(Work&& work) {
    const std::vector<PlainRow> rows = PlainRows(kMaxRows);
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        std::vector<PlainRow> copy = rows;
        best = std::min(best, Seconds([&] { work(copy); }));
        benchmark::DoNotOptimize(copy.data());
    }
    return best;
}

// The rows of a full sheet sorted as the workbook sorts them: column B's texts ascending without
// regard to case, then column A's numbers descending, equal rows keeping their order.
double BaselineSortSeconds() {
    static const double s = BestOnFullSheetRows([](std::vector<PlainRow>& rows) {
        std::stable_sort(rows.begin(), rows.end(), [](const PlainRow& x, const PlainRow& y) {
            if (const int c = x.texts[0].compare(y.texts[0], Qt::CaseInsensitive))
                return c < 0;
            return x.numbers[0] > y.numbers[0];
        });
    });
    return s;
}

// A thousand rows taken out of the middle of a full sheet's rows and a thousand empty rows put in
// further down, as the workbook's delete and insert do to the first sheet; the rows held by
// pointer, so that both move only the pointers of the rows after them, as any plain store of rows
// that expects such changes would.
double BaselineDeleteInsertSeconds() {
    static const double s = [] {
        const std::vector<PlainRow> rows = PlainRows(kMaxRows);
        double best = 1e9;
        for (int i = 0; i < 3; ++i) {
            std::vector<std::unique_ptr<PlainRow>> held;
            held.reserve(rows.size());
            for (const PlainRow& row : rows)
                held.push_back(std::make_unique<PlainRow>(row));
            best = std::min(best, Seconds([&] {
                                held.erase(held.begin() + 19999, held.begin() + 20999);
                                std::vector<std::unique_ptr<PlainRow>> blank(1000);
                                for (auto& row : blank)
                                    row = std::make_unique<PlainRow>();
                                held.insert(held.begin() + 49999, std::make_move_iterator(blank.begin()),
                                            std::make_move_iterator(blank.end()));
                            }));
            benchmark::DoNotOptimize(held.data());
        }
        return best;
    }();
    return s;
}

// C = A * B + 1 on every row.
double BaselineRecalcSeconds() {
    static const double s = [] {
        std::vector<double> a(kRows), b(kRows, 2), c(kRows);
        for (int r = 0; r < kRows; ++r)
            a[size_t(r)] = r + 1;
        return Best(3, [&] {
            for (int r = 0; r < kRows; ++r)
                c[size_t(r)] = a[size_t(r)] * b[size_t(r)] + 1;
            benchmark::DoNotOptimize(c.data());
        });
    }();
    return s;
}

void BM_Fill(benchmark::State& state) {
    std::unique_ptr<Workbook> book;
    Measure(
        state, BaselineWriteSeconds(), [&] { book = std::make_unique<Workbook>(); },
        [&] { FillSheet(*book); });
}

void BM_Save(benchmark::State& state) {
    Measure(
        state, BaselineWriteSeconds(), [] {}, [] { benchmark::DoNotOptimize(Filled().ToBytes()); });
}

void BM_Load(benchmark::State& state) {
    const QByteArray bytes = Filled().ToBytes();
    std::unique_ptr<Workbook> book;
    Measure(
        state, BaselineReadSeconds(), [&] { book = std::make_unique<Workbook>(); },
        [&] { book->FromBytes(bytes); });
}

void BM_InsertDelete1000Rows(benchmark::State& state) {
    std::unique_ptr<Workbook> book;
    Measure(
        state, BaselineDeleteInsertSeconds(), [&] { book = Filled().Clone(); },
        [&] {
            book->Ranges().DeleteRange(20000, 1, 20999, 256, Shift::Up);
            book->Ranges().InsertRange(50000, 1, 50999, 256, Shift::Down);
        });
}

void BM_Copy10000Rows(benchmark::State& state) {
    std::unique_ptr<Workbook> book;
    Measure(
        state, BaselineCopySeconds(), [&] { book = Filled().Clone(); },
        [&] { book->Ranges().CopyRange(1, 21, 10000, 40, *book, 1, 1, 10000, 20); });
}

void BM_Sort65536Rows(benchmark::State& state) {
    std::unique_ptr<Workbook> book;
    Measure(
        state, BaselineSortSeconds(), [&] { book = Filled().Clone(); },
        [&] {
            book->Ranges().Sort(1, Range{1, 1, kMaxRows, kCols}, true, {{2, true}, {1, false}});
        });
}

void BM_Recalc100000Formulas(benchmark::State& state) {
    std::unique_ptr<Workbook> book;
    Measure(
        state, BaselineRecalcSeconds(),
        [&] {
            book = std::make_unique<Workbook>();
            book->Calc().SetAutoRecalc(false);
            book->SetNumSheets(2);
            for (int r = 1; r <= kRows; ++r) {
                const int sheet = r <= kMaxRows ? 1 : 2;
                const int row = r <= kMaxRows ? r : r - kMaxRows;
                book->SetNumberSRC(sheet, row, 1, r);
                book->SetNumberSRC(sheet, row, 2, 2);
                book->SetFormulaSRC(sheet, row, 3, QStringLiteral("A%1*B%1+1").arg(row));
            }
        },
        [&] { book->Calc().Recalc(); });
}

// Fifty workbooks of 37 empty sheets as plain containers: per sheet, the record of each of its
// 256 columns and a selection; the first sheet selected whole and a format given to each of its
// columns.
double BaselineEmptySheetsSeconds() {
    struct PlainColumn {
        int width = -1;
        unsigned style = 0;
        bool hidden = false;
    };
    struct PlainSheet {
        std::array<PlainColumn, kMaxCols> cols{};
        std::vector<Range> selection{Range::Cell(1, 1)};
    };
    static const double s = Best(3, [] {
        for (int i = 0; i < 50; ++i) {
            std::vector<PlainSheet> sheets(37);
            sheets[0].selection.assign(1, Range{1, 1, kMaxRows, kMaxCols});
            for (PlainColumn& col : sheets[0].cols)
                col.style = 1;
            benchmark::DoNotOptimize(sheets.data());
        }
    });
    return s;
}

void BM_EmptySheetsCostNothing(benchmark::State& state) {
    // Dozens of instances live in one process: creating and formatting whole columns of an empty
    // 65,536 x 256 sheet must stay cheap.
    Measure(
        state, BaselineEmptySheetsSeconds(), [] {},
        [] {
            for (int i = 0; i < 50; ++i) {
                Workbook b;
                b.SetNumSheets(37);
                b.Selections().SetSelection(1, 1, 65536, 256);
                b.Formats().SetProtection(false, false);
            }
        });
}

} // namespace

BENCHMARK(BM_BaselineWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BaselineRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Fill)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertDelete1000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Copy10000Rows)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Sort65536Rows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Recalc100000Formulas)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EmptySheetsCostNothing)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
