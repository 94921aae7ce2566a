#pragma once
// The rows of a dynaset are read through a table-valued function over its key set: the positions
// [lo, hi) of the key set, each with its row id, joined with the table on the row id. SQLite then
// reads the rows in key-set order, position by position, where a list of row ids in the query
// would be sorted into a temporary index at every read.
#include <sqlite3.h>

namespace db::detail {

// zx6_keyset(keys, lo, hi): columns `rid` and `place`, one row per position of the key set bound
// as a pointer of this type (a std::vector<int64_t>) from lo up to hi.
inline constexpr const char* kKeySetPointer = "zx6-keyset";
int RegisterKeySetTable(sqlite3* db);

} // namespace db::detail
