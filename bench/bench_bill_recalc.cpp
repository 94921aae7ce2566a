// The recalculation of the bill of an open quotation of 2,000 tasks and 100,000 build-up lines,
// priced by the coefficients of the labour and supply kinds, a few leaves forced and their
// compensation on, every row of the bill rewritten; against a baseline in the same run: a raw
// SQLite pass over a copy of the same file that reads the same task rows and fields in key order,
// prices each row from its kinds and writes the computed fields of every row back in one
// transaction.
#include "bench/support/WindowBench.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/db/Collation.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ui/TestScript.h"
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

// The coefficients of every kind, changed at each run so that every selling price changes and every
// row is written.
void GiveCoefficients(QuotationSlot& slot, int run) {
    slot.LabourCoefficients.fill(run % 2 ? 1.25 : 1.2);
    slot.SupplyCoefficients.fill(run % 2 ? 1.15 : 1.1);
}

testsupport::QuotationContent Content() {
    testsupport::QuotationContent content = testsupport::PricedContent({25, 79, 100000});
    // One leaf in two hundred forced: by its coefficient, or by its unit cost.
    int leaf = 0;
    for (testsupport::QuotationTask& t : content.tasks) {
        if (!t.isAMinute.value_or(false) || leaf++ % 200 != 7)
            continue;
        t.forcedMode = true;
        if (leaf % 400 < 200)
            t.fields.emplace_back(QStringLiteral("WPRForcedCoeff"), 25.0);
        else
            t.fields.emplace_back(QStringLiteral("WPRForcedPricePerUnit"), 12.0);
    }
    return content;
}

bool OpenQuotation() {
    const testsupport::QuotationContent content = Content();
    const QString dev = testsupport::TestQuotationFolder + QStringLiteral("Bordereau.DEV");
    const QString raw = testsupport::TestQuotationFolder + QStringLiteral("Brut.DEV");
    testsupport::BuildQuotation(dev, content);
    testsupport::BuildQuotation(raw, content);
    g_rawCopy = QFile::encodeName(fs::ToNative(raw));
    g_program->Main().FileToOpen = dev;
    g_program->Main().MnuFileItem_Click(11);
    g_window = testsupport::CurrentQuotationWindow();
    if (!g_window)
        return false;
    g_window->PVMode = 1;
    g_window->ForcedPriceHasToBeCompensated = true;
    g_window->ArrondiWord = 1;
    // The first run gives the tasks their flags and their forced sets; the benchmark measures
    // the runs after it.
    GiveCoefficients(*g_window->OwnSlot(), 0);
    int16_t shown = 0;
    g_window->Bill().CalcAllAndUpdate(shown);
    ui::TestScript::ClearLog();
    return true;
}

void BM_CalcAllAndUpdate(benchmark::State& state) {
    int run = 0;
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        GiveCoefficients(*g_window->OwnSlot(), ++run);
        state.ResumeTiming();
        int16_t shown = 0;
        ok = g_window->Bill().CalcAllAndUpdate(shown) && ok;
    }
    state.counters["tasks"] = 2001;
    if (!ok || !ui::TestScript::TakeFailures().isEmpty() || !ui::TestScript::Messages().empty())
        state.SkipWithError("the recalculation failed or showed a message");
    g_window->State().NeedToSave = 0;
}

// The plain pass: the same rows and fields in key order, each row's selling price from its kinds,
// the computed fields of every row written back by one prepared statement in one transaction.
void BM_BaselineRawSQLite(benchmark::State& state) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(g_rawCopy.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              db::detail::RegisterFunctions(db) == SQLITE_OK;
    std::string select =
        "SELECT rowid, WPRIndex, WPRPosOnScreen, WPRQuantity, WPRPricePerUnit, WPRtotalPrice, WPRCoeff, "
        "WPRForcedPricePerUnit, WPRForcedTotalPrice, WPRForcedCoeff, WPRPRDataFromMinute, "
        "WPRSellingPricePerUnit, WPRSellingTotalPrice, WPRForcedSellingPricePerUnit, "
        "WPRForcedSellingTotalPrice, WPRInternalQuantity, WPRPVAfterCoeffs, WPRPVFromMinute, WPRByTotal, "
        "WPRForcedMode, WPRDataIsWrong, WPRIsAMinute, WPRIsAnOption";
    for (const char* kind : {"WPRHoursK", "WPRSupplyK"})
        for (int k = 0; k < 100; ++k)
            select += ", " + std::string(kind) + (k < 10 ? "0" : "") + std::to_string(k);
    select += " FROM WordProc ORDER BY WPRIndex, WPRPosOnScreen";
    const char* update =
        "UPDATE WordProc SET WPRQuantity = ?, WPRPricePerUnit = ?, WPRtotalPrice = ?, WPRCoeff = ?, "
        "WPRForcedPricePerUnit = ?, WPRForcedTotalPrice = ?, WPRForcedCoeff = ?, WPRPRDataFromMinute = ?, "
        "WPRSellingPricePerUnit = ?, WPRSellingTotalPrice = ?, WPRForcedSellingPricePerUnit = ?, "
        "WPRForcedSellingTotalPrice = ?, WPRInternalQuantity = ?, WPRPVAfterCoeffs = ?, WPRByTotal = ?, "
        "WPRForcedMode = ?, WPRDataIsWrong = ?, WPRIsAMinute = ?, WPRIsAnOption = ? WHERE rowid = ?";
    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* write = nullptr;
    ok = ok && sqlite3_prepare_v2(db, select.c_str(), -1, &read, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db, update, -1, &write, nullptr) == SQLITE_OK;
    struct Row {
        sqlite3_int64 rowId;
        double number[14];
        int flag[5];
        double selling;
    };
    std::vector<Row> rows;
    int run = 0;
    for (auto _ : state) {
        if (!ok)
            break;
        const double labour = ++run % 2 ? 1.25 : 1.2;
        const double supply = run % 2 ? 1.15 : 1.1;
        rows.clear();
        while (sqlite3_step(read) == SQLITE_ROW) {
            Row r{};
            r.rowId = sqlite3_column_int64(read, 0);
            for (int c = 0; c < 14; ++c)
                r.number[c] = sqlite3_column_double(read, 3 + c);
            for (int c = 0; c < 5; ++c)
                r.flag[c] = sqlite3_column_int(read, 18 + c);
            for (int k = 0; k < 100; ++k)
                r.selling += labour * sqlite3_column_double(read, 23 + k) +
                             supply * sqlite3_column_double(read, 123 + k);
            rows.push_back(r);
        }
        sqlite3_reset(read);
        ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (Row& r : rows) {
            const double q = r.number[0];
            r.number[8] = r.selling;
            r.number[9] = q * r.selling;
            r.number[10] = r.selling;
            r.number[11] = q * r.selling;
            for (int c = 0; c < 14; ++c)
                sqlite3_bind_double(write, 1 + c, r.number[c]);
            for (int c = 0; c < 5; ++c)
                sqlite3_bind_int(write, 15 + c, r.flag[c]);
            sqlite3_bind_int64(write, 20, r.rowId);
            ok = ok && sqlite3_step(write) == SQLITE_DONE;
            sqlite3_reset(write);
        }
        ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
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

BENCHMARK(BM_CalcAllAndUpdate)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawSQLite)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, OpenQuotation,
        {{"BM_CalcAllAndUpdate/iterations:10", "BM_BaselineRawSQLite/iterations:10"}});
}
