// The reorganisation view on a quotation of 2,000 tasks and 100,000 build-up lines, in the real
// window, against baselines measured in the same run:
// - entering the view: the tree of 2,000 nodes with their texts and pictures, against a raw SQLite
//   query of the same rows and a plain loop adding the same keyed nodes and texts to the same tree;
// - leaving it with Yes once the last chapter has been moved to the first place, so that every
//   task's index changes: the plan and its rewrite of the task rows and of every build-up line's
//   task in one transaction, against the same rewrites by raw SQLite prepared statements in one
//   transaction on a copy of the same file. The reindex that follows is timed apart.
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/Timing.h"
#include "bench/support/WindowBench.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/db/Collation.h"
#include "platform/fs/Path.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/metrics/Twips.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PasteTree2.h"
#include "quotewin/tree/PosteTreeReorganisation.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"
#include "tests/support/TestRoot.h"

#include <QFile>
#include <array>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

// The total, 25 chapters of 79 tasks: 2,001 nodes; 100,000 build-up lines.
constexpr int kChapters = 25;
constexpr int kTasksPerChapter = 79;
constexpr int kLines = 100000;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
QByteArray g_workingCopy;
QByteArray g_baselineCopy;

QString Text(sqlite3_stmt* s, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text ? QString::fromUtf8(text) : QString();
}

void Run(sqlite3* db, const char* sql) {
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Every chapter dropped after the one that was last, in turn: the last chapter comes first.
bool MoveLastChapterFirst(benchmark::State& state) {
    PosteTree& tree = g_window->Tree();
    ui::TreeView& nodes = *tree.CatalogTree;
    const QString root = nodes.FirstRoot();
    std::vector<QString> chapters;
    for (QString c = nodes.Child(root); !c.isEmpty(); c = nodes.Next(c))
        chapters.push_back(c);
    ui::DragSource source;
    source.controlName = nodes.objectName();
    source.control = &nodes;
    for (size_t i = 0; i + 1 < chapters.size(); ++i) {
        const QString& target = i == 0 ? chapters.back() : chapters[i - 1];
        nodes.EnsureVisible(target);
        const QPoint at = ui::ToTwips(nodes.NodeRect(target).center());
        ui::TestScript::AnswerFormAs<PasteTree2>([](PasteTree2& dialog) { dialog.Command_Click(1); });
        tree.Reorganisation().DraggingNode = true;
        tree.Reorganisation().DraggedNodeKey = chapters[i];
        tree.Reorganisation().Catalog_DragDrop(source, at.x(), at.y());
    }
    if (nodes.Child(root) != chapters.back() || !g_window->ReorganisationChanged) {
        state.SkipWithError("the chapters did not move");
        return false;
    }
    return true;
}

void BM_EnterReorganisation(benchmark::State& state) {
    for (auto _ : state)
        g_window->Tree().Reorganisation().BuildReorganisationTree(true);
    state.counters["nodes"] = g_window->Tree().CatalogTree->Count();
}

// The same rows in screen order straight from SQLite, each node with its code and designation
// added under the last node of the level above it.
void BM_BaselineQueryAndPlainAdds(benchmark::State& state) {
    ui::TreeView& tree = *g_window->Tree().CatalogTree;
    // The connection and its statement held open outside the timed loop, as the window holds its own.
    const benchsupport::RawQuery query(g_workingCopy,
                                       "SELECT WPRIndex, WPRPosOnScreen, WPRLabel, WPRThirdLines FROM WordProc "
                                       "ORDER BY WPRPosOnScreen, WPRIndex COLLATE BINARY");
    if (benchsupport::SkippedFor(query, state))
        return;
    sqlite3_stmt* s = query.Statement();
    for (auto _ : state) {
        sqlite3_reset(s);
        tree.setUpdatesEnabled(false);
        tree.Clear();
        std::array<QString, 9> lastOfLevel;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const QString index = Text(s, 0);
            const QString key = QString::number(sqlite3_column_int(s, 1)) + QLatin1Char('A');
            QString designation = Text(s, 3);
            designation.replace(QLatin1Char('\r'), QLatin1Char(' '))
                .replace(QLatin1Char('\n'), QLatin1Char(' '));
            const QString text =
                Text(s, 2) + QStringLiteral(" [") + designation.trimmed() + QStringLiteral("] ");
            const int level = PosteTree::RenumberingDepth(index);
            tree.Add(level <= 1 ? QString() : lastOfLevel[size_t(level - 1)],
                     level <= 1 ? ui::tvwLast : ui::tvwChild, key, text);
            lastOfLevel[size_t(level)] = key;
        }
        tree.setUpdatesEnabled(true);
    }
    state.counters["nodes"] = tree.Count();
    // The window's own tree back for the benchmarks that follow.
    g_window->Tree().Reorganisation().BuildReorganisationTree(true);
}

void BM_LeaveWithYes(benchmark::State& state) {
    PosteTreeReorganisation& reorganisation = g_window->Tree().Reorganisation();
    double reindex = 0;
    int64_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g_window->MenuStrip(QStringLiteral("T"));
        if (!MoveLastChapterFirst(state))
            break;
        state.ResumeTiming();
        const PosteTreeReorganisation::ReorganisationPlan plan = reorganisation.ComputeReorganisedIndexes();
        reorganisation.ApplyReorganisedIndexes(plan);
        state.PauseTiming();
        g_window->ReorganisationChanged = false;
        g_window->MenuStrip(QStringLiteral("A"));
        reindex += benchsupport::Seconds([] { g_window->ReindexCurrentFile(true); });
        lines = 0;
        g_window->State().WPRObject->ReadRows(
            QStringLiteral("SELECT COUNT(*) FROM Minute"), {},
            [&](const db::RowView& row) { lines = int64_t(row.Number(0)); });
        if (!ui::TestScript::Messages().empty()) {
            static std::string text;
            text = ui::TestScript::Messages().back().text.toStdString();
            state.SkipWithError(text.c_str());
            break;
        }
        state.ResumeTiming();
    }
    state.counters["reindex_ms"] = state.iterations() ? reindex * 1000 / double(state.iterations()) : 0;
    state.counters["lines"] = double(lines);
}

// The same rotation of the chapters on the copy: the rows read in screen order, the new index and
// position of each worked out, then the task rows and the lines rewritten by prepared statements
// in one transaction, through negative values as the window does.
void BM_BaselineRewrite(benchmark::State& state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(g_baselineCopy.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        state.SkipWithError("the copy could not be opened");
        return;
    }
    db::detail::RegisterFunctions(db);
    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* task = nullptr;
    sqlite3_stmt* line = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT rowid, WPRIndex, WPRIsAnOption FROM WordProc WHERE WPRPosOnScreen > 0 AND "
                       "WPRPosOnScreen < 20000 ORDER BY WPRPosOnScreen",
                       -1, &read, nullptr);
    sqlite3_prepare_v2(
        db, "UPDATE WordProc SET WPRIndex = ?, WPRIsAnOption = ?, WPRPosOnScreen = ? WHERE rowid = ?", -1,
        &task, nullptr);
    sqlite3_prepare_v2(
        db,
        "UPDATE Minute SET TaskIndex = ?, LineNumber = -1 - LineNumber WHERE TaskIndex = ? AND "
        "LineNumber >= 0",
        -1, &line, nullptr);
    struct Row {
        int64_t rowid;
        QByteArray index;
        int option;
    };
    for (auto _ : state) {
        // The chapters in their new order, the last one first, each with its tasks.
        std::vector<std::vector<Row>> chapters;
        while (sqlite3_step(read) == SQLITE_ROW) {
            Row r{sqlite3_column_int64(read, 0),
                  QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(read, 1))),
                  sqlite3_column_int(read, 2)};
            if (r.index.mid(4, 2) == "00")
                chapters.emplace_back();
            chapters.back().push_back(std::move(r));
        }
        sqlite3_reset(read);
        std::rotate(chapters.begin(), chapters.end() - 1, chapters.end());
        Run(db, "BEGIN");
        int position = 0;
        for (size_t c = 0; c < chapters.size(); ++c) {
            const QByteArray pair = QByteArray::number(int(c) + 1, 16).rightJustified(2, '0').toUpper();
            for (const Row& r : chapters[c]) {
                const QByteArray index = r.index.left(2) + pair + r.index.mid(4);
                sqlite3_bind_text(task, 1, index.constData(), int(index.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int(task, 2, r.option);
                sqlite3_bind_int(task, 3, -1 - ++position);
                sqlite3_bind_int64(task, 4, r.rowid);
                sqlite3_step(task);
                sqlite3_reset(task);
                sqlite3_bind_text(line, 1, index.constData(), int(index.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(line, 2, r.index.constData(), int(r.index.size()), SQLITE_TRANSIENT);
                sqlite3_step(line);
                sqlite3_reset(line);
            }
        }
        Run(db, "UPDATE Minute SET LineNumber = -1 - LineNumber WHERE LineNumber < 0");
        Run(db, "UPDATE WordProc SET WPRPosOnScreen = -1 - WPRPosOnScreen WHERE WPRPosOnScreen < 0");
        Run(db, "COMMIT");
    }
    sqlite3_finalize(read);
    sqlite3_finalize(task);
    sqlite3_finalize(line);
    sqlite3_close(db);
}

// The view is entered once before its tree is timed.
BENCHMARK(BM_EnterReorganisation)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineQueryAndPlainAdds)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeaveWithYes)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRewrite)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program,
        [] {
            const QString dvz = testsupport::TestQuotationFolder + QStringLiteral("Reorganise.DVZ");
            testsupport::BuildCompressedQuotation(
                dvz, testsupport::RealisticPricedContent({kChapters, kTasksPerChapter, kLines}));
            testsupport::AnswerCompressionWindow();
            g_program->Main().FileToOpen = dvz;
            g_program->Main().MnuFileItem_Click(11);
            g_window = testsupport::CurrentQuotationWindow();
            if (!g_window)
                return false;
            g_window->resize(1400, 1000);
            g_window->show();
            const QString working = fs::ToNative(ForMainOnly::Slot(CurrentQuotationSlot).QuotationFilePaths);
            const QString copy = working + QStringLiteral(".baseline");
            QFile::remove(copy);
            if (!QFile::copy(working, copy))
                return false;
            g_workingCopy = QFile::encodeName(working);
            g_baselineCopy = QFile::encodeName(copy);
            g_window->MenuStrip(QStringLiteral("T"));
            ui::TestScript::ClearLog();
            return g_window->TheWhereAmIStringValue == QLatin1String("T");
        },
        {{"BM_EnterReorganisation/iterations:10", "BM_BaselineQueryAndPlainAdds/iterations:10"},
         {"BM_LeaveWithYes/iterations:3", "BM_BaselineRewrite/iterations:3"}},
        [] {
            g_window = nullptr;
            QFile::remove(QString::fromUtf8(g_baselineCopy));
        });
}
