// Filling the bill workbook of an open quotation of 2,000 tasks, against a baseline in the same
// run: a raw SQLite query returning the same task rows and a plain loop writing the same values
// and formula texts into the same cells of a workbook through its cell setters, without formats,
// then one recalculation. The same for a quotation whose descriptions make 65,536 bill rows. And the
// reindex of 2,000 tasks with 100,000 build-up lines, against the raw SQLite of its three statements
// (every line marked, the lines of each leaf task claimed, the unclaimed deleted) in one transaction
// plus the raw baseline of the fill of that quotation's bill.
#include "bench/support/ProgramBench.h"
#include "bench/support/RatioReporter.h"
#include "bench/support/Timing.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "platform/db/Collation.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/TestScript.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/shell/Poste.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"
#include "tests/support/TestRoot.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// The total, 25 chapters and 79 tasks in each: 2,001 tasks.
constexpr int kChapters = 25;
// 1 + 25 + 25 x 79 = 2,001. The row count worked out in main depends on both constants.
constexpr int kTasksPerChapter = 79;

// Created in main and reset there too, so it is not left to the destruction of globals after the
// application object has gone.
std::unique_ptr<testsupport::ProgramUnderTest> g_program;

// A quotation file with what its bill contained. Prepare fills it once; the benchmarks then only
// read it.
struct Fixture {
    QString path;
    // Every cell the fill wrote, as the baseline writes it again.
    struct Entry {
        // Sheet, row and column count from 1. At most one of the two flags is true: with `formula`
        // the text is a formula, with `isText` it is a plain value, and with neither the cell is
        // `number`.
        int sheet, row, col;
        bool formula;
        QString text;
        double number;
        bool isText;
    };
    std::vector<Entry> cells;
    // Number of bill rows, as the fill left it in row 1, column 11 of the second sheet.
    int lastRow = 0;
    // The tasks priced by a build-up sheet.
    std::vector<QByteArray> leaves;
};

// One-line descriptions, descriptions that make 65,536 rows, and 100,000 build-up lines.
Fixture g_small, g_large, g_lines;

// Descriptions of `lines` lines, and one more line for the first `longer` tasks.
testsupport::QuotationContent Content(int lines, int longer) {
    testsupport::QuotationShape shape;
    shape.chapters = kChapters;
    shape.tasksPerChapter = kTasksPerChapter;
    // No build-up lines: the two fill fixtures differ only in the length of their descriptions.
    shape.lines = 0;
    testsupport::QuotationContent c = testsupport::RealisticContent(shape);
    c.lines.clear();
    int n = 0;
    for (testsupport::QuotationTask& t : c.tasks) {
        QStringList text;
        // With 31 and 1,447 the first 1,447 tasks get 32 lines and the other 554 get 31.
        const int count = lines + (n++ < longer ? 1 : 0);
        for (int k = 0; k < count; ++k)
            text << QStringLiteral("Ligne %1 de la description de %2")
                        .arg(k + 1)
                        .arg(t.label.value_or(QString()));
        t.memo = testsupport::DescriptionMemo(text);
        // The assignment replaces the whole field list, so every task carries the same two prices.
        t.fields = {{QStringLiteral("WPRPRDataFromMinute"), 12.5},
                    {QStringLiteral("WPRSellingPricePerUnit"), 15.0}};
    }
    return c;
}

Poste* OpenFixture(const QString& path) {
    // The menu handler takes the path from FileToOpen, so it must be set before the click. The
    // result is null unless exactly one quotation is open afterwards, so the one before must have
    // been closed.
    g_program->Main().FileToOpen = path;
    g_program->Main().MnuFileItem_Click(11);
    return testsupport::OpenQuotationCount() == 1 ? testsupport::CurrentQuotationWindow() : nullptr;
}

void CloseFixture() {
    // Does nothing when no quotation is open. The events are processed so that the closing has
    // taken effect before a caller counts the open quotations.
    if (Poste* w = testsupport::CurrentQuotationWindow()) {
        w->MnuFileItem_Click(3);
        ui::DoEvents();
    }
}

// What the fill wrote into the two sheets, cell by cell.
void Capture(Fixture& f, const sheet::Workbook& book) {
    f.cells.clear();
    for (int s = 1; s <= 2; ++s) {
        const int lastRow = book.LastDataRow(s);
        const int lastCol = book.LastDataColumn(s);
        for (int r = 1; r <= lastRow; ++r)
            for (int c = 1; c <= std::min(lastCol, book.LastColumnInRow(r, s)); ++c) {
                // The formula goes before the value, because a formula cell has both and the
                // baseline must calculate the value again. Cells that hold neither formula, text
                // nor number are left out.
                const QString formula = book.FormulaSRC(s, r, c);
                const sheet::CellValue v = book.ValueSRC(s, r, c);
                if (!formula.isEmpty())
                    f.cells.push_back({s, r, c, true, formula, 0, false});
                else if (v.kind == sheet::CellKind::Text)
                    f.cells.push_back({s, r, c, false, v.text, 0, true});
                else if (v.kind == sheet::CellKind::Number)
                    f.cells.push_back({s, r, c, false, {}, v.number, false});
            }
    }
    f.lastRow = int(book.NumberSRC(2, 1, 11));
}

// Builds the file, opens it through the program and captures the bill as the opening left it. It
// returns false if the quotation does not open or does not close again; one left open would make
// the next OpenFixture return null.
bool Prepare(Fixture& f, const QString& name, const testsupport::QuotationContent& content) {
    f.path = testsupport::TestQuotationFolder + name;
    testsupport::BuildQuotation(f.path, content);
    // Kept as UTF-8 bytes, the form in which ReindexLines binds them.
    for (const testsupport::QuotationTask& t : content.tasks)
        if (t.isAMinute.value_or(false))
            f.leaves.push_back(t.index.toUtf8());
    Poste* w = OpenFixture(f.path);
    if (!w)
        return false;
    Capture(f, w->Bill().Book());
    CloseFixture();
    if (testsupport::OpenQuotationCount() != 0)
        return false;
    return true;
}

// The same rows as the fill reads, every column decoded.
qint64 QueryTasks(const QString& path) {
    // Returns the number of cells read, with 1 added for each: 2,001 tasks of 33 columns make
    // 66,033. It is -1 when the file does not open and 0 when the query cannot be prepared or
    // finds no row; FillRaw takes both as failure.
    sqlite3* db = nullptr;
    qint64 cells = 0;
    const QByteArray native = QFile::encodeName(fs::ToNative(path));
    // SQLite normally hands back a connection even when opening fails. It carries the error text
    // and has to be closed as well.
    if (sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", native.constData(), sqlite3_errmsg(db));
        sqlite3_close(db);
        return -1;
    }
    sqlite3_stmt* s = nullptr;
    // COLLATE BINARY is built into SQLite, so the order by WPRIndex needs no text order registered
    // on this connection.
    const char* sql =
        "SELECT WPRIndex, WPRPosOnScreen, WPRLabel, WPRIsAnOption, WPRUnit, WPRQuantity, WPRByTotal, "
        "WPRForcedMode, WPRForcedPricePerUnit, WPRForcedTotalPrice, WPRForcedCoeff, WPRCoeff, "
        "WPRDataIsWrong, "
        "WPRPRDataFromMinute, WPRForcedSellingPricePerUnit, WPRForcedSellingTotalPrice, "
        "WPRSellingPricePerUnit, "
        "WPRSellingTotalPrice, WPRTotalPVFromMinute, WPRPVAfterCoeffs, WPRtotalPrice, TheTaskOwner, "
        "WPRDataMemo, "
        "TheAlternateQty1, TheAlternateQty2, TheAlternateQty3, TheAlternateQty4, TheAlternateQty5, "
        "WPRBordValue01, "
        "WPRBordValue02, WPRBordValue03, WPRBordValue04, WPRBordValue05 FROM WordProc "
        "ORDER BY WPRPosOnScreen, WPRIndex COLLATE BINARY";
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", native.constData(), sqlite3_errmsg(db));
    } else {
        const int columns = sqlite3_column_count(s);
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int c = 0; c < columns; ++c) {
                // Text is turned into a QString and everything else into a double, so the baseline
                // pays for decoding too. The comparisons hold for any stored value here and serve
                // only to use the result.
                if (sqlite3_column_type(s, c) == SQLITE_TEXT)
                    cells += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                               sqlite3_column_bytes(s, c))
                                 .size() >= 0;
                else
                    cells += sqlite3_column_double(s, c) >= -1e308;
            }
    }
    // Before the close, because sqlite3_close refuses while a statement is alive. After a failed
    // prepare the pointer is null, which finalize accepts.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return cells;
}

// The baseline of one fill: false when the tasks could not be read.
bool FillRaw(const Fixture& f) {
    const qint64 read = QueryTasks(f.path);
    // A new, empty workbook each time, so no cell from an earlier iteration remains.
    sheet::Workbook book;
    book.SetNumSheets(2);
    book.SetSheetName(1, QStringLiteral("Arborescence"));
    book.SetSheetName(2, QStringLiteral("Edition"));
    // Without this the formulas could be calculated again during the writing. They are to be
    // calculated once, by Recalc() below.
    book.Calc().SetAutoRecalc(false);
    for (const Fixture::Entry& e : f.cells) {
        if (e.formula)
            book.SetFormulaSRC(e.sheet, e.row, e.col, e.text);
        else if (e.isText)
            book.SetTextSRC(e.sheet, e.row, e.col, e.text);
        else
            book.SetNumberSRC(e.sheet, e.row, e.col, e.number);
    }
    book.Calc().SetAutoRecalc(true);
    book.Calc().Recalc();
    return read > 0;
}

void Baseline(benchmark::State& state, const Fixture& f) {
    for (auto _ : state)
        if (!FillRaw(f)) {
            state.SkipWithError("the tasks could not be read");
            break;
        }
    // The size of the work is reported with the time, and Fill reports its own bill rows under the
    // same name, so the two can be compared.
    state.counters["cells"] = double(f.cells.size());
    state.counters["bill_rows"] = f.lastRow;
}

void Fill(benchmark::State& state, const Fixture& f) {
    // Opening is not timed. It has already filled the bill once, so each iteration fills a
    // workbook that has contents.
    Poste* w = OpenFixture(f.path);
    if (!w) {
        state.SkipWithError("the quotation did not open");
        return;
    }
    for (auto _ : state)
        w->Bill().X_ScanDataFillSpreadSheet();
    state.counters["bill_rows"] = w->Bill().Book().NumberSRC(2, 1, 11);
    // The filling marks the quotation changed: closing would ask to save it.
    w->State().NeedToSave = 0;
    if (!ui::TestScript::TakeFailures().isEmpty())
        state.SkipWithError("a dialog showed during the fill");
    CloseFixture();
}

// The three statements of the reindex on the build-up lines, in one transaction.
bool ReindexLines(const Fixture& f) {
    // Each step runs only if all before it succeeded. After a failure the code falls through to
    // the message and the close, and closing the connection rolls back the open transaction, so
    // the file keeps its lines.
    sqlite3* db = nullptr;
    const QByteArray native = QFile::encodeName(fs::ToNative(f.path));
    bool ok = sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    // The text order the file's indexes were built with.
    ok = ok && db::detail::RegisterFunctions(db) == SQLITE_OK;
    ok = ok && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    // Every line starts at -1 and the lines of the leaf tasks are set to 0. A line whose TaskIndex
    // belongs to no leaf keeps -1 and is deleted. Later iterations repeat the updates but find no
    // such line left.
    ok = ok && sqlite3_exec(db, "UPDATE Minute SET IndexForWholeMinute = -1", nullptr, nullptr, nullptr) ==
                   SQLITE_OK;
    sqlite3_stmt* claim = nullptr;
    // Prepared once and used again for each leaf, so the SQL is not parsed about as many times as
    // there are tasks.
    ok = ok && sqlite3_prepare_v2(db, "UPDATE Minute SET IndexForWholeMinute = 0 WHERE TaskIndex = ?", -1,
                                  &claim, nullptr) == SQLITE_OK;
    for (size_t i = 0; ok && i < f.leaves.size(); ++i) {
        // SQLITE_STATIC makes SQLite keep the pointer without copying, so the bytes must stay
        // alive. They belong to the fixture, which does not change here.
        sqlite3_bind_text(claim, 1, f.leaves[i].constData(), int(f.leaves[i].size()), SQLITE_STATIC);
        ok = sqlite3_step(claim) == SQLITE_DONE;
        // A statement that has been stepped must be reset before the next value can be bound.
        sqlite3_reset(claim);
    }
    sqlite3_finalize(claim);
    ok = ok && sqlite3_exec(db, "DELETE FROM Minute WHERE IndexForWholeMinute = -1", nullptr, nullptr,
                            nullptr) == SQLITE_OK;
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        std::fprintf(stderr, "%s: %s\n", native.constData(), sqlite3_errmsg(db));
    sqlite3_close(db);
    return ok;
}

void BM_Reindex2000(benchmark::State& state) {
    Poste* w = OpenFixture(g_lines.path);
    if (!w) {
        state.SkipWithError("the quotation did not open");
        return;
    }
    for (auto _ : state)
        w->ReindexCurrentFile(true);
    // Cleared for the same reason as in Fill: closing must not ask to save.
    w->State().NeedToSave = 0;
    if (!ui::TestScript::TakeFailures().isEmpty())
        state.SkipWithError("a dialog showed during the reindex");
    CloseFixture();
}
void BM_BaselineReindex2000(benchmark::State& state) {
    // The fill is skipped when the lines could not be reindexed. Both parts open the file
    // directly, with no quotation window involved.
    for (auto _ : state)
        if (!ReindexLines(g_lines) || !FillRaw(g_lines)) {
            state.SkipWithError("the build-up lines or the tasks could not be read");
            break;
        }
    // The same number as shape.lines in main; change them together.
    state.counters["lines"] = 100000;
}

void BM_FillBill2000(benchmark::State& state) {
    Fill(state, g_small);
}
void BM_BaselineFill2000(benchmark::State& state) {
    Baseline(state, g_small);
}
void BM_FillBill65536Rows(benchmark::State& state) {
    Fill(state, g_large);
}
void BM_BaselineFill65536Rows(benchmark::State& state) {
    Baseline(state, g_large);
}

// main passes these iteration counts to `ratio` again, because they are part of the reported
// names.
BENCHMARK(BM_FillBill2000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineFill2000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillBill65536Rows)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineFill65536Rows)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reindex2000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineReindex2000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchsupport::ProgramBench setup(argc, argv);
    if (!setup.Ready())
        return 3;
    {
        // Declared before the program is created and destroyed after it is reset, so the program
        // runs under this clock for its whole life.
        basic::ScopedTestClock clock(QDateTime(QDate(2026, 2, 3), QTime(10, 30, 0)));
        try {
            g_program = std::make_unique<testsupport::ProgramUnderTest>();
            // One line each: 2,001 blocks of two rows. 31 lines each and 32 for the first 1,447
            // tasks: 3 + 64,032 + 1,447 + the sub-totals of the 25 chapters and the bottom of the
            // bill make 65,536 rows.
            testsupport::QuotationShape shape;
            shape.chapters = kChapters;
            shape.tasksPerChapter = kTasksPerChapter;
            shape.lines = 100000;
            // Stops at the first failure. The third quotation keeps the descriptions of
            // RealisticContent, as its weight lies in the build-up lines.
            if (!Prepare(g_small, QStringLiteral("Tasks2000.DEV"), Content(1, 0)) ||
                !Prepare(g_large, QStringLiteral("Rows65536.DEV"), Content(31, 1447)) ||
                !Prepare(g_lines, QStringLiteral("Lines100000.DEV"), testsupport::RealisticContent(shape))) {
                std::fprintf(stderr, "setup failed: the quotations did not open\n");
                return 4;
            }
        } catch (const basic::Error& e) {
            std::fprintf(stderr, "setup failed: %s\n", e.what());
            return 4;
        }
        // The second number should read 65,536. The terms given above add up to 65,482, which
        // leaves 54 rows for the sub-totals and the bottom of the bill.
        std::printf("bill rows: %d and %d\n", g_small.lastRow, g_large.lastRow);
        benchmark::Initialize(&argc, argv);
        benchsupport::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        // Looks up names such as "BM_FillBill2000/iterations:3". It prints nothing if either
        // benchmark did not run, for example because a filter left it out, or if the baseline time
        // is zero.
        auto ratio = [&](const char* ours, const char* base, int iterations) {
            const std::string suffix = "/iterations:" + std::to_string(iterations);
            const auto a = reporter.perIteration.find(ours + suffix);
            const auto b = reporter.perIteration.find(base + suffix);
            if (a == reporter.perIteration.end() || b == reporter.perIteration.end() || b->second <= 0)
                return;
            std::printf("ratio %s / %s = %.2f (target 3)\n", ours, base, a->second / b->second);
        };
        ratio("BM_FillBill2000", "BM_BaselineFill2000", 3);
        ratio("BM_FillBill65536Rows", "BM_BaselineFill65536Rows", 2);
        ratio("BM_Reindex2000", "BM_BaselineReindex2000", 3);
        benchmark::Shutdown();
        // The program goes before the clock of this block and before `setup`, which lives until
        // main returns.
        g_program.reset();
    }
    ui::TestScript::Uninstall();
    return 0;
}
