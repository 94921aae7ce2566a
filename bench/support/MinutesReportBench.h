#pragma once
// "Minutes seulement" on quotations of the tests' builder, shared by the benches of the report, its
// pagination and its outputs: quotations of `tasks` tasks in 20 chapters of 25 build-up lines (with
// `blocks`, one line in ten the head or a member of a block of supply kind 1, each with a free
// numeric field), and the report window the generator starts on one of them (ReportGeneratorBench)
// with a layout of 20 field columns, three kind groups when asked.
#include "bench/support/ReportGeneratorBench.h"
#include "platform/db/Collation.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "reportgen/window/ReportGen.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QFile>
#include <QString>
#include <benchmark/benchmark.h>
#include <initializer_list>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace benchsupport {

struct MinutesQuotation {
    QString path;
    int tasks = 0;
    int lines = 0;
    // With blocks: a copy of the file that a raw write-back writes into.
    QString rawCopy;
};

// The report type "Minutes seulement" among the window's report types.
constexpr int kMinutesOnlyType = 6;

// The fields the layout shows, in this order; the others keep a column of no width.
constexpr int kMinutesShown[] = {19, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 28, 36};

// One line in ten the head or a member of a block of supply kind 1, each with a free numeric
// field of 1: what the write-back changes, laid again before each timed build.
inline const char* const kMinuteBlocks =
    "UPDATE Minute SET FreeUSERNumField01 = 1, SupplyKind = 1, EncodingFreeNumField = CASE WHEN LineNumber % 20 = 1 "
    "THEN 1 WHEN LineNumber % 20 = 2 THEN 2 ELSE 0 END WHERE LineNumber > 0";

inline MinutesQuotation BuildMinutesQuotation(int tasks, bool blocks) {
    MinutesQuotation q;
    q.path = testsupport::TestQuotationFolder + QStringLiteral("Minutes%1%2.DEV").arg(tasks).arg(blocks ? "K" : "");
    testsupport::BuildQuotation(q.path, testsupport::RealisticContent({20, tasks / 20, tasks * 26}));
    q.tasks = tasks;
    q.lines = tasks * 25;
    if (!blocks)
        return q;
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(fs::ToNative(q.path)).constData(), &db) == SQLITE_OK) {
        db::detail::RegisterFunctions(db);
        sqlite3_exec(db, kMinuteBlocks, nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    q.rawCopy = fs::ToNative(q.path) + QStringLiteral(".raw");
    QFile::remove(q.rawCopy);
    QFile::copy(fs::ToNative(q.path), q.rawCopy);
    return q;
}

// The report window on the quotation (see bench_report_build), its builds minutes-only.
class MinutesReportGenerator : public ReportGeneratorBench {
public:
    MinutesReportGenerator(testsupport::ProgramUnderTest& program, const MinutesQuotation& q)
        : ReportGeneratorBench(program, q.path, kMinutesOnlyType) {}

    // The layout of 20 field columns, with three kind groups when asked.
    void SetLayout(bool kinds) {
        ReportGen& report = Window();
        for (ColumnDefinition& d : report.ColumnDefinerWorkArray)
            d.position = 0;
        int position = 0;
        for (int d : kMinutesShown) {
            report.ColumnDefinerWorkArray[size_t(d)].position = int16_t(++position);
            report.ColumnDefinerWorkArray[size_t(d)].width = 1000;
        }
        for (auto& row : report.DisplayInRowsWorkArray)
            row.fill(0);
        if (kinds) {
            report.DisplayInRowsWorkArray[0] = {1, 2, 101, 0, 0, 0, 0, 0, 0, 0};
            report.DisplayInRowsWorkArray[1] = {2, 99, 99, 0, 0, 0, 0, 0, 0, 0};
        }
    }
};

// The minutes-only report without kinds as the window shows it once loaded, then as its pages
// leave it: laid in full by the window's build (whose pass paginates the first screens), its pages
// taken out again by the window's own removal (the report as the pagination finds it), paginated
// to its end and, when asked, kept as that (`paginated`). The report sheet's formulas are its own
// unless a copy is kept: a copy shares them, and each one the pagination moves would then be
// copied first.
struct PaginatedMinutesReport {
    std::unique_ptr<MinutesReportGenerator> generator;
    std::unique_ptr<sheet::Workbook> paginated;
    int pages = 0;
    bool laid = false;

    PaginatedMinutesReport(testsupport::ProgramUnderTest& program, const MinutesQuotation& q, bool keepPaginated)
        : generator(std::make_unique<MinutesReportGenerator>(program, q)) {
        if (!*generator)
            return;
        ReportGen& g = generator->Window();
        generator->SetLayout(false);
        g.TheReportGenIsLoaded = true;
        g.Timer1_Timer();
        if (g.ReportRowCount < q.lines)
            return;
        Unpaginate();
        g.Pages().PositionPageBreaks(true, 65535, true, false);
        pages = Separators() + 1;
        if (keepPaginated)
            paginated = g.Book[1]->Clone();
        laid = !g.Pages().IsSeparatorRow(g.Book[1]->LastUsedRow(1)) && pages > 1;
    }
    explicit operator bool() const { return laid; }
    ReportGen& Window() const { return generator->Window(); }
    // The report's pages and headers taken out, as the pagination found it.
    void Unpaginate() {
        ReportGen& g = Window();
        g.Pages().RemovePageHeadersFrom(0);
        g.LastLineMade = 0;
    }
    int Separators() const {
        ReportGen& g = Window();
        int breaks = 0;
        for (int r = 1; r <= g.Book[1]->LastUsedRow(1); ++r)
            breaks += g.Pages().IsSeparatorRow(r);
        return breaks;
    }
};

// The minutes-only reports of a bench's cases, on quotations of the given task counts built once:
// one report window at a time, on the quotation of the case that runs, so that the cases of one
// size run one after the other.
class MinutesReports {
public:
    MinutesReports(testsupport::ProgramUnderTest& program, std::initializer_list<int> tasks, bool keepPaginated)
        : program_(program), keepPaginated_(keepPaginated) {
        for (int t : tasks)
            quotations_[t] = BuildMinutesQuotation(t, false);
    }
    // The report of that many tasks, nullptr (the case skipped) when it was not laid in full.
    PaginatedMinutesReport* Of(int tasks, benchmark::State& state) {
        if (tasks_ != tasks) {
            report_.reset();
            report_ = std::make_unique<PaginatedMinutesReport>(program_, quotations_[tasks], keepPaginated_);
            tasks_ = tasks;
        }
        if (*report_)
            return report_.get();
        state.SkipWithError("the minutes-only report was not laid");
        return nullptr;
    }
    void Close() {
        report_.reset();
        tasks_ = 0;
    }
    // The quotation of that many tasks, for a case that holds two reports at once after Close.
    const MinutesQuotation& Quotation(int tasks) { return quotations_[tasks]; }

private:
    testsupport::ProgramUnderTest& program_;
    bool keepPaginated_;
    std::map<int, MinutesQuotation> quotations_;
    std::unique_ptr<PaginatedMinutesReport> report_;
    int tasks_ = 0;
};

} // namespace benchsupport
