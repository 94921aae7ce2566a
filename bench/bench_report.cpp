// Pagination and printing of a 1,000-page report to PDF through the report runner, against the
// same text drawn straight onto a QPdfWriter in the same run. Both start from the same rows in
// memory (the runner copies them out of its data source, as the baseline copies them).
#include "bench/support/RatioReporter.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/print/ReportData.h"
#include "platform/ui/print/ReportDefinition.h"
#include "platform/ui/print/ReportLayout.h"
#include "platform/ui/print/ReportRunner.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

// Times three jobs on the same rows: the report run to a PDF, its parsing and pagination alone,
// and the same text painted directly onto a PDF writer. main creates a temporary folder, then
// Prepare fills the shared rows and saves the definition there, so neither step is timed. After
// the runs, main divides the first two times by the direct painting time and prints the ratios.
constexpr int kRows = 58 * 1000; // 58 detail lines fill an A4 page of this definition

// Prepare saves this text for the full run, while BM_PaginateOnly parses it from memory. The
// baseline repeats its geometry as fixed numbers, so a changed margin, height or column must be
// carried over there.
const char* const kDefinition = R"R(ZXREPORT 1
TITLE "Banc d'essai"
PAGE Paper=9 Margins=1000,800,900,800
QUERY Main
  SELECT Task, Label, Amount FROM Lines ORDER BY Id
END
BAND PageHeader Height=300
TEXT X=0 W=9000 Bold Value="Lignes du devis"
BAND Detail Height=250
TEXT X=0 W=1500 Value="{Task}"
TEXT X=1500 W=5000 Value="{Label}"
TEXT X=6500 W=2500 Align=Right Format="0.00" Value="{Amount}"
BAND PageFooter Height=300
TEXT X=0 W=9000 Align=Right Value="Page {PAGE} / {PAGES}"
)R";

QString gFolder;
ui::ReportRows gRows;
// Same text as the SELECT in kDefinition; the rows are registered under it, so change both
// together.
const QString kQuery = QStringLiteral("SELECT Task, Label, Amount FROM Lines ORDER BY Id");

void Prepare() {
    gRows.columns = {QStringLiteral("Task"), QStringLiteral("Label"), QStringLiteral("Amount")};
    gRows.rows.reserve(kRows);
    // Forty consecutive rows share a task: rows 0 to 39 get T00000, and the last row, 57999, gets
    // T01449 and the amount 72498.75.
    for (int i = 0; i < kRows; ++i)
        gRows.rows.push_back({QStringLiteral("T%1").arg(i / 40, 5, 10, QLatin1Char('0')),
                              QStringLiteral("Fourniture et pose de l'article n° %1").arg(i), i * 1.25});
    QFile file(gFolder + QStringLiteral("/BENCH.ZXR"));
    file.open(QIODevice::WriteOnly);
    file.write(kDefinition);
}

void BM_ReportToPdf(benchmark::State& state) {
    // The opener ignores the path it receives and supplies the rows from memory, so the data file
    // named below is never opened by it.
    ui::ReportRunner::SetDataOpener([](const QString&) {
        auto data = std::make_unique<ui::MemoryReportData>();
        data->Add(kQuery, gRows);
        return data;
    });
    ui::Printer printer;
    printer.Select(ui::Printer::PdfPrinterName);
    int pages = 0;
    for (auto _ : state) {
        printer.SetOutputFile(gFolder + QStringLiteral("/report.pdf"));
        ui::ReportRunner runner;
        // Builds a drive-style path: /tmp/x becomes Z:\tmp\x\BENCH.ZXR. The folder is copied first
        // because replace changes the string in place.
        runner.ReportFileName =
            QStringLiteral("Z:") + QString(gFolder).replace(u'/', u'\\') + QStringLiteral("\\BENCH.ZXR");
        runner.SetDataFiles(0, QStringLiteral("C:\\ZX6\\BENCH.DEV"));
        runner.Destination = ui::ReportRunner::ToPrinter;
        runner.SetPrinter(&printer);
        runner.Run();
        pages = runner.PageCount();
    }
    state.counters["pages"] = pages;
}

void BM_PaginateOnly(benchmark::State& state) {
    int pages = 0;
    for (auto _ : state) {
        // Parsing sits inside the loop, so it is timed along with the pagination.
        ui::ReportLayout layout(ui::ParseReportDefinition(QString::fromUtf8(kDefinition)), gRows);
        layout.Paginate(ui::ReportPageSize(layout.Definition()));
        pages = layout.PageCount();
    }
    state.counters["pages"] = pages;
}

// The same lines at the same places, drawn with no report machinery at all.
void BM_BaselinePdfWriter(benchmark::State& state) {
    for (auto _ : state) {
        const ui::ReportRows rows = gRows;
        QPdfWriter writer(gFolder + QStringLiteral("/baseline.pdf"));
        writer.setResolution(1200);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        // Lets the drawing use 1440 units to the inch, as the definition does, on a 1200 dpi page:
        // 1440 units become 1200 dots.
        painter.scale(1200 / 1440.0, 1200 / 1440.0);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(200);
        QFont bold = font;
        bold.setBold(true);
        const QFontMetricsF metrics(font);
        const int perPage = kRows / 1000;
        // Rounds up so a partly filled last page counts: (58000 + 57) / 58 gives 1000.
        const int pages = (static_cast<int>(rows.rows.size()) + perPage - 1) / perPage;
        for (int page = 0; page < pages; ++page) {
            // The writer starts with a page already open; a call for page 0 would leave a blank
            // one in front.
            if (page > 0)
                writer.newPage();
            painter.setFont(bold);
            // drawText places the baseline, so the ascent is added to turn the band's top into a
            // text position.
            painter.drawText(QPointF(1000, 800 + metrics.ascent()), QStringLiteral("Lignes du devis"));
            painter.setFont(font);
            // Top margin 800 plus header 300. From here to the footer at 15738 there are 14638
            // units, room for 58 lines of 250.
            double y = 1100;
            for (int r = page * perPage;
                 r < std::min(static_cast<int>(rows.rows.size()), (page + 1) * perPage); ++r) {
                const QVariantList& row = rows.rows[static_cast<size_t>(r)];
                painter.drawText(QPointF(1000, y + metrics.ascent()), row[0].toString());
                painter.drawText(QPointF(2500, y + metrics.ascent()), row[1].toString());
                const QString amount = QString::number(row[2].toDouble(), 'f', 2);
                // Right-aligns by subtracting the text width from the column's right edge: 1000 +
                // 6500 + 2500 = 10000.
                painter.drawText(QPointF(10000 - metrics.horizontalAdvance(amount), y + metrics.ascent()),
                                 amount);
                y += 250;
            }
            const QString footer = QStringLiteral("Page %1 / %2").arg(page + 1).arg(pages);
            painter.drawText(QPointF(10000 - metrics.horizontalAdvance(footer), 15738 + metrics.ascent()),
                             footer);
        }
        painter.end();
    }
}

BENCHMARK(BM_ReportToPdf)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaginateOnly)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselinePdfWriter)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/zx6-bench-XXXXXX"));
    if (!root.isValid())
        return 3;
    qputenv("ZX6_ROOT", root.path().toLocal8Bit());
    // Must precede QApplication, which picks its platform plugin when constructed; a value already
    // set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gFolder = root.path();
    Prepare();
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* ours, const char* base) {
        const auto find = [&](const char* name) {
            // Matches by prefix because reported names carry a suffix such as /iterations:2.
            for (const auto& [key, value] : reporter.perIteration)
                if (key.rfind(name, 0) == 0)
                    return value;
            return 0.0;
        };
        const double a = find(ours), b = find(base);
        // A benchmark left out by a filter yields 0, so its ratio is skipped and no division by
        // zero occurs.
        if (a > 0 && b > 0)
            std::printf("ratio %s / %s = %.2f\n", ours, base, a / b);
    };
    ratio("BM_ReportToPdf", "BM_BaselinePdfWriter");
    ratio("BM_PaginateOnly", "BM_BaselinePdfWriter");
    benchmark::Shutdown();
    return 0;
}
