// "Minutes seulement" built by the engine's minutes area, without the window's driver around it, on
// quotations of 1,000 and 2,000 tasks of 25 build-up lines (about 31,000 and 62,000 report rows;
// 2,000 tasks of 50 lines would pass the sheet's 65,536 rows), with a layout of 20 field columns;
// the same with 3 kind groups and a tenth of the lines heads or members of a block, their free
// numeric fields written back; against a baseline in the same run: one raw SQLite query returning
// the same lines in task and line order, written cell by cell (20 values a row) into a plain sheet
// with one fill per task. The kinds case must commit its write-back task by task, which the report
// without kinds does not: its baseline is that report followed by the same write-back done raw,
// committed at the same points (RawWriteBack). Also the first display while the window loads, in the real window
// offscreen, on 200 and 2,000 tasks. The report window is the one the generator starts on a
// quotation opened in its window and handed over by that window. ZX6_BENCH_REPORT_DUMP=FILE writes
// the reports of 2,000 tasks cell by cell into FILE and FILE.kinds, and the fields the write-back
// writes, line by line, into FILE.minute, to compare two builds.
#include "bench/support/MinutesReportBench.h"
#include "bench/support/RatioReporter.h"
#include "bench/support/ReportDump.h"
#include "bench/support/ReportGeneratorBench.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/db/Collation.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/TestScript.h"
#include "printing/ReportHandOver.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/ReportHandOverWriter.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/engine/minutes/ReportMinutes.h"
#include "reportgen/window/ReportGen.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;

using Quotation = benchsupport::MinutesQuotation;
using benchsupport::kMinuteBlocks;
std::map<std::pair<int, bool>, Quotation> g_quotations;

void Build(int tasks, bool blocks) {
    g_quotations[{tasks, blocks}] = benchsupport::BuildMinutesQuotation(tasks, blocks);
}

// The write-back of the kinds case done the plainest way, on a copy of its quotation with the
// file's own settings (a rollback journal deleted at each commit, full syncs): the heads and
// members read in one query, each head's free field summed with its members' in memory, then one
// transaction per task, committed one by one as the report commits them, writing the same rows
// (the head's sum, the members' zeros) through one prepared statement.
class RawWriteBack {
public:
    explicit RawWriteBack(const QString& file) {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return;
        db::detail::RegisterFunctions(db_);
        ok_ = sqlite3_exec(db_, "PRAGMA synchronous=FULL; PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) ==
                  SQLITE_OK &&
              sqlite3_prepare_v2(db_,
                                 "SELECT TaskIndex, LineNumber, EncodingFreeNumField, FreeUSERNumField01 FROM Minute "
                                 "WHERE LineNumber > 0 AND EncodingFreeNumField IN (1, 2) ORDER BY TaskIndex, LineNumber",
                                 -1, &read_, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db_, "UPDATE Minute SET FreeUSERNumField01 = ?1 WHERE TaskIndex = ?2 AND LineNumber = ?3",
                                 -1, &write_, nullptr) == SQLITE_OK;
    }
    ~RawWriteBack() {
        sqlite3_finalize(read_);
        sqlite3_finalize(write_);
        sqlite3_close(db_);
    }
    bool Ok() const { return ok_; }
    // The blocks laid again, as the timed builds lay them.
    void Reset() { sqlite3_exec(db_, kMinuteBlocks, nullptr, nullptr, nullptr); }
    // The rows written.
    int Run() {
        struct Row {
            QByteArray task;
            int line;
            double value;
        };
        std::vector<Row> rows;
        int head = -1;
        while (sqlite3_step(read_) == SQLITE_ROW) {
            const QByteArray task(reinterpret_cast<const char*>(sqlite3_column_text(read_, 0)));
            const int line = sqlite3_column_int(read_, 1);
            const double value = sqlite3_column_double(read_, 3);
            if (sqlite3_column_int(read_, 2) == 1) {
                head = int(rows.size());
                rows.push_back({task, line, value});
            } else if (head >= 0 && rows[size_t(head)].task == task) {
                rows[size_t(head)].value += value;
                rows.push_back({task, line, 0});
            }
        }
        sqlite3_reset(read_);
        int written = 0;
        for (size_t i = 0; i < rows.size();) {
            sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
            const QByteArray& task = rows[i].task;
            for (; i < rows.size() && rows[i].task == task; ++i) {
                sqlite3_bind_double(write_, 1, rows[i].value);
                sqlite3_bind_text(write_, 2, task.constData(), int(task.size()), SQLITE_STATIC);
                sqlite3_bind_int(write_, 3, rows[i].line);
                written += sqlite3_step(write_) == SQLITE_DONE ? sqlite3_changes(db_) : 0;
                sqlite3_reset(write_);
            }
            if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
                return -1;
        }
        return written;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* read_ = nullptr;
    sqlite3_stmt* write_ = nullptr;
    bool ok_ = false;
};

using Generator = benchsupport::MinutesReportGenerator;

// The fields the write-back writes, of every line of the working copy, one line each.
void DumpWrittenBack(db::Database& file, const QString& path) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QString fields = QStringLiteral("TaskIndex, LineNumber, EncodingFreeNumField");
    for (int f = FirstFreeMinuteField; f < MinuteFieldCount; ++f)
        fields += QStringLiteral(", ") + MinuteFieldCatalogue[size_t(f)].FieldName;
    file.ReadRows(QStringLiteral("SELECT %1 FROM Minute ORDER BY TaskIndex, LineNumber").arg(fields), {},
                  [&](const db::RowView& row) {
                      QByteArray line = row.Text(0).toUtf8();
                      for (int c = 1; c < MinuteFieldCount - FirstFreeMinuteField + 3; ++c)
                          line += ' ' + (row.IsNull(c) ? QByteArray("null") : QByteArray::number(row.Number(c), 'g', 17));
                      out.write(line + '\n');
                  });
}

class MinutesCase : public benchmark::Fixture {
public:
    void SetUp(benchmark::State& state) override {
        quotation = &g_quotations[{int(state.range(0)), state.range(1) != 0}];
        generator = std::make_unique<Generator>(*g_program, *quotation);
    }
    void TearDown(benchmark::State&) override { generator.reset(); }
    const Quotation* quotation = nullptr;
    std::unique_ptr<Generator> generator;
};

// Arguments: tasks, blocks (the quotation with heads and members, laid with kinds as columns).
BENCHMARK_DEFINE_F(MinutesCase, BM_MinutesReport)(benchmark::State& state) {
    Generator& g = *generator;
    if (!g) {
        state.SkipWithError("the report window did not start on the quotation");
        return;
    }
    const bool kinds = state.range(1) != 0;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g.SetLayout(kinds);
        if (kinds) {
            // Committed before the clock runs, as the baseline's raw reset is: left in the
            // connection's open batch, its ~480 pages would be synced by the first task's
            // transaction inside the timed build.
            TheWorkspace->BeginTrans();
            g->QuotationDatabase->Execute(QString::fromLatin1(kMinuteBlocks));
            TheWorkspace->CommitTrans();
        }
        g->TheReportGenIsLoaded = true;
        state.ResumeTiming();
        g->Engine().Minutes().BuildMinutesReport();
        rows = g->ReportRowCount;
    }
    if (rows < quotation->lines || (kinds && !g->TypesShownAsColumns))
        state.SkipWithError("the report was not laid in full");
    state.counters["report_rows"] = rows;
    const QString dump = qEnvironmentVariable("ZX6_BENCH_REPORT_DUMP");
    if (!dump.isEmpty() && quotation->tasks == 2000) {
        benchsupport::DumpReport(*g->Book[1], dump + (kinds ? QStringLiteral(".kinds") : QString()));
        if (kinds)
            DumpWrittenBack(*g->QuotationDatabase, dump + QStringLiteral(".minute"));
    }
}

// The baseline of the kinds case: the report without kinds on the same quotation, then the
// write-back that the kinds case must make, done raw (RawWriteBack).
BENCHMARK_DEFINE_F(MinutesCase, BM_ReportAndRawWriteBack)(benchmark::State& state) {
    Generator& g = *generator;
    RawWriteBack raw(quotation->rawCopy);
    if (!g || !raw.Ok()) {
        state.SkipWithError("the report window or the raw copy did not open");
        return;
    }
    int rows = 0;
    int written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g.SetLayout(false);
        raw.Reset();
        g->TheReportGenIsLoaded = true;
        state.ResumeTiming();
        g->Engine().Minutes().BuildMinutesReport();
        written = raw.Run();
        rows = g->ReportRowCount;
    }
    // Two heads and two members in each task of 25 lines.
    if (rows < quotation->lines || written < quotation->tasks * 4)
        state.SkipWithError("the report or the write-back was not made in full");
    state.counters["rows_written"] = written;
}

// The build the window makes while it loads: the first screens only.
BENCHMARK_DEFINE_F(MinutesCase, BM_FirstDisplay)(benchmark::State& state) {
    Generator& g = *generator;
    if (!g) {
        state.SkipWithError("the report window did not start on the quotation");
        return;
    }
    for (auto _ : state) {
        g->TheReportGenIsLoaded = false;
        g->Timer1_Timer();
    }
    if (!g->ShouldRepaginate)
        state.SkipWithError("the first display was not partial");
}

// The same lines from one raw query, 20 values a row into a plain sheet, one fill per task.
void BM_RawQueryIntoSheet(benchmark::State& state) {
    const Quotation& q = g_quotations[{int(state.range(0)), false}];
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(fs::ToNative(q.path)).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        state.SkipWithError("the quotation's file did not open");
        sqlite3_close(db);
        return;
    }
    db::detail::RegisterFunctions(db);
    sqlite3_stmt* s = nullptr;
    const char* sql = "SELECT TaskIndex, Reference, Description, Unit, Quantity, PricePerUnit, LocalDouble, SupplyKind, "
                      "PriceOff, CoeffOnPrice, TotalSupply, TimePerUnit, TimeUnit, TimeKind, CoeffOnTime, TotalTime, "
                      "TotalAmountForTime, TotalCost, Supplier, LineSellingPrice, FreeUSERNumField01 FROM Minute WHERE "
                      "LineNumber > 0 ORDER BY TaskIndex, LineNumber";
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    int rows = 0;
    for (auto _ : state) {
        sheet::Workbook book;
        int row = 3;
        QString task;
        int first = 0;
        const auto fill = [&] {
            if (first > 0)
                book.Formats().FormatRange(1, sheet::Range{first, 1, row, 24}, [](sheet::CellFormat& f) {
                    f.fill.pattern = 1;
                    f.fill.foreground.value = 0xC0DFFF;
                });
        };
        while (sqlite3_step(s) == SQLITE_ROW) {
            const QString index = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            if (index != task) {
                fill();
                task = index;
                row += 4;
                first = row;
            }
            ++row;
            for (int c = 1; c < 21; ++c) {
                if (c == 1 || c == 2 || c == 3 || c == 12 || c == 18)
                    book.SetTextSRC(1, row, c + 3, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c))));
                else
                    book.SetNumberSRC(1, row, c + 3, sqlite3_column_double(s, c));
            }
        }
        fill();
        sqlite3_reset(s);
        rows = row;
        benchmark::DoNotOptimize(book.LastDataRow(1));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    if (rows < q.lines)
        state.SkipWithError("the query did not return every line");
}

BENCHMARK_REGISTER_F(MinutesCase, BM_MinutesReport)
    ->Args({1000, 0})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_REGISTER_F(MinutesCase, BM_ReportAndRawWriteBack)->Args({2000, 1})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawQueryIntoSheet)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_REGISTER_F(MinutesCase, BM_FirstDisplay)->Args({200, 0})->Args({2000, 0})->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::TestScript::Install();
    g_program = std::make_unique<testsupport::ProgramUnderTest>();
    for (const auto& [tasks, blocks] : {std::pair{200, false}, std::pair{1000, false}, std::pair{2000, false}, std::pair{2000, true}})
        Build(tasks, blocks);
    // The kinds case and its baseline each sync 2,000 commits, whose cost follows the load of the
    // disk from one minute to the next: their repetitions are interleaved, so that both are timed
    // over the same stretch, unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    static char interleaved[] = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(), [](const char* a) { return std::strstr(a, "random_interleaving"); }))
        args.insert(args.begin() + 1, interleaved);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string m = "MinutesCase/BM_MinutesReport/";
    reporter.PrintRatio(m + "2000/0/iterations:3", m + "1000/0/iterations:3");
    reporter.PrintRatio(m + "2000/0/iterations:3", "BM_RawQueryIntoSheet/2000/iterations:3");
    reporter.PrintRatio(m + "2000/1/iterations:3", "MinutesCase/BM_ReportAndRawWriteBack/2000/1/iterations:3");
    reporter.PrintRatio(m + "2000/1/iterations:3", m + "2000/0/iterations:3");
    reporter.PrintRatio("MinutesCase/BM_FirstDisplay/2000/0/iterations:5", "MinutesCase/BM_FirstDisplay/200/0/iterations:5");
    g_program.reset();
    return 0;
}
