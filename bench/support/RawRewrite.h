#pragma once
// The raw limit of a recalculation that changes every line: the inputs of every row of Minute read
// by raw SQLite, then the nine priced fields of every line written back by rowid with one prepared
// statement and committed, in a copy of the quotation's file taken before the timed loop; each pass
// at another labour rate, so that every value really changes. The connections are opened once.
#include "platform/db/Collation.h"
#include "platform/fs/Path.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <array>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace benchsupport {

// Each case starts on a settled disk: what the setup and the cases before it wrote or deleted
// (whole copies of the file, their journals) reaches the disk before the case's timing begins,
// instead of being flushed during the syncs of its commits. `native` is a file of the disk.
inline void SettleTheDisk(const QByteArray& native) {
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(native)).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::syncfs(fd);
    ::close(fd);
}
// The same for the quotation's file `file`, a Windows path.
inline void SettleTheDiskOf(const QString& file) {
    SettleTheDisk(QFile::encodeName(fs::ToNative(file)));
}

// The quotation's file `native` copied into `copy` and both opened (`from` read-only); the reason
// when it failed, else nullptr. The copy gets the page cache the command's run over every task
// gives its file: with SQLite's default of 2 MiB, a transaction that rewrites every line spills its
// changed pages into the file some forty times, each spill syncing the journal first, where the
// command keeps them in memory and syncs once at its commit.
inline const char* OpenRawCopy(const QByteArray& native, const QByteArray& copy, sqlite3*& from, sqlite3*& db) {
    if (sqlite3_open_v2(native.constData(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_open_v2(copy.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return "the quotation's file or its copy did not open";
    sqlite3_backup* backup = sqlite3_backup_init(db, "main", from, "main");
    if (!backup || sqlite3_backup_step(backup, -1) != SQLITE_DONE || sqlite3_backup_finish(backup) != SQLITE_OK)
        return "the quotation's file was not copied";
    const std::string cache = "PRAGMA cache_size=-" + std::to_string(ForMainOnly::RunCacheKiB);
    if (sqlite3_exec(db, cache.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return "the copy's page cache could not be set";
    db::detail::RegisterFunctions(db);
    SettleTheDisk(copy);
    return nullptr;
}

// The statement that writes the nine priced fields of a line by rowid, and its binds.
inline constexpr const char* RawLinePricesUpdate =
    "UPDATE Minute SET TotalSupply = ?1, TotalTime = ?2, TotalAmountForTime = ?3, TotalCost = ?4, TimeUnit = ?5, "
    "KSPForSupply = ?6, KSPForTime = ?7, FreeDouble1 = ?8, LineSellingPrice = ?9 WHERE _rid = ?10";

// The line's prices written; false when the write failed.
inline bool WriteRawLinePrices(sqlite3_stmt* write, sqlite3_int64 rid, double supply, double hours, double labour,
                               double unitSelling, double lineSelling) {
    sqlite3_bind_double(write, 1, supply);
    sqlite3_bind_double(write, 2, hours);
    sqlite3_bind_double(write, 3, labour);
    sqlite3_bind_double(write, 4, supply + labour);
    sqlite3_bind_text(write, 5, "Heure", -1, SQLITE_STATIC);
    sqlite3_bind_double(write, 6, 1.15);
    sqlite3_bind_double(write, 7, 1.3);
    sqlite3_bind_double(write, 8, unitSelling);
    sqlite3_bind_double(write, 9, lineSelling);
    sqlite3_bind_int64(write, 10, rid);
    const bool done = sqlite3_step(write) == SQLITE_DONE;
    sqlite3_reset(write);
    return done;
}

// The raw rewrite on a copy of the quotation's working file `file` (a Windows path) of its own,
// taken when it is made, outside any timing; run as often as asked.
class RawRewrite {
public:
    explicit RawRewrite(const QString& file) {
        native_ = QFile::encodeName(fs::ToNative(file));
        copy_ = native_ + ".rewrite";
        if (const char* why = OpenRawCopy(native_, copy_, from_, db_)) {
            failure_ = why;
            return;
        }
        if (sqlite3_prepare_v2(db_,
                               "SELECT _rid, Quantity, PricePerUnit, PriceOff, CoeffOnPrice, TimePerUnit, CoeffOnTime "
                               "FROM Minute",
                               -1, &read_, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db_, RawLinePricesUpdate, -1, &write_, nullptr) != SQLITE_OK)
            failure_ = sqlite3_errmsg(db_);
    }
    RawRewrite(const RawRewrite&) = delete;
    RawRewrite& operator=(const RawRewrite&) = delete;
    ~RawRewrite() {
        sqlite3_finalize(read_);
        sqlite3_finalize(write_);
        sqlite3_close(from_);
        sqlite3_close(db_);
        QFile::remove(QFile::decodeName(copy_));
    }
    const char* Failure() const { return failure_.empty() ? nullptr : failure_.c_str(); }

    // One run at the labour rate of run `pass`.
    void Run(int pass) {
        sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
        lines_.clear();
        while (sqlite3_step(read_) == SQLITE_ROW) {
            Line line{sqlite3_column_int64(read_, 0), {}};
            for (int c = 1; c <= 6; ++c)
                line.in[size_t(c - 1)] = sqlite3_column_double(read_, c);
            lines_.push_back(line);
        }
        sqlite3_reset(read_);
        for (const Line& line : lines_) {
            const double supply = line.in[0] * line.in[1] * (line.in[3] != 0 ? line.in[3] : 1) * 1.01;
            const double hours = line.in[0] * line.in[4] * (line.in[5] != 0 ? line.in[5] : 1);
            const double labour = hours * (34 + pass);
            const double selling = supply * 1.15 + labour * 1.3;
            written_ = WriteRawLinePrices(write_, line.rid, supply, hours, labour,
                                          line.in[0] != 0 ? selling / line.in[0] : 0, selling) &&
                       written_;
        }
        written_ = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && written_;
    }
    size_t Lines() const { return lines_.size(); }
    // Why the last run did not rewrite the lines of `leaves` leaf tasks; nullptr when it did.
    const char* Unsound(int leaves) const {
        if (const char* why = Failure())
            return why;
        return !written_ || int(lines_.size()) < leaves ? "the lines were not all written" : nullptr;
    }

private:
    struct Line {
        sqlite3_int64 rid;
        std::array<double, 6> in;
    };
    QByteArray native_, copy_;
    sqlite3* from_ = nullptr;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* read_ = nullptr;
    sqlite3_stmt* write_ = nullptr;
    std::string failure_;
    std::vector<Line> lines_;
    bool written_ = true;
};

// `leaves` is the count of tasks with lines: fewer lines written than that is a failure.
inline void RawRewriteEveryLine(benchmark::State& state, const QString& file, int leaves) {
    RawRewrite raw(file);
    int pass = 0;
    if (!raw.Failure())
        for (auto _ : state)
            raw.Run(++pass);
    if (const char* why = raw.Unsound(leaves))
        state.SkipWithError(why);
    state.counters["lines"] = double(raw.Lines());
}

} // namespace benchsupport
