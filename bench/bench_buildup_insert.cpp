// Inserting 100 articles from the transfer file into a task of the quotation of 2,000 tasks and
// 100,000 build-up lines, against a baseline in the same run. The insertion: the file the article
// window writes read and checked, room made before the cursor line, the 100 lines stored, and the
// sheet priced and laid again, as the article window's transfer asks it; the undo point it runs in
// is rolled back between iterations, outside the measure. The baseline: the same file read line by
// line in a plain loop, the raw SQLite two-step shift and 100 INSERTs in one transaction on a copy
// of the same working file (taken back afterwards, outside the measure), and a plain loop writing
// the same rows' cells into a copy of the sheet.
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "core/Wendrix_System.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QFile>
#include <QTextStream>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// 25 chapters plus 25 x 79 = 1,975 tasks add up to the 2,000 the quotation is built with.
constexpr int kChapters = 25;
constexpr int kTasksPerChapter = 79;
constexpr int kLines = 100000;
constexpr int kArticles = 100;
// Lines one article takes in the transfer file, after its two header lines. Open writes this many
// per article and the baseline finds value k of article i at 2 + i * 16 + k, so the count and the
// order of values must change in both places together.
constexpr int kRecordLines = 16;
// The insertion goes before this line of the task.
constexpr int kAtLine = 10;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
// Not owned here. It is set by Open and cleared by the last function passed in main.
Poste* g_window = nullptr;
QString g_task;
QByteArray g_taskBytes;
QByteArray g_fileCopy;
QString g_transferNative;
std::unique_ptr<sheet::Workbook> g_bookCopy;
// Sheet row of line kAtLine, found once in Open. It stays right for later iterations because each
// insertion is rolled back, and it holds for the sheet's copy too, which is cloned before anything
// is inserted.
int g_row = 0;
std::vector<int> g_columns;

PosteBuildUp& BuildUp() {
    return g_window->BuildUp();
}

int RowOf(int line) {
    return benchsupport::RowOfLine(*g_window, g_task, line);
}

// Counts through the window's own database, so lines stored in the undo point still open are seen.
// COUNT gives a row even for a task without lines, so no end-of-set test is needed.
int LinesOfTask() {
    const db::RecordsetPtr r = g_window->State().MinuteObjectDatabase->OpenRecordset(
        QStringLiteral("SELECT COUNT(*) FROM Minute WHERE TaskIndex = ?"), db::dbOpenSnapshot, {g_task});
    const int n = r->Fields(0).Value().toInt();
    r->Close();
    return n;
}

// Prepares what both benchmarks share. The order matters: the task is shown before its row and
// columns are looked up, and the file and sheet copies are taken last, from the state before any
// insertion. False means that the quotation, the task, its row or the file copy could not be had.
bool Open() {
    const testsupport::QuotationContent content =
        testsupport::RealisticPricedContent({kChapters, kTasksPerChapter, kLines});
    g_window = benchsupport::OpenBuiltQuotation(*g_program, QStringLiteral("Grand.DEV"), content);
    if (!g_window)
        return false;
    g_task = testsupport::RealisticTaskIndex(12, 40);
    g_taskBytes = g_task.toUtf8();
    const int position = benchsupport::ScreenPositionOf(content, g_task);
    if (position < 0)
        return false;
    g_window->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(position));
    g_window->MenuStrip(QStringLiteral("M"));
    ui::DoEvents();
    g_row = RowOf(kAtLine);
    if (!g_row)
        return false;
    PosteBuildUp& b = BuildUp();
    // Keeps the sheet columns whose stored field number lies from 0 to 95. These are the cells the
    // baseline writes for each row.
    for (int c = 4; c <= b.TheLastBoundCol; ++c)
        if (b.GetTheStoredColInt(c) >= 0 && b.GetTheStoredColInt(c) < 96)
            g_columns.push_back(c);
    // The file as the article window writes it.
    QStringList lines = {QStringLiteral("Buffer to transfer data from articles database to minute"),
                         QString::number(kArticles)};
    // Sixteen values per article, blanks included, since a value is known only by its place.
    // Article 7 gives supply kind 1 + 7 % 5 = 3 at place 7, price 17 at place 10 and quantity 1 +
    // 7 % 3 = 2 at place 14.
    for (int i = 0; i < kArticles; ++i)
        lines << QStringLiteral("Article %1").arg(i) << QStringLiteral("REF-%1").arg(i) << QStringLiteral("FAM")
              << QStringLiteral("USR") << QStringLiteral("ACME") << QStringLiteral("m2") << QString()
              << QString::number(1 + i % 5) << QStringLiteral("0.25") << QStringLiteral("1")
              << QString::number(10 + i) << QStringLiteral("5") << QString() << QStringLiteral("46000.5")
              << QString::number(1 + i % 3) << QStringLiteral("0");
    const QString transfer = TempFolder + QStringLiteral("ZXArticl.TMP");
    fs::WriteTextLines(transfer, lines);
    g_transferNative = fs::ToNative(transfer);
    const QString working = QFile::decodeName(benchsupport::WorkingCopyFileName());
    const QString copy = working + QStringLiteral(".baseline");
    // QFile::copy refuses to overwrite, so a copy left by an earlier run would make Open fail.
    QFile::remove(copy);
    // Commits what is pending before the file is copied, so that the baseline starts from the same
    // lines as the window.
    g_window->CommitAndBeginTrans(true, QString());
    if (!QFile::copy(working, copy))
        return false;
    g_fileCopy = QFile::encodeName(copy);
    g_bookCopy = b.Book().Clone();
    // The insertion benchmark stops on any logged message, so those raised while opening must not
    // remain.
    ui::TestScript::ClearLog();
    return true;
}

void BM_Insert100ArticlesFromTheTransferFile(benchmark::State& state) {
    const int before = LinesOfTask();
    bool inserted = true;
    for (auto _ : state) {
        state.PauseTiming();
        // Opens a fresh undo point for each iteration. Its rollback below brings the task back to
        // its first line count, which the check against before + kArticles relies on.
        g_window->CommitAndBeginTrans(false, QStringLiteral("Importer article(s)"));
        // The active cell tells the insertion where to go, so it is set again before each one.
        BuildUp().Book().SetActiveCell(g_row, BuildUp().GetTheColFromField(int16_t(BuildUpFields::Description)));
        state.ResumeTiming();
        bool group = false, noPriceOff = false, replace = false, vdb = false, succeeded = false;
        // The file is named without its folder and must match the name Open wrote under
        // TempFolder.
        QString one, bookmark, base = QStringLiteral("\"01 - ARTICLES.ZXB\""), file = QStringLiteral("ZXArticl.TMP");
        int32_t current = 0;
        BuildUp().MinuteInsertArticles(group, noPriceOff, one, bookmark, current, replace, base, file, vdb, succeeded);
        state.PauseTiming();
        // Success is both the flag and 100 more lines in the database. The result accumulates, so
        // one failed iteration is still reported after the loop.
        inserted = inserted && succeeded && LinesOfTask() == before + kArticles;
        if (!ui::TestScript::Messages().empty()) {
            state.SkipWithError(ui::TestScript::Messages().front().text.toUtf8().constData());
            return;
        }
        g_window->RollBackTheTrans();
        state.ResumeTiming();
    }
    if (!inserted || LinesOfTask() != before)
        state.SkipWithError("the articles were not inserted, or the undo did not take them back");
    state.counters["lines"] = kArticles;
}

void BM_BaselineReadShiftInsertAndWriteTheRows(benchmark::State& state) {
    const benchsupport::RawQuery insert(
        g_fileCopy,
        "INSERT INTO Minute (TaskIndex, LineNumber, Description, Reference, Familly, UserDefinedField, Supplier, "
        "Unit, Quantity, PricePerUnit, LocalDouble, SupplyKind, PriceOff, TimePerUnit, TimeKind, FreeDouble2, "
        "TimeUnit, ArticleDate, AlterDate, DatabaseSource, FreeField, IndexForWholeMinute) VALUES (?1, ?2, ?3, ?4, "
        "?5, ?6, ?7, ?8, ?9, ?10, 0, ?11, ?12, ?13, ?14, ?15, '', ?16, 46000.5, '01 - ARTICLES.ZXB', '', 0)",
        SQLITE_OPEN_READWRITE);
    if (!insert.Error().empty()) {
        static std::string error;
        error = insert.Error();
        state.SkipWithError(error.c_str());
        return;
    }
    sqlite3* db = insert.Connection();
    sqlite3_stmt* s = insert.Statement();
    sqlite3_stmt* up = nullptr;
    sqlite3_stmt* down = nullptr;
    sqlite3_prepare_v2(db, "UPDATE Minute SET LineNumber = LineNumber + 20000 WHERE TaskIndex = ?1 AND LineNumber >= ?2",
                       -1, &up, nullptr);
    sqlite3_prepare_v2(db, "UPDATE Minute SET LineNumber = LineNumber - ?2 WHERE TaskIndex = ?1 AND LineNumber >= 20000",
                       -1, &down, nullptr);
    // Runs either half of the shift. The second parameter differs: for up it is the first line to
    // move, for down the amount to subtract.
    const auto shift = [&](sqlite3_stmt* st, int a) {
        sqlite3_bind_text(st, 1, g_taskBytes.constData(), int(g_taskBytes.size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 2, a);
        const bool ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
        return ok;
    };
    sheet::Workbook& book = *g_bookCopy;
    bool stored = true;
    for (auto _ : state) {
        QFile f(g_transferNative);
        f.open(QIODevice::ReadOnly);
        QTextStream in(&f);
        QStringList values;
        // Blank lines are kept as empty values. Dropping them would displace every later value of
        // the record.
        while (!in.atEnd())
            values << in.readLine().trimmed();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        stored = shift(up, kAtLine) && shift(down, 20000 - kArticles) && stored;
        // Stops before a record that is cut short: 100 articles need 2 + 100 * 16 = 1,602 lines.
        for (int i = 0; i < kArticles && 2 + (i + 1) * kRecordLines <= values.size(); ++i) {
            const auto v = [&](int k) { return values[2 + i * kRecordLines + k].toUtf8(); };
            const QByteArray d = v(0), r = v(1), fa = v(2), u = v(3), su = v(4), un = v(5);
            sqlite3_bind_text(s, 1, g_taskBytes.constData(), int(g_taskBytes.size()), SQLITE_STATIC);
            sqlite3_bind_int(s, 2, kAtLine + i);
            sqlite3_bind_text(s, 3, d.constData(), int(d.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 4, r.constData(), int(r.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 5, fa.constData(), int(fa.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 6, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 7, su.constData(), int(su.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 8, un.constData(), int(un.size()), SQLITE_TRANSIENT);
            // The values are not bound in file order: quantity is at place 14, price at 10, supply
            // kind at 7, price off at 11 and time per unit at 8.
            sqlite3_bind_double(s, 9, v(14).toDouble());
            sqlite3_bind_double(s, 10, v(10).toDouble());
            sqlite3_bind_int(s, 11, v(7).toInt());
            sqlite3_bind_double(s, 12, v(11).toDouble());
            sqlite3_bind_double(s, 13, v(8).toDouble());
            sqlite3_bind_int(s, 14, v(9).toInt());
            sqlite3_bind_double(s, 15, v(15).toDouble());
            sqlite3_bind_double(s, 16, v(13).toDouble());
            stored = sqlite3_step(s) == SQLITE_DONE && stored;
            sqlite3_reset(s);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // Only the cost of writing cells counts here, so a column takes whichever value of the
        // record c % 16 points to, not its own field's. Column 20 takes place 4, the supplier. The
        // sheet's copy needs no restoring, as each iteration overwrites the same cells.
        for (int i = 0; i < kArticles; ++i)
            for (int c : g_columns)
                book.SetTextSRC(1, g_row + i, c, values[2 + i * kRecordLines + (c % kRecordLines)]);
        state.PauseTiming();
        // The copy back as it was.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* del = nullptr;
        sqlite3_prepare_v2(db, "DELETE FROM Minute WHERE TaskIndex = ?1 AND LineNumber >= ?2 AND LineNumber < ?3", -1,
                           &del, nullptr);
        sqlite3_bind_text(del, 1, g_taskBytes.constData(), int(g_taskBytes.size()), SQLITE_STATIC);
        sqlite3_bind_int(del, 2, kAtLine);
        sqlite3_bind_int(del, 3, kAtLine + kArticles);
        sqlite3_step(del);
        sqlite3_finalize(del);
        shift(up, kAtLine);
        shift(down, 20000 + kArticles);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
    // Only the statements prepared in this function are finalized here; s was obtained from
    // insert.
    sqlite3_finalize(up);
    sqlite3_finalize(down);
    if (!stored)
        state.SkipWithError("the baseline did not insert the lines");
    state.counters["lines"] = kArticles;
}

// The iteration count becomes part of the reported name, as "/iterations:5", so changing it means
// changing the names paired in main.
BENCHMARK(BM_Insert100ArticlesFromTheTransferFile)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineReadShiftInsertAndWriteTheRows)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return Open(); },
        {{"BM_Insert100ArticlesFromTheTransferFile/iterations:5",
          "BM_BaselineReadShiftInsertAndWriteTheRows/iterations:5"}},
        [] {
            g_bookCopy.reset();
            g_window = nullptr;
        });
}
