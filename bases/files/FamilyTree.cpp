/*
 * Derives the parent of each code of a sorted flat list in one pass, and converts between codes,
 * node texts and field numbers. Parents keeps a register of the branch in progress, indexed by
 * code length. The two lookups at the end return references into the constant table kCodeFields,
 * so their results stay valid.
 */
#include "bases/files/FamilyTree.h"

#include "platform/basic/Strings.h"

#include <algorithm>

namespace FamilyTree {

namespace {

// The register holds, for each code length, the last node of that length that received a child.
constexpr int kLongestCode = 50;

struct Registered {
    QString code;
    int node = -1;
};

bool Begins(const QString& code, const QString& prefix) {
    return code.startsWith(prefix, Qt::CaseInsensitive);
}

// Codes of 50 characters or more share the last slot.
int LengthSlot(const QString& code) {
    return std::min<int>(kLongestCode, int(code.size()));
}

} // namespace

// For A, AB, ABC, AC, B the parents are -1, 0, 1, 0, -1: AC passes AB in slot 2, then matches A in
// slot 1. A code equal to the previous one becomes its child.
std::vector<int> Parents(const std::vector<Entry>& entries) {
    std::vector<int> parents(entries.size(), -1);
    if (entries.empty())
        return parents;
    std::array<Registered, kLongestCode + 1> reg{};
    std::vector<QString> codes;
    codes.reserve(entries.size());
    for (const Entry& e : entries)
        codes.push_back(e.code.trimmed());
    reg[size_t(LengthSlot(codes[0]))] = {codes[0], 0};
    for (size_t i = 1; i < entries.size(); ++i) {
        const QString& c = codes[i];
        int matched = -1;
        bool passedOther = false;
        // Goes from long to short, so the nearest registered ancestor wins.
        for (int len = kLongestCode; len >= 0; --len) {
            const Registered& r = reg[size_t(len)];
            if (r.node < 0)
                continue;
            if (Begins(c, r.code)) {
                matched = len;
                break;
            }
            passedOther = true;
        }
        const QString& previous = codes[i - 1];
        if (!passedOther && Begins(c, previous)) {
            parents[i] = int(i - 1);
            reg[size_t(LengthSlot(previous))] = {previous, int(i - 1)};
            continue;
        }
        parents[i] = matched >= 0 ? reg[size_t(matched)].node : -1;
        // The longer slots belong to the branch just left and must not catch later codes.
        for (int len = matched + 1; len <= kLongestCode; ++len)
            reg[size_t(len)] = {};
    }
    return parents;
}

// Five digits are a minimum: 100000 gives six.
QString NodeKey(int number) {
    return QStringLiteral("%1A").arg(number, 5, 10, QLatin1Char('0'));
}

QString NodeText(const QString& code, const QString& label) {
    return QLatin1Char('[') + code.trimmed() + QStringLiteral("] ") + basic::ProperCase(label);
}

// `found` tells a text without a bracket from an empty code such as "[]".
QString CodeOfNodeText(const QString& text, bool* found) {
    const QString t = text.trimmed();
    const qsizetype open = t.indexOf(QLatin1Char('['));
    if (found)
        *found = open >= 0;
    if (open < 0)
        return {};
    QString code = t.mid(open + 1, kLongestCode);
    const qsizetype close = code.indexOf(QLatin1Char(']'));
    if (close >= 0)
        code.truncate(close);
    return code.trimmed();
}

const CodeField& ByOption(int option) {
    for (const CodeField& f : kCodeFields)
        if (f.option == option)
            return f;
    return kCodeFields[2];
}

// Marker 2 gives the row of option 3, marker 3 that of option 2.
const CodeField& ByMarker(int marker) {
    for (const CodeField& f : kCodeFields)
        if (f.marker == marker)
            return f;
    return kCodeFields[2];
}

} // namespace FamilyTree
