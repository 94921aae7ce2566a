// The exchange formats of the tender service. The conversion of a marked bill of 5,006 rows (506
// tasks in four levels under the identifier, 4,500 rows marked for the build-up sheets): the marked
// copy read and reshaped, the new quotation created, filled by the three passes and renamed into
// place, against the workbook engine reading the same file plus raw SQLite inserting the same
// WordProc and Minute rows in one transaction into a copy of an empty quotation. The tender-price
// text of the tests' builder's quotation of 2,000 tasks, against the same lines formatted in a
// plain loop from a raw SQLite query and written the way ours is (a temporary file made durable,
// then renamed over the target).
#include "bench/support/WindowBench.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/db/Collation.h"
#include "platform/db/DBEngine.h"
#include "exchange/pennat/PennatConversion.h"
#include "exchange/pennat/PennatSheet.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/basic/Format.h"
#include "platform/fs/TextFile.h"
#include "quotefile/CommonCreateDev.h"
#include "quotewin/reports/PosteOutsideExports.h"
#include "tests/support/QuotationBuilder.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/TenderFileBuilder.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
const QString kFolder = testsupport::TestQuotationFolder;
const QString kTender = kFolder + QStringLiteral("BENCH.ZXS");
const QString kMarked = kFolder + QStringLiteral("BENCH.ZSB");
// Serves as a template: each pass of the insert baseline copies it to kRaw and writes only to the
// copy, so every pass starts from an empty quotation.
const QString kEmpty = kFolder + QStringLiteral("EMPTY.DEV");
const QString kOurs = kFolder + QStringLiteral("OURS.DEV");
const QString kRaw = kFolder + QStringLiteral("RAW.DEV");
const QString kPriced = kFolder + QStringLiteral("PRIX.DEV");
const QString kOurText = kFolder + QStringLiteral("PRIX.TXT");
const QString kRawText = kFolder + QStringLiteral("RAWPRIX.TXT");

// The rows the conversion writes, read back once so that the baseline inserts the very same.
struct Rows {
    // Nine values per task and seven per line, in the column order of the SELECT in Open, which is
    // also the order of the placeholders in the baseline's INSERT.
    std::vector<QVariantList> tasks;
    std::vector<QVariantList> lines;
};
Rows g_rows;

// Prepares the input files of both pairs, so that none of this is timed. The marked copy must be
// written before the trial conversion reads it, and that conversion must succeed before its rows
// can be read back; if it fails, nothing is measured.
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
    // The position of a column here becomes its placeholder number in the baseline: WPRIndex is
    // value 0 and parameter 1. A column added here must be added to the INSERT too, and the loop
    // bound of 9 raised.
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
    // Closed because BM_ConvertTender produces its quotation at this same path.
    d->Close();
    testsupport::BuildQuotation(kPriced, testsupport::RealisticPricedContent({25, 79, 2000}));
    // The heading row is taken off the last used row to give the number of bill rows.
    std::printf("tender bill: %d rows, %zu tasks, %zu build-up lines\n", book.LastUsedRow() - 1, g_rows.tasks.size(),
                g_rows.lines.size());
    return true;
}

void BM_ConvertTender(benchmark::State& state) {
    for (auto _ : state) {
        // A new workbook for each pass, because the shaping changes the one it is given. The
        // reading is therefore part of the time, as it is in the baseline.
        sheet::Workbook book;
        book.Read(kMarked);
        PennatConversion::ShapeConversionSheet(book, true);
        if (PennatConversion::Convert(book, kMarked, kOurs, {}).kind != PennatConversion::Result::Kind::Done)
            state.SkipWithError("conversion");
    }
}

// SQLite numbers parameters from 1 and the list starts at 0, hence i + 1. Whatever is not a string
// is bound as a double, so an integer 3 goes in as 3.0.
void Bind(sqlite3_stmt* s, const QVariantList& values) {
    for (int i = 0; i < int(values.size()); ++i) {
        const QVariant& v = values[i];
        if (v.typeId() == QMetaType::QString) {
            const QByteArray utf8 = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy: utf8 is destroyed at the end of
            // this branch, before the statement is stepped.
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
        // Nothing else uses what was read, so this keeps the compiler from dropping the result.
        benchmark::DoNotOptimize(book.LastUsedRow());
        // QFile::copy refuses to overwrite, so the copy of the previous pass has to go first. On a
        // first pass there may be nothing to remove, and the result is ignored.
        QFile::remove(QString::fromUtf8(raw));
        QFile::copy(fs::ToNative(kEmpty), QString::fromUtf8(raw));
        sqlite3* db = nullptr;
        sqlite3_open_v2(raw.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // SQLite keeps custom functions per connection, so each new handle is given them again,
        // before the first statement is prepared on it.
        db::detail::RegisterFunctions(db);
        // Without an explicit transaction each INSERT would commit on its own, and the time would
        // be mostly that of thousands of commits.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* task = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, WPRQuantity, "
                           "WPRIsAnOption, WPRIsAMinute, WPRThirdLines, WPRDataMemo) VALUES (?,?,?,?,?,?,?,?,?)",
                           -1, &task, nullptr);
        for (const QVariantList& v : g_rows.tasks) {
            Bind(task, v);
            if (sqlite3_step(task) != SQLITE_DONE)
                state.SkipWithError(sqlite3_errmsg(db));
            // A stepped statement must be reset before new values can be bound to it; the next
            // Bind then replaces all the old ones.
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
            if (sqlite3_step(line) != SQLITE_DONE)
                state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_reset(line);
        }
        // Both statements are finalized before the handle is closed, since sqlite3_close refuses
        // while one is still open.
        sqlite3_finalize(line);
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
    }
}

// The database is opened once outside the loop; a pass covers the query, the formatting and the
// writing. The file it leaves is what BM_BaselinePriceText compares its own with.
void BM_PriceText(benchmark::State& state) {
    const db::DatabasePtr d = TheWorkspace->OpenDatabase(kPriced, false, true);
    qsizetype lines = 0;
    for (auto _ : state) {
        const QStringList text = PosteOutsideExports::PriceLines(PosteOutsideExports::ReadPriceTasks(*d));
        lines = text.size();
        fs::WriteTextLines(kOurText, text);
    }
    d->Close();
    state.counters["lines"] = double(lines);
}

// Counts the levels of an index, two characters to a level, up to eight, stopping at the end of
// the text or at a pair "00". "01020000" gives 2: "01" and "02" count, the third pair stops the
// loop. It relies on the index being made of whole pairs.
int Depth(const unsigned char* index) {
    int depth = 0;
    for (int k = 0; k + 1 < 16 && index[k] && !(index[k] == '0' && index[k + 1] == '0'); k += 2)
        ++depth;
    return depth;
}

void BM_BaselinePriceText(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(fs::ToNative(kPriced)).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    db::detail::RegisterFunctions(db);
    const QString twoDecimals = QStringLiteral("0.00");
    for (auto _ : state) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT WPRIndex, WPRLabel, WPRQuantity, WPRForcedSellingPricePerUnit FROM WordProc "
                           "ORDER BY WPRPosOnScreen, WPRIndex",
                           -1, &s, nullptr);
        // A failed prepare leaves the statement null, so there is nothing to step. Leaving the
        // state loop early is allowed once SkipWithError has been called.
        if (!s) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        struct Row {
            QByteArray index;
            QString line;
        };
        // All rows are collected before any is written, because whether a row is a leaf depends on
        // the index of the row after it.
        std::vector<Row> rows;
        while (sqlite3_step(s) == SQLITE_ROW) {
            // Copied at once: the pointer SQLite returns is valid only until the next step.
            const QByteArray index(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            const QString label = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1))).trimmed();
            rows.push_back({index, label + QLatin1Char('\t') + basic::Format(sqlite3_column_double(s, 2), twoDecimals) +
                                       QLatin1Char('\t') + basic::Format(sqlite3_column_double(s, 3), twoDecimals)});
        }
        sqlite3_finalize(s);
        // Converted from a QString so that "°" and "é" become one Latin-1 byte each, and not the
        // two bytes of UTF-8.
        QByteArray out = QStringLiteral("N° Prix\tQté\tPU\r\n").toLatin1();
        for (size_t i = 0; i < rows.size(); ++i) {
            // Ends the text at the first such row in screen order, so the rows after it are left
            // out too. The row before it has already used its index for the leaf test.
            if (rows[i].index.startsWith("FF") || rows[i].index.startsWith("ZZ"))
                break;
            // A row is a leaf if it is the last or if the next one is no deeper. With depths 1, 2,
            // 2, 1 the first row is a heading and is dropped, and the other three are written.
            const bool leaf = i + 1 == rows.size() ||
                              Depth(reinterpret_cast<const unsigned char*>(rows[i + 1].index.constData())) <=
                                  Depth(reinterpret_cast<const unsigned char*>(rows[i].index.constData()));
            if (leaf)
                out += rows[i].line.toLatin1() + "\r\n";
        }
        // Written as safely as ours: a temporary file made durable, then renamed over the target.
        const QByteArray target = QFile::encodeName(fs::ToNative(kRawText));
        // The temporary file lies beside the target, because a rename replaces the target in one
        // step only within the same file system.
        const QByteArray temporary = target + ".tmp";
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A short write counts as a failure. The fsync comes before the rename, or a crash could
        // leave the new name on incomplete contents.
        if (fd < 0 || ::write(fd, out.constData(), size_t(out.size())) != out.size() || ::fsync(fd) != 0)
            state.SkipWithError("raw write");
        ::close(fd);
        ::rename(temporary.constData(), target.constData());
    }
    sqlite3_close(db);
    // The two texts are the same, byte for byte.
    if (fs::ReadAllBytes(kOurText) != fs::ReadAllBytes(kRawText))
        state.SkipWithError("the baseline's text differs from ours");
}

BENCHMARK(BM_ConvertTender)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineReadAndInsert)->Iterations(3)->Unit(benchmark::kMillisecond);
// Registered before its baseline: Google Benchmark runs in registration order by default, and the
// baseline needs the file written here.
BENCHMARK(BM_PriceText)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselinePriceText)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(argc, argv, g_program, Open,
                                             {{"BM_ConvertTender/iterations:3", "BM_BaselineReadAndInsert/iterations:3"},
                                              {"BM_PriceText/iterations:20", "BM_BaselinePriceText/iterations:20"}});
}
