/*
 * Encodes articles and group lines into blocks of text lines and decodes them again. Writers build
 * their blocks with ArticleBlock, VanishedArticleBlock or ComposeGroupLine and hand them to Write;
 * readers call Read, which cuts the file into blocks by the size of their kind, then ParseBlock,
 * which turns one block into a Record. The order of the lines in ArticleBlock and the indexes in
 * ParseBlock are two halves of one format and must change together. No state is kept between
 * calls, but TempFolder and DecimalSeparator come from the globals.
 */
#include "bases/articles/TransferFile.h"

#include "core/Globals.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Cp1252.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/fs/TextFile.h"

#include <QDateTime>
#include <cmath>

namespace TransferFile {

namespace {

// Cuts or pads to exactly width characters, so that the next column starts where ParseGroupLine
// looks for it.
QString Fixed(const QString& text, int width) {
    return text.left(width).leftJustified(width, QLatin1Char(' '));
}

} // namespace

QString Path() {
    return TempFolder + kFileName;
}

QString Number(double value) {
    QString text = QString::number(value, 'g', 15);
    // Very small and very large values would come out with an exponent: they are written again
    // with six decimals and stripped of trailing zeros. 0.00001 gives "1e-05", then "0.000010",
    // then "0.00001". The loop stops once the point is gone, so the zeros of a whole number stay.
    if (text.contains(QLatin1Char('e'))) {
        text = QString::number(value, 'f', 6);
        while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
            text.chop(1);
    }
    if (DecimalSeparator != QLatin1String("."))
        text.replace(QLatin1Char('.'), DecimalSeparator);
    return text;
}

QString Number(const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return {};
    bool ok = false;
    const double d = value.toDouble(&ok);
    // A currency of a recent base is a code: written as stored.
    return ok ? Number(d) : value.toString();
}

QString Date(const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return Number(basic::DateSerialFromDateTime(value.toDateTime()));
    if (value.typeId() == QMetaType::QDate)
        return Number(basic::DateSerialFromDate(value.toDate()));
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? Number(d) : QString();
}

QString Text(const QVariant& value) {
    return value.isNull() || !value.isValid() ? QString() : value.toString();
}

double ReadNumber(const QString& line) {
    QString text = line.trimmed();
    // A line too long or too large for a number (another program's file, a damaged one) reads as
    // an empty one, as every reader of the file expects.
    try {
        const double value = Wendrix::LocalTextToDouble(text);
        // An infinite or not-a-number result counts as unreadable too, so callers can compute with
        // what they get.
        return std::isfinite(value) ? value : 0;
    } catch (const basic::Error&) {
        return 0;
    }
}

QString ReadText(const QString& line) {
    QString text = line;
    return text.replace(QLatin1Char('"'), QLatin1Char('\''));
}

void Write(const QString& path, const std::vector<Block>& blocks) {
    Write(path, int(blocks.size()), blocks);
}

void Write(const QString& path, int count, const std::vector<Block>& blocks) {
    QStringList lines;
    lines.reserve(int(blocks.size()) * 17 + 2);
    lines << kHeader << QString::number(count);
    for (const Block& b : blocks)
        lines << b;
    // The empty last element makes the join end the last line with CR LF as well.
    lines << QString();
    const QString text = lines.join(QStringLiteral("\r\n"));
    // The file hands articles over to another window of this program, which reads it back at
    // once: a drop would otherwise wait on the disk twice, for this file and for the base.
    fs::WriteAllBytesAtomicUnsynced(path, fs::EncodeText(text, fs::TextEncoding::Cp1252));
}

bool Read(const QString& path, BlockKind kind, Contents& out) {
    out = {};
    QStringList lines;
    try {
        // The file is ours: Windows-1252 whatever its bytes, and only CR LF ends a line.
        QString text = basic::FromCp1252(fs::ReadAllBytes(path));
        lines = text.split(QStringLiteral("\r\n"));
        // Only the one empty piece after the final CR LF is dropped: a block whose own last line
        // is empty keeps it and its full size.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    } catch (const basic::Error&) {
        return false;
    }
    QString header = lines.value(0);
    while (header.endsWith(QLatin1Char(' ')))
        header.chop(1);
    bool counted = false;
    // A negative count becomes 0. Text that is no whole number also gives 0, but leaves counted
    // false and so the file not well formed.
    out.count = std::max(0, lines.value(1).trimmed().toInt(&counted));
    out.wellFormed = lines.size() >= 2 && counted && header.compare(kHeader, Qt::CaseInsensitive) == 0;
    // A foreign file is still a successful read: the caller must look at wellFormed as well as at
    // the result.
    if (!out.wellFormed)
        return true;
    const int size = int(kind);
    for (int at = 2; at + size <= lines.size() && int(out.blocks.size()) < out.count; at += size)
        out.blocks.push_back(lines.mid(at, size));
    return true;
}

Record ParseBlock(const Block& raw, BlockKind kind) {
    QStringList l;
    for (const QString& line : raw)
        l << ReadText(line);
    // A short block is padded with empty lines, so the fixed indexes below stay in range and the
    // lacking values read as empty or 0.
    while (l.size() < int(kind))
        l << QString();
    const auto text = [&](int i) { return l[i].trimmed(); };
    const bool group = kind == BlockKind::Group;
    Record r;
    if (group) {
        QString first = l[0];
        while (first.endsWith(QLatin1Char(' ')))
            first.chop(1);
        // The marker is cut off before the columns are read, so that it does not end up in the
        // description.
        if (first.endsWith(kTimeNotCounted)) {
            first.chop(kTimeNotCounted.size());
            r.noLabour = true;
        }
        const GroupLine g = ParseGroupLine(first);
        r.quantity = ReadNumber(g.quantity);
        // Held between 0 and 99, the range that two digits can show.
        r.pathNumber = basic::ClampToInt(ReadNumber(g.pathNumber), 0, 99);
        r.baseName = g.baseName;
        r.description = first.mid(100).trimmed().left(255);
    } else {
        r.description = text(0);
    }
    r.reference = text(1);
    r.familly = text(2);
    r.userField = text(3);
    r.supplier = text(4);
    r.unit = text(5);
    r.currency = text(6);
    r.supplyKind = ReadNumber(text(7));
    r.timePerUnit = ReadNumber(text(8));
    r.timeKind = ReadNumber(text(9));
    r.price = ReadNumber(text(10));
    r.discountText = text(11);
    r.discount = ReadNumber(text(11));
    r.articleDate = ReadNumber(text(13));
    if (group) {
        r.forcedPrice = ReadNumber(text(14));
        if (r.noLabour)
            r.timePerUnit = r.timeKind = 0;
    } else {
        r.quantity = ReadNumber(text(14));
        r.forcedPrice = ReadNumber(text(15));
        if (kind == BlockKind::Virtual)
            r.source = text(16);
    }
    // A labour kind outside 0 to 99 is read as 0 rather than brought to the nearest bound.
    if (r.timeKind < 0 || r.timeKind > 99)
        r.timeKind = 0;
    return r;
}

Block ArticleBlock(const ArticleValues& v, BlockKind kind) {
    Block b;
    b << Text(v.description) << Text(v.reference) << Text(v.familly) << Text(v.userDefinedField) << Text(v.supplier)
      << Text(v.unit);
    // A currency is a code in recent bases and a line number in older ones: written as stored.
    b << (v.currencies.typeId() == QMetaType::QString ? Text(v.currencies) : Number(v.currencies));
    b << Number(v.supplyKind) << Number(v.workTime) << Number(v.kindOfWork) << Number(v.hardPrice)
      << Number(v.priceOff) << Date(v.baseDate) << Date(v.alterDate) << Number(v.quantity);
    // A missing forced price is written as 0, unlike the other numbers, which leave an empty line
    // when Null.
    b << (v.sellingPriceForced.isNull() ? Number(0.0) : Number(v.sellingPriceForced));
    if (kind == BlockKind::Virtual)
        b << v.source;
    return b;
}

Block VanishedArticleBlock(BlockKind kind) {
    Block b;
    // Twelve empty lines and four zeros make the 16 lines of a standard block; the zeros fall on
    // the two dates, the quantity and the forced price.
    for (int i = 0; i < 12; ++i)
        b << QString();
    b << Number(0.0) << Number(0.0) << Number(0.0) << Number(0.0);
    if (kind == BlockKind::Virtual)
        b << QString();
    return b;
}

QString SourceLine(int pathNumber, const QString& baseFileName) {
    return (QStringLiteral("%1 - ").arg(pathNumber, 2, 10, QLatin1Char('0')) + basic::ProperCase(baseFileName)).left(40);
}

void ParseSourceLine(const QString& line, int& pathNumber, QString& baseName) {
    bool ok = false;
    pathNumber = line.left(2).trimmed().toInt(&ok);
    if (!ok)
        pathNumber = 0;
    // In "03 - Name" the first four characters are the number, a space and the dash; the trim
    // removes the space that follows.
    baseName = basic::ProperCase(line.mid(4).trimmed());
}

QString ComposeGroupLine(const GroupLine& line) {
    return Fixed(line.quantity, 10) + Fixed(line.pathNumber, 10) + Fixed(line.baseName, 80) + line.description;
}

GroupLine ParseGroupLine(const QString& line) {
    GroupLine g;
    g.quantity = line.left(10).trimmed();
    const QString path = line.mid(10, 10).trimmed();
    bool ok = false;
    const int n = path.toInt(&ok);
    // "7" becomes "07"; 0 and text that is no number stay as they were written.
    g.pathNumber = ok && n != 0 ? QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) : path;
    g.baseName = line.mid(20, 80).trimmed();
    g.description = line.mid(100, 255);
    return g;
}

} // namespace TransferFile
