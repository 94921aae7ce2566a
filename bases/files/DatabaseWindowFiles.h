#pragma once
#include <QString>
#include <QStringList>

// The two small files that the article and group windows keep per base and data path in the
// user's own temporary folder (TempFolder): the window state (".STS", ".STG") that brings a base
// back as it was left, and the history of the filter patterns typed on it (".FLT", ".FLG"). Both
// are written through a temporary name renamed over the file, and read tolerantly: a missing,
// unreadable or hand-edited file gives empty lines, never an error.
namespace DatabaseWindowFiles {

// The state file of a base: its file name (the text of `fullBaseName` after the last "\",
// trimmed) without its last four characters, " - ", the path number on two digits and
// `extension`, the whole in proper case. "…\Plomberie.ZXB" on path 3 with ".STS" gives
// TempFolder + "Plomberie - 03.sts"; the file layer finds it again whatever its case on disk.
QString StateFilePath(const QString& fullBaseName, int pathNumber, const QString& extension);

// The history file: the file name cut before its first "[" when one stands after the first
// character (the monthly issues of a dated base share one history), else without its last four
// characters when it is longer than four; trimmed; then " - ", the path number on two digits and
// `extension`, in TempFolder. The name keeps the case of `fullBaseName`.
QString HistoryFilePath(const QString& fullBaseName, int pathNumber, const QString& extension);

// The patterns of a history file in file order: at most `maxLines` lines are read; blank lines
// and lines equal to `allEntry` once trimmed (the combo's "all" entry, "Tous les articles" or
// "Tous les groupes") are skipped. A missing or unreadable file gives an empty list.
QStringList LoadHistory(const QString& path, const QString& allEntry, int maxLines = 26);

// Rewrites a history file: the non-blank entries of `history` from the last one back to the
// first, at most `maxKept` of them, then `newPattern` as the last line unless it is blank or equal
// to one of the lines written (trimmed, without regard to case). False when the file could not be
// written (the failure is logged; callers go on without their history).
bool SaveHistory(const QString& path, const QStringList& history, const QString& newPattern,
                 int maxKept = 25);

// The first `count` lines of a state file, each trimmed; lines the file lacks, or all of them when
// the file is missing or unreadable, are empty.
QStringList ReadStateLines(const QString& path, int count);
// Writes the state lines, creating or replacing the file. False on failure (logged).
bool WriteStateLines(const QString& path, const QStringList& lines);

// A number as the state files hold it: a leading blank when it is not negative (" 3", "-1").
QString StateNumber(long long value);
// A state line read back as a whole number: the leading number of the trimmed text, 0 when the
// text does not start with one, limited to the range of an int.
int StateValue(const QString& line);

} // namespace DatabaseWindowFiles
