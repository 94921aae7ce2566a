// The group window's records, tree and sheet tools on a base of 9,900 groups (a list holds 10,000 at
// most, and the benchmarks add some) opened from the real
// main window, in edit mode, against baselines in the same run:
// - a group created ("Nouveau groupe" numbered after the highest number, the list filled again
//   from its top), against the raw MAX over groups and lines, the INSERT in a transaction and the
//   same list query written into a workbook in a plain loop, on a copy of the base;
// - a group of 50 lines deleted (its question answered, the list filled again), against the two
//   raw DELETEs in one transaction and the same list query and loop;
// - the reference tree of the 9,900 groups under 500 folders built, against the raw union query
//   and a loop adding the same nodes to a tree view;
// - bold set on the 500 lines of a group shown in the content sheet with its undo point and the
//   tools' refresh, against the same font change of the workbook alone.
#include "bases/files/ForMainOnly_DatabaseWindows.h"
#include "bases/files/Temporary.h"
#include "bases/groups/GroupWindowBase.h"
#include "bases/groups/GroupWindowContent.h"
#include "bases/groups/GroupWindowList.h"
#include "bases/groups/GroupWindowTree.h"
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
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <sqlite3.h>

namespace {

using benchsupport::ColumnText;
constexpr auto Exec = &benchsupport::ExecRaw;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
QString g_native; // the folder of the bases
constexpr int kGroups = 9900;
constexpr int kFolders = 500;
constexpr int kLines = 500;
constexpr int kDoomedLines = 50;

sqlite3* OpenRaw(const char* name, bool write) {
    return benchsupport::OpenRawBase(g_native + QLatin1Char('/') + QString::fromLatin1(name), write);
}

// The base made by the creation routine, which gives it its tree table; its groups, folders and
// the lines of its first group written by SQLite itself.
bool MakeBase() {
    return benchsupport::MakeGroupBenchBase(g_native, [](sqlite3* db) {
        // A list holds 10,000 groups at most: room for the groups the benchmarks create.
        Exec(db, "DELETE FROM Groups WHERE MasterGroupIndex > 1000 + 9900");
        // Folders "R0000" to "R0499": each holds the ten groups whose reference it begins.
        Exec(db, "INSERT INTO TreeGroupsTable (GroupName, MasterGroupIndex, GroupReference, GroupUnit, "
                 "GroupSellingPrice) WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < 499) "
                 "SELECT printf('Dossier %04d', x), 0, printf('R%04d', x), '', 0 FROM n");
    });
}

ListGroupMatrix* Window() {
    return benchsupport::FirstGroupWindow();
}

// The window open in edit mode on its whole list.
ListGroupMatrix* OpenWindow() {
    ListGroupMatrix* w = Window();
    if (!w) {
        DialogText10 = QStringLiteral("FORRETRIEVING");
        bool direct = true;
        ForMainOnly::OpenDatabaseWindow(QStringLiteral("03 - Groupes.GRP"), direct, &g_program->Main());
        DialogText10.clear();
        w = Window();
        if (!w)
            return nullptr;
        w->Base().Timer4_Timer();
    }
    if (w->State().SharedModeEdit != ListGroupMatrix::ModeEdit)
        if (QAction* edit = w->SSActiveToolBars1->Action(QStringLiteral("ID_EditMode")))
            edit->trigger();
    return w->State().SharedModeEdit == ListGroupMatrix::ModeEdit && w->State().ListLoaded() ? w : nullptr;
}

ListGroupMatrix* OpenWindow(benchmark::State& state) {
    ListGroupMatrix* w = OpenWindow();
    if (!w)
        state.SkipWithError("the window did not open in edit mode");
    return w;
}

// The list filled from its top: the query and the six cells of each row, as the window writes them.
int RawList(sqlite3* db) {
    return benchsupport::RawListInto(db, benchsupport::kGroupListSql);
}

int ListRowOf(ListGroupMatrix& w, const QString& name) {
    sheet::Workbook& list = w.F1BookGROUP[0]->Book();
    for (int r = 1; r <= w.State().ListedGroupCount(); ++r)
        if (list.TextSRC(1, r, 2) == name)
            return r;
    return 0;
}

// --- Creating a group --------------------------------------------------------------------------

void BM_CreateGroup(benchmark::State& state) {
    ListGroupMatrix* w = OpenWindow(state);
    if (!w)
        return;
    int made = 0;
    for (auto _ : state) {
        w->List().AddNewGroup();
        state.PauseTiming();
        // The new group renamed, so that the next click creates one again.
        w->F1BookGROUP[0]->Editing().CancelCellEdit();
        const int row = ListRowOf(*w, QStringLiteral("Nouveau groupe"));
        if (row) {
            ++made;
            w->State().GroupObject->Execute(
                QStringLiteral("UPDATE Groups SET GroupName = 'Créé ' || MasterGroupIndex WHERE GroupName = ?1"),
                {QStringLiteral("Nouveau groupe")});
            w->F1BookGROUP[0]->Book().SetTextSRC(1, row, 2, QStringLiteral("Créé %1").arg(made));
        }
        state.ResumeTiming();
    }
    // The base as it was, for the benchmarks that follow.
    w->State().GroupObject->Execute(QStringLiteral("DELETE FROM Groups WHERE MasterGroupIndex > ?1"), {1000 + kGroups});
    w->State().CurrentOrderName_.clear();
    w->List().RefillAt(1, 1);
    if (made != int(state.iterations()) || !ui::TestScript::MessageTexts().isEmpty()) {
        for (const QString& m : ui::TestScript::DescribeLog())
            std::fprintf(stderr, "%s\n", m.toUtf8().constData());
        std::fprintf(stderr, "%d made, mode %d\n", made, w->State().SharedModeEdit);
        state.SkipWithError("a group was not created");
    }
}

void BM_RawCreate(benchmark::State& state) {
    sqlite3* db = OpenRaw("Copie.GRP", true);
    sqlite3_stmt* highest = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT MAX(n) FROM (SELECT MAX(MasterGroupIndex) AS n FROM Groups UNION ALL "
                       "SELECT MAX(AuxGroupIndex) FROM ArticlesInGroup)",
                       -1, &highest, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO Groups (GroupName, MasterGroupIndex, GroupReference, GroupUnit, GroupSellingPrice) "
                       "VALUES ('Nouveau groupe', ?1, '', '', 0)",
                       -1, &insert, nullptr);
    int rows = 0;
    for (auto _ : state) {
        Exec(db, "BEGIN");
        sqlite3_step(highest);
        const int number = sqlite3_column_int(highest, 0) + 1;
        sqlite3_reset(highest);
        sqlite3_bind_int(insert, 1, number);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        Exec(db, "COMMIT");
        rows = RawList(db);
        state.PauseTiming();
        Exec(db, "UPDATE Groups SET GroupName = 'Créé ' || MasterGroupIndex WHERE GroupName = 'Nouveau groupe'");
        state.ResumeTiming();
    }
    sqlite3_finalize(highest);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    if (rows <= kGroups)
        state.SkipWithError("the raw list misses the new group");
}

// --- Deleting a group of 50 lines --------------------------------------------------------------

// A group "Condamné" of 50 lines, numbered after every other, written through `insert`.
void AddDoomedGroup(const std::function<void(const char*, const QVariantList&)>& insert, int number) {
    insert("INSERT INTO Groups (GroupName, MasterGroupIndex, GroupReference, GroupUnit, GroupSellingPrice) "
           "VALUES ('Condamné', ?1, 'CD1', 'U', 0)",
           {number});
    for (int i = 1; i <= kDoomedLines; ++i)
        insert("INSERT INTO ArticlesInGroup (ArticleOrder, ArticleDescription, ArticleReference, ArticleQuantity, "
               "ArticlePath, ArticleDatabase, AuxGroupIndex) VALUES (?1, 'Ligne', 'L', 1, 3, 'Plomberie.ZXB', ?2)",
               {i, number});
}

void BM_DeleteGroup(benchmark::State& state) {
    ListGroupMatrix* w = OpenWindow(state);
    if (!w)
        return;
    int deleted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int number = w->List().NewGroupNumber();
        AddDoomedGroup([&](const char* sql, const QVariantList& values) {
            w->State().GroupObject->Execute(QString::fromUtf8(sql), values);
        }, number);
        // The list's recordset opened again over the changed table, as after the window's own writes.
        w->State().CurrentOrderName_.clear();
        w->List().RefillAt(1, 1);
        const int row = ListRowOf(*w, QStringLiteral("Condamné"));
        if (!row) {
            state.SkipWithError("the group to delete is not listed");
            return;
        }
        w->F1BookGROUP[0]->SetSelection(row, 2, row, 2);
        ui::TestScript::Answer(ui::vbYes);
        state.ResumeTiming();
        w->List().DeleteGroup();
        state.PauseTiming();
        deleted += ListRowOf(*w, QStringLiteral("Condamné")) == 0 ? 1 : 0;
        state.ResumeTiming();
    }
    int lines = -1;
    w->State().GroupObject->ReadRows(
        QStringLiteral("SELECT COUNT(*) FROM ArticlesInGroup WHERE ArticleDescription = 'Ligne'"), {},
        [&](const db::RowView& r) { lines = int(r.Number(0)); });
    if (deleted != int(state.iterations()) || lines != 0)
        state.SkipWithError("the group was not deleted with its lines");
}

void BM_RawDelete(benchmark::State& state) {
    sqlite3* db = OpenRaw("Copie.GRP", true);
    sqlite3_stmt* lines = nullptr;
    sqlite3_stmt* group = nullptr;
    sqlite3_prepare_v2(db, "DELETE FROM ArticlesInGroup WHERE AuxGroupIndex = ?1", -1, &lines, nullptr);
    sqlite3_prepare_v2(db, "DELETE FROM Groups WHERE MasterGroupIndex = ?1", -1, &group, nullptr);
    const int number = 50000;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Exec(db, "BEGIN");
        AddDoomedGroup([&](const char* sql, const QVariantList& values) {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
            for (int i = 0; i < values.size(); ++i)
                sqlite3_bind_int(s, i + 1, values[i].toInt());
            sqlite3_step(s);
            sqlite3_finalize(s);
        }, number);
        Exec(db, "COMMIT");
        state.ResumeTiming();
        Exec(db, "BEGIN");
        sqlite3_bind_int(lines, 1, number);
        sqlite3_step(lines);
        sqlite3_reset(lines);
        sqlite3_bind_int(group, 1, number);
        sqlite3_step(group);
        sqlite3_reset(group);
        Exec(db, "COMMIT");
        rows = RawList(db);
    }
    sqlite3_finalize(lines);
    sqlite3_finalize(group);
    sqlite3_close(db);
    if (rows < kGroups)
        state.SkipWithError("the raw list is not complete");
}

// --- The reference tree ------------------------------------------------------------------------

void BM_BuildTree(benchmark::State& state) {
    ListGroupMatrix* w = OpenWindow(state);
    if (!w)
        return;
    // Into the tree order: name, reference, tree.
    while (w->State().SortModeCode() != ListGroupMatrix::SortByTree) {
        const int before = w->State().SortModeCode();
        w->List().Label2_Click();
        if (w->State().SortModeCode() == before) {
            state.SkipWithError("the tree order was refused");
            return;
        }
    }
    for (auto _ : state) {
        w->State().TreeNeedsRebuild_ = true;
        w->Tree().BuildGroupTree();
    }
    ui::TreeView& tree = *w->TreeView1;
    const int nodes = tree.Count();
    const QString parent = tree.Exists(QStringLiteral("A00002")) ? tree.Parent(QStringLiteral("A00002")) : QString();
    const bool hung = !parent.isEmpty() && tree.Text(parent).startsWith(QStringLiteral("[R0000]"));
    // Back to the name order for the benchmarks that follow.
    while (w->State().SortModeCode() != ListGroupMatrix::SortByName)
        w->List().Label2_Click();
    if (nodes < kGroups + kFolders || !hung)
        state.SkipWithError("the tree is not whole");
}

void BM_RawTree(benchmark::State& state) {
    sqlite3* db = OpenRaw("Groupes.GRP", false);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT GroupName , MasterGroupIndex, GroupReference, GroupUnit, GroupSellingPrice FROM Groups "
                       "UNION SELECT GroupName , MasterGroupIndex, GroupReference, GroupUnit, GroupSellingPrice FROM "
                       "TreeGroupsTable ORDER BY GroupReference",
                       -1, &s, nullptr);
    ui::TreeView tree;
    int nodes = 0;
    for (auto _ : state) {
        tree.Clear();
        nodes = 0;
        QString folderKey, folderReference;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const QString reference = ColumnText(s, 2).trimmed();
            const QString key = QStringLiteral("A%1").arg(++nodes, 5, 10, QLatin1Char('0'));
            const QString text = QLatin1Char('[') + reference + QStringLiteral("] ") + ColumnText(s, 0);
            if (sqlite3_column_int(s, 1) <= 0) {
                tree.Add(QString(), ui::tvwLast, key, text, 1);
                folderKey = key;
                folderReference = reference;
            } else if (!folderKey.isEmpty() && reference.startsWith(folderReference)) {
                tree.Add(folderKey, ui::tvwChild, key, text, 4);
            } else {
                tree.Add(QString(), ui::tvwLast, key, text, 4);
            }
        }
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    if (nodes != kGroups + kFolders)
        state.SkipWithError("the raw union did not return every row");
}

// --- A content-sheet tool ----------------------------------------------------------------------

// The 500 lines of the first group on the content sheet, all selected.
ListGroupMatrix* ShowFirstGroup(benchmark::State& state) {
    ListGroupMatrix* w = OpenWindow(state);
    if (!w)
        return nullptr;
    w->F1BookGROUP[0]->SetSelection(1, 2, 1, 2);
    w->State().ForgetShownRow();
    w->Content().Timer1_Timer();
    if (w->Content().ShownGroupIndex() != 1001 || w->F1BookGROUP[1]->Book().MaxRow(1) != kLines) {
        state.SkipWithError("the group was not shown");
        return nullptr;
    }
    w->F1BookGROUP[1]->SetSelection(1, 1, kLines, 9);
    return w;
}

void BM_SheetToolBold(benchmark::State& state) {
    ListGroupMatrix* w = ShowFirstGroup(state);
    if (!w)
        return;
    ui::Tool& bold = w->SSActiveToolBars1->Tools(QStringLiteral("ID_Bold"));
    int pressed = 0;
    for (auto _ : state) {
        bold.SetState(++pressed % 2);
        w->Content().RunSheetTool(QStringLiteral("ID_Bold"));
    }
    if (w->SSActiveToolBars1->Tools(QStringLiteral("ID_Cancel")).Name() != QStringLiteral("&Annuler Gras"))
        state.SkipWithError("the undo point was not recorded");
}

void BM_EngineBoldAlone(benchmark::State& state) {
    ListGroupMatrix* w = ShowFirstGroup(state);
    if (!w)
        return;
    sheet::Workbook& book = w->F1BookGROUP[1]->Book();
    int pressed = 0;
    for (auto _ : state) {
        sheet::FontChange change;
        change.bold = ++pressed % 2 == 1;
        book.Formats().SetFont(change);
    }
}

BENCHMARK(BM_CreateGroup)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawCreate)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteGroup)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawDelete)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildTree)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawTree)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SheetToolBold)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineBoldAlone)->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program,
        [] {
            g_native = benchsupport::PrepareGroupBenchFolder();
            return MakeBase() && OpenWindow() != nullptr;
        },
        {{"BM_CreateGroup/iterations:20", "BM_RawCreate/iterations:20"},
         {"BM_DeleteGroup/iterations:20", "BM_RawDelete/iterations:20"},
         {"BM_BuildTree/iterations:10", "BM_RawTree/iterations:10"},
         {"BM_SheetToolBold/iterations:50", "BM_EngineBoldAlone/iterations:50"}},
        [] { benchsupport::CloseDatabaseWindows(); });
}
