// The layout of the environment's data areas: the rebuild of sheets 3 to 9 of an open quotation
// (fills, locks, number formats, widths, extents, the 99 labour rates, supply kinds and currencies
// written, the rate check at its end), against a baseline in the same run: a plain loop writing
// the same values, formats and locks into the same cells of a workbook of the same sheets through
// the engine's setters, then one recalculation.
#include "bench/support/WindowBench.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/TestScript.h"
#include "quotewin/environment/EnvironCellMap.h"
#include "quotewin/environment/ForMainOnly_BuildEnvironment.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <span>

namespace {

namespace map = EnvironCellMap;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
// Not owned: OpenQuotation sets it, the last callback of main sets it back to null, and
// BM_BuildEnvironmentSheet uses it unchecked.
Poste* g_window = nullptr;

bool OpenQuotation() {
    const QString dev = testsupport::TestQuotationFolder + QStringLiteral("Zones.DEV");
    testsupport::BuildQuotation(dev, testsupport::RealisticContent({5, 20, 2000}));
    // The menu handler receives only an index, so the path has to be in FileToOpen before the
    // call.
    g_program->Main().FileToOpen = dev;
    g_program->Main().MnuFileItem_Click(11);
    g_window = testsupport::CurrentQuotationWindow();
    if (!g_window)
        return false;
    testsupport::ShapeEnvironmentBook(g_window->Environment().Book());
    // Every kind named and rated, as a quotation in use has them.
    QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
    // Kinds are numbered from 1, so element 0 of these arrays is left alone. The rates differ from
    // kind to kind: 151 for the first, 249 for the last.
    for (int k = 1; k <= 99; ++k) {
        slot.HourlyRateNames[size_t(k)] = QStringLiteral("[Jour] Ouvrier %1").arg(k);
        slot.HourlyRateValues[size_t(k)] = 150 + k;
        slot.HourlyRateUnitsPerHour[size_t(k)] = 7;
        slot.HourlyRateCurrencies[size_t(k)] = 1;
        slot.SupplyKindNames[size_t(k)] = QStringLiteral("Fourniture %1").arg(k);
    }
    return true;
}

void BM_BuildEnvironmentSheet(benchmark::State& state) {
    for (auto _ : state)
        ForMainOnly::BuildEnvironmentSheet(QString());
    const sheet::Workbook& book = g_window->Environment().Book();
    // Checked once, after the timed loop. Row 5, column 6 of sheet 8 belongs to currency 1, whose
    // rate must read 1.
    if (book.MaxCol(3) != 23 || book.NumberSRC(8, 5, 6) != 1)
        state.SkipWithError("the data areas were not laid out");
}

// The same cells through the setters of the selection, one block at a time.
void Paint(sheet::Workbook& book, const sheet::Range& r, int32_t color, bool locked,
           const char* format = nullptr) {
    // The format setters take no range: they act on the selection of the current sheet, so the
    // caller picks the sheet first and the selection comes before them. A null format leaves the
    // number format as it was.
    book.Selections().SetSelection(r.row1, r.col1, r.row2, r.col2);
    book.Formats().SetPattern(1, color, color);
    book.Formats().SetProtection(locked, false);
    if (format)
        book.Formats().SetNumberFormat(QString::fromLatin1(format));
}

void Blocks(sheet::Workbook& book, std::span<const map::Block> blocks) {
    for (const map::Block& b : blocks)
        Paint(book, sheet::Range{b.row1, b.col1, b.row2, b.col2},
              b.fill == map::Fill::White ? map::White : map::LightOrange, !b.entry);
}

// After the listed widths, ten columns from zeroFrom get width 0: 24 gives columns 24 to 33.
void Widths(sheet::Workbook& book, int s, std::span<const map::Widths> widths, int zeroFrom) {
    for (const map::Widths& w : widths)
        book.Layout().SetColWidth(w.col1, w.col2, w.width, s);
    book.Layout().SetColWidth(zeroFrom, zeroFrom + 9, 0, s);
}

void PlainLayout(sheet::Workbook& book, const QuotationSlot& slot) {
    // Automatic recalculation stays off while the cells are written, so that the cost is one
    // recalculation at the end and not one per write.
    book.Calc().SetAutoRecalc(false);
    struct Sheet {
        int s, rows, cols;
    };
    for (const Sheet& e : {Sheet{3, 110, 23}, Sheet{4, 108, 9}, Sheet{5, 255, 6}, Sheet{6, 255, 6},
                           Sheet{7, 255, 6}, Sheet{8, 104, 7}, Sheet{9, 63, 3}}) {
        book.SetSheet(e.s);
        book.SetMaxRow(e.rows, e.s);
        book.SetMaxCol(e.cols, e.s);
        book.Selections().SetSelection(1, 1, e.rows, e.cols);
        // Locks the whole sheet. The blocks painted afterwards unlock the entry cells, so this has
        // to come first or it would lock them again.
        book.Formats().SetProtection(true, false);
        book.Layout().SetRowHeight(3, 3, 1200, e.s);
        book.Display().SetFrozenPanes(3, 0, e.s);
        book.Protection().SetProtected(true, e.s);
    }
    book.SetSheet(3);
    Blocks(book, map::LabourBlocks);
    Paint(book, {4, 20, 100, 23}, map::LightOrange, false, map::AmountFormat);
    // Painted second, so that column 22 ends with the hours format; the call before also covers it
    // and would otherwise leave the amount format there.
    Paint(book, {5, 22, 103, 22}, map::LightOrange, false, map::HoursFormat);
    Widths(book, 3, map::LabourWidths, 24);
    book.Layout().SetColHidden(9, 19, true, 3);
    // Kind k sits on row k + 4: kind 1 on row 5, kind 99 on row 103.
    for (int k = 1; k <= 99; ++k) {
        const int r = k + 4;
        // The slot holds "[Jour] Ouvrier 7" as one text; here its two parts are written ready
        // split, the name in column 2 and the unit in column 6.
        book.SetTextSRC(3, r, 2, QStringLiteral("Ouvrier %1").arg(k));
        book.SetTextSRC(3, r, 6, QStringLiteral("Jour"));
        book.SetNumberSRC(3, r, 20, slot.HourlyRateValues[size_t(k)]);
        book.SetTextSRC(3, r, 21, QStringLiteral("EUR"));
        book.SetNumberSRC(3, r, 22, slot.HourlyRateUnitsPerHour[size_t(k)]);
        book.SetNumberSRC(3, r, 23, slot.HourlyRatesInBase[size_t(k)]);
    }
    book.SetSheet(4);
    Blocks(book, map::SupplyBlocks);
    Widths(book, 4, map::SupplyWidths, 10);
    for (int k = 1; k <= 99; ++k)
        book.SetTextSRC(4, k + 4, 2, slot.SupplyKindNames[size_t(k)]);
    book.SetSheet(5);
    Blocks(book, map::MakerBlocks);
    Widths(book, 5, map::MakerWidths, 7);
    for (int s : {6, 7}) {
        book.SetSheet(s);
        Blocks(book, map::ListBlocks);
        Widths(book, s, map::ListWidths, 9);
    }
    book.SetSheet(8);
    Blocks(book, map::CurrencyBlocks);
    Paint(book, {4, 6, 103, 7}, map::LightOrange, false, map::RateFormat);
    Widths(book, 8, map::CurrencyWidths, 8);
    for (int k = 1; k <= 99; ++k) {
        const double rate = slot.CurrencyRates[size_t(k)];
        book.SetNumberSRC(8, k + 4, 6, rate);
        // A rate of 0 gives 0 instead of a division by zero; a rate of 4 gives 0.25.
        book.SetNumberSRC(8, k + 4, 7, rate == 0 ? 0 : 1 / rate);
    }
    // Both headings depend on a cell B4, the second on that of another sheet. The Recalc at the
    // end brings them up to date.
    book.SetFormulaSRC(8, 3, 6, QStringLiteral("\"Monnaie en \" & B4"));
    book.SetFormulaSRC(3, 3, 23, QStringLiteral("\"L'heure en \" & Monnaies!B4"));
    book.SetSheet(9);
    Blocks(book, map::CustomColumnBlocks);
    book.Layout().SetColWidth(4, 13, 0, 9);
    book.Calc().SetAutoRecalc(true);
    book.Calc().Recalc();
}

// The workbook lives across the passes, so from the second on the loop writes over cells already
// laid out, as the rebuild of the open quotation does.
void BM_BaselinePlainSetters(benchmark::State& state) {
    sheet::Workbook book;
    const QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
    testsupport::ShapeEnvironmentBook(book);
    for (auto _ : state)
        PlainLayout(book, slot);
    if (book.MaxCol(3) != 23)
        state.SkipWithError("the baseline did not lay the sheets out");
}

// A fixed count makes Google Benchmark add "/iterations:30" to the name, and main names the pair
// that way: the count changes in both places.
BENCHMARK(BM_BuildEnvironmentSheet)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselinePlainSetters)->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return OpenQuotation(); },
        {{"BM_BuildEnvironmentSheet/iterations:30", "BM_BaselinePlainSetters/iterations:30"}},
        [] { g_window = nullptr; });
}
