// The report edits on the 2,000-task, 100,000-line quotation of the tests' builder (200 chapters
// of 10 tasks), in the report window the generator starts on it: "Bordereau sans minutes" with
// its 200 chapters folded and with amounts in words under every amount, each against the same
// report without folds and without words measured in the same run (the words also, for the
// record, against that report followed by the same words laid the plainest way); and the branch picker's tree
// of the 2,000 tasks filled, against one raw SQLite query of the same task fields in screen
// order made into a plain tree widget (and, for the record, read into texts alone).
// On "Bordereau avec minutes" of 2,000 tasks and 50,000 build-up lines (the most the sheet holds
// once expanded; about 1,000 pages): "Appliquer" answered Yes with every break kept, a tenth of
// them manual, its replay after the rebuild against the automatic pagination of the same rebuilt
// report from the top; and a manual break placed on page 500, and an automatic one dragged up
// there, each against the pagination pass from that page's break without them.
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/RatioReporter.h"
#include "bench/support/ReportDump.h"
#include "bench/support/ReportGeneratorBench.h"
#include "core/AmountInWords.h"
#include "core/Globals.h"
#include "core/SelectTreeIndex.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/controls/TreeView.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ReportGen.h"
#include "reportgen/window/SelectTree.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QApplication>
#include <QFile>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
QString g_path;
QString g_minutesPath;
constexpr int kChapters = 200;
constexpr int kTasksPerChapter = 10;

// What the timed build lays besides the plain bill.
enum Edit { None = 0, Folds = 1, Words = 2 };

class EditsCase : public benchmark::Fixture {
public:
    void SetUp(benchmark::State&) override {
        // Priced, so that the words spell the bill's own amounts (unpriced, every task reads "#N/A").
        generator = std::make_unique<benchsupport::ReportGeneratorBench>(*g_program, g_path, 1, true);
        if (!*generator)
            for (const QString& line : ui::TestScript::DescribeLog())
                fprintf(stderr, "%s\n", qPrintable(line));
    }
    void TearDown(benchmark::State&) override { generator.reset(); }
    // The fold marks of every chapter, or none, in this run's marks and the profile's.
    void MarkChapters(bool folded) {
        ReportGen& g = generator->Window();
        sheet::Workbook& bill = *g.Book[3];
        for (int r = 3; !bill.TextSRC(1, r, 10).isEmpty(); ++r) {
            const bool chapter = bill.NumberSRC(1, r, 253) == 0 && bill.TextSRC(1, r, 10).mid(4, 2) == QLatin1String("00") &&
                                 bill.TextSRC(1, r, 10).mid(2, 2) != QLatin1String("00");
            const QString mark = folded && chapter ? QStringLiteral("COLLAPSED") : QString();
            bill.SetTextSRC(1, r, 256, mark);
            g.Book[2]->SetTextSRC(2, r, 256, mark);
        }
        g.KeepFoldState = folded;
    }
    std::unique_ptr<benchsupport::ReportGeneratorBench> generator;
};

BENCHMARK_DEFINE_F(EditsCase, BM_BillWithoutMinutes)(benchmark::State& state) {
    if (!*generator) {
        state.SkipWithError("the report window did not start on the quotation");
        return;
    }
    ReportGen& g = generator->Window();
    const int edit = int(state.range(0));
    g.Book[2]->SetNumberSRC(2, 86, 1, edit == Words ? 5 : 0);
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MarkChapters(edit == Folds);
        state.ResumeTiming();
        g.Timer1_Timer();
        rows = g.Book[1]->LastDataRow(1);
    }
    state.counters["report_rows"] = rows;
    if (edit == Folds && rows > 2 * kChapters + 100)
        state.SkipWithError("the chapters were not folded");
    if (edit == Words && g.ReportedCurLetterMode != 5)
        state.SkipWithError("the words were not laid");
    // The report with its words, cell by cell, to compare two builds of the program.
    const QString dump = qEnvironmentVariable("ZX6_BENCH_REPORT_DUMP");
    if (!dump.isEmpty() && edit == Words)
        benchsupport::DumpReport(*g.Book[1], dump);
}

// The report without words, then the same words laid the plainest fast way: the priced tasks
// from one raw query with the connection held open, two rows opened under each priced line and
// each sub-total in one call, each amount spelled and written under it, the words' font set over
// all of them at once.
BENCHMARK_DEFINE_F(EditsCase, BM_BillThenPlainWords)(benchmark::State& state) {
    if (!*generator) {
        state.SkipWithError("the report window did not start on the quotation");
        return;
    }
    const benchsupport::RawQuery query(QFile::encodeName(fs::ToNative(g_path)),
                                       "SELECT WPRIndex FROM WordProc WHERE WPRIsAMinute <> 0");
    if (benchsupport::SkippedFor(query, state))
        return;
    ReportGen& g = generator->Window();
    g.Book[2]->SetNumberSRC(2, 86, 1, 0);
    const QString subTotal = QStringLiteral("Sous total poste :");
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MarkChapters(false);
        state.ResumeTiming();
        g.Timer1_Timer();
        sheet::Workbook& report = *g.Book[1];
        QSet<QString> priced;
        sqlite3_stmt* s = query.Statement();
        while (sqlite3_step(s) == SQLITE_ROW)
            priced.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))));
        sqlite3_reset(s);
        std::vector<std::pair<int, int>> blocks;
        std::vector<QString> words;
        const int last = report.LastDataRow(1);
        for (int r = 3; r <= last; ++r) {
            if (!priced.contains(report.TextSRC(1, r, 110)) && !report.TextSRC(1, r, 2).startsWith(subTotal))
                continue;
            blocks.emplace_back(r + 1, 2);
            words.push_back(report.TextSRC(1, r, 3) + QStringLiteral(" : ") +
                            CommonCreateDev::AmountInWords(report.NumberSRC(1, r, 9), g.ReportedLanguageOfLetters,
                                                           g.ReportedMultipleCur, int16_t(g.ReportedGenreWord),
                                                           g.ReportedSingleCur, g.ReportedSingleCent,
                                                           g.ReportedMultipleCent));
        }
        report.Ranges().InsertRows(1, blocks);
        std::vector<sheet::Range> cells;
        for (size_t k = 0; k < blocks.size(); ++k) {
            const int row = blocks[k].first + 2 * int(k) + 1;
            report.SetTextSRC(1, row, 2, words[k]);
            cells.push_back(sheet::Range{row, 2, row, 2});
        }
        if (!cells.empty()) {
            report.Selections().SetSelection(cells, 1);
            report.Formats().SetFont(HandOver.NTpName, HandOver.NTpSize, 0, 1, 0, 0, 0, 0, 0);
        }
        rows = report.LastDataRow(1);
    }
    state.counters["report_rows"] = rows;
    if (rows < 4 * kChapters * kTasksPerChapter)
        state.SkipWithError("the words were not laid");
}

BENCHMARK_DEFINE_F(EditsCase, BM_SelectTreeFilled)(benchmark::State& state) {
    if (!*generator) {
        state.SkipWithError("the report window did not start on the quotation");
        return;
    }
    ReportSelectTree picker(generator->Window());
    for (auto _ : state)
        picker.Timer1_Timer();
    state.counters["nodes"] = picker.TreeView1->Count();
    if (picker.TreeView1->Count() < kChapters * (kTasksPerChapter + 1))
        state.SkipWithError("the tree was not filled");
}

// The task fields the picker reads, in screen order.
constexpr const char* kTaskFieldsQuery =
    "SELECT WPRPosOnScreen, WPRThirdLines, WPRLabel, WPRIndex, WPRIsAnOption, WPRForcedMode, "
    "WPRByTotal FROM WordProc WHERE WPRPosOnScreen < 20000 ORDER BY WPRPosOnScreen LIMIT 20000";

QString ColumnText(sqlite3_stmt* s, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, column)));
}

// A node's text: the label and the designation in brackets.
QString NodeText(sqlite3_stmt* s) {
    return ColumnText(s, 2) + QStringLiteral(" [") + ColumnText(s, 1) + QStringLiteral("]");
}

void BM_RawTaskFieldsInScreenOrder(benchmark::State& state) {
    const benchsupport::RawQuery query(QFile::encodeName(fs::ToNative(g_path)), kTaskFieldsQuery);
    if (benchsupport::SkippedFor(query, state))
        return;
    sqlite3_stmt* s = query.Statement();
    int rows = 0;
    for (auto _ : state) {
        QStringList texts;
        while (sqlite3_step(s) == SQLITE_ROW) {
            texts << NodeText(s) << ColumnText(s, 3);
            benchmark::DoNotOptimize(sqlite3_column_int(s, 4) + sqlite3_column_int(s, 5) + sqlite3_column_int(s, 6));
        }
        sqlite3_reset(s);
        rows = int(texts.size() / 2);
        benchmark::DoNotOptimize(texts);
    }
    if (rows < kChapters * (kTasksPerChapter + 1))
        state.SkipWithError("the query did not return every task");
}

// The same query's rows made into a plain tree widget the plainest fast way: one item a task with
// its text and picture, under the last task of the level above, the roots handed over at once,
// then every branch opened.
void BM_RawTaskTreeFilled(benchmark::State& state) {
    const benchsupport::RawQuery query(QFile::encodeName(fs::ToNative(g_path)), kTaskFieldsQuery);
    if (benchsupport::SkippedFor(query, state))
        return;
    sqlite3_stmt* s = query.Statement();
    QTreeWidget tree;
    tree.setHeaderHidden(true);
    tree.setUniformRowHeights(true);
    QPixmap leafPicture(16, 16);
    leafPicture.fill(Qt::white);
    QPixmap branchPicture(16, 16);
    branchPicture.fill(Qt::yellow);
    const QIcon leaf(leafPicture);
    const QIcon branch(branchPicture);
    int nodes = 0;
    for (auto _ : state) {
        tree.setUpdatesEnabled(false);
        tree.clear();
        QList<QTreeWidgetItem*> roots;
        std::array<QTreeWidgetItem*, 9> lastOfDepth{};
        while (sqlite3_step(s) == SQLITE_ROW) {
            const int depth = std::clamp(int(SelectTreeIndex::GetIndexDepth(ColumnText(s, 3))), 1, 8);
            benchmark::DoNotOptimize(sqlite3_column_int(s, 4) + sqlite3_column_int(s, 5) + sqlite3_column_int(s, 6));
            auto* item = new QTreeWidgetItem(QStringList{NodeText(s)});
            item->setIcon(0, leaf);
            QTreeWidgetItem* parent = depth > 1 ? lastOfDepth[size_t(depth - 1)] : nullptr;
            if (parent) {
                parent->addChild(item);
                parent->setIcon(0, branch);
            } else {
                roots << item;
            }
            lastOfDepth[size_t(depth)] = item;
        }
        sqlite3_reset(s);
        tree.addTopLevelItems(roots);
        tree.expandAll();
        tree.setUpdatesEnabled(true);
        nodes = 0;
        for (QTreeWidgetItemIterator it(&tree); *it; ++it)
            ++nodes;
    }
    state.counters["nodes"] = nodes;
    if (nodes < kChapters * (kTasksPerChapter + 1))
        state.SkipWithError("the tree was not filled");
}

// What the pagination of the report window leaves besides the report sheet.
struct PagesState {
    int32_t lastLineMade = 0, lastHeaderRow = 0, optionsAreaRow = 0, optionsTitleRow = 0, reportRows = 0;
    int64_t pageHeight = 0;
};

// The report of build-up sheets paginated to its end, shared by its cases (its build is long),
// with the pages state the edits change, to start each timed edit from the same report.
class MinutesCase : public benchmark::Fixture {
public:
    static constexpr int kPage = 500;
    void SetUp(benchmark::State&) override {
        if (!shared_) {
            shared_ = std::make_unique<benchsupport::ReportGeneratorBench>(*g_program, g_minutesPath, 0);
            if (!*shared_) {
                for (const QString& line : ui::TestScript::DescribeLog())
                    fprintf(stderr, "%s\n", qPrintable(line));
                return;
            }
            ReportGen& g = shared_->Window();
            g.Timer1_Timer();
            g.Pages().PositionPageBreaks(false, 65535, true, false);
            paginated_ = g.Book[1]->Clone();
            saved_ = Save(g);
        }
    }
    static void Close() { shared_.reset(); paginated_.reset(); }
    explicit operator bool() const { return shared_ && *shared_ && paginated_; }
    ReportGen& Window() const { return shared_->Window(); }
    // The paginated report back, with the pages state it was left with.
    void Restore() {
        ReportGen& g = Window();
        g.Book[1]->RestoreFrom(*paginated_);
        Put(g, saved_);
    }
    // The separators of the report in order.
    std::vector<int> Separators() const {
        std::vector<int> rows;
        ReportGen& g = Window();
        for (int r = 1; r <= g.Book[1]->LastUsedRow(1); ++r)
            if (g.Pages().IsSeparatorRow(r))
                rows.push_back(r);
        return rows;
    }
    // The break that ends page `page`, 0 when the report is shorter.
    int PageEnd(int page) const {
        const std::vector<int> rows = Separators();
        return page >= 1 && rows.size() >= size_t(page) ? rows[size_t(page - 1)] : 0;
    }
    // The report scrolled to a row, as the user who edits there sees it.
    void ShowRow(int row) { Window().ReportView->View().SetTopRow(std::max(1, row - 10)); }
    // The report rebuilt with no page made yet, as a re-application leaves it for the replay.
    void RebuildWithoutPages() {
        ReportGen& g = Window();
        g.Pages().NoAutoBreaks = true;
        g.Pages().RemoveAllPageBreaks();
        g.Pages().NoAutoBreaks = false;
        g.LastLineMade = 0;
    }
    // Each iteration starts from the paginated report: `prepare` and `check` untimed, `edit`
    // timed, each given the window; a check that fails ends the case with `failure`.
    template <class Prepare, class Edit, class Check>
    void TimeEdits(benchmark::State& state, Prepare prepare, Edit edit, Check check, const char* failure) {
        if (!*this) {
            state.SkipWithError("the report window did not start on the quotation");
            return;
        }
        ReportGen& g = Window();
        for (auto _ : state) {
            state.PauseTiming();
            Restore();
            prepare(g);
            state.ResumeTiming();
            edit(g);
            state.PauseTiming();
            const bool done = check(g);
            state.ResumeTiming();
            if (!done) {
                state.SkipWithError(failure);
                break;
            }
        }
    }

private:
    static PagesState Save(ReportGen& g) {
        return {g.LastLineMade, g.Pages().LastHeaderRow, g.Pages().OptionsAreaRow, g.Pages().OptionsTitleRow,
                g.ReportRowCount, g.Pages().PageHeightSoFar};
    }
    static void Put(ReportGen& g, const PagesState& s) {
        g.LastLineMade = s.lastLineMade;
        g.Pages().LastHeaderRow = s.lastHeaderRow;
        g.Pages().OptionsAreaRow = s.optionsAreaRow;
        g.Pages().OptionsTitleRow = s.optionsTitleRow;
        g.ReportRowCount = s.reportRows;
        g.Pages().PageHeightSoFar = s.pageHeight;
    }
    static inline std::unique_ptr<benchsupport::ReportGeneratorBench> shared_;
    static inline std::unique_ptr<sheet::Workbook> paginated_;
    static inline PagesState saved_;
};

// "Appliquer" answered Yes: the breaks recorded, the report rebuilt without automatic breaks
// (untimed), then the replay of every kept break and the automatic pages after them, as the
// command runs it.
BENCHMARK_DEFINE_F(MinutesCase, BM_ReplayKeptBreaks)(benchmark::State& state) {
    size_t kept = 0;
    TimeEdits(
        state,
        [&](ReportGen& g) {
            // A tenth of the breaks made by hand.
            const std::vector<int> rows = Separators();
            for (size_t i = 0; i < rows.size(); i += 10)
                g.Book[1]->SetTextSRC(1, rows[i], 1, QStringLiteral(" ") + g.PageSep);
            g.Pages().RecordKeptBreaks();
            kept = g.Pages().KeptBreakRows.size();
            g.Pages().SavedPrintableHeight = g.Pages().PrintableHeight;
            g.RestoringKeptLayout = true;
            g.KeepFoldState = true;
            RebuildWithoutPages();
            g.Pages().KeptBreakIndex = 0;
        },
        [&](ReportGen& g) { g.Pages().PositionPageBreaks(false, 65535, true, true); },
        [&](ReportGen& g) {
            g.Pages().PrintableHeight = g.Pages().SavedPrintableHeight;
            g.RestoringKeptLayout = false;
            return Separators().size() >= kept;
        },
        "the kept breaks were not replayed");
    state.counters["kept_breaks"] = double(kept);
}

// The same rebuilt report paginated automatically from the top.
BENCHMARK_DEFINE_F(MinutesCase, BM_AutomaticPagination)(benchmark::State& state) {
    size_t breaks = 0;
    TimeEdits(
        state,
        [&](ReportGen& g) {
            // The page height the rebuild without breaks set aside comes back, as it does for
            // the replay once its list is used up.
            const int32_t printable = g.Pages().PrintableHeight;
            RebuildWithoutPages();
            g.Pages().PrintableHeight = printable;
        },
        [&](ReportGen& g) { g.Pages().PositionPageBreaks(false, 65535, true, false); },
        [&](ReportGen&) {
            breaks = Separators().size();
            return breaks > 1;
        },
        "the report was not paginated");
    state.counters["breaks"] = double(breaks);
}

// The whole command answered Yes, rebuild included, for the record.
BENCHMARK_DEFINE_F(MinutesCase, BM_ReapplyAnsweredYes)(benchmark::State& state) {
    TimeEdits(
        state,
        [&](ReportGen&) {
            ui::TestScript::ClearLog();
            ui::TestScript::Answer(ui::vbYes);
        },
        [&](ReportGen& g) { g.ReapplyCurrentValues(); }, [&](ReportGen&) { return !Separators().empty(); },
        "the report was not paginated");
}

// "Insérer un saut de page" with the cursor ten rows into page 500.
BENCHMARK_DEFINE_F(MinutesCase, BM_ManualBreakOnPage500)(benchmark::State& state) {
    int row = 0;
    TimeEdits(
        state,
        [&](ReportGen& g) {
            row = PageEnd(kPage - 1) + g.CommonHeaderRows + 10;
            ShowRow(row);
            g.Book[1]->SetActiveCell(row, 2, 1);
        },
        [&](ReportGen& g) { g.Pages().InsertManualPageBreak(); },
        [&](ReportGen& g) { return g.Book[1]->TextSRC(1, row, 1) == QStringLiteral(" ") + g.PageSep; }, "the break was not placed");
    state.counters["row"] = row;
}

// The automatic break that ends page 500 dragged four rows up, where a manual one takes its place.
BENCHMARK_DEFINE_F(MinutesCase, BM_BreakMovedOnPage500)(benchmark::State& state) {
    int end = 0;
    ReportPages::DragLimits limits;
    bool moved = false;
    TimeEdits(
        state,
        [&](ReportGen& g) {
            end = PageEnd(kPage);
            limits = g.Pages().DragLimitsOf(end);
            ShowRow(end - 4);
        },
        [&](ReportGen& g) { moved = g.Pages().MovePageBreak(end, end - 4, limits); },
        [&](ReportGen& g) { return moved && g.Book[1]->TextSRC(1, end - 4, 1) == QStringLiteral(" ") + g.PageSep; },
        "the break was not moved");
    state.counters["row"] = end - 4;
}

// The pagination pass from the break that opens page 500, without any edit: its page header and
// every page after it removed and made again as far as the window shows.
BENCHMARK_DEFINE_F(MinutesCase, BM_PassFromPage500)(benchmark::State& state) {
    int from = 0;
    TimeEdits(
        state,
        [&](ReportGen& g) {
            from = PageEnd(kPage - 1);
            ShowRow(from + g.CommonHeaderRows + 10);
        },
        [&](ReportGen& g) {
            g.Pages().RemovePageHeadersFrom(from);
            g.Pages().LastHeaderRow = 0;
            g.LastLineMade = from;
            g.Pages().PageHeightSoFar = ReportPages::kPageAlreadyFull;
            g.Pages().PositionPageBreaks(false, 0, false, false);
        },
        [&](ReportGen& g) { return g.Pages().IsSeparatorRow(from); }, "the page was not made again");
}

BENCHMARK_REGISTER_F(EditsCase, BM_BillWithoutMinutes)
    ->Arg(None)
    ->Arg(Folds)
    ->Arg(Words)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_REGISTER_F(EditsCase, BM_BillThenPlainWords)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_REGISTER_F(EditsCase, BM_SelectTreeFilled)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RawTaskFieldsInScreenOrder)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RawTaskTreeFilled)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_REGISTER_F(MinutesCase, BM_ReplayKeptBreaks)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_REGISTER_F(MinutesCase, BM_AutomaticPagination)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_REGISTER_F(MinutesCase, BM_ReapplyAnsweredYes)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_REGISTER_F(MinutesCase, BM_ManualBreakOnPage500)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_REGISTER_F(MinutesCase, BM_BreakMovedOnPage500)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_REGISTER_F(MinutesCase, BM_PassFromPage500)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::TestScript::Install();
    g_program = std::make_unique<testsupport::ProgramUnderTest>();
    g_path = testsupport::TestQuotationFolder + QStringLiteral("Editions.DEV");
    testsupport::BuildQuotation(g_path, testsupport::RealisticContent({kChapters, kTasksPerChapter, 100000}));
    g_minutesPath = testsupport::TestQuotationFolder + QStringLiteral("EditionsMinutes.DEV");
    testsupport::BuildQuotation(g_minutesPath, testsupport::RealisticContent({kChapters, kTasksPerChapter, 50000}));
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string bill = "EditsCase/BM_BillWithoutMinutes/";
    reporter.PrintRatio(bill + "1/iterations:3", bill + "0/iterations:3");
    reporter.PrintRatio(bill + "2/iterations:3", bill + "0/iterations:3");
    reporter.PrintRatio(bill + "2/iterations:3", "EditsCase/BM_BillThenPlainWords/iterations:3");
    reporter.PrintRatio("EditsCase/BM_SelectTreeFilled/iterations:5", "BM_RawTaskFieldsInScreenOrder/iterations:5");
    reporter.PrintRatio("EditsCase/BM_SelectTreeFilled/iterations:5", "BM_RawTaskTreeFilled/iterations:5");
    reporter.PrintRatio("MinutesCase/BM_ReplayKeptBreaks/iterations:3", "MinutesCase/BM_AutomaticPagination/iterations:3");
    reporter.PrintRatio("MinutesCase/BM_ManualBreakOnPage500/iterations:1", "MinutesCase/BM_PassFromPage500/iterations:1");
    reporter.PrintRatio("MinutesCase/BM_BreakMovedOnPage500/iterations:1", "MinutesCase/BM_PassFromPage500/iterations:1");
    MinutesCase::Close();
    g_program.reset();
    return 0;
}
