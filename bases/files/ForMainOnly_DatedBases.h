#pragma once
#include <QString>
#include <optional>

// Downloaded article bases come in issues named "family [MMYY].ZXB", each a file of its own beside
// the older ones. One reading of those names serves every caller, so that the chooser, the base
// windows and the stored references agree on which issue is the newest.
namespace ForMainOnly {

struct DatedBaseName {
    QString family; // the upper-cased, trimmed name before "[": what issues of one base share
    int month = 0;  // 1 to 12
    int year = 0;   // four digits: 00-79 are 2000-2079, 80-99 are 1980-1999
    // Orders the issues of a family: the later issue has the higher value.
    int IssueValue() const { return year * 10000 + month; }
};

// The name, trimmed and upper-cased, is longer than 10 characters, ends with "].ZXB", has "["
// tenth from the end and four digits between the brackets; the month is 1 to 12. Any other name
// is an ordinary, undated base. `fileName` is a bare file name.
std::optional<DatedBaseName> ParseDatedBaseName(const QString& fileName);
// The shape alone, digits unchecked: longer than 10 characters, "].ZXB" at the end, "[" tenth from
// the end. What the chooser's internet and local filters sort by.
bool HasDatedShape(const QString& fileName);
inline bool IsDatedBaseName(const QString& fileName) {
    return ParseDatedBaseName(fileName).has_value();
}

// The file name of the newest issue, in the folder of `fullPath`, of the family of the dated base
// that `fullPath` names; `fileName` unchanged when `fullPath` names no dated base or when no
// issue of its family is found there. Every issue of the folder counts.
QString FindLatestDatedBase(const QString& fullPath, const QString& fileName);

} // namespace ForMainOnly
