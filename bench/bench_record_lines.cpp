// The data commands of the build-up view on the main road: a quotation of 2,000 tasks and 100,000
// build-up lines, one task of which has 1,000 more lines taken from ten article bases of 100,000
// articles each, opened in the real window offscreen with those lines selected. Measured, each
// against a baseline in the same run:
// - the 1,000 lines recorded into a base of 100,000 articles, half of them there and overwritten
//   under "always", against raw SQLite looking up the same keys on the same index and inserting or
//   updating the same rows in one transaction;
// - the same lines written back into their ten bases, against the raw lookups and updates;
// - the lines recorded as a group replacing one of a base of 10,000 groups, against the raw
//   deletes and inserts of the same rows in one transaction;
// - the update of the lines through the command, against the update engine called directly.
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "bases/articles/OverWriteArticles.h"
#include "bases/files/Temporary.h"
#include "bases/groups/NewGroup.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/db/Collation.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/TextBox.h"
#include "quotewin/basedata/PosteBaseData.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/update/ForMainOnly_UpdateLines.h"
#include "quotewin/update/SUdtLines.h"
#include "quotewin/update/UpdateChoices.h"
#include "tests/support/ArticleBaseFiller.h"
#include "tests/support/BaseChooserPick.h"
#include "tests/support/GroupBaseBuilder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

int Scale() {
    const int scale = qEnvironmentVariableIntValue("ZX6_BENCH_SCALE");
    return scale > 0 ? scale : 1;
}
const int kArticles = 100000 / Scale();
constexpr int kLines = 1000;
const int kGroups = 10000 / Scale();
constexpr int kReplaced = 5000;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
std::unique_ptr<QTemporaryDir> g_root;
Poste* g_window = nullptr;
QString g_task;
int g_firstLine = 0; // the first of the 1,000 lines

QString BaseName(int n) {
    return QStringLiteral("Base%1.zxb").arg(n);
}
QString Target() {
    return DataPaths[1] + QStringLiteral("Cible.zxb");
}
QString GroupBase() {
    return DataPaths[2] + QStringLiteral("Groupes.grp");
}
// Line k's article x of base n, with the keys the filler gives it.
int ArticleOf(int k) {
    return int((qint64(k) * 53) % kArticles);
}
int BaseOf(int k) {
    return 1 + k % 10;
}
// Line k's keys in the order of the statements below: description, reference, family, user field,
// supplier.
std::array<QByteArray, 5> KeysOf(int k) {
    const int x = ArticleOf(k);
    return {QStringLiteral("Article numéro %1").arg((qint64(x) * 7919) % kArticles).toUtf8(),
            QStringLiteral("R%1").arg(x).toUtf8(), QStringLiteral("F%1").arg(x % 40).toUtf8(), QByteArray(""),
            QStringLiteral("S%1").arg(x % 25).toUtf8()};
}
// The lookup of line k's article on the keys of IndexOnDescription.
void BindKeys(sqlite3_stmt* find, int k) {
    const auto keys = KeysOf(k);
    for (int i = 0; i < 5; ++i)
        sqlite3_bind_text(find, i + 1, keys[size_t(i)].constData(), -1, SQLITE_TRANSIENT);
}
// The article's fields as the line gives them, ?1 to ?14 in the order of KeysOf then the rest.
void BindArticle(sqlite3_stmt* w, int k) {
    const auto keys = KeysOf(k);
    for (int i = 0; i < 5; ++i)
        sqlite3_bind_text(w, i + 1, keys[size_t(i)].constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(w, 6, "U", -1, SQLITE_STATIC);
    sqlite3_bind_text(w, 7, "EUR", -1, SQLITE_STATIC);
    sqlite3_bind_int(w, 8, 1);
    sqlite3_bind_int(w, 9, 1);
    sqlite3_bind_double(w, 10, 0.5);
    sqlite3_bind_double(w, 11, 0);
    sqlite3_bind_double(w, 12, 10.0 + k);
    sqlite3_bind_double(w, 13, 46000);
    sqlite3_bind_double(w, 14, 46000);
}
const char* const kFind = "SELECT rowid FROM Articles WHERE Description = ?1 AND Reference = ?2 AND Familly = ?3 AND "
                          "UserDefinedField = ?4 AND Supplier = ?5";
const char* const kUpdate = "UPDATE Articles SET Description = ?1, Reference = ?2, Familly = ?3, UserDefinedField = ?4, "
                            "Supplier = ?5, Unit = ?6, Currencies = ?7, SupplyKind = ?8, KindOfWork = ?9, WorkTime = ?10, "
                            "PriceOff = ?11, HardPrice = ?12, BaseDate = ?13, AlterDate = ?14 WHERE rowid = ?15";

struct Raw {
    sqlite3* db = nullptr;
    explicit Raw(const QString& path) {
        sqlite3_open_v2(QFile::encodeName(fs::ToNative(path)).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        db::detail::RegisterFunctions(db);
    }
    ~Raw() { sqlite3_close(db); }
    void Exec(const char* sql) const { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    sqlite3_stmt* Prepare(const QString& sql) const {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr);
        return s;
    }
};

bool MakeBases() {
    for (int n = 1; n <= 10; ++n) {
        const QString folder = g_root->path() + QStringLiteral("/P%1").arg(n);
        QDir().mkpath(folder);
        DataPaths[size_t(n)] = fs::ToWindows(folder) + QLatin1Char('\\');
        bool failed = false;
        Temporary::CreateArticleDatabase(DataPaths[size_t(n)], BaseName(n), failed, 0, true, false, false, false, false);
        if (failed)
            return false;
        testsupport::FillArticles(DataPaths[size_t(n)] + BaseName(n), kArticles);
    }
    bool failed = false;
    Temporary::CreateArticleDatabase(DataPaths[1], QStringLiteral("Cible.zxb"), failed, 0, true, false, false, false, false);
    if (failed)
        return false;
    testsupport::FillArticles(Target(), kArticles);
    testsupport::MakeGroupBase(DataPaths[2], QStringLiteral("Groupes.grp"));
    testsupport::AddGroups(GroupBase(), testsupport::NumberedGroups(kGroups));
    return true;
}

// The 1,000 lines after the task's own: line k names article x of base n, its keys as the filler
// wrote them; the target base holds the even ones' articles (half of them to overwrite).
bool AddLines(const QString& dev) {
    db::DatabasePtr d = db::DBEngine().DefaultWorkspace()->OpenDatabase(dev);
    int last = 0;
    d->ReadRows(QStringLiteral("SELECT MAX(LineNumber) FROM Minute WHERE TaskIndex = ?"), {g_task},
                [&](const db::RowView& r) { last = int(r.Number(0)); });
    g_firstLine = last + 1;
    db::WorkspacePtr ws = db::DBEngine().DefaultWorkspace();
    ws->BeginTrans();
    for (int k = 0; k < kLines; ++k) {
        const int x = ArticleOf(k);
        d->Execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Reference, Familly, Supplier, "
                                  "UserDefinedField, DatabaseSource, Quantity, PricePerUnit, TimePerUnit, Unit) "
                                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, '', ?7, 2, ?8, 0.5, 'U')"),
                   {g_task, last + 1 + k,
                    QStringLiteral("Article numéro %1").arg((qint64(x) * 7919) % kArticles),
                    QStringLiteral("R%1").arg(x), QStringLiteral("F%1").arg(x % 40), QStringLiteral("S%1").arg(x % 25),
                    QStringLiteral("%1 - ").arg(BaseOf(k), 2, 10, QLatin1Char('0')) + BaseName(BaseOf(k)),
                    10.0 + k});
    }
    ws->CommitTrans();
    d->Close();
    return true;
}

bool Open() {
    g_root = std::make_unique<QTemporaryDir>();
    g_program->Main().MDIForm_Load();
    if (!MakeBases())
        return false;
    const testsupport::QuotationContent content = testsupport::RealisticPricedContent(benchsupport::MainRoadShape());
    g_task = benchsupport::MainRoadTask();
    const QString dev = testsupport::TestQuotationFolder + QStringLiteral("Enregistrer.DEV");
    testsupport::BuildQuotation(dev, content);
    if (!AddLines(dev))
        return false;
    g_program->Main().FileToOpen = dev;
    g_program->Main().MnuFileItem_Click(11);
    g_window = testsupport::CurrentQuotationWindow();
    if (!g_window)
        return false;
    g_window->resize(1200, 700);
    g_window->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(benchsupport::ScreenPositionOf(content, g_task)));
    g_window->MenuStrip(QStringLiteral("M"));
    ui::DoEvents();
    return benchsupport::RowOfLine(*g_window, g_task, g_firstLine) > 0;
}

// The 1,000 lines selected as whole rows, the cursor on the first.
void SelectTheLines() {
    PosteBuildUp& b = g_window->BuildUp();
    sheet::Workbook& book = b.Book();
    const int first = benchsupport::RowOfLine(*g_window, g_task, g_firstLine);
    book.Selections().SetSelection(first, 1, first + kLines - 1, BuildUpFields::kLastSheetColumn);
    book.SetActiveCell(first, b.GetTheColFromField(BuildUpFields::Description));
}

void Run(int index) {
    SelectTheLines();
    g_window->BuildUp().Commands().BaseData().MMnuDataItem_Click(index);
}

// The target base without the articles of the odd lines: the recording adds those and overwrites
// the others.
void RemoveOddArticles() {
    Raw target(Target());
    sqlite3_stmt* find = target.Prepare(QString::fromLatin1(kFind));
    sqlite3_stmt* remove = target.Prepare(QStringLiteral("DELETE FROM Articles WHERE rowid = ?1"));
    target.Exec("BEGIN");
    for (int k = 1; k < kLines; k += 2) {
        BindKeys(find, k);
        while (sqlite3_step(find) == SQLITE_ROW) {
            sqlite3_bind_int64(remove, 1, sqlite3_column_int64(find, 0));
            sqlite3_step(remove);
            sqlite3_reset(remove);
        }
        sqlite3_reset(find);
    }
    target.Exec("COMMIT");
    sqlite3_finalize(find);
    sqlite3_finalize(remove);
}

// The lines point to their own bases again, the target base without the articles a recording added.
void ResetLines() {
    db::DatabasePtr d = g_window->State().MinuteObjectDatabase;
    for (int k = 0; k < kLines; ++k)
        d->Execute(QStringLiteral("UPDATE Minute SET DatabaseSource = ?1 WHERE TaskIndex = ?2 AND LineNumber = ?3"),
                   {QStringLiteral("%1 - ").arg(BaseOf(k), 2, 10, QLatin1Char('0')) + BaseName(BaseOf(k)), g_task,
                    g_firstLine + k});
    RemoveOddArticles();
}

// The chooser answered on data folder n with the base picked there. Its first listing runs at
// once, as the group dialog's does below: the pause the window leaves itself to paint before it
// lists is the user's time, not the command's.
void AnswerChooser(int n, const QString& file) {
    CurrentPathNumber = int16_t(n);
    ui::TestScript::AnswerFormAs<GetDataF>([file](GetDataF& f) {
        if (!f.Button[0]->isEnabled())
            f.Timer1_Timer();
        testsupport::PickInBaseChooser(f, file);
    });
}

bool NoScriptFailures(benchmark::State& state) {
    const QStringList failures = ui::TestScript::TakeFailures();
    if (failures.isEmpty())
        return true;
    state.SkipWithError(failures.front().toUtf8().constData());
    return false;
}

void BM_WriteBackIntoTenBases(benchmark::State& state) {
    for (auto _ : state) {
        Run(4);
        if (!NoScriptFailures(state))
            break;
    }
}

void BM_BaselineRawWriteBack(benchmark::State& state) {
    std::vector<std::unique_ptr<Raw>> bases;
    std::vector<sqlite3_stmt*> find, write;
    for (int n = 1; n <= 10; ++n) {
        bases.push_back(std::make_unique<Raw>(DataPaths[size_t(n)] + BaseName(n)));
        find.push_back(bases.back()->Prepare(QString::fromLatin1(kFind)));
        write.push_back(bases.back()->Prepare(QString::fromLatin1(kUpdate)));
    }
    for (auto _ : state) {
        for (auto& b : bases)
            b->Exec("BEGIN");
        for (int k = 0; k < kLines; ++k) {
            const size_t n = size_t(BaseOf(k) - 1);
            BindKeys(find[n], k);
            if (sqlite3_step(find[n]) == SQLITE_ROW) {
                BindArticle(write[n], k);
                sqlite3_bind_int64(write[n], 15, sqlite3_column_int64(find[n], 0));
                sqlite3_step(write[n]);
                sqlite3_reset(write[n]);
            }
            sqlite3_reset(find[n]);
        }
        for (auto& b : bases)
            b->Exec("COMMIT");
    }
    for (sqlite3_stmt* s : find)
        sqlite3_finalize(s);
    for (sqlite3_stmt* s : write)
        sqlite3_finalize(s);
}

void BM_RecordIntoABase(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ResetLines();
        AnswerChooser(1, QStringLiteral("Cible.zxb"));
        ui::TestScript::AnswerFormAs<OverWriteArticles>([](OverWriteArticles& d) { d.Command_Click(2); });
        state.ResumeTiming();
        Run(3);
        if (!NoScriptFailures(state))
            break;
    }
    ResetLines();
}

void BM_BaselineRawRecord(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        RemoveOddArticles();
        Raw target(Target());
        sqlite3_stmt* find = target.Prepare(QString::fromLatin1(kFind));
        sqlite3_stmt* update = target.Prepare(QString::fromLatin1(kUpdate));
        sqlite3_stmt* insert = target.Prepare(QStringLiteral(
            "INSERT INTO Articles (Description, Reference, Familly, UserDefinedField, Supplier, Unit, Currencies, "
            "SupplyKind, KindOfWork, WorkTime, PriceOff, HardPrice, BaseDate, AlterDate) VALUES (?1, ?2, ?3, ?4, ?5, "
            "?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)"));
        state.ResumeTiming();
        target.Exec("BEGIN");
        for (int k = 0; k < kLines; ++k) {
            BindKeys(find, k);
            const bool found = sqlite3_step(find) == SQLITE_ROW;
            sqlite3_stmt* w = found ? update : insert;
            BindArticle(w, k);
            if (found)
                sqlite3_bind_int64(w, 15, sqlite3_column_int64(find, 0));
            sqlite3_step(w);
            sqlite3_reset(w);
            sqlite3_reset(find);
        }
        target.Exec("COMMIT");
        state.PauseTiming();
        sqlite3_finalize(find);
        sqlite3_finalize(update);
        sqlite3_finalize(insert);
        state.ResumeTiming();
    }
}

void BM_RecordAsAGroup(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        AnswerChooser(2, QStringLiteral("Groupes.grp"));
        ui::TestScript::AnswerFormAs<NewGroup>([](NewGroup& d) {
            d.LoadGroupList();
            d.Text1->SetText(QStringLiteral("Groupe %1").arg(kReplaced, 5, 10, QLatin1Char('0')));
            d.Command1_Click();
        });
        ui::TestScript::Answer(ui::vbYes);
        state.ResumeTiming();
        Run(10);
        if (!NoScriptFailures(state))
            break;
    }
}

// The raw deletes and inserts of the group's rows in one transaction; with `list`, the groups of
// the base read first by one query in name order and written into the cells of a sheet, as the
// plainest way of showing the list the command must show before the user names the group.
void RawGroup(benchmark::State& state, bool list) {
    Raw groups(GroupBase());
    sqlite3_stmt* row = groups.Prepare(QStringLiteral(
        "INSERT INTO ArticlesInGroup (ArticleOrder, ArticleDescription, ArticleReference, ArticleFamilly, ArticleSupplier, "
        "ArticleUserField, ArticleQuantity, ArticlePath, ArticleDatabase, AuxGroupIndex) VALUES (?1, ?2, ?3, ?4, ?5, '', "
        "2, ?6, ?7, ?8)"));
    sqlite3_stmt* read = groups.Prepare(QStringLiteral(
        "SELECT GroupName, GroupReference, GroupUnit, GroupSellingPrice FROM Groups ORDER BY GroupName, _rid"));
    sheet::Workbook shown;
    int index = 900000;
    for (auto _ : state) {
        if (list) {
            shown.Ranges().ClearRange(1, 1, std::max(shown.MaxRow(), 2), 4, sheet::ClearKind::All);
            int r = 1;
            while (sqlite3_step(read) == SQLITE_ROW) {
                ++r;
                for (int c = 0; c < 3; ++c)
                    if (const unsigned char* text = sqlite3_column_text(read, c))
                        shown.SetTextRC(r, c + 1, QString::fromUtf8(reinterpret_cast<const char*>(text)));
                if (sqlite3_column_type(read, 3) != SQLITE_NULL)
                    shown.SetNumberRC(r, 4, sqlite3_column_double(read, 3));
            }
            sqlite3_reset(read);
            shown.SetMaxRow(std::max(r, 2));
        }
        groups.Exec("BEGIN");
        groups.Exec(QStringLiteral("DELETE FROM Groups WHERE MasterGroupIndex = %1").arg(index).toUtf8().constData());
        groups.Exec(QStringLiteral("DELETE FROM ArticlesInGroup WHERE AuxGroupIndex = %1").arg(index).toUtf8().constData());
        ++index;
        groups.Exec(QStringLiteral("INSERT INTO Groups (GroupName, GroupReference, MasterGroupIndex, GroupUnit, "
                                   "GroupSellingPrice) VALUES ('Brut', 'B', %1, 'U', 0)")
                        .arg(index)
                        .toUtf8()
                        .constData());
        for (int k = 0; k < kLines; ++k) {
            const auto keys = KeysOf(k);
            const QByteArray texts[] = {keys[0], keys[1], keys[2], keys[4]};
            sqlite3_bind_int(row, 1, k + 1);
            for (int i = 0; i < 4; ++i)
                sqlite3_bind_text(row, i + 2, texts[i].constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(row, 6, BaseOf(k));
            const QByteArray base = BaseName(BaseOf(k)).toUtf8();
            sqlite3_bind_text(row, 7, base.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(row, 8, index);
            sqlite3_step(row);
            sqlite3_reset(row);
        }
        groups.Exec("COMMIT");
    }
    sqlite3_finalize(row);
    sqlite3_finalize(read);
}

void BM_BaselineRawGroup(benchmark::State& state) {
    RawGroup(state, true);
}

void BM_BaselineRawGroupWithoutList(benchmark::State& state) {
    RawGroup(state, false);
}

void BM_UpdateThroughTheCommand(benchmark::State& state) {
    RecognitionFieldsMask = 31;
    UpdateFieldsMask = 127;
    for (auto _ : state) {
        state.PauseTiming();
        ui::TestScript::AnswerFormAs<SUdtLines>([](SUdtLines& d) { d.Command1_Click(); });
        state.ResumeTiming();
        Run(5);
        if (!NoScriptFailures(state))
            break;
    }
}

// The update engine called directly with the command's arguments; the lines it found articles for.
int16_t UpdateByTheEngine() {
    int16_t first = int16_t(g_firstLine), last = int16_t(g_firstLine + kLines - 1), fromSheet = -1, reported = 0,
            quiet = 0, missed = 0;
    QString task = g_task, heading, forcedBase, forcedReference;
    QStringList bases;
    std::array<QString, 17> choices = UpdateChoices::FromMasks(31, 127).AsTexts();
    ForMainOnly::UpdateLinesFromDatabases(first, last, task, fromSheet, reported, nullptr, bases, heading, choices,
                                          forcedBase, forcedReference, quiet, missed);
    return reported;
}

void BM_BaselineEngineOnly(benchmark::State& state) {
    for (auto _ : state)
        UpdateByTheEngine();
}

// The engine, then what the command must do when the engine found articles: the task recalculated
// by the recalculation routine itself and the sheet laid again from the lines, with none of the
// command's frame around them.
void BM_BaselineUpdateEngine(benchmark::State& state) {
    for (auto _ : state) {
        if (UpdateByTheEngine() != -1) {
            state.SkipWithError("the engine found no article");
            break;
        }
        PosteBuildUp& b = g_window->BuildUp();
        DialogText8 = b.OpenTaskKey();
        DialogText6.clear();
        DialogNumber2 = DialogNumber3 = DialogNumber4 = DialogNumber5 = DialogNumber6 = 0;
        DialogText5 = QStringLiteral("RECALCUL");
        ForMainOnly::RecalcMinutes(*g_window, -1);
        DialogText5.clear();
        const BuildUpFields::NoRepaint hold(b.Book());
        b.BindToODBC();
    }
}

} // namespace

BENCHMARK(BM_WriteBackIntoTenBases)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawWriteBack)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordIntoABase)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawRecord)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordAsAGroup)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawGroup)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawGroupWithoutList)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateThroughTheCommand)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineUpdateEngine)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineEngineOnly)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, Open,
        {{"BM_RecordIntoABase/iterations:3", "BM_BaselineRawRecord/iterations:3"},
         {"BM_WriteBackIntoTenBases/iterations:3", "BM_BaselineRawWriteBack/iterations:3"},
         {"BM_RecordAsAGroup/iterations:3", "BM_BaselineRawGroup/iterations:3"},
         {"BM_RecordAsAGroup/iterations:3", "BM_BaselineRawGroupWithoutList/iterations:3"},
         {"BM_UpdateThroughTheCommand/iterations:3", "BM_BaselineUpdateEngine/iterations:3"},
         {"BM_UpdateThroughTheCommand/iterations:3", "BM_BaselineEngineOnly/iterations:3"}},
        [] { g_window = nullptr; });
}
