#include "platform/db/TableChangeCounts.h"

#include <cstring>
#include <map>
#include <utility>

namespace db::detail {

namespace {
// Entries never removed: a recordset keeps the address of its table's counter.
std::map<std::pair<dev_t, ino_t>, std::unordered_map<std::string, uint64_t>>& CountsPerFile() {
    static auto* m = new std::map<std::pair<dev_t, ino_t>, std::unordered_map<std::string, uint64_t>>;
    return *m;
}
// SQLite compares the names of tables without regard to ASCII case only.
std::string FoldAscii(std::string name) {
    for (char& ch : name)
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    return name;
}
} // namespace

TableChangeCounts::TableChangeCounts(dev_t dev, ino_t ino) : counts_(&CountsPerFile()[{dev, ino}]) {}

uint64_t& TableChangeCounts::AttachedRows() {
    static uint64_t rows = 0;
    return rows;
}

const uint64_t* TableChangeCounts::Of(const QString& table) {
    return &(*counts_)[FoldAscii(table.toUtf8().toStdString())];
}

void TableChangeCounts::Count(const char* database, const char* table) {
    ++seen_;
    if (!std::strcmp(database, "main") || !std::strcmp(database, "temp")) {
        if (!lastCount_ || last_ != table) {
            last_ = table;
            lastCount_ = &(*counts_)[FoldAscii(last_)];
            lastId_.reset();
        }
        ++*lastCount_;
    } else {
        ++AttachedRows();
    }
}

} // namespace db::detail
