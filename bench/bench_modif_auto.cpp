// The automatic modifications. Three requests of two conditions and one assignment each over the
// 100,000 build-up lines of the tests' builder's quotation of 2,000 tasks, against raw SQLite
// UPDATE ... WHERE statements making the same changes (and the same marks of the tasks) in one
// transaction; the same over a base of 1,000,000 articles of the tests' filler, against the raw
// UPDATE statements on the base. Each iteration runs inside a transaction rolled back at its end,
// ours and the baseline's alike, so that every iteration meets the same records. Also: the
// validation of a list of 21 requests of 256 words against tokenizing the same text in a plain
// loop; and the time from the stop to the end of a run, at either volume.
#include "bench/support/FilledArticleBase.h"
#include "bench/support/WindowBench.h"
#include "core/Globals.h"
#include "exchange/RequestInterpreter.h"
#include "exchange/RequestLanguage.h"
#include "platform/basic/Regional.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/fs/Path.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Qt gives 0 for a variable that is unset or not a number, so both cases, like a negative value,
// fall back to full volume. A scale of 10 gives 10,000 lines and 100,000 articles.
int Scale() {
    const int scale = qEnvironmentVariableIntValue("ZX6_BENCH_SCALE");
    return scale > 0 ? scale : 1;
}
const int kLines = 100000 / Scale();
const int kArticles = 1000000 / Scale();

// Statics are destroyed in reverse order, so the databases and the workspace declared below go
// before the temporary folder that holds their files. Keep g_root above them.
std::unique_ptr<testsupport::ProgramUnderTest> g_program;
std::unique_ptr<QTemporaryDir> g_root;
QString g_quotation;
QString g_base;
db::WorkspacePtr g_workspace;
db::DatabasePtr g_quotationDb;
db::DatabasePtr g_baseDb;
// The longest time seen from a stop to the return of its run, in milliseconds. The stop benchmarks
// raise these and main prints them; they stay 0 if those benchmarks do not run.
double g_stopQuotationMs = 0;
double g_stopBaseMs = 0;

// Must stay in step with kQuotationRaw, request by request. No request assigns a field that
// another one tests, so applying them line by line or statement by statement over the whole table
// changes the same records.
const char* kQuotationRequests =
    "SI [Quantité] > 5 ET [Remise] < 10 ALORS [Remise] = 10 ; "
    "SI [N°_type_de_FO] = 3 OU [Prix_unitaire] > 400 ALORS [K_négociation] = 1.2 ; "
    "SI [Fabricant] = \"S3\" ET [Temps_unitaire] > 0 ALORS [Temps_unitaire] = 0.5 ;";
const char* kQuotationRaw[] = {
    "UPDATE WordProc SET WPRDataIsWrong = -1 WHERE WPRIndex LIKE '01%'",
    "UPDATE Minute SET PriceOff = 10 WHERE LineNumber >= 1 AND IFNULL(Quantity, 0) > 5 AND IFNULL(PriceOff, 0) < 10",
    "UPDATE Minute SET CoeffOnPrice = 1.2 WHERE LineNumber >= 1 AND (IFNULL(SupplyKind, 0) = 3 OR "
    "IFNULL(PricePerUnit, 0) > 400)",
    "UPDATE Minute SET TimePerUnit = 0.5 WHERE LineNumber >= 1 AND UPPER(IFNULL(Supplier, '')) = 'S3' AND "
    "IFNULL(TimePerUnit, 0) > 0",
};
const char* kBaseRequests =
    "SI [Famille] = \"F1\" ET [Remise] < 10 ALORS [Remise] = 10 ; "
    "SI [Fabricant] = \"S3\" OU [Prix_unitaire] > 499990 ALORS [Temps_Pose] = 2 ; "
    "SI [Référence] COMMENCE_PAR \"R1\" ET [Famille] <> \"F2\" ALORS [Unité] = \"m\" ;";
// One statement per request of kBaseRequests, in the same order. UPPER on the column makes the
// text comparisons ignore case, and LIKE 'R1%' is the counterpart of COMMENCE_PAR.
const char* kBaseRaw[] = {
    "UPDATE Articles SET PriceOff = 10 WHERE UPPER(IFNULL(Familly, '')) = 'F1' AND IFNULL(PriceOff, 0) < 10",
    "UPDATE Articles SET WorkTime = 2 WHERE UPPER(IFNULL(Supplier, '')) = 'S3' OR IFNULL(HardPrice, 0) > 499990",
    "UPDATE Articles SET Unit = 'm' WHERE UPPER(IFNULL(Reference, '')) LIKE 'R1%' AND UPPER(IFNULL(Familly, '')) <> 'F2'",
};

// Turns a request text into the list the runs take, outside any timing. A refused text ends the
// process with the reason on stderr, since no run could be measured without a list.
RequestLanguage::AcceptedList Accept(RequestLanguage::Mode mode, const char* text) {
    RequestLanguage::ValidationInput in;
    in.mode = mode;
    in.scopeText = QStringLiteral("Total [Devis complet]");
    in.requestText = QString::fromUtf8(text);
    const RequestLanguage::ValidationResult r = RequestLanguage::Validate(in);
    if (!r.list) {
        std::fprintf(stderr, "refused: %s\n", r.fault ? r.fault->text.toUtf8().constData() : "?");
        std::abort();
    }
    return *r.list;
}

// A sink that asks for the stop once `after` records are done, and records when it asked.
class StopSink : public RequestInterpreter::RunSink {
public:
    // The default of -1 never asks for a stop, which is what the full runs use.
    explicit StopSink(int64_t after = -1) : after_(after) {}
    void Processed(int64_t count) override { count_ = count; }
    // Counts its own calls, not the figure given to Processed. With after_ at 50,000 the first
    // 49,999 calls answer false, and the 50,000th starts the clock and answers true. The test on
    // asked_ keeps later calls from restarting the clock, and they all go on answering true.
    bool StopAsked() override {
        ++seen_;
        if (after_ >= 0 && seen_ >= after_ && !asked_) {
            asked_ = true;
            clock_.start();
        }
        return asked_;
    }
    // The clock is read only once it has been started; before that the answer is 0.
    double SinceStopMs() const { return asked_ ? double(clock_.nsecsElapsed()) / 1e6 : 0; }

private:
    int64_t after_;
    int64_t seen_ = 0;
    int64_t count_ = 0;
    bool asked_ = false;
    QElapsedTimer clock_;
};

// Lines and tasks come from the same file here. The scope holds plain pointers, so g_quotationDb
// must stay open while it is in use. The prefix 01 matches the LIKE '01%' of the raw marks.
RequestInterpreter::QuotationScope Scope() {
    RequestInterpreter::QuotationScope scope;
    scope.lines = g_quotationDb.get();
    scope.tasks = g_quotationDb.get();
    scope.prefix = QStringLiteral("01");
    return scope;
}

// Works through a connection of its own, beside the workspace's, opened and closed outside the
// timed loop. The loop times everything from BEGIN to ROLLBACK, as the runs time BeginTrans to
// Rollback.
void RawUpdates(const QString& path, const char* const* statements, size_t count, benchmark::State& state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(fs::ToNative(path)).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        state.SkipWithError("raw open");
        return;
    }
    // A negative cache_size is counted in KiB, not pages, so this allows about 200 MB.
    sqlite3_exec(db, "PRAGMA cache_size = -200000", nullptr, nullptr, nullptr);
    for (auto _ : state) {
        // Takes the write lock at once, so no transaction of the workspace may still be open on
        // the same file.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (size_t k = 0; k < count; ++k)
            if (sqlite3_exec(db, statements[k], nullptr, nullptr, nullptr) != SQLITE_OK)
                state.SkipWithError(sqlite3_errmsg(db));
        // Without this the second iteration would have less to do: PriceOff, once set to 10, no
        // longer passes the test < 10.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

void BM_QuotationRun(benchmark::State& state) {
    const RequestLanguage::AcceptedList list = Accept(RequestLanguage::Mode::QuotationRequests, kQuotationRequests);
    int64_t processed = 0;
    for (auto _ : state) {
        g_workspace->BeginTrans();
        StopSink sink;
        processed = RequestInterpreter::RunOnQuotation(Scope(), list, sink).processed;
        g_workspace->Rollback();
    }
    state.counters["lines"] = double(processed);
}

void BM_BaselineQuotationUpdates(benchmark::State& state) {
    RawUpdates(g_quotation, kQuotationRaw, std::size(kQuotationRaw), state);
}

void BM_BaseRun(benchmark::State& state) {
    const RequestLanguage::AcceptedList list = Accept(RequestLanguage::Mode::BaseRequests, kBaseRequests);
    RequestInterpreter::BaseScope scope;
    scope.base = g_baseDb.get();
    scope.rights = QStringLiteral("RW");
    int64_t processed = 0;
    for (auto _ : state) {
        g_workspace->BeginTrans();
        StopSink sink;
        processed = RequestInterpreter::RunOnBase(scope, list, sink).processed;
        g_workspace->Rollback();
    }
    state.counters["articles"] = double(processed);
}

void BM_BaselineBaseUpdates(benchmark::State& state) {
    RawUpdates(g_base, kBaseRaw, std::size(kBaseRaw), state);
}

// 21 requests of 256 words each: four conditions on texts of 60 words between quotes.
QString LongList() {
    QString text;
    // The count per request: 1 for SI, 4 x 60 quoted words, 4 x 2 for field and operator, 4 for
    // the three ET and the ALORS, 3 for the assignment, which makes 256. The semicolon is not
    // counted.
    for (int r = 0; r < 21; ++r) {
        QString words;
        for (int k = 0; k < 60; ++k)
            words += (k ? QStringLiteral(" ") : QString()) + QStringLiteral("mot%1").arg(k);
        QString request = QStringLiteral("SI");
        for (int c = 0; c < 4; ++c)
            request += QStringLiteral(" [Description] CONTIENT \"") + words + QStringLiteral("\" ") +
                       (c < 3 ? QStringLiteral("ET") : QStringLiteral("ALORS"));
        request += QStringLiteral(" [Remise] = 5 ;\r\n");
        text += request;
    }
    return text;
}

void BM_Validation(benchmark::State& state) {
    const QString text = LongList();
    RequestLanguage::ValidationInput in;
    in.mode = RequestLanguage::Mode::QuotationRequests;
    in.scopeText = QStringLiteral("Total [Devis complet]");
    in.requestText = text;
    for (auto _ : state) {
        const RequestLanguage::ValidationResult r = RequestLanguage::Validate(in);
        if (!r.list)
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(r);
    }
}

void BM_BaselineTokenize(benchmark::State& state) {
    const QString text = LongList();
    for (auto _ : state) {
        QStringList words;
        // No quoted text here holds a semicolon, so a plain split is enough. The 21 requests give
        // 22 pieces, the last one a bare line end that yields no word.
        for (const QString& request : text.split(QLatin1Char(';'))) {
            bool quoted = false;
            qsizetype start = 0;
            // Goes one place past the end and reads a space there, so that the last word of a
            // piece is closed by the same test as the others.
            for (qsizetype k = 0; k <= request.size(); ++k) {
                const QChar c = k < request.size() ? request.at(k) : QChar(QLatin1Char(' '));
                if (c == QLatin1Char('"'))
                    quoted = !quoted;
                // Blanks between quotes do not separate, so a text of 60 words comes out as one
                // item and each request as 20 items. At the end of the piece the word is taken
                // even if a quote is still open.
                if ((c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) &&
                    (!quoted || k == request.size())) {
                    // Skips the empty stretch between two separators in a row, such as the \r and
                    // \n that begin a piece.
                    if (k > start)
                        words << request.mid(start, k - start);
                    start = k + 1;
                }
            }
        }
        benchmark::DoNotOptimize(words);
    }
}

// The stop asked half-way: the time until the run has returned unfinished.
void BM_StopQuotation(benchmark::State& state) {
    const RequestLanguage::AcceptedList list = Accept(RequestLanguage::Mode::QuotationRequests, kQuotationRequests);
    for (auto _ : state) {
        g_workspace->BeginTrans();
        StopSink sink(kLines / 2);
        const RequestInterpreter::RunResult r = RequestInterpreter::RunOnQuotation(Scope(), list, sink);
        // Read as soon as the run returns, so the rollback below is not part of this figure,
        // though it is part of the benchmark's own time. The largest of the iterations is kept.
        g_stopQuotationMs = std::max(g_stopQuotationMs, sink.SinceStopMs());
        // A run that polled the sink fewer than kLines / 2 times would finish normally and leave a
        // time of 0, which would pass for an instant stop; this reports it instead.
        if (!r.interrupted)
            state.SkipWithError("not stopped");
        g_workspace->Rollback();
    }
}

void BM_StopBase(benchmark::State& state) {
    const RequestLanguage::AcceptedList list = Accept(RequestLanguage::Mode::BaseRequests, kBaseRequests);
    RequestInterpreter::BaseScope scope;
    scope.base = g_baseDb.get();
    scope.rights = QStringLiteral("RW");
    for (auto _ : state) {
        g_workspace->BeginTrans();
        StopSink sink(kArticles / 2);
        const RequestInterpreter::RunResult r = RequestInterpreter::RunOnBase(scope, list, sink);
        g_stopBaseMs = std::max(g_stopBaseMs, sink.SinceStopMs());
        if (!r.interrupted)
            state.SkipWithError("not stopped");
        g_workspace->Rollback();
    }
}

// The iteration counts are part of the benchmark names, as in BM_QuotationRun/iterations:3.
// Changing one means changing the pairs listed in main as well.
BENCHMARK(BM_QuotationRun)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineQuotationUpdates)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaseRun)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineBaseUpdates)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Validation)->Iterations(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineTokenize)->Iterations(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StopQuotation)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StopBase)->Iterations(2)->Unit(benchmark::kMillisecond);

// Builds both files, then opens them in one workspace, whose single transaction the runs begin and
// roll back. The decimal point is set first, as the requests write 1.2 and 0.5 with a point.
bool Open() {
    basic::SetRegional(basic::RegionalSettings::English());
    DecimalSeparator = QStringLiteral(".");
    g_root = std::make_unique<QTemporaryDir>();
    const QString folder = g_root->path() + QStringLiteral("/P1");
    QDir().mkpath(folder);
    // Kept in Windows form with its closing backslash, because file names are appended to it
    // directly. RawUpdates converts the result back with fs::ToNative before SQLite opens it.
    DataPaths[1] = fs::ToWindows(folder) + QLatin1Char('\\');
    g_quotation = DataPaths[1] + QStringLiteral("Auto.DEV");
    // 25 chapters of 79 tasks make 1,975 tasks, and 2,000 with the chapters themselves.
    testsupport::BuildQuotation(g_quotation, testsupport::RealisticPricedContent({25, 79, kLines}));
    if (!benchsupport::MakeFilledArticleBase(1, QStringLiteral("Million.ZXB"), kArticles))
        return false;
    g_base = DataPaths[1] + QStringLiteral("Million.ZXB");
    g_workspace = db::DBEngine().CreateWorkspace(QStringLiteral("bench"));
    g_quotationDb = g_workspace->OpenDatabase(g_quotation);
    g_baseDb = g_workspace->OpenDatabase(g_base);
    g_quotationDb->SetCacheSize(200000);
    g_baseDb->SetCacheSize(200000);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const int status = benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, Open,
        {{"BM_QuotationRun/iterations:3", "BM_BaselineQuotationUpdates/iterations:3"},
         {"BM_BaseRun/iterations:3", "BM_BaselineBaseUpdates/iterations:3"},
         {"BM_Validation/iterations:2000", "BM_BaselineTokenize/iterations:2000"}},
        [] {
            // Both databases are let go before the workspace that opened them.
            g_quotationDb.reset();
            g_baseDb.reset();
            g_workspace.reset();
        });
    if (status == 0)
        std::printf("from the stop to the unfinished end: quotation %.1f ms, base %.1f ms (at most 200 ms)\n",
                    g_stopQuotationMs, g_stopBaseMs);
    return status;
}
