// The compaction of the bases from their windows, and the family tree, against baselines measured
// in the same run:
// - an article base of 1,000,000 articles with 1 % of doubles compacted in its real window (the
//   doubles found and deleted, the file rewritten, checked and swapped, the window reloaded),
//   against raw SQLite finding the same doubles with one ordered query, deleting them by row id in
//   one transaction and writing the copy with VACUUM INTO (and a second time with the copy also
//   checked and synced to the disk, as a file about to take a base's name must be); the longest
//   time the windows went without repainting, and whether the hourglass and the progress showed,
//   are reported;
// - a group base of 10,000 groups compacted in its window in edit mode (the reopening its reload
//   arms left out, as every opening of the window), against VACUUM INTO, checked and synced or not;
// - the family tree of a TreeTable of 10,000 codes eight levels deep built in the article window,
//   against the same rows read by one raw query and the same nodes added in a loop to a tree view;
// - the tree editor filled with 10,000 families and saved, against raw statements reading the
//   rows and writing them back in one transaction.
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtTree.h"
#include "bases/files/EditTheTree.h"
#include "bases/files/FamilyTree.h"
#include "bases/files/ForMainOnly_DatabaseWindows.h"
#include "bases/files/Temporary.h"
#include "bases/groups/GroupWindowBase.h"
#include "bases/groups/ListGroupMatrix.h"
#include "bench/support/ArticleWindowBench.h"
#include "bench/support/Timing.h"
#include "bench/support/WindowBench.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "mainwin/MDIZX.h"
#include "platform/db/Collation.h"
#include "platform/db/DBEngine.h"
#include "platform/db/TableLayout.h"
#include "platform/fs/Path.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/windows/WindowLock.h"
#include "tests/support/ArticleBaseFiller.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
QString g_native;
constexpr int kArticles = 1000000;
constexpr int kGroups = 10000;
constexpr int kFamilies = 10000;

QString NativeOf(const QString& name) {
    return g_native + QLatin1Char('/') + name;
}

void Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
        sqlite3_free(err);
    }
}

sqlite3* OpenRaw(const QString& name) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(NativeOf(name)).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    db::detail::RegisterFunctions(db);
    return db;
}

// What a compaction that swaps files must add to VACUUM INTO before the copy may take a base's
// name: the copy checked, and on the disk with its folder entry.
void CheckAndSync(const QString& copyName) {
    sqlite3* db = OpenRaw(copyName);
    Exec(db, "PRAGMA quick_check");
    sqlite3_close(db);
    for (const QString& path : {NativeOf(copyName), g_native}) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
}

// A fresh copy of a pristine file under the name the benchmark works on.
void Restore(const QString& pristine, const QString& name) {
    for (const QString& f : QDir(g_native).entryList(
             {name + QStringLiteral("*"), QStringLiteral("Ancienne*"), QStringLiteral("Last compacted*")},
             QDir::Files))
        QFile::remove(NativeOf(f));
    QFile::copy(NativeOf(pristine), NativeOf(name));
}

void CloseWindows() {
    benchsupport::CloseDatabaseWindows();
}

// --- The article base.

// The plainest fast way to do what the compaction does to the file.
void RawCompactArticles(const QString& name, bool durable) {
    sqlite3* db = OpenRaw(name);
    sqlite3_stmt* walk = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT _rid, Description, Reference, Supplier, Familly, UserDefinedField FROM Articles "
        "ORDER BY Description, Reference, Supplier, Familly, UserDefinedField, _rid",
        -1, &walk, nullptr);
    std::vector<sqlite3_int64> doubles;
    std::string kept[5];
    bool first = true;
    while (sqlite3_step(walk) == SQLITE_ROW) {
        bool same = !first;
        for (int k = 0; k < 5 && same; ++k) {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(walk, k + 1));
            const int n = sqlite3_column_bytes(walk, k + 1);
            same = db::detail::CompareUtf8(t ? t : "", n, kept[k].data(), int(kept[k].size())) == 0;
        }
        if (same) {
            doubles.push_back(sqlite3_column_int64(walk, 0));
            continue;
        }
        for (int k = 0; k < 5; ++k) {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(walk, k + 1));
            kept[k].assign(t ? t : "", size_t(sqlite3_column_bytes(walk, k + 1)));
        }
        first = false;
    }
    sqlite3_finalize(walk);
    Exec(db, "BEGIN");
    sqlite3_stmt* remove = nullptr;
    sqlite3_prepare_v2(db, "DELETE FROM Articles WHERE _rid = ?1", -1, &remove, nullptr);
    for (sqlite3_int64 id : doubles) {
        sqlite3_bind_int64(remove, 1, id);
        sqlite3_step(remove);
        sqlite3_reset(remove);
    }
    sqlite3_finalize(remove);
    Exec(db, "COMMIT");
    const QByteArray copy =
        "VACUUM INTO '" + QFile::encodeName(NativeOf(QStringLiteral("Raw copy.zxb"))) + "'";
    QFile::remove(NativeOf(QStringLiteral("Raw copy.zxb")));
    Exec(db, copy.constData());
    sqlite3_close(db);
    if (durable)
        CheckAndSync(QStringLiteral("Raw copy.zxb"));
}

ListArtMatrix* OpenArticles(const QString& name) {
    CloseWindows();
    ListArtMatrix* w = benchsupport::OpenArticleWindow(g_program->Main(), 3, name);
    if (w)
        w->SSActiveToolBars1_ToolClick(QStringLiteral("ID_EditMode"));
    return w;
}

void BM_CompactArticleBase(benchmark::State& state) {
    const QString name = QStringLiteral("Articles.zxb");
    ListArtMatrix* w = nullptr;
    // The windows repaint only while events run: the longest stretch without them, and what they
    // showed meanwhile.
    QElapsedTimer sinceTick;
    double longest = 0;
    bool hourglass = false, progress = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        longest = std::max(longest, double(sinceTick.restart()));
        hourglass = hourglass || ui::BusyCursor::Depth() > 0;
        if (core::MainWindowLink* main = core::MainWindow())
            progress = progress || main->StatusText(1).contains(QLatin1Char('%'));
    });
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Restore(QStringLiteral("Articles pristine.zxb"), name);
        w = OpenArticles(name);
        ui::TestScript::Answer(ui::vbNo);
        watch.start();
        sinceTick.start();
        state.ResumeTiming();
        const double t = benchsupport::Seconds([&] {
            if (w)
                w->CompactBase();
        });
        total += t;
        state.PauseTiming();
        watch.stop();
        state.ResumeTiming();
    }
    if (!w || w->OpenFailed())
        state.SkipWithError("the window did not come back over its base");
    state.counters["s"] = total / double(state.iterations());
    state.counters["longest_freeze_ms"] = longest;
    state.counters["hourglass"] = hourglass ? 1 : 0;
    state.counters["progress"] = progress ? 1 : 0;
    CloseWindows();
}

// state.range(0): 1 when the copy is also checked and synced to the disk.
void BM_RawCompactArticleBase(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Restore(QStringLiteral("Articles pristine.zxb"), QStringLiteral("Raw.zxb"));
        state.ResumeTiming();
        RawCompactArticles(QStringLiteral("Raw.zxb"), state.range(0) != 0);
    }
}

// --- The group base.

ListGroupMatrix* GroupWindow() {
    for (const GroupBaseSlot& s : GroupBaseSlots)
        if (s.GroupWindowInUse)
            return qobject_cast<ListGroupMatrix*>(s.GroupBaseWindows);
    return nullptr;
}

ListGroupMatrix* OpenGroups() {
    CloseWindows();
    DialogText10 = QStringLiteral("FORRETRIEVING");
    bool direct = true;
    ForMainOnly::OpenDatabaseWindow(QStringLiteral("03 - Groupes.GRP"), direct, &g_program->Main());
    DialogText10.clear();
    ListGroupMatrix* w = GroupWindow();
    if (!w)
        return nullptr;
    w->Base().Timer4_Timer();
    w->SSActiveToolBars1_ToolClick(w->SSActiveToolBars1->Tools(QStringLiteral("ID_EditMode")));
    return w->State().SharedModeEdit == ListGroupMatrix::ModeEdit ? w : nullptr;
}

void BM_CompactGroupBase(benchmark::State& state) {
    ListGroupMatrix* w = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        Restore(QStringLiteral("Groupes pristine.GRP"), QStringLiteral("Groupes.GRP"));
        w = OpenGroups();
        ui::TestScript::Answer(ui::vbNo);
        state.ResumeTiming();
        if (w)
            w->CompactBase();
        // The opening of the base that the reload arms is the window's own, as every opening.
        state.PauseTiming();
        if (w)
            w->Base().Timer4_Timer();
        state.ResumeTiming();
    }
    if (!w || !w->State().ListLoaded())
        state.SkipWithError("the group window did not come back over its base");
    CloseWindows();
}

void BM_RawCompactGroupBase(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Restore(QStringLiteral("Groupes pristine.GRP"), QStringLiteral("Raw.GRP"));
        QFile::remove(NativeOf(QStringLiteral("Raw copy.grp")));
        state.ResumeTiming();
        sqlite3* db = OpenRaw(QStringLiteral("Raw.GRP"));
        const QByteArray copy =
            "VACUUM INTO '" + QFile::encodeName(NativeOf(QStringLiteral("Raw copy.grp"))) + "'";
        Exec(db, copy.constData());
        sqlite3_close(db);
        if (state.range(0) != 0)
            CheckAndSync(QStringLiteral("Raw copy.grp"));
    }
}

// --- The family tree and its editor.

// 10,000 codes of up to eight levels of two characters each, in code order: 10 roots, each with
// 10 children, ... down to the eighth level.
std::vector<FamilyTree::Entry> Codes() {
    std::vector<FamilyTree::Entry> codes;
    const std::function<void(const QString&, int)> grow = [&](const QString& prefix, int level) {
        for (int i = 10; i < 20 && int(codes.size()) < kFamilies; ++i) {
            const QString code = prefix + QString::number(i);
            codes.push_back({code, QStringLiteral("famille ") + code});
            if (level < 8 && (level < 3 || i == 10))
                grow(code, level + 1);
        }
    };
    while (int(codes.size()) < kFamilies)
        grow(QStringLiteral("%1").arg(codes.size(), 3, 10, QLatin1Char('0')), 1);
    std::sort(codes.begin(), codes.end(), [](const FamilyTree::Entry& a, const FamilyTree::Entry& b) {
        return db::compareText(a.code, b.code) < 0;
    });
    return codes;
}

// The article window over the tree's base, opened once for the benchmarks of the tree.
ListArtMatrix* TreeWindow() {
    for (ArticleBaseSlot& s : ArticleBaseSlots)
        if (auto* w = qobject_cast<ListArtMatrix*>(s.ArticleBaseWindows); w && s.ArticleWindowInUse)
            if (w->ZeFullBaseName.endsWith(QStringLiteral("Arbre.zxb"), Qt::CaseInsensitive))
                return w;
    CloseWindows();
    return benchsupport::OpenArticleWindow(g_program->Main(), 3, QStringLiteral("Arbre.zxb"));
}

void BM_BuildFamilyTree(benchmark::State& state) {
    ListArtMatrix* w = TreeWindow();
    if (!w || !w->TreeOpen()) {
        state.SkipWithError("the tree's base did not open with its tree");
        return;
    }
    for (auto _ : state)
        w->Tree().BuildFamilyTree();
    if (w->TreeView1->Count() != kFamilies)
        state.SkipWithError("the tree does not hold every family");
}

void BM_RawTreeRows(benchmark::State& state) {
    const std::vector<FamilyTree::Entry> codes = Codes();
    const std::vector<int> parents = FamilyTree::Parents(codes);
    ui::TreeView view;
    for (auto _ : state) {
        view.Clear();
        sqlite3* db = OpenRaw(QStringLiteral("Arbre.zxb"));
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT FamilyValue, FamilyText, MarkerField FROM TreeTable ORDER BY FamilyValue",
                           -1, &s, nullptr);
        int n = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const QString code = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            const QString label = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
            if (n < kFamilies) {
                const QString key = FamilyTree::NodeKey(n + 1);
                const QString text = QLatin1Char('[') + code + QStringLiteral("] ") + label;
                if (parents[size_t(n)] < 0)
                    view.Add(QString(), ui::tvwLast, key, text);
                else
                    view.Add(FamilyTree::NodeKey(parents[size_t(n)] + 1), ui::tvwChild, key, text);
            }
            ++n;
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
}

void BM_TreeEditorFillAndSave(benchmark::State& state) {
    ListArtMatrix* w = TreeWindow();
    if (!w) {
        state.SkipWithError("the tree's base did not open");
        return;
    }
    for (auto _ : state) {
        EditTheTree editor({db::DBEngine().DefaultWorkspace(), w->ListArtArticleObject, [](int) {}});
        editor.Timer1_Timer();
        editor.Command3_Click();
    }
}

void BM_RawTreeReadAndWrite(benchmark::State& state) {
    for (auto _ : state) {
        sqlite3* db = OpenRaw(QStringLiteral("Arbre copie.zxb"));
        sqlite3_stmt* read = nullptr;
        sqlite3_prepare_v2(db, "SELECT FamilyValue, FamilyText FROM TreeTable ORDER BY FamilyValue", -1,
                           &read, nullptr);
        std::vector<std::pair<std::string, std::string>> rows;
        const auto text = [read](int c) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(read, c));
            return std::string(t ? t : "");
        };
        while (sqlite3_step(read) == SQLITE_ROW)
            rows.emplace_back(text(0), text(1));
        sqlite3_finalize(read);
        Exec(db, "BEGIN");
        Exec(db, "UPDATE TreeTable SET MarkerField = 0");
        sqlite3_stmt* write = nullptr;
        sqlite3_prepare_v2(db, "UPDATE TreeTable SET FamilyText = ?1, MarkerField = 1 WHERE FamilyValue = ?2",
                           -1, &write, nullptr);
        for (const auto& [code, label] : rows) {
            sqlite3_bind_text(write, 1, label.data(), int(label.size()), SQLITE_STATIC);
            sqlite3_bind_text(write, 2, code.data(), int(code.size()), SQLITE_STATIC);
            sqlite3_step(write);
            sqlite3_reset(write);
        }
        sqlite3_finalize(write);
        Exec(db, "DELETE FROM TreeTable WHERE MarkerField = 0");
        Exec(db, "UPDATE TreeTable SET MarkerField = 2 WHERE FamilyValue = 'ADDEDFORHANDLING'");
        Exec(db, "COMMIT");
        sqlite3_close(db);
    }
}

BENCHMARK(BM_CompactArticleBase)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RawCompactArticleBase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CompactGroupBase)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RawCompactGroupBase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BuildFamilyTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawTreeRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeEditorFillAndSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawTreeReadAndWrite)->Unit(benchmark::kMillisecond);

bool MakeBases() {
    fs::ToNative(QStringLiteral("C:\\"));
    g_native = fs::RootNativePath() + QStringLiteral("/drive_c/Bases");
    QDir().mkpath(g_native);
    DataPaths[3] = QStringLiteral("C:\\Bases\\");
    bool failed = false;
    // The articles: a million of them, every 100th repeating the keys of the one before.
    Temporary::CreateArticleDatabase(DataPaths[3], QStringLiteral("Articles pristine.zxb"), failed, 0, true,
                                     false, false, false, false);
    if (failed)
        return false;
    testsupport::FillArticles(DataPaths[3] + QStringLiteral("Articles pristine.zxb"), kArticles,
                              {true, false});
    // The groups, five lines each.
    Temporary::CreateGroupDatabase(DataPaths[3], QStringLiteral("Groupes pristine.GRP"), failed, 0, true,
                                   false);
    if (failed)
        return false;
    sqlite3* db = OpenRaw(QStringLiteral("Groupes pristine.GRP"));
    Exec(db, "BEGIN");
    Exec(db, "INSERT INTO Groups (GroupName, MasterGroupIndex, GroupReference, GroupUnit, GroupSellingPrice) "
             "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 10000) "
             "SELECT printf('Groupe %05d', x), 1000 + x, printf('R%05d', x), 'Ens', x * 1.5 FROM n");
    Exec(
        db,
        "INSERT INTO ArticlesInGroup (ArticleOrder, ArticleDescription, ArticleReference, ArticleFamilly, "
        "ArticleSupplier, ArticleUserField, ArticleQuantity, ArticlePath, ArticleDatabase, ArticleFutureUse, "
        "AuxGroupIndex) WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < 49999) "
        "SELECT x % 5 + 1, 'Article numéro ' || x, 'REF' || x, 'F', 'S', '', 1, 3, 'Plomberie.ZXB', 'O', "
        "1001 + x / 5 FROM n");
    Exec(db, "COMMIT");
    sqlite3_close(db);
    // The family tree, and its copy for the raw editor.
    const QString path = benchsupport::MakeArticleBase(3, QStringLiteral("Arbre.zxb"), {});
    if (path.isEmpty())
        return false;
    {
        auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
        db::CreateTableFromLayout(*d, Temporary::TreeTableLayout());
        db::DBEngine().DefaultWorkspace()->BeginTrans();
        for (const FamilyTree::Entry& e : Codes())
            d->Execute(QStringLiteral(
                           "INSERT INTO TreeTable (FamilyValue, FamilyText, MarkerField) VALUES (?1, ?2, 1)"),
                       {e.code, e.label});
        d->Execute(QStringLiteral(
            "INSERT INTO TreeTable (FamilyValue, MarkerField) VALUES ('ADDEDFORHANDLING', 2)"));
        db::DBEngine().DefaultWorkspace()->CommitTrans();
        d->Close();
    }
    QFile::copy(NativeOf(QStringLiteral("Arbre.zxb")), NativeOf(QStringLiteral("Arbre copie.zxb")));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return MakeBases(); },
        {{"BM_CompactArticleBase/iterations:2", "BM_RawCompactArticleBase/0/iterations:2"},
         {"BM_CompactArticleBase/iterations:2", "BM_RawCompactArticleBase/1/iterations:2"},
         {"BM_CompactGroupBase/iterations:5", "BM_RawCompactGroupBase/0/iterations:5"},
         {"BM_CompactGroupBase/iterations:5", "BM_RawCompactGroupBase/1/iterations:5"},
         {"BM_BuildFamilyTree", "BM_RawTreeRows"},
         {"BM_TreeEditorFillAndSave", "BM_RawTreeReadAndWrite"}},
        [] { CloseWindows(); });
}
