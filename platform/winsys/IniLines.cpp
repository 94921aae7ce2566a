/*
 * Reads and edits section-and-entry text as a plain list of lines, with no parsed model beside it.
 * Each query parses the lines again, so the list is the only state and cannot disagree with an
 * index. Positions link the methods: FindSection gives a header line, SectionEnd its limit,
 * FindEntry a line between them. Such a position is good only until the next insertion or removal.
 */
#include "platform/winsys/IniLines.h"

#include "platform/fs/TextFile.h"

namespace winsys {

IniLines IniLines::FromText(const QString& text) { return IniLines(fs::SplitLines(text)); }

// Line breaks come out uniform, whatever mixture was read, and the last line gets one too.
QString IniLines::ToText() const {
    QString text;
    for (const QString& line : lines_) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return text;
}

bool IniLines::ParseSection(const QString& line, QString* name) {
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return false;
    // Text after the first "]" is ignored: "[ Prices ] old" gives "Prices". Without a "]" the line
    // is no header and does not end a section.
    const qsizetype close = t.indexOf(u']');
    if (close < 0)
        return false;
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool IniLines::ParseEntry(const QString& line, QString* name, QString* value) {
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'['))
        return false;
    // The first "=" divides the line, so "a = b=c" gives "a" and "b=c".
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    if (name)
        *name = line.left(eq).trimmed();
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

bool IniLines::SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

int IniLines::FindSection(const QString& name) const {
    QString found;
    for (int i = 0; i < lines_.size(); ++i)
        if (ParseSection(lines_.at(i), &found) && SameName(found, name))
            return i;
    return -1;
}

int IniLines::SectionEnd(int header) const {
    int i = header + 1;
    while (i < lines_.size() && !ParseSection(lines_.at(i), nullptr))
        ++i;
    return i;
}

int IniLines::FindEntry(int header, const QString& name) const {
    // Takes FindSection's -1 directly, so callers can chain the two without a check.
    if (header < 0)
        return -1;
    const int end = SectionEnd(header);
    QString found;
    for (int i = header + 1; i < end; ++i)
        if (ParseEntry(lines_.at(i), &found, nullptr) && SameName(found, name))
            return i;
    return -1;
}

QString IniLines::EntryValue(int index) const {
    QString value;
    // The index must lie within the list; a line that is no entry gives an empty value.
    ParseEntry(lines_.at(index), nullptr, &value);
    return value;
}

QStringList IniLines::SectionNames() const {
    QStringList names;
    QString name;
    // Repeated sections are listed as often as they occur, although lookups reach only the first.
    for (const QString& line : lines_)
        if (ParseSection(line, &name))
            names.append(name);
    return names;
}

QStringList IniLines::EntryNames(int header) const {
    QStringList names;
    if (header < 0)
        return names;
    const int end = SectionEnd(header);
    QString name;
    for (int i = header + 1; i < end; ++i)
        if (ParseEntry(lines_.at(i), &name, nullptr))
            names.append(name);
    return names;
}

// The name serves only for the search; the line is stored as given, so the caller must build it
// with that same name.
void IniLines::SetEntry(const QString& section, const QString& name, const QString& line) {
    int header = FindSection(section);
    if (header < 0) {
        lines_.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines_.append(line);
        return;
    }
    const int existing = FindEntry(header, name);
    if (existing >= 0) {
        lines_[existing] = line;
        return;
    }
    // Steps back over blank lines so that they keep separating the sections. With the header at 0,
    // an entry at 1, blanks at 2 and 3 and the next header at 4, the line goes in at 2.
    int at = SectionEnd(header);
    while (at > header + 1 && lines_.at(at - 1).trimmed().isEmpty())
        --at;
    lines_.insert(at, line);
}

void IniLines::EnsureSection(const QString& section) {
    if (FindSection(section) < 0)
        lines_.append(QLatin1Char('[') + section + QLatin1Char(']'));
}

bool IniLines::RemoveSection(const QString& section) {
    const int header = FindSection(section);
    if (header < 0)
        return false;
    lines_.remove(header, SectionEnd(header) - header);
    return true;
}

bool IniLines::RemoveEntry(const QString& section, const QString& name) {
    const int index = FindEntry(FindSection(section), name);
    if (index < 0)
        return false;
    lines_.removeAt(index);
    return true;
}

} // namespace winsys
