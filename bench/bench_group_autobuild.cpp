// A market base built from the main road's quotation (2,000 tasks, 100,000 build-up lines) opened
// in the real window offscreen: the real dialog, both bases picked through its combos, then
// "Toujours enregistrer", every leaf task becoming a group of a new group base and the lines'
// articles that an article base of 100,000 articles lacks (half of them) added to it. Against the
// same work in raw SQLite: the same keys looked up on the same index, the same Groups,
// ArticlesInGroup and Articles rows inserted, committed as the dialog commits them under "Toujours
// enregistrer": both bases together, the article base first, once a second of work (or every 500
// groups) and at the end.
#include "bench/support/GroupBaseBench.h"
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "bases/files/Temporary.h"
#include "core/Globals.h"
#include "platform/db/Collation.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/fs/Path.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "quotewin/basedata/ConfirmGroup.h"
#include "quotewin/basedata/GrpAutoBuild.h"
#include "quotewin/shell/Poste.h"
#include "tests/support/ArticleBaseFiller.h"
#include "tests/support/BaseChooserPick.h"
#include "tests/support/DataFolders.h"
#include "tests/support/GroupBaseBuilder.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <set>
#include <sqlite3.h>

namespace {

// The size of the whole article base, including the articles taken from the quotation; generated
// ones only fill the rest.
constexpr int kArticles = 100000;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
std::unique_ptr<testsupport::TemporaryDataFolders> g_folders;
// Not owned: Open sets it to the current quotation window, and the closing lambda in main clears
// it.
Poste* g_window = nullptr;
// Shared by both benchmarks, so that each round, whichever benchmark runs it, gets a group base
// file of its own: Marche1.grp, then Marche2.grp.
int g_round = 0;
int g_groupsWritten = 0;

// A leaf task's kept lines, as the raw baseline writes them.
struct RawLine {
    // This is the order of the table columns, not that of the search on the index, where supplier
    // comes before family; the baseline reorders the keys when it searches.
    std::array<QByteArray, 5> keys; // description, reference, family, supplier, user field
    QByteArray unit;
    double quantity = 0;
    double price = 0;
    double time = 0;
};
struct RawTask {
    QByteArray name;
    QByteArray reference;
    std::vector<RawLine> lines;
};
// Filled once by ReadTasks and then only read. The statements bind pointers into these byte arrays
// without a copy, so nothing here may change while they are in use. Its size is also the number of
// groups both benchmarks must write.
std::vector<RawTask> g_tasks;

QString ArticleBase() {
    return DataPaths[1] + QStringLiteral("Marche.zxb");
}
QString GroupBaseName(int round) {
    return QStringLiteral("Marche%1.grp").arg(round);
}

// A raw handle on a base, closed at the end of its scope.
class Raw {
public:
    explicit Raw(const QString& path) : db(benchsupport::OpenRawBase(fs::ToNative(path), true)) {}
    ~Raw() { sqlite3_close(db); }
    // A copy would close the same handle a second time.
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;
    void Exec(const char* sql) const { benchsupport::ExecRaw(db, sql); }
    // The caller owns the statement and must finalize it before the Raw object goes out of scope,
    // or sqlite3_close refuses to close. A statement that does not compile comes back null.
    sqlite3_stmt* Prepare(const char* sql) const {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        return s;
    }
    sqlite3* db;
};

// The quotation priced by the unit, with a text for every task and positive forced prices.
testsupport::QuotationContent Content() {
    testsupport::QuotationContent content = testsupport::RealisticPricedContent(benchsupport::MainRoadShape());
    for (testsupport::QuotationTask& t : content.tasks) {
        // ReadTasks builds the group names of the baseline with this same wording, so the two
        // texts must change together.
        t.thirdLines = QStringLiteral("Ouvrage %1 fourni et posé").arg(t.label.value_or(QString()));
        t.byTotal = false;
        // The price grows with the position: a task at position 3 gets 15.5.
        t.fields.push_back({QStringLiteral("WPRForcedSellingPricePerUnit"), 12.5 + t.position});
    }
    return content;
}

// The kept lines of every leaf task in screen order, read back from the quotation as written.
bool ReadTasks(const QString& dev, const testsupport::QuotationContent& content) {
    db::DatabasePtr d = db::DBEngine().DefaultWorkspace()->OpenDatabase(dev, false, true);
    // The indexes of all tasks not marked as a minute; a task without the mark counts as a branch.
    // The rows of WordProc found in this set are skipped below.
    std::set<QString> branches;
    for (const testsupport::QuotationTask& t : content.tasks)
        if (!t.isAMinute.value_or(false))
            branches.insert(t.index);
    d->ReadRows(QStringLiteral("SELECT WPRIndex, WPRLabel FROM WordProc ORDER BY WPRPosOnScreen"), {},
                [&](const db::RowView& r) {
                    if (branches.count(r.Text(0)))
                        return;
                    RawTask task;
                    task.name = QStringLiteral("Ouvrage %1 fourni et posé").arg(r.Text(1)).toUtf8();
                    task.reference = r.Text(1).toUtf8();
                    // A line is kept when its number is at least 1 and its total cost is not zero.
                    // The line order matters, because the baseline numbers the articles of a group
                    // in this order.
                    d->ReadRows(QStringLiteral("SELECT Description, Reference, Familly, Supplier, UserDefinedField, Unit, "
                                               "Quantity, PricePerUnit, TimePerUnit FROM Minute WHERE TaskIndex = ?1 "
                                               "AND LineNumber >= 1 AND TotalCost <> 0 ORDER BY LineNumber"),
                                {r.Text(0)}, [&](const db::RowView& l) {
                                    RawLine line;
                                    // The five keys lose their outer spaces, since they are
                                    // compared byte by byte later on; the unit is stored as it
                                    // stands.
                                    for (int k = 0; k < 5; ++k)
                                        line.keys[size_t(k)] = l.Text(k).trimmed().toUtf8();
                                    line.unit = l.Text(5).toUtf8();
                                    line.quantity = l.Number(6);
                                    line.price = l.Number(7);
                                    line.time = l.Number(8);
                                    task.lines.push_back(std::move(line));
                                });
                    // A task without kept lines is left out, so it does not count among the groups
                    // expected from either benchmark.
                    if (!task.lines.empty())
                        g_tasks.push_back(std::move(task));
                });
    d->Close();
    return !g_tasks.empty();
}

// The article base: every other kept line's article already there, the rest of the 100,000
// generated.
bool MakeArticleBase() {
    bool failed = false;
    Temporary::CreateArticleDatabase(DataPaths[1], QStringLiteral("Marche.zxb"), failed, 0, true, false, false, false,
                                     false);
    if (failed)
        return false;
    int held = 0;
    {
        // The inner scope closes this connection before FillArticles works on the same file.
        Raw raw(ArticleBase());
        sqlite3_stmt* add = raw.Prepare("INSERT INTO Articles (Description, Reference, Familly, Supplier, "
                                        "UserDefinedField, Unit, HardPrice) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        // One transaction for all the inserts; otherwise SQLite would commit each row separately,
        // which is far slower.
        raw.Exec("BEGIN");
        int n = 0;
        for (const RawTask& t : g_tasks)
            for (const RawLine& l : t.lines)
                if (n++ % 2 == 0) {
                    // Length -1 makes SQLite read up to the closing zero byte, which QByteArray
                    // supplies. No copy is needed, as g_tasks outlives the statement.
                    for (int k = 0; k < 5; ++k)
                        sqlite3_bind_text(add, k + 1, l.keys[size_t(k)].constData(), -1, SQLITE_STATIC);
                    sqlite3_bind_text(add, 6, l.unit.constData(), -1, SQLITE_STATIC);
                    sqlite3_bind_double(add, 7, l.price);
                    sqlite3_step(add);
                    sqlite3_reset(add);
                    ++held;
                }
        raw.Exec("COMMIT");
        sqlite3_finalize(add);
    }
    // With 100,000 kept lines, 50,000 are held and 50,000 generated. The floor at zero covers a
    // quotation whose held lines alone exceed the wanted size.
    testsupport::FillArticles(ArticleBase(), std::max(0, kArticles - held));
    return true;
}

int64_t ArticleCount() {
    Raw raw(ArticleBase());
    // The highest rowid, not a number of rows: RemoveAddedArticles uses it as the limit above
    // which rows are new. On an empty table MAX gives NULL, which is read as 0.
    sqlite3_stmt* s = raw.Prepare("SELECT MAX(rowid) FROM Articles");
    sqlite3_step(s);
    const int64_t n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return n;
}
// Must be read once the base is completely filled and before the first round; otherwise the
// clean-up would delete generated articles or keep added ones.
int64_t g_articlesBefore = 0;

// The articles a round added taken out again.
void RemoveAddedArticles() {
    Raw raw(ArticleBase());
    // Works because SQLite normally gives a new row the highest rowid plus one, so what a round
    // adds lies above the limit and the articles there before lie below it.
    raw.Exec(QStringLiteral("DELETE FROM Articles WHERE rowid > %1").arg(g_articlesBefore).toUtf8().constData());
}

bool Open() {
    g_program->Main().MDIForm_Load();
    g_folders = std::make_unique<testsupport::TemporaryDataFolders>();
    const testsupport::QuotationContent content = Content();
    const QString dev = testsupport::TestQuotationFolder + QStringLiteral("Marche.DEV");
    testsupport::BuildQuotation(dev, content);
    // The order counts: MakeArticleBase takes its articles from g_tasks, which ReadTasks fills.
    if (!ReadTasks(dev, content) || !MakeArticleBase())
        return false;
    g_articlesBefore = ArticleCount();
    // The path is handed over through this member, so it must be set before the menu handler is
    // called. The window found afterwards shows whether the opening worked.
    g_program->Main().FileToOpen = dev;
    g_program->Main().MnuFileItem_Click(11);
    g_window = testsupport::CurrentQuotationWindow();
    if (!g_window)
        return false;
    // The selling prices as a recalculation leaves them.
    g_window->GlobalPVIsWrong = false;
    // The mark exists twice, once in the window and once in each row of WordProc; both are cleared
    // so that they agree.
    g_window->State().WPRObject->Execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0"));
    g_window->resize(1200, 700);
    g_window->MenuStrip(QStringLiteral("B"));
    ui::DoEvents();
    return true;
}

void Pick(ui::ComboBox& combo, int folder, const QString& file) {
    // Set before the list drops down, so that the chooser starts from the folder of the wanted
    // base.
    CurrentPathNumber = int16_t(folder);
    // The answer is registered before showPopup, since the chooser it answers appears only during
    // that call. The file name is captured by value because the lambda runs later.
    ui::TestScript::AnswerFormAs<GetDataF>([file](GetDataF& f) {
        if (testsupport::ChooserReady(f))
            testsupport::PickInBaseChooser(f, file);
        else
            f.Button[2]->click();
    });
    combo.showPopup();
}

int GroupsIn(const QString& path) {
    // A separate connection sees only committed rows, so the count shows what really reached the
    // file.
    Raw raw(path);
    sqlite3_stmt* s = raw.Prepare("SELECT COUNT(*) FROM Groups");
    sqlite3_step(s);
    const int n = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    return n;
}

// Times the menu call that opens the dialog, builds the base and returns. The new group base, the
// check and the clean-up are kept off the clock.
void BM_BuildMarketBase(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ++g_round;
        testsupport::MakeGroupBase(DataPaths[2], GroupBaseName(g_round));
        // Emptied in each round, so that the messages printed on a failure belong to that round
        // alone.
        ui::TestScript::ClearLog();
        // Registered ahead of the menu call because the dialog opens inside it; the lambda then
        // plays the user's part.
        ui::TestScript::AnswerFormAs<GrpAutoBuild>([](GrpAutoBuild& d) {
            ui::LetTimePass(300);
            Pick(*d.Combo1, 2, GroupBaseName(g_round));
            Pick(*d.Combo2, 1, QStringLiteral("Marche.zxb"));
            // The coefficient questions, whichever comes first: the prices and times as the base
            // keeps them.
            ui::TestScript::Answers({ui::vbNo, ui::vbNo});
            // Pressed last: both bases must be picked and the two replies queued before the build
            // starts asking.
            d.Command3[2]->Press();
        });
        state.ResumeTiming();
        g_window->Menus().MnuToolsItem_Click(4);
        state.PauseTiming();
        g_groupsWritten = GroupsIn(DataPaths[2] + GroupBaseName(g_round));
        const QStringList failures = ui::TestScript::TakeFailures();
        // The build must have raised no failure and written one group for each task with kept
        // lines; a partial base would give a time that means nothing.
        if (!failures.isEmpty() || g_groupsWritten != int(g_tasks.size())) {
            for (const QString& m : ui::TestScript::DescribeLog())
                std::fprintf(stderr, "%s\n", m.toUtf8().constData());
            state.SkipWithError("the market base was not built");
            break;
        }
        // Puts the article base back, so that the next round or the raw baseline again finds the
        // same half of the articles absent.
        RemoveAddedArticles();
        state.ResumeTiming();
    }
}

// For each task: looks up its number, searches each line's article, adds it if absent, writes the
// line, then writes the group. Opening the two connections and preparing the statements are part
// of the time.
void BM_BaselineRawMarketBase(benchmark::State& state) {
    int written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++g_round;
        const QString groupPath = testsupport::MakeGroupBase(DataPaths[2], GroupBaseName(g_round));
        state.ResumeTiming();
        Raw groups(groupPath);
        Raw articles(ArticleBase());
        sqlite3_stmt* find = articles.Prepare("SELECT Description, Reference, Familly, Supplier, UserDefinedField FROM "
                                              "Articles WHERE Description = ?1 AND Reference = ?2 AND Supplier = ?3 AND "
                                              "Familly = ?4 AND UserDefinedField = ?5");
        sqlite3_stmt* add = articles.Prepare(
            "INSERT INTO Articles (Description, Reference, Familly, Supplier, UserDefinedField, Unit, Currencies, "
            "SupplyKind, KindOfWork, WorkTime, HardPrice, PriceOff, BaseDate, AlterDate) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
            "'EUR', 1, 1, ?7, ?8, 0, 46000, 46000)");
        // Looks whether a group number is taken, in either table. The loop does not use the
        // answer, because numbers from 1 are free in the new base; the lookup is there as part of
        // the work measured.
        sqlite3_stmt* used = groups.Prepare("SELECT 1 FROM Groups WHERE MasterGroupIndex = ?1 UNION ALL SELECT 1 FROM "
                                            "ArticlesInGroup WHERE AuxGroupIndex = ?1 LIMIT 1");
        sqlite3_stmt* group = groups.Prepare("INSERT INTO Groups (GroupName, GroupReference, MasterGroupIndex, "
                                             "GroupUnit, GroupSellingPrice) VALUES (?1, ?2, ?3, 'm2', 12.5)");
        sqlite3_stmt* row = groups.Prepare(
            "INSERT INTO ArticlesInGroup (ArticleOrder, ArticleDescription, ArticleReference, ArticleFamilly, "
            "ArticleSupplier, ArticleUserField, ArticleQuantity, ArticlePath, ArticleDatabase, ArticleFutureUse, "
            "AuxGroupIndex) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 1, 'Marche.zxb', '', ?8)");
        written = 0;
        int index = 0;
        QElapsedTimer batch;
        batch.start();
        int batched = 0;
        // The two bases are separate files on separate connections, so each needs its own
        // transaction.
        articles.Exec("BEGIN");
        groups.Exec("BEGIN");
        for (const RawTask& t : g_tasks) {
            ++index;
            sqlite3_bind_int(used, 1, index);
            sqlite3_step(used);
            sqlite3_reset(used);
            // Restarts for each task, so the lines of every group are numbered from 1.
            int order = 0;
            for (const RawLine& l : t.lines) {
                // Index order: description, reference, supplier, family, user field.
                const size_t order5[5] = {0, 1, 3, 2, 4};
                // For k = 2 the table gives key 3, so the supplier goes to parameter 3, as the
                // WHERE clause expects.
                for (int k = 0; k < 5; ++k)
                    sqlite3_bind_text(find, k + 1, l.keys[order5[k]].constData(), -1, SQLITE_STATIC);
                bool held = false;
                // SQL equality follows the collation of the column and may accept texts that
                // differ in their bytes. Each row found is therefore compared exactly, and the
                // article counts as held only if all five keys are identical.
                while (sqlite3_step(find) == SQLITE_ROW) {
                    bool same = true;
                    for (int k = 0; k < 5; ++k)
                        same = same && l.keys[size_t(k)] ==
                                           QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(find, k)));
                    held = held || same;
                }
                sqlite3_reset(find);
                // Added on the connection that also searches, so a later line with the same
                // article finds it even before the commit and does not add it twice.
                if (!held) {
                    for (int k = 0; k < 5; ++k)
                        sqlite3_bind_text(add, k + 1, l.keys[size_t(k)].constData(), -1, SQLITE_STATIC);
                    sqlite3_bind_text(add, 6, l.unit.constData(), -1, SQLITE_STATIC);
                    sqlite3_bind_double(add, 7, l.time);
                    sqlite3_bind_double(add, 8, l.price);
                    sqlite3_step(add);
                    sqlite3_reset(add);
                }
                // Written whether the article was already held or has just been added; the line
                // refers to its group by the task's number.
                sqlite3_bind_int(row, 1, ++order);
                for (int k = 0; k < 5; ++k)
                    sqlite3_bind_text(row, k + 2, l.keys[size_t(k)].constData(), -1, SQLITE_STATIC);
                sqlite3_bind_double(row, 7, l.quantity);
                sqlite3_bind_int(row, 8, index);
                sqlite3_step(row);
                sqlite3_reset(row);
            }
            sqlite3_bind_text(group, 1, t.name.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(group, 2, t.reference.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_int(group, 3, index);
            sqlite3_step(group);
            sqlite3_reset(group);
            ++written;
            // Tested after a whole group, so no commit splits one. If the clock never reaches a
            // second, 1,200 groups are committed after 500, after 1,000 and at the end.
            if (++batched >= 500 || batch.elapsed() >= 1000) {
                articles.Exec("COMMIT");
                groups.Exec("COMMIT");
                articles.Exec("BEGIN");
                groups.Exec("BEGIN");
                batch.restart();
                batched = 0;
            }
        }
        // Commits the last, incomplete batch. When the loop has just committed, these transactions
        // are empty and the commits change nothing.
        articles.Exec("COMMIT");
        groups.Exec("COMMIT");
        // The two Raw objects close their handles at the end of the round, so all five statements
        // must be gone by then.
        for (sqlite3_stmt* s : {find, add, used, group, row})
            sqlite3_finalize(s);
        state.PauseTiming();
        // Deletes through a second connection while the first is still open, so it depends on the
        // commit above: a pending write transaction would lock it out.
        RemoveAddedArticles();
        state.ResumeTiming();
    }
    // The counter restarts in each round, so this checks the last one.
    if (written != int(g_tasks.size()))
        state.SkipWithError("the raw groups were not written");
}

} // namespace

// One round each. The count appears in the reported names, so the pair given in main must follow
// any change.
BENCHMARK(BM_BuildMarketBase)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawMarketBase)->Iterations(1)->Unit(benchmark::kMillisecond);

// Open serves as the set-up and reports failure by returning false. The last lambda only drops the
// window pointer, which is not owned here.
int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(argc, argv, g_program, Open,
                                             {{"BM_BuildMarketBase/iterations:1", "BM_BaselineRawMarketBase/iterations:1"}},
                                             [] { g_window = nullptr; });
}
