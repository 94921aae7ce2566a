/*
 * Translates between the texts of workbook cells and the values the program works with. Filter
 * letters and row markers are read into enums, with a default for text that matches nothing, and a
 * list entry is turned into a defined name with the cell it refers to. No state is kept between
 * calls.
 */
#include "quotewin/environment/EnvironCellMap.h"

#include "core/Localize.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/SheetTypes.h"

namespace EnvironCellMap {

RowFilter RowFilterOf(const QString& text) {
    const QString letter = basic::Trim(text).toUpper();
    if (letter == QLatin1String("V"))
        return RowFilter::Valued;
    if (letter == QLatin1String("L"))
        return RowFilter::Labelled;
    // "A", an empty cell and unknown text all end here, so what RowFilterLetter writes reads back
    // as the same filter.
    return RowFilter::All;
}

QString RowFilterLetter(RowFilter filter) {
    switch (filter) {
    case RowFilter::Valued:
        return QStringLiteral("V");
    case RowFilter::Labelled:
        return QStringLiteral("L");
    case RowFilter::All:
        break;
    }
    return QStringLiteral("A");
}

RowMarker RowMarkerOf(const QString& text) {
    const QString marker = basic::Trim(text);
    const auto is = [&](const char* m) { return marker.compare(QLatin1String(m), Qt::CaseInsensitive) == 0; };
    if (is("{SCANROWS}"))
        return RowMarker::ScanRows;
    if (is("{HIDEROW}"))
        return RowMarker::HideRow;
    if (is("{SHOWROW}"))
        return RowMarker::ShowRow;
    return RowMarker::None;
}

QString SafeName(const QString& entry) {
    QString name = basic::Trim(entry);
    // Replacement is one for one, so different entries can share a name: "a+b" and "a%b" both give
    // "APB".
    for (QChar& c : name) {
        switch (c.unicode()) {
        case u' ':
            c = u'_';
            break;
        case u'+':
        case u'%':
            c = u'P';
            break;
        case u'-':
        case u'*':
            c = u'M';
            break;
        case u'/':
        case u'\\':
            c = u'D';
            break;
        case u'!':
        case u'?':
            c = u'I';
            break;
        case u'&':
            c = u'E';
            break;
        default:
            break;
        }
    }
    return name.toUpper();
}

ListName ListEntryName(const NamePrefix& prefix, const QString& entry, int row) {
    // With MakerNames, the entry "ab-1" on row 7 adds "ABM1" to the prefix and refers to column 4
    // of row 7.
    return {Localize::KeepLiteral(QString::fromUtf8(prefix.prefix)) + SafeName(entry),
            sheet::CellReference(row, prefix.column, true, QString::fromUtf8(prefix.sheetName))};
}

} // namespace EnvironCellMap
