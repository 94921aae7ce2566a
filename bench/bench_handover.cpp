// Writing the hand-over of a quotation of 2,000 tasks (ForReports.INI and the bill workbook
// SpredRep.VTS), against the plainest way to write the same bytes: the same 1,733 lines through a
// QTextStream loop, and the workbook engine's own write of the same bill workbook.
#include "bench/support/RatioReporter.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "printing/ReportHandOver.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringConverter>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>

namespace {

using namespace PassThroughReportGen;

// The temporary folder shared by main and both benchmarks. As a function-local static it is
// created at the first call and removed with its contents when the program ends.
QTemporaryDir& Root() {
    static QTemporaryDir dir;
    return dir;
}

// A bill of 2,000 task rows on its two sheets, filled as the bill fills them: numbers, labels,
// units and the leaf marks.
sheet::Workbook& Bill() {
    // The lambda runs at the first call only. The workbook is held by a pointer that is never
    // deleted, so later calls return the same filled book.
    static sheet::Workbook* book = [] {
        auto* b = new sheet::Workbook;
        b->SetNumSheets(2);
        for (int sheet = 1; sheet <= 2; ++sheet)
            for (int r = 3; r < 3 + 2000; ++r) {
                // Row 13 gets "1.3" and the last row, 2002, gets "200.2".
                b->SetTextSRC(sheet, r, 1, QStringLiteral("%1.%2").arg(r / 10).arg(r % 10));
                b->SetTextSRC(sheet, r, 2, QStringLiteral("Fourniture et pose d'un élément n° %1").arg(r));
                b->SetTextSRC(sheet, r, 3, QStringLiteral("m²"));
                for (int c = 4; c <= 9; ++c)
                    b->SetNumberSRC(sheet, r, c, r * 1.25 + c);
                // The row number in hexadecimal, padded with zeros to 14 digits after "01": row
                // 255 gives "01000000000000ff".
                b->SetTextSRC(sheet, r, 10, QStringLiteral("01%1").arg(r, 14, 16, QLatin1Char('0')));
                // Column 253 is filled on the first sheet only: row 3, a multiple of 3, gets 0,
                // while rows 4 and 5 get -1.
                if (sheet == 1)
                    b->SetNumberSRC(1, r, 253, r % 3 ? -1 : 0);
            }
        return b;
    }();
    return *book;
}

ReportHandOver Sample() {
    ReportHandOver h;
    h.QuotationFilePath = QStringLiteral("C:\\CacheZXV\\Chantier.DEV");
    h.QuotationDisplayPath = QStringLiteral("C:\\Devis\\Chantier.dvz");
    for (int k = 0; k < 100; ++k) {
        h.EnvironmentVariableNames[size_t(k)] = QStringLiteral("VAR%1").arg(k);
        h.CurrencyRates[size_t(k)] = 1.0 + k / 7.0;
        h.HourlyRatesInBase[size_t(k)] = 35.5 + k;
        h.HourlyRateUnitsPerHour[size_t(k)] = 1;
        h.CurrencyCodes[size_t(k)] = QStringLiteral("EUR");
        h.SupplyKindNames[size_t(k)] = QStringLiteral("Fourniture %1").arg(k);
        h.HourlyRateNames[size_t(k)] = QStringLiteral("[%1] Compagnon").arg(k);
    }
    for (int n = 0; n < 96; ++n)
        h.MinuteColumns[size_t(n)] = {QStringLiteral("Champ%1").arg(n), int16_t(n), 2, QStringLiteral("0.00"), 1200, 16777215, QString()};
    return h;
}

void BM_WriteHandOver(benchmark::State& state) {
    // The folder name and the sample are prepared before the loop, so the passes time the writing
    // alone.
    const QString folder = fs::ToWindows(Root().path(), true);
    const ReportHandOver h = Sample();
    for (auto _ : state)
        WriteHandOverFiles(folder, h, Bill());
}
BENCHMARK(BM_WriteHandOver)->Unit(benchmark::kMillisecond);

void BM_BaselineTextStreamAndWorkbook(benchmark::State& state) {
    // Composing the lines stays outside the loop: the baseline pays for encoding and writing them.
    const QStringList lines = HandOverLines(Sample());
    const QString text = Root().path() + QStringLiteral("/plain.ini");
    const QString book = Root().path() + QStringLiteral("/plain.vts");
    for (auto _ : state) {
        QSaveFile file(text);
        file.open(QIODevice::WriteOnly);
        QTextStream out(&file);
        out.setEncoding(QStringConverter::Latin1);
        for (const QString& line : lines)
            out << line << "\r\n";
        // The stream keeps text in its own buffer, which must reach the QSaveFile before commit
        // closes it and renames it to its final name.
        out.flush();
        file.commit();
        QSaveFile bytes(book);
        bytes.open(QIODevice::WriteOnly);
        // The workbook is serialised anew in each pass, so that work counts in the baseline.
        bytes.write(Bill().ToBytes());
        bytes.commit();
    }
}
BENCHMARK(BM_BaselineTextStreamAndWorkbook)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("ZX6_ROOT", Root().path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    // Fills the workbook now; otherwise the first timed pass to call Bill() would pay for it.
    Bill();
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_WriteHandOver", "BM_BaselineTextStreamAndWorkbook");
    return 0;
}
