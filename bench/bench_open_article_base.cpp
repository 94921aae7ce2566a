// Opening an article base from the real main window: the opener up to the article window shown
// with its base open and its first 50 articles in the grid, on bases of 10,000 and 1,000,000
// articles, against two baselines in the same run: a raw SQLite open of the same file and an
// indexed read of its first 50 rows, and the same read followed by plain Qt building the widgets
// the article window holds (the same classes, places and number, the grid a table widget filled
// with the 50 rows), shown in the main window's area. The window's opening counts the articles of
// its scroll range only up to the range's end (32,767).
#include "bases/articles/ListArtMatrix.h"
#include "bases/files/DatabaseWindowFiles.h"
#include "bases/files/ForMainOnly_DatabaseWindows.h"
#include "bases/files/Temporary.h"
#include "bench/support/PlainWindowShape.h"
#include "bench/support/ProgramBench.h"
#include "bench/support/RatioReporter.h"
#include "bench/support/Timing.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/db/Collation.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/fs/Path.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "tests/support/ArticleBaseFiller.h"
#include "tests/support/ProgramUnderTest.h"

#include <QApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <QIcon>
#include <QPixmap>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
QString g_native;
std::map<int, double> g_baseline;

QString NameOf(int rows) {
    return QStringLiteral("Articles%1.ZXB").arg(rows);
}

// A base made by the creation routines, filled in one statement by the database itself so that a
// million rows take seconds.
void MakeBase(int rows) {
    bool failed = false;
    Temporary::CreateArticleDatabase(DataPaths[3], NameOf(rows), failed, 0, true, false, false, false, false);
    if (failed)
        std::fprintf(stderr, "creation of %d failed\n", rows);
    testsupport::FillArticles(DataPaths[3] + NameOf(rows), rows);
}

// The base opened and the statement of its first 50 rows in the description index's order, every
// field, prepared.
sqlite3_stmt* OpenFirstRows(int rows, sqlite3*& db) {
    sqlite3_open_v2(QFile::encodeName(g_native + QLatin1Char('/') + NameOf(rows)).constData(), &db,
                    SQLITE_OPEN_READWRITE, nullptr);
    db::detail::RegisterFunctions(db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT * FROM Articles ORDER BY Description COLLATE JETGENERAL, Reference COLLATE "
        "JETGENERAL, Supplier COLLATE JETGENERAL, Familly COLLATE JETGENERAL, UserDefinedField "
        "COLLATE JETGENERAL LIMIT 50",
        -1, &s, nullptr);
    return s;
}

// The plainest fast way to show the first articles: open the file, read the first 50 rows, close.
void RawFirstRows(int rows) {
    sqlite3* db = nullptr;
    sqlite3_stmt* s = OpenFirstRows(rows, db);
    int read = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < 5; ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(s, c));
        ++read;
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    if (read != 50)
        std::fprintf(stderr, "raw read %d rows\n", read);
}

// The widgets of the article window, read once from a window opened by the opener.
std::vector<benchsupport::WidgetShape> g_shape;
QSize g_windowSize;

// The window's two small files (its state and its filter history), the designs of its tools and
// the texts of its transfer modes, found once from a first opening.
QString g_stateFile, g_historyFile;
QStringList g_tools;
const char* const kTransferModes[] = {"Toutes les données de la base source",
                                      "Temps et types de la base virtuelle",
                                      "PV forcés de la base virtuelle",
                                      "Temps, types et PV forcés de la base virtuelle",
                                      "Les données de la base source sauf le libellé",
                                      "Temps, types et libellés de la base virtuelle",
                                      "PV forcés et libellés de la base virtuelle",
                                      "Temps, types, PV et libellés de la base virtuelle"};

// What the opening must do besides building the widgets and reading the first rows, the plainest
// way: the state and history files read, the tool bar given its tools (an action with a picture
// and a tip each, the picture drawn once), the transfer modes and the filter history put in their
// combos, the base's header row read, and the first article shown in the panel's labels and the
// search box.
void PlainRestOfTheOpening(sqlite3* db, sqlite3_stmt* first, const std::vector<QWidget*>& made) {
    static const QIcon* const picture = [] {
        QPixmap p(16, 16);
        p.fill(Qt::darkCyan);
        return new QIcon(p);
    }();
    QFile state(g_stateFile), history(g_historyFile);
    const QByteArray stateLines = state.open(QIODevice::ReadOnly) ? state.readAll() : QByteArray();
    const QByteArray historyLines = history.open(QIODevice::ReadOnly) ? history.readAll() : QByteArray();
    std::vector<QLabel*> labels;
    QLineEdit* search = nullptr;
    for (size_t i = 0; i < made.size(); ++i) {
        if (!made[i])
            continue;
        if (auto* bar = qobject_cast<QToolBar*>(made[i]))
            for (const QString& tool : g_tools)
                bar->addAction(*picture, tool)->setToolTip(tool);
        if (auto* combo = qobject_cast<QComboBox*>(made[i])) {
            if (g_shape[i].name == QLatin1String("Combo2"))
                for (const char* mode : kTransferModes)
                    combo->addItem(QString::fromUtf8(mode));
            else
                combo->addItems(QString::fromUtf8(historyLines).split(QLatin1Char('\n')));
        }
        if (auto* label = qobject_cast<QLabel*>(made[i]); label && g_shape[i].parent >= 0 &&
                                                           g_shape[size_t(g_shape[i].parent)].name == QLatin1String("Frame1"))
            labels.push_back(label);
        if (auto* edit = qobject_cast<QLineEdit*>(made[i]); edit && g_shape[i].name == QLatin1String("Text1"))
            search = edit;
    }
    sqlite3_stmt* header = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM Header", -1, &header, nullptr);
    while (header && sqlite3_step(header) == SQLITE_ROW)
        benchmark::DoNotOptimize(sqlite3_column_text(header, 0));
    sqlite3_finalize(header);
    // The first article: its fields in the panel's labels, its description in the box.
    const int fields = sqlite3_column_count(first);
    for (size_t i = 0; i < labels.size() && i < 13 && int(i) + 1 < fields; ++i)
        labels[i]->setText(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(first, int(i) + 1))));
    if (search) {
        const QString key = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(first, 1)));
        search->setText(key);
        search->setSelection(0, int(key.size()));
    }
    benchmark::DoNotOptimize(stateLines.size());
}

// The plain Qt counterpart of the opening: the first 50 rows read as RawFirstRows reads them, with
// every field, into a table widget, and the other widgets of the window built around it; with
// `whole`, the rest of what the opening must do too (PlainRestOfTheOpening).
void PlainWindowWithFirstRows(int rows, bool whole = false) {
    sqlite3* db = nullptr;
    sqlite3_stmt* s = OpenFirstRows(rows, db);
    auto* window = new QWidget;
    window->resize(g_windowSize);
    QTableWidget* grid = nullptr;
    const std::vector<QWidget*> made = benchsupport::BuildPlain(
        g_shape, window, [&](QWidget* parent) { return grid = new QTableWidget(50, 16, parent); }, whole);
    if (!grid)
        grid = new QTableWidget(50, 16, window);
    int row = 0;
    while (sqlite3_step(s) == SQLITE_ROW && row < 50) {
        if (row == 0 && whole)
            PlainRestOfTheOpening(db, s, made);
        for (int c = 0; c < 16 && c < sqlite3_column_count(s); ++c)
            grid->setItem(row, c,
                          new QTableWidgetItem(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)))));
        ++row;
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    QMdiSubWindow* sub = g_program->Main().MdiArea()->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    QCoreApplication::processEvents();
    if (row != 50)
        std::fprintf(stderr, "plain read %d rows\n", row);
}

void CloseWindows() {
    for (ArticleBaseSlot& s : ArticleBaseSlots)
        if (s.ArticleWindowInUse && s.ArticleBaseWindows)
            s.ArticleBaseWindows->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void BM_OpenDatabaseWindow(benchmark::State& state) {
    const int rows = int(state.range(0));
    const QString designation = QStringLiteral("03 - ") + NameOf(rows);
    benchsupport::Measure(
        state, g_baseline[rows], [] { CloseWindows(); },
        [&] {
            DialogText10 = QStringLiteral("FORRETRIEVING");
            bool direct = true;
            ForMainOnly::OpenDatabaseWindow(designation, direct, &g_program->Main());
            DialogText10.clear();
        });
    auto* w = qobject_cast<ListArtMatrix*>(ArticleBaseSlots[0].ArticleBaseWindows);
    if (!w || w->OpenFailed())
        state.SkipWithError("the window did not open its base");
    CloseWindows();
}

void ClosePlainWindows() {
    for (QMdiSubWindow* sub : g_program->Main().MdiArea()->subWindowList())
        if (!qobject_cast<ListArtMatrix*>(sub->widget()))
            sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void BM_RawOpenFirstRowsAndPlainWidgets(benchmark::State& state) {
    const int rows = int(state.range(0));
    benchsupport::Measure(state, g_baseline[rows], [] { ClosePlainWindows(); }, [&] { PlainWindowWithFirstRows(rows); });
    state.counters["widgets"] = double(g_shape.size());
    ClosePlainWindows();
}

// The limit of the opening: the same plain window with the rest of what the opening must do.
void BM_RawOpenFirstRowsAndPlainWindow(benchmark::State& state) {
    const int rows = int(state.range(0));
    benchsupport::Measure(state, g_baseline[rows], [] { ClosePlainWindows(); },
                          [&] { PlainWindowWithFirstRows(rows, true); });
    state.counters["tools"] = double(g_tools.size());
    ClosePlainWindows();
}

// The opening against its limit in turn in each iteration, on the same base (which goes first
// changes at each): both meet the same state of the machine, whose load moves two separate cases
// by a half between runs minutes apart. The benchmark's timer runs over the opening; the limit is
// timed by a steady clock while that timer is paused. Each window is closed untimed.
void BM_OpenAgainstPlainWindow(benchmark::State& state) {
    const int rows = int(state.range(0));
    const QString designation = QStringLiteral("03 - ") + NameOf(rows);
    const auto open = [&] {
        DialogText10 = QStringLiteral("FORRETRIEVING");
        bool direct = true;
        ForMainOnly::OpenDatabaseWindow(designation, direct, &g_program->Main());
        DialogText10.clear();
    };
    // Each side starts from the same state: the last thing done a plain window opened and closed,
    // as in the limit's own case (the article window's close leaves the next opening of either
    // slower, about 2 ms on the limit).
    const auto settle = [&] {
        PlainWindowWithFirstRows(rows, true);
        ClosePlainWindows();
    };
    const auto limit = [&] {
        settle();
        const double took = benchsupport::Seconds([&] { PlainWindowWithFirstRows(rows, true); });
        ClosePlainWindows();
        return took;
    };
    CloseWindows();
    ClosePlainWindows();
    double ours = 0, plain = 0;
    bool opened = true;
    bool limitFirst = false;
    for (auto _ : state) {
        state.PauseTiming();
        if (limitFirst)
            plain += limit();
        settle();
        state.ResumeTiming();
        ours += benchsupport::Seconds(open);
        state.PauseTiming();
        auto* w = qobject_cast<ListArtMatrix*>(ArticleBaseSlots[0].ArticleBaseWindows);
        opened = opened && w && !w->OpenFailed();
        CloseWindows();
        if (!limitFirst)
            plain += limit();
        limitFirst = !limitFirst;
        state.ResumeTiming();
    }
    if (!opened)
        state.SkipWithError("the window did not open its base");
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["ours_ms"] = ours * 1000 / n;
    state.counters["limit_ms"] = plain * 1000 / n;
    state.counters["ratio"] = plain > 0 ? ours / plain : 0;
}

void BM_RawOpenAndFirstRows_NoWindowNoCount(benchmark::State& state) {
    const int rows = int(state.range(0));
    for (auto _ : state)
        RawFirstRows(rows);
}

// The checks of the base's pages that the opening's test runs (inside BM_OpenDatabaseWindow): the
// catalogue and the small tables the window reads at once. Measured beside them, the quick check
// of the whole file, which the test does not run: on a large base it would cost more than the
// opening itself.
void CheckPages(benchmark::State& state, const QStringList& tables) {
    const int rows = int(state.range(0));
    const db::DatabasePtr d =
        db::DBEngine().DefaultWorkspace()->OpenDatabaseNative(g_native + QLatin1Char('/') + NameOf(rows), false, true);
    for (auto _ : state)
        d->CheckStructure(tables);
    d->Close();
}
void BM_BaseChecksAtOpening(benchmark::State& state) {
    CheckPages(state, {QStringLiteral("Header"), QStringLiteral("TreeTable")});
}
void BM_WholeQuickCheck(benchmark::State& state) {
    CheckPages(state, {});
}

BENCHMARK(BM_OpenDatabaseWindow)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawOpenFirstRowsAndPlainWidgets)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawOpenFirstRowsAndPlainWindow)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
// Each close waits the window's 0.3 s before the other windows are enabled again: fixed iterations.
BENCHMARK(BM_OpenAgainstPlainWindow)->Arg(1000000)->Iterations(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawOpenAndFirstRows_NoWindowNoCount)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaseChecksAtOpening)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeQuickCheck)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchsupport::ProgramBench setup(argc, argv);
    if (!setup.Ready())
        return 3;
    g_program = std::make_unique<testsupport::ProgramUnderTest>();
    fs::ToNative(QStringLiteral("C:\\"));
    g_native = fs::RootNativePath() + QStringLiteral("/drive_c/Bases");
    QDir().mkpath(g_native);
    DataPaths[3] = QStringLiteral("C:\\Bases\\");
    for (int rows : {10000, 100000, 1000000}) {
        MakeBase(rows);
        g_baseline[rows] = benchsupport::Best(20, [rows] { RawFirstRows(rows); });
    }
    // The shape of the window the plain baseline builds, read from a first opening.
    {
        DialogText10 = QStringLiteral("FORRETRIEVING");
        bool direct = true;
        ForMainOnly::OpenDatabaseWindow(QStringLiteral("03 - ") + NameOf(10000), direct, &g_program->Main());
        DialogText10.clear();
        if (auto* w = qobject_cast<ListArtMatrix*>(ArticleBaseSlots[0].ArticleBaseWindows)) {
            g_windowSize = w->size();
            g_shape = benchsupport::ReadShape(*w, w->F1BookART);
            g_stateFile = fs::ToNative(DatabaseWindowFiles::StateFilePath(w->ZeFullBaseName, w->MyPathNum,
                                                                          QStringLiteral(".STS")));
            g_historyFile = fs::ToNative(DatabaseWindowFiles::HistoryFilePath(w->ZeFullBaseName, w->MyPathNum,
                                                                              QStringLiteral(".FLT")));
            for (const auto& tool : w->SSActiveToolBars1->AllTools())
                g_tools << tool->Name();
        }
        CloseWindows();
        if (g_shape.empty())
            std::fprintf(stderr, "the article window did not open\n");
    }
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_OpenDatabaseWindow/10000", "BM_RawOpenAndFirstRows_NoWindowNoCount/10000");
    reporter.PrintRatio("BM_OpenDatabaseWindow/1000000", "BM_RawOpenAndFirstRows_NoWindowNoCount/1000000");
    reporter.PrintRatio("BM_OpenDatabaseWindow/1000000", "BM_OpenDatabaseWindow/10000");
    reporter.PrintRatio("BM_OpenDatabaseWindow/10000", "BM_RawOpenFirstRowsAndPlainWidgets/10000");
    reporter.PrintRatio("BM_OpenDatabaseWindow/1000000", "BM_RawOpenFirstRowsAndPlainWidgets/1000000");
    reporter.PrintRatio("BM_OpenDatabaseWindow/1000000", "BM_RawOpenFirstRowsAndPlainWindow/1000000");
    reporter.PrintRatio("BM_OpenDatabaseWindow/100000", "BM_RawOpenAndFirstRows_NoWindowNoCount/100000");
    reporter.PrintRatio("BM_BaseChecksAtOpening/100000", "BM_OpenDatabaseWindow/100000", 3);
    reporter.PrintRatio("BM_BaseChecksAtOpening/1000000", "BM_OpenDatabaseWindow/1000000", 3);
    reporter.PrintRatio("BM_WholeQuickCheck/100000", "BM_OpenDatabaseWindow/100000");
    benchmark::Shutdown();
    CloseWindows();
    g_program.reset();
    return 0;
}
