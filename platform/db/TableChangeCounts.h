#pragma once
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unordered_map>

namespace db::detail {

// The rows each table of one file has had changed through every connection of this process, as
// their pre-update hooks see them, so that rows read from one table are kept while only others
// are written (a walk over the tasks that rewrites their lines). One a connection; the counters
// themselves belong to the file and live as long as the process, since recordsets keep their
// addresses.
class TableChangeCounts {
public:
    TableChangeCounts(dev_t dev, ino_t ino);

    // The counter of `table` (its name as the catalogue spells it; SQLite's names fold ASCII case).
    const uint64_t* Of(const QString& table);
    // One row the pre-update hook saw in `table` of `database`. A temporary table of the same name
    // as one of the file counts for both: the file's rows are only read again.
    void Count(const char* database, const char* table);
    // The rows this connection's hook saw, whatever their table.
    int64_t Seen() const { return seen_; }
    // Rows changed through an attachment by any connection of this process.
    static uint64_t Attached() { return AttachedRows(); }

    // The catalogue id of the table counted last, found by `find` (-1: not in the catalogue) once
    // for a run of rows of that table while the catalogue stays at its `catalogue`-th form.
    template <class Find> int64_t LastTableId(uint64_t catalogue, Find&& find) {
        if (!lastId_ || lastIdAt_ != catalogue) {
            lastId_ = find(last_);
            lastIdAt_ = catalogue;
        }
        return *lastId_;
    }

private:
    static uint64_t& AttachedRows();
    int64_t seen_ = 0;
    std::unordered_map<std::string, uint64_t>* counts_;
    std::string last_;
    uint64_t* lastCount_ = nullptr;
    std::optional<int64_t> lastId_;
    uint64_t lastIdAt_ = 0;
};

} // namespace db::detail
