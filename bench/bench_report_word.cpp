// The export to the word processor of a 5,000-row, 9-column area of a report: the area read from
// the sheet and written as a table into a copy of the master document, against the .xlsx library
// writing the same cells in a plain loop. And the mail's archive: the workbook of a 1,000-page
// report, as the mail's export leaves it in the temporary folder, put into DEVIS.ZIP beside it by
// the report generator's zip job (compressed, read back against the workbook, renamed into place),
// against the zip layer compressing the same file alone.
#include "bench/support/PagedReport.h"
#include "bench/support/RatioReporter.h"
#include "platform/fs/Path.h"
#include "platform/sheet/DocumentFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/WorkbookFormats.h"
#include "platform/sheet/WorkbookLayout.h"
#include "platform/ui/TestScript.h"
#include "platform/zip/Archive.h"
#include "quotefile/Compression.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// The workbook of the mail, written once in the format the export writes.
const QString& MailWorkbook() {
    static const QString path = [] {
        QDir(Dir().path()).mkpath(QStringLiteral("temp"));
        const QString p = Dir().filePath(QStringLiteral("temp/DEVIS.xlsx"));
        benchsupport::PagedReport::Make(1000)->WriteNative(p, sheet::FileType::SpreadsheetV5);
        return p;
    }();
    return path;
}

void BM_MailArchive(benchmark::State& state) {
    const Compression::JobRequest request{fs::ToWindows(MailWorkbook()), QString(), Compression::kReportArchiveMode};
    for (auto _ : state)
        if (Compression::RunJob(request).outcome != Compression::JobOutcome::Done) {
            state.SkipWithError("the archive was not made");
            break;
        }
    state.counters["workbook_kB"] = double(QFileInfo(MailWorkbook()).size()) / 1024;
}
BENCHMARK(BM_MailArchive)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BaselineZipAlone(benchmark::State& state) {
    const QString archive = Dir().filePath(QStringLiteral("alone.zip"));
    for (auto _ : state)
        zip::CreateNative(archive, {zip::Source{MailWorkbook(), QStringLiteral("DEVIS.xlsx")}});
}
BENCHMARK(BM_BaselineZipAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own root (its drive table) in the benchmark's folder, not the user's.
    qputenv("ZX6_ROOT", QFile::encodeName(Dir().filePath(QStringLiteral("root"))));
    QDir(Dir().path()).mkpath(QStringLiteral("root"));
    QApplication app(argc, argv);
    // A failure's message box waits for no user.
    ui::TestScript::Install();
    Area();
    Master();
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_WordDocument/iterations:3", "BM_BaselineXlsxLoop/iterations:3");
    reporter.PrintRatio("BM_MailArchive/iterations:5", "BM_BaselineZipAlone/iterations:5");
    return 0;
}
