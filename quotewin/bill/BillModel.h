#pragma once
#include "platform/basic/Error.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/bill/PosteBill.h"

#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Poste;
struct PosteState;
namespace db {
class Database;
class Recordset;
using RecordsetPtr = std::shared_ptr<Recordset>;
} // namespace db

// The task table as the pricing of the bill works on it: every task read once, in key order (a
// task followed by its descendants), with the display order beside it. The passes run on these
// rows; what they changed goes back to the table in one statement per changed row.
namespace BillModel {

// A number of the task table that may be Null.
using Value = std::optional<double>;

struct Task {
    int64_t rowId = 0;
    QString index;
    int position = 0;
    // The number of pairs of the key before its first "00".
    int level = 0;
    QString label;
    Value quantity, pricePerUnit, totalPrice, coeff, forcedPricePerUnit, forcedTotalPrice, forcedCoeff,
        prDataFromMinute, sellingPricePerUnit, sellingTotalPrice, forcedSellingPricePerUnit,
        forcedSellingTotalPrice, internalQuantity, pvFromMinute, pvAfterCoeffs;
    bool byTotal = false, forcedMode = false, dataIsWrong = false, isAMinute = false;
    std::optional<int> isAnOption;
    std::array<Value, 5> bordValue{};
    // The build-up costs of each labour and supply kind; read only for a pricing.
    std::vector<Value> hoursK, supplyK;
    // What only the bill row shows.
    QVariant unit, totalPVFromMinute, owner;
    std::array<QVariant, 5> alternateQty{};
    // The next task in key order lies under this one.
    bool hasChildren = false;
};

struct Tasks {
    // Key order.
    std::vector<Task> rows;
    // Positions in rows, in display order.
    std::vector<int> screen;
    // The rows as read, to write back only what changed.
    std::vector<Task> read;
    Task& Root() { return rows.front(); }
};

// The tasks of the table: keys of 16 characters whose first pair is a level, rows parked under
// "FF" or "ZZ" left out. withKinds reads the costs of the 200 kinds too.
Tasks Load(db::Database& database, bool withKinds);
// Writes back every row whose pricing fields changed since it was read; raises on a refused write.
void Store(db::Database& database, Tasks& tasks);
// The fields of the label and of the value of bill coefficient 1 to 5 of a task.
QString BordTextField(int coefficient);
QString BordValueField(int coefficient);

// The task as the bill's row writer takes it.
PosteBill::BillTask ToBillTask(const Task& task);

// The internal quantities of every task and, once per global or cost recalculation, the
// consistency of the option flags (on the rows only). A quantity that overflows is left as it was
// and handed to `failed`.
void InternalQuantities(Tasks& tasks, PosteState& state,
                        const std::function<void(const basic::Error&)>& failed);

// The main window around a long bill operation: its status text, its timer and the pointer are
// noted and given back when the guard goes, whatever way the operation ends.
class MainWindowBusy {
public:
    MainWindowBusy();
    ~MainWindowBusy();
    MainWindowBusy(const MainWindowBusy&) = delete;
    MainWindowBusy& operator=(const MainWindowBusy&) = delete;
    // Stops the timer, and shows the text when it is not empty.
    void Show(const QString& text);

private:
    QString text_;
    bool timer_ = false;
    bool cursor_ = false;
};

// Puts a task cursor back on the index and the row it was on when the guard goes.
class CursorBack {
public:
    explicit CursorBack(db::RecordsetPtr cursor);
    ~CursorBack();
    CursorBack(const CursorBack&) = delete;
    CursorBack& operator=(const CursorBack&) = delete;

private:
    db::RecordsetPtr cursor_;
    QString index_;
    QString bookmark_;
};

// The selling price multiplied in turn by five bill coefficients, a Null or 0 coefficient counting
// 1, each product rounded to the decimals that the rounding of the build-up sheets names.
double ValueAfterCoeffs(double price, const std::array<Value, 5>& factors, int16_t sharedRoundedMinute);

// The running totals of the children of one parent.
struct RunTotals {
    double costSum = 0, forcedCostSum = 0, sellingSum = 0, forcedSellingSum = 0, afterCoeffsSum = 0;
    bool anyWrong = false, anyForced = false;
};

// One recalculation of the bill on the rows of its quotation. A failing operation is reported
// once per run and leaves the field it was computing as it was; the run goes on.
class PricingRun {
public:
    PricingRun(PosteBill& bill, Poste& window, PosteState& state, Tasks& tasks);

    // The decimals of the price rounding, from the rounding level.
    int d = 2;
    // A quantity was changed by its rounding.
    bool quantitiesChanged = false;
    // A forced leaf was met by the compensation.
    bool compensated = false;
    int16_t MsgErrorDisp = 0;
    // Some failure was met (whether or not its message was shown).
    bool failed = false;
    // Rows whose quantity cell of the bill must show the stored quantity again.
    std::vector<bool> quantityShown;

    void NormaliseQuantities();
    // The level passes, the total and the internal quantities.
    void PriceTree();
    // False when no branch quantity had to be corrected.
    bool CheckBranchQuantities();
    void Compensate();
    void CopyUnforcedPrices();
    void RoundingPass();
    void RootValueAfterCoeffs();
    // The forced-price consistency of every leaf, as the bill row shows it.
    void KeepForcedConsistency();

    // Runs one operation: a failure is reported and marks the current parent's children wrong.
    template <class Op> void Try(Op&& op) {
        try {
            op();
        } catch (const basic::Error& e) {
            Report(e);
        }
    }
    // overflowForm false reports an overflow in the words of the other failures.
    void Report(const basic::Error& e, bool overflowForm = true);
    // The failure message of a run, shown at most once per run and never after NoMoreMessage.
    void ShowOnce(const QString& text, int flags);

    // The selling price after the five bill coefficients of a task, rounded to the decimals of the
    // build-up sheets at each factor.
    double ValueAfterCoeffs(double price, const Task& task) const;
    // The leaf's selling total after its coefficients.
    void LeafValueAfterCoeffs(Task& task);

private:
    // The level passes over the rows from the last task back to the first, for L = 8 .. 2.
    template <class Child, class Parent> void LevelPasses(Child&& child, Parent&& parent);
    void PriceTask(Task& task, RunTotals& totals);
    void PriceLeaf(Task& task);
    void PriceBranch(Task& task);
    void AddToTotals(const Task& task, RunTotals& totals);
    void WriteParent(Task& task, RunTotals& totals);

    PosteBill& bill_;
    Poste& window_;
    PosteState& state_;
    Tasks& tasks_;
    RunTotals outside_;
    RunTotals* current_ = &outside_;
    bool messageShown_ = false;
};

template <class Child, class Parent> void PricingRun::LevelPasses(Child&& child, Parent&& parent) {
    for (int level = 8; level >= 2; --level) {
        RunTotals totals;
        bool inRun = false;
        for (int i = int(tasks_.rows.size()) - 1; i >= 0; --i) {
            Task& task = tasks_.rows[size_t(i)];
            if (task.level >= level) {
                if (!inRun) {
                    totals = RunTotals{};
                    current_ = &totals;
                    inRun = true;
                }
                if (task.level == level)
                    child(task, totals);
            } else if (inRun) {
                parent(task, totals);
                inRun = false;
                current_ = &outside_;
            }
        }
        current_ = &outside_;
    }
}

// The arithmetic of one operation: a Null where a number is needed and a result that is no finite
// number are the failures of the original engine (94 and 6), a division by zero its 11.
inline double Need(const Value& value) {
    if (!value)
        basic::Raise(basic::err::InvalidUseOfNull);
    return *value;
}
inline double Checked(double value) {
    if (!std::isfinite(value))
        basic::Raise(BillArithmetic::kOverflow);
    return value;
}
inline double Divide(double a, double b) {
    if (b == 0)
        basic::Raise(basic::err::DivisionByZero);
    return Checked(a / b);
}
inline void Set(Value& field, double value) {
    field = Checked(value);
}
inline void SetSingle(Value& field, double value) {
    const std::optional<double> narrowed = BillArithmetic::Single(value);
    if (!narrowed)
        basic::Raise(BillArithmetic::kOverflow);
    field = *narrowed;
}
// A margin in percent of the selling amount; 0 when nothing is sold.
inline double Margin(double selling, double cost) {
    return selling == 0 ? 0 : Checked(100 * (selling - cost) / selling);
}
inline void Add(double& sum, double value) {
    sum = Checked(sum + value);
}

} // namespace BillModel
