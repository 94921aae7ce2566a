// 100 chosen articles of a standard base's window added to a virtual base of 1,000,000 copies,
// which already holds a copy of each, in the real windows offscreen: the transfer file written,
// read back, each earlier copy deleted and the new one added in one transaction, the target
// showing the last one. Against one raw SQLite transaction deleting and inserting the same rows
// (the source's rows read by row id on a connection held open), in the same run.
#include "bases/articles/ListArtMatrixSelection.h"
#include "bases/articles/ListArtVirtual.h"
#include "bench/support/ArticleWindowBench.h"
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "platform/ui/TestScript.h"
#include "tests/support/ArticleBaseFiller.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace {

// Total the virtual base must hold before and after each run. MakeBases builds exactly this
// number, and the window's benchmark fails when the count has moved.
constexpr int kCopies = 1000000;
constexpr int kSourceArticles = 1000;
constexpr int kChosen = 100;
// Also the text stored in DatabaseSourceName of the seeded copies and of the baseline's new rows,
// so the file name and the rows must stay in step.
const QString kSource = QStringLiteral("Catalogue.zxb");
const QString kVirtual = QStringLiteral("Million.vdb");

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
// Both windows are set by the setup step in main and put back to null when they are closed; the
// benchmarks use them without a null check.
ListArtMatrix* g_source = nullptr;
ListArtMatrix* g_target = nullptr;
QStringList g_bookmarks;
// Row ids of the same articles as g_bookmarks, in the same order: the window is given the
// bookmarks, the baseline the row ids.
std::vector<qint64> g_rids;
QByteArray g_sourceNative, g_virtualNative;

// Counts through the target window's own database object, so writes it has not yet committed are
// counted too. The condition is pasted into the SQL as it stands, and "1" counts every row.
int64_t CopiesOf(const char* where) {
    int64_t n = 0;
    g_target->ListArtArticleObject->ReadRows(QStringLiteral("SELECT COUNT(*) FROM Articles WHERE ") +
                                                 QLatin1String(where),
                                             {}, [&](const db::RowView& row) { n = int64_t(row.Number(0)); });
    return n;
}

bool MakeBases() {
    bool failed = false;
    Temporary::CreateArticleDatabase(DataPaths[3], kSource, failed, 0, true, false, false, false, false);
    if (failed)
        return false;
    // The source must be filled before the virtual base, which takes its last 1,000 copies from
    // it.
    testsupport::FillArticles(DataPaths[3] + kSource, kSourceArticles);
    Temporary::CreateArticleDatabase(DataPaths[4], kVirtual, failed, 0, true, false, true, false, false);
    if (failed)
        return false;
    // The copies of other articles (the generated twin of a source article left out), then one
    // copy of each article of the source.
    testsupport::FillArticles(DataPaths[4] + kVirtual, kCopies - kSourceArticles + 1);
    g_sourceNative = QFile::encodeName(fs::ToNative(DataPaths[3] + kSource));
    g_virtualNative = QFile::encodeName(fs::ToNative(DataPaths[4] + kVirtual));
    db::DatabasePtr v = db::DBEngine().DefaultWorkspace()->OpenDatabase(DataPaths[4] + kVirtual);
    db::AttachmentPtr source = v->Attach(DataPaths[3] + kSource, QStringLiteral("source"));
    // Twins are matched on Description and Reference. This has to run before the insertion below,
    // whose rows would match the same join and be deleted. With 999,001 generated rows, one twin
    // removed and 1,000 copies inserted, the base holds 1,000,000.
    v->Execute(QStringLiteral("DELETE FROM main.Articles WHERE _rid IN (SELECT c._rid FROM source.Articles s JOIN "
                              "main.Articles c ON c.Description = s.Description AND c.Reference = s.Reference)"));
    // The price is one above the source's, and AlterDate is left out of the columns because the
    // benchmark later counts the rows that have it as the ones added.
    v->Execute(QStringLiteral("INSERT INTO main.Articles (Description, Reference, Familly, UserDefinedField, Supplier, "
                              "Unit, Currencies, HardPrice, DatabaseSourcePath, DatabaseSourceName) SELECT "
                              "Description, Reference, Familly, UserDefinedField, Supplier, Unit, Currencies, "
                              "HardPrice + 1, 3, ? FROM source.Articles"),
               {kSource});
    // The attachment is let go while the database it belongs to is still open.
    source.reset();
    v->Close();
    return true;
}

// Stops at the first article refused and leaves the earlier ones selected; the caller then gives
// up the benchmark.
bool Choose() {
    for (const QString& b : g_bookmarks) {
        bool added = false;
        g_source->Selection().AddToSelection(added, b, QStringLiteral("1"));
        if (!added)
            return false;
    }
    return true;
}

void BM_Add100ArticlesToAMillionCopies(benchmark::State& state) {
    int id = g_target->MyID;
    for (auto _ : state) {
        state.PauseTiming();
        // Emptied first, so that a message found after the insertion can only come from this
        // iteration.
        ui::TestScript::ClearLog();
        if (!Choose()) {
            state.SkipWithError("the articles were not chosen");
            return;
        }
        state.ResumeTiming();
        // The source window does the work and finds its target by the id alone. This call is the
        // only thing timed.
        g_source->Virtual().InsertArticlesInVirtual(id);
        state.PauseTiming();
        // A message shown by the program counts as a failure. SkipWithError does not leave the
        // function, hence the return.
        if (!ui::TestScript::Messages().empty()) {
            state.SkipWithError(ui::TestScript::Messages().front().text.toUtf8().constData());
            return;
        }
        // The timer must be running when the body ends, since both the next PauseTiming and the
        // end of the loop stop it.
        state.ResumeTiming();
    }
    // Each iteration replaces the same 100 articles, so five iterations still leave 100 dated
    // rows. Had the earlier copies not been deleted, there would be 1,000,500 rows.
    const int64_t copies = CopiesOf("1"), added = CopiesOf("AlterDate IS NOT NULL");
    if (copies != kCopies || added != kChosen) {
        // Static, so that the pointer handed to SkipWithError stays valid after the function
        // returns.
        static std::string error;
        error = "the copies were not replaced one for one: " + std::to_string(copies) + " copies, " +
                std::to_string(added) + " added";
        state.SkipWithError(error.c_str());
    }
    state.counters["articles"] = kChosen;
}

void BM_BaselineRawDeleteAndInsert(benchmark::State& state) {
    const benchsupport::RawQuery read(g_sourceNative, "SELECT Description, Reference, Familly, UserDefinedField, "
                                                      "Supplier, Unit, Currencies, HardPrice FROM Articles WHERE "
                                                      "_rid = ?1");
    // IFNULL lets a copy whose UserDefinedField is NULL match an empty text read from the source.
    const benchsupport::RawQuery erase(g_virtualNative,
                                       "DELETE FROM Articles WHERE Description = ?1 AND Reference = ?2 AND "
                                       "Familly = ?3 AND IFNULL(UserDefinedField, '') = ?4 AND Supplier = ?5",
                                       SQLITE_OPEN_READWRITE);
    for (const benchsupport::RawQuery* q : {&read, &erase})
        if (benchsupport::SkippedFor(*q, state))
            return;
    // The insertion on the deletion's connection, in its transaction.
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(erase.Connection(),
                       "INSERT INTO Articles (Description, Reference, Familly, UserDefinedField, Supplier, Unit, "
                       "Currencies, HardPrice, AlterDate, DatabaseSourcePath, DatabaseSourceName) VALUES (?1, ?2, ?3, "
                       "?4, ?5, ?6, ?7, ?8, 46000.5, 3, ?9)",
                       -1, &insert, nullptr);
    // Declared after the deletion's query, so it is destroyed first and the statement is finalized
    // before its connection goes.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> finalized(insert, sqlite3_finalize);
    // The window's pending writes committed, so that the baseline's connection may write the file.
    const db::WorkspacePtr ws = db::DBEngine().DefaultWorkspace();
    // SQLite allows one writer per file at a time: a write transaction left open by the window
    // would keep the raw deletions from running.
    ws->BeginTrans();
    g_target->ListArtArticleObject->ReadRows(QStringLiteral("SELECT 1"), {}, [](const db::RowView&) {});
    ws->CommitTrans();
    // False from the start if the insertion could not be prepared, and it can never turn true
    // again.
    bool written = insert != nullptr;
    const QByteArray source = kSource.toUtf8();
    int replaced = 0;
    for (auto _ : state) {
        // Restarted each time, so the check after the loop sees the last iteration's count, 100
        // and not 500.
        replaced = 0;
        sqlite3_exec(erase.Connection(), "BEGIN", nullptr, nullptr, nullptr);
        for (const qint64 rid : g_rids) {
            sqlite3_stmt* r = read.Statement();
            sqlite3_bind_int64(r, 1, rid);
            // A missing source row ends the pass early; the count then falls short of 100 and is
            // reported.
            if (sqlite3_step(r) != SQLITE_ROW)
                break;
            sqlite3_stmt* e = erase.Statement();
            // Columns 0 to 4 go to ?1 to ?5. SQLITE_STATIC makes no copy: the texts belong to the
            // source's current row, which is therefore reset only after both statements have run.
            for (int c = 0; c < 5; ++c)
                sqlite3_bind_text(e, c + 1, reinterpret_cast<const char*>(sqlite3_column_text(r, c)),
                                  sqlite3_column_bytes(r, c), SQLITE_STATIC);
            // The step stands on the left of the && so that it still runs after an earlier
            // failure.
            written = sqlite3_step(e) == SQLITE_DONE && written;
            // Read before the insertion, which would overwrite the connection's change count.
            replaced += sqlite3_changes(erase.Connection());
            sqlite3_reset(e);
            sqlite3_stmt* i = insert;
            for (int c = 0; c < 7; ++c)
                sqlite3_bind_text(i, c + 1, reinterpret_cast<const char*>(sqlite3_column_text(r, c)),
                                  sqlite3_column_bytes(r, c), SQLITE_STATIC);
            // Bound as a number, unlike the seven text columns before it.
            sqlite3_bind_double(i, 8, sqlite3_column_double(r, 7));
            sqlite3_bind_text(i, 9, source.constData(), int(source.size()), SQLITE_STATIC);
            written = sqlite3_step(i) == SQLITE_DONE && written;
            sqlite3_reset(i);
            sqlite3_reset(r);
        }
        sqlite3_exec(erase.Connection(), "COMMIT", nullptr, nullptr, nullptr);
    }
    if (!written || replaced != kChosen) {
        static std::string error;
        error = "the baseline did not replace one copy of each article: " + std::to_string(replaced);
        state.SkipWithError(error.c_str());
    }
    state.counters["articles"] = kChosen;
}

// The fixed count adds "/iterations:5" to the benchmark's name, and the pair given in main must
// spell it the same way.
BENCHMARK(BM_Add100ArticlesToAMillionCopies)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawDeleteAndInsert)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program,
        [] {
            benchsupport::MakeBaseFolder(3, QStringLiteral("Sources"));
            benchsupport::MakeBaseFolder(4, QStringLiteral("Virtuelles"));
            IdleDisconnectDelay = 0;
            if (!MakeBases())
                return benchsupport::SetupFailed("the bases were not made");
            g_target = benchsupport::OpenArticleWindow(g_program->Main(), 4, kVirtual);
            g_source = benchsupport::OpenArticleWindow(g_program->Main(), 3, kSource);
            if (!g_target || !g_source)
                return benchsupport::SetupFailed("the windows did not open");
            db::Recordset& rs = *g_source->ListArtArticleRecordset;
            rs.MoveFirst();
            for (int i = 0; i < kChosen && !rs.EOF_(); ++i, rs.MoveNext()) {
                g_bookmarks << rs.Bookmark();
                // The row id is what follows the first colon: "x:57" gives 57. Without a colon,
                // indexOf returns -1 and the whole text is converted.
                g_rids.push_back(g_bookmarks.last().mid(g_bookmarks.last().indexOf(QLatin1Char(':')) + 1).toLongLong());
            }
            ui::TestScript::ClearLog();
            // Fewer than 100 articles in the recordset make the setup fail.
            return g_bookmarks.size() == kChosen;
        },
        {{"BM_Add100ArticlesToAMillionCopies/iterations:5", "BM_BaselineRawDeleteAndInsert/iterations:5"}},
        [] {
            // Either window may be null here if the setup stopped early.
            for (ListArtMatrix* w : {g_source, g_target})
                if (w)
                    w->close();
            // Deferred deletions normally wait for an event loop, so they are carried out here by
            // hand.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            g_source = g_target = nullptr;
        });
}
