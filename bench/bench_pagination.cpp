// Paginating a report of 100 and 1,000 pages (about 50 rows a page under a two-row common
// header), the full pass and the first pass that stops at the window, against the plainest way
// to find the same page ends: each visible cell's text that wraps and may not fit measured with
// QFontMetricsF in its column width, row heights accumulated and compared with the same printable
// height. The same on "Minutes seulement" of 100 and 1,000 tasks (about 100 and 1,000 pages; 2,000
// tasks paginated would pass the sheet's 65,536 rows), as the report window lays it on a quotation
// of the tests' builder, against the same plainest way over its own rows: hidden rows passed, the wrapping cells of its shown columns measured in their
// fonts and widths, each row at least its own height, the page heights scaled as the print scales
// them and each page's header heights counted.
#include "bench/support/MinutesReportBench.h"
#include "bench/support/RatioReporter.h"
#include "bench/support/ReportDump.h"
#include "bench/support/Timing.h"
#include "platform/basic/Conversions.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/TestScript.h"
#include "reportgen/window/ReportGen.h"
#include "tests/support/ProgramUnderTest.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

namespace {

constexpr int kRowsPerPage = 50;
constexpr int kRowHeight = 300;
constexpr int kColumns = 5;
constexpr int kColumnWidth = 1800;
constexpr int kDescriptionWidth = 6000;

// The report as the build leaves it: description, unit, quantity, price and total per line,
// numbered in column 111, then the last row.
std::unique_ptr<sheet::Workbook> Report(int pages) {
    auto book = std::make_unique<sheet::Workbook>();
    const int rows = pages * kRowsPerPage;
    for (int r = 1; r <= rows; ++r) {
        book->SetTextSRC(1, r, 2, QStringLiteral("Fourniture et pose d'un élément n° %1").arg(r));
        book->SetTextSRC(1, r, 3, QStringLiteral("m²"));
        book->SetNumberSRC(1, r, 4, r * 1.5);
        book->SetNumberSRC(1, r, 5, 12.25);
        book->SetNumberSRC(1, r, 111, r);
    }
    book->SetTextSRC(1, rows + 1, 2, QStringLiteral("MONTANT TOTAL"));
    book->Layout().SetRowHeight(1, rows + 1, kRowHeight, 1);
    book->Layout().SetColWidthTwips(1, kColumns, kColumnWidth, 1);
    // The description column wide enough for its text on one line.
    book->Layout().SetColWidthTwips(2, 2, kDescriptionWidth, 1);
    sheet::PageSetup page = book->Print().Page(1);
    page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = 0;
    book->Print().SetPageSetup(page, 1);
    return book;
}

const sheet::Workbook& Prototype(int pages) {
    static std::map<int, std::unique_ptr<sheet::Workbook>> books;
    auto& b = books[pages];
    if (!b)
        b = Report(pages);
    return *b;
}

// The window with its template: a one-row first-page header, the two-row common header, the
// one-row option header.
std::unique_ptr<ReportGen> Window() {
    auto g = std::make_unique<ReportGen>();
    g->PageSep = QStringLiteral("  ");
    g->OptionsHeaderTitle = QStringLiteral("OPTIONS & VARIANTES");
    g->TemplateReady = true;
    g->LastColumn = kColumns;
    g->TheGlobalPrintWidth = (kColumns - 1) * kColumnWidth + kDescriptionWidth;
    g->TheGlobalPrintHeight = kRowsPerPage * kRowHeight + 250;
    sheet::Workbook& t = *g->Book[2];
    t.SetNumSheets(4);
    for (int r = 1; r <= 6; ++r)
        t.SetTextSRC(1, r, 1, QStringLiteral("template"));
    t.SetTextSRC(1, 7, 2, QStringLiteral("Devis n° 1"));
    t.SetTextSRC(3, 1, 2, QStringLiteral("Désignation"));
    t.SetTextSRC(3, 2, 2, QStringLiteral("Suite"));
    t.Layout().SetRowHeight(1, 2, 200, 3);
    t.SetTextSRC(4, 1, 2, QStringLiteral("Options"));
    g->Pages().ReadHeaderSizes();
    return g;
}

void Paginate(benchmark::State& state, int32_t stopRow) {
    const int pages = int(state.range(0));
    const sheet::Workbook& proto = Prototype(pages);
    auto g = Window();
    int breaks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g->Book[1]->RestoreFrom(proto);
        g->LastLineMade = 0;
        state.ResumeTiming();
        g->Pages().PositionPageBreaks(true, stopRow, true, false);
        benchmark::DoNotOptimize(g->LastLineMade);
    }
    for (int r = 1; r <= g->Book[1]->LastUsedRow(1); ++r)
        breaks += g->Book[1]->TextSRC(1, r, 1) == QLatin1String("  ");
    state.counters["breaks"] = breaks;
}

void BM_PaginateFull(benchmark::State& state) {
    Paginate(state, 65535);
}
BENCHMARK(BM_PaginateFull)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_PaginateFirstPass(benchmark::State& state) {
    Paginate(state, 0);
}
BENCHMARK(BM_PaginateFirstPass)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same page ends found by measuring the texts that may wrap past their column: each such text
// laid in its column width, the row as high as its tallest cell, pages cut against the same
// printable height.
void BM_BaselineMeasuredLayout(benchmark::State& state) {
    const int pages = int(state.range(0));
    const sheet::Workbook& book = Prototype(pages);
    const QFontMetricsF metrics(QFont(QStringLiteral("Arial"), 10));
    const double twipsPerPixel = 1440.0 / 96.0;
    const double widest = metrics.maxWidth();

    const int64_t printable = kRowsPerPage * kRowHeight + 250;
    int breaks = 0;
    for (auto _ : state) {
        breaks = 0;
        int64_t height = 200;
        const int last = book.LastUsedRow(1);
        for (int r = 1; r < last; ++r) {
            double rowPixels = 0;
            for (int c = 1; c <= kColumns; ++c) {
                const QString text = book.TextSRC(1, r, c);
                if (text.isEmpty())
                    continue;
                const double width = (c == 2 ? kDescriptionWidth : kColumnWidth) / twipsPerPixel;
                // A text on one line that does not wrap, or that fits its column's width, is one
                // line high: one whose every character could be the font's widest surely fits and
                // is not measured, and only the wrapped texts that do not fit are laid out for
                // their wrapped height.
                if ((!text.contains(u'\n') && !book.Formats().FormatSRC(1, r, c).alignment.wrap) ||
                    double(text.size()) * widest <= width || metrics.horizontalAdvance(text) <= width) {
                    rowPixels = std::max(rowPixels, metrics.height());
                    continue;
                }
                const QRectF box = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text);
                rowPixels = std::max(rowPixels, box.height());
            }
            const int64_t rowTwips = std::max<int64_t>(kRowHeight, int64_t(rowPixels * twipsPerPixel));
            height += rowTwips;
            if (height >= printable) {
                ++breaks;
                height = 200 + rowTwips;
            }
        }
        benchmark::DoNotOptimize(breaks);
    }
    state.counters["breaks"] = breaks;
}
BENCHMARK(BM_BaselineMeasuredLayout)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);


// ---- "Minutes seulement" ------------------------------------------------------------------------

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
// About 100 and 1,000 pages.
constexpr int kMinutesSmall = 100;
constexpr int kMinutesLarge = 1000;
std::unique_ptr<benchsupport::MinutesReports> g_minutes;

// The window's report as the pagination finds it after the build, its pages taken out again
// before each pass (untimed), paginated from the top.
void PaginateMinutes(benchmark::State& state, int32_t stopRow) {
    benchsupport::PaginatedMinutesReport* m = g_minutes->Of(int(state.range(0)), state);
    if (!m)
        return;
    ReportGen& g = m->Window();
    for (auto _ : state) {
        state.PauseTiming();
        m->Unpaginate();
        state.ResumeTiming();
        g.Pages().PositionPageBreaks(true, stopRow, true, false);
        benchmark::DoNotOptimize(g.LastLineMade);
    }
    const int breaks = m->Separators();
    state.counters["breaks"] = breaks;
    state.counters["rows"] = g.Book[1]->LastUsedRow(1);
    if (stopRow >= 65535 && breaks + 1 != m->pages)
        state.SkipWithError("the pages differ from the window's own");
    // ZX6_BENCH_REPORT_DUMP=FILE: the paginated report cell by cell into FILE.pages-TASKS (full
    // pass) and FILE.first-TASKS (first pass), to compare two builds.
    if (const QString dump = qEnvironmentVariable("ZX6_BENCH_REPORT_DUMP"); !dump.isEmpty())
        benchsupport::DumpReport(*g.Book[1], dump + (stopRow >= 65535 ? QStringLiteral(".pages-") : QStringLiteral(".first-")) +
                                                 QString::number(state.range(0)));
}

void BM_MinutesPaginateFull(benchmark::State& state) {
    PaginateMinutes(state, 65535);
}

// The ~100-page and the ~1,000-page reports in two windows held at once, the shared one closed;
// false (the case skipped) when either was not laid.
using HeldReport = std::unique_ptr<benchsupport::PaginatedMinutesReport>;
bool HoldBoth(benchmark::State& state, HeldReport& small, HeldReport& large) {
    g_minutes->Close();
    small = g_minutes->Hold(kMinutesSmall);
    large = small ? g_minutes->Hold(kMinutesLarge) : nullptr;
    if (!large)
        state.SkipWithError("the two minutes-only reports were not laid side by side");
    return large != nullptr;
}

// The full pass of about 1,000 pages against about 100 on two windows held at once, in turn
// within each round (each first as often as second): the time is the large report's passes, the
// small one's are timed while the benchmark's timer is paused, and `ratio` is the sum of the
// large report's passes over the sum of the small one's, both by the steady clock. The two cases
// above run minutes apart on a shared machine and their ratio follows its load; this one does not.
void BM_MinutesFullGrowthInTurn(benchmark::State& state) {
    HeldReport small, large;
    if (!HoldBoth(state, small, large))
        return;
    // Each report's pages taken out untimed, then paginated to its end.
    const benchsupport::InTurnSums sums = benchsupport::RunInTurn(
        state, [&] { large->Unpaginate(); }, [&] { large->Window().Pages().PositionPageBreaks(true, 65535, true, false); },
        [&] { small->Unpaginate(); }, [&] { small->Window().Pages().PositionPageBreaks(true, 65535, true, false); });
    if (small->Separators() + 1 != small->pages || large->Separators() + 1 != large->pages) {
        state.SkipWithError("the pages differ from the windows' own");
        return;
    }
    const double rounds = double(state.iterations());
    state.counters["small_ms"] = rounds > 0 ? sums.without / rounds : 0;
    state.counters["pages"] = large->pages;
    state.counters["ratio"] = sums.without > 0 ? sums.with / sums.without : 0;
}

void BM_MinutesPaginateFirstPass(benchmark::State& state) {
    PaginateMinutes(state, 0);
}

// The same page ends on the same rows the plainest way: each shown row at least its own height,
// as high as its tallest wrapping cell that does not fit its column (measured with QFontMetricsF
// in the cell's font and its column's width), the rows' heights scaled as the print scales them
// and added up against the printable height, the first page under the first-page header, each
// later one under the common header.
void BM_MinutesBaselineMeasuredLayout(benchmark::State& state) {
    benchsupport::PaginatedMinutesReport* m = g_minutes->Of(int(state.range(0)), state);
    if (!m)
        return;
    ReportGen& g = m->Window();
    m->Unpaginate();
    const sheet::Workbook& book = *g.Book[1];
    const sheet::Workbook& templ = *g.Book[2];
    const double scale = g.Pages().FitScalePercent / 100.0;
    const int64_t printable = g.Pages().PrintableHeight;
    const int lastColumn = g.LastColumn;
    const double twipsPerPixel = 1440.0 / 96.0;
    const auto scaled = [&](double twips) { return int64_t(basic::CLng(twips * scale)); };
    const auto headerHeight = [&](int sheet, int first, int count) {
        int64_t h = 0;
        for (int r = first; r < first + count; ++r)
            if (!templ.Layout().RowHidden(r, sheet))
                h += scaled(templ.Layout().RowHeight(r, sheet));
        return h;
    };
    const int64_t firstHeader = headerHeight(1, 7, g.FirstHeaderRows);
    const int64_t commonHeader = headerHeight(3, 1, g.CommonHeaderRows);
    int breaks = 0;
    int taller = 0;
    for (auto _ : state) {
        taller = 0;
        QHash<QString, QFontMetricsF> fonts;
        const auto metricsOf = [&](const sheet::Font& f) -> const QFontMetricsF& {
            const QString key = f.name + QLatin1Char('/') + QString::number(f.size20) + (f.bold ? u'b' : u'-') +
                                (f.italic ? u'i' : u'-');
            auto it = fonts.find(key);
            if (it == fonts.end()) {
                QFont font(f.name.isEmpty() ? book.Formats().DefaultFontName() : f.name);
                font.setPointSizeF((f.size20 ? f.size20 : book.Formats().DefaultFontSize20()) / 20.0);
                font.setBold(f.bold);
                font.setItalic(f.italic);
                it = fonts.insert(key, QFontMetricsF(font));
            }
            return *it;
        };
        std::vector<double> widths(size_t(lastColumn + 1), 0);
        for (int c = 1; c <= lastColumn; ++c)
            widths[size_t(c)] = book.Layout().ColHidden(c, 1) ? 0 : book.Layout().ColWidthTwips(c, 1) / twipsPerPixel;
        breaks = 0;
        int64_t height = firstHeader;
        const int last = book.LastUsedRow(1);
        for (int r = 1; r < last; ++r) {
            if (book.Layout().RowHidden(r, 1))
                continue;
            double rowPixels = 0;
            for (int c = 1; c <= lastColumn; ++c) {
                const double width = widths[size_t(c)];
                if (width <= 0)
                    continue;
                const sheet::CellFormat& format = book.Formats().FormatSRC(1, r, c);
                if (!format.alignment.wrap)
                    continue;
                const QString text = book.TextSRC(1, r, c);
                if (text.isEmpty())
                    continue;
                const QFontMetricsF& metrics = metricsOf(format.font);
                if (!text.contains(u'\n') &&
                    (double(text.size()) * metrics.maxWidth() <= width || metrics.horizontalAdvance(text) <= width))
                    continue;
                rowPixels = std::max(rowPixels,
                                     metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height());
            }
            const double stored = book.Layout().RowHeight(r, 1);
            taller += rowPixels * twipsPerPixel > stored;
            const int64_t rowTwips = scaled(std::max<double>(stored, rowPixels * twipsPerPixel));
            height += rowTwips;
            if (height >= printable) {
                ++breaks;
                height = commonHeader + rowTwips;
            }
        }
        benchmark::DoNotOptimize(breaks);
    }
    state.counters["breaks"] = breaks;
}

// The pages are taken out untimed before each pass, which takes longer than a first pass: a fixed
// number of passes.
// Each size first as often as second: an even number of rounds.
BENCHMARK(BM_MinutesFullGrowthInTurn)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MinutesPaginateFull)->Arg(kMinutesSmall)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MinutesPaginateFirstPass)->Arg(kMinutesSmall)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_MinutesBaselineMeasuredLayout)->Arg(kMinutesSmall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinutesPaginateFull)->Arg(kMinutesLarge)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MinutesPaginateFirstPass)->Arg(kMinutesLarge)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_MinutesBaselineMeasuredLayout)->Arg(kMinutesLarge)->Unit(benchmark::kMillisecond);

// The first pass on the ~1,000-page report against the ~100-page one, in turn within each round
// (each side first as often as second), both windows open at once: the two cases above run
// minutes apart and a pass is a fraction of a millisecond, so the machine's swings decide their
// ratio more than the report's length does. The pages are taken out before each pass, untimed.
constexpr int kGrowthRounds = 400;
void BM_MinutesFirstPassGrowthInTurn(benchmark::State& state) {
    HeldReport held, heldLarge;
    if (!HoldBoth(state, held, heldLarge))
        return;
    // Each pass right after its own report's pages are taken out, as in the two cases above.
    const auto pass = [](benchsupport::PaginatedMinutesReport& m) {
        ReportGen& g = m.Window();
        g.Pages().PositionPageBreaks(true, 0, true, false);
        benchmark::DoNotOptimize(g.LastLineMade);
    };
    const benchsupport::InTurnSums sums = benchsupport::RunInTurn(
        state, [&] { heldLarge->Unpaginate(); }, [&] { pass(*heldLarge); }, [&] { held->Unpaginate(); },
        [&] { pass(*held); });
    const double rounds = double(state.iterations());
    state.counters["small_ms"] = rounds > 0 ? sums.without / rounds : 0;
    state.counters["ratio"] = sums.without > 0 ? sums.with / sums.without : 0;
}
BENCHMARK(BM_MinutesFirstPassGrowthInTurn)->Unit(benchmark::kMillisecond)->Iterations(kGrowthRounds);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::TestScript::Install();
    g_program = std::make_unique<testsupport::ProgramUnderTest>();
    Prototype(100);
    Prototype(1000);
    g_minutes = std::make_unique<benchsupport::MinutesReports>(
        *g_program, std::initializer_list<int>{kMinutesSmall, kMinutesLarge}, false);
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_PaginateFull/1000", "BM_BaselineMeasuredLayout/1000");
    reporter.PrintRatio("BM_PaginateFull/100", "BM_BaselineMeasuredLayout/100");
    reporter.PrintRatio("BM_PaginateFull/1000", "BM_PaginateFull/100");
    reporter.PrintRatio("BM_PaginateFirstPass/1000", "BM_PaginateFirstPass/100");
    const auto minutes = [](const char* name, int tasks, int iterations = 0) {
        return std::string(name) + "/" + std::to_string(tasks) +
               (iterations ? "/iterations:" + std::to_string(iterations) : std::string());
    };
    reporter.PrintRatio(minutes("BM_MinutesPaginateFull", kMinutesLarge, 5),
                        minutes("BM_MinutesBaselineMeasuredLayout", kMinutesLarge));
    reporter.PrintRatio(minutes("BM_MinutesPaginateFull", kMinutesSmall, 10),
                        minutes("BM_MinutesBaselineMeasuredLayout", kMinutesSmall));
    reporter.PrintRatio(minutes("BM_MinutesPaginateFull", kMinutesLarge, 5), minutes("BM_MinutesPaginateFull", kMinutesSmall, 10));
    reporter.PrintRatio(minutes("BM_MinutesPaginateFirstPass", kMinutesLarge, 20),
                        minutes("BM_MinutesPaginateFirstPass", kMinutesSmall, 20));
    g_minutes->Close();
    g_minutes.reset();
    g_program.reset();
    return 0;
}
