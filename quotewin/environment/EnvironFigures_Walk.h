#pragma once
// The build-up lines as a walk over every task priced them, kept for the refresh of the
// environment that follows it, so that the refresh need not read every line of the file again.
#include "platform/db/Connection.h"

#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace db {
class Database;
class RowView;
namespace detail {
class Connection;
}
} // namespace db

namespace EnvironFigures {

// What the rows of a file are at one moment: the same connection, nothing written, rolled back or
// committed by any connection since, the same schema.
struct RowsMark {
    std::weak_ptr<db::detail::Connection> connection;
    uint64_t stamp = 0;
    int64_t version = 0, schema = 0;
    // The lines' own table: its change count and its mark.
    const uint64_t* lines = nullptr;
    db::detail::TableRowsMark linesMark;
    // False when it cannot be told.
    bool Take(db::Database& database);
    bool Same(const RowsMark& other) const;
    // The lines are still those of this mark at `now`: no row of the file changed since, or only
    // rows of other tables (the tasks' internal quantities, the bill's prices), on the same
    // connection, file and schema, with no other connection's commit.
    bool SameLines(const RowsMark& now) const;
};

// The fields of a line that the environment's sums read, as the file holds them after the walk
// (a Null as 0), and the three texts of the lists the walk was asked for, by their number in
// WalkedLines::Text ("" for a Null).
struct WalkedLine {
    double lineNumber = 0, quantity = 0, supplyKind = 0, totalSupply = 0, coeffOnPrice = 0, priceOff = 0,
           pricePerUnit = 0, currencyLine = 0, timeKind = 0, timePerUnit = 0, totalTime = 0,
           totalAmountForTime = 0, coeffOnTime = 0;
    std::array<int, 3> texts{};
};

// The lines of each task a walk kept: every line of the task that the refresh's own query reads
// (line numbers 1 to 9999 of that very key), in the order of their numbers. A task whose lines
// could not all be kept as they are stored has no entry.
class WalkedLines {
public:
    // Set while a walk whose lines the refresh will sum runs, with the lists it needs.
    bool wanted = false;
    bool makers = false, families = false, userFields = false;

    // Forgets every line; a walk that keeps lines starts here.
    void Start(bool withMakers, bool withFamilies, bool withUserFields);
    // The task's lines, emptied, to be filled by the walk.
    std::vector<WalkedLine>& Begin(const QString& task);
    void Drop(const QString& task) { tasks_.remove(task); }
    // The walk's writes are in the file: the lines are those of the rows as they now are.
    void Seal(db::Database& database);
    void Clear();
    // The kept lines, when the lines of the file are still those the walk left.
    bool Valid(const RowsMark& now) const { return sealed_ && mark_.SameLines(now); }
    const std::vector<WalkedLine>* Of(const QString& task) const {
        const auto found = tasks_.constFind(task);
        return found == tasks_.constEnd() ? nullptr : &*found;
    }
    // The number of a text of a column read by the walk: the lines of a quotation name few makers,
    // families and user fields, each decoded once.
    // `list` (0 to 2) names the column's list: a line often names what the line before it named.
    int TextNumber(const db::RowView& row, int column, int list);
    const QString& Text(int number) const { return texts_[size_t(number)]; }

private:
    // The texts met, by their stored bytes.
    struct BytesHash {
        using is_transparent = void;
        size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>()(bytes); }
    };
    std::unordered_map<std::string, int, BytesHash, std::equal_to<>> numbers_;
    std::vector<QString> texts_;
    std::array<std::string, 3> lastBytes_;
    std::array<int, 3> lastNumber_{-1, -1, -1};
    QHash<QString, std::vector<WalkedLine>> tasks_;
    RowsMark mark_;
    bool sealed_ = false;
};

// The one kept walk of the process (one run of the engine at a time).
WalkedLines& LastWalk();

} // namespace EnvironFigures
