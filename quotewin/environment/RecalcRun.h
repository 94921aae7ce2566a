#pragma once
// What the files of the recalculation engine share: the run over the tasks (ForMainOnly_Recalc.cpp)
// holds one Run, which the pricing of a sheet (ForMainOnly_PriceSheet.cpp), its computed free
// columns (ForMainOnly_ComputedColumns.cpp) and the bill's specific columns
// (ForMainOnly_SpecificColumns.cpp) work in.
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/db/RowWriter.h"
#include "platform/db/Statement.h"

#include <QElapsedTimer>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Poste;
class Recalcul;
struct PosteState;
struct QuotationSlot;
namespace sheet {
class Workbook;
}

namespace ForMainOnly::Recalc {

inline constexpr int KindCount = 100;
using PerKind = std::array<double, KindCount>;

// The ordinals of the task fields the run reads and writes.
struct TaskFields {
    int WPRIndex = -1, WPRPosOnScreen = -1, WPRUnit = -1, WPRQuantity = -1, WPRByTotal = -1,
        WPRDataIsWrong = -1, WPRPRDataFromMinute = -1, WPRPVFromMinute = -1, WPRTotalPVFromMinute = -1;
    std::array<int, 100> WPRHoursK{};
    std::array<int, 100> WPRSupplyK{};
    TaskFields() = default;
    explicit TaskFields(db::Recordset& tasks);
};

// The quotation's tables that price a line, copied from its slot once per run.
struct PricingTables {
    PerKind currencyRates{};
    PerKind unitsPerHour{};
    PerKind ratesInBase{};
    PerKind supplyCoefficients{};
    PerKind labourCoefficients{};
    // The time unit of each labour kind, as its rate's name gives it; empty for kind 0.
    std::array<QString, KindCount> timeUnits;
    int16_t quantityDecimals = 3;
    int16_t priceDecimals = 2;
    // Groups of lines priced as one article, quantities stored rounded.
    bool minuteMode = false;
    // The amounts per kind are kept for the task records (pricing modes 1 and 2).
    bool perKind = false;
    void Load(const QuotationSlot& slot);
};

// What the pricing reads of a line, its kinds and currency line already within 0 to 99.
struct LineInput {
    double quantity = 0; // rounded to the quantity decimals
    double pricePerUnit = 0;
    double priceOff = 0;
    double coeffOnPrice = 0;
    double timePerUnit = 0;
    double coeffOnTime = 0;
    double forcedPrice = 0;
    int supplyKind = 0;
    int currency = 0;
    int timeKind = 0;
    // A line priced as it is typed keeps its time per unit and its negotiation coefficient as
    // typed; the recalculation rounds both to 4 decimals.
    bool asTyped = false;
};

// The figures of a priced line: what is written into it and what goes into the sums.
struct LinePrice {
    double supply = 0, unitSupply = 0;
    double hours = 0, unitHours = 0;
    double labour = 0, unitLabour = 0;
    double cost = 0;
    QString timeUnit;
    // The forced unit price; forcedSet also for a price forced to zero.
    double forced = 0;
    bool forcedSet = false;
    double supplyCoefficient = 0, labourCoefficient = 0;
    double linePrice = 0, unitPrice = 0;
};

// Prices one line; a result beyond what a number holds fails with the overflow error.
LinePrice PriceLine(const LineInput& line, const PricingTables& tables);

// The values a priced line holds afterwards, which the specific columns add up.
struct StoredLine {
    int supplyKind = 0, timeKind = 0, currency = 0;
    double quantity = 0, forcedPrice = 0;
    double totalSupply = 0, totalTime = 0, totalAmountForTime = 0, totalCost = 0;
    double kspForSupply = 0, kspForTime = 0;
};

// A write into the quotation that the database refused: the run stops and its writes go back.
struct WriteFailure : basic::Error {
    using basic::Error::Error;
};

// The changes of one record, written by one edit; a refusal of the database is a WriteFailure.
class RecordEdit {
public:
    void Set(int ordinal, const QVariant& value) { values_.emplace_back(ordinal, value); }
    // Room for `count` changes, for a record that gets many (the amounts per kind of a task).
    void Reserve(size_t count) { values_.reserve(count); }
    bool Empty() const { return values_.empty(); }
    // The changes of `other` join these, to be written by the same edit.
    void Take(RecordEdit&& other);
    // Edits the current record, or adds a new one.
    void Write(db::Recordset& records, bool adding = false);
    // Edits the row `rowId` of the cursor's table, read by another pass, the cursor left alone.
    void WriteRow(db::Recordset& records, int64_t rowId);
    // Drops the changes to fields that hold that value already, `storedOf` giving what a field of
    // the record holds (nullptr when unknown: the change is kept).
    void KeepChanged(db::Recordset& records, const std::function<const QVariant*(int)>& storedOf);

private:
    // -2: a new record; -1: the current one; else the row of that id.
    void WriteAs(db::Recordset& records, int64_t rowId);
    std::vector<std::pair<int, QVariant>> values_;
};
// A number as a single-precision field stores it; the overflow error beyond its range.
double Single(double value);

// The analysis columns of the bill's presentation sheet (columns AA onwards), filled task by task.
class SpecificColumns {
public:
    // Reads the codes and descriptors, gives the columns their look; a descriptor it cannot read
    // is reported once per run and its column adds nothing.
    void Prepare(Poste& window, bool& messageShown);
    bool Any() const { return any_; }
    // The amounts of a new sheet start from 0.
    void StartSheet();
    void Collect(const StoredLine& line);
    // The task's row of the bill gets one sum a column; a failure is reported once per run and sets
    // the stop flag, the writing going on.
    void Write(Poste& window, db::Recordset& task, const TaskFields& fields, bool& messageShown);

private:
    enum Code { FOPR, FOPV, FOQT, FOPF, MOPR, MOPV, MOQT, MOPF, MOHR, MNPR, MNPV, CodeCount };
    // The code in the first row of a column, -1 for none.
    static int CodeOf(const sheet::Workbook& book, int column);
    std::array<bool, CodeCount> present_{};
    std::array<PerKind, CodeCount> amounts_{};
    bool any_ = false;
};

// The free numeric columns computed by a formula over the other columns of their line, evaluated
// in the main window's scratch workbook.
class ComputedColumns {
public:
    ComputedColumns();
    ~ComputedColumns();
    // Reads the open layout's flags, the fields placed in its columns and the formulas; empties the
    // scratch workbook when the layout computes columns.
    void Setup(Poste& window);
    bool Active() const { return active_; }
    // Whether a shown free column carries a formula: without one a walk has nothing to write.
    bool Computes() const { return !computed_.empty(); }
    // The line under the cursor evaluated; its computed fields written when they changed.
    void Apply(db::Recordset& minute);
    // Whether the formulas are evaluated from the line's values alone, without the scratch sheet.
    bool EvaluatesFromTheLine() const { return lineEvaluation_ != nullptr; }
    // When they are: the fields of a line they read, and the line whose values `row` holds from
    // its column `first` on, in that order, evaluated; the computed fields that changed go into
    // `edit`.
    std::vector<int> LineOrdinals() const;
    void EvaluateRow(const db::RowView& row, int first, RecordEdit& edit);

private:
    struct Placed {
        int field = 0; // 0 to 95
        int column = 0;
        QString formula; // for a computed field
    };
    class LineEvaluation;
    void DefineRateNames();
    // Puts each value of the line that `wanted(column)` asks for through `put(column, value)`, as
    // the scratch row shows it; `value(ordinal)` reads a field of the line.
    template <typename Value, typename Wanted, typename Put>
    void LayLine(const Value& value, const Wanted& wanted, const Put& put) const;
    template <typename Value> void EvaluateFromTheLine(const Value& value, RecordEdit& edit);
    void ApplyInScratchBook(db::Recordset& minute);
    std::unique_ptr<LineEvaluation> lineEvaluation_;
    // Per field: its column in the rows of EvaluateRow, -1 when not read.
    std::array<int, 96> rowColumnOf_{};
    const QuotationSlot* slot_ = nullptr;
    sheet::Workbook* book_ = nullptr;
    std::unique_ptr<sheet::Workbook> ownBook_;
    std::vector<Placed> placed_;
    std::vector<Placed> computed_;
    // The kind columns of a sheet that shows lines in columns: their sheet column and code.
    std::vector<std::pair<int, int>> kindColumns_;
    bool active_ = false;
    bool namesDefined_ = false;
};

// One call of the engine.
struct Run {
    Poste& window;
    PosteState& state;
    QuotationSlot& slot;
    // The progress window whose labels follow the run; nullptr in a silent run.
    Recalcul* progress = nullptr;
    // A second cursor on the lines for the probes of a sheet's first and last lines and the
    // writing of its totals: the window's cursor only walks, so that each walk reads its lines
    // in as few batches as its length needs.
    std::shared_ptr<db::Recordset> probe;
    // The one statement that writes the priced fields of the lines read by one pass, prepared at
    // the first line that changed.
    std::unique_ptr<db::RowWriter> priceWriter;
    // The query that reads a sheet's lines in one pass, prepared at the first sheet (its fields
    // found once, not at every sheet).
    QString sheetLinesSql;
    std::unique_ptr<db::Statement> sheetLines;
    // The walk may keep the lines it prices for the environment's refresh that follows it, and
    // does from the sheet after the first that wrote a line: a walk that changes nothing leaves
    // the refresh the sums it made last, and keeps nothing.
    bool keepLines = false;
    bool keeping = false;
    // The query of a sheet's lines that reads what the refresh needs of them too.
    QString sheetLinesKeptSql;
    std::unique_ptr<db::Statement> sheetLinesKept;
    // Its line 0 alone, when the lay of the sheet read the rest.
    QString sheetHeaderSql;
    std::unique_ptr<db::Statement> sheetHeader;
    // Over every task, the next sheet's lines when the walk read them to learn whether it has any,
    // for its pricing to take (of the pricing's own type).
    std::shared_ptr<void> sheetAhead;
    QString mode;
    bool allTasks = false;
    PricingTables tables;
    TaskFields taskFields;
    SpecificColumns specific;
    ComputedColumns computed;
    // At least one line was priced.
    bool linePriced = false;
    // The lines written so far: priced values, repairs, computed columns.
    int linesWritten = 0;
    // The user chose to go on after a broken line sequence.
    bool wentOnAfterSequence = false;
    bool descriptorMessageShown = false;
    bool writingMessageShown = false;

    Run(Poste& w, PosteState& s, QuotationSlot& q) : window(w), state(s), slot(q) {}
    void ShowTask(const QString& text);
    void ShowLines(const QString& text);
    // Pending events run: all of them while the progress window is up, none of the user's in a
    // silent run; at most ten times a second, so that a fast walk is not spent painting labels
    // nobody can read, and often enough that the labels move and a press of the stop button is
    // taken at once to the eye.
    void LetEventsRun();

private:
    QElapsedTimer sinceEvents_;
};

// Prices the sheet of one task; `position` places the task in the tree for the messages. The
// totals come back in DialogNumber2 to DialogNumber6; true when the sheet holds a forced price.
// The task record's changes join `taskRecord` when the caller, on that record, writes it; else
// they are written here.
bool PriceSheet(Run& run, const QString& task, int16_t position, RecordEdit* taskRecord = nullptr);

// Over every task: the sheet of `task` read by the query its pricing reads it with, for that pricing
// to take; true when it has lines as a seek of the task's key and line 0 finds them, `forced`
// whether the first of them marks forced totals; false when the caller is to seek.
bool ReadSheetAhead(Run& run, const QString& task, bool& forced);

// A path shown in a label of at most `keep` + 3 characters: "..." and its last `keep` ones.
QString ShortPath(const QString& path, int longest, int keep);

} // namespace ForMainOnly::Recalc
