#include "QuoteFileFixture.h"

#include "quotefile/MinuteFieldCatalogue.h"
#include "quotefile/PassThroughReportGen.h"

namespace {

struct Column {
    const char* field;
    const char* caption;
    int position;
    int align;
    const char* format;
    int width;
    bool white;
    bool choosable;
};

// The fixed entries as the build-up sheets know them.
const Column kColumns[] = {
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

class MinuteFieldCatalogueTest : public QuoteFileTest {};

TEST_F(MinuteFieldCatalogueTest, AllNinetySixEntries) {
    MinuteFieldCatalogue = {};
    PassThroughReportGen::InitMinuteColumnNames();
    for (int i = 0; i < 96; ++i) {
        Column c = i < 36 ? kColumns[i] : Column{nullptr, nullptr, 0, 4, "#,##0.00", 3500, true, true};
        const QString two = QStringLiteral("%1").arg(i - 35, 2, 10, QLatin1Char('0'));
        const QString field = i < 36 ? QString::fromUtf8(c.field) : QStringLiteral("FreeUSERNumField") + two;
        const QString caption =
            i < 36 ? QString::fromUtf8(c.caption) : QStringLiteral("Champ libre N°") + two;
        const MinuteFieldTemplate& e = MinuteFieldCatalogue[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(e.FieldName, field);
        EXPECT_EQ(e.Caption, caption);
        EXPECT_EQ(e.PositionOfField, c.position);
        EXPECT_EQ(e.HAlign, c.align);
        EXPECT_EQ(e.NumberFormat, QString::fromUtf8(c.format));
        EXPECT_EQ(e.Width, c.width);
        EXPECT_EQ(e.WhiteBackground, c.white);
        EXPECT_EQ(e.NumberFormatChoosable, c.choosable);
    }
    EXPECT_EQ(MinuteFieldCatalogue[95].Caption, QStringLiteral("Champ libre N°60"));
    EXPECT_EQ(MinuteFieldCatalogue[36].FieldName, QStringLiteral("FreeUSERNumField01"));
}

TEST_F(MinuteFieldCatalogueTest, EntryIBelongsToFieldIOfTheBuildUpTable) {
    PassThroughReportGen::InitMinuteColumnNames();
    auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(CreateQuotation(), false, true);
    auto t = d->TableDefs()["Minute"];
    ASSERT_EQ(t->Fields().Count(), MinuteFieldCount);
    for (int i = 0; i < MinuteFieldCount; ++i)
        EXPECT_EQ(MinuteFieldCatalogue[i].FieldName, t->Fields()[i].Name()) << i;
}

} // namespace
