/*
 * Turns a format description into a Layout and renders rows with it. Parse reads the separator in
 * a first pass and the fields in a second, so the separator line may stand anywhere among them.
 * Line then pulls the cells of one row through the two RowSource callbacks and joins them in field
 * order, padded to fixed widths or divided by the separator. Write stores the finished lines, and
 * the two message functions word the errors for whoever calls Read or Write.
 */
#include "management/OrderFormat.h"

#include "core/Localize.h"
#include "platform/basic/Format.h"
#include "platform/basic/Strings.h"
#include "platform/fs/TextFile.h"

#include <QLocale>
#include <cmath>

namespace OrderFormat {

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

constexpr int kMostFields = 101;
constexpr int kDefaultLength = 100;

// The fields of the build-up lines the names stand for.
enum BuildUpField {
    kDescription = 2, kUnit = 3, kQuantity = 4, kTotalSupply = 10, kTotalTime = 15, kSupplier = 18,
    kReference = 19, kFamilly = 20, kUserDefinedField = 21, kDatabaseSource = 24
};

bool Recognise(const QString& name, Field& field) {
    struct Known {
        const char* name;
        Kind kind;
        int field;
    };
    static const Known known[] = {{"Description", Kind::Text, kDescription},
                                  {"Unit", Kind::Text, kUnit},
                                  {"Quantity", Kind::Quantity, kQuantity},
                                  {"PricePerUnit", Kind::PerUnit, kTotalSupply},
                                  {"TimePerUnit", Kind::PerUnit, kTotalTime},
                                  {"Manufacturer", Kind::Text, kSupplier},
                                  {"Reference", Kind::Text, kReference},
                                  {"Family", Kind::Text, kFamilly},
                                  {"UserDefinedField", Kind::Text, kUserDefinedField},
                                  {"SourceDatabase", Kind::Text, kDatabaseSource}};
    // Upper and lower case are equal here, but the rest of the name must match in full.
    // PricePerUnit, for instance, yields field 10 with divisor 4, the quantity. The length is left
    // to Parse, and an unknown name leaves `field` untouched.
    for (const Known& k : known) {
        if (name.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0) {
            field.kind = k.kind;
            field.field = k.field;
            field.divisor = k.kind == Kind::PerUnit ? kQuantity : 0;
            return true;
        }
    }
    return false;
}

// The number of a length text, rounded; anything but a number alone gives the default.
int LengthOf(const QString& text) {
    const QString t = basic::Trim(text);
    bool ok = false;
    double v = QLocale::c().toDouble(t, &ok);
    if (!ok)
        v = QLocale(QLocale::French).toDouble(t, &ok);
    // Negative lengths and those above 1e6 fall back to 100 as well, which also keeps the
    // conversion to int in range. Zero is accepted and cuts the value to nothing.
    if (!ok || !std::isfinite(v) || v < 0 || v > 1e6)
        return kDefaultLength;
    return int(std::nearbyint(v));
}

QString NumberText(double v) {
    return basic::Format(QVariant(v), QStringLiteral("0.000"));
}

} // namespace

Layout Parse(const QStringList& lines) {
    Layout layout;
    for (const QString& line : lines) {
        const QString upper = basic::Trim(line).toUpper();
        if (!upper.startsWith(QLatin1String("SEPARATOR")))
            continue;
        // SEPARATOR has 9 letters, so index 9 is the character right behind it: "SEPARATOR;" gives
        // a semicolon. The bare word, or a blank behind it, selects fixed widths and cancels an
        // earlier separator line.
        const QChar c = upper.size() > 9 ? upper.at(9) : QChar(u' ');
        layout.hasSeparator = c != u' ';
        layout.separator = layout.hasSeparator ? c : QChar();
    }
    for (const QString& line : lines) {
        if (int(layout.fields.size()) >= kMostFields)
            break;
        if (line.left(3).compare(QLatin1String("REM"), Qt::CaseInsensitive) == 0)
            continue;
        if (basic::Trim(line).isEmpty())
            continue;
        const int semicolon = line.indexOf(QLatin1Char(';'));
        // A line without a semicolon, or with nothing before it, names no field. Separator lines
        // that hold one get past this test and drop out at Recognise.
        if (semicolon <= 0)
            continue;
        Field field;
        if (!Recognise(basic::Trim(line.left(semicolon)), field))
            continue;
        field.length = LengthOf(line.mid(semicolon + 1, 20));
        layout.fields.push_back(field);
    }
    return layout;
}

Layout Read(const QString& windowsPath) {
    return Parse(fs::ReadTextLines(windowsPath));
}

QString Line(const Layout& layout, const RowSource& row) {
    QString line;
    for (const Field& f : layout.fields) {
        QString value;
        switch (f.kind) {
        case Kind::Text:
            value = basic::Trim(row.text(f.field)).toUpper();
            break;
        case Kind::Quantity:
            value = NumberText(row.number(f.field));
            break;
        case Kind::PerUnit: {
            // A total of 30 for a quantity of 4 gives 7.5 per unit, written with three decimals.
            const double quantity = row.number(f.divisor);
            // A quantity typed 0 in the preview has no unit value.
            value = NumberText(quantity == 0 ? 0.0 : row.number(f.field) / quantity);
            break;
        }
        }
        if (value.size() > f.length)
            value = value.left(f.length);
        // Fixed width: the value was cut to the length above and is now filled up to it with
        // blanks, so the next field starts at the same column in all rows.
        if (!layout.hasSeparator) {
            line += value.leftJustified(f.length, u' ');
            continue;
        }
        // The separator goes in front of a value once the line holds something. A, empty, C with a
        // semicolon becomes "A;", then "A;;C", so an empty middle field keeps its place.
        if (!basic::Trim(line).isEmpty())
            line = basic::Trim(line) + layout.separator;
        line += value;
    }
    return layout.hasSeparator ? basic::Trim(line) : line;
}

void Write(const QString& windowsPath, const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    fs::WriteAllBytesAtomic(windowsPath, fs::EncodeText(text, fs::TextEncoding::Cp1252));
}

QString ReadErrorMessage(int number, const QString& description) {
    return T("Erreur durant la lecture du fichier contenant la description du format !") + QStringLiteral("\r\r") +
           T("Erreur N°") + basic::Format(QVariant(number), QStringLiteral("000000")) + QStringLiteral("\r") +
           description;
}

QString WriteErrorMessage(int number, const QString& description) {
    // The number is padded to six digits: 53 shows as 000053.
    return T("Erreur durant l'écriture du fichier de données ASCII !") + QStringLiteral("\r\r") + T("Erreur N°") +
           basic::Format(QVariant(number), QStringLiteral("000000")) + QStringLiteral("\r") + description;
}

} // namespace OrderFormat
