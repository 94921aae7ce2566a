#include "platform/db/KeySetTable.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace db::detail {

namespace {

enum Column { kRid, kPlace, kKeys, kLo, kHi };

// A window's positions as (row id - the least row id) << kSlotBits | (place - lo), sorted by a
// radix sort; windows too wide or row ids too far apart for that are sorted as pairs.
constexpr int kSlotBits = 16;
constexpr int kDigitBits = 11;

struct Cursor {
    sqlite3_vtab_cursor base; // first: SQLite hands the cursor back by this member
    bool packed = true;
    int64_t leastRid = 0;
    int64_t lo = 0;
    std::vector<uint64_t> rows;
    std::vector<uint64_t> spare;
    std::vector<std::pair<int64_t, int64_t>> wide; // (row id, place), when not packed
    size_t at = 0;
    size_t Count() const { return packed ? rows.size() : wide.size(); }
    int64_t Rid() const { return packed ? leastRid + int64_t(rows[at] >> kSlotBits) : wide[at].first; }
    int64_t Place() const {
        return packed ? lo + int64_t(rows[at] & ((uint64_t(1) << kSlotBits) - 1)) : wide[at].second;
    }
};

// Sorts `v` by its bits from `low` up to `high` (exclusive), kDigitBits at a time.
void RadixSort(std::vector<uint64_t>& v, std::vector<uint64_t>& spare, int low, int high) {
    spare.resize(v.size());
    for (int shift = low; shift < high; shift += kDigitBits) {
        constexpr uint64_t kMask = (uint64_t(1) << kDigitBits) - 1;
        uint32_t start[kMask + 2] = {};
        for (uint64_t x : v)
            ++start[((x >> shift) & kMask) + 1];
        for (size_t d = 0; d <= kMask; ++d)
            start[d + 1] += start[d];
        for (uint64_t x : v)
            spare[start[(x >> shift) & kMask]++] = x;
        v.swap(spare);
    }
}

int Connect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** out, char**) {
    if (int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(rid INTEGER, place INTEGER, keys HIDDEN, lo HIDDEN, "
                                          "hi HIDDEN)");
        rc != SQLITE_OK)
        return rc;
    // Only the layer's own queries use it, never a view or trigger of a file.
    sqlite3_vtab_config(db, SQLITE_VTAB_DIRECTONLY);
    auto* v = static_cast<sqlite3_vtab*>(sqlite3_malloc(sizeof(sqlite3_vtab)));
    if (!v)
        return SQLITE_NOMEM;
    *v = sqlite3_vtab{};
    *out = v;
    return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* v) {
    sqlite3_free(v);
    return SQLITE_OK;
}

// The three arguments are required: a plan without them is refused.
int BestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
    int arg[3] = {-1, -1, -1};
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.usable && c.op == SQLITE_INDEX_CONSTRAINT_EQ && c.iColumn >= kKeys && c.iColumn <= kHi)
            arg[c.iColumn - kKeys] = i;
    }
    for (int j = 0; j < 3; ++j) {
        if (arg[j] < 0)
            return SQLITE_CONSTRAINT;
        info->aConstraintUsage[arg[j]].argvIndex = j + 1;
        info->aConstraintUsage[arg[j]].omit = 1;
    }
    info->estimatedCost = 1;
    info->estimatedRows = 512;
    // The row ids come in increasing order.
    if (info->nOrderBy == 1 && info->aOrderBy[0].iColumn == kRid && !info->aOrderBy[0].desc)
        info->orderByConsumed = 1;
    return SQLITE_OK;
}

int Open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    auto* c = new (std::nothrow) Cursor;
    if (!c)
        return SQLITE_NOMEM;
    *out = &c->base;
    return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* c) {
    delete reinterpret_cast<Cursor*>(c);
    return SQLITE_OK;
}

// The rows of the positions are handed out by row id rather than in the key set's order: the
// table is then read page after page, each page once, where the key set's order may go back and
// forth across the file (measured on a walk in index order: the row look-ups took three times as
// long).
int Filter(sqlite3_vtab_cursor* base, int, const char*, int argc, sqlite3_value** argv) {
    auto* c = reinterpret_cast<Cursor*>(base);
    c->rows.clear();
    c->wide.clear();
    c->at = 0;
    c->packed = true;
    const auto* keys =
        argc == 3 ? static_cast<const std::vector<int64_t>*>(sqlite3_value_pointer(argv[0], kKeySetPointer)) : nullptr;
    if (!keys)
        return SQLITE_OK;
    const auto n = int64_t(keys->size());
    const int64_t lo = std::clamp<int64_t>(sqlite3_value_int64(argv[1]), 0, n);
    const int64_t hi = std::clamp<int64_t>(sqlite3_value_int64(argv[2]), lo, n);
    if (lo == hi)
        return SQLITE_OK;
    const int64_t* first = keys->data() + lo;
    const int64_t* last = keys->data() + hi;
    const auto [least, most] = std::minmax_element(first, last);
    const uint64_t span = uint64_t(*most) - uint64_t(*least);
    const int spanBits = span == 0 ? 0 : int(std::bit_width(span));
    if (hi - lo > (int64_t(1) << kSlotBits) || spanBits > 64 - kSlotBits) {
        c->packed = false;
        c->wide.reserve(size_t(hi - lo));
        for (int64_t i = lo; i < hi; ++i)
            c->wide.emplace_back((*keys)[size_t(i)], i);
        std::sort(c->wide.begin(), c->wide.end());
        return SQLITE_OK;
    }
    c->leastRid = *least;
    c->lo = lo;
    c->rows.reserve(size_t(hi - lo));
    for (const int64_t* p = first; p != last; ++p)
        c->rows.push_back(uint64_t(*p - *least) << kSlotBits | uint64_t(p - first));
    // A key set in row-id order (a dynaset without an order) needs no sorting.
    if (!std::is_sorted(c->rows.begin(), c->rows.end()))
        RadixSort(c->rows, c->spare, kSlotBits, kSlotBits + spanBits);
    return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor* base) {
    ++reinterpret_cast<Cursor*>(base)->at;
    return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor* base) {
    const auto* c = reinterpret_cast<Cursor*>(base);
    return c->at >= c->Count();
}

int ColumnOf(sqlite3_vtab_cursor* base, sqlite3_context* ctx, int column) {
    const auto* c = reinterpret_cast<Cursor*>(base);
    if (column == kRid)
        sqlite3_result_int64(ctx, c->Rid());
    else if (column == kPlace)
        sqlite3_result_int64(ctx, c->Place());
    return SQLITE_OK; // the hidden arguments read as Null
}

int RowidOf(sqlite3_vtab_cursor* base, sqlite3_int64* rowid) {
    const auto* c = reinterpret_cast<Cursor*>(base);
    *rowid = c->Place();
    return SQLITE_OK;
}

// No xCreate: the table exists only as the function of its name.
const sqlite3_module kModule = {
    .iVersion = 0,
    .xCreate = nullptr,
    .xConnect = Connect,
    .xBestIndex = BestIndex,
    .xDisconnect = Disconnect,
    .xDestroy = Disconnect,
    .xOpen = Open,
    .xClose = Close,
    .xFilter = Filter,
    .xNext = Next,
    .xEof = Eof,
    .xColumn = ColumnOf,
    .xRowid = RowidOf,
    .xUpdate = nullptr,
    .xBegin = nullptr,
    .xSync = nullptr,
    .xCommit = nullptr,
    .xRollback = nullptr,
    .xFindFunction = nullptr,
    .xRename = nullptr,
    .xSavepoint = nullptr,
    .xRelease = nullptr,
    .xRollbackTo = nullptr,
    .xShadowName = nullptr,
};

} // namespace

int RegisterKeySetTable(sqlite3* db) {
    return sqlite3_create_module(db, "zx6_keyset", &kModule, nullptr);
}

} // namespace db::detail
