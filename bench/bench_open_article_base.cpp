// Opening an article base from the real main window: the opener up to the article window shown
// with its base open and its first 50 articles in the grid, on bases of 10,000 and 1,000,000
// articles, against two baselines in the same run: a raw SQLite open of the same file and an
// indexed read of its first 50 rows, and the same read followed by plain Qt building the widgets
// the article window holds (the same classes, places and number, the grid a table widget filled
// with the 50 rows), shown in the main window's area. The window's opening counts the articles of
// its scroll range only up to the range's end (32,767).
#include "bases/articles/ListArtMatrix.h"
#include "bases/files/ForMainOnly_DatabaseWindows.h"
#include "bases/files/Temporary.h"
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
#include "tests/support/ArticleBaseFiller.h"
#include "tests/support/ProgramUnderTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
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

// The widgets of the article window, read once from a window opened by the opener: the nearest Qt
// class of each, and its place.
struct WidgetShape {
    QByteArray qtClass;
    QRect geometry;
    int parent = -1; // index of the parent in the list, -1 for the window itself
    bool grid = false;
    bool hidden = false;
};
std::vector<WidgetShape> g_shape;
QSize g_windowSize;

QByteArray QtClassOf(const QObject* o) {
    for (const QMetaObject* m = o->metaObject(); m; m = m->superClass())
        if (m->className()[0] == 'Q')
            return m->className();
    return "QWidget";
}

// The grid stands for itself: its inner parts are the table widget's own.
void ReadShape(ListArtMatrix& window) {
    g_shape.clear();
    g_windowSize = window.size();
    QHash<const QWidget*, int> index;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (w != window.F1BookART && window.F1BookART->isAncestorOf(w))
            continue;
        const int parent = index.value(w->parentWidget(), -1);
        index.insert(w, int(g_shape.size()));
        g_shape.push_back({QtClassOf(w), w->geometry(), parent, w == window.F1BookART, w->isHidden()});
    }
}

QWidget* MakePlain(const QByteArray& c, QWidget* parent) {
    if (c == "QLabel")
        return new QLabel(QStringLiteral("Libellé"), parent);
    if (c == "QPushButton")
        return new QPushButton(QStringLiteral("OK"), parent);
    if (c == "QToolButton")
        return new QToolButton(parent);
    if (c == "QCheckBox")
        return new QCheckBox(QStringLiteral("Case"), parent);
    if (c == "QRadioButton")
        return new QRadioButton(QStringLiteral("Choix"), parent);
    if (c == "QComboBox")
        return new QComboBox(parent);
    if (c == "QLineEdit")
        return new QLineEdit(parent);
    if (c == "QTextEdit" || c == "QPlainTextEdit" || c == "QTextBrowser")
        return new QTextEdit(parent);
    if (c == "QScrollBar")
        return new QScrollBar(parent);
    if (c == "QProgressBar")
        return new QProgressBar(parent);
    if (c == "QTreeWidget" || c == "QTreeView")
        return new QTreeWidget(parent);
    if (c == "QToolBar")
        return new QToolBar(parent);
    if (c == "QMenuBar")
        return new QMenuBar(parent);
    if (c == "QFrame")
        return new QFrame(parent);
    return new QWidget(parent);
}

// The plain Qt counterpart of the opening: the first 50 rows read as RawFirstRows reads them, with
// every field, into a table widget, and the other widgets of the window built around it.
void PlainWindowWithFirstRows(int rows) {
    sqlite3* db = nullptr;
    sqlite3_stmt* s = OpenFirstRows(rows, db);
    auto* window = new QWidget;
    window->resize(g_windowSize);
    std::vector<QWidget*> made;
    made.reserve(g_shape.size());
    QTableWidget* grid = nullptr;
    for (const WidgetShape& w : g_shape) {
        QWidget* parent = w.parent >= 0 ? made[size_t(w.parent)] : window;
        QWidget* made1 = w.grid ? (grid = new QTableWidget(50, 16, parent)) : MakePlain(w.qtClass, parent);
        made1->setGeometry(w.geometry);
        if (w.hidden)
            made1->hide();
        made.push_back(made1);
    }
    if (!grid)
        grid = new QTableWidget(50, 16, window);
    int row = 0;
    while (sqlite3_step(s) == SQLITE_ROW && row < 50) {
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
        if (auto* w = qobject_cast<ListArtMatrix*>(ArticleBaseSlots[0].ArticleBaseWindows))
            ReadShape(*w);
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
    reporter.PrintRatio("BM_OpenDatabaseWindow/100000", "BM_RawOpenAndFirstRows_NoWindowNoCount/100000");
    reporter.PrintRatio("BM_BaseChecksAtOpening/100000", "BM_OpenDatabaseWindow/100000", 3);
    reporter.PrintRatio("BM_BaseChecksAtOpening/1000000", "BM_OpenDatabaseWindow/1000000", 3);
    reporter.PrintRatio("BM_WholeQuickCheck/100000", "BM_OpenDatabaseWindow/100000");
    benchmark::Shutdown();
    CloseWindows();
    g_program.reset();
    return 0;
}
