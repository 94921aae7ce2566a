// The recap, the carry-over and the quantity scenarios on the quotation of the main road (2,000
// tasks, 100,000 build-up lines) in the real window: the recap of the whole quotation, one line
// carried over every line that shows its article on two keys, and a scenario copied into the
// quantities of every task. Each against a baseline in the same run doing the same work the
// plainest fast way: one raw SQLite statement summing the lines by kind and field with the internal
// quantities joined in; one raw UPDATE on the same keys and the same task marks in one
// transaction; one prepared UPDATE a task in one transaction and the same cells written in a loop.
// And every group of parameters loaded from another quotation that stores the large bill and
// environment workbooks, against the raw SQLite copies of the same rows with the same recalculation
// marks, and the workbook engine reading the same stored workbooks; and against the same with each
// workbook read put where the load puts it (the environment into the window, the bill's specific
// columns into the window's bill).
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix_System.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/WorkbookRanges.h"
#include "platform/ui/TestScript.h"
#include "platform/fs/FileSystem.h"
#include "printing/LoadParam.h"
#include "printing/RecapSums.h"
#include "quotewin/bill/BillScenarios.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/BuildUpCarryOver.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/LoadParamWindow.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
testsupport::QuotationContent g_content;
QString g_source;
int g_sourceLine = 0;
QString g_otherQuotation;

bool Failed(benchmark::State& state) {
    if (ui::TestScript::Messages().empty() && ui::TestScript::TakeFailures().isEmpty())
        return false;
    static std::string text;
    text = ui::TestScript::Messages().empty() ? std::string("an unexpected dialog")
                                              : ui::TestScript::Messages().back().text.toStdString();
    state.SkipWithError(text.c_str());
    return true;
}

// ---- the recap of the whole quotation

void BM_RecapWholeQuotation(benchmark::State& state) {
    const QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
    RecapRequest request;
    request.taskIndex = testsupport::TaskIndex({1});
    double total = 0;
    for (auto _ : state) {
        bool branch = false;
        const RecapSums sums = RecapSum::Sum(*g_window->State().MinuteObjectDatabase, *g_window->State().WPRObject,
                                             slot, request, branch);
        total = sums.supply[1] + sums.hours[1];
        benchmark::DoNotOptimize(total);
    }
    state.counters["kind1"] = total;
}

void BM_BaselineRecapSql(benchmark::State& state) {
    benchsupport::RawQuery raw(
        benchsupport::WorkingCopyFileName(),
        "SELECT m.SupplyKind, m.TimeKind, SUM(m.Quantity * m.PricePerUnit * (CASE WHEN m.CoeffOnPrice = 0 THEN 1 "
        "ELSE m.CoeffOnPrice END) * w.WPRInternalQuantity), SUM(m.Quantity * COALESCE(m.FreeDouble2, 0) * "
        "w.WPRInternalQuantity), SUM(m.Quantity * m.TimePerUnit * (CASE WHEN m.CoeffOnTime = 0 THEN 1 ELSE "
        "m.CoeffOnTime END) * w.WPRInternalQuantity) FROM Minute m JOIN WordProc w ON w.WPRIndex = m.TaskIndex "
        "WHERE m.LineNumber >= 1 GROUP BY m.SupplyKind, m.TimeKind");
    if (benchsupport::SkippedFor(raw, state))
        return;
    for (auto _ : state) {
        double sum = 0;
        while (sqlite3_step(raw.Statement()) == SQLITE_ROW)
            sum += sqlite3_column_double(raw.Statement(), 2);
        sqlite3_reset(raw.Statement());
        benchmark::DoNotOptimize(sum);
    }
}

// ---- one line carried over the quotation on two keys

void BM_CarryOver(benchmark::State& state) {
    PosteBuildUp& buildUp = g_window->BuildUp();
    CarryOverChoice choice;
    choice.keys = {true, true, false, false, false};
    choice.carried[0] = choice.carried[11] = true;
    choice.carried[3] = true;
    BuildUpCarryOver link(*g_window);
    int matched = 0;
    for (auto _ : state) {
        ui::TestScript::ClearLog();
        buildUp.MCloneRecordset->Seek(QStringLiteral("="), g_source, g_sourceLine);
        // The marks are written again each round.
        g_window->State().MinuteObjectDatabase->Execute(
            QStringLiteral("UPDATE Minute SET Unit = '' WHERE LineNumber = 0"));
        matched = link.CarryOver(choice).value_or(-1);
        if (Failed(state))
            break;
    }
    state.counters["lines"] = matched;
}

void BM_BaselineCarryOver(benchmark::State& state) {
    benchsupport::RawQuery raw(benchsupport::WorkingCopyFileName(),
                               "UPDATE Minute SET Description = ?1, Reference = ?2, PricePerUnit = ?3 WHERE "
                               "jet_ucase(TRIM(Description)) = jet_ucase(?1) AND jet_ucase(TRIM(Reference)) = "
                               "jet_ucase(?2)",
                               SQLITE_OPEN_READWRITE);
    if (benchsupport::SkippedFor(raw, state))
        return;
    const db::RecordsetPtr& source = g_window->BuildUp().MCloneRecordset;
    source->Seek(QStringLiteral("="), g_source, g_sourceLine);
    const QByteArray description = source->Fields(QStringLiteral("Description")).Value().toString().toUtf8();
    const QByteArray reference = source->Fields(QStringLiteral("Reference")).Value().toString().toUtf8();
    const double price = source->Fields(QStringLiteral("PricePerUnit")).Value().toDouble();
    // The task marks: line 0 of each task holding a matching line, and its task record.
    const char* matching = "SELECT TaskIndex FROM Minute WHERE jet_ucase(TRIM(Description)) = jet_ucase(?1) AND "
                           "jet_ucase(TRIM(Reference)) = jet_ucase(?2)";
    sqlite3_stmt* marks = nullptr;
    sqlite3_stmt* wrong = nullptr;
    sqlite3_prepare_v2(raw.Connection(),
                       (std::string("UPDATE Minute SET Unit = 'RECALC!' WHERE LineNumber = 0 AND TaskIndex IN (") +
                        matching + ")")
                           .c_str(),
                       -1, &marks, nullptr);
    sqlite3_prepare_v2(raw.Connection(),
                       (std::string("UPDATE WordProc SET WPRDataIsWrong = -1 WHERE WPRIndex IN (") + matching + ")")
                           .c_str(),
                       -1, &wrong, nullptr);
    for (auto _ : state) {
        sqlite3_exec(raw.Connection(), "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = raw.Statement();
        sqlite3_bind_text(s, 1, description.constData(), int(description.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 2, reference.constData(), int(reference.size()), SQLITE_STATIC);
        sqlite3_bind_double(s, 3, price);
        sqlite3_step(s);
        sqlite3_reset(s);
        for (sqlite3_stmt* m : {marks, wrong}) {
            sqlite3_bind_text(m, 1, description.constData(), int(description.size()), SQLITE_STATIC);
            sqlite3_bind_text(m, 2, reference.constData(), int(reference.size()), SQLITE_STATIC);
            sqlite3_step(m);
            sqlite3_reset(m);
        }
        sqlite3_exec(raw.Connection(), "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(marks);
    sqlite3_finalize(wrong);
}

// ---- a scenario copied into the quantities of every task

void BM_ScenarioCopy(benchmark::State& state) {
    BillScenarios scenarios(*g_window);
    for (auto _ : state) {
        ui::TestScript::ClearLog();
        scenarios.QuantitiesIntoScenario(2);
        if (Failed(state))
            break;
    }
    g_window->State().NeedToSave = 0;
}

void BM_BaselineScenarioCopy(benchmark::State& state) {
    benchsupport::RawQuery raw(benchsupport::WorkingCopyFileName(),
                               "UPDATE WordProc SET TheAlternateQty2 = ? WHERE WPRIndex = ?", SQLITE_OPEN_READWRITE);
    if (benchsupport::SkippedFor(raw, state))
        return;
    std::vector<std::pair<std::string, std::pair<int, double>>> tasks;
    for (const testsupport::QuotationTask& t : g_content.tasks)
        tasks.push_back({t.index.toStdString(), {t.position + 3, t.quantity.value_or(0)}});
    sheet::Workbook& book = g_window->Bill().Book();
    for (auto _ : state) {
        sqlite3_exec(raw.Connection(), "BEGIN", nullptr, nullptr, nullptr);
        for (const auto& [key, rowQuantity] : tasks) {
            sqlite3_stmt* s = raw.Statement();
            sqlite3_bind_double(s, 1, rowQuantity.second);
            sqlite3_bind_text(s, 2, key.c_str(), int(key.size()), SQLITE_STATIC);
            sqlite3_step(s);
            sqlite3_reset(s);
            book.SetNumberSRC(1, rowQuantity.first, 43, rowQuantity.second);
        }
        sqlite3_exec(raw.Connection(), "COMMIT", nullptr, nullptr, nullptr);
    }
}

// ---- every group of parameters from another quotation

void BM_LoadEveryGroup(benchmark::State& state) {
    LoadParamWindow link(*g_window);
    int failed = -1;
    for (auto _ : state) {
        ui::TestScript::ClearLog();
        const db::DatabasePtr source = TheWorkspace->OpenDatabase(g_otherQuotation, false, true);
        LoadParamRun run{link, *source, {}, {}, {}};
        run.ticked.fill(true);
        run.ticked[8] = false;
        run.ReadOptions();
        run.Record();
        const LoadParamRates::StoredBooks books = LoadParamRates::CheckStoredBooks(*source);
        QString failure;
        link.BeginLoad();
        failed = run.CopyGroups(books.billRow && !books.billEmpty, failure);
        source->Close();
        if (failed >= 0 || Failed(state))
            break;
    }
    state.counters["failed"] = failed;
    g_window->State().NeedToSave = 0;
}

// The raw copies and the two stored workbooks read; with `intoTheWindow`, each read workbook also
// lands where the load puts it: the environment taken whole into the window's environment
// workbook, and the bill's block of specific columns copied into the window's bill by the engine's
// block copy.
void BaselineLoad(benchmark::State& state, bool intoTheWindow) {
    benchsupport::RawQuery raw(benchsupport::WorkingCopyFileName(), "SELECT 1", SQLITE_OPEN_READWRITE);
    benchsupport::RawQuery other(QFile::encodeName(fs::ToNative(g_otherQuotation)), "SELECT 1");
    if (benchsupport::SkippedFor(raw, state) || benchsupport::SkippedFor(other, state))
        return;
    // Each rate table copied by position: its rows read from the other file, each written by one
    // prepared UPDATE of the same fields.
    struct Table {
        const char* read;
        const char* write;
        int fields;
    };
    const Table tables[] = {
        {"SELECT * FROM HoursRates WHERE LineNumberHoursRates BETWEEN 1 AND 99",
         "UPDATE HoursRates SET HoursRatesDescription = ?1, HoursRatesValue = ?2, HoursRatesUnit = ?3, "
         "HoursRatesMoney = ?4, UnitPerHour = ?5, HoursRatesInBasisDouble = ?6 WHERE LineNumberHoursRates = ?7",
         7},
        {"SELECT * FROM CurrencyTable WHERE LineNumberDouble BETWEEN 1 AND 99",
         "UPDATE CurrencyTable SET MoneyDescription = ?1, KMoneyVersusBasis = ?2, KBasisVersusMoney = ?3 WHERE "
         "LineNumberDouble = ?4",
         4},
        {"SELECT * FROM SupplyKind WHERE LineNumberSupplyKind BETWEEN 1 AND 99",
         "UPDATE SupplyKind SET SupplyKindDescription = ?1 WHERE LineNumberSupplyKind = ?2", 2},
    };
    const QString scratch = TempFolder + QStringLiteral("BENCHBOOK.TMP");
    for (auto _ : state) {
        double options = 0;
        for (const char* sql : {"SELECT OptionLabel, OptionValue FROM OptionsTable",
                                "SELECT OptionTextLabel, OptionTextValue FROM OptionsTextTable"}) {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(other.Connection(), sql, -1, &s, nullptr);
            while (sqlite3_step(s) == SQLITE_ROW)
                options += sqlite3_column_bytes(s, 0);
            sqlite3_finalize(s);
        }
        sqlite3_exec(raw.Connection(), "BEGIN", nullptr, nullptr, nullptr);
        for (const Table& t : tables) {
            sqlite3_stmt* r = nullptr;
            sqlite3_stmt* w = nullptr;
            sqlite3_prepare_v2(other.Connection(), t.read, -1, &r, nullptr);
            sqlite3_prepare_v2(raw.Connection(), t.write, -1, &w, nullptr);
            // The table's own field order puts the key first, whatever the physical columns.
            const int columns = sqlite3_column_count(r);
            while (sqlite3_step(r) == SQLITE_ROW) {
                int key = 0;
                int bound = 1;
                for (int c = 0; c < columns; ++c) {
                    const char* name = sqlite3_column_name(r, c);
                    if (std::string(name).rfind("LineNumber", 0) == 0) {
                        key = sqlite3_column_int(r, c);
                        continue;
                    }
                    if (bound < t.fields)
                        sqlite3_bind_value(w, bound++, sqlite3_column_value(r, c));
                }
                sqlite3_bind_int(w, t.fields, key);
                sqlite3_step(w);
                sqlite3_reset(w);
            }
            sqlite3_finalize(r);
            sqlite3_finalize(w);
        }
        // The recalculation marks the rates ask for: line 0 of every task and every task record.
        sqlite3_exec(raw.Connection(), "UPDATE Minute SET Unit = 'RECALC!' WHERE LineNumber = 0", nullptr, nullptr,
                     nullptr);
        sqlite3_exec(raw.Connection(), "UPDATE WordProc SET WPRDataIsWrong = -1", nullptr, nullptr, nullptr);
        sqlite3_exec(raw.Connection(), "COMMIT", nullptr, nullptr, nullptr);
        // The two stored workbooks read by the engine.
        sqlite3_stmt* books = nullptr;
        sqlite3_prepare_v2(other.Connection(), "SELECT DataString FROM EnvironTable ORDER BY rowid", -1, &books, nullptr);
        for (int row = 1; sqlite3_step(books) == SQLITE_ROW; ++row) {
            QFile file(fs::ToNative(scratch));
            if (file.open(QIODevice::WriteOnly))
                file.write(static_cast<const char*>(sqlite3_column_blob(books, 0)), sqlite3_column_bytes(books, 0));
            file.close();
            sheet::Workbook book;
            book.Read(scratch);
            options += book.NumSheets();
            if (!intoTheWindow)
                continue;
            if (row == 1) {
                g_window->Environment().Book().RestoreFrom(book);
            } else {
                sheet::Workbook& bill = g_window->Bill().Book();
                const sheet::Range specific{1, 27, std::max(bill.LastDataRow(2), 2), 256};
                bill.Ranges().CopyCells(2, specific, book, 2, specific);
            }
        }
        sqlite3_finalize(books);
        benchmark::DoNotOptimize(options);
    }
}

void BM_BaselineLoadEveryGroup(benchmark::State& state) {
    BaselineLoad(state, false);
}

void BM_BaselineLoadEveryGroupIntoTheWindow(benchmark::State& state) {
    BaselineLoad(state, true);
}

BENCHMARK(BM_RecapWholeQuotation)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRecapSql)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CarryOver)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineCarryOver)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScenarioCopy)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineScenarioCopy)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadEveryGroup)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineLoadEveryGroup)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineLoadEveryGroupIntoTheWindow)->Iterations(3)->Unit(benchmark::kMillisecond);

bool Open() {
    g_program->Main().MDIForm_Load();
    g_content = testsupport::RealisticPricedContent(benchsupport::MainRoadShape());
    // Chapters counted once, so that every task weighs in the recap of the whole quotation.
    for (testsupport::QuotationTask& t : g_content.tasks)
        if (t.quantity && *t.quantity == 0)
            t.quantity = 1;
    g_window = benchsupport::OpenBuiltQuotation(*g_program, QStringLiteral("Recaps.DEV"), g_content);
    if (!g_window)
        return false;
    g_window->MenuStrip(QStringLiteral("A"));
    // The internal quantities the recap weighs the tasks with, as the statistics command recalls
    // them first.
    int16_t quiet = -1;
    g_window->Bill().RecallInternalQuantities(quiet);
    // A line of the middle task, whose description and reference the carry-over matches.
    g_source = benchsupport::MainRoadTask();
    g_sourceLine = 1;
    const db::RecordsetPtr& clone = g_window->BuildUp().MCloneRecordset;
    if (!clone)
        return false;
    clone->Seek(QStringLiteral("="), g_source, g_sourceLine);
    // The other quotation: options and rates of its own, and the large workbooks of this one
    // stored in it.
    g_otherQuotation = testsupport::TestQuotationFolder + QStringLiteral("Autre.DEV");
    testsupport::QuotationContent other = testsupport::RealisticPricedContent({2, 3, 12});
    other.options = {{QStringLiteral("Shared_NbDecPrice"), 2}, {QStringLiteral("TVA_Double"), 5.5}};
    testsupport::BuildQuotation(g_otherQuotation, other);
    {
        const QString bill = TempFolder + QStringLiteral("BENCHBILL.TMP");
        const QString env = TempFolder + QStringLiteral("BENCHENV.TMP");
        g_window->Bill().Book().Write(bill);
        g_window->Environment().Book().Write(env);
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(g_otherQuotation);
        const auto bytes = [](const QString& path) {
            QFile file(fs::ToNative(path));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        d->Execute(QStringLiteral("DELETE FROM EnvironTable"));
        d->Execute(QStringLiteral("INSERT INTO EnvironTable (DataString, CurrentSheet) VALUES (?, 2)"), {bytes(env)});
        d->Execute(QStringLiteral("INSERT INTO EnvironTable (DataString, CurrentSheet) VALUES (?, 2)"), {bytes(bill)});
        d->Close();
    }
    const bool ok = !clone->NoMatch() && ui::TestScript::Messages().empty();
    ui::TestScript::ClearLog();
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, Open,
        {{"BM_RecapWholeQuotation/iterations:3", "BM_BaselineRecapSql/iterations:3"},
         {"BM_CarryOver/iterations:3", "BM_BaselineCarryOver/iterations:3"},
         {"BM_ScenarioCopy/iterations:3", "BM_BaselineScenarioCopy/iterations:3"},
         {"BM_LoadEveryGroup/iterations:3", "BM_BaselineLoadEveryGroup/iterations:3"},
         {"BM_LoadEveryGroup/iterations:3", "BM_BaselineLoadEveryGroupIntoTheWindow/iterations:3"}},
        [] { g_window = nullptr; });
}
