// Copying, pasting, cutting and deleting a branch of 200 tasks and 10,000 build-up lines in a
// quotation of 2,000 tasks and 100,000 lines, through the real window, against a baseline measured
// in the same run: the raw SQLite statements of the same change on copies of the same files, in one
// transaction, plus the same bill rows copied, inserted or deleted in a plain loop on a copy of the
// same bill workbook.
#include "bench/support/WindowBench.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix_System.h"
#include "mainwin/MDIZX.h"
#include "platform/db/Collation.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PasteTree.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"
#include "tests/support/TestRoot.h"

#include <QFile>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
// The copies the baselines work on: the quotation's working file, the buffer database, the bill.
QByteArray g_quotationCopy, g_bufferCopy;
std::unique_ptr<sheet::Workbook> g_book;
// The presentation rows of the first chapter, from its heading to the row after its sub-total.
int g_editionFirst = 0, g_editionLast = 0;
// The chapters the baselines removed from their copy so far.
int g_removed = 0;
constexpr int kBranch = 200;

// Any message but the `expected` ones (the deletion's confirmation) stops the benchmark.
bool Failed(benchmark::State& state, size_t expected = 0) {
    if (ui::TestScript::Messages().size() <= expected)
        return false;
    static std::string text;
    text = ui::TestScript::Messages().back().text.toStdString();
    state.SkipWithError(text.c_str());
    return true;
}

// The program's command on the first chapter, or on the last top-level node for the paste.
void Command(benchmark::State& state, const QString& what) {
    PosteTree& tree = g_window->Tree();
    for (auto _ : state) {
        ui::TestScript::ClearLog();
        QString node = QStringLiteral("1A");
        if (what == QLatin1String("paste")) {
            node = tree.CatalogTree->LastChild(QStringLiteral("0A"));
            ui::TestScript::AnswerFormAs<PasteTree>([](PasteTree& dialog) { dialog.Command_Click(1); });
        } else if (what == QLatin1String("delete")) {
            ui::TestScript::Answer(ui::vbOK);
        }
        tree.CatalogTree->SetSelectedItem(node);
        if (what == QLatin1String("copy"))
            tree.MnuEditItemCopy_Click();
        else if (what == QLatin1String("paste"))
            tree.MnuEditItemPaste_Click();
        else if (what == QLatin1String("cut"))
            tree.MnuEditItemCut_Click();
        else
            tree.MnuEditItemKillTask_Click();
        if (Failed(state, what == QLatin1String("delete") ? 1 : 0))
            break;
    }
}

// The fields of a table, listed for the statements, the key fields left out.
std::string Columns(sqlite3* db, const char* table, const std::vector<std::string>& skipped) {
    std::string list;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, (std::string("SELECT name FROM pragma_table_info('") + table + "')").c_str(), -1, &s,
                       nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        if (name[0] == '_' || std::find(skipped.begin(), skipped.end(), name) != skipped.end())
            continue;
        list += (list.empty() ? "\"" : ", \"") + name + "\"";
    }
    sqlite3_finalize(s);
    return list;
}

void Run(sqlite3* db, const std::string& sql) {
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// The same change in raw SQLite on the copies, and the same bill rows in a plain loop.
void Baseline(benchmark::State& state, const std::string& what) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(g_quotationCopy.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        state.SkipWithError("the copy could not be opened");
        return;
    }
    db::detail::RegisterFunctions(db);
    Run(db, "ATTACH '" + g_bufferCopy.toStdString() + "' AS buf");
    const std::string tasks = Columns(db, "WordProc", {"WPRIndex", "WPRPosOnScreen", "WPRFullPath"});
    const std::string lines = Columns(db, "Minute", {"TaskIndex"});
    int n = 0;
    sheet::Workbook target;
    target.SetNumSheets(2);
    for (auto _ : state) {
        ++n;
        // A cut is a copy and a removal in one transaction.
        const bool copies = what == "copy" || what == "cut";
        const bool removes = what == "remove" || what == "cut";
        // The first chapter left on the copy, the one the next removal takes.
        const std::string chapter =
            "01" + QStringLiteral("%1").arg(g_removed + 1, 2, 16, QLatin1Char('0')).toUpper().toStdString();
        Run(db, "BEGIN");
        if (copies) {
            Run(db, "DELETE FROM buf.WordProc");
            Run(db, "INSERT INTO buf.WordProc (WPRIndex, WPRPosOnScreen, " + tasks +
                        ") SELECT 'FF' || substr(WPRIndex, 3), WPRPosOnScreen + 20000, " + tasks +
                        " FROM main.WordProc WHERE substr(WPRIndex, 1, 4) = '" + chapter + "'");
            Run(db, "DELETE FROM buf.Minute WHERE substr(TaskIndex, 1, 4) = 'FF01'");
            Run(db, "INSERT INTO buf.Minute (TaskIndex, " + lines + ") SELECT 'FF' || substr(TaskIndex, 3), " +
                        lines + " FROM main.Minute WHERE substr(TaskIndex, 1, 4) = '" + chapter + "'");
        }
        if (what == "paste") {
            const std::string pair = QStringLiteral("%1").arg(0x40 + n, 2, 16, QLatin1Char('0')).toUpper().toStdString();
            Run(db, "UPDATE main.WordProc SET WPRPosOnScreen = WPRPosOnScreen + 200 WHERE WPRPosOnScreen >= 2001 "
                    "AND WPRPosOnScreen < 20000");
            Run(db, "INSERT INTO main.WordProc (WPRIndex, WPRPosOnScreen, " + tasks + ") SELECT '01" + pair +
                        "' || substr(WPRIndex, 5), WPRPosOnScreen - 20000 + 2000, " + tasks + " FROM buf.WordProc");
            Run(db, "INSERT INTO main.Minute (TaskIndex, " + lines + ") SELECT '01" + pair +
                        "' || substr(TaskIndex, 5), " + lines + " FROM buf.Minute WHERE substr(TaskIndex, 1, 2) = 'FF'");
        }
        if (removes) {
            ++g_removed;
            Run(db, "DELETE FROM main.Minute WHERE substr(TaskIndex, 1, 4) = '" + chapter + "'");
            Run(db, "DELETE FROM main.WordProc WHERE substr(WPRIndex, 1, 4) = '" + chapter + "'");
            Run(db, "UPDATE main.WordProc SET WPRPosOnScreen = WPRPosOnScreen - 200 WHERE WPRPosOnScreen > 200 "
                    "AND WPRPosOnScreen < 20000");
        }
        Run(db, "COMMIT");
        // The bill rows of the branch: 200 task rows and their presentation rows.
        const int first = 4, editionFirst = g_editionFirst, editionLast = g_editionLast;
        if (copies) {
            target.Ranges().CopyCells(1, sheet::Range::Rows(first, first + kBranch - 1), *g_book, 1,
                             sheet::Range::Rows(first, first + kBranch - 1));
            target.Ranges().CopyCells(2, sheet::Range::Rows(editionFirst, editionLast), *g_book, 2,
                             sheet::Range::Rows(editionFirst, editionLast));
        }
        if (what == "paste") {
            sheet::Workbook& book = *g_book;
            book.SetMaxRow(std::min(sheet::kMaxRows, book.LastDataRow(1) + kBranch + 1), 1);
            book.Ranges().InsertCells(1, sheet::Range::Rows(first, first + kBranch - 1), sheet::Shift::Down);
            book.Ranges().CopyCells(1, sheet::Range::Rows(first, first + kBranch - 1), book, 1,
                           sheet::Range::Rows(first + kBranch, first + 2 * kBranch - 1));
            const int rows = editionLast - editionFirst + 1;
            book.SetMaxRow(std::min(sheet::kMaxRows, book.LastDataRow(2) + rows + 1), 2);
            book.Ranges().InsertCells(2, sheet::Range::Rows(editionFirst, editionLast), sheet::Shift::Down);
            book.Ranges().CopyCells(2, sheet::Range::Rows(editionFirst, editionLast), book, 2,
                           sheet::Range::Rows(editionLast + 1, editionLast + rows));
        }
        if (removes) {
            g_book->Ranges().DeleteCells(2, sheet::Range::Rows(editionFirst, editionLast), sheet::Shift::Up);
            g_book->Ranges().DeleteCells(1, sheet::Range::Rows(first, first + kBranch - 1), sheet::Shift::Up);
        }
    }
    sqlite3_close(db);
}

void BM_CopyBranch(benchmark::State& state) {
    Command(state, QStringLiteral("copy"));
}
void BM_BaselineCopy(benchmark::State& state) {
    Baseline(state, "copy");
}
void BM_PasteSameLevel(benchmark::State& state) {
    Command(state, QStringLiteral("paste"));
}
void BM_BaselinePaste(benchmark::State& state) {
    Baseline(state, "paste");
}
void BM_BaselineCut(benchmark::State& state) {
    Baseline(state, "cut");
}
void BM_CutBranch(benchmark::State& state) {
    Command(state, QStringLiteral("cut"));
}
void BM_DeleteBranch(benchmark::State& state) {
    Command(state, QStringLiteral("delete"));
}
void BM_BaselineRemove(benchmark::State& state) {
    Baseline(state, "remove");
}

// In this order: the copy fills the buffers the pastes use; the cuts and deletions each remove
// the first chapter.
BENCHMARK(BM_CopyBranch)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineCopy)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteSameLevel)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselinePaste)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutBranch)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineCut)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteBranch)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRemove)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program,
        [] {
            g_program->Main().MDIForm_Load();
            // Ten chapters of 199 tasks: 2,000 tasks, 100,000 lines, 10,000 of them in a chapter.
            testsupport::QuotationShape shape;
            shape.chapters = 10;
            shape.tasksPerChapter = kBranch - 1;
            shape.lines = 100000;
            const QString dvz = testsupport::TestQuotationFolder + QStringLiteral("Branches.DVZ");
            testsupport::BuildCompressedQuotation(dvz, testsupport::RealisticContent(shape));
            testsupport::AnswerCompressionWindow();
            g_program->Main().FileToOpen = dvz;
            g_program->Main().MnuFileItem_Click(11);
            g_window = testsupport::CurrentQuotationWindow();
            if (!g_window || !BufferDatabase)
                return false;
            g_window->TheWhereAmIStringValue = QStringLiteral("A");
            const QString working = fs::ToNative(ForMainOnly::Slot(CurrentQuotationSlot).QuotationFilePaths);
            const QString copy = working + QStringLiteral(".baseline");
            const QString buffer = fs::ToNative(TempFolder + QStringLiteral("GLBUFFER.TMP"));
            const QString bufferCopy = working + QStringLiteral(".buffer");
            QFile::remove(copy);
            QFile::remove(bufferCopy);
            if (!QFile::copy(working, copy) || !QFile::copy(buffer, bufferCopy))
                return false;
            g_quotationCopy = QFile::encodeName(copy);
            g_bufferCopy = QFile::encodeName(bufferCopy);
            g_book = g_window->State().BillBook->Clone();
            g_editionFirst = int(g_window->State().BillBook->NumberSRC(1, 4, 13));
            g_editionLast = int(g_window->State().BillBook->NumberSRC(1, 4, 12)) + 1;
            if (g_editionFirst < 3 || g_editionLast <= g_editionFirst)
                return false;
            ui::TestScript::ClearLog();
            return true;
        },
        {{"BM_CopyBranch/iterations:5", "BM_BaselineCopy/iterations:5"},
         {"BM_PasteSameLevel/iterations:3", "BM_BaselinePaste/iterations:3"},
         {"BM_CutBranch/iterations:3", "BM_BaselineRemove/iterations:3"},
         {"BM_CutBranch/iterations:3", "BM_BaselineCut/iterations:3"},
         {"BM_DeleteBranch/iterations:3", "BM_BaselineRemove/iterations:3"}},
        [] { g_window = nullptr; });
}
