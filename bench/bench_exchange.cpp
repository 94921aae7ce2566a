// The exchange formats of the tender service. The conversion of a marked bill of 5,006 rows (506
// tasks in four levels under the identifier, 4,500 rows marked for the build-up sheets): the marked
// copy read and reshaped, the new quotation created, filled by the three passes and renamed into
// place, against the workbook engine reading the same file plus raw SQLite inserting the same
// WordProc and Minute rows in one transaction into a copy of an empty quotation.
#include "bench/support/WindowBench.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/db/DBEngine.h"
#include "exchange/pennat/PennatConversion.h"
#include "exchange/pennat/PennatSheet.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "quotefile/CommonCreateDev.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/TenderFileBuilder.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
const QString kFolder = testsupport::TestQuotationFolder;
const QString kTender = kFolder + QStringLiteral("BENCH.ZXS");
const QString kMarked = kFolder + QStringLiteral("BENCH.ZSB");
const QString kEmpty = kFolder + QStringLiteral("EMPTY.DEV");
const QString kOurs = kFolder + QStringLiteral("OURS.DEV");
const QString kRaw = kFolder + QStringLiteral("RAW.DEV");

// The rows the conversion writes, read back once so that the baseline inserts the very same.
struct Rows {
    std::vector<QVariantList> tasks;
    std::vector<QVariantList> lines;
};
Rows g_rows;

bool Open() {
    testsupport::TenderFileBuilder::Large(5, 10, 9, 10).Write(kTender);
    sheet::Workbook book;
    book.Read(kTender);
    PennatSheet::LayOut(book);
    PennatSheet::NormalizeLevels(book);
    PennatSheet::MarkingRows where;
    PennatSheet::MarkAllRows(book, true, where);
    PennatSheet::WriteMarkedCopy(book, kMarked);
    CommonCreateDev::CreateQuotationDatabase(kEmpty, true, true, false);
    // One conversion to read back the rows of the baseline.
    sheet::Workbook shaped;
    shaped.Read(kMarked);
    PennatConversion::ShapeConversionSheet(shaped, true);
    if (PennatConversion::Convert(shaped, kMarked, kOurs, {}).kind != PennatConversion::Result::Kind::Done)
        return false;
    const db::DatabasePtr d = TheWorkspace->OpenDatabase(kOurs, false, true);
    d->ReadRows(QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, WPRQuantity, WPRIsAnOption, "
                               "WPRIsAMinute, WPRThirdLines, WPRDataMemo FROM WordProc"),
                {}, [](const db::RowView& r) {
                    QVariantList v;
                    for (int c = 0; c < 9; ++c)
                        v << r.Value(c);
                    g_rows.tasks.push_back(v);
                });
    d->ReadRows(QStringLiteral("SELECT TaskIndex, LineNumber, Description, Unit, Quantity, Reference, FreeField "
                               "FROM Minute"),
                {}, [](const db::RowView& r) {
                    QVariantList v;
                    for (int c = 0; c < 7; ++c)
                        v << r.Value(c);
                    g_rows.lines.push_back(v);
                });
    d->Close();
    std::printf("tender bill: %d rows, %zu tasks, %zu build-up lines\n", book.LastUsedRow() - 1, g_rows.tasks.size(),
                g_rows.lines.size());
    return true;
}

void BM_ConvertTender(benchmark::State& state) {
    for (auto _ : state) {
        sheet::Workbook book;
        book.Read(kMarked);
        PennatConversion::ShapeConversionSheet(book, true);
        if (PennatConversion::Convert(book, kMarked, kOurs, {}).kind != PennatConversion::Result::Kind::Done)
            state.SkipWithError("conversion");
    }
}

void Bind(sqlite3_stmt* s, const QVariantList& values) {
    for (int i = 0; i < int(values.size()); ++i) {
        const QVariant& v = values[i];
        if (v.typeId() == QMetaType::QString) {
            const QByteArray utf8 = v.toString().toUtf8();
            sqlite3_bind_text(s, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_double(s, i + 1, v.toDouble());
        }
    }
}

void BM_BaselineReadAndInsert(benchmark::State& state) {
    const QByteArray raw = QFile::encodeName(fs::ToNative(kRaw));
    for (auto _ : state) {
        sheet::Workbook book;
        book.Read(kMarked);
        benchmark::DoNotOptimize(book.LastUsedRow());
        QFile::remove(QString::fromUtf8(raw));
        QFile::copy(fs::ToNative(kEmpty), QString::fromUtf8(raw));
        sqlite3* db = nullptr;
        sqlite3_open_v2(raw.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* task = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, WPRQuantity, "
                           "WPRIsAnOption, WPRIsAMinute, WPRThirdLines, WPRDataMemo) VALUES (?,?,?,?,?,?,?,?,?)",
                           -1, &task, nullptr);
        for (const QVariantList& v : g_rows.tasks) {
            Bind(task, v);
            sqlite3_step(task);
            sqlite3_reset(task);
        }
        sqlite3_finalize(task);
        sqlite3_stmt* line = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, Quantity, Reference, "
                           "FreeField) VALUES (?,?,?,?,?,?,?)",
                           -1, &line, nullptr);
        for (const QVariantList& v : g_rows.lines) {
            Bind(line, v);
            sqlite3_step(line);
            sqlite3_reset(line);
        }
        sqlite3_finalize(line);
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
    }
}

BENCHMARK(BM_ConvertTender)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineReadAndInsert)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(argc, argv, g_program, Open,
                                             {{"BM_ConvertTender/iterations:3", "BM_BaselineReadAndInsert/iterations:3"}});
}
