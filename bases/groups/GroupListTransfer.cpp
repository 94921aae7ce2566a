/*
 * Turns the rows of a spreadsheet list into bracketed text lines, and such lines back into groups.
 * LineOf makes one line from a column's heading and a cell's content, Write saves the lines, and
 * Read gathers them into one Pointer for each end line it meets. Both directions share the same
 * four bracketed prefixes, so what is written and what is recognised change together. LineOf gives
 * no end line: the caller has to add it after each row.
 */
#include "bases/groups/GroupListTransfer.h"

#include "platform/basic/Conversions.h"
#include "platform/basic/Format.h"
#include "platform/fs/TextFile.h"

namespace GroupListTransfer {

namespace {

const QString kReference = QStringLiteral("[Référence du groupe]");
const QString kName = QStringLiteral("[Nom du groupe]");
const QString kQuantity = QStringLiteral("[Quantité]");
const QString kCell = QStringLiteral("[Cellule]");

// Everything after the first "]", trimmed, at most 255 characters.
QString ValueOf(const QString& line) {
    return line.mid(line.indexOf(QLatin1Char(']')) + 1).trimmed().left(255);
}

} // namespace

const QStringList& Headings() {
    static const QStringList headings = [] {
        QStringList list{kReferenceHeading, kNameHeading, kQuantityHeading};
        for (char letter = 'A'; letter <= 'Z'; ++letter)
            list << QStringLiteral("[Cellule %1] - Spécial ex:'B12=7,30'").arg(QLatin1Char(letter));
        return list;
    }();
    return headings;
}

bool Recognised(const QString& heading) {
    return heading == kReferenceHeading || heading == kNameHeading || heading == kQuantityHeading ||
           heading.contains(QStringLiteral("[Cellule "));
}

std::optional<QString> LineOf(const QString& heading, const QString& text, double number) {
    if (heading == kReferenceHeading)
        return kReference + text;
    if (heading == kNameHeading)
        return kName + text;
    if (heading == kQuantityHeading)
        return kQuantity + basic::Format(number, QStringLiteral("0.00"));
    if (!Recognised(heading))
        return std::nullopt;
    const qsizetype equal = text.indexOf(QLatin1Char('='));
    // Without "=" the position is -1, with a leading "=" it is 0: either way there is no address
    // to write to.
    if (equal < 1)
        return std::nullopt;
    const QString address = text.left(equal);
    QString value = text.mid(equal + 1).trimmed();
    // A quoted value is text: B12="abc" loses its first quote, the closing one becomes a blank
    // that the trim removes, and the line is [Cellule]TEXT:B12=abc.
    if (value.startsWith(QLatin1Char('"'))) {
        value.remove(0, 1);
        if (const qsizetype quote = value.indexOf(QLatin1Char('"')); quote >= 0)
            value[quote] = QLatin1Char(' ');
        return kCell + QStringLiteral("TEXT:") + address + QLatin1Char('=') + value.trimmed();
    }
    double parsed = 0;
    if (value.isEmpty() || !basic::TryParseNumber(value, parsed))
        return std::nullopt;
    return kCell + QStringLiteral("NUMBER:") + address + QLatin1Char('=') + basic::Format(parsed, QStringLiteral("0.00000"));
}

void Write(const QString& windowsPath, const QStringList& lines) {
    fs::WriteTextLines(windowsPath, lines, fs::TextEncoding::Cp1252);
}

std::vector<Pointer> Read(const QString& windowsPath) {
    std::vector<Pointer> blocks;
    Pointer block;
    for (const QString& line : fs::ReadTextLines(windowsPath)) {
        // Only an end line stores a block: lines after the last one are dropped. Within a block, a
        // repeated reference, name or quantity keeps its last value.
        if (line == kEndOfGroup) {
            blocks.push_back(block);
            block = Pointer{};
            continue;
        }
        if (line.startsWith(kReference))
            block.reference = ValueOf(line);
        else if (line.startsWith(kName))
            block.name = ValueOf(line);
        else if (line.startsWith(kQuantity))
            block.quantity = ValueOf(line);
        else if (line.startsWith(kCell) && block.cells.size() < 101)
            block.cells << line.mid(kCell.size());
    }
    return blocks;
}

} // namespace GroupListTransfer
