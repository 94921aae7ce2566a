// The undo of a build-up command: the window's undo after 50 lines were inserted before line 400
// of a task of 1,000 lines, the later lines moved down and the sheet laid on them as the
// insertion leaves it (the point rolled back, the sheet reopened on the task where the user was,
// its totals computed again), against a baseline in the same run: a raw ROLLBACK TO SAVEPOINT of
// the same insert on a copy of the same file, followed by a raw query reading that task's lines;
// and against its limit (below).
#include "bench/support/BuildUpLaidBench.h"
#include "bench/support/Timing.h"
#include "bench/support/WindowBench.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "platform/db/Collation.h"
#include "platform/db/Database.h"
#include "core/Wendrix.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/TestScript.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/RecalcRun.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/shell/Poste.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <QFile>
#include <QScopeGuard>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <memory>
#include <tuple>
#include <sqlite3.h>

namespace {

constexpr int kTaskLines = 1000;
constexpr int kInserted = 50;
// The line the 50 lines are inserted before, where the undo point's cursor stands; the lines
// from it on move 50 down, through an offset out of the lines' range as the insertion moves them.
constexpr int kInsertedAt = 400;
constexpr int kShiftOffset = 20000;
// The statements of the insertion: the lines moved out of the way and back 50 further, then
// the new lines.
constexpr const char* kMoveOut = "UPDATE Minute SET LineNumber = LineNumber + ?1 WHERE TaskIndex = ?2 AND LineNumber >= ?3";
constexpr const char* kMoveBack = "UPDATE Minute SET LineNumber = LineNumber - ?1 WHERE TaskIndex = ?2 AND LineNumber >= ?3";
constexpr const char* kInsertLine =
    "INSERT INTO Minute (TaskIndex, LineNumber, Description, Quantity) VALUES (?1, ?2, ?3, ?4)";

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
QString g_task;
QByteArray g_baselineCopy;

bool OpenQuotationInBuildUpView() {
    const QString dev = testsupport::TestQuotationFolder + QStringLiteral("Annuler.DEV");
    // One chapter of one task: its header line and its 1,000 lines.
    testsupport::BuildQuotation(dev, testsupport::RealisticContent({1, 1, kTaskLines + 1}));
    g_program->Main().FileToOpen = dev;
    g_program->Main().MnuFileItem_Click(11);
    g_window = testsupport::CurrentQuotationWindow();
    if (!g_window)
        return false;
    g_task = testsupport::RealisticTaskIndex(1, 1);
    g_window->TheWhereAmIStringValue = QStringLiteral("M");
    QString key = g_task;
    g_window->BuildUp().OpenQuotation(key, false);
    if (!ForMainOnly::ReloadMinuteGrid(*g_window, 400, 4, false, 400, 400, g_task, 380))
        return false;
    // The lines priced as the program prices them, as in any file it wrote: the builder's stored
    // totals are not the pricing's, and the first undo would otherwise pay for writing them all.
    g_window->BuildUp().MinuteRecalcTask(true);
    // The baseline works on its own copy, so that neither side waits for the other's locks.
    const QString working = fs::ToNative(ForMainOnly::Slot(CurrentQuotationSlot).QuotationFilePaths);
    const QString copy = working + QStringLiteral(".baseline");
    QFile::remove(copy);
    if (!QFile::copy(working, copy))
        return false;
    g_baselineCopy = QFile::encodeName(copy);
    return true;
}

// The insertion of 50 lines before line 400 as the insertion command makes it through the
// window's connection, and the sheet laid again on them, as the command leaves it: the undo then
// finds the sheet showing the 1,050 lines, the lines from 400 on 50 rows further down.
void InsertThroughTheWindow() {
    const db::DatabasePtr& d = g_window->State().MinuteObjectDatabase;
    d->Execute(QString::fromLatin1(kMoveOut), {kShiftOffset, g_task, kInsertedAt});
    d->Execute(QString::fromLatin1(kMoveBack), {kShiftOffset - kInserted, g_task, kShiftOffset});
    for (int i = 0; i < kInserted; ++i)
        d->Execute(QString::fromLatin1(kInsertLine),
                   {g_task, kInsertedAt + i, QStringLiteral("Ligne insérée %1").arg(i + 1), double(i + 1)});
    ForMainOnly::ReloadMinuteGrid(*g_window, kInsertedAt, 4, false, kInsertedAt, kInsertedAt, g_task, 380);
}

// The rows of the sheet that show a line of the task.
int LaidLines() {
    const sheet::Workbook& book = g_window->BuildUp().Book();
    int lines = 0;
    for (int r = 1, last = book.LastDataRow(1); r <= last; ++r)
        if (book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn) == g_task &&
            book.NumberSRC(1, r, PosteBuildUp::LineColumn) > 0)
            ++lines;
    return lines;
}

void BM_RollBackTheTrans(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        g_window->CommitAndBeginTrans(false, QStringLiteral("insérer ligne(s)"));
        InsertThroughTheWindow();
        state.ResumeTiming();
        g_window->RollBackTheTrans();
    }
    const int lines = LaidLines();
    if (lines != kTaskLines)
        state.SkipWithError("the undo did not bring the task back to its lines");
    state.counters["rows"] = lines;
}

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The window's insertion of the 50 lines into the task, the same statements on a held connection.
void InsertRaw(sqlite3* db, sqlite3_stmt* insert, const QByteArray& task) {
    for (const auto& [sql, by, from] : {std::tuple{kMoveOut, kShiftOffset, kInsertedAt},
                                        std::tuple{kMoveBack, kShiftOffset - kInserted, kShiftOffset}}) {
        sqlite3_stmt* move = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &move, nullptr);
        sqlite3_bind_int(move, 1, by);
        sqlite3_bind_text(move, 2, task.constData(), int(task.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(move, 3, from);
        sqlite3_step(move);
        sqlite3_finalize(move);
    }
    for (int i = 0; i < kInserted; ++i) {
        const QByteArray text = QStringLiteral("Ligne insérée %1").arg(i + 1).toUtf8();
        sqlite3_bind_text(insert, 1, task.constData(), int(task.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 2, kInsertedAt + i);
        sqlite3_bind_text(insert, 3, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 4, i + 1);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
}

// The same insert under a savepoint, rolled back, and the task's lines read with the fields the
// sheet shows.
void BM_BaselineRollbackToSavepointAndRead(benchmark::State& state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(g_baselineCopy.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        state.SkipWithError("the copy could not be opened");
        return;
    }
    // The file's text columns are declared with the program's collation.
    db::detail::RegisterFunctions(db);
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* read = nullptr;
    const QByteArray task = g_task.toUtf8();
    sqlite3_prepare_v2(db, kInsertLine, -1, &insert, nullptr);
    sqlite3_prepare_v2(db,
                       "SELECT IndexForWholeMinute, TaskIndex, LineNumber, Description, Unit, Quantity, "
                       "PricePerUnit, TotalSupply, TimePerUnit, TotalTime, TotalCost FROM Minute "
                       "WHERE TaskIndex = ?1 AND LineNumber > 0 ORDER BY LineNumber",
                       -1, &read, nullptr);
    if (!insert || !read) {
        static std::string error;
        error = sqlite3_errmsg(db);
        sqlite3_finalize(insert);
        sqlite3_finalize(read);
        sqlite3_close(db);
        state.SkipWithError(error.c_str());
        return;
    }
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Exec(db, "SAVEPOINT undo_point");
        InsertRaw(db, insert, task);
        state.ResumeTiming();
        Exec(db, "ROLLBACK TO SAVEPOINT undo_point");
        Exec(db, "RELEASE SAVEPOINT undo_point");
        sqlite3_bind_text(read, 1, task.constData(), int(task.size()), SQLITE_TRANSIENT);
        rows = 0;
        while (sqlite3_step(read) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < 11; ++c) {
                if (c == 1 || c == 3 || c == 4)
                    benchmark::DoNotOptimize(
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(read, c)),
                                          sqlite3_column_bytes(read, c)));
                else
                    benchmark::DoNotOptimize(sqlite3_column_double(read, c));
            }
        }
        sqlite3_reset(read);
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(read);
    sqlite3_close(db);
    if (rows != kTaskLines)
        state.SkipWithError("the baseline did not read the task's lines");
    state.counters["rows"] = rows;
}

// The fields the recalculation reads of a line to price it, and the totals it compares with
// what the line holds, after the laid columns in the limit's one read of the lines.
constexpr BuildUpFields::Field kPricedFrom[] = {
    BuildUpFields::Quantity,   BuildUpFields::PricePerUnit, BuildUpFields::PriceOff,  BuildUpFields::CoeffOnPrice,
    BuildUpFields::TimePerUnit, BuildUpFields::CoeffOnTime, BuildUpFields::FreeDouble2, BuildUpFields::SupplyKind,
    BuildUpFields::LocalDouble, BuildUpFields::TimeKind,    BuildUpFields::TotalSupply, BuildUpFields::TotalTime,
    BuildUpFields::TotalAmountForTime, BuildUpFields::TotalCost};

// The limit of the undo: what it must do, each step the plainest fast way on the copy's held
// connection. The point rolled back; the task's lines read once with every laid field and the
// fields that price them; each line's laid fields written into the real sheet by a plain loop
// and the line priced by the program's own rule and compared with the totals it holds (nothing
// differs, so nothing is written, as in the undo); the line formulas, the total row's sums, the
// borders over the laid area, the zone colour above the lines and the total row's format, the
// row heights fitted and one recalculation of the sheet; the rows below the task's total row that
// showed the inserted lines emptied; the sum of the lines compared with the task's record.
class UndoLimit {
public:
    // `into`: the sheet the lines are laid into, the real one unless given.
    explicit UndoLimit(sheet::Workbook* into = nullptr) : book_(into ? *into : g_window->BuildUp().Book()) {
        PosteBuildUp& buildUp = g_window->BuildUp();
        const sheet::Workbook& book = buildUp.Book();
        laid_ = benchsupport::ReadLaid(buildUp);
        formulaColumn_ = benchsupport::FormulaColumns(buildUp, laid_);
        for (const benchsupport::Laid::Task& t : laid_.tasks)
            if (t.key == g_task.toUtf8())
                task_ = t;
        lastCol_ = std::max(buildUp.TheLastBoundCol, 1);
        descCol_ = buildUp.GetTheColFromField(BuildUpFields::Description);
        totalRow_ = task_.firstRow + task_.lines;
        for (int c = 1; c <= lastCol_; ++c)
            if (book.FormulaSRC(1, totalRow_, c).startsWith(QStringLiteral("SUM"), Qt::CaseInsensitive))
                summed_.push_back(c);
        std::vector<int> extra;
        for (BuildUpFields::Field f : kPricedFrom)
            extra.push_back(f);
        tables_.Load(ForMainOnly::Slot(CurrentQuotationSlot));
        // Opened as the program opens its files: one thread, no locking of the connection per call.
        if (task_.lines != kTaskLines || descCol_ <= 0 ||
            sqlite3_open_v2(g_baselineCopy.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            error_ = "the laid task or the copy was not found";
            return;
        }
        db::detail::RegisterFunctions(db_);
        sqlite3_prepare_v2(db_, kInsertLine, -1, &insert_, nullptr);
        sqlite3_prepare_v2(db_, benchsupport::LaidColumnsQuery(laid_, extra).constData(), -1, &lines_, nullptr);
        sqlite3_prepare_v2(db_, "SELECT WPRPRDataFromMinute FROM WordProc WHERE WPRIndex = ?1", -1, &record_,
                           nullptr);
        if (!insert_ || !lines_ || !record_)
            error_ = sqlite3_errmsg(db_);
        key_ = g_task.toUtf8();
    }
    ~UndoLimit() {
        sqlite3_finalize(insert_);
        sqlite3_finalize(lines_);
        sqlite3_finalize(record_);
        sqlite3_close(db_);
    }
    UndoLimit(const UndoLimit&) = delete;
    UndoLimit& operator=(const UndoLimit&) = delete;

    // Empty when the limit is ready to run.
    const std::string& Error() const { return error_; }
    int Rows() const { return rows_; }

    // Not timed: the undo point is the window's transaction, rolled back whole; nothing was
    // committed.
    void Insert() {
        Exec(db_, "BEGIN IMMEDIATE");
        InsertRaw(db_, insert_, key_);
    }

    void Undo() {
        sheet::Workbook& book = book_;
        Exec(db_, "ROLLBACK");
        book.SetRepaint(false);
        book.Calc().SetAutoRecalc(false);
        double cost = 0;
        int differing = 0;
        const int from = int(laid_.columns.size());
        sqlite3_bind_text(lines_, 1, key_.constData(), int(key_.size()), SQLITE_STATIC);
        rows_ = benchsupport::WriteQueriedRows(book, lines_, laid_, formulaColumn_, task_.firstRow,
                                               [&](sqlite3_stmt* s) {
            const auto number = [&](int k) { return sqlite3_column_double(s, from + k); };
            ForMainOnly::Recalc::LineInput in;
            in.quantity = number(0);
            in.pricePerUnit = number(1);
            in.priceOff = number(2);
            in.coeffOnPrice = number(3);
            in.timePerUnit = number(4);
            in.coeffOnTime = number(5);
            in.forcedPrice = number(6);
            in.supplyKind = std::clamp(int(number(7)), 0, 99);
            in.currency = std::clamp(int(number(8)), 0, 99);
            in.timeKind = std::clamp(int(number(9)), 0, 99);
            const ForMainOnly::Recalc::LinePrice p = ForMainOnly::Recalc::PriceLine(in, tables_);
            const double held[] = {number(10), number(11), number(12), number(13)};
            const double priced[] = {p.supply, p.hours, p.labour, p.cost};
            for (int k = 0; k < 4; ++k)
                if (std::abs(held[k] - priced[k]) > 1e-9)
                    ++differing;
            cost += p.cost;
        });
        sqlite3_reset(lines_);
        benchmark::DoNotOptimize(differing);
        for (const benchsupport::Laid::Formula& f : laid_.formulas)
            book.SetFormulaSRC(1, f.row, f.col, f.text);
        for (int c : summed_) {
            const QString letters = Wendrix::GetColumnLetters(c);
            book.SetFormulaSRC(1, totalRow_, c,
                               QStringLiteral("SUM(%1%2:%1%3)").arg(letters).arg(task_.firstRow).arg(totalRow_ - 1));
        }
        book.Formats().FormatRange(1, sheet::Range{1, 1, totalRow_, lastCol_}, [](sheet::CellFormat& f) {
            f.borders[sheet::kLeft].style = 1;
            f.borders[sheet::kRight].style = 1;
        });
        for (const sheet::Range& zone : {sheet::Range{1, 1, task_.firstRow - 1, lastCol_},
                                         sheet::Range{totalRow_, 1, totalRow_, lastCol_}})
            book.Formats().FormatRange(1, zone, [](sheet::CellFormat& f) {
                f.fill.pattern = 1;
                f.locked = true;
            });
        // The rows that showed the inserted lines below the task's last: emptied.
        book.Ranges().ClearCells(1, sheet::Range{totalRow_ + 1, 1, totalRow_ + kInserted, lastCol_},
                                 sheet::ClearKind::All);
        book.Layout().SetRowHeightAuto(1, descCol_, totalRow_, descCol_, true, 1);
        book.Calc().Recalc();
        book.Calc().SetAutoRecalc(true);
        book.SetRepaint(true);
        sqlite3_bind_text(record_, 1, key_.constData(), int(key_.size()), SQLITE_STATIC);
        if (sqlite3_step(record_) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_double(record_, 0) != cost);
        sqlite3_reset(record_);
    }

private:
    sheet::Workbook& book_;
    benchsupport::Laid laid_;
    std::vector<bool> formulaColumn_;
    benchsupport::Laid::Task task_;
    int lastCol_ = 1;
    int descCol_ = 0;
    int totalRow_ = 0;
    std::vector<int> summed_;
    ForMainOnly::Recalc::PricingTables tables_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* lines_ = nullptr;
    sqlite3_stmt* record_ = nullptr;
    QByteArray key_;
    int rows_ = 0;
    std::string error_;
};

void BM_LimitUndoStepsDoneRaw(benchmark::State& state) {
    UndoLimit limit;
    if (!limit.Error().empty()) {
        state.SkipWithError(limit.Error().c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        limit.Insert();
        state.ResumeTiming();
        limit.Undo();
    }
    if (limit.Rows() != kTaskLines)
        state.SkipWithError("the limit did not lay the task's lines");
    state.counters["rows"] = limit.Rows();
}

// The undo and its limit in turn on the same window, each first as often as second: the time is
// the undo's; the counters the limit's time and the ratio of the two sums, taken over the same
// stretches of the machine's time. The limit lays its cells into a copy of the window's sheet
// made once, the same cells, formats and formulas: laid into the real sheet, it would leave the
// undo a sheet that no longer shows what the undo restores, which the undo measured alone finds.
// after_limit and after_undo: the undo's time in the turns where the limit ran first and in the
// others, which agree when neither side leaves the other more or less work.
void BM_UndoAgainstItsLimit(benchmark::State& state) {
    const std::unique_ptr<sheet::Workbook> copy = g_window->BuildUp().Book().Clone();
    UndoLimit limit(copy.get());
    if (!limit.Error().empty()) {
        state.SkipWithError(limit.Error().c_str());
        return;
    }
    const auto ms = [](auto&& f) { return benchsupport::Seconds(f) * 1000; };
    double undo = 0, raw = 0, afterLimit = 0, afterUndo = 0;
    bool limitFirst = false;
    const auto timedLimit = [&] {
        limit.Insert();
        raw += ms([&] { limit.Undo(); });
    };
    for (auto _ : state) {
        state.PauseTiming();
        if (limitFirst)
            timedLimit();
        g_window->CommitAndBeginTrans(false, QStringLiteral("insérer ligne(s)"));
        InsertThroughTheWindow();
        state.ResumeTiming();
        const double u = ms([] { g_window->RollBackTheTrans(); });
        undo += u;
        (limitFirst ? afterLimit : afterUndo) += u;
        state.PauseTiming();
        if (!limitFirst)
            timedLimit();
        limitFirst = !limitFirst;
        state.ResumeTiming();
    }
    if (LaidLines() != kTaskLines || limit.Rows() != kTaskLines)
        state.SkipWithError("the undo or its limit did not bring the task back to its lines");
    const double n = double(state.iterations());
    state.counters["limit_ms"] = n > 0 ? raw / n : 0;
    state.counters["undo_ms"] = n > 0 ? undo / n : 0;
    state.counters["ratio"] = raw > 0 ? undo / raw : 0;
    state.counters["after_limit"] = afterLimit * 2 / n;
    state.counters["after_undo"] = afterUndo * 2 / n;
}

BENCHMARK(BM_RollBackTheTrans)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRollbackToSavepointAndRead)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LimitUndoStepsDoneRaw)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoAgainstItsLimit)->Iterations(40)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return OpenQuotationInBuildUpView(); },
        {{"BM_RollBackTheTrans/iterations:20", "BM_BaselineRollbackToSavepointAndRead/iterations:20"},
         {"BM_RollBackTheTrans/iterations:20", "BM_LimitUndoStepsDoneRaw/iterations:20"}},
        [] {
            QFile::remove(QFile::decodeName(g_baselineCopy));
            g_window = nullptr;
        });
}
