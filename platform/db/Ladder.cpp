// The ladder of an index's positions, and how it follows the rows this connection writes.
#include "platform/db/Collation.h"
#include "platform/db/Connection.h"
#include "platform/db/Values.h"

#include <algorithm>
#include <cstring>

namespace db::detail {

int ComparePositions(const std::vector<QVariant>& a, int64_t ra, const std::vector<QVariant>& b, int64_t rb,
                     const std::vector<char>& texts) {
    for (size_t j = 0; j < texts.size() && j < a.size() && j < b.size(); ++j) {
        const bool na = IsNull(a[j]), nb = IsNull(b[j]);
        if (na || nb) {
            if (na != nb)
                return na ? -1 : 1;
            continue;
        }
        int c = 0;
        if (texts[j]) {
            c = compareText(a[j].toString(), b[j].toString());
        } else {
            const double x = a[j].toDouble(), y = b[j].toDouble();
            c = x < y ? -1 : x > y ? 1 : 0;
        }
        if (c != 0)
            return c;
    }
    return ra < rb ? -1 : ra > rb ? 1 : 0;
}

namespace {

bool SameStored(sqlite3_value* a, sqlite3_value* b) {
    const int type = sqlite3_value_type(a);
    if (type != sqlite3_value_type(b))
        return false;
    switch (type) {
    case SQLITE_NULL:
        return true;
    case SQLITE_INTEGER:
        return sqlite3_value_int64(a) == sqlite3_value_int64(b);
    case SQLITE_FLOAT:
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    case SQLITE_BLOB: {
        const int n = sqlite3_value_bytes(a);
        return n == sqlite3_value_bytes(b) &&
               (n == 0 || std::memcmp(sqlite3_value_blob(a), sqlite3_value_blob(b), size_t(n)) == 0);
    }
    default: {
        const unsigned char* x = sqlite3_value_text(a);
        const int n = sqlite3_value_bytes(a);
        const unsigned char* y = sqlite3_value_text(b);
        return x && y && n == sqlite3_value_bytes(b) && std::memcmp(x, y, size_t(n)) == 0;
    }
    }
}

} // namespace

int64_t Ladder::StepFor(int64_t count) {
    return std::max<int64_t>(1, (count + 1023) / 1024);
}

size_t Ladder::RungAfter(const std::vector<QVariant>& key, int64_t rid) const {
    size_t lo = 0, hi = rids.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (ComparePositions(keys[mid], rids[mid], key, rid, texts) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int64_t Ladder::RungAt(int64_t position) const {
    return int64_t(std::upper_bound(places.begin(), places.end(), position) - places.begin()) - 1;
}

bool Ladder::Moved(const std::vector<QVariant>& key, int64_t rid, int by) {
    if (rids.empty())
        return false;
    const size_t after = RungAfter(key, rid);
    // The rung's own row: the rows before it are as many, but the rung is now only a mark.
    if (by < 0 && after > 0 && rids[after - 1] == rid &&
        ComparePositions(keys[after - 1], rid, key, rid, texts) == 0)
        gone[after - 1] = 1;
    for (size_t i = after; i < places.size(); ++i)
        places[i] += by;
    count += by;
    // A percent position is the place of the rung at or before the row: within a rung and a
    // quarter of the table as it is now while its rungs are no further apart than that, and no gap
    // grows past that (a quarter of a rung before the first one).
    if (StepFor(count) * 5 < step * 4)
        return false;
    if (by < 0)
        return true;
    if (after == 0)
        return places[0] <= step / 4;
    const int64_t end = after < places.size() ? places[after] : count;
    return end - places[after - 1] <= step + step / 4;
}

bool Ladder::Follow(sqlite3* db, int op, int64_t rid, int64_t newRid, bool& moved) {
    moved = true;
    const auto key = [&](bool old) {
        std::vector<QVariant> k(columns.size());
        for (size_t j = 0; j < columns.size(); ++j) {
            sqlite3_value* v = nullptr;
            const int rc =
                old ? sqlite3_preupdate_old(db, columns[j], &v) : sqlite3_preupdate_new(db, columns[j], &v);
            if (rc == SQLITE_OK && v)
                k[j] = RawStored(RawOfValue(v, -1));
        }
        return k;
    };
    if (op == SQLITE_INSERT)
        return Moved(key(false), newRid, 1);
    if (op == SQLITE_DELETE)
        return Moved(key(true), rid, -1);
    // A changed row keeps its place unless its key or its row id changed: most changes (a price, a
    // total) leave every key field as it was stored, which the stored values show at no cost.
    if (rid == newRid) {
        bool same = true;
        for (size_t j = 0; j < columns.size() && same; ++j) {
            sqlite3_value *o = nullptr, *n = nullptr;
            same = sqlite3_preupdate_old(db, columns[j], &o) == SQLITE_OK &&
                   sqlite3_preupdate_new(db, columns[j], &n) == SQLITE_OK && o && n && SameStored(o, n);
        }
        if (same) {
            moved = false;
            return true;
        }
    }
    const std::vector<QVariant> before = key(true), after = key(false);
    if (rid == newRid && ComparePositions(before, rid, after, newRid, texts) == 0) {
        moved = false;
        return true;
    }
    return Moved(before, rid, -1) && Moved(after, newRid, 1);
}

} // namespace db::detail
