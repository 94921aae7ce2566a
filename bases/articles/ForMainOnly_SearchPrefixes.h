#pragma once
#include <QString>
#include <vector>

// The search prefixes: three-character codes typed before an article reference in a build-up
// sheet, each naming the article base the reference is read from. They are kept in DatePrefix.ini
// of the program folder, one line per base: the prefix in columns 1 to 3, the kind in column 5
// (1 one base file, 2 and 3 the dated issues of a base of data path 9 or 10), the base from
// column 6 on.
namespace ForMainOnly {

struct ReferencePrefix {
    QString prefix;
    // The base the prefix stands for; for a family of dated issues its name with " [0101].ZXB",
    // which the reader of the base takes for its newest issue.
    QString base;
};

// The prefixes in the order of the file, and one empty entry after them.
inline std::vector<ReferencePrefix> ReferencePrefixes{1};

// Reads the prefixes from the file; without the file none is defined. An unreadable file is told
// and defines none.
void LoadSearchPrefixes();

} // namespace ForMainOnly
