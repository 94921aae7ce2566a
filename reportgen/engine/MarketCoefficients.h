#pragma once
#include <QHash>
#include <QVariant>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace db {
class Database;
class Recordset;
class RowView;
}
namespace sheet {
class Workbook;
}

// The market coefficients of a task record and the rows that show them, shared by the block above
// the grand total of the bill report and by the rows under each task's detail.
namespace MarketCoefficients {

inline constexpr int kCount = 5;

struct Coefficient {
    QString name;
    double value = 1;
};

// The field names of coefficient n (1 to 5).
QString NameField(int n);
QString ValueField(int n);

// The named coefficients of the current record, in the order 1 to 5: a Null name reads as empty, a
// Null or 0 value as 1, and a value other than 1 without a name is named "Coefficient non nommé".
// Nothing when a field holds what is not a coefficient (a value that is no number).
std::optional<std::vector<Coefficient>> Named(db::Recordset& task);
// The same of the values `field` gives for the fields named as NameField and ValueField say.
std::optional<std::vector<Coefficient>> Named(const std::function<QVariant(const QString& field)>& field);

// The text of a coefficient shown as a percentage: (value - 1) x 100 with at most four decimals, a
// point as the separator, "+" in front when positive, then " %".
QString PercentText(double value);

// The rows of the coefficients from `first` on: the name in column 2, the coefficient in column 4
// (its percentage text when `percent`), the increment in column 8 and the running amount in column
// 9, each amount rounded to `decimals`. Returns the last running amount.
double WriteRows(sheet::Workbook& report, int first, double amount,
                 const std::vector<Coefficient>& coefficients, int decimals, bool percent);

// Column 8 of rows r1 to r2 shows the sign of each increment: "+" f ";-" f ";0" on the format f it
// had; a format the sheet refuses leaves the one it had.
void SignedIncrementFormat(sheet::Workbook& report, int r1, int r2);

// A price as a number, Null as 0, or nothing when it holds text that is no number.
std::optional<double> PriceOf(const QVariant& value);

// The forced selling prices of the tasks by index, the index trimmed and in upper case on both
// sides. The indexes of a quotation are 16 plain characters: they are kept and compared as such,
// without a text made for each task and each bill line.
class ForcedPrices {
public:
    struct Prices {
        std::optional<double> unit; // nothing when the field holds what is no number
        std::optional<double> total;
        bool root = false; // the quotation's root, "0100000000000000"
    };
    // A row of index, forced price per unit and forced total price; a later row of the same
    // index replaces an earlier one.
    void Add(const db::RowView& row);
    // The prices of the task whose index is `index`, or nothing when no task has it.
    std::optional<Prices> Find(const QString& index) const;

private:
    // An index of plain characters, ordered by its bytes: the order serves only to find equal
    // keys.
    struct Key {
        std::array<char, 16> chars{};
        uint8_t size = 0;
        bool operator==(const Key& other) const;
        bool operator<(const Key& other) const;
        // `text` holds exactly the key's characters.
        bool Spells(const QString& text) const;
    };
    // A task's prices as kept: 40 bytes, so that the walk of the tasks' records moves little.
    struct Entry {
        Key key;
        uint8_t flags = 0; // kUnit, kTotal, kRoot
        double unit = 0;
        double total = 0;
    };
    template <typename Char>
    static std::optional<Key> PlainKey(const Char* text, qsizetype size);
    // The key of `text` once trimmed and in upper case; nothing, with that text in `normalised`,
    // when it is longer than a key or not plain.
    static std::optional<Key> KeyOf(const QString& text, QString& normalised);

    // In the order read until the first search, then by key (the order read kept among equal
    // keys): one allocation for all the tasks, not one each.
    mutable std::vector<Entry> keyed_;
    mutable bool sorted_ = true;
    // The entry after the last one found: the bill asks for its tasks in the order of their
    // indexes, the order the keys are kept in.
    mutable size_t next_ = 0;
    QHash<QString, Prices> others_; // an index that is longer or not plain
};

// The record the block above the grand total is made of: the first task record whose index is not
// below the root's, "0100000000000000", in the order of the master index.
struct RootRecord {
    bool found = false;
    QString index;                 // trimmed, in upper case
    std::optional<double> before;  // the forced total price; nothing when it is no number
    std::optional<std::vector<Coefficient>> named; // nothing when a value is no number
};
RootRecord ReadRootRecord(db::Database& file);

// The anomaly of a task whose coefficients cannot be found, naming the bill line `line`.
QString AnomalyText(const QString& line);

} // namespace MarketCoefficients
