/*
 * Reads a semicolon-separated list of report files and builds the paths, messages and formula
 * texts that go with running one of them. Both block readers load the whole file, choose a
 * starting line and leave the rest to EntriesFrom, which gathers what ParseEntry accepts until a
 * bracket closes the block. No result is cached, so each call to a reader goes back to the file.
 */
#include "printing/ReportList.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Clock.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/print/ReportRunner.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace ReportList {
namespace {

const QString CR = QStringLiteral("\r");

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

int ModeOf(const QString& text) {
    // The number the text begins with, as the list's own reader took it.
    const double value = basic::Val(text);
    // Tested before the cast, since converting NaN or an infinity to int is undefined. The clamp
    // also works on the double, so a huge number gives 3 and 2.9 gives 2.
    if (!std::isfinite(value))
        return 0;
    return value < 0 ? 0 : value > 3 ? 3 : int(value);
}

QStringList Lines(const QString& path) {
    return fs::ReadTextLines(path);
}

// The entries from line `from` up to the next line that holds "[", at most MostEntries of them.
std::vector<Entry> EntriesFrom(const QStringList& lines, qsizetype from) {
    std::vector<Entry> entries;
    // The limit counts accepted entries, not lines: blank or malformed lines do not use it up. A
    // "[" anywhere in a line ends the block, even inside a label.
    for (qsizetype i = from; i < lines.size() && int(entries.size()) < MostEntries; ++i) {
        if (lines[i].contains(QLatin1Char('[')))
            break;
        if (std::optional<Entry> entry = ParseEntry(lines[i]))
            entries.push_back(*entry);
    }
    return entries;
}

} // namespace

std::optional<Entry> ParseEntry(const QString& line) {
    if (line.trimmed().isEmpty())
        return std::nullopt;
    const qsizetype first = line.indexOf(QLatin1Char(';'));
    if (first <= 0)
        return std::nullopt;
    Entry entry;
    entry.file = line.left(first).trimmed();
    // For "A.RPT; Sales ;2" the rest is " Sales ;2", which gives the label "Sales" and mode 2.
    // Without a second ";" the mode stays 0.
    const QString rest = line.mid(first + 1);
    const qsizetype second = rest.indexOf(QLatin1Char(';'));
    if (second < 0) {
        entry.label = rest.trimmed();
    } else {
        entry.label = rest.left(second).trimmed();
        entry.mode = ModeOf(rest.mid(second + 1));
    }
    return entry;
}

std::vector<Entry> ReadQuotationBlock(const QString& path) {
    // Index 1 passes over the comment line; a file with no further line gives an empty list.
    return EntriesFrom(Lines(path), 1);
}

std::vector<Entry> ReadSection(const QString& path, const QString& section) {
    const QStringList lines = Lines(path);
    const QString name = section.toUpper();
    // The first line containing the name wins, whatever else stands on it. A section that is not
    // found gives an empty list, not an error.
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (lines[i].toUpper().contains(name))
            return EntriesFrom(lines, i + 1);
    return {};
}

QString ListPath() {
    return ProgramFolder + FileName;
}

QString UnreadableMessage() {
    return T(QStringLiteral("Le fichier ZXFRAMES.INI ne peut être trouvé")) + CR + T(QStringLiteral("dans le répertoire ")) +
           ProgramFolder + CR + T(QStringLiteral("ou la syntaxe employée au sein du fichier")) + CR +
           T(QStringLiteral("est incorrecte."));
}

std::optional<QString> ReportFilePath(const QString& file) {
    // Trimmed before the tests, so that " .. " is caught as "..".
    const QString name = file.trimmed();
    // The list names files of the program folder: anything that could lead out of it is no
    // report of ours.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char(':')))
        return std::nullopt;
    return ProgramFolder + name.toUpper();
}

QString MissingFileMessage(const QString& fileName) {
    return T(QStringLiteral("Impossible de trouver le fichier ")) + fileName.toUpper() + CR +
           T(QStringLiteral("Dans le répertoire ")) + ProgramFolder + QLatin1Char('.');
}

QString RunErrorMessage(const basic::Error& error, const QString& lastErrorText, const QString& fileName) {
    // These two runner errors get the missing-file text; any other shows its number padded to six
    // digits, 53 as 000053, with both error texts.
    if (error.Number() == ui::ReportRunner::ErrorFileNotFound || error.Number() == ui::ReportRunner::ErrorCannotRead)
        return MissingFileMessage(fileName);
    return T(QStringLiteral("Erreur N°")) + basic::Format(error.Number(), QStringLiteral("000000")) + CR +
           error.Description() + CR + CR + lastErrorText;
}

QString FileFormula(const QString& displayPath, const std::optional<QString>& title) {
    // The test is on the optional, not on its text: a title that is given but empty still replaces
    // the file name.
    return QStringLiteral("MYFILE=\"") + (title ? *title : Wendrix::GetFileNameOfPath(displayPath)) +
           QLatin1Char('"');
}

QString FullPathFormula(const QString& displayPath) {
    return QStringLiteral("MYFULLPATH=\"(") + displayPath + QStringLiteral(")\"");
}

QString DateTimeFormula() {
    // In Qt formats MM is the month and mm the minutes; hh without an AM/PM mark runs from 00 to
    // 23.
    return QStringLiteral("MYDATETIME=\"") + T(QStringLiteral("Date et heure : ")) +
           basic::Clock::Current().Now().toString(QStringLiteral("dd/MM/yyyy hh:mm")) + QLatin1Char('"');
}

} // namespace ReportList
