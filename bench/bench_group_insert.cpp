// Inserting 50 marked groups of 20 lines each (1,000 lines: 40 simple groups and 10 calculation
// groups) from the group window into the open build-up sheet of a quotation of 100 tasks: each
// group shown, its quantities evaluated, its 20 articles found again in the article base, its
// transfer file written and read back by the sheet, under the one undo point of the command
// (rolled back between iterations, with the marks made again, outside the measure). Against the
// same 1,000 records written as 50 transfer files by the transfer file's codec and inserted by the
// quotation window directly, in the same run.
// Then the look-up of those 1,000 lines in the article base against raw SQLite reading the same
// 1,000 article rows by their keys.
#include "bases/articles/TransferFile.h"
#include "bases/files/Temporary.h"
#include "bases/groups/GroupSourceLookup.h"
#include "bases/groups/GroupWindowBase.h"
#include "bases/groups/GroupWindowContent.h"
#include "bases/groups/GroupWindowInsertion.h"
#include "bases/groups/GroupWindowTree.h"
#include "bases/groups/ListGroupMatrix.h"
#include "bench/support/ArticleWindowBench.h"
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "core/ForMainOnly_Slots.h"
#include "platform/ui/Events.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/QuotationBuilder.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <string>

namespace {

constexpr int kGroups = 50;
constexpr int kLinesPerGroup = 20;
// The first ten groups, 0 to 9, carry the workbook; the other forty have a null XtendedCalc.
constexpr int kCalcGroups = 10;
const QString kBase = QStringLiteral("Plomberie.ZXB");
const QString kGroupBase = QStringLiteral("Chantier.GRP");

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_quotation = nullptr;
ListGroupMatrix* g_window = nullptr;
QString g_task;
// The cell of the build-up sheet where OpenQuotation left the cursor. Both insertion benchmarks go
// back to it before each pass, so that each starts from the same place.
int g_row = 0, g_col = 0;
QByteArray g_baseNative;
// One list of 20 blocks for each group, filled by PrepareRecords and written out again by the
// direct insertion.
std::vector<TransferFile::Block> g_records[kGroups];
// The keys of the 1,000 group lines in the order they were made. Both look-up benchmarks read this
// list, so they search for the same articles.
std::vector<GroupSourceLookup::Request> g_requests;

QString Description(int i) {
    return QStringLiteral("Article %1").arg(i, 4, 10, QLatin1Char('0'));
}

int LinesOfTask() {
    // The count goes through the quotation's own database object, because the benchmarks take it
    // while their lines are inserted but not committed.
    const db::RecordsetPtr r = g_quotation->State().MinuteObjectDatabase->OpenRecordset(
        QStringLiteral("SELECT COUNT(*) FROM Minute WHERE TaskIndex = ?"), db::dbOpenSnapshot, {g_task});
    const int n = r->Fields(0).Value().toInt();
    r->Close();
    return n;
}

bool MakeBases() {
    std::vector<QVariantMap> articles;
    // Article 37 is "Article 0037", REF-37, FAM17, price 47 (10 + 37 % 90) and kind of work 2 (1 +
    // 37 % 3). The references are all different, so a set of keys fits one article at most.
    for (int i = 0; i < 2000; ++i)
        articles.push_back({{QStringLiteral("Description"), Description(i)},
                            {QStringLiteral("Reference"), QStringLiteral("REF-%1").arg(i)},
                            {QStringLiteral("Familly"), QStringLiteral("FAM%1").arg(i % 20)},
                            {QStringLiteral("Supplier"), QStringLiteral("ACME")},
                            {QStringLiteral("Unit"), QStringLiteral("m")},
                            {QStringLiteral("HardPrice"), 10.0 + i % 90},
                            {QStringLiteral("PriceOff"), 5.0},
                            {QStringLiteral("Currencies"), QStringLiteral("EUR")},
                            {QStringLiteral("WorkTime"), 0.25},
                            {QStringLiteral("KindOfWork"), 1 + i % 3}});
    const QString path = benchsupport::MakeArticleBase(3, kBase, articles);
    if (path.isEmpty())
        return false;
    g_baseNative = QFile::encodeName(fs::ToNative(path));

    bool failed = false;
    Temporary::CreateGroupDatabase(DataPaths[2], kGroupBase, failed, 0, true, false);
    if (failed)
        return false;
    const db::DatabasePtr d = db::DBEngine().DefaultWorkspace()->OpenDatabase(DataPaths[2] + kGroupBase);
    // The workbook of a calculation group: each line's quantity from the designer's cell.
    sheet::Workbook book;
    book.SetNumSheets(2);
    book.SetSheetName(1, QString::fromUtf8("Quantités"));
    book.SetSheetName(2, QStringLiteral("Articles"));
    book.SetNumberSRC(1, 2, 2, 3);
    for (int l = 0; l < kLinesPerGroup; ++l)
        book.SetFormulaSRC(2, 3 + l, 1, QStringLiteral("Quantités!B2*%1").arg(l + 1));
    const QByteArray workbook = book.ToBytes();
    // The 50 groups and their 1,000 lines go in under a single transaction of the workspace,
    // rather than one for each row.
    db::DBEngine().DefaultWorkspace()->BeginTrans();
    for (int g = 0; g < kGroups; ++g) {
        // The two-digit number makes the order of the names the order of g, and PrepareRecords
        // relies on it when it takes row g + 1 of the list for group g. The index 1001 + g ties
        // the lines to their group.
        d->Execute(QStringLiteral("INSERT INTO Groups (GroupName, MasterGroupIndex, GroupReference, GroupUnit, "
                                  "GroupSellingPrice, XtendedCalc) VALUES (?1, ?2, ?3, 'Ens', 0, ?4)"),
                   {QStringLiteral("Groupe %1").arg(g, 2, 10, QLatin1Char('0')), 1001 + g,
                    QStringLiteral("G%1").arg(g), g < kCalcGroups ? QVariant(workbook) : QVariant()});
        for (int l = 0; l < kLinesPerGroup; ++l) {
            const int a = (g * 37 + l * 11) % 2000;
            d->Execute(QStringLiteral("INSERT INTO ArticlesInGroup (ArticleOrder, ArticleDescription, ArticleReference, "
                                      "ArticleFamilly, ArticleSupplier, ArticleUserField, ArticleQuantity, ArticlePath, "
                                      "ArticleDatabase, ArticleFutureUse, AuxGroupIndex) VALUES (?1, ?2, ?3, ?4, 'ACME', '', "
                                      "?5, 3, ?6, 'O', ?7)"),
                       {l + 1, Description(a), QStringLiteral("REF-%1").arg(a), QStringLiteral("FAM%1").arg(a % 20),
                        double(1 + l % 4), kBase, 1001 + g});
            GroupSourceLookup::Request r;
            r.path = 3;
            r.baseName = kBase;
            // The keys stand as description, reference, family, supplier, user field, with the
            // values just inserted. The raw reading picks them by these positions.
            r.keys = {Description(a), QStringLiteral("REF-%1").arg(a), QStringLiteral("FAM%1").arg(a % 20),
                      QStringLiteral("ACME"), QString()};
            g_requests.push_back(r);
        }
    }
    db::DBEngine().DefaultWorkspace()->CommitTrans();
    d->Close();
    return true;
}

bool OpenQuotation() {
    const testsupport::QuotationContent content = testsupport::RealisticPricedContent({5, 20, 10000});
    g_quotation = benchsupport::OpenBuiltQuotation(*g_program, QStringLiteral("Moyen.DEV"), content);
    if (!g_quotation)
        return false;
    g_quotation->EnvirWord |= 64;
    g_task = testsupport::RealisticTaskIndex(3, 10);
    // A negative position means the task is not on the screen, and there is then no node to
    // select.
    const int position = benchsupport::ScreenPositionOf(content, g_task);
    if (position < 0)
        return false;
    g_quotation->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(position));
    g_quotation->MenuStrip(QStringLiteral("M"));
    // The pending events are run before the cell is read, so that the position kept is the one the
    // sheet has once it has opened.
    ui::DoEvents();
    g_row = g_quotation->BuildUp().Book().Row();
    g_col = g_quotation->BuildUp().Book().Col();
    return true;
}

ListGroupMatrix* OpenGroupWindow() {
    DialogText10 = QStringLiteral("FORRETRIEVING");
    bool direct = true;
    ForMainOnly::OpenDatabaseWindow(QStringLiteral("02 - ") + kGroupBase, direct, &g_program->Main());
    DialogText10.clear();
    // A slot counts only if it is in use and its window really is a ListGroupMatrix. The timer's
    // routine is then run by hand, since main tests the number of listed groups as soon as this
    // returns.
    for (const GroupBaseSlot& s : GroupBaseSlots)
        if (s.GroupWindowInUse)
            if (auto* w = qobject_cast<ListGroupMatrix*>(s.GroupBaseWindows)) {
                w->Base().Timer4_Timer();
                return w;
            }
    return nullptr;
}

// Every group marked, in the order of the list.
void MarkAll() {
    // The marks are toggled, not set, so none may be left when this is called: a row still marked
    // would lose its mark and its group would not be inserted.
    for (int r = 1; r <= g_window->State().ListedGroupCount(); ++r)
        g_window->Insertion().ToggleGroupMark(r);
}

// The records the command writes, read back from a transfer file of each group, once.
bool PrepareRecords() {
    const QString path = TransferFile::Path();
    for (int g = 0; g < kGroups; ++g) {
        // List rows count from 1, so group g is on row g + 1. The shown row is forgotten and the
        // timer's routine run by hand, so that the transfer below works on this group and not on
        // one shown before.
        g_window->F1BookGROUP[0]->SetActiveCell(g + 1, 2);
        g_window->State().ForgetShownRow();
        g_window->Content().Timer1_Timer();
        bool failed = false;
        g_window->Insertion().TransferGroupToMinute(false, false, 1, failed, false);
        TransferFile::Contents contents;
        // Every group is written to the same path, so the file must be read before the next
        // transfer replaces it. A group with other than 20 blocks stops the setup, since the
        // direct insertion would then not match the command's.
        if (failed || !TransferFile::Read(path, TransferFile::BlockKind::Group, contents) ||
            int(contents.blocks.size()) != kLinesPerGroup)
            return false;
        g_records[g] = contents.blocks;
    }
    // This goes back to the transaction main began just before the call. The task must still have
    // lines afterwards, or the benchmarks would not start from a filled sheet.
    g_quotation->RollBackTheTrans();
    return LinesOfTask() > 0;
}

void BM_Insert50MarkedGroups(benchmark::State& state) {
    const int before = LinesOfTask();
    bool inserted = true;
    for (auto _ : state) {
        state.PauseTiming();
        // Marking and placing the cursor are done with the timer stopped. No transaction is begun
        // here, unlike in the direct insertion, because the command sets its own undo point.
        MarkAll();
        g_quotation->BuildUp().Book().SetActiveCell(g_row, g_col);
        state.ResumeTiming();
        g_window->InsertFromMinute();
        state.PauseTiming();
        // 50 groups of 20 lines must add exactly 1,000. One bad pass keeps the flag false to the
        // end.
        inserted = inserted && LinesOfTask() == before + kGroups * kLinesPerGroup;
        // Any message recorded during the command counts as a failure, and its text becomes the
        // error. The log was emptied at the end of the setup.
        if (!ui::TestScript::Messages().empty()) {
            state.SkipWithError(ui::TestScript::Messages().front().text.toUtf8().constData());
            return;
        }
        // Without the roll-back the next pass would start on a sheet 1,000 lines longer, and its
        // count against "before" would fail.
        g_quotation->RollBackTheTrans();
        state.ResumeTiming();
    }
    if (!inserted || LinesOfTask() != before)
        state.SkipWithError("the groups were not inserted, or the undo did not take them back");
    state.counters["lines"] = kGroups * kLinesPerGroup;
}

void BM_Write50FilesAndInsertThemDirectly(benchmark::State& state) {
    const int before = LinesOfTask();
    bool inserted = true;
    const QString path = TransferFile::Path();
    for (auto _ : state) {
        state.PauseTiming();
        g_quotation->BuildUp().Book().SetActiveCell(g_row, g_col);
        // The undo point that the command sets for itself is made by hand here, outside the
        // measure, so that the roll-back below takes back all 50 files at once.
        g_quotation->CommitAndBeginTrans(false, QStringLiteral("Importer groupe(s)"));
        state.ResumeTiming();
        for (int g = 0; g < kGroups; ++g) {
            // Each group overwrites the transfer file, which is then inserted at once, so writing
            // and reading back are both measured.
            TransferFile::Write(path, kLinesPerGroup, g_records[g]);
            int32_t line = 0;
            bool succeeded = false;
            g_quotation->MinuteInsertArticles(true, false, QStringLiteral("Chantier.GRP - 02"), QString(), line, false,
                                              QStringLiteral("Chantier.GRP - 02"), TransferFile::kFileName, false,
                                              succeeded);
            inserted = inserted && succeeded;
        }
        state.PauseTiming();
        inserted = inserted && LinesOfTask() == before + kGroups * kLinesPerGroup;
        g_quotation->RollBackTheTrans();
        state.ResumeTiming();
    }
    if (!inserted || LinesOfTask() != before)
        state.SkipWithError("the files were not inserted, or the undo did not take them back");
    state.counters["lines"] = kGroups * kLinesPerGroup;
}

void BM_LookUp1000GroupLines(benchmark::State& state) {
    bool found = true;
    for (auto _ : state) {
        // A new look-up is built for each pass and closed at its end, so a pass inherits nothing
        // from the object before it and its making and closing are part of the time.
        GroupSourceLookup lookup({true, true, true, true, true}, true);
        // Locate stands before the && so that it runs for each request even after a miss. The
        // other way round, the first miss would skip the rest and shorten the time.
        for (const GroupSourceLookup::Request& r : g_requests)
            found = lookup.Locate(r).outcome == GroupSourceLookup::Outcome::Found && found;
        lookup.Close();
    }
    if (!found)
        state.SkipWithError("an article was not found");
    state.counters["lines"] = double(g_requests.size());
}

void BM_RawRead1000ArticlesByTheirKeys(benchmark::State& state) {
    // The statement is prepared once, outside the loop. Its parameters put the supplier before the
    // family, unlike the order of the keys in a request.
    const benchsupport::RawQuery read(g_baseNative,
                                      "SELECT * FROM Articles WHERE Description = ?1 AND Reference = ?2 AND "
                                      "Supplier = ?3 AND Familly = ?4 ORDER BY Description, Reference, Supplier, "
                                      "Familly, UserDefinedField LIMIT 1");
    if (!read.Error().empty()) {
        static std::string error;
        error = read.Error();
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<std::array<QByteArray, 4>> keys;
    // Keys 3 and 2 change places to suit ?3 = supplier and ?4 = family. The conversion to UTF-8 is
    // done here, ahead of the measure.
    for (const GroupSourceLookup::Request& r : g_requests)
        keys.push_back({r.keys[0].toUtf8(), r.keys[1].toUtf8(), r.keys[3].toUtf8(), r.keys[2].toUtf8()});
    sqlite3_stmt* s = read.Statement();
    bool found = true;
    for (auto _ : state) {
        for (const auto& k : keys) {
            // SQLITE_STATIC lets SQLite use the bytes without copying them. That holds because the
            // vector keeps them alive and unchanged through the whole loop.
            for (int i = 0; i < 4; ++i)
                sqlite3_bind_text(s, i + 1, k[size_t(i)].constData(), int(k[size_t(i)].size()), SQLITE_STATIC);
            found = sqlite3_step(s) == SQLITE_ROW && found;
            for (int c = 0; c < sqlite3_column_count(s); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(s, c));
            // The reset has to come before the next keys are bound, as SQLite refuses to bind on a
            // statement still in the middle of its rows.
            sqlite3_reset(s);
        }
    }
    if (!found)
        state.SkipWithError("the baseline did not find an article");
    state.counters["lines"] = double(keys.size());
}

// The iteration counts are part of the names that main pairs, such as
// "BM_Insert50MarkedGroups/iterations:5", so both places change together.
BENCHMARK(BM_Insert50MarkedGroups)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write50FilesAndInsertThemDirectly)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookUp1000GroupLines)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead1000ArticlesByTheirKeys)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program,
        [] {
            benchsupport::MakeBaseFolder(3, QStringLiteral("Bases"));
            benchsupport::MakeBaseFolder(2, QStringLiteral("Groupes"));
            IdleDisconnectDelay = 10000;
            if (!MakeBases())
                return benchsupport::SetupFailed("the bases were not made");
            // The quotation is opened before the group window, and both must be there before
            // PrepareRecords, which transfers groups from the one and rolls back the other.
            if (!OpenQuotation())
                return benchsupport::SetupFailed("the quotation did not open on its build-up sheet");
            g_window = OpenGroupWindow();
            if (!g_window || g_window->State().ListedGroupCount() != kGroups)
                return benchsupport::SetupFailed("the group window did not open");
            // This begins the transaction that the roll-back at the end of PrepareRecords returns
            // to.
            g_quotation->CommitAndBeginTrans(false, QStringLiteral("Importer groupe(s)"));
            if (!PrepareRecords())
                return benchsupport::SetupFailed("the records of the groups were not prepared");
            // Messages left from the setup would make the first pass of BM_Insert50MarkedGroups
            // fail, since it takes any message for an error.
            ui::TestScript::ClearLog();
            return true;
        },
        {{"BM_Insert50MarkedGroups/iterations:5", "BM_Write50FilesAndInsertThemDirectly/iterations:5"},
         {"BM_LookUp1000GroupLines/iterations:10", "BM_RawRead1000ArticlesByTheirKeys/iterations:10"}},
        [] {
            if (g_window)
                g_window->UnloadMe();
            // Objects waiting for a deferred delete are destroyed here, without an event loop to
            // do it. The pointers are cleared afterwards, so that nothing reaches a deleted window
            // through them.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            g_window = nullptr;
            g_quotation = nullptr;
        });
}
