// The export to the word processor of a 5,000-row, 9-column area of a report: the area read from
// the sheet and written as a table into a copy of the master document, against the .xlsx library
// writing the same cells in a plain loop.
#include "bench/support/RatioReporter.h"
#include "platform/sheet/DocumentFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/WorkbookFormats.h"
#include "platform/sheet/WorkbookLayout.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

namespace {

constexpr int kRows = 5000;
constexpr int kColumns = 9;

QTemporaryDir& Dir() {
    static QTemporaryDir dir;
    return dir;
}

const sheet::Workbook& Area() {
    static const std::unique_ptr<sheet::Workbook> book = [] {
        auto b = std::make_unique<sheet::Workbook>();
        for (int r = 1; r <= kRows; ++r) {
            b->SetTextSRC(1, r, 1, QStringLiteral("%1.%2").arg(r / 50 + 1).arg(r % 50 + 1));
            b->SetTextSRC(1, r, 2, QStringLiteral("Fourniture et pose de cloisons n° %1").arg(r));
            b->SetTextSRC(1, r, 3, QStringLiteral("m²"));
            for (int c = 4; c <= kColumns; ++c)
                b->SetNumberSRC(1, r, c, r * 1.25 + c);
        }
        b->Formats().FormatRange(1, {1, 1, kRows, kColumns}, [](sheet::CellFormat& f) {
            f.borders[sheet::kLeft].style = 1;
            f.borders[sheet::kRight].style = 1;
        });
        b->Layout().SetColWidthTwips(2, 2, 4000, 1);
        return b;
    }();
    return *book;
}

QString Master() {
    static const QString path = [] {
        const QString p = Dir().filePath(QStringLiteral("ZXMASTERDOC.docx"));
        sheet::DocumentFile::WriteMaster(p, {});
        return p;
    }();
    return path;
}

void BM_WordDocument(benchmark::State& state) {
    const sheet::Workbook& book = Area();
    const QString doc = Dir().filePath(QStringLiteral("ZXWDTEMP.docx"));
    for (auto _ : state) {
        QFile::remove(doc);
        QFile::copy(Master(), doc);
        sheet::DocumentFile file(doc);
        file.AppendTable(sheet::DocumentFile::ReadArea(book, 1, {1, 1, kRows, kColumns}));
        file.Save();
    }
}
BENCHMARK(BM_WordDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BaselineXlsxLoop(benchmark::State& state) {
    const sheet::Workbook& book = Area();
    const QByteArray file = Dir().filePath(QStringLiteral("baseline.xlsx")).toUtf8();
    for (auto _ : state) {
        lxw_workbook* wb = workbook_new(file.constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        lxw_format* framed = workbook_add_format(wb);
        format_set_left(framed, LXW_BORDER_THIN);
        format_set_right(framed, LXW_BORDER_THIN);
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kColumns; ++c) {
                if (auto n = book.TryNumberSRC(1, r, c))
                    worksheet_write_number(ws, lxw_row_t(r - 1), lxw_col_t(c - 1), *n, framed);
                else
                    worksheet_write_string(ws, lxw_row_t(r - 1), lxw_col_t(c - 1),
                                           book.TextSRC(1, r, c).toUtf8().constData(), framed);
            }
        workbook_close(wb);
    }
}
BENCHMARK(BM_BaselineXlsxLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Area();
    Master();
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_WordDocument/iterations:3", "BM_BaselineXlsxLoop/iterations:3");
    return 0;
}
