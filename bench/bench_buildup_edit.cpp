// The line commands of the build-up sheet on a task of 5,000 lines open in the real window, against
// baselines in the same run. Each command runs inside an undo point taken back after it, outside
// the measure; each baseline's sheet is laid again after it.
// 1. The copy of the 5,000 lines into the copy buffer: against the raw SQLite statements writing
//    the same rows into the buffer file (attach, insert of the same columns, header line) in one
//    transaction.
// 2. The cut of the 5,000 lines: against the same raw statements on the buffer file, the raw
//    delete of the lines and the empty line 1 on the working copy, and the row left laid.
// 3. The delete of the 5,000 lines: against the raw delete, the two-step renumbering and the empty
//    line 1, and the row left laid.
// 4. A number column filled down from line 1 over the 5,000 lines: against a raw UPDATE of the
//    same rows and the task's recalculation run.
// 5. 1,000 empty lines inserted before line 1: against the raw two-step renumbering, the same
//    empty rows inserted by one prepared statement, and a plain loop laying the 6,000 rows.
// 6. The paste of the 5,000 lines before line 1 of the task cut down to 4,000 lines (a paste of
//    5,000 into 5,000 would pass the limit of 9,999 lines), the sheet laid again: against the raw
//    statements on both files (the task's lines moved through the two-step offset, the buffer's
//    rows inserted from the attached buffer) and a plain loop writing the 9,000 rows' cells into
//    the sheet.
// 7. 5,000 rows of a workbook with every label become lines before line 1 of that task: against
//    reading the same cells in a loop and writing the same rows by one prepared INSERT in one
//    transaction.
#include "bench/support/BuildUpLaidBench.h"
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "core/Globals.h"
#include "core/InsertDeleteLine.h"
#include "core/Wendrix_System.h"
#include "mainwin/MDIZX.h"
#include "platform/db/Database.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/BuildUpLineBuffer.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/BranchPlan.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <functional>
#include <iterator>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace {

constexpr int kLines = 5000, kKept = 4000, kInserted = 1000;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
QString g_task;
QByteArray g_workingCopy, g_buffer, g_columns;
benchsupport::Laid g_laid;

PosteBuildUp& BuildUp() {
    return g_window->BuildUp();
}

int BufferCount() {
    return BuildUpLineBuffer(*BufferDatabase).Count(BuildUpLineBuffer::CopyKey);
}

int TaskLines() {
    int n = 0;
    g_window->State().MinuteObjectDatabase->ReadRows(
        QStringLiteral("SELECT COUNT(*) FROM Minute WHERE TaskIndex = ? AND LineNumber > 0"), {g_task},
        [&](const db::RowView& row) { n = int(row.Number(0)); });
    return n;
}

void SelectEveryLine() {
    sheet::Workbook& book = BuildUp().Book();
    const int first = g_laid.tasks.front().firstRow;
    book.Selections().SetSelection(first, 1, first + kLines - 1, BuildUpFields::kLastSheetColumn);
    book.SetActiveCell(first, BuildUp().GetTheColFromField(BuildUpFields::Description));
}

void CursorOnLineOne() {
    sheet::Workbook& book = BuildUp().Book();
    const int first = g_laid.tasks.front().firstRow;
    const int col = BuildUp().GetTheColFromField(BuildUpFields::Description);
    book.Selections().SetSelection(first, col, first, col);
    book.SetActiveCell(first, col);
}

bool Open() {
    g_program->Main().MDIForm_Load();
    const testsupport::QuotationContent content = testsupport::RealisticContent({1, 1, kLines + 1});
    g_window = benchsupport::OpenBuiltQuotation(*g_program, QStringLiteral("Lignes.DEV"), content);
    if (!g_window || !BufferDatabase)
        return false;
    g_window->resize(1200, 700);
    g_task = testsupport::RealisticTaskIndex(1, 1);
    g_window->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(benchsupport::ScreenPositionOf(content, g_task)));
    g_window->MenuStrip(QStringLiteral("M"));
    ui::DoEvents();
    g_workingCopy = benchsupport::WorkingCopyFileName();
    g_buffer = QFile::encodeName(fs::ToNative(TempFolder + QStringLiteral("GLBUFFER.TMP")));
    g_laid = benchsupport::ReadLaid(BuildUp());
    if (g_laid.tasks.empty() || g_laid.tasks.front().lines != kLines)
        return false;
    // The buffer's columns the copy carries, as the command takes them from the table's definition.
    g_columns = branchops::SharedColumns(*BufferDatabase, QStringLiteral("Minute"),
                                         *g_window->State().MinuteObjectDatabase, QStringLiteral("Minute"),
                                         {QStringLiteral("TaskIndex"), QStringLiteral("LineNumber")})
                    .toUtf8();
    return true;
}

// The sheet laid again from the table, after a baseline wrote into its cells.
void Relay() {
    BuildUp().ODBCIsBinded = false;
    BuildUp().BindToODBC();
    g_laid = benchsupport::ReadLaid(BuildUp());
}

// The task cut down to its first 4,000 lines once, the sheet laid again, for the pastes.
void KeepFirstLinesForThePaste() {
    static bool done = false;
    if (done)
        return;
    done = true;
    g_window->State().MinuteObjectDatabase->Execute(
        QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber > ?"), {g_task, kKept});
    Relay();
}

// A connection of the baseline to a file of the program, with the file's collation and functions.
sqlite3* OpenRaw(const QByteArray& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    db::detail::RegisterFunctions(db);
    return db;
}

// A statement of the baseline; false, the run marked failed, when SQLite refused it.
bool Run(benchmark::State& state, sqlite3* db, const QByteArray& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    static std::string message;
    message = error ? error : "sqlite error";
    sqlite3_free(error);
    state.SkipWithError(message.c_str());
    return false;
}

// A command of the edit menu timed inside an undo point, `prepare` (the selection, a dialog's
// answer) before it and the undo after it outside the measure; the task's lines it left.
int TimedAndUndone(benchmark::State& state, const QString& label, const std::function<void()>& prepare,
                   const std::function<void()>& command) {
    int lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g_window->CommitAndBeginTrans(false, label);
        prepare();
        ui::TestScript::ClearLog();
        state.ResumeTiming();
        command();
        state.PauseTiming();
        lines = TaskLines();
        if (!ui::TestScript::Messages().empty()) {
            static std::string message;
            message = ui::TestScript::Messages().front().text.toStdString();
            state.SkipWithError(message.c_str());
        }
        g_window->RollBackTheTrans();
        ui::DoEvents();
        state.ResumeTiming();
    }
    return lines;
}

// The baseline's frame on the working copy: `writes` in one transaction of a raw connection with
// the buffer file attached, then the task's rows read back and laid into the sheet from the task's
// first row by a plain loop; the transaction rolled back outside the measure. The rows laid, -1
// when SQLite refused a statement.
int RawWritesAndLay(benchmark::State& state, const std::function<bool(sqlite3*)>& writes) {
    const QByteArray task = g_task.toUtf8();
    const QByteArray sql = benchsupport::LaidColumnsQuery(g_laid);
    const std::vector<bool> formulaColumn = benchsupport::FormulaColumns(BuildUp(), g_laid);
    sheet::Workbook& book = BuildUp().Book();
    int rows = 0;
    sqlite3* db = OpenRaw(g_workingCopy);
    bool done = Run(state, db, "ATTACH DATABASE '" + g_buffer + "' AS buffer") && Run(state, db, "BEGIN") &&
                writes(db);
    sqlite3_stmt* s = nullptr;
    if (done && sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(s, 1, task.constData(), int(task.size()), SQLITE_STATIC);
        book.Calc().SetAutoRecalc(false);
        rows = benchsupport::WriteQueriedRows(book, s, g_laid, formulaColumn, g_laid.tasks.front().firstRow);
        book.Calc().SetAutoRecalc(true);
        sqlite3_finalize(s);
    }
    state.PauseTiming();
    done = Run(state, db, "ROLLBACK") && done;
    sqlite3_close(db);
    state.ResumeTiming();
    return done ? rows : -1;
}

// The raw statements of the copy: the buffer's rows under the copy key, from the attached working
// copy, and their header line, in one transaction of the buffer file.
bool RawCopy(benchmark::State& state) {
    const QByteArray key = BuildUpLineBuffer::CopyKey.toUtf8(), task = g_task.toUtf8();
    const QByteArray copy = "INSERT INTO main.Minute (TaskIndex, LineNumber, " + g_columns + ") SELECT '" + key +
                            "', LineNumber, " + g_columns + " FROM quote.Minute WHERE TaskIndex = '" + task +
                            "' AND LineNumber >= 1 AND LineNumber <= " + QByteArray::number(kLines) +
                            " ORDER BY LineNumber";
    const QByteArray header = "INSERT INTO main.Minute (TaskIndex, LineNumber, PricePerUnit, TotalSupply, TotalTime, "
                              "TotalAmountForTime) SELECT '" +
                              key + "', 0, COUNT(*), TOTAL(TotalSupply), TOTAL(TotalTime), TOTAL(TotalAmountForTime) "
                                    "FROM main.Minute WHERE TaskIndex = '" +
                              key + "' AND LineNumber >= 1";
    sqlite3* db = OpenRaw(g_buffer);
    const bool done = Run(state, db, "ATTACH DATABASE '" + g_workingCopy + "' AS quote") &&
                      Run(state, db, "BEGIN") &&
                      Run(state, db, "DELETE FROM main.Minute WHERE TaskIndex = '" + key + "'") &&
                      Run(state, db, copy) && Run(state, db, header) && Run(state, db, "COMMIT") &&
                      Run(state, db, "DETACH DATABASE quote");
    sqlite3_close(db);
    return done;
}

// The raw form of the task's lines first..last deleted: the later ones closing the gap through the
// two-step offset, and an empty line 1 when none is left, as the program writes it.
bool RawDelete(benchmark::State& state, sqlite3* db, int first, int last) {
    const QByteArray task = "'" + g_task.toUtf8() + "'", c = QByteArray::number(last - first + 1);
    return Run(state, db,
               "DELETE FROM main.Minute WHERE TaskIndex = " + task + " AND LineNumber >= " +
                   QByteArray::number(first) + " AND LineNumber <= " + QByteArray::number(last)) &&
           Run(state, db,
               "UPDATE main.Minute SET LineNumber = LineNumber + 20000 WHERE TaskIndex = " + task +
                   " AND LineNumber > " + QByteArray::number(last) + " AND LineNumber < 20000") &&
           Run(state, db,
               "UPDATE main.Minute SET LineNumber = LineNumber - 20000 - " + c + " WHERE TaskIndex = " + task +
                   " AND LineNumber >= 20000") &&
           Run(state, db,
               "INSERT INTO main.Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, "
               "Familly, UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute) SELECT " +
                   task + ", 1, '', '', '', '', '', '', '', '', '', 0 WHERE NOT EXISTS (SELECT 1 FROM main.Minute "
                   "WHERE TaskIndex = " + task + " AND LineNumber = 1)");
}

void BM_CopyLinesIntoTheBuffer(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        SelectEveryLine();
        state.ResumeTiming();
        BuildUp().Commands().MMnuEditItem_Click(4);
    }
    if (BufferCount() != kLines)
        state.SkipWithError("the lines did not reach the buffer");
    state.counters["lines"] = BufferCount();
}

void BM_BaselineRawCopyIntoTheBuffer(benchmark::State& state) {
    for (auto _ : state)
        if (!RawCopy(state))
            return;
    state.counters["lines"] = BufferCount();
}

void BM_CutEveryLine(benchmark::State& state) {
    const int left = TimedAndUndone(state, QStringLiteral("couper cellule(s)"), SelectEveryLine,
                                    [] { BuildUp().Commands().MMnuEditItem_Click(3); });
    if (left != 1 || BufferCount() != kLines || TaskLines() != kLines)
        state.SkipWithError("the cut did not leave one line and 5,000 in the buffer, or its undo did not take it back");
    state.counters["lines"] = BufferCount();
}

void BM_BaselineRawCutAndLay(benchmark::State& state) {
    int rows = 0;
    for (auto _ : state) {
        if (!RawCopy(state))
            return;
        rows = RawWritesAndLay(state, [&](sqlite3* db) { return RawDelete(state, db, 1, kLines); });
    }
    Relay();
    if (rows != 1)
        state.SkipWithError("the baseline did not leave one line");
    state.counters["lines"] = kLines;
}

void BM_DeleteEveryLine(benchmark::State& state) {
    const int left = TimedAndUndone(state, QStringLiteral("détruire ligne(s)"), SelectEveryLine,
                                    [] { BuildUp().Commands().MMnuEditItem_Click(8); });
    if (left != 1 || TaskLines() != kLines)
        state.SkipWithError("the delete did not leave one line, or its undo did not take it back");
    state.counters["lines"] = kLines;
}

void BM_BaselineRawDeleteAndLay(benchmark::State& state) {
    int rows = 0;
    for (auto _ : state)
        rows = RawWritesAndLay(state, [&](sqlite3* db) { return RawDelete(state, db, 1, kLines); });
    Relay();
    if (rows != 1)
        state.SkipWithError("the baseline did not leave one line");
    state.counters["lines"] = kLines;
}

// The cursor on line 1's quantity, the count of the lines below it answered in the dialog.
void FillFromLineOne() {
    sheet::Workbook& book = BuildUp().Book();
    const int first = g_laid.tasks.front().firstRow;
    const int col = BuildUp().GetTheColFromField(BuildUpFields::Quantity);
    book.Selections().SetSelection(first, col, first, col);
    book.SetActiveCell(first, col);
    ui::TestScript::AnswerFormAs<InsertDeleteLine>([](InsertDeleteLine& d) {
        d.TextBox->SetText(QString::number(kLines - 1));
        d.Command1->Press();
    });
}

double QuantityOfLastLine() {
    double q = 0;
    g_window->State().MinuteObjectDatabase->ReadRows(
        QStringLiteral("SELECT Quantity FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"), {g_task, kLines},
        [&](const db::RowView& row) { q = row.Number(0); });
    return q;
}

void BM_FillDownANumberColumn(benchmark::State& state) {
    double filled = 0, before = QuantityOfLastLine();
    double first = 0;
    g_window->State().MinuteObjectDatabase->ReadRows(
        QStringLiteral("SELECT Quantity FROM Minute WHERE TaskIndex = ? AND LineNumber = 1"), {g_task},
        [&](const db::RowView& row) { first = row.Number(0); });
    TimedAndUndone(state, QStringLiteral("recopier vers le bas"), FillFromLineOne, [&] {
        BuildUp().Commands().MMnuEditItem_Click(9);
        state.PauseTiming();
        filled = QuantityOfLastLine();
        state.ResumeTiming();
    });
    if (filled != first || QuantityOfLastLine() != before)
        state.SkipWithError("the fill did not reach line 5,000, or its undo did not take it back");
    state.counters["lines"] = kLines;
}

void BM_BaselineRawUpdateAndRecalc(benchmark::State& state) {
    const QByteArray task = g_task.toUtf8();
    const QByteArray update = "UPDATE Minute SET Quantity = (SELECT Quantity FROM Minute WHERE TaskIndex = '" + task +
                              "' AND LineNumber = 1) WHERE TaskIndex = '" + task +
                              "' AND LineNumber > 1 AND LineNumber <= " + QByteArray::number(kLines);
    for (auto _ : state) {
        sqlite3* db = OpenRaw(g_workingCopy);
        const bool done = Run(state, db, "BEGIN") && Run(state, db, update) && Run(state, db, "COMMIT");
        sqlite3_close(db);
        if (!done)
            return;
        BuildUp().MinuteRecalcTask();
    }
    state.counters["lines"] = kLines;
}

// The first 1,000 lines selected whole: the empty lines go before them.
void SelectFirstThousandLines() {
    sheet::Workbook& book = BuildUp().Book();
    const int first = g_laid.tasks.front().firstRow;
    book.Selections().SetSelection(first, 1, first + kInserted - 1, BuildUpFields::kLastSheetColumn);
    book.SetActiveCell(first, BuildUp().GetTheColFromField(BuildUpFields::Description));
}

void BM_InsertThousandEmptyLines(benchmark::State& state) {
    const int lines = TimedAndUndone(state, QStringLiteral("insérer ligne(s)"), SelectFirstThousandLines,
                                     [] { BuildUp().Commands().MMnuEditItem_Click(7); });
    if (lines != kLines + kInserted || TaskLines() != kLines)
        state.SkipWithError("the insertion did not give 6,000 lines, or its undo did not take them back");
    state.counters["lines"] = lines;
}

void BM_BaselineRawInsertEmptyAndLay(benchmark::State& state) {
    const QByteArray task = g_task.toUtf8();
    int rows = 0;
    for (auto _ : state) {
        rows = RawWritesAndLay(state, [&](sqlite3* db) {
            if (!Run(state, db,
                     "UPDATE main.Minute SET LineNumber = LineNumber + 20000 WHERE TaskIndex = '" + task +
                         "' AND LineNumber >= 1 AND LineNumber < 20000") ||
                !Run(state, db,
                     "UPDATE main.Minute SET LineNumber = LineNumber - 20000 + " + QByteArray::number(kInserted) +
                         " WHERE TaskIndex = '" + task + "' AND LineNumber >= 20000"))
                return false;
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(db,
                               "INSERT INTO main.Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, "
                               "Supplier, Reference, Familly, UserDefinedField, DatabaseSource, FreeField, "
                               "IndexForWholeMinute) VALUES (?1, ?2, '', '', '', '', '', '', '', '', '', 0)",
                               -1, &insert, nullptr);
            bool ok = insert != nullptr;
            for (int line = 1; ok && line <= kInserted; ++line) {
                sqlite3_bind_text(insert, 1, task.constData(), int(task.size()), SQLITE_STATIC);
                sqlite3_bind_int(insert, 2, line);
                ok = sqlite3_step(insert) == SQLITE_DONE;
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
            return ok;
        });
    }
    Relay();
    if (rows != kLines + kInserted)
        state.SkipWithError("the baseline did not lay 6,000 rows");
    state.counters["lines"] = rows;
}

void BM_PasteLinesBeforeLineOne(benchmark::State& state) {
    KeepFirstLinesForThePaste();
    int pasted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g_window->CommitAndBeginTrans(false, QStringLiteral("coller ligne(s)"));
        CursorOnLineOne();
        state.ResumeTiming();
        BuildUp().Commands().MMnuEditItem_Click(5);
        state.PauseTiming();
        pasted = TaskLines();
        g_window->RollBackTheTrans();
        ui::DoEvents();
        state.ResumeTiming();
    }
    if (pasted != kKept + kLines || TaskLines() != kKept)
        state.SkipWithError("the paste did not give 9,000 lines, or its undo did not take them back");
    state.counters["lines"] = pasted;
}

void BM_BaselineRawPasteAndLay(benchmark::State& state) {
    KeepFirstLinesForThePaste();
    const QByteArray key = BuildUpLineBuffer::CopyKey.toUtf8(), task = g_task.toUtf8();
    const QByteArray n = QByteArray::number(kLines);
    const QByteArray paste = "INSERT INTO main.Minute (TaskIndex, LineNumber, " + g_columns + ") SELECT '" + task +
                             "', LineNumber, " + g_columns + " FROM buffer.Minute WHERE TaskIndex = '" + key +
                             "' AND LineNumber >= 1 AND LineNumber <= " + n + " ORDER BY LineNumber";
    int rows = 0;
    for (auto _ : state) {
        rows = RawWritesAndLay(state, [&](sqlite3* db) {
            return Run(state, db,
                       "UPDATE main.Minute SET LineNumber = LineNumber + 20000 WHERE TaskIndex = '" + task +
                           "' AND LineNumber >= 1 AND LineNumber < 20000") &&
                   Run(state, db,
                       "UPDATE main.Minute SET LineNumber = LineNumber - 20000 + " + n + " WHERE TaskIndex = '" +
                           task + "' AND LineNumber >= 20000") &&
                   Run(state, db, paste);
        });
        if (rows < 0)
            return;
    }
    Relay();
    if (rows != kKept + kLines)
        state.SkipWithError("the baseline did not lay 9,000 rows");
    state.counters["lines"] = rows;
}

// --- Rows from a spreadsheet

// The import window's sheet: row 1 labels a column for every field, rows 2 to 5,001 hold values
// within their fields' ranges.
std::unique_ptr<ui::SheetControl> g_import;
const QStringList kImportLabels = {
    "[Description] - Texte",         "[Unité] - Texte",         "[Quantité] - Numérique",
    "[Coût unitaire FO] - Numérique", "[Remise] - Numérique",    "[K négociation] - Numérique",
    "[K main d'oeuvre] - Numérique", "[Temps unitaire] - Numérique", "[PV unitaire forcé] - Numérique",
    "[Monnaie] - Numérique",         "[Type FO] - Numérique",   "[Type MO] - Numérique",
    "[Fabricant] - Texte",           "[Référence] - Texte",     "[Famille] - Texte",
    "[Champ utilisateur] - Texte"};
const char* const kImportFields[] = {"Description",  "Unit",        "Quantity",    "PricePerUnit",
                                     "PriceOff",     "CoeffOnPrice", "CoeffOnTime", "TimePerUnit",
                                     "FreeDouble2",  "LocalDouble", "SupplyKind",  "TimeKind",
                                     "Supplier",     "Reference",   "Familly",     "UserDefinedField"};

sheet::Workbook& ImportBook() {
    if (!g_import) {
        g_import = std::make_unique<ui::SheetControl>();
        sheet::Workbook& book = g_import->Book();
        for (int c = 0; c < int(kImportLabels.size()); ++c)
            book.SetTextRC(1, c + 1, kImportLabels[c]);
        for (int r = 2; r <= kLines + 1; ++r) {
            const int i = r - 2;
            book.SetTextRC(r, 1, QStringLiteral("Article importé %1").arg(i));
            book.SetTextRC(r, 2, QStringLiteral("u"));
            book.SetNumberRC(r, 3, 1 + i % 7);
            book.SetNumberRC(r, 4, 10 + i % 90);
            book.SetNumberRC(r, 5, i % 30);
            book.SetNumberRC(r, 6, 1.1);
            book.SetNumberRC(r, 7, 1.2);
            book.SetNumberRC(r, 8, 0.25);
            book.SetNumberRC(r, 9, -1);
            book.SetNumberRC(r, 10, 1);
            book.SetNumberRC(r, 11, 1 + i % 5);
            book.SetNumberRC(r, 12, 1 + i % 3);
            book.SetTextRC(r, 13, QStringLiteral("FAB"));
            book.SetTextRC(r, 14, QStringLiteral("REF-%1").arg(i));
            book.SetTextRC(r, 15, QStringLiteral("Famille"));
            book.SetTextRC(r, 16, QStringLiteral("Champ"));
        }
    }
    return g_import->Book();
}

void BM_RowsFromASpreadsheet(benchmark::State& state) {
    KeepFirstLinesForThePaste();
    ImportBook();
    bool canceled = true;
    const int lines = TimedAndUndone(
        state, QStringLiteral("insérer lignes Excel"),
        [] {
            // The import window calls with the line cursor on the cursor's line.
            CursorOnLineOne();
            BuildUp().Cursor().SetTheMinuteRecordset();
        },
        [&] {
        QString selection = QStringLiteral("$A$2:$IV$") + QString::number(kLines + 1);
        BuildUp().Commands().InsertXLLinesInMinute(*g_import, selection, canceled);
    });
    if (canceled || lines != kKept + kLines || TaskLines() != kKept)
        state.SkipWithError("the rows did not become 5,000 lines, or their undo did not take them back");
    state.counters["lines"] = kLines;
}

void BM_BaselineReadCellsAndInsert(benchmark::State& state) {
    KeepFirstLinesForThePaste();
    const sheet::Workbook& book = ImportBook();
    const QByteArray task = g_task.toUtf8();
    QByteArray sql = "INSERT INTO Minute (TaskIndex, LineNumber";
    QByteArray marks = "?1, ?2";
    for (int c = 0; c < int(std::size(kImportFields)); ++c) {
        sql += QByteArray(", ") + kImportFields[c];
        marks += ", ?" + QByteArray::number(c + 3);
    }
    sql += ") VALUES (" + marks + ")";
    const benchsupport::RawQuery insert(g_workingCopy, sql.constData(), SQLITE_OPEN_READWRITE);
    if (benchsupport::SkippedFor(insert, state))
        return;
    sqlite3_stmt* s = insert.Statement();
    int written = 0;
    for (auto _ : state) {
        written = 0;
        sqlite3_exec(insert.Connection(), "BEGIN", nullptr, nullptr, nullptr);
        for (int r = 2; r <= kLines + 1; ++r) {
            sqlite3_bind_text(s, 1, task.constData(), int(task.size()), SQLITE_STATIC);
            sqlite3_bind_int(s, 2, kKept + r - 1);
            for (int c = 1; c <= int(std::size(kImportFields)); ++c) {
                if (book.TypeSRC(0, r, c) == sheet::CellKind::Number) {
                    sqlite3_bind_double(s, c + 2, book.NumberSRC(0, r, c));
                } else {
                    const QByteArray text = book.TextSRC(0, r, c).toUtf8();
                    sqlite3_bind_text(s, c + 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                }
            }
            written += sqlite3_step(s) == SQLITE_DONE ? 1 : 0;
            sqlite3_reset(s);
        }
        sqlite3_exec(insert.Connection(), "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_exec(insert.Connection(),
                     ("DELETE FROM Minute WHERE TaskIndex = '" + task + "' AND LineNumber > " +
                      QByteArray::number(kKept))
                         .constData(),
                     nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
    if (written != kLines)
        state.SkipWithError("the baseline did not write 5,000 rows");
    state.counters["lines"] = written;
}

BENCHMARK(BM_CopyLinesIntoTheBuffer)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawCopyIntoTheBuffer)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutEveryLine)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawCutAndLay)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteEveryLine)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawDeleteAndLay)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillDownANumberColumn)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawUpdateAndRecalc)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertThousandEmptyLines)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawInsertEmptyAndLay)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteLinesBeforeLineOne)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawPasteAndLay)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowsFromASpreadsheet)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineReadCellsAndInsert)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return Open(); },
        {{"BM_CopyLinesIntoTheBuffer/iterations:10", "BM_BaselineRawCopyIntoTheBuffer/iterations:10"},
         {"BM_CutEveryLine/iterations:5", "BM_BaselineRawCutAndLay/iterations:5"},
         {"BM_DeleteEveryLine/iterations:5", "BM_BaselineRawDeleteAndLay/iterations:5"},
         {"BM_FillDownANumberColumn/iterations:5", "BM_BaselineRawUpdateAndRecalc/iterations:5"},
         {"BM_InsertThousandEmptyLines/iterations:5", "BM_BaselineRawInsertEmptyAndLay/iterations:5"},
         {"BM_PasteLinesBeforeLineOne/iterations:5", "BM_BaselineRawPasteAndLay/iterations:5"},
         {"BM_RowsFromASpreadsheet/iterations:5", "BM_BaselineReadCellsAndInsert/iterations:5"}},
        [] {
            g_import.reset();
            g_window = nullptr;
            BufferRecordset.reset();
            BufferDatabase.reset();
        });
}
