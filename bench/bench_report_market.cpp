// The special columns and the market coefficients of the report, in the report window the
// generator starts on a quotation opened in its window and handed over by that window:
// - the bill report ("Bordereau sans minutes") of 2,000 tasks / 100,000 build-up lines with the
//   block of the whole bill's coefficients above its grand total, against the same report without
//   it (the market bits cleared), in the same run;
// - "Bordereau avec minutes" of 2,000 tasks / 50,000 lines (the most the sheet holds once expanded)
//   with six special columns (five data codes and one formula column with totals), against the
//   same report without special columns;
// - "Bordereau avec minutes" of 2,000 tasks / 40,000 lines (room left for the coefficient rows)
//   with the coefficient rows under each task, against the same report without them.
// Every task carries two coefficients, the root two more.
#include "bench/support/RatioReporter.h"
#include "bench/support/ReportGeneratorBench.h"
#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/TestScript.h"
#include "reportgen/engine/MarketCoefficients.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ReportGen.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
std::map<int, QString> g_quotations;

constexpr int kWholeBill = 0x800 | 0x4000;
constexpr int kPerTask = 0x800;

// 2,000 tasks in 20 chapters with `perTask` lines each, priced over the rate tables, the
// coefficients on the root and on every task.
void Build(int perTask) {
    const int tasks = 2000;
    testsupport::QuotationContent c =
        testsupport::RealisticPricedContent({20, tasks / 20, tasks * (perTask + 1)});
    for (testsupport::QuotationTask& t : c.tasks) {
        const bool root = t.index == testsupport::TaskIndex({1});
        t.fields.emplace_back(MarketCoefficients::NameField(1),
                              root ? QStringLiteral("Frais") : QStringLiteral("Aléas"));
        t.fields.emplace_back(MarketCoefficients::ValueField(1), 1.05);
        t.fields.emplace_back(MarketCoefficients::ValueField(2), 0.9);
        if (root)
            t.fields.emplace_back(QStringLiteral("WPRForcedSellingTotalPrice"), 250000.0);
    }
    QString& path = g_quotations[perTask];
    path = testsupport::TestQuotationFolder + QStringLiteral("Marche2000x%1.DEV").arg(perTask);
    testsupport::BuildQuotation(path, c);
}

// Six special columns on the template: five data codes and one formula column with totals.
void DefineSpecialColumns(sheet::Workbook& t, bool on) {
    const char* codes[] = {"FO-PR", "FO-PV", "MO-PR", "MO-HR", "MN-PR"};
    t.Layout().SetColHidden(10, 15, !on, 1);
    t.Layout().SetColWidthTwips(10, 15, on ? 1200 : 0, 1);
    for (int i = 0; i < 5; ++i) {
        t.SetTextSRC(1, 2, 10 + i, on ? QString::fromLatin1(codes[i]) : QStringLiteral("Libre"));
        t.SetTextSRC(1, 3, 10 + i, on ? QStringLiteral("ID:00010203") : QString());
    }
    t.SetTextSRC(1, 2, 15, on ? QStringLiteral("FORMULE") : QStringLiteral("Libre"));
    t.SetTextSRC(1, 3, 15, on ? QStringLiteral("=J3+K3") : QString());
    t.SetTextSRC(1, 5, 15, on ? QStringLiteral("Totaux OUI") : QStringLiteral("Totaux NON"));
}

// The report window on a quotation, of one report type, with or without the special columns and
// the market bits of the case; started before the case runs and closed after it.
class MarketCase : public benchmark::Fixture {
public:
    void SetUp(benchmark::State& state) override {
        const int type = int(state.range(0));
        generator = std::make_unique<benchsupport::ReportGeneratorBench>(
            *g_program, g_quotations[int(state.range(3))], type);
        if (!*generator)
            return;
        DefineSpecialColumns(*(*generator)->Book[2], state.range(1) != 0);
        envirWord = int(state.range(2));
    }
    void TearDown(benchmark::State&) override {
        generator.reset();
        PassedEnvirWord = 0x2000;
    }
    void Measure(benchmark::State& state) {
        benchsupport::ReportGeneratorBench& g = *generator;
        if (!g) {
            state.SkipWithError("the report window did not start on the quotation");
            return;
        }
        PassedEnvirWord = int16_t(0x2000 | envirWord);
        int rows = 0;
        for (auto _ : state) {
            ui::TestScript::ClearLog();
            g->Timer1_Timer();
            g->Pages().PositionPageBreaks(false, 0, false, false, sheet::kMaxRows);
            rows = g->Book[1]->LastDataRow(1);
        }
        if (g->PaginationBlocked || !ui::TestScript::Messages().empty())
            state.SkipWithError("the report was not built to its end without a message");
        state.counters["report_rows"] = rows;
    }
    std::unique_ptr<benchsupport::ReportGeneratorBench> generator;
    int envirWord = 0;
};

// Arguments: report type (1 without detail, 0 with), special columns (0, 1), market bits, lines
// per task.
BENCHMARK_DEFINE_F(MarketCase, BM_Report)(benchmark::State& state) {
    Measure(state);
}
BENCHMARK_REGISTER_F(MarketCase, BM_Report)
    ->Args({1, 0, 0, 50})
    ->Args({1, 0, kWholeBill, 50})
    ->Args({0, 0, 0, 25})
    ->Args({0, 1, 0, 25})
    ->Args({0, 0, 0, 20})
    ->Args({0, 0, kPerTask, 20})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::TestScript::Install();
    g_program = std::make_unique<testsupport::ProgramUnderTest>();
    Build(50);
    Build(25);
    Build(20);
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string run = "MarketCase/BM_Report/";
    const std::string it = "/iterations:3";
    reporter.PrintRatio(run + "1/0/" + std::to_string(kWholeBill) + "/50" + it, run + "1/0/0/50" + it);
    reporter.PrintRatio(run + "0/1/0/25" + it, run + "0/0/0/25" + it);
    reporter.PrintRatio(run + "0/0/" + std::to_string(kPerTask) + "/20" + it, run + "0/0/0/20" + it);
    g_program.reset();
    return 0;
}
