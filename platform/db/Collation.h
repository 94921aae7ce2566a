#pragma once
#include <QString>
#include <QStringView>

struct sqlite3;

// The one text order of every database: case ignored, accented letters sorted with their base
// letter (the accent decides only between otherwise equal texts), ligatures spelt out, digits
// before letters. Indexes, ORDER BY, "=" and unique indexes of the files all follow it; code that
// orders or groups texts itself must use these functions so that its decisions agree with the
// indexes.
namespace db {

// <0, 0 or >0.
int compareText(QStringView a, QStringView b);
// True when `text` begins with `prefix` under the same order (case and accents as for "=").
bool startsWithFolded(QStringView text, QStringView prefix);

// The original's LIKE: "*", "?", "#", "[list]", "[!list]" with ranges; letters compared without
// regard to case but with their accents. The whole text must match.
bool JetLike(QStringView text, QStringView pattern);
// False for a pattern the original engine refused to use: a "[" that no "]" closes. (JetLike reads
// such a "[" as a literal; a filter typed by the user is refused instead.)
bool JetLikePatternValid(QStringView pattern);

// Nearest 32-bit float of `x`, as a double; false when |x| exceeds the float range or is not finite.
bool JetSingle(double x, double& narrowed);

// Upper case over the code-page-1252 repertoire.
QString JetUCase(const QString& text);

namespace detail {
// The collation name declared on every text column, and the registration on a connection of the
// collation and of jetlike(), jet_single(), jet_ucase().
inline constexpr const char* kCollationName = "JETGENERAL";
// Bumped whenever the order changes: files built with another version need a REINDEX.
inline constexpr int kCollationVersion = 1;
int RegisterFunctions(sqlite3* db);
// The collation over two UTF-8 buffers, as SQLite calls it.
int CompareUtf8(const char* a, int na, const char* b, int nb);
} // namespace detail

} // namespace db
