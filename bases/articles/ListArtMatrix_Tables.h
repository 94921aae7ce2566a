#pragma once
// The fixed tables of the article window, shared by its source files: the grid's columns, the
// five sort keys with their indexes, and the cell readers.
#include "core/Globals.h"
#include "core/Localize.h"

#include <QString>
#include <QVariant>
#include <array>
#include <utility>
#include <vector>

namespace ListArtMatrixTables {

// A text of the window in the user's language.
inline QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// The line break of the window's messages.
inline const QString kCrLf = QStringLiteral("\r\n");

// The decimal separator the user types, "." when the settings give none.
inline QString Separator() {
    return DecimalSeparator.isEmpty() ? QStringLiteral(".") : DecimalSeparator;
}

// A missing text shows as an empty cell, a missing number as 0.
inline QString TextOf(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}
inline double NumberOf(const QVariant& v) {
    return v.isNull() ? 0.0 : v.toDouble();
}

// Headings of columns 1 to 16; 15 and 16 depend on the kind of base and are chosen at load.
inline constexpr std::array<const char*, 16> kColumnHeadings = {
    "Quantité",   "Libellé",     "Référence",      "Famille", "Champ utilisateur", "Fabricant",
    "Unité",      "Prix public", "Monnaie",        "Type FO", "Remise",            "Temps unitaire",
    "Type MO",    "Prix vente forcé", "",          ""};

// Key k is field k of `Articles`, shown in column k + 2.
inline constexpr std::array<const char*, 5> kKeyFields = {"Description", "Reference", "Familly",
                                                          "UserDefinedField", "Supplier"};
inline constexpr std::array<const char*, 5> kSortIndexes = {
    "IndexOnDescription", "IndexOnReference", "IndexOnFamilly", "IndexOnUserDefinedKey", "IndexOnSupplier"};
// The key fields of each index, in the index's own order.
inline constexpr std::array<std::array<int, 5>, 5> kIndexFields = {{
    {0, 1, 4, 2, 3},
    {1, 0, 4, 2, 3},
    {2, 0, 1, 4, 3},
    {3, 0, 1, 4, 2},
    {4, 0, 1, 2, 3},
}};
inline constexpr std::array<const char*, 5> kKeyButtonCaptions = {"Libellé", "Référence", "Famille",
                                                                  "Champ util.", "Fabricant"};
inline constexpr std::array<const char*, 5> kNoMatchTails = {
    " pour le champ Description. Tous les articles vont être affichés.",
    " pour le champ Référence. Tous les articles vont être affichés.",
    " pour le champ Famille. Tous les articles vont être affichés.",
    " pour le champ défini par l'utilisateur. Tous les articles vont être affichés.",
    " pour le champ Fabricant. Tous les articles vont être affichés."};

// Columns of the edit layout that the user's rights keep from being written.
inline std::vector<int> ReadOnlyColumns(const QString& rights, bool virtualBase) {
    auto range = [](std::vector<int> v, int from, int to) {
        for (int c = from; c <= to; ++c)
            v.push_back(c);
        return v;
    };
    if (rights == QLatin1String("RO"))
        return range({}, 2, 16);
    if (rights == QLatin1String("RWEP"))
        return virtualBase ? range(range({}, 2, 11), 14, 14) : range(range(range({}, 2, 9), 11, 11), 14, 16);
    if (rights == QLatin1String("RW") && virtualBase)
        return range(range({}, 3, 9), 11, 11);
    return {};
}

// Number formats of the edit layout's columns.
inline std::vector<std::pair<int, const char*>> NumberFormats(bool virtualBase) {
    std::vector<std::pair<int, const char*>> formats = {
        {8, "0.000"}, {10, "00"}, {11, "0.00"}, {12, "0.0000"}, {13, "00"}, {14, "0.000"}};
    if (virtualBase) {
        formats.emplace_back(15, "00");
        formats.emplace_back(16, "General");
    } else {
        formats.emplace_back(15, "0.000");
        formats.emplace_back(16, "0.0000");
    }
    return formats;
}

// Windows virtual-key codes of the window's key interface.
inline constexpr int kVkBack = 8;
inline constexpr int kVkReturn = 13;
inline constexpr int kVkShift = 16;
inline constexpr int kVkControl = 17;
inline constexpr int kVkEscape = 27;
inline constexpr int kVkSpace = 32;
inline constexpr int kVkPageUp = 33;
inline constexpr int kVkPageDown = 34;
inline constexpr int kVkEnd = 35;
inline constexpr int kVkHome = 36;
inline constexpr int kVkLeft = 37;
inline constexpr int kVkUp = 38;
inline constexpr int kVkRight = 39;
inline constexpr int kVkDown = 40;
inline constexpr int kVkDelete = 46;
inline constexpr int kVkDecimal = 110;
inline constexpr int kVkF1 = 112;
inline constexpr int kVkF7 = 118;
inline constexpr int kVkF8 = 119;
inline constexpr int kVkF9 = 120;
inline constexpr int kVkF11 = 122;
inline constexpr int kVkComma = 188;
inline constexpr int kVkPeriod = 190;

} // namespace ListArtMatrixTables
