// The build of "Bordereau avec minutes" in the report window, expanded to its end, on quotations
// of 1,000 and 2,000 tasks of 25 build-up lines (about 30,000 and 60,000 report rows); against a
// baseline in the same run: one raw SQLite query returning the same Minute rows in task and line
// order, written cell by cell (nine values a row) into a plain sheet of the workbook engine. Also
// the first screen (the build until the report is shown) on 200 and 2,000 tasks, and a quotation
// of 2,000 tasks with 100,000 lines, which cannot fit the sheet and ends on the overflow message.
// The report window is the one the generator starts on a quotation opened in its window and handed
// over by that window, as the program does.
#include "bench/support/RatioReporter.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/db/Collation.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ReportGen.h"
#include "printing/ReportHandOver.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/ReportHandOverWriter.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;

struct Quotation {
    QString path;
    int tasks = 0;
    int lines = 0;
};
std::map<std::pair<int, int>, Quotation> g_quotations;

// A quotation of `tasks` tasks in 20 chapters, each task with its header line and `perTask` lines.
const Quotation& QuotationOf(int tasks, int perTask) {
    Quotation& q = g_quotations[{tasks, perTask}];
    if (q.path.isEmpty()) {
        q.path = testsupport::TestQuotationFolder + QStringLiteral("Etat%1x%2.DEV").arg(tasks).arg(perTask);
        const int chapters = 20;
        testsupport::BuildQuotation(q.path, testsupport::RealisticContent({chapters, tasks / chapters, tasks * (perTask + 1)}));
        q.tasks = tasks;
        q.lines = tasks * perTask;
    }
    return q;
}

// The report window on the quotation as the real road leaves it: the quotation open in its window,
// the hand-over and the bill written by the window's own writer with valid selling prices (as after
// the recalculation the generator would ask for), the generator started on them and its first
// build run, as the window's timer runs it after the load; the timed builds are rebuilds of
// "Bordereau avec minutes".
class Generator {
public:
    explicit Generator(const Quotation& q) {
        quotation_ = g_program->OpenFile(q.path);
        if (!quotation_)
            return;
        PassThroughReportGen::ReportHandOver h = PassThroughReportGen::CollectReportHandOver(*quotation_, CurrentQuotationSlot);
        h.GlobalPVIsWrong = false;
        h.EnvirWord = 0x2000;
        h.ForcedPriceHasToBeCompensated = false;
        PassThroughReportGen::WriteHandOverFiles(ProgramFolder, h, quotation_->BillWorkbook());
        if (!PassThroughReportGen::Main({}))
            return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<ReportGen*>(w); r && r->isVisible())
                report_ = r;
        if (!report_)
            return;
        report_->Timer1_Timer();
        report_->Build().SetReportTypeFlags(0);
    }
    ~Generator() {
        delete report_;
        FinishedFileNumber.Release();
        if (quotation_) {
            quotation_->State().NeedToSave = 0;
            quotation_->MnuFileItem_Click(3);
            ui::DoEvents();
        }
    }
    Generator(const Generator&) = delete;
    Generator& operator=(const Generator&) = delete;
    ReportGen* operator->() const { return report_; }
    explicit operator bool() const { return report_ != nullptr; }

private:
    Poste* quotation_ = nullptr;
    QPointer<ReportGen> report_;
};

void BM_BuildWithMinutesToItsEnd(benchmark::State& state) {
    const Quotation& q = QuotationOf(int(state.range(0)), 25);
    Generator g(q);
    if (!g) {
        state.SkipWithError("the report window did not start on the quotation");
        return;
    }
    int rows = 0;
    for (auto _ : state) {
        g->Timer1_Timer();
        g->Pages().PositionPageBreaks(false, 0, false, false, sheet::kMaxRows);
        rows = g->Book[1]->LastDataRow(1);
    }
    if (g->PaginationBlocked || rows < q.lines)
        state.SkipWithError("the report was not expanded to its end");
    state.counters["report_rows"] = rows;
}

void BM_FirstScreen(benchmark::State& state) {
    const Quotation& q = QuotationOf(int(state.range(0)), 25);
    Generator g(q);
    if (!g) {
        state.SkipWithError("the report window did not start on the quotation");
        return;
    }
    for (auto _ : state)
        g->Timer1_Timer();
    if (!g->ReportSheetShown)
        state.SkipWithError("the report was not shown");
}

void BM_OverflowReached(benchmark::State& state) {
    const Quotation& q = QuotationOf(2000, 50);
    Generator g(q);
    if (!g) {
        state.SkipWithError("the report window did not start on the quotation");
        return;
    }
    bool told = false;
    for (auto _ : state) {
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        g->Timer1_Timer();
        g->Pages().PositionPageBreaks(false, 0, false, false, sheet::kMaxRows);
        told = g->PaginationBlocked && ui::TestScript::Messages().size() == 1;
    }
    if (!told)
        state.SkipWithError("the overflow was not reached");
}

// One raw query of the same rows, written cell by cell into a plain sheet, nine values a row.
void BM_BaselineRawQueryIntoSheet(benchmark::State& state) {
    const Quotation& q = QuotationOf(int(state.range(0)), 25);
    sqlite3* db = nullptr;
    const QByteArray native = QFile::encodeName(fs::ToNative(q.path));
    if (sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("the quotation's file did not open");
        sqlite3_close(db);
        return;
    }
    db::detail::RegisterFunctions(db);
    sqlite3_stmt* s = nullptr;
    const char* sql = "SELECT Reference, Description, Unit, Quantity, TotalCost, FreeDouble1, FreeDouble2, "
                      "LineSellingPrice, TimePerUnit FROM Minute WHERE LineNumber > 0 ORDER BY TaskIndex, LineNumber";
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    int rows = 0;
    for (auto _ : state) {
        sheet::Workbook book;
        int row = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++row;
            for (int c = 0; c < 3; ++c)
                book.SetTextSRC(1, row, c + 1,
                                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c))));
            for (int c = 3; c < 9; ++c)
                book.SetNumberSRC(1, row, c + 1, sqlite3_column_double(s, c));
        }
        sqlite3_reset(s);
        rows = row;
        benchmark::DoNotOptimize(book.LastDataRow(1));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    if (rows < q.lines)
        state.SkipWithError("the query did not return every line");
}

BENCHMARK(BM_BuildWithMinutesToItsEnd)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BaselineRawQueryIntoSheet)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstScreen)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OverflowReached)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::TestScript::Install();
    g_program = std::make_unique<testsupport::ProgramUnderTest>();
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_BuildWithMinutesToItsEnd/1000/iterations:3", "BM_BaselineRawQueryIntoSheet/1000/iterations:3");
    reporter.PrintRatio("BM_BuildWithMinutesToItsEnd/2000/iterations:3", "BM_BaselineRawQueryIntoSheet/2000/iterations:3");
    reporter.PrintRatio("BM_BuildWithMinutesToItsEnd/2000/iterations:3", "BM_BuildWithMinutesToItsEnd/1000/iterations:3");
    reporter.PrintRatio("BM_FirstScreen/2000/iterations:5", "BM_FirstScreen/200/iterations:5");
    reporter.PrintRatio("BM_OverflowReached/iterations:2", "BM_BuildWithMinutesToItsEnd/2000/iterations:3");
    g_program.reset();
    return 0;
}
