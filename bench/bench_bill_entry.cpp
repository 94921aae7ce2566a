// A quantity typed into the bill of a quotation of 2,000 tasks: the entry stored into its task,
// then the deferred recalculation that follows it (the 250 ms wait left out, the rewrite of every
// bill row in); against a baseline in the same run: raw SQLite reading the 2,000 task rows with the
// fields the pricing reads and updating each row once in one transaction, plus a plain loop
// writing the same bill cells into a workbook.
#include "bench/support/WindowBench.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/db/Collation.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/Timer.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/shell/Poste.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
QByteArray g_rawCopy;
int g_taskRow = 0;

bool OpenQuotation() {
    const testsupport::QuotationContent content = testsupport::PricedContent({25, 79, 8000});
    const QString dev = testsupport::TestQuotationFolder + QStringLiteral("Saisie.DEV");
    const QString raw = testsupport::TestQuotationFolder + QStringLiteral("SaisieBrut.DEV");
    testsupport::BuildQuotation(dev, content);
    testsupport::BuildQuotation(raw, content);
    g_rawCopy = QFile::encodeName(fs::ToNative(raw));
    g_program->Main().FileToOpen = dev;
    g_program->Main().MnuFileItem_Click(11);
    g_window = testsupport::CurrentQuotationWindow();
    if (!g_window)
        return false;
    g_window->MenuStrip(QStringLiteral("A"));
    // The mode in which a quantity is priced by the bill alone, 250 ms after it is typed.
    if (ui::ToolRegistry* tools = Poste::MainTools()) {
        ui::Tool& mode = tools->Tools(QStringLiteral("ID_Mode"));
        mode.SetList({QStringLiteral("Prix de revient"), QStringLiteral("Prix de vente"),
                      QStringLiteral("Coefficients seuls")});
        mode.SetListIndex(2);
    }
    g_window->GlobalPVIsWrong = false;
    g_taskRow = 3 + 1000;
    int16_t shown = 0;
    g_window->Bill().CalcAllAndUpdate(shown);
    ui::TestScript::ClearLog();
    return true;
}

void BM_TypedQuantityAndDeferredRecalc(benchmark::State& state) {
    sheet::Workbook& book = g_window->Bill().Book();
    int run = 0;
    bool ok = true;
    for (auto _ : state) {
        book.SetSheet(1);
        book.SetActiveCell(g_taskRow, 4, 1);
        QString text = QString::number(2 + (++run % 7));
        int16_t cancel = 0;
        g_window->Bill().StoreBordereauEntry(text, cancel);
        ok = ok && cancel == 0 && g_window->Timer15->Enabled();
        g_window->Bill().Timer15_Timer();
    }
    state.counters["tasks"] = 2001;
    if (!ok || !ui::TestScript::TakeFailures().isEmpty() || !ui::TestScript::Messages().empty())
        state.SkipWithError("the entry was not stored or showed a message");
    g_window->State().NeedToSave = 0;
}

// The plain pass: the task rows with the fields the pricing reads, each row updated once by one
// prepared statement in one transaction, then the same cells of the task sheet written in a loop.
void BM_BaselineRawSQLiteAndCells(benchmark::State& state) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(g_rawCopy.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              db::detail::RegisterFunctions(db) == SQLITE_OK;
    std::string select =
        "SELECT rowid, WPRQuantity, WPRPricePerUnit, WPRtotalPrice, WPRCoeff, WPRForcedPricePerUnit, "
        "WPRForcedTotalPrice, WPRForcedCoeff, WPRPRDataFromMinute, WPRSellingPricePerUnit, "
        "WPRSellingTotalPrice, WPRForcedSellingPricePerUnit, WPRForcedSellingTotalPrice, "
        "WPRInternalQuantity, WPRPVAfterCoeffs, WPRPVFromMinute, WPRByTotal, WPRForcedMode, "
        "WPRDataIsWrong, WPRIsAMinute, WPRIsAnOption";
    for (const char* kind : {"WPRHoursK", "WPRSupplyK"})
        for (int k = 0; k < 100; ++k)
            select += ", " + std::string(kind) + (k < 10 ? "0" : "") + std::to_string(k);
    select += " FROM WordProc ORDER BY WPRIndex, WPRPosOnScreen";
    const char* update =
        "UPDATE WordProc SET WPRPricePerUnit = ?, WPRtotalPrice = ?, WPRCoeff = ?, WPRSellingPricePerUnit = ?, "
        "WPRSellingTotalPrice = ?, WPRForcedSellingPricePerUnit = ?, WPRForcedSellingTotalPrice = ?, "
        "WPRDataIsWrong = ? WHERE rowid = ?";
    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* write = nullptr;
    ok = ok && sqlite3_prepare_v2(db, select.c_str(), -1, &read, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db, update, -1, &write, nullptr) == SQLITE_OK;
    struct Row {
        sqlite3_int64 rowId;
        double number[15];
        double selling;
    };
    std::vector<Row> rows;
    sheet::Workbook book;
    book.SetNumSheets(2);
    int run = 0;
    for (auto _ : state) {
        if (!ok)
            break;
        ++run;
        rows.clear();
        while (sqlite3_step(read) == SQLITE_ROW) {
            Row r{};
            r.rowId = sqlite3_column_int64(read, 0);
            for (int c = 0; c < 15; ++c)
                r.number[c] = sqlite3_column_double(read, 1 + c);
            for (int k = 0; k < 200; ++k)
                r.selling += sqlite3_column_double(read, 21 + k);
            rows.push_back(r);
        }
        sqlite3_reset(read);
        ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (Row& r : rows) {
            const double q = r.number[0] + run % 2;
            const double values[] = {r.number[7], q * r.number[7], r.number[3], r.selling, q * r.selling,
                                     r.selling, q * r.selling};
            for (int c = 0; c < 7; ++c)
                sqlite3_bind_double(write, 1 + c, values[c]);
            sqlite3_bind_int(write, 8, 0);
            sqlite3_bind_int64(write, 9, r.rowId);
            ok = ok && sqlite3_step(write) == SQLITE_DONE;
            sqlite3_reset(write);
        }
        ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
        // The cells the recalculation writes on each task row: quantity, costs, coefficient and
        // the hidden selling columns.
        int row = 3;
        for (const Row& r : rows) {
            book.SetNumberSRC(1, row, 4, r.number[0] + run % 2);
            for (int col = 5; col <= 7; ++col)
                book.SetNumberSRC(1, row, col, r.number[col - 4] + run);
            for (int col = 36; col <= 40; ++col)
                book.SetNumberSRC(1, row, col, r.selling + col);
            ++row;
        }
        benchmark::DoNotOptimize(book.NumberSRC(1, 3, 4));
    }
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", g_rawCopy.constData(), sqlite3_errmsg(db));
        state.SkipWithError("the raw pass failed");
    }
    state.counters["tasks"] = double(rows.size());
    sqlite3_finalize(read);
    sqlite3_finalize(write);
    sqlite3_close(db);
}

BENCHMARK(BM_TypedQuantityAndDeferredRecalc)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawSQLiteAndCells)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, OpenQuotation,
        {{"BM_TypedQuantityAndDeferredRecalc/iterations:10", "BM_BaselineRawSQLiteAndCells/iterations:10"}});
}
