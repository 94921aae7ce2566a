// The bill and the task sheet of a quotation of 2,000 tasks (a bill of some 40,000 rows) written
// for the spreadsheet application through the main window's command, the program's start
// recorded rather than made. Against a baseline in the same run that copies the same block into
// a fresh workbook as values with the engine's own copy, deletes the same columns and writes the
// file with the engine's write of the same type.
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "core/SpreadsheetProgram.h"
#include "core/Wendrix_System.h"
#include "mainwin/ForMainOnly_OfficeExports.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/TestScript.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/shell/Poste.h"
#include "tests/support/ProgramUnderTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;

void Export(benchmark::State& state, const QString& view) {
    g_window->MenuStrip(view);
    for (auto _ : state)
        ForMainOnly::ExportBordereauToExcel();
    if (!fs::FileExists(ForMainOnly::BillExportFile()) || !ui::TestScript::Messages().empty())
        state.SkipWithError("the export was not written");
    ui::TestScript::ClearLog();
}

void Baseline(benchmark::State& state, int sheetNumber, int lastWorking) {
    const sheet::Workbook& bill = g_window->Bill().Book();
    const QString file = TempFolder + QStringLiteral("ZXXLBASE.xlsx");
    const int rows = bill.LastDataRow(sheetNumber);
    const int cols = std::min(bill.MaxCol(sheetNumber), std::max(bill.LastDataColumn(sheetNumber), 9));
    const sheet::Range block{1, 1, rows, cols};
    for (auto _ : state) {
        sheet::Workbook out;
        out.Ranges().CopyCells(1, block, bill, sheetNumber, block, sheet::CopyKind::Formats);
        out.Ranges().CopyCells(1, block, bill, sheetNumber, block, sheet::CopyKind::Values);
        if (cols >= 10)
            out.Ranges().DeleteCells(1, sheet::Range{1, 10, sheet::kMaxRows, std::min(lastWorking, cols)}, sheet::Shift::Left);
        out.Write(file, sheet::FileType::SpreadsheetV5);
    }
}

void BM_ExportBill(benchmark::State& state) {
    Export(state, QStringLiteral("B"));
}
void BM_BaselineBill(benchmark::State& state) {
    Baseline(state, 2, 26);
}
void BM_ExportTaskSheet(benchmark::State& state) {
    Export(state, QStringLiteral("A"));
}
void BM_BaselineTaskSheet(benchmark::State& state) {
    Baseline(state, 1, 40);
}

BENCHMARK(BM_ExportBill)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineBill)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportTaskSheet)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineTaskSheet)->Iterations(3)->Unit(benchmark::kMillisecond);

bool Open() {
    g_program->Main().MDIForm_Load();
    g_window = benchsupport::OpenBuiltQuotation(*g_program, QStringLiteral("Export.DEV"),
                                                benchsupport::FortyThousandRowBill(0));
    if (!g_window)
        return false;
    // A program the paths file names, whose start the script records.
    const QString program = QStringLiteral("C:\\TABLEURS\\tableur");
    const QString native = fs::ToNative(program);
    QDir().mkpath(QFileInfo(native).absolutePath());
    fs::WriteTextLines(program, {QStringLiteral("#!/bin/sh")});
    QFile(native).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    fs::WriteTextLines(SpreadsheetProgram::PathsFile(), {program});
    ui::TestScript::ClearLog();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, Open,
        {{"BM_ExportBill/iterations:3", "BM_BaselineBill/iterations:3"},
         {"BM_ExportTaskSheet/iterations:3", "BM_BaselineTaskSheet/iterations:3"}},
        [] { g_window = nullptr; });
}
