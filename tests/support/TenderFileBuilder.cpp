/*
 * Collects tender rows in memory and writes them out as a spreadsheet, one sheet row for each
 * collected row, in the order they were added. Row appends, the font methods change the row
 * appended last, and all of them return the builder so that calls can be chained. The static
 * makers fill a builder through these same calls, and nothing reaches the disk until Write.
 */
#include "tests/support/TenderFileBuilder.h"

#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"

#include <QFile>

namespace testsupport {

TenderFileBuilder& TenderFileBuilder::Row(const QString& code, const QString& item, const QString& label,
                                          const QString& unit, double quantity) {
    rows_.push_back({code, item, label, unit, quantity, false, false, false});
    return *this;
}

TenderFileBuilder& TenderFileBuilder::Text(const QString& label) {
    return Row(QString(), QString(), label);
}

// Needs a row already added, since back() on an empty vector is undefined; the same holds for
// Italic and Underline.
TenderFileBuilder& TenderFileBuilder::Bold() {
    rows_.back().bold = true;
    return *this;
}

TenderFileBuilder& TenderFileBuilder::Italic() {
    rows_.back().italic = true;
    return *this;
}

TenderFileBuilder& TenderFileBuilder::Underline() {
    rows_.back().underline = true;
    return *this;
}

void TenderFileBuilder::Write(const QString& path) const {
    sheet::Workbook book;
    book.Calc().SetAutoRecalc(false);
    int r = 0;
    for (const TenderRow& row : rows_) {
        // Sheet rows count from 1, and a row takes its number even when all its cells stay empty.
        ++r;
        // The service writes digits as numbers and option codes as texts.
        bool digit = false;
        // The conversion decides the cell type: "3" becomes the number 3, "O1" fails to convert
        // and stays text, and an empty code leaves the cell unwritten.
        const int level = row.code.toInt(&digit);
        if (digit)
            book.SetNumberRC(r, 1, level);
        else if (!row.code.isEmpty())
            book.SetTextRC(r, 1, row.code);
        if (!row.item.isEmpty())
            book.SetTextRC(r, 2, row.item);
        if (!row.label.isEmpty())
            book.SetTextRC(r, 3, row.label);
        if (!row.unit.isEmpty())
            book.SetTextRC(r, 4, row.unit);
        // A coded row gets its quantity even when that is 0, as the identifier row does; a further
        // text row leaves column 5 empty.
        if (!row.code.isEmpty())
            book.SetNumberRC(r, 5, row.quantity);
        if (row.bold || row.italic || row.underline)
            book.Formats().FormatRange(0, sheet::Range::Cell(r, 3), [&](sheet::CellFormat& f) {
                f.font.bold = row.bold;
                f.font.italic = row.italic;
                f.font.underline = row.underline;
            });
    }
    book.Write(path, sheet::FileType::SpreadsheetV5);
}

void TenderFileBuilder::WriteOldFormat(const QString& path) {
    QFile file(fs::ToNative(path));
    file.open(QIODevice::WriteOnly);
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    file.write(QByteArray("\x09\x04\x06\x00\x00\x00\x10\x00", 8));
    file.write(QByteArray(64, '\0'));
}

// Flat(3) gives four rows: the identifier, then tasks 1.1 to 1.3 with quantities 10, 20 and 30.
TenderFileBuilder TenderFileBuilder::Flat(int tasks) {
    TenderFileBuilder b;
    b.Row(QStringLiteral("0"), QStringLiteral("LOT 1"), QStringLiteral("Gros oeuvre"));
    for (int t = 1; t <= tasks; ++t)
        b.Row(QStringLiteral("1"), QStringLiteral("1.%1").arg(t), QStringLiteral("Ouvrage %1").arg(t),
              QStringLiteral("m2"), 10.0 * t);
    return b;
}

TenderFileBuilder TenderFileBuilder::Nested() {
    TenderFileBuilder b;
    b.Row(QStringLiteral("0"), QStringLiteral("LOT 2"), QStringLiteral("Menuiseries"));
    b.Row(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("Portes"));
    b.Row(QStringLiteral("2"), QStringLiteral("1.1"), QStringLiteral("Portes intérieures"), QStringLiteral("u"), 4);
    b.Text(QStringLiteral("y compris quincaillerie"));
    // Bold applies to this row alone, whose label also carries an accent and quotation marks
    // through the file.
    b.Row(QStringLiteral("3"), QStringLiteral("1.1.1"), QStringLiteral("Bâti \"bois\""), QStringLiteral("u"), 4).Bold();
    b.Row(QStringLiteral("3"), QStringLiteral("1.1.2"), QStringLiteral("Huisserie"), QStringLiteral("ml"), 12.5)
        .Italic();
    b.Text(QStringLiteral("en sapin"));
    b.Row(QStringLiteral("2"), QStringLiteral("1.2"), QStringLiteral("Portes palières"), QStringLiteral("u"), 2);
    b.Row(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("Fenêtres"), QStringLiteral("u"), 6);
    b.Row(QStringLiteral("O1"), QStringLiteral("3"), QStringLiteral("Volets en option"), QStringLiteral("u"), 0);
    b.Row(QStringLiteral("O2"), QStringLiteral("3.1"), QStringLiteral("Volets roulants"), QStringLiteral("u"), 6);
    return b;
}

// Each level adds its own row before its children, so the total is 1 + chapters * (1 + subs * (1 +
// tasks * (1 + items))). Large(2, 3, 4, 5) therefore gives 1 + 2 * (1 + 3 * 25) = 153 rows.
TenderFileBuilder TenderFileBuilder::Large(int chapters, int subs, int tasks, int items) {
    TenderFileBuilder b;
    b.Row(QStringLiteral("0"), QStringLiteral("LOT"), QStringLiteral("Lot complet"));
    for (int c = 1; c <= chapters; ++c) {
        b.Row(QStringLiteral("1"), QString::number(c), QStringLiteral("Chapitre %1").arg(c));
        for (int s = 1; s <= subs; ++s) {
            const QString sub = QStringLiteral("%1.%2").arg(c).arg(s);
            b.Row(QStringLiteral("2"), sub, QStringLiteral("Ouvrage ") + sub);
            for (int t = 1; t <= tasks; ++t) {
                const QString task = sub + QStringLiteral(".%1").arg(t);
                b.Row(QStringLiteral("3"), task, QStringLiteral("Poste ") + task, QStringLiteral("u"), t);
                for (int i = 1; i <= items; ++i)
                    b.Row(QStringLiteral("4"), task + QStringLiteral(".%1").arg(i),
                          QStringLiteral("Fourniture et pose de l'élément %1 du poste").arg(i), QStringLiteral("m2"),
                          2.5 * i);
            }
        }
    }
    return b;
}

} // namespace testsupport
