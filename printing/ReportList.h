#pragma once
#include <QString>
#include <optional>
#include <vector>

namespace basic {
class Error;
}

// The report list file ZXFrames.INI of the program folder, as the print dialog and the grouped
// print dialog read it. Its first line is a comment; the lines after it, up to the first line
// holding "[", list the report files of the quotation; sections follow, each opened by its name in
// square brackets and ended by the next line holding "[". An entry line is the report file's
// name, ";", the label shown and, for the quotation block, optionally ";" and a mode 0 to 3.
namespace ReportList {

inline constexpr int MostEntries = 200;
inline const QString FileName = QStringLiteral("ZXFrames.INI");
inline const QString OrderingSection = QStringLiteral("[ORDERING]");

struct Entry {
    QString file;  // trimmed; empty for a label after a leading blank and ";"
    QString label; // trimmed, up to the second ";"
    int mode = 0;  // 0 to 3
};

// One entry line: nothing for a blank line, or one whose first ";" is missing or comes first.
std::optional<Entry> ParseEntry(const QString& line);

// The entries of the quotation block of the file at `path` (a Windows path). Raises a
// basic::Error when the file cannot be read.
std::vector<Entry> ReadQuotationBlock(const QString& path);
// The entries of the section whose line holds `section` (compared in upper case).
std::vector<Entry> ReadSection(const QString& path, const QString& section);

// The file of the program folder.
QString ListPath();

// The message shown when the list cannot be read.
QString UnreadableMessage();

// The report file of an entry inside the program folder, in upper case: only a bare file name is
// taken; a name with a folder, a drive or a parent step gives nothing, as a missing file would.
std::optional<QString> ReportFilePath(const QString& file);

// The message of a failed report run (the runner's error and its last error text), with the
// file name in upper case for a report file that is missing or unreadable.
QString RunErrorMessage(const basic::Error& error, const QString& lastErrorText, const QString& fileName);
// The message of a report file that was refused before any run.
QString MissingFileMessage(const QString& fileName);

// The three formulas of a report run: the display path of the quotation for the first two, the
// moment for the third. `title`, when given, replaces the file name of the first.
QString FileFormula(const QString& displayPath, const std::optional<QString>& title = std::nullopt);
QString FullPathFormula(const QString& displayPath);
QString DateTimeFormula();

} // namespace ReportList
