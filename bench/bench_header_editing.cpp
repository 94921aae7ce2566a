// The header pages of the report window on the report of a quotation of 2,000 tasks of 25 lines:
// bold set on the 50 x 50 cells of a full first page of mixed fonts, against a loop setting the
// same font on each cell through the workbook engine; leaving a page that was not changed, against
// the wait panel shown and painted, as every switch of page must show it, and a loop
// copying the same 50 widths and hidden flags into the four sheets; a special column
// inserted at column 10 with ten formula columns to its right, against the engine's own insertion
// of a column in the three sheets with the same formulas held live, so that both move the same
// references. The report window is the one the generator starts on the
// quotation opened in its window and handed over by that window.
#include "bench/support/RatioReporter.h"
#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "printing/ReportHandOver.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/ReportHandOverWriter.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ReportGen.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
QString g_path;

// The generator started on the quotation, its first build run, as the window's timer runs it.
class Generator {
public:
    Generator() {
        if (g_path.isEmpty()) {
            g_path = testsupport::TestQuotationFolder + QStringLiteral("Entetes2000.DEV");
            testsupport::BuildQuotation(g_path, testsupport::RealisticContent({20, 100, 2000 * 26}));
        }
        quotation_ = g_program->OpenFile(g_path);
        if (!quotation_)
            return;
        PassThroughReportGen::ReportHandOver h =
            PassThroughReportGen::CollectReportHandOver(*quotation_, CurrentQuotationSlot);
        h.GlobalPVIsWrong = false;
        PassThroughReportGen::WriteHandOverFiles(ProgramFolder, h, quotation_->BillWorkbook());
        if (!PassThroughReportGen::Main({}))
            return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<ReportGen*>(w); r && r->isVisible())
                report_ = r;
        if (report_)
            report_->Timer1_Timer();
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

// Rows 7 to 56 of the first page filled, in three fonts by turns.
void FillFirstPage(sheet::Workbook& t) {
    const char* fonts[] = {"Arial", "Times New Roman", "Courier New"};
    t.SetMaxRow(56, 1);
    for (int r = 7; r <= 56; ++r)
        for (int c = 1; c <= 50; ++c) {
            t.SetTextSRC(1, r, c, QStringLiteral("x"));
            t.Formats().FormatRange(1, sheet::Range::Cell(r, c), [&](sheet::CellFormat& f) {
                f.font.name = QString::fromLatin1(fonts[(r + c) % 3]);
                f.font.size20 = int16_t(160 + 20 * ((r + c) % 3));
                f.font.bold = false;
            });
        }
}

void BM_BoldOnAFullFirstPage(benchmark::State& state) {
    Generator g;
    if (!g) {
        state.SkipWithError("the report window did not start on the quotation");
        return;
    }
    g->Headers().ToggleHeaderEditing(false, 1);
    sheet::Workbook& t = *g->Book[2];
    FillFirstPage(t);
    bool on = false;
    for (auto _ : state) {
        on = !on;
        t.Selections().SetSelection(7, 1, 56, 50, 1);
        g->Headers().ApplyFontStyle(QString(), 0, on, 0);
    }
    if (t.Formats().FontSRC(1, 30, 30).bold != on)
        state.SkipWithError("the page was not made bold");
    g->Headers().ToggleHeaderEditing(true, 1);
}

void BM_BaselineSetFontCellByCell(benchmark::State& state) {
    Generator g;
    if (!g) {
        state.SkipWithError("the report window did not start on the quotation");
        return;
    }
    sheet::Workbook& t = *g->Book[2];
    FillFirstPage(t);
    t.SetSheet(1);
    bool on = false;
    for (auto _ : state) {
        on = !on;
        for (int c = 1; c <= 50; ++c)
            for (int r = 7; r <= 56; ++r) {
                t.Selections().SetSelection(r, c, r, c, 1);
                const sheet::Font f = t.Formats().GetFont();
                t.Formats().SetFont(f.name, f.size20 / 20, on ? 1 : 0, -1, -1, -1, -1, -1, -1);
            }
    }
}

void BM_LeaveAnUnchangedPage(benchmark::State& state) {
    Generator g;
    if (!g) {
        state.SkipWithError("the report window did not start on the quotation");
        return;
    }
    g->ShouldRepaginate = false;
    for (auto _ : state) {
        state.PauseTiming();
        g->Headers().ToggleHeaderEditing(false, 0);
        // The page is painted before the user can leave it: its paint is not the leave's.
        ui::DoEvents();
        state.ResumeTiming();
        g->Headers().ToggleHeaderEditing(true, 0);
    }
}

void BM_BaselineCopyWidthsIntoFourSheets(benchmark::State& state) {
    Generator g;
    if (!g) {
        state.SkipWithError("the report window did not start on the quotation");
        return;
    }
    sheet::Workbook& t = *g->Book[2];
    sheet::Workbook& report = *g->Book[1];
    for (auto _ : state) {
        state.PauseTiming();
        ui::DoEvents();
        state.ResumeTiming();
        // The wait panel shown and painted, as every switch of page must show it.
        g->SSPanel1->show();
        g->SSPanel1->raise();
        g->SSPanel1->repaint();
        for (int c = 1; c <= 50; ++c) {
            report.Layout().SetColWidthTwips(c, c, t.Layout().ColWidthTwips(c, 3), 1);
            report.Layout().SetColHidden(c, c, t.Layout().ColHidden(c, 3), 1);
        }
        for (int s : {1, 3, 4})
            for (int c = 1; c <= 50; ++c) {
                t.Layout().SetColWidthTwips(c, c, report.Layout().ColWidthTwips(c, 1), s);
                t.Layout().SetColHidden(c, c, report.Layout().ColHidden(c, 1), s);
            }
        g->SSPanel1->hide();
    }
}

// Ten formula columns, 11 to 20, each reading the one before.
void FormulaColumns(sheet::Workbook& t) {
    for (int c = 11; c <= 20; ++c) {
        t.SetTextSRC(1, 2, c, QStringLiteral("FORMULE"));
        t.SetTextSRC(1, 3, c, QStringLiteral(" =%1%2*2").arg(QChar(u'A' + c - 2)).arg(8));
    }
}

// The same ten columns with their formulas live, so that the engine's own insertion moves their
// references as the command must move the texts: the same work, done by the engine alone.
void LiveFormulaColumns(sheet::Workbook& t) {
    for (int c = 11; c <= 20; ++c) {
        t.SetTextSRC(1, 2, c, QStringLiteral("FORMULE"));
        t.SetFormulaSRC(1, 3, c, QStringLiteral("%1%2*2").arg(QChar(u'A' + c - 2)).arg(8));
    }
}

void BM_InsertASpecialColumn(benchmark::State& state) {
    Generator g;
    if (!g) {
        state.SkipWithError("the report window did not start on the quotation");
        return;
    }
    g->Headers().ToggleHeaderEditing(false, 1);
    sheet::Workbook& t = *g->Book[2];
    for (auto _ : state) {
        state.PauseTiming();
        FormulaColumns(t);
        t.SetTextSRC(1, 2, 50, QStringLiteral("Libre"));
        t.Selections().SetSelection(1, 10, sheet::kMaxRows, 10, 1);
        state.ResumeTiming();
        g->Headers().AddColumn();
    }
    if (t.TextSRC(1, 3, 12) != QStringLiteral(" =K8*2"))
        state.SkipWithError("the formulas did not follow the insertion");
    g->Headers().HeaderBookChanged = false;
    g->Headers().ToggleHeaderEditing(true, 1);
}

void BM_BaselineEngineInsertsAColumn(benchmark::State& state) {
    Generator g;
    if (!g) {
        state.SkipWithError("the report window did not start on the quotation");
        return;
    }
    sheet::Workbook& t = *g->Book[2];
    for (auto _ : state) {
        state.PauseTiming();
        LiveFormulaColumns(t);
        state.ResumeTiming();
        for (int s : {1, 3, 4})
            t.Ranges().InsertCells(s, sheet::Range::Cols(10, 10), sheet::Shift::Right);
    }
    if (t.FormulaSRC(1, 3, 12) != QStringLiteral("K8*2"))
        state.SkipWithError("the formulas did not follow the insertion");
}

BENCHMARK(BM_BoldOnAFullFirstPage)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BaselineSetFontCellByCell)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LeaveAnUnchangedPage)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BaselineCopyWidthsIntoFourSheets)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_InsertASpecialColumn)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BaselineEngineInsertsAColumn)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::TestScript::Install();
    g_program = std::make_unique<testsupport::ProgramUnderTest>();
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_BoldOnAFullFirstPage/iterations:10", "BM_BaselineSetFontCellByCell/iterations:10");
    reporter.PrintRatio("BM_LeaveAnUnchangedPage/iterations:10", "BM_BaselineCopyWidthsIntoFourSheets/iterations:10");
    reporter.PrintRatio("BM_InsertASpecialColumn/iterations:10", "BM_BaselineEngineInsertsAColumn/iterations:10");
    g_program.reset();
    return 0;
}
