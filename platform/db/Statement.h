#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace db {

class Database;
class RowView;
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
    // A read-only query whose prepared form the connection keeps when this object goes, for the
    // next Statement of the same text on it: for a query run per task by a walk that is itself
    // started again and again (one task priced after each change). It starts with every slot Null,
    // as a new one does.
    enum Keeping { KeptByTheConnection };
    Statement(Database& base, const QString& sql, Keeping);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void SetNumber(int slot, double value);
    void SetInteger(int slot, int64_t value);
    void SetText(int slot, const QString& value);
    void SetNull(int slot);
    // A text already in UTF-8, copied: for a walk that binds the bytes it read without making a
    // QString of them.
    void SetUtf8(int slot, std::string_view bytes);
    // A column of a row read by ReadRows or Read, exactly as the file stores it: for a copy into a
    // field of the same type, where RowView::Value's reading (Booleans -1/0, currencies scaled
    // back) would only be undone again. The row may come from another handle.
    void SetStored(int slot, const RowView& row, int column);
    // Runs the statement with the values set; the rows it changed. Raises the engine's error.
    int Run();
    // A query run with the values set: `row` sees each row it returns, as Database::ReadRows
    // shows them, until it answers false; the rows seen. For a look-up run once per line of a
    // long walk: the text is prepared and its fields found once.
    int Read(const std::function<bool(const RowView&)>& row);

private:
    friend class ReadHold;
    void Check(int slot) const;
    std::shared_ptr<detail::Connection> conn_;
    struct Prepared;
    std::unique_ptr<Prepared> prepared_;
};

// The file's read lock kept from one read to the next, from Hold until Release: a walk of many
// short reads on one base takes the lock, and checks the file for a change, once instead of at
// every read. Writers of the file wait while it is held: hold it for short stretches, and never
// while the user can act.
class ReadHold {
public:
    explicit ReadHold(Database& base);
    ~ReadHold();
    ReadHold(const ReadHold&) = delete;
    ReadHold& operator=(const ReadHold&) = delete;

    void Hold();
    void Release();
    bool Held() const { return held_; }

private:
    Statement statement_;
    bool held_ = false;
};

} // namespace db
