// The outputs of the report window on a paginated report of 100 and 1,000 pages (53 rows a page):
// all pages printed to the PDF printer through the print dialog, against the same cells painted
// page by page on a QPdfWriter; page 900 drawn into the preview picture, against the same cells
// painted into a QImage of the same size; the export copy written as .xlsx, against a plain loop
// of the .xlsx library writing the same values and formats.
#include "bench/support/PagedReport.h"
#include "bench/support/RatioReporter.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/print/Printer.h"
#include "reportgen/window/Preview.h"
#include "reportgen/window/ReportGen.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QRadioButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <memory>

namespace {

using benchsupport::PagedReport;
constexpr int kColumns = PagedReport::kColumns;
constexpr int kRowHeight = PagedReport::kRowHeight;

QTemporaryDir& Dir() {
    static QTemporaryDir dir;
    return dir;
}

const sheet::Workbook& Prototype(int pages) {
    return PagedReport::Of(pages);
}

std::unique_ptr<ReportGen> Window(int pages, int justPrint) {
    auto g = std::make_unique<ReportGen>();
    g->PageSep = QStringLiteral("  ");
    g->Book[2]->SetNumSheets(4);
    g->Book[1]->RestoreFrom(Prototype(pages));
    g->LastLineMade = 10000000;
    g->Outputs().JustPrint = justPrint;
    return g;
}

void BM_PrintAllPages(benchmark::State& state) {
    const int pages = int(state.range(0));
    auto g = Window(pages, -1);
    ui::Printer& printer = ui::ThePrinter();
    printer.Select(ui::Printer::PdfPrinterName);
    for (auto _ : state) {
        printer.SetOutputFile(Dir().filePath(QStringLiteral("all.pdf")));
        // The print ends with the message that names its file.
        ui::TestScript::Answer(ui::vbOK);
        Preview p(*g);
        p.Timer1_Timer();
        p.Command11_Click();
    }
    ui::TestScript::Reset();
    state.counters["pages"] = pages;
}
BENCHMARK(BM_PrintAllPages)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

// Each page's cells painted with QPainter: texts, the white fill, the side borders.
void PaintPageCells(QPainter& painter, const sheet::Workbook& book, int first, int last, double scale) {
    painter.save();
    painter.scale(scale, scale);
    double y = 0;
    for (int r = first; r <= last; ++r) {
        double x = 0;
        for (int c = 1; c <= kColumns; ++c) {
            const double w = book.Layout().ColWidthTwips(c, 1);
            const QRectF cell(x, y, w, kRowHeight);
            painter.fillRect(cell, Qt::white);
            if (c == 2) {
                painter.drawLine(cell.topLeft(), cell.bottomLeft());
                painter.drawLine(cell.topRight(), cell.bottomRight());
            }
            const QString text = book.TextSRC(1, r, c);
            if (!text.isEmpty())
                painter.drawText(cell, Qt::AlignVCenter | (c >= 4 ? Qt::AlignRight : Qt::AlignLeft), text);
            x += w;
        }
        y += kRowHeight;
    }
    painter.restore();
}

void BM_BaselinePdfWriter(benchmark::State& state) {
    const int pages = int(state.range(0));
    const sheet::Workbook& book = Prototype(pages);
    for (auto _ : state) {
        QPdfWriter pdf(Dir().filePath(QStringLiteral("baseline.pdf")));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(1440);
        QPainter painter(&pdf);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(200);
        painter.setFont(font);
        const int last = book.LastUsedRow(1);
        int start = 1;
        for (int r = 1; r <= last; ++r) {
            if (book.TextSRC(1, r, 1) == QLatin1String("  ") || r == last) {
                if (start > 1)
                    pdf.newPage();
                PaintPageCells(painter, book, start, r, 1.0);
                start = r + 1;
            }
        }
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_BaselinePdfWriter)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PreviewPage900(benchmark::State& state) {
    auto g = Window(1000, 0);
    Preview p(*g);
    p.Picture1->resize(800, 1130);
    p.Timer1_Timer();
    for (auto _ : state) {
        int32_t page = 900;
        p.DisplayPage(page, false);
        benchmark::DoNotOptimize(p.PagePicture().constBits());
    }
}
BENCHMARK(BM_PreviewPage900)->Unit(benchmark::kMillisecond);

void BM_BaselinePage900Image(benchmark::State& state) {
    const sheet::Workbook& book = Prototype(1000);
    const int first = 899 * (PagedReport::kRowsPerPage + 1) + 1, last = first + PagedReport::kRowsPerPage;
    for (auto _ : state) {
        QImage image(800, 1130, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(200);
        painter.setFont(font);
        PaintPageCells(painter, book, first, last, 800.0 / 11906.0);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_BaselinePage900Image)->Unit(benchmark::kMillisecond);

void BM_ExportXlsx(benchmark::State& state) {
    const int pages = int(state.range(0));
    auto g = Window(pages, 0);
    const QString file = Dir().filePath(QStringLiteral("export.xlsx"));
    for (auto _ : state) {
        g->Outputs().CopyToBookZero(false, false, false, false, false);
        g->Book[0]->WriteNative(file, sheet::FileType::SpreadsheetV5);
        g->Book[0]->ClearWorkbook();
    }
}
BENCHMARK(BM_ExportXlsx)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BaselineXlsxLoop(benchmark::State& state) {
    const int pages = int(state.range(0));
    const sheet::Workbook& book = Prototype(pages);
    const QByteArray file = Dir().filePath(QStringLiteral("baseline.xlsx")).toUtf8();
    for (auto _ : state) {
        lxw_workbook* wb = workbook_new(file.constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        lxw_format* framed = workbook_add_format(wb);
        format_set_left(framed, LXW_BORDER_THIN);
        format_set_right(framed, LXW_BORDER_THIN);
        const int last = book.LastUsedRow(1);
        for (int r = 1; r <= last; ++r) {
            worksheet_set_row(ws, lxw_row_t(r - 1), kRowHeight / 20.0, nullptr);
            for (int c = 1; c <= kColumns; ++c) {
                lxw_format* f = c == 2 ? framed : nullptr;
                if (auto n = book.TryNumberSRC(1, r, c))
                    worksheet_write_number(ws, lxw_row_t(r - 1), lxw_col_t(c - 1), *n, f);
                else if (const QString t = book.TextSRC(1, r, c); !t.isEmpty())
                    worksheet_write_string(ws, lxw_row_t(r - 1), lxw_col_t(c - 1), t.toUtf8().constData(), f);
            }
        }
        workbook_close(wb);
    }
}
BENCHMARK(BM_BaselineXlsxLoop)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No box of the windows waits for a user.
    ui::TestScript::Install();
    Prototype(100);
    Prototype(1000);
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_PrintAllPages/1000/iterations:2", "BM_BaselinePdfWriter/1000/iterations:2");
    reporter.PrintRatio("BM_PrintAllPages/100/iterations:2", "BM_BaselinePdfWriter/100/iterations:2");
    reporter.PrintRatio("BM_PrintAllPages/1000/iterations:2", "BM_PrintAllPages/100/iterations:2");
    reporter.PrintRatio("BM_PreviewPage900", "BM_BaselinePage900Image");
    reporter.PrintRatio("BM_ExportXlsx/1000/iterations:2", "BM_BaselineXlsxLoop/1000/iterations:2");
    reporter.PrintRatio("BM_ExportXlsx/1000/iterations:2", "BM_ExportXlsx/100/iterations:2");
    return 0;
}
