// The group window on a base of 10,000 groups, opened from the real main window, against
// baselines in the same run:
// - the first 23 rows that the opening shows at once (its timer up to the first rows listed),
//   against a raw SQLite open and the same query limited to 23 rows with the same six cells per row
//   written into a workbook in a plain loop;
// - the whole list filled again (the base reopened and the 10,000 rows listed), against the raw
//   open and query of the 10,000 rows in name order with the same loop;
// - a filter over the 10,000 groups (its query and the rows hidden), against the raw jetlike
//   query returning the same rows;
// - the 500 lines of a group shown in the content sheet (the 250 ms wait excluded), against the
//   raw query of its lines with the same cells written in a loop;
// - the same 500 lines saved in edit mode, against a raw delete and 500 inserts in one
//   transaction on a copy of the base.
#include "bases/files/ForMainOnly_DatabaseWindows.h"
#include "bases/files/Temporary.h"
#include "bases/groups/GroupWindowBase.h"
#include "bases/groups/GroupWindowContent.h"
#include "bases/groups/GroupWindowList.h"
#include "bases/groups/ListGroupMatrix.h"
#include "bench/support/ArticleWindowBench.h"
#include "bench/support/GroupBaseBench.h"
#include "bench/support/WindowBench.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/db/Collation.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Recordset.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <array>
#include <chrono>
#include <sqlite3.h>

namespace {

using benchsupport::ColumnText;
constexpr auto Exec = &benchsupport::ExecRaw;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
QString g_native; // the folder of the bases
constexpr int kGroups = 10000;
constexpr int kLines = 500;
const char* const kPattern = "Groupe 0*7"; // 1,000 groups
constexpr int kMatches = 1000;

sqlite3* OpenRaw(const char* name, bool write) {
    return benchsupport::OpenRawBase(g_native + QLatin1Char('/') + QString::fromLatin1(name), write);
}

// The base made by the creation routine, its groups and the lines of its first group written by
// SQLite itself, and its copy on which the raw save works.
bool MakeBase() {
    return benchsupport::MakeGroupBenchBase(g_native);
}

// The one group window open.
ListGroupMatrix* Window() {
    return benchsupport::FirstGroupWindow();
}

void CloseWindows() {
    benchsupport::CloseDatabaseWindows();
}

// The window created by the opener, its opening timer not run yet.
ListGroupMatrix* StartWindow() {
    CloseWindows();
    DialogText10 = QStringLiteral("FORRETRIEVING");
    bool direct = true;
    ForMainOnly::OpenDatabaseWindow(QStringLiteral("03 - Groupes.GRP"), direct, &g_program->Main());
    DialogText10.clear();
    return Window();
}

// The window open with its whole list, as the benchmarks after the opening use it.
ListGroupMatrix* OpenWindow() {
    ListGroupMatrix* w = Window();
    if (w && w->State().ListLoaded())
        return w;
    w = StartWindow();
    if (w)
        w->Base().Timer4_Timer();
    return Window();
}

// The same for a benchmark, which ends with an error when the window did not open.
ListGroupMatrix* OpenWindow(benchmark::State& state) {
    ListGroupMatrix* w = OpenWindow();
    if (!w)
        state.SkipWithError("the window did not open");
    return w;
}

int RawList(const char* sql) {
    sqlite3* db = OpenRaw("Groupes.GRP", false);
    const int rows = benchsupport::RawListInto(db, sql);
    sqlite3_close(db);
    return rows;
}

const char* const kListSql = benchsupport::kGroupListSql;
const char* const kFirstRowsSql = "SELECT GroupName, MasterGroupIndex, GroupReference, GroupUnit, GroupSellingPrice "
                                  "FROM Groups ORDER BY GroupName COLLATE JETGENERAL LIMIT 23";

// --- The list -----------------------------------------------------------------------------------

void BM_GroupFirstRows(benchmark::State& state) {
    for (auto _ : state) {
        ListGroupMatrix* w = StartWindow();
        if (!w) {
            state.SkipWithError("the window did not open");
            return;
        }
        // Timed up to the first rows listed; the rest of the opening runs after.
        std::chrono::steady_clock::time_point first{};
        const QMetaObject::Connection c = QObject::connect(w, &ListGroupMatrix::ListFilled, [&first](int) {
            if (first == std::chrono::steady_clock::time_point{})
                first = std::chrono::steady_clock::now();
        });
        const auto t0 = std::chrono::steady_clock::now();
        w->Base().Timer4_Timer();
        QObject::disconnect(c);
        state.SetIterationTime(std::chrono::duration<double>(first - t0).count());
    }
    ListGroupMatrix* w = Window();
    if (!w || w->State().ListedGroupCount() != kGroups)
        state.SkipWithError("the list is not complete");
}

void BM_RawFirstRows(benchmark::State& state) {
    int rows = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        rows = RawList(kFirstRowsSql);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    if (rows != 23)
        state.SkipWithError("the raw query did not return 23 rows");
}

void BM_GroupList(benchmark::State& state) {
    ListGroupMatrix* w = OpenWindow(state);
    if (!w)
        return;
    for (auto _ : state)
        w->RefreshTheScreen();
    if (w->State().ListedGroupCount() != kGroups)
        state.SkipWithError("the list is not complete");
}

void BM_RawList(benchmark::State& state) {
    int rows = 0;
    for (auto _ : state)
        rows = RawList(kListSql);
    if (rows != kGroups)
        state.SkipWithError("the raw query did not return every group");
}

// --- The filter ---------------------------------------------------------------------------------

void BM_GroupFilter(benchmark::State& state) {
    ListGroupMatrix* w = OpenWindow(state);
    if (!w)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        QString all = QStringLiteral("Tous les groupes");
        w->List().ApplyFilter(all);
        state.ResumeTiming();
        QString pattern = QString::fromLatin1(kPattern);
        w->List().ApplyFilter(pattern);
    }
    if (w->State().VisibleGroupCount() != kMatches)
        state.SkipWithError("the filter did not show the matching groups");
    QString all = QStringLiteral("Tous les groupes");
    w->List().ApplyFilter(all);
}

void BM_RawFilter(benchmark::State& state) {
    sqlite3* db = OpenRaw("Groupes.GRP", false);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT GroupName FROM Groups WHERE jetlike(?1, GroupName) ORDER BY GroupName COLLATE JETGENERAL",
                       -1, &s, nullptr);
    int rows = 0;
    for (auto _ : state) {
        sqlite3_bind_text(s, 1, kPattern, -1, SQLITE_STATIC);
        QStringList names;
        while (sqlite3_step(s) == SQLITE_ROW)
            names << ColumnText(s, 0);
        sqlite3_reset(s);
        rows = int(names.size());
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    if (rows != kMatches)
        state.SkipWithError("the raw query did not return the matching groups");
}

// --- The content sheet --------------------------------------------------------------------------

void BM_GroupContent(benchmark::State& state) {
    ListGroupMatrix* w = OpenWindow(state);
    if (!w)
        return;
    for (auto _ : state) {
        w->State().ForgetShownRow();
        w->Content().Timer1_Timer();
    }
    if (w->Content().ShownGroupIndex() != 1001 || w->F1BookGROUP[1]->Book().MaxRow(1) != kLines)
        state.SkipWithError("the group was not shown");
}

// The group's lines by raw SQLite into the content sheet's cells: without the formats and the row
// heights the window gives them.
void BM_RawContent_NoFormatsNoRowHeights(benchmark::State& state) {
    sqlite3* db = OpenRaw("Groupes.GRP", false);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT ArticleQuantity, ArticleDescription, ArticleReference, ArticleFamilly, ArticleSupplier, "
                       "ArticleUserField, ArticlePath, ArticleDatabase, ArticleFutureUse FROM ArticlesInGroup WHERE "
                       "AuxGroupIndex = ?1 ORDER BY ArticleOrder",
                       -1, &s, nullptr);
    int rows = 0;
    for (auto _ : state) {
        sheet::Workbook book;
        sqlite3_bind_int(s, 1, 1001);
        rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++rows;
            book.SetNumberSRC(1, rows, 1, sqlite3_column_double(s, 0));
            for (int c = 2; c <= 6; ++c)
                book.SetTextSRC(1, rows, c, ColumnText(s, c - 1));
            book.SetNumberSRC(1, rows, 7, sqlite3_column_double(s, 6));
            book.SetTextSRC(1, rows, 8, ColumnText(s, 7));
            book.SetTextSRC(1, rows, 9, QStringLiteral("OUI"));
        }
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    if (rows != kLines)
        state.SkipWithError("the raw query did not return the lines");
}

void BM_GroupSave(benchmark::State& state) {
    ListGroupMatrix* w = OpenWindow(state);
    if (!w)
        return;
    if (w->State().SharedModeEdit != ListGroupMatrix::ModeEdit)
        if (QAction* edit = w->SSActiveToolBars1->Action(QStringLiteral("ID_EditMode")))
            edit->trigger();
    if (w->State().SharedModeEdit != ListGroupMatrix::ModeEdit || w->Content().ShownGroupIndex() != 1001) {
        state.SkipWithError("edit mode was refused");
        return;
    }
    // The fills of a base of 10,000 groups said that the list is full; the save says nothing.
    ui::TestScript::ClearLog();
    bool saved = true;
    for (auto _ : state) {
        w->State().BooklWasChanged = true;
        saved = saved && w->Content().RecordTheCurrentGroupShown(true);
    }
    const db::RecordsetPtr count = w->State().GroupObject->OpenRecordset(
        QStringLiteral("SELECT COUNT(*) FROM ArticlesInGroup WHERE AuxGroupIndex = 1001"), db::dbOpenSnapshot);
    saved = saved && count->Fields(0).Value().toInt() == kLines;
    count->Close();
    if (!saved || !ui::TestScript::MessageTexts().isEmpty()) {
        for (const QString& m : ui::TestScript::DescribeLog())
            std::fprintf(stderr, "%s\n", m.toUtf8().constData());
        state.SkipWithError("the lines were not saved");
    }
}

void BM_RawSave(benchmark::State& state) {
    sqlite3* db = OpenRaw("Copie.GRP", true);
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "DELETE FROM ArticlesInGroup WHERE AuxGroupIndex = ?1", -1, &remove, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO ArticlesInGroup (ArticleOrder, ArticleDescription, ArticleReference, ArticleFamilly, "
                       "ArticleSupplier, ArticleUserField, ArticleQuantity, ArticlePath, ArticleDatabase, "
                       "ArticleFutureUse, AuxGroupIndex) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
                       -1, &insert, nullptr);
    // The lines as the sheet holds them, read once.
    ListGroupMatrix* w = Window();
    sheet::Workbook* book = w ? &w->F1BookGROUP[1]->Book() : nullptr;
    if (!book || book->MaxRow(1) != kLines) {
        state.SkipWithError("the group is not on the sheet");
        return;
    }
    std::vector<std::array<QByteArray, 7>> texts(kLines);
    for (int r = 1; r <= kLines; ++r)
        for (int c = 2; c <= 8; ++c)
            texts[size_t(r - 1)][size_t(c - 2)] = book->TextSRC(1, r, c).toUtf8();
    for (auto _ : state) {
        Exec(db, "BEGIN");
        sqlite3_bind_int(remove, 1, 1001);
        sqlite3_step(remove);
        sqlite3_reset(remove);
        for (int r = 1; r <= kLines; ++r) {
            const auto& t = texts[size_t(r - 1)];
            sqlite3_bind_int(insert, 1, r);
            for (int k = 0; k < 5; ++k)
                sqlite3_bind_text(insert, 2 + k, t[size_t(k)].constData(), int(t[size_t(k)].size()), SQLITE_STATIC);
            sqlite3_bind_double(insert, 7, book->NumberSRC(1, r, 1));
            sqlite3_bind_int(insert, 8, int(book->NumberSRC(1, r, 7)));
            sqlite3_bind_text(insert, 9, t[6].constData(), int(t[6].size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 10, "O", 1, SQLITE_STATIC);
            sqlite3_bind_int(insert, 11, 1001);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        Exec(db, "COMMIT");
    }
    sqlite3_finalize(remove);
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

BENCHMARK(BM_GroupFirstRows)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFirstRows)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupList)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawList)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupFilter)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFilter)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupContent)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawContent_NoFormatsNoRowHeights)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupSave)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSave)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program,
        [] {
            g_native = benchsupport::PrepareGroupBenchFolder();
            return MakeBase() && OpenWindow() != nullptr;
        },
        {{"BM_GroupFirstRows/iterations:20/manual_time", "BM_RawFirstRows/iterations:20/manual_time"},
         {"BM_GroupList/iterations:10", "BM_RawList/iterations:10"},
         {"BM_GroupFilter/iterations:20", "BM_RawFilter/iterations:20"},
         {"BM_GroupContent/iterations:20", "BM_RawContent_NoFormatsNoRowHeights/iterations:20"},
         {"BM_GroupSave/iterations:20", "BM_RawSave/iterations:20"}},
        [] { CloseWindows(); });
}
