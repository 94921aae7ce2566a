/*
 * Recognises base files whose name ends in a bracketed month and year, and finds the newest one of
 * a family. The shape test comes first and guards the fixed positions that the parser reads. The
 * search lists the folder with a wildcard in place of the date, parses each name found and keeps
 * the highest issue value.
 */
#include "bases/files/ForMainOnly_DatedBases.h"

#include "bases/Log.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"

namespace ForMainOnly {

namespace {

const QString kDatedEnd = QStringLiteral("].ZXB");
// Length of an ending such as "[0324].ZXB", counted from the bracket.
constexpr int kBracketFromEnd = 10;

int TwoDigits(const QString& s, int at) {
    const QChar a = s.at(at), b = s.at(at + 1);
    // isDigit also accepts digits of other scripts; the bound at '9' keeps the subtraction below
    // within 0 to 9.
    if (!a.isDigit() || !b.isDigit() || a.unicode() > '9' || b.unicode() > '9')
        return -1;
    return (a.unicode() - '0') * 10 + (b.unicode() - '0');
}

} // namespace

bool HasDatedShape(const QString& fileName) {
    const QString name = fileName.trimmed();
    return name.size() > kBracketFromEnd && name.endsWith(kDatedEnd, Qt::CaseInsensitive) &&
           name.at(name.size() - kBracketFromEnd) == QLatin1Char('[');
}

std::optional<DatedBaseName> ParseDatedBaseName(const QString& fileName) {
    if (!HasDatedShape(fileName))
        return std::nullopt;
    const QString name = fileName.trimmed().toUpper();
    const qsizetype open = name.size() - kBracketFromEnd;
    const int month = TwoDigits(name, int(open) + 1);
    const int yy = TwoDigits(name, int(open) + 3);
    if (month < 1 || month > 12 || yy < 0)
        return std::nullopt;
    // "Cables [0324].ZXB" gives family "CABLES", month 3 and year 2024, hence the issue value
    // 20240003.
    DatedBaseName out;
    out.family = name.left(open).trimmed();
    out.month = month;
    out.year = yy < 80 ? 2000 + yy : 1900 + yy;
    return out;
}

QString FindLatestDatedBase(const QString& fullPath, const QString& fileName) {
    if (!fullPath.toUpper().contains(kDatedEnd))
        return fileName;
    const qsizetype slash = fullPath.lastIndexOf(QLatin1Char('\\'));
    const QString given = fullPath.mid(slash + 1);
    if (!ParseDatedBaseName(given))
        return fileName;
    // The family's issues share everything before the date; the listing matches without regard
    // to case, and the parser then drops what only looks like an issue.
    const QString pattern =
        fullPath.left(fullPath.size() - kBracketFromEnd + 1) + QStringLiteral("????].ZXB");
    QString best;
    // Lower than the value of any parsed issue, so the first valid one is taken.
    int bestValue = -1;
    try {
        // The call with a pattern starts the listing and the calls without one continue it, until
        // an empty name ends it.
        for (QString f = fs::Dir(pattern); !f.isEmpty(); f = fs::Dir()) {
            const auto issue = ParseDatedBaseName(f);
            if (issue && issue->IssueValue() > bestValue) {
                bestValue = issue->IssueValue();
                best = f;
            }
        }
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "newest issue: folder not listed:" << pattern << e.what();
        // A listing that breaks off drops the best issue found so far and keeps the caller's name.
        return fileName;
    }
    return best.isEmpty() ? fileName : best;
}

} // namespace ForMainOnly
