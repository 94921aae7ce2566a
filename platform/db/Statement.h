#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

namespace db {

class Database;
namespace detail {
class Connection;
}

// One statement of SQLite SQL prepared once and run for many rows, for loops that write many rows
// into the transaction the workspace holds (else into the connection's batch), as Execute would
// one by one: the handle's refusals (read-only, the rights' write filter) are checked once, and
// each value is bound as what it is instead of through a variant. Slots are the ?1, ?2... of the
// text; a slot keeps its value from one run to the next.
class Statement {
public:
    Statement(Database& base, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void SetNumber(int slot, double value);
    void SetInteger(int slot, int64_t value);
    void SetText(int slot, const QString& value);
    void SetNull(int slot);
    // Runs the statement with the values set; the rows it changed. Raises the engine's error.
    int Run();

private:
    void Check(int slot) const;
    std::shared_ptr<detail::Connection> conn_;
    struct Prepared;
    std::unique_ptr<Prepared> prepared_;
};

} // namespace db
