// Transferring 100 chosen articles from the article window into the open build-up sheet of a
// quotation of 100 tasks and 10,000 build-up lines: the transfer file written from the base, read
// back by the sheet, the 100 lines inserted and the sheet recalculated, inside the undo point the
// transfer opens (rolled back between iterations, with the choice made again, outside the
// measure). Against raw SQLite reading the same 100 articles by row id from the base and inserting
// the same 100 Minute rows in one transaction into a copy of the quotation's working file before
// the cursor line, the task's later lines moved on (taken out again afterwards, outside the
// measure), in the same run; and against that work with the task
// then laid again the plainest way, as the insertion must show its lines: the task's lines read
// back by one query and written into a copy of the sheet by a loop, its total row's sums and one
// recalculation.
#include "bases/articles/ListArtMatrixSelection.h"
#include "bases/articles/ListArtMatrixTransfer.h"
#include "bench/support/ArticleWindowBench.h"
#include "bench/support/BuildUpLaidBench.h"
#include "bench/support/MinuteLinesBench.h"
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "platform/ui/Events.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/QuotationBuilder.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <string>

namespace {

constexpr int kArticles = 100;
const QString kBase = QStringLiteral("Chantier.zxb");

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_quotation = nullptr;
ListArtMatrix* g_window = nullptr;
QString g_task;
QByteArray g_taskBytes;
QStringList g_bookmarks;
int g_row = 0, g_col = 0;
// The line under the cursor there, before which the lines go in.
int g_cursorLine = 0;
QByteArray g_baseNative;
QByteArray g_fileCopy;
// The open task as the sheet laid it, for the baseline that lays it again.
benchsupport::LaidTask g_laid;

int LinesOfTask() {
    const db::RecordsetPtr r = g_quotation->State().MinuteObjectDatabase->OpenRecordset(
        QStringLiteral("SELECT COUNT(*) FROM Minute WHERE TaskIndex = ?"), db::dbOpenSnapshot, {g_task});
    const int n = r->Fields(0).Value().toInt();
    r->Close();
    return n;
}

bool MakeBase() {
    std::vector<QVariantMap> articles;
    for (int i = 0; i < 1000; ++i)
        articles.push_back({{QStringLiteral("Description"), QStringLiteral("Article %1").arg(i, 4, 10, QLatin1Char('0'))},
                            {QStringLiteral("Reference"), QStringLiteral("REF-%1").arg(i)},
                            {QStringLiteral("Familly"), QStringLiteral("FAM%1").arg(i % 20)},
                            {QStringLiteral("UserDefinedField"), QStringLiteral("USR")},
                            {QStringLiteral("Supplier"), QStringLiteral("ACME")},
                            {QStringLiteral("Unit"), QStringLiteral("m2")},
                            {QStringLiteral("HardPrice"), 10.0 + i % 90},
                            {QStringLiteral("PriceOff"), 5.0},
                            {QStringLiteral("Currencies"), QStringLiteral("EUR")},
                            {QStringLiteral("WorkTime"), 0.25},
                            {QStringLiteral("KindOfWork"), 1 + i % 3},
                            {QStringLiteral("SupplyKind"), 1 + i % 5}});
    const QString path = benchsupport::MakeArticleBase(3, kBase, articles);
    g_baseNative = QFile::encodeName(fs::ToNative(path));
    return !path.isEmpty();
}

bool OpenQuotation() {
    const testsupport::QuotationContent content = testsupport::RealisticPricedContent({5, 20, 10000});
    g_quotation = benchsupport::OpenBuiltQuotation(*g_program, QStringLiteral("Moyen.DEV"), content);
    if (!g_quotation)
        return false;
    g_task = testsupport::RealisticTaskIndex(3, 10);
    g_taskBytes = g_task.toUtf8();
    const int position = benchsupport::ScreenPositionOf(content, g_task);
    if (position < 0)
        return false;
    g_quotation->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(position));
    g_quotation->MenuStrip(QStringLiteral("M"));
    ui::DoEvents();
    g_row = g_quotation->BuildUp().Book().Row();
    g_col = g_quotation->BuildUp().Book().Col();
    g_cursorLine = g_quotation->BuildUp().MRecordset->Fields(QStringLiteral("LineNumber")).asInt();
    return g_cursorLine >= 1 && benchsupport::ReadLaidTask(g_quotation->BuildUp(), g_task, g_laid);
}

// The first 100 articles of the base chosen in the window, each with quantity 2.
bool Choose() {
    for (const QString& b : g_bookmarks) {
        bool added = false;
        g_window->Selection().AddToSelection(added, b, QStringLiteral("2"));
        if (!added)
            return false;
    }
    return g_window->Selection().SelectionCount() == kArticles;
}

void BM_Transfer100ChosenArticles(benchmark::State& state) {
    const int before = LinesOfTask();
    bool inserted = true;
    for (auto _ : state) {
        state.PauseTiming();
        if (!Choose()) {
            state.SkipWithError("the articles were not chosen");
            return;
        }
        g_quotation->BuildUp().Book().SetActiveCell(g_row, g_col);
        state.ResumeTiming();
        g_window->Transfer().InsertFromMinute();
        state.PauseTiming();
        inserted = inserted && LinesOfTask() == before + kArticles;
        if (!ui::TestScript::Messages().empty()) {
            state.SkipWithError(ui::TestScript::Messages().front().text.toUtf8().constData());
            return;
        }
        g_quotation->RollBackTheTrans();
        state.ResumeTiming();
    }
    if (!inserted || LinesOfTask() != before)
        state.SkipWithError("the articles were not inserted, or the undo did not take them back");
    state.counters["lines"] = kArticles;
}

void RawRead100ArticlesAndInsert100Lines(benchmark::State& state, bool lay) {
    const benchsupport::RawQuery read(g_baseNative, "SELECT Description, Reference, Familly, UserDefinedField, "
                                                    "Supplier, Unit, HardPrice, PriceOff, WorkTime, KindOfWork, "
                                                    "SupplyKind FROM Articles WHERE \"_rid\" = ?1");
    const benchsupport::RawQuery insert(
        g_fileCopy,
        "INSERT INTO Minute (TaskIndex, LineNumber, Description, Reference, Familly, UserDefinedField, Supplier, "
        "Unit, Quantity, PricePerUnit, PriceOff, TimePerUnit, TimeKind, SupplyKind, LocalDouble, FreeDouble2, "
        "TimeUnit, ArticleDate, AlterDate, DatabaseSource, FreeField, IndexForWholeMinute) VALUES (?1, ?2, ?3, ?4, "
        "?5, ?6, ?7, ?8, 2, ?9, ?10, ?11, ?12, ?13, 0, 0, '', 46000.5, 46000.5, '03 - CHANTIER.ZXB', '', 0)",
        SQLITE_OPEN_READWRITE);
    const QByteArray laidColumns = benchsupport::LaidColumnsQuery(g_laid.laid);
    const benchsupport::RawQuery lines(g_fileCopy, laidColumns.constData());
    for (const benchsupport::RawQuery* q : {&read, &insert, &lines})
        if (!q->Error().empty()) {
            static std::string error;
            error = q->Error();
            state.SkipWithError(error.c_str());
            return;
        }
    sqlite3* db = insert.Connection();
    sqlite3_stmt* r = read.Statement();
    sqlite3_stmt* s = insert.Statement();
    bool stored = true;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        // Before the cursor line, as the insertion puts them: the task's later lines make room.
        benchsupport::ShiftTaskLines(db, g_taskBytes, g_cursorLine, kArticles);
        for (int i = 0; i < kArticles; ++i) {
            sqlite3_bind_int64(r, 1, i + 1);
            stored = sqlite3_step(r) == SQLITE_ROW && stored;
            sqlite3_bind_text(s, 1, g_taskBytes.constData(), int(g_taskBytes.size()), SQLITE_STATIC);
            sqlite3_bind_int(s, 2, g_cursorLine + i);
            for (int c = 0; c < 6; ++c)
                sqlite3_bind_text(s, 3 + c, reinterpret_cast<const char*>(sqlite3_column_text(r, c)),
                                  sqlite3_column_bytes(r, c), SQLITE_TRANSIENT);
            for (int c = 6; c < 9; ++c)
                sqlite3_bind_double(s, 3 + c, sqlite3_column_double(r, c));
            sqlite3_bind_int(s, 12, sqlite3_column_int(r, 9));
            sqlite3_bind_int(s, 13, sqlite3_column_int(r, 10));
            stored = sqlite3_step(s) == SQLITE_DONE && stored;
            sqlite3_reset(s);
            sqlite3_reset(r);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (lay)
            stored = benchsupport::LayTaskAgain(g_laid, lines.Statement(), g_laid.task.lines + kArticles) && stored;
        state.PauseTiming();
        benchsupport::TakeInsertedLinesBack(db, g_taskBytes, g_cursorLine, kArticles);
        state.ResumeTiming();
    }
    if (!stored)
        state.SkipWithError("the baseline did not read the articles, insert the lines or lay them");
    state.counters["lines"] = kArticles;
}

void BM_RawRead100ArticlesAndInsert100Lines(benchmark::State& state) {
    RawRead100ArticlesAndInsert100Lines(state, false);
}

void BM_RawRead100ArticlesInsert100LinesAndLayTheTask(benchmark::State& state) {
    RawRead100ArticlesAndInsert100Lines(state, true);
}

BENCHMARK(BM_Transfer100ChosenArticles)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead100ArticlesAndInsert100Lines)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead100ArticlesInsert100LinesAndLayTheTask)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program,
        [] {
            benchsupport::MakeBaseFolder(3, QStringLiteral("Bases"));
            IdleDisconnectDelay = 0;
            if (!MakeBase())
                return benchsupport::SetupFailed("the base was not made");
            if (!OpenQuotation())
                return benchsupport::SetupFailed("the quotation did not open on its build-up sheet");
            g_window = benchsupport::OpenArticleWindow(g_program->Main(), 3, kBase);
            if (!g_window)
                return benchsupport::SetupFailed("the window did not open");
            db::Recordset& rs = *g_window->ListArtArticleRecordset;
            rs.MoveFirst();
            for (int i = 0; i < kArticles && !rs.EOF_(); ++i, rs.MoveNext())
                g_bookmarks << rs.Bookmark();
            // The working copy as it stands, for the baseline.
            g_quotation->CommitAndBeginTrans(true, QString());
            const QString working = QFile::decodeName(benchsupport::WorkingCopyFileName());
            const QString copy = working + QStringLiteral(".baseline");
            QFile::remove(copy);
            if (!QFile::copy(working, copy))
                return benchsupport::SetupFailed("the working file was not copied");
            g_fileCopy = QFile::encodeName(copy);
            ui::TestScript::ClearLog();
            return g_bookmarks.size() == kArticles;
        },
        {{"BM_Transfer100ChosenArticles/iterations:10", "BM_RawRead100ArticlesAndInsert100Lines/iterations:10"},
         {"BM_Transfer100ChosenArticles/iterations:10",
          "BM_RawRead100ArticlesInsert100LinesAndLayTheTask/iterations:10"}},
        [] {
            if (g_window)
                g_window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            g_window = nullptr;
            g_quotation = nullptr;
        });
}
