/*
 * Exercises the options of a quotation by label: numbers in one table, texts in another, and the
 * catalogue that describes both. The fixture tests work on a newly created file open in slot 0,
 * which the functions without a database argument find as the current quotation. One test compares
 * the catalogue's labels with the rows of a new file. The last two need no file and follow a
 * stored value as it is read, first through conversion to its kind, then through the correction of
 * its entry.
 */
#include "QuoteFileFixture.h"

#include "quotefile/ForMainOnly_Options.h"
#include "quotefile/QuotationOptionCatalogue.h"

namespace {

using namespace ForMainOnly;
namespace cat = QuotationOptionCatalogue;

class QuotationOptionsTest : public QuoteFileTest {
protected:
    void SetUp() override { OpenInSlot(CreateQuotation()); }
    // Opens a new recordset at each call, so the count takes in rows added since the previous one.
    int OptionRows() { return window.minute->OpenRecordset("OptionsTable")->RecordCount(); }
};

// Labels match whatever their case, for reading and for writing. A label without a row reads as
// zero, so zero alone does not tell a stored value from an absent one.
TEST_F(QuotationOptionsTest, GetAndSetOnTheCurrentQuotation) {
    EXPECT_EQ(GetQuotationOption("VersionIdentifier"), 603.0);
    EXPECT_EQ(GetQuotationOption("versionidentifier"), 603.0);
    EXPECT_EQ(GetQuotationOption("Gen_Header_Color"), 0.0);

    // The option read as zero above because it had no row: the first write adds one, and the
    // second, spelt in capitals, must change that same row.
    const int before = OptionRows();
    SetQuotationOption("Gen_Header_Color", 255);
    EXPECT_EQ(OptionRows(), before + 1);
    SetQuotationOption("GEN_HEADER_COLOR", 65280);
    EXPECT_EQ(OptionRows(), before + 1);
    EXPECT_EQ(GetQuotationOption("Gen_Header_Color"), 65280.0);

    // Compared without tolerance: a value passed through single precision on its way would not
    // come back as 19.6.
    SetQuotationOption("TVA_Double", 19.6);
    EXPECT_EQ(GetQuotationOption("TVA_Double"), 19.6);
    SetQuotationOption("TVA_Double", 5.5);
    EXPECT_EQ(GetQuotationOption("tva_double"), 5.5);
}

// A numeric label may have 40 characters. One of 41 is dropped without an error, and a read that
// finds no open quotation gives zero.
TEST_F(QuotationOptionsTest, TooLongLabelsAndMissingQuotationsStoreNothing) {
    const QString label41(41, QLatin1Char('L'));
    const int before = OptionRows();
    SetQuotationOption(label41, 7);
    EXPECT_EQ(OptionRows(), before);
    EXPECT_EQ(GetQuotationOption(label41), 0.0);
    EXPECT_EQ(GetQuotationOption(""), 0.0);

    const QString label40(40, QLatin1Char('L'));
    SetQuotationOption(label40, 7);
    EXPECT_EQ(GetQuotationOption(label40), 7.0);

    // The slot is still in use but its database is closed, so the read must give zero and the
    // write must not throw.
    window.minute->Close();
    EXPECT_EQ(GetQuotationOption("VersionIdentifier"), 0.0);
    SetQuotationOption("VersionIdentifier", 1); // silent
    // Now the slot itself counts as free, the other way of having no current quotation.
    ForMainOnly::Slot(0).QuotationSlotInUse = false;
    EXPECT_EQ(GetQuotationOption("VersionIdentifier"), 0.0);
}

// The last write has no expectation after it: the test passes only if the call returns without
// throwing.
TEST_F(QuotationOptionsTest, ATableMissingReadsAsZero) {
    window.minute->TableDefs().Delete("OptionsTable");
    EXPECT_EQ(GetQuotationOption("VersionIdentifier"), 0.0);
    SetQuotationOption("VersionIdentifier", 603);
}

// Unlike a number, a text option tells an absent row, which gives no value, from a stored empty
// string.
TEST_F(QuotationOptionsTest, TextOptions) {
    db::Database& d = *window.minute;
    EXPECT_EQ(GetQuotationTextOption(d, "masterMONEYin"), std::optional<QString>("EUR"));
    EXPECT_EQ(GetQuotationTextOption(d, "Full_Name_In_Cache"), std::nullopt);
    SetQuotationTextOption(d, "Full_Name_In_Cache", "C:\\DEVIS\\A.DEV");
    SetQuotationTextOption(d, "full_name_in_cache", "");
    EXPECT_EQ(GetQuotationTextOption(d, "Full_Name_In_Cache"), std::optional<QString>(""));

    // A text of 250 characters fits and one of 251 raises an error, leaving the former text in
    // place.
    const QString longest(250, QLatin1Char('x'));
    SetQuotationTextOption(d, "TVA_Euro_String", longest);
    EXPECT_EQ(GetQuotationTextOption(d, "TVA_Euro_String"), longest);
    EXPECT_EQ(ErrorOf([&] { SetQuotationTextOption(d, "TVA_Euro_String", longest + "y"); }),
              db::err::FieldTooSmall);
    EXPECT_EQ(GetQuotationTextOption(d, "TVA_Euro_String"), longest);
    // A label of 41 characters raises an error here, whereas the numeric setter ignores it.
    EXPECT_EQ(ErrorOf([&] { SetQuotationTextOption(d, QString(41, 'L'), "v"); }), db::err::FieldTooSmall);
    // A row left behind by a refused write, or a second row for the label respelt in lower case,
    // would raise this total.
    EXPECT_EQ(d.OpenRecordset("OptionsTextTable")->RecordCount(), 15);
}

// Takes each catalogued value to the table its entry names and compares it with what a new file
// reads, one label at a time for families.
TEST_F(QuotationOptionsTest, CatalogueAgreesWithTheRowsOfANewFile) {
    db::Database& d = *window.minute;
    int numeric = 0, texts = 0;
    for (const auto& e : cat::Entries()) {
        // Without a value for new files there is nothing to compare.
        if (!e.newFileValue)
            continue;
        for (const QString& label : cat::Labels(e)) {
            SCOPED_TRACE(label.toStdString());
            if (e.textTable) {
                ++texts;
                EXPECT_EQ(GetQuotationTextOption(d, label), e.newFileValue->toString());
            } else {
                ++numeric;
                EXPECT_EQ(GetQuotationOptionIn(d, label), e.newFileValue->toDouble());
            }
        }
    }
    // The totals count labels, not entries, and keep the loop from passing because it compared too
    // little.
    EXPECT_EQ(numeric, 251);
    EXPECT_EQ(texts, 13);
    // And every row of a new file is catalogued.
    auto rs = d.OpenRecordset("OptionsTable");
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
        EXPECT_NE(cat::Find(rs->Fields("OptionLabel").asText()), nullptr)
            << rs->Fields("OptionLabel").asText().toStdString();
}

// A family is found through the label of one member, whose number must have the family's width and
// lie within its count. KForTime07 leads to KForTime while KForTime7 finds nothing, and the 25
// bookmarks end at 24 because they start at zero.
TEST(QuotationOptionCatalogueTest, LabelsFamiliesAndLookUp) {
    const auto* k = cat::Find("KForTime07");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->label, "KForTime");
    EXPECT_EQ(cat::Labels(*k).front(), "KForTime00");
    EXPECT_EQ(cat::Labels(*k).back(), "KForTime99");
    EXPECT_EQ(cat::Find("KForTime7"), nullptr);
    EXPECT_EQ(cat::Find("Shared_SizeLevel_8"), nullptr);
    ASSERT_NE(cat::Find("shared_sizelevel_3"), nullptr);
    EXPECT_EQ(cat::Find("Bookmark24")->familyCount, 25);
    EXPECT_EQ(cat::Find("Bookmark25"), nullptr);
    ASSERT_NE(cat::Find("ThirdEnvir_Word"), nullptr);
    EXPECT_TRUE(cat::Find("MasterMoneyIn")->textTable);
    EXPECT_FALSE(cat::Find("VersionIdentifier")->readByLoad);
    // Entries with a positive number must come in the order 1, 2, 3 and so on up to 78. The others
    // may stand anywhere between them.
    int numbered = 0;
    for (const auto& e : cat::Entries())
        if (e.number > 0) {
            EXPECT_EQ(e.number, ++numbered);
        }
    EXPECT_EQ(numbered, 78);
}

TEST(QuotationOptionCatalogueTest, ConversionAndLoadCorrections) {
    using K = cat::OptionKind;
    // A number beyond the kind's range, or a null, gives no value rather than a wrapped one: 40000
    // exceeds 32767 and 3e9 exceeds 2147483647.
    EXPECT_EQ(cat::Convert(K::Int16, 40000.0), std::nullopt);
    EXPECT_EQ(cat::Convert(K::Int16, QVariant()), std::nullopt);
    // Halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4.
    EXPECT_EQ(cat::Convert(K::Int16, 2.5)->toInt(), 2);
    EXPECT_EQ(cat::Convert(K::Int16, 3.5)->toInt(), 4);
    EXPECT_EQ(cat::Convert(K::Int32, 3e9), std::nullopt);
    EXPECT_EQ(cat::Convert(K::Bool, -1.0)->toBool(), true);
    EXPECT_EQ(cat::Convert(K::Real, 19.6)->toDouble(), 19.6);

    // Pairs of a stored number and what loading makes of it, taken at the edges of the accepted
    // ranges. Shared_SizeLevel_3 keeps 4 and 24 but turns 3 and 25 into 8; Free_Bottom_Lines keeps
    // 110 and turns 111 into 0. The same number can fare differently by label: 7 stays for
    // NOMKeyTwo and becomes 0 for NOMKeyOne.
    const struct {
        const char* label;
        double stored;
        double loaded;
    } cases[] = {{"NOMGroupTheRows", -1, 1},
                 {"Shared_SizeLevel_3", 3, 8},
                 {"Shared_SizeLevel_3", 25, 8},
                 {"Shared_SizeLevel_3", 4, 4},
                 {"Shared_SizeLevel_3", 24, 24},
                 {"NOMKeyTwo", 7, 7},
                 {"NOMKeyOne", 7, 0},
                 {"Shared_NbDecQty", 0, 0},
                 {"Shared_NbDecQty", 5, 0},
                 {"Shared_AlignThePrices", 0, 2},
                 {"Shared_AlignTheQuantity", 0, 3},
                 {"Arrondi_Word", 0, 1},
                 {"Gen_Header_Color", 0, 16776960},
                 {"Forced_Cells_Color", 0, 65535},
                 {"UnForced_Cells_Color", 0, 12648447},
                 {"Free_Bottom_Lines", 111, 0},
                 {"Free_Bottom_Lines", 110, 110},
                 {"Write_The_PVs", 3, 0},
                 {"Write_The_PVs", 2, 2},
                 {"Shared_RQtyInBord", 8, 3},
                 {"Surlined_PV_Lines", 6, 6}};
    for (const auto& c : cases) {
        const auto* e = cat::Find(c.label);
        ASSERT_NE(e, nullptr) << c.label;
        const auto v = cat::Convert(e->kind, c.stored);
        ASSERT_TRUE(v) << c.label;
        // Read back as a double so that entries of different kinds share one comparison.
        EXPECT_EQ(cat::Correct(*e, *v).toDouble(), c.loaded) << c.label << " " << c.stored;
    }
    // A font name loses its outer spaces, and one left empty by that becomes Arial. Other texts,
    // such as TVA_Euro_String, keep their spaces.
    const auto* font = cat::Find("Shared_FontLevel_2");
    EXPECT_EQ(cat::Correct(*font, QStringLiteral("  ")).toString(), "Arial");
    EXPECT_EQ(cat::Correct(*font, QStringLiteral(" Verdana ")).toString(), "Verdana");
    EXPECT_EQ(cat::Correct(*cat::Find("TVA_Euro_String"), QStringLiteral(" 1 0 ")).toString(), " 1 0 ");
}

} // namespace
