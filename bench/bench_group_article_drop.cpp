// Articles dropped on a group of 1,000 lines, from a real article window onto the real group window
// in edit mode, both opened by the real main window:
// - 100 chosen articles inserted after the 500th line of a simple group and of a calculation
//   group (the transfer file written and read back, the rows laid into the content sheet, the
//   group recorded), against the same room made in a workbook of the same 1,000 rows, the same
//   eleven cells written in a loop, and the same 1,100 ArticlesInGroup rows rewritten by raw
//   SQLite in one transaction;
// - one drag-over event on the content sheet of that group, in time (the marker follows the
//   pointer).
#include "bases/articles/ListArtMatrixGrid.h"
#include "bases/articles/ListArtMatrixSelection.h"
#include "bases/articles/ListArtMatrixTransfer.h"
#include "bases/groups/GroupWindowBase.h"
#include "bases/groups/GroupWindowCalc.h"
#include "bases/groups/GroupWindowContent.h"
#include "bench/support/ArticleWindowBench.h"
#include "bench/support/GroupBaseBench.h"
#include "bench/support/WindowBench.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/windows/DragDrop.h"

#include <QAction>
#include <sqlite3.h>

namespace {

constexpr auto Exec = &benchsupport::ExecRaw;

// OpenWindows dereferences this without a check, so it must hold the program before the set-up
// lambda in main runs.
std::unique_ptr<testsupport::ProgramUnderTest> g_program;
// The bench folder. The set-up lambda in main fills it before MakeBase, and the raw baseline later
// builds its own path from it.
QString g_native;
constexpr int kLines = 1000;
constexpr int kDropped = 100;
constexpr int kAfterLine = 500;
// Group 1001 is simple, 1002 has a calculation workbook.
constexpr int kSimple = 1001;
// Show finds the list row by subtracting 1000 from these numbers, so they have to stay in step
// with the order of the list.
constexpr int kCalculation = 1002;

QByteArray CalculationWorkbook() {
    sheet::Workbook book;
    book.SetNumSheets(2);
    book.SetSheetName(1, QString::fromUtf8("Quantités"));
    book.SetSheetName(2, QStringLiteral("Articles"));
    // The arguments are sheet, row, column and value: this puts 3 in row 2, column 2 of the first
    // sheet.
    book.SetNumberSRC(1, 2, 2, 3);
    return book.ToBytes();
}

// Groups 1001 and 1002 of 1,000 lines each, the second with its workbook.
bool MakeBase() {
    const QByteArray workbook = CalculationWorkbook();
    return benchsupport::MakeGroupBenchBase(g_native, [&](sqlite3* db) {
        // A list holds 10,000 groups at most.
        Exec(db, "DELETE FROM Groups WHERE MasterGroupIndex > 1000 + 9900");
        // Every article row goes, so that each of the two groups starts with exactly kLines; the
        // row check after an insertion counts on it.
        Exec(db, "DELETE FROM ArticlesInGroup");
        for (int group : {kSimple, kCalculation}) {
            const QByteArray sql = QStringLiteral(
                                       "INSERT INTO ArticlesInGroup (ArticleOrder, ArticleDescription, ArticleReference, "
                                       "ArticleFamilly, ArticleSupplier, ArticleUserField, ArticleQuantity, ArticlePath, "
                                       "ArticleDatabase, ArticleFutureUse, AuxGroupIndex) WITH RECURSIVE n(x) AS (SELECT 1 "
                                       "UNION ALL SELECT x + 1 FROM n WHERE x < %1) SELECT x, 'Article de plomberie numéro ' "
                                       "|| x, 'REF' || x, 'F' || (x % 9), 'S' || (x % 7), '', x % 5 + 1, 4, 'Articles.ZXB', "
                                       "'O', %2 FROM n")
                                       .arg(kLines)
                                       .arg(group)
                                       .toUtf8();
            Exec(db, sql.constData());
        }
        // Only the row of kCalculation receives the blob; this is what sets the second group apart
        // from the simple one. The workbook is bound as a parameter because its bytes cannot stand
        // in the SQL text as they are.
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "UPDATE Groups SET XtendedCalc = ?1 WHERE MasterGroupIndex = ?2", -1, &s, nullptr);
        sqlite3_bind_blob(s, 1, workbook.constData(), int(workbook.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 2, kCalculation);
        sqlite3_step(s);
        sqlite3_finalize(s);
    });
}

bool MakeArticles() {
    // Folder 4 must agree with the path number 4 written in the group rows and with the one given
    // to OpenArticleWindow.
    benchsupport::MakeBaseFolder(4, QStringLiteral("Art"));
    std::vector<QVariantMap> articles;
    // Twice as many articles as are dropped, so Choose does not reach the end of the base. The
    // zero-padded number makes text order the same as numeric order.
    for (int i = 0; i < 2 * kDropped; ++i)
        articles.push_back({{QStringLiteral("Description"), QStringLiteral("Article %1").arg(i, 4, 10, QLatin1Char('0'))},
                            {QStringLiteral("Reference"), QStringLiteral("A%1").arg(i)},
                            {QStringLiteral("Familly"), QStringLiteral("F%1").arg(i % 7)},
                            {QStringLiteral("Supplier"), QStringLiteral("S%1").arg(i % 5)},
                            {QStringLiteral("Unit"), QStringLiteral("U")},
                            {QStringLiteral("HardPrice"), 10.0 + i}});
    return !benchsupport::MakeArticleBase(4, QStringLiteral("Articles.ZXB"), articles).isEmpty();
}

ListGroupMatrix* Groups() {
    return benchsupport::FirstGroupWindow();
}

ListArtMatrix* Articles() {
    // The first slot in use whose window really is a ListArtMatrix wins. The cast gives null for
    // another window class and the search goes on; null comes back when no slot fits.
    for (const ArticleBaseSlot& s : ArticleBaseSlots)
        if (s.ArticleWindowInUse)
            if (auto* w = qobject_cast<ListArtMatrix*>(s.ArticleBaseWindows))
                return w;
    return nullptr;
}

bool OpenWindows() {
    // This global carries its text only around the OpenDatabaseWindow call and is emptied right
    // after, so that later openings do not find it.
    DialogText10 = QStringLiteral("FORRETRIEVING");
    bool direct = true;
    ForMainOnly::OpenDatabaseWindow(QStringLiteral("03 - Groupes.GRP"), direct, &g_program->Main());
    DialogText10.clear();
    ListGroupMatrix* w = Groups();
    if (!w)
        return false;
    // Called directly instead of waiting for an event loop to get to it, so the window has done
    // this work before edit mode is asked for.
    w->Base().Timer4_Timer();
    if (QAction* edit = w->SSActiveToolBars1->Action(QStringLiteral("ID_EditMode")))
        edit->trigger();
    // Also catches a toolbar without the edit action: the trigger above is then skipped and the
    // mode has not changed. Without edit mode the set-up fails here, before the article window is
    // opened.
    if (w->State().SharedModeEdit != ListGroupMatrix::ModeEdit)
        return false;
    return benchsupport::OpenArticleWindow(g_program->Main(), 4, QStringLiteral("Articles.ZXB")) != nullptr;
}

// The group shown on the content sheet: row 1 of the list is group 1001, row 2 group 1002.
bool Show(ListGroupMatrix& w, int group) {
    if (w.Content().ShownGroupIndex() == group)
        return true;
    // Group 1002 gives row 2.
    const int row = group - 1000;
    w.F1BookGROUP[0]->SetSelection(row, 2, row, 2);
    // The handler is run by hand after the selection is set, so the group is on the sheet when
    // this function returns. The comparison below tells the caller whether that worked.
    w.Content().Timer1_Timer();
    return w.Content().ShownGroupIndex() == group;
}

// The first `count` articles of the base chosen, as the user picks them in the grid.
void Choose(ListArtMatrix& a, int count) {
    // This is the window's own recordset, so its current record moves along with the loop. With
    // fewer than `count` articles the loop stops at the end and the choice is shorter, which the
    // row check of the benchmark would then report.
    db::Recordset& rs = *a.ListArtArticleRecordset;
    rs.MoveFirst();
    for (int i = 0; i < count && !rs.EOF_(); ++i, rs.MoveNext()) {
        bool added = false;
        a.Selection().AddToSelection(added, rs.Bookmark(), QStringLiteral("2"));
    }
}

int ArticleRows(ListGroupMatrix& w) {
    // Both ends count: with articles from row 3 and the last data row at 1002, the result is 1002
    // - 3 + 1 = 1000.
    const int s = w.Content().ArticleSheet();
    return w.Content().ContentBook().LastDataRow(s) - w.Content().FirstArticleRow() + 1;
}

// Only InsertArticleInGroup is timed. Each round depends on the one before having put the group
// back to 1,000 lines, both on the sheet and in the base, which is done while the clock is
// stopped.
void BM_InsertIntoGroup(benchmark::State& state) {
    ListGroupMatrix* w = Groups();
    ListArtMatrix* a = Articles();
    const int group = state.range(0) ? kCalculation : kSimple;
    if (!w || !a || !Show(*w, group)) {
        state.SkipWithError("the windows are not open on the group");
        return;
    }
    const int after = kAfterLine + w->Content().FirstArticleRow() - 1;
    // One wrong round keeps this false to the end; the failure is reported once, after the loop.
    bool right = true;
    for (auto _ : state) {
        state.PauseTiming();
        // Chosen again in each round, because an insertion is expected to leave the selection
        // empty.
        Choose(*a, kDropped);
        // The windows painted as the last round and the choice left them, so that the round
        // paints only what the insertion changes.
        ui::DoEvents();
        state.ResumeTiming();
        a->Transfer().InsertArticleInGroup(w->State().MyID, after);
        state.PauseTiming();
        // Two signs of a complete insertion: 1,100 article rows on the sheet and nothing left
        // selected in the article window.
        right = right && ArticleRows(*w) == kLines + kDropped && a->Selection().SelectionCount() == 0;
        // The group as it was, for the next round.
        sheet::Workbook& book = w->Content().ContentBook();
        // The new rows lie directly below `after`, so exactly these kDropped rows go and the old
        // lines from 501 on move back up.
        book.Ranges().DeleteCells(w->Content().ArticleSheet(), sheet::Range::Rows(after + 1, after + kDropped),
                                  sheet::Shift::Up);
        // The last row of the 1,000 lines: with articles from row 3, 502 + 1000 - 500 = 1002.
        book.SetMaxRow(after + kLines - kAfterLine, w->Content().ArticleSheet());
        // The rows were taken out directly on the workbook, so the change is flagged by hand
        // before the group is recorded. The record has to follow the deletion, or the base would
        // keep the 1,100 rows.
        w->State().BooklWasChanged = true;
        w->Content().RecordTheCurrentGroupShown(false);
        state.ResumeTiming();
    }
    // A message box shown along the way fails the benchmark too, even when the row counts are
    // right. The log is printed first, to show which message it was.
    if (!right || !ui::TestScript::MessageTexts().isEmpty()) {
        for (const QString& m : ui::TestScript::DescribeLog())
            std::fprintf(stderr, "%s\n", m.toUtf8().constData());
        state.SkipWithError("the articles were not inserted");
    }
}

// The same content sheet rows as a plain workbook: the 1,000 lines written once, outside the
// timed loop.
// One content-sheet row: quantity, four keys, path, base, "OUI" and the group's number.
void WriteRow(sheet::Workbook& book, int r, double quantity, const QString& description, const QString& reference,
              const QString& family, const QString& supplier) {
    // Column 6 stays blank here; the raw baseline still reads it, as the user field, and stores an
    // empty text.
    book.SetNumberSRC(1, r, 1, quantity);
    book.SetTextSRC(1, r, 2, description);
    book.SetTextSRC(1, r, 3, reference);
    book.SetTextSRC(1, r, 4, family);
    book.SetTextSRC(1, r, 5, supplier);
    book.SetNumberSRC(1, r, 7, 4);
    book.SetTextSRC(1, r, 8, QStringLiteral("Articles.ZXB"));
    book.SetTextSRC(1, r, 9, QStringLiteral("OUI"));
    book.SetNumberSRC(1, r, 11, kSimple);
}

void FillRows(sheet::Workbook& book, int first) {
    for (int k = 1; k <= kLines; ++k)
        WriteRow(book, first + k - 1, k % 5 + 1, QStringLiteral("Article de plomberie numéro %1").arg(k),
                 QStringLiteral("REF%1").arg(k), QStringLiteral("F%1").arg(k % 9), QStringLiteral("S%1").arg(k % 7));
}

// Makes room in the workbook, writes the new rows, then replaces all rows of the group in one
// transaction. Taking the rows out of the workbook again is not timed, as in the window benchmark.
void BM_RawInsertIntoGroup(benchmark::State& state) {
    // The argument only moves the first article row, 3 or 1. The group number written is kSimple
    // in both cases.
    const int first = state.range(0) ? 3 : 1;
    sheet::Workbook book;
    FillRows(book, first);
    const int after = kAfterLine + first - 1;
    // A different file from the one the group window has open, so the raw writes do not change the
    // group on screen.
    sqlite3* db = benchsupport::OpenRawBase(g_native + QStringLiteral("/Copie.GRP"), true);
    sqlite3_stmt* del = nullptr;
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "DELETE FROM ArticlesInGroup WHERE AuxGroupIndex = ?1", -1, &del, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO ArticlesInGroup (ArticleOrder, ArticleDescription, ArticleReference, "
                       "ArticleFamilly, ArticleSupplier, ArticleUserField, ArticleQuantity, ArticlePath, "
                       "ArticleDatabase, ArticleFutureUse, AuxGroupIndex) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
                       "'O', ?10)",
                       -1, &ins, nullptr);
    // The converted text dies when the lambda returns, so SQLite must take its own copy: with
    // SQLITE_STATIC the statement would read freed memory at the step.
    const auto text = [&](int col, int r, int c) {
        const QByteArray t = book.TextSRC(1, r, c).toUtf8();
        sqlite3_bind_text(ins, col, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    };
    int written = 0;
    for (auto _ : state) {
        // Rows from after + 1 on move down by kDropped, which leaves the gap that the loop below
        // fills.
        book.Ranges().InsertCells(1, sheet::Range::Rows(after + 1, after + kDropped), sheet::Shift::Down);
        for (int k = 1; k <= kDropped; ++k)
            WriteRow(book, after + k, 2, QStringLiteral("Article %1").arg(k, 4, 10, QLatin1Char('0')),
                     QStringLiteral("A%1").arg(k), QStringLiteral("F%1").arg(k % 7), QStringLiteral("S%1").arg(k % 5));
        Exec(db, "BEGIN");
        sqlite3_bind_int(del, 1, kSimple);
        sqlite3_step(del);
        sqlite3_reset(del);
        // Restarted in each round, since it serves as ArticleOrder, from 1 to 1,100, as well as
        // for the check after the loop.
        written = 0;
        for (int r = first; r < first + kLines + kDropped; ++r) {
            sqlite3_bind_int(ins, 1, ++written);
            // Sheet columns 2 to 6 match the parameters of the same number. The others do not:
            // quantity is column 1 but parameter 7, path is column 7 but parameter 8, base is
            // column 8 but parameter 9.
            for (int c = 2; c <= 6; ++c)
                text(c, r, c);
            sqlite3_bind_double(ins, 7, book.NumberSRC(1, r, 1));
            sqlite3_bind_int(ins, 8, int(book.NumberSRC(1, r, 7)));
            text(9, r, 8);
            sqlite3_bind_int(ins, 10, kSimple);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        Exec(db, "COMMIT");
        state.PauseTiming();
        // Only the workbook is put back. The table needs nothing, because the next round begins by
        // deleting all rows of the group.
        book.Ranges().DeleteCells(1, sheet::Range::Rows(after + 1, after + kDropped), sheet::Shift::Up);
        state.ResumeTiming();
    }
    // Both statements go before the handle, as sqlite3_close refuses to close a connection that
    // still has statements.
    sqlite3_finalize(del);
    sqlite3_finalize(ins);
    sqlite3_close(db);
    if (written != kLines + kDropped)
        state.SkipWithError("the raw rows were not written");
}

void BM_DragOver(benchmark::State& state) {
    ListGroupMatrix* w = Groups();
    ListArtMatrix* a = Articles();
    if (!w || !a || !Show(*w, kSimple)) {
        state.SkipWithError("the windows are not open on the group");
        return;
    }
    // Describes a drag that starts in the grid of the article window, without a real pointer or a
    // real drag.
    ui::DragSource drag;
    drag.controlName = QStringLiteral("F1BookART");
    drag.formName = QStringLiteral("ListArtMatrix");
    drag.myId = a->MyID;
    drag.control = a->F1BookART;
    ui::SheetControl& sheet = *w->F1BookGROUP[1];
    // Positions are taken from the first visible row, so the pointer falls on lines in view
    // wherever the sheet is scrolled.
    const int top = sheet.View().RowTopTwips(sheet.View().TopRow());
    int y = 0;
    for (auto _ : state) {
        // Steps of 97 wrapped at 3000: after 2910 comes 7. As 97 and 3000 share no factor, the 200
        // events all have different heights, so no event repeats an earlier position.
        y = (y + 97) % 3000;
        emit sheet.DragOver(1, drag, 3000, top + y, ui::DropOver);
    }
    // A negative row means that the last event found no place to drop, so the times would not be
    // those of a working drag.
    if (w->State().ArticleDropRow_ < 0)
        state.SkipWithError("no drop place over the lines");
    // The loop sends only DropOver events and nothing ends the drag, so the frame is hidden by
    // hand.
    w->Frame2->hide();
}

} // namespace

// The iteration count is part of the name under which a result is reported, so a change here must
// also be made in the name pairs in main.
BENCHMARK(BM_InsertIntoGroup)->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInsertIntoGroup)->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragOver)->Iterations(200)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program,
        [] {
            // The folder has to exist before MakeBase uses its path. The chain below stops at the
            // first step that fails, and the windows are opened only once both bases are there.
            g_native = benchsupport::PrepareGroupBenchFolder();
            return MakeBase() && MakeArticles() && OpenWindows();
        },
        {{"BM_InsertIntoGroup/0/iterations:10", "BM_RawInsertIntoGroup/0/iterations:10"},
         {"BM_InsertIntoGroup/1/iterations:10", "BM_RawInsertIntoGroup/1/iterations:10"}},
        [] { benchsupport::CloseDatabaseWindows(); });
}
