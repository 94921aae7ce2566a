#pragma once
#include <QString>
#include <QStringList>

// The small files that the spreadsheet imports leave for the next import and for the window that
// asked for them. Each is written to a temporary name beside it and renamed over it, in the
// user's own folders (the column orders with his settings, the transfers with his scratch files),
// so two users or two imports never read each other's half-written lines.
namespace SpreadsheetTransfer {

// The columns a heading file speaks for: line n is the heading of column n.
inline constexpr int kHeadingColumns = 256;

// The column assignment of the article import, and of the group import.
QString ArticleColumnsFile();
QString GroupColumnsFile();

// Exactly 256 lines in the system code page, each ended by CR LF: the headings given, cut or
// completed with empty lines. Raises basic::Error when the file cannot be written; the file is
// then as it was.
void WriteHeadings(const QString& windowsPath, const QStringList& headings);

// The headings of a heading file, up to 256; `whole` is false when the file is missing, cannot be
// read or holds fewer than 256 lines (the lines it did hold are kept in `lines`).
struct Headings {
    QStringList lines;
    bool whole = false;
};
Headings ReadHeadings(const QString& windowsPath);

} // namespace SpreadsheetTransfer
