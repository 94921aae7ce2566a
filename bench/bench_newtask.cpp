// Creating a task with the quotation window's command, against a baseline in the same run: the raw
// SQLite statements of the same creation (the later positions moved down, the record and its
// build-up lines 0 and 1 inserted, in one transaction) on a copy of the same file, plus the whole-row
// inserts of the two sheets in a copy of the same bill workbook. Three roads: a new task in the
// middle of a quotation of 2,000 tasks, the 254th sub-task of a task, and a sub-task at level 8.
#include "bench/support/WindowBench.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "platform/db/Collation.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "quotewin/tree/PosteTreeCreation.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"
#include "tests/support/TestRoot.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;

// One open quotation, the node a creation acts on, and the copies the baseline works on.
struct Road {
    Poste* window = nullptr;
    QString node;
    bool subTask = false;
    QByteArray copy;
    std::unique_ptr<sheet::Workbook> book;
    int position = 0;
    // How far the node of the next creation lies from the last one's (the next parent's).
    int stride = 0;
    int made = 0;
};
Road g_middle, g_wide, g_deep;

bool Open(Road& road, const QString& name, const testsupport::QuotationContent& content, const QString& node,
          bool subTask, int stride = 0) {
    const QString dvz = testsupport::TestQuotationFolder + name + QStringLiteral(".DVZ");
    testsupport::BuildCompressedQuotation(dvz, content);
    testsupport::AnswerCompressionWindow();
    g_program->Main().FileToOpen = dvz;
    g_program->Main().MnuFileItem_Click(11);
    road.window = testsupport::CurrentQuotationWindow();
    if (!road.window)
        return false;
    road.window->TheWhereAmIStringValue = QStringLiteral("A");
    road.node = node;
    road.subTask = subTask;
    road.position = PosteTree::KeyPosition(node);
    road.stride = stride;
    const QString working = fs::ToNative(ForMainOnly::Slot(CurrentQuotationSlot).QuotationFilePaths);
    const QString copy = working + QStringLiteral(".baseline");
    QFile::remove(copy);
    if (!QFile::copy(working, copy))
        return false;
    road.copy = QFile::encodeName(copy);
    road.book = road.window->State().BillBook->Clone();
    return true;
}

void Create(benchmark::State& state, Road& road) {
    PosteTree& tree = road.window->Tree();
    int n = 0;
    for (auto _ : state) {
        tree.CatalogTree->SetSelectedItem(PosteTree::NodeKey(road.position + road.stride * n++));
        if (road.subTask)
            tree.Creation().NewUnderTask();
        else
            tree.Creation().NewTask();
        if (!ui::TestScript::Messages().empty()) {
            state.SkipWithError(ui::TestScript::Messages().front().text.toUtf8().constData());
            break;
        }
    }
}

// The statements of the same creation, each prepared and bound as a plain program would, and the
// same rows inserted in both sheets.
void Baseline(benchmark::State& state, Road& road) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(road.copy.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        state.SkipWithError("the copy could not be opened");
        return;
    }
    // The order of the file's text columns, as the program's own connections have it.
    db::detail::RegisterFunctions(db);
    const char* sql[] = {
        "UPDATE WordProc SET WPRPosOnScreen = WPRPosOnScreen + 1 WHERE WPRPosOnScreen >= ?1 AND "
        "WPRPosOnScreen < 20000",
        "INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel, WPRUnit, WPRQuantity, WPRIsAnOption, "
        "WPRForcedMode, WPRByTotal) VALUES (?1, ?2, ?3, 'm2', 2, 0, 0, 0)",
        "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, "
        "Familly, "
        "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute) VALUES (?1, ?2, ?3, '', '', '', "
        "'', '', "
        "'', '', '', 0)",
    };
    sqlite3_stmt* s[3] = {};
    for (int i = 0; i < 3; ++i)
        if (sqlite3_prepare_v2(db, sql[i], -1, &s[i], nullptr) != SQLITE_OK) {
            static std::string error;
            error = sqlite3_errmsg(db);
            state.SkipWithError(error.c_str());
            for (sqlite3_stmt* p : s)
                sqlite3_finalize(p);
            sqlite3_close(db);
            return;
        }
    int n = 0;
    for (auto _ : state) {
        const int p = road.position + road.stride * (n + road.made) + 1;
        const QByteArray index = QStringLiteral("01FF%1")
                                     .arg(++n + road.made, 4, 16, QLatin1Char('0'))
                                     .toUpper()
                                     .leftJustified(16, u'0')
                                     .toLatin1();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_int(s[0], 1, p);
        sqlite3_step(s[0]);
        sqlite3_reset(s[0]);
        sqlite3_bind_text(s[1], 1, index.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_int(s[1], 2, p);
        sqlite3_bind_text(s[1], 3, "B", -1, SQLITE_STATIC);
        sqlite3_step(s[1]);
        sqlite3_reset(s[1]);
        for (int line = 0; line < 2; ++line) {
            sqlite3_bind_text(s[2], 1, index.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_int(s[2], 2, line);
            sqlite3_bind_text(s[2], 3, line == 0 ? "B" : "", -1, SQLITE_STATIC);
            sqlite3_step(s[2]);
            sqlite3_reset(s[2]);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        const int taskRow = p + 3;
        const int editionRow = int(road.book->NumberSRC(1, taskRow - 1, 13)) + 1;
        road.book->Ranges().InsertCells(2, sheet::Range::Rows(editionRow, editionRow + 1), sheet::Shift::Down);
        road.book->Ranges().InsertCells(1, sheet::Range::Rows(taskRow, taskRow), sheet::Shift::Down);
    }
    road.made += n;
    for (sqlite3_stmt* p : s)
        sqlite3_finalize(p);
    sqlite3_close(db);
}

void BM_NewTaskInTheMiddle(benchmark::State& state) {
    Create(state, g_middle);
}
void BM_BaselineMiddle(benchmark::State& state) {
    Baseline(state, g_middle);
}
void BM_NewSubTaskBeside253(benchmark::State& state) {
    Create(state, g_wide);
}
void BM_BaselineBeside253(benchmark::State& state) {
    Baseline(state, g_wide);
}
void BM_NewSubTaskAtLevel8(benchmark::State& state) {
    Create(state, g_deep);
}
void BM_BaselineLevel8(benchmark::State& state) {
    Baseline(state, g_deep);
}

// Twenty creations each: the 2,000-task quotation grows by as many.
BENCHMARK(BM_NewTaskInTheMiddle)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineMiddle)->Iterations(20)->Unit(benchmark::kMillisecond);
// Ten creations, one under each parent: the 254th sub-task is the last a parent may have.
BENCHMARK(BM_NewSubTaskBeside253)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineBeside253)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewSubTaskAtLevel8)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineLevel8)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program,
        [] {
            testsupport::QuotationShape shape;
            shape.chapters = 25;
            shape.tasksPerChapter = 79;
            shape.lines = 25 * 79;
            // Chapter 13's task 40 sits at position 12 * 80 + 41; L5 of the deep quotation is at level 7.
            // Ten tasks of 253 sub-tasks each: each creation makes the 254th of the next one.
            QStringList wide;
            for (int k = 1; k <= 10; ++k)
                wide << QStringLiteral("P%1").arg(k)
                     << testsupport::TaskLines(QStringLiteral("P%1.").arg(k), 253, 1);
            QStringList deep{QStringLiteral("A")};
            for (int k = 1; k < 7; ++k)
                deep << QString(2 * k, u' ') + QStringLiteral("L%1").arg(k);
            if (!Open(g_middle, QStringLiteral("Grand"), testsupport::RealisticContent(shape),
                      QStringLiteral("1001A"), false) ||
                !Open(g_wide, QStringLiteral("Large"), testsupport::IndentedContent(wide),
                      QStringLiteral("1A"), true, 255) ||
                !Open(g_deep, QStringLiteral("Profond"), testsupport::IndentedContent(deep),
                      QStringLiteral("6A"), true))
                return false;
            ui::TestScript::ClearLog();
            return true;
        },
        {{"BM_NewTaskInTheMiddle/iterations:20", "BM_BaselineMiddle/iterations:20"},
         {"BM_NewSubTaskBeside253/iterations:10", "BM_BaselineBeside253/iterations:10"},
         {"BM_NewSubTaskAtLevel8/iterations:20", "BM_BaselineLevel8/iterations:20"}},
        [] { g_middle.window = g_wide.window = g_deep.window = nullptr; });
}
