// The report edits on the 2,000-task, 100,000-line quotation of the tests' builder (200 chapters
// of 10 tasks), in the report window the generator starts on it: "Bordereau sans minutes" with
// its 200 chapters folded and with amounts in words under every amount, each against the same
// report without folds and without words measured in the same run; and the branch picker's tree
// of the 2,000 tasks filled, against one raw SQLite query of the same task fields in screen
// order read into texts.
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/RatioReporter.h"
#include "bench/support/ReportGeneratorBench.h"
#include "core/Globals.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/TreeView.h"
#include "reportgen/window/ReportGen.h"
#include "reportgen/window/SelectTree.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
QString g_path;
constexpr int kChapters = 200;
constexpr int kTasksPerChapter = 10;

// What the timed build lays besides the plain bill.
enum Edit { None = 0, Folds = 1, Words = 2 };

class EditsCase : public benchmark::Fixture {
public:
    void SetUp(benchmark::State&) override {
        generator = std::make_unique<benchsupport::ReportGeneratorBench>(*g_program, g_path, 1);
        if (!*generator)
            for (const QString& line : ui::TestScript::DescribeLog())
                fprintf(stderr, "%s\n", qPrintable(line));
    }
    void TearDown(benchmark::State&) override { generator.reset(); }
    // The fold marks of every chapter, or none, in this run's marks and the profile's.
    void MarkChapters(bool folded) {
        ReportGen& g = generator->Window();
        sheet::Workbook& bill = *g.Book[3];
        for (int r = 3; !bill.TextSRC(1, r, 10).isEmpty(); ++r) {
            const bool chapter = bill.NumberSRC(1, r, 253) == 0 && bill.TextSRC(1, r, 10).mid(4, 2) == QLatin1String("00") &&
                                 bill.TextSRC(1, r, 10).mid(2, 2) != QLatin1String("00");
            const QString mark = folded && chapter ? QStringLiteral("COLLAPSED") : QString();
            bill.SetTextSRC(1, r, 256, mark);
            g.Book[2]->SetTextSRC(2, r, 256, mark);
        }
        g.KeepFoldState = folded;
    }
    std::unique_ptr<benchsupport::ReportGeneratorBench> generator;
};

BENCHMARK_DEFINE_F(EditsCase, BM_BillWithoutMinutes)(benchmark::State& state) {
    if (!*generator) {
        state.SkipWithError("the report window did not start on the quotation");
        return;
    }
    ReportGen& g = generator->Window();
    const int edit = int(state.range(0));
    g.Book[2]->SetNumberSRC(2, 86, 1, edit == Words ? 5 : 0);
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MarkChapters(edit == Folds);
        state.ResumeTiming();
        g.Timer1_Timer();
        rows = g.Book[1]->LastDataRow(1);
    }
    state.counters["report_rows"] = rows;
    if (edit == Folds && rows > 2 * kChapters + 100)
        state.SkipWithError("the chapters were not folded");
    if (edit == Words && g.ReportedCurLetterMode != 5)
        state.SkipWithError("the words were not laid");
}

BENCHMARK_DEFINE_F(EditsCase, BM_SelectTreeFilled)(benchmark::State& state) {
    if (!*generator) {
        state.SkipWithError("the report window did not start on the quotation");
        return;
    }
    ReportSelectTree picker(generator->Window());
    for (auto _ : state)
        picker.Timer1_Timer();
    state.counters["nodes"] = picker.TreeView1->Count();
    if (picker.TreeView1->Count() < kChapters * (kTasksPerChapter + 1))
        state.SkipWithError("the tree was not filled");
}

void BM_RawTaskFieldsInScreenOrder(benchmark::State& state) {
    const benchsupport::RawQuery query(
        QFile::encodeName(fs::ToNative(g_path)),
        "SELECT WPRPosOnScreen, WPRThirdLines, WPRLabel, WPRIndex, WPRIsAnOption, WPRForcedMode, "
        "WPRByTotal FROM WordProc WHERE WPRPosOnScreen < 20000 ORDER BY WPRPosOnScreen LIMIT 20000");
    if (benchsupport::SkippedFor(query, state))
        return;
    sqlite3_stmt* s = query.Statement();
    int rows = 0;
    for (auto _ : state) {
        QStringList texts;
        while (sqlite3_step(s) == SQLITE_ROW) {
            QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 2))) +
                           QStringLiteral(" [") +
                           QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1))) +
                           QStringLiteral("]");
            texts << text << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 3)));
            benchmark::DoNotOptimize(sqlite3_column_int(s, 4) + sqlite3_column_int(s, 5) + sqlite3_column_int(s, 6));
        }
        sqlite3_reset(s);
        rows = int(texts.size() / 2);
        benchmark::DoNotOptimize(texts);
    }
    if (rows < kChapters * (kTasksPerChapter + 1))
        state.SkipWithError("the query did not return every task");
}

BENCHMARK_REGISTER_F(EditsCase, BM_BillWithoutMinutes)
    ->Arg(None)
    ->Arg(Folds)
    ->Arg(Words)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_REGISTER_F(EditsCase, BM_SelectTreeFilled)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RawTaskFieldsInScreenOrder)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::TestScript::Install();
    g_program = std::make_unique<testsupport::ProgramUnderTest>();
    g_path = testsupport::TestQuotationFolder + QStringLiteral("Editions.DEV");
    testsupport::BuildQuotation(g_path, testsupport::RealisticContent({kChapters, kTasksPerChapter, 100000}));
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string bill = "EditsCase/BM_BillWithoutMinutes/";
    reporter.PrintRatio(bill + "1/iterations:3", bill + "0/iterations:3");
    reporter.PrintRatio(bill + "2/iterations:3", bill + "0/iterations:3");
    reporter.PrintRatio("EditsCase/BM_SelectTreeFilled/iterations:5", "BM_RawTaskFieldsInScreenOrder/iterations:5");
    g_program.reset();
    return 0;
}
