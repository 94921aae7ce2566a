#pragma once
// The rows of a dynaset are read through a table-valued function over its key set: the positions
// [lo, hi) of the key set, each with its row id, joined with the table on the row id. A list of
// row ids written into the query would be sorted into a temporary index at every read; this one
// hands them out already sorted, each with its place, and binds no list at all.
#include <sqlite3.h>

namespace db::detail {

// zx6_keyset(keys, lo, hi): columns `rid` and `place`, one row per position from lo up to hi of
// the key set bound as a pointer of this type (a std::vector<int64_t>), by increasing row id.
inline constexpr const char* kKeySetPointer = "zx6-keyset";
int RegisterKeySetTable(sqlite3* db);

} // namespace db::detail
