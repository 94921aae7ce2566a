#pragma once
#include <QString>
#include <QStringList>

namespace winsys {

// The line structure shared by the private-profile files and the registry files: "[name]" lines
// open sections, "name=value" lines inside them are entries, lines beginning with ";" are
// comments. Names are matched without regard to case; lines are kept exactly as they are, so a
// change touches only the lines it concerns.
class IniLines {
public:
    IniLines() = default;
    explicit IniLines(QStringList lines) : lines_(std::move(lines)) {}

    // Lines split at CR LF, CR or LF; a final line break does not start an empty line.
    static IniLines FromText(const QString& text);
    // Each line followed by CR LF.
    QString ToText() const;

    const QStringList& Lines() const { return lines_; }

    static bool ParseSection(const QString& line, QString* name);
    static bool ParseEntry(const QString& line, QString* name, QString* value);
    static bool SameName(const QString& a, const QString& b);

    // Index of the header line of the first section with that name; -1 when there is none.
    int FindSection(const QString& name) const;
    // One past the last line of the section whose header is at `header`.
    int SectionEnd(int header) const;
    // Index of the first entry with that name in the section; -1 when there is none.
    int FindEntry(int header, const QString& name) const;
    // Raw value text (after the first "=", trimmed) of the entry at `index`.
    QString EntryValue(int index) const;

    QStringList SectionNames() const;
    QStringList EntryNames(int header) const;

    // Replaces the entry in place, or adds it after the last non-blank line of the section, or
    // adds the section at the end of the file.
    void SetEntry(const QString& section, const QString& name, const QString& line);
    // Adds an empty section at the end when there is none with that name.
    void EnsureSection(const QString& section);
    // Removes a section with all its lines; false when there was none.
    bool RemoveSection(const QString& section);
    bool RemoveEntry(const QString& section, const QString& name);

private:
    QStringList lines_;
};

} // namespace winsys
