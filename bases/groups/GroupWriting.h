#pragma once
#include "platform/basic/Error.h"

#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace db {
class Database;
}

// The writing of one whole group into a group base: its Groups row and its ArticlesInGroup rows,
// after the removal of the group it replaces, in one transaction of the base, so that a failure
// leaves the old group whole and no half-written group behind. Every road that makes a group out
// of other data (build-up lines, tasks) writes it here; each chooses the new group's number.
namespace GroupWriting {

struct Group {
    QString name;      // trimmed and cut by the caller
    QString reference; // idem
    QString unit;
    double sellingPrice = 0;
};

// One row of the group: the article it points to by base and keys, and its quantity.
struct Row {
    // Description, reference, family, supplier, user field.
    std::array<QString, 5> keys;
    QVariant quantity; // converted by the engine: a text that reads as no number fails the write
    int path = 0;      // ArticlePath
    QString database;  // ArticleDatabase, the bare base file name
};

// The largest MasterGroupIndex of Groups and AuxGroupIndex of ArticlesInGroup, plus one; 1 for a
// base without either. Read inside the write, so that two writers never take one number.
int32_t NextGroupIndex(db::Database& base);

// The engine refused one of the rows: which one (its place in `rows`), with the engine's error.
class RowRefused : public basic::Error {
public:
    RowRefused(const basic::Error& e, size_t row) : basic::Error(e), row_(row) {}
    size_t Row() const { return row_; }

private:
    size_t row_;
};

// Deletes the group numbered `replacing` (when given) and its rows, then adds the group and its
// rows numbered 1, 2, 3..., all or nothing. The new number comes from `chooseIndex` (NextGroupIndex
// by default), called inside the transaction. Raises the engine's error, nothing changed: a
// RowRefused when it refused a row.
int32_t WriteGroup(db::Database& base, const Group& group, const std::vector<Row>& rows,
                   std::optional<int32_t> replacing,
                   const std::function<int32_t(db::Database&)>& chooseIndex = NextGroupIndex);

} // namespace GroupWriting
