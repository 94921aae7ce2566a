/*
 * Fills the field catalogue that the layout and sheet code read by index. The first entries come
 * from a fixed table, the free numeric fields after them from one shared pattern. Names are set
 * first, then captions, then the display defaults, each pass covering both groups, so one call
 * leaves no entry without its values.
 */
#include "quotefile/PassThroughReportGen.h"

#include "core/Localize.h"
#include "quotefile/MinuteFieldCatalogue.h"

namespace PassThroughReportGen {

namespace {

// Defaults of one field, whose row in the table is its catalogue index. Other code relies on those
// numbers: IsTextField in MinuteSheetColumns.cpp names 2, 3 and 18 to 21, which are Description,
// Unit, Supplier, Reference, Familly and UserDefinedField here. Moving a row would give the text
// format to the wrong column.
struct FixedColumn {
    const char* field;
    // French source text, translated when the catalogue is filled.
    const char* caption;
    // Positions 1 to 22 are each given once; the other rows hold 0.
    int16_t position;
    // 2 is left, 3 centred, 4 right, as the sheet's cell formats take it.
    int16_t align;
    const char* format;
    // In twips, like the widths of a layout.
    int16_t width;
    // Decides the lock as well: FieldColumnFormat locks the column of a field where this is false.
    bool white;
    bool choosable;
};

// Entries 0..35; the free numeric fields after them follow one pattern.
constexpr FixedColumn kFixedColumns[FirstFreeMinuteField] = {
    {"TaskIndex", "Index du poste", 0, 3, "General", 3000, false, false},
    {"LineNumber", "N° de ligne", 1, 3, "0000", 2000, false, false},
    {"Description", "Libellé", 2, 2, "General", 10000, true, false},
    {"Unit", "Unité", 3, 3, "General", 2000, true, false},
    {"Quantity", "Qté", 4, 3, "General", 2000, true, true},
    {"PricePerUnit", "Prix unitaire fourniture", 5, 4, "#,##0.00", 3500, true, true},
    {"LocalDouble", "Mon.", 6, 2, "General", 2000, true, false},
    {"SupplyKind", "Type de FO", 7, 2, "General", 3000, true, false},
    {"PriceOff", "Remise (%)", 8, 4, "0.00", 2500, true, true},
    {"CoeffOnPrice", "Coeff négo.", 9, 4, "0.0000", 2000, true, true},
    {"TotalSupply", "Total fourniture", 10, 4, "#,##0.00", 3500, false, true},
    {"TimePerUnit", "Temps unitaire", 11, 4, "#,##0.0000", 3000, true, true},
    {"TimeUnit", "Unité de temps", 12, 3, "General", 3000, false, false},
    {"TimeKind", "Type de MO", 13, 2, "General", 4000, true, false},
    {"CoeffOnTime", "Coeff sur temps", 14, 4, "0.0000", 2000, true, true},
    {"TotalTime", "Temps total (heures)", 15, 4, "#,##0.00", 3000, false, true},
    {"TotalAmountForTime", "Montant total MO", 16, 4, "#,##0.00", 3500, false, true},
    {"TotalCost", "Coût total", 17, 4, "#,##0.00", 3500, false, true},
    {"Supplier", "Fabricant", 18, 2, "General", 4000, true, false},
    {"Reference", "Référence", 19, 2, "General", 4000, true, false},
    {"Familly", "Famille", 20, 2, "General", 4000, true, false},
    {"UserDefinedField", "Champ utilisateur", 21, 2, "General", 4000, true, false},
    {"ArticleDate", "Date de la base", 0, 3, "dd/mm/yy hh:mm:ss", 4000, false, false},
    {"AlterDate", "Date de mise à jour", 0, 3, "dd/mm/yy hh:mm:ss", 4000, false, true},
    {"DatabaseSource", "Base source", 22, 2, "General", 5000, true, true},
    {"FreeField", "Attributs", 0, 3, "General", 3000, false, false},
    {"KSPForSupply", "Coeff vente four.", 0, 4, "0.0000", 2000, false, true},
    {"KSPForTime", "Coeff vente temps", 0, 4, "0.0000", 2000, false, true},
    {"LineSellingPrice", "Prix de vente ligne", 0, 4, "#,##0.00", 3500, false, true},
    {"IndexForWholeMinute", "Index mode toutes minutes", 0, 3, "General", 3000, false, false},
    {"FreeDouble1", "Prix de vente unit. calculé", 0, 4, "#,##0.00", 3500, false, true},
    {"FreeDouble2", "Prix de vente unit. forcé", 0, 4, "#,##0.00", 3500, true, true},
    {"EncodingFreeTextField", "Code texte", 0, 3, "General", 3000, false, false},
    {"EncodingFreeNumField", "Code numérique", 0, 3, "General", 3000, false, false},
    {"FreeUSERTextField", "Commentaire", 0, 2, "General", 10000, true, false},
    {"DataTextString", "Commentaire étendu (!)", 0, 3, "General", 750, true, false},
};

// Pads to two digits: 5 gives "05", 60 gives "60".
QString TwoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

// Captions are stored as translated at the time of the call; a later change of language does not
// reach them until this runs again.
void InitMinuteColumnNames() {
    using Localize::KeepLiteral;
    using Localize::TranslateText;
    auto& c = MinuteFieldCatalogue;
    for (int i = 0; i < FirstFreeMinuteField; ++i)
        c[i].FieldName = KeepLiteral(QString::fromUtf8(kFixedColumns[i].field));
    // The free fields start at index 36, so taking off 35 numbers them from 01; the last, index
    // 95, is FreeUSERNumField60.
    for (int i = FirstFreeMinuteField; i < MinuteFieldCount; ++i)
        c[i].FieldName = KeepLiteral(QStringLiteral("FreeUSERNumField") + TwoDigits(i - 35));
    for (int i = 0; i < FirstFreeMinuteField; ++i)
        c[i].Caption = TranslateText(QString::fromUtf8(kFixedColumns[i].caption));
    // Only the stem is translated and the number added afterwards, so one translation serves all
    // the free fields.
    for (int i = FirstFreeMinuteField; i < MinuteFieldCount; ++i)
        c[i].Caption = TranslateText(QStringLiteral("Champ libre N°")) + TwoDigits(i - 35);
    for (int i = 0; i < MinuteFieldCount; ++i) {
        const bool fixed = i < FirstFreeMinuteField;
        // A free field has no row in the table, so the index is tested before each read. Index 40,
        // for instance, gets position 0, width 3500, format "#,##0.00", right alignment, a white
        // background and a choosable format.
        c[i].PositionOfField = fixed ? kFixedColumns[i].position : int16_t(0);
        c[i].Width = fixed ? kFixedColumns[i].width : int16_t(3500);
        c[i].NumberFormat =
            KeepLiteral(fixed ? QString::fromUtf8(kFixedColumns[i].format) : QStringLiteral("#,##0.00"));
        c[i].HAlign = fixed ? kFixedColumns[i].align : int16_t(4);
        c[i].WhiteBackground = fixed ? kFixedColumns[i].white : true;
        c[i].NumberFormatChoosable = fixed ? kFixedColumns[i].choosable : true;
    }
}

} // namespace PassThroughReportGen
