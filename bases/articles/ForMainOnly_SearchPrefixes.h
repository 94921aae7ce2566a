#pragma once
#include <QString>
#include <functional>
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

// One line of the prefix file as every reader takes it.
struct PrefixFileLine {
    QString prefix;      // columns 1-3, trimmed
    bool definesPrefix;  // columns 1-3 hold three non-blank characters
    int kind;            // the digit of column 5, 0 when none
    QString designation; // column 6 onwards, trimmed
};
// ProgramFolder + "DatePrefix.ini".
QString PrefixFilePath();
// The first 1001 lines of the file; raises the file layer's error when it cannot be read.
std::vector<PrefixFileLine> ReadPrefixFile(const QString& path);
// Three characters among A-Z and 0-9.
bool IsValidPrefix(const QString& prefix);

// Reads the prefixes from the file; without the file none is defined. An unreadable file is told
// and defines none.
void LoadSearchPrefixes();
// The prefix dialog, then the prefixes read again and the focus given back to the quotation.
void EditSearchPrefixes();
// The line under the cursor replaced by the article its typed reference names
// (`replaceMyReference`, the quotation window's); without a prefix file, the offer to define them.
void InsertByReference(const std::function<void()>& replaceMyReference);
// "Aucun préfixe n'est défini": Yes opens the prefix dialog.
void AskDefinePrefixes();

} // namespace ForMainOnly
