// The quotation's names in the report books, and the report window's copy of the build-up layout
// with the attributes of build-up rows.
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/db/Database.h"
#include "platform/db/DBEngine.h"
#include "platform/sheet/Workbook.h"
#include "printing/ReportHandOver.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ReportGen.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

#include <gtest/gtest.h>

namespace {

// Checks the text constants that a quotation's management rows leave as defined names in the
// report and template books, then the window's working copy of the handed-over layout, then the
// fills and fonts that flag strings give to report rows. The name tests write rows into a freshly
// built quotation database, call the code that defines the names and read the definitions back
// from both books. The layout and row tests need no database: they fill program globals or a
// window's own tables, call the window or its row function and compare what comes out. Program
// globals outlive a test, so the fixtures set the ones they depend on.
const QStringList Names = {"GES_Num_Client",     "GES_Num_Devis",     "GES_Libelle_Devis", "GES_Societe_Client",
                           "GES_Nom_Contact",    "GES_Tel_Client",    "GES_Fax_Client",    "GES_Email_Client",
                           "GES_Adresse_Client", "GES_ZipCode_Client", "GES_Ville_Client", "GES_Revision_Devis",
                           "GES_Num_Révision",   "GES_Nom_Chiffreur", "GES_Numéro_AQ",     "GES_Nom_Chargé_affaire",
                           "GES_Monnaie"};

// Each test gets its own database and two blank books, because GoogleTest constructs a new fixture
// object per test. Tests add the rows they need, then pass the open database with both books to
// the code under test.
class ReportGenNamesTest : public ::testing::Test {
public:
    void SetUp() override {
        testsupport::ResetProgramState();
        path_ = testsupport::TestQuotationFolder + QStringLiteral("Noms.DEV");
        testsupport::BuildQuotation(path_, testsupport::RealisticContent({1, 2, 2}));
        db_ = TheWorkspace->OpenDatabase(path_);
        // Both management tables are emptied so that a test sees just the rows it adds itself; the
        // test of missing rows depends on this.
        db_->Execute(QStringLiteral("DELETE FROM ManagementQuotationTable"));
        db_->Execute(QStringLiteral("DELETE FROM ManagementVersionTable"));
    }
    void TearDown() override { db_->Close(); }
    // The quotation number is stored with a blank on either side, and the tests expect it back
    // trimmed as D-2026-07. The state is a QVariant so that a test can store a null instead of a
    // number.
    void AddQuotation(const QString& address, const QVariant& state, const QString& client = QStringLiteral("C042")) {
        db_->Execute(QStringLiteral("INSERT INTO ManagementQuotationTable (\"QUO-ClientNumber\", \"QUO-QuotationNumber\", "
                                    "\"QUO-Title\", \"QUO-Address\", \"QUO-StoredState\") VALUES (?, ?, ?, ?, ?)"),
                     {client, QStringLiteral(" D-2026-07 "), QStringLiteral("Salle des fêtes"), address, state});
    }
    // The version number and the quality number come back padded to four digits: 12 reads 0012 and
    // "35" reads 0035.
    void AddVersion(int number, const QString& who, const QString& quality) {
        db_->Execute(QStringLiteral("INSERT INTO ManagementVersionTable (\"VS-VersionNumber\", \"VS-WhoQuoteString\", "
                                    "\"VS-QualityNumber\", \"VS-Currency\") VALUES (?, ?, ?, ?)"),
                     {number, who, quality, QStringLiteral("EUR")});
    }
    // The text constant of a name in a book.
    static QString Value(const sheet::Workbook& book, const QString& name) {
        // An absent name gives a marker instead of an empty text, so a comparison with an empty
        // string proves that the name exists and is blank.
        if (!book.DefinedNames().HasName(name))
            return QStringLiteral("<undefined>");
        const QString definition = book.DefinedNames().DefinedName(name);
        // A definition is a quoted formula constant: the outer quotes are cut off and doubled
        // inner quotes become single again. The definition "Dupont ""fils""" therefore reads
        // Dupont "fils".
        return definition.mid(1, definition.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    }

    QString path_;
    db::DatabasePtr db_;
    sheet::Workbook report_;
    sheet::Workbook template_;
};

// Only the bars separate the parts, not blanks: with a single bar, "67000 Strasbourg" goes whole
// into the postcode and the city stays empty. The cases share the same books, so a shorter address
// also has to blank what the case before it left: the third one must clear that postcode.
TEST_F(ReportGenNamesTest, TheAddressIsSplitAtItsBars) {
    struct Case {
        const char* address;
        const char* street;
        const char* zip;
        const char* city;
    };
    const Case cases[] = {{"12 rue Haute|67000|Strasbourg", "12 rue Haute", "67000", "Strasbourg"},
                          {"12 rue Haute|67000 Strasbourg", "12 rue Haute", "67000 Strasbourg", ""},
                          {"12 rue Haute", "12 rue Haute", "", ""}};
    for (const Case& c : cases) {
        // The previous case's row is removed first, so that the table holds one quotation and
        // there is no doubt which address is read.
        db_->Execute(QStringLiteral("DELETE FROM ManagementQuotationTable"));
        AddQuotation(QString::fromUtf8(c.address), 3);
        Wendrix::DefineManagementNames(db_.get(), report_, template_);
        for (sheet::Workbook* book : {&report_, &template_}) {
            EXPECT_EQ(Value(*book, QStringLiteral("GES_Adresse_Client")), QString::fromUtf8(c.street)) << c.address;
            EXPECT_EQ(Value(*book, QStringLiteral("GES_ZipCode_Client")), QString::fromUtf8(c.zip)) << c.address;
            EXPECT_EQ(Value(*book, QStringLiteral("GES_Ville_Client")), QString::fromUtf8(c.city)) << c.address;
        }
    }
    // These values come from the last case's row, whose stored state 3 gives the letter C.
    EXPECT_EQ(Value(report_, QStringLiteral("GES_Num_Devis")), QStringLiteral("D-2026-07"));
    EXPECT_EQ(Value(report_, QStringLiteral("GES_Revision_Devis")), QStringLiteral("C"));
}

// The letters count like spreadsheet columns: 27 is 26 + 1, so AA; 53 is 2 × 26 + 1, so BA; 650 is
// 24 × 26 + 26, so XZ. The next state, 651, gives the closed mark instead of letters, while 0,
// negative and null states fall back to A.
TEST_F(ReportGenNamesTest, RevisionLettersFollowTheStoredState) {
    const std::pair<int, const char*> cases[] = {{0, "A"},  {1, "A"},   {2, "B"},    {26, "Z"},      {27, "AA"},
                                                 {53, "BA"}, {650, "XZ"}, {651, "CLOTURE"}, {-4, "A"}};
    for (const auto& [state, letters] : cases)
        EXPECT_EQ(Wendrix::RevisionLetters(state), QString::fromLatin1(letters)) << state;
    AddQuotation(QStringLiteral("x"), QVariant());
    Wendrix::DefineManagementNames(db_.get(), report_, template_);
    EXPECT_EQ(Value(report_, QStringLiteral("GES_Revision_Devis")), QStringLiteral("A"));
}

// Row 12 is both the last inserted and the highest version number, and nothing of row 1 may show
// through. The estimator's name is stored with blanks around it and is expected trimmed.
TEST_F(ReportGenNamesTest, VersionNamesComeFromTheLastVersionRow) {
    AddQuotation(QStringLiteral("x"), 1, QStringLiteral("Dupont \"fils\""));
    AddVersion(1, QStringLiteral("Martin"), QStringLiteral("7"));
    AddVersion(12, QStringLiteral(" Durand "), QStringLiteral("35"));
    Wendrix::DefineManagementNames(db_.get(), report_, template_);
    EXPECT_EQ(Value(report_, QStringLiteral("GES_Num_Révision")), QStringLiteral("0012"));
    EXPECT_EQ(Value(report_, QStringLiteral("GES_Numéro_AQ")), QStringLiteral("0035"));
    EXPECT_EQ(Value(report_, QStringLiteral("GES_Nom_Chiffreur")), QStringLiteral("Durand"));
    EXPECT_EQ(Value(template_, QStringLiteral("GES_Monnaie")), QStringLiteral("EUR"));
    // A value holding a double quote is defined too.
    EXPECT_EQ(Value(template_, QStringLiteral("GES_Num_Client")), QStringLiteral("Dupont \"fils\""));
}

// Without rows the names must still be defined, as empty texts, in both books, so that a formula
// using one finds a name to refer to.
TEST_F(ReportGenNamesTest, MissingRowsGiveEmptyNames) {
    Wendrix::DefineManagementNames(db_.get(), report_, template_);
    for (const QString& name : Names) {
        EXPECT_EQ(Value(report_, name), QString()) << name.toStdString();
        EXPECT_EQ(Value(template_, name), QString()) << name.toStdString();
    }
    AddQuotation(QStringLiteral("1 place|75001|Paris"), 2);
    Wendrix::DefineManagementNames(db_.get(), report_, template_);
    // The positions refer to the order of the name list. Positions 3 to 7 stay empty because the
    // added quotation row leaves the company and contact details unset, and 12 to 16 because there
    // is still no version row. The other seven must hold a text, including the revision letter
    // made from state 2.
    for (int i = 0; i < Names.size(); ++i)
        EXPECT_EQ(Value(report_, Names[i]).isEmpty(), i >= 12 || i == 4 || i == 5 || i == 6 || i == 7 || i == 3)
            << Names[i].toStdString();
    EXPECT_EQ(Value(report_, QStringLiteral("GES_Num_Client")), QStringLiteral("C042"));
}

TEST_F(ReportGenNamesTest, AnEnglishTemplateIsConvertedAndTheFileNamesDefined) {
    QuotationDisplayPath = QStringLiteral("C:\\Devis\\Chantier Nord.dvz");
    ReportLanguage = 0;
    AddQuotation(QStringLiteral("x"), 1);
    template_.SetNumSheets(4);
    report_.SetNumSheets(1);
    // The old English names carry values of their own, so a formula that still read them would
    // show "old" in place of the quotation's data.
    template_.DefinedNames().SetDefinedName(QStringLiteral("GES_Customer_Num"), QStringLiteral("\"old\""));
    template_.DefinedNames().SetDefinedName(QStringLiteral("ENV_FileName"), QStringLiteral("\"old.dvz\""));
    for (int sheet : {1, 3, 4})
        template_.SetFormulaSRC(sheet, 2, 2, QStringLiteral("GES_Customer_Num&\" \"&ENV_FileName"));
    report_.DefinedNames().SetDefinedName(QStringLiteral("GES_Customer_Num"), QStringLiteral("\"old\""));
    report_.SetFormulaSRC(1, 5, 1, QStringLiteral("GES_Customer_Num"));
    // This one call renames the English names inside the formulas and defines both the management
    // names and the file names, which is why the converted formulas can be checked by their
    // computed text as well.
    ReportGenNames::DefineQuotationNames(db_.get(), report_, template_);
    for (int sheet : {1, 3, 4}) {
        EXPECT_EQ(template_.FormulaSRC(sheet, 2, 2), QStringLiteral("GES_Num_Client&\" \"&ENV_NomDeFichier")) << sheet;
        EXPECT_EQ(template_.TextSRC(sheet, 2, 2), QStringLiteral("C042 Chantier Nord.dvz")) << sheet;
    }
    EXPECT_EQ(report_.FormulaSRC(1, 5, 1), QStringLiteral("GES_Num_Client"));
    EXPECT_FALSE(template_.DefinedNames().HasName(QStringLiteral("GES_Customer_Num")));
    EXPECT_FALSE(template_.DefinedNames().HasName(QStringLiteral("ENV_FileName")));
    // The display path is cut after its last backslash: the folder part keeps that backslash, so
    // folder and file name joined give the whole path again.
    for (sheet::Workbook* book : {&report_, &template_}) {
        EXPECT_EQ(Value(*book, QStringLiteral("ENV_NomDeFichier")), QStringLiteral("Chantier Nord.dvz"));
        EXPECT_EQ(Value(*book, QStringLiteral("ENV_CheminDeFichier")), QStringLiteral("C:\\Devis\\"));
    }
}

// Several names are needed to show that none is skipped. A removal by rising position would step
// over a name each time the list shrinks: after Nom0 goes, position 1 holds Nom2 and Nom1 stays.
TEST_F(ReportGenNamesTest, TheTemplatesOwnNamesGoFromTheLastDown) {
    template_.SetNumSheets(4);
    for (int i = 0; i < 8; ++i)
        template_.DefinedNames().SetDefinedName(QStringLiteral("Nom%1").arg(i), QString::number(i));
    ReportGenNames::DefineQuotationNames(db_.get(), report_, template_);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(template_.DefinedNames().HasName(QStringLiteral("Nom%1").arg(i))) << i;
}

// --- The layout work arrays

class ReportGenLayoutTest : public ::testing::Test {
public:
    void SetUp() override {
        // The hand-over is a program global, so it is replaced by an empty one before a few
        // entries are set; the values differ from one another so that a mix-up between tables
        // shows.
        HandOver = PassThroughReportGen::ReportHandOver{};
        HandOver.MinuteColumns[7] = {QStringLiteral("Description"), 2, 2, QStringLiteral("@"), 3000, 255, QString()};
        HandOver.ColumnPlacement[1][4] = 103;
        HandOver.RowColumnColors[2][9] = 65280;
        HandOver.RowColumnWidths[3][0] = 900;
        HandOver.RowColumnFormats[0][5] = QStringLiteral("0.00");
        DefaultMinuteExtendColor = 12632256;
        DefaultMinuteFontName = QStringLiteral("Arial");
        DefaultMinuteFontSize = 9;
        // The window member is already constructed when SetUp runs, so the globals above have to
        // be filled before this call for the window to pick them up.
        window_.LoadMinuteFontDefaults();
    }
    ReportGen window_;
};

TEST_F(ReportGenLayoutTest, TheHandedOverLayoutIsCopiedAndReadByItsAccessors) {
    EXPECT_EQ(window_.RETURNColumnDefinerWorkArray(7, QStringLiteral("ShownFieldName")), QVariant(QStringLiteral("Description")));
    EXPECT_EQ(window_.RETURNColumnDefinerWorkArray(7, QStringLiteral("Width")).toInt(), 3000);
    EXPECT_EQ(window_.RETURNColumnDefinerWorkArray(7, QStringLiteral("BackColor")).toInt(), 255);
    // The accessors take the two indexes in the opposite order to the hand-over's tables: (4, 1)
    // here reads the entry stored at [1][4].
    EXPECT_EQ(window_.RETURNDisplayInRowsWorkArray(4, 1), 103);
    EXPECT_EQ(window_.RETURNDisplayInRowsBackWorkArray(9, 2), 65280);
    EXPECT_EQ(window_.RETURNDisplayInRowsWidthWorkArray(0, 3), 900);
    EXPECT_EQ(window_.RETURNDisplayInRowsFormatWorkArray(5, 0), QStringLiteral("0.00"));
    EXPECT_EQ(window_.MinuteExtendColorWork, 12632256);
    EXPECT_EQ(window_.MinuteFontNameWork, QStringLiteral("Arial"));
    EXPECT_EQ(window_.MinuteFontSizeWork, 9);
    // Unknown attributes give nothing and change nothing.
    EXPECT_FALSE(window_.RETURNColumnDefinerWorkArray(7, QStringLiteral("Colour")).isValid());
    const auto before = window_.ColumnDefinerWorkArray;
    window_.ASSIGNColumnDefinerWorkArray(7, QStringLiteral("Colour"), 5);
    // Column 96 lies just past the entries 0 to 95 compared below; assigning to it has to be
    // ignored, like the unknown attribute before it.
    window_.ASSIGNColumnDefinerWorkArray(96, QStringLiteral("Width"), 5);
    for (size_t i = 0; i < 96; ++i)
        EXPECT_EQ(window_.ColumnDefinerWorkArray[i].width, before[i].width);
    // The width is given as text and must read back as the number 1500, so the assignment converts
    // it to the field's type.
    window_.ASSIGNColumnDefinerWorkArray(7, QStringLiteral("Width"), QStringLiteral("1500"));
    window_.ASSIGNDisplayInRowsFormatWorkArray(5, 0, QStringLiteral("0"));
    EXPECT_EQ(window_.RETURNColumnDefinerWorkArray(7, QStringLiteral("Width")).toInt(), 1500);
    EXPECT_EQ(window_.RETURNDisplayInRowsFormatWorkArray(5, 0), QStringLiteral("0"));
    // The hand-over itself is left as it came.
    EXPECT_EQ(HandOver.MinuteColumns[7].width, 3000);
}

class ReportGenRowsTest : public ::testing::Test {
public:
    static constexpr int Flags = 5;
    static constexpr int Price = 6;
    static constexpr int Description = 2;
    void SetUp() override {
        // The row function finds the flags and the price through this table of column numbers, so
        // the test chooses the columns and fills the same ones in the sheet.
        window_.MinuteFieldColumns[25] = Flags;
        window_.MinuteFieldColumns[28] = Price;
        window_.MinuteDescriptionColumn = Description;
        PassedSurlinedPVLines = 0;
    }
    sheet::Workbook& Report() { return *window_.Book[1]; }
    // Reads the fill of the description cell, giving -1 when the cell has no pattern. The colour
    // is resolved first, so a palette entry and a direct colour compare as the same kind of
    // number.
    int32_t FillOf(int row) {
        const sheet::Fill f = Report().Formats().PatternSRC(1, row, Description);
        return f.pattern == 0 ? -1 : Report().Formats().Resolve(f.foreground);
    }
    ReportGen window_;
};

TEST_F(ReportGenRowsTest, FlagsGiveFontsAndHighlightColours) {
    struct Case {
        const char* flags;
        int setting;
        double price;
        int32_t fill; // -1 no fill; below 100 a palette entry
        bool italic, bold, underline;
    };
    // Positions in the flag string count from 0. Position 2 holds F or G and gives a group fill,
    // position 7 holds a colour letter that wins over it (G with R gives entry 45), and positions
    // 4 to 6 set the font styles, with bold at 5. The setting and the price can change the fill:
    // under setting 3, Y gives 65535 at price 0 but 16776960 at 12.5. Strings shorter than ten
    // characters, even empty ones, are accepted.
    const Case cases[] = {
        {"       B  ", 0, 0, 16776960, false, false, false},
        {"       Y  ", 3, 12.5, 16776960, false, false, false},
        {"       Y  ", 3, 0, 65535, false, false, false},
        {"  F       ", 3, 4, 36, false, false, false},
        {"  G       ", 0, 0, 14145495, false, false, false},
        {"  F       ", 0, 0, 13092807, false, false, false},
        {"  G    R  ", 0, 0, 45, false, false, false},
        {"    XXX   ", 0, 0, -1, true, true, true},
        {"     X", 0, 0, -1, false, true, false},
        {"       B  ", 7, 3, -1, false, false, false},
        {"", 0, 0, -1, false, false, false},
    };
    // Each case writes to a row of its own, so no fill or font of an earlier case can affect its
    // result.
    int row = 3;
    for (const Case& c : cases) {
        PassedSurlinedPVLines = int16_t(c.setting);
        Report().SetTextSRC(1, row, Flags, QString::fromLatin1(c.flags));
        Report().SetNumberSRC(1, row, Price, c.price);
        PassThroughReportGen::ApplyMinuteRowAttributes(window_, row, row);
        // Expected values from 0 to 99 are palette entries and are looked up; -1 and the direct
        // colours, of which the smallest is 65535, pass through unchanged.
        const int32_t expected =
            c.fill >= 0 && c.fill < 100 ? Report().Formats().PaletteEntry(c.fill) : c.fill;
        EXPECT_EQ(FillOf(row), expected) << row << " [" << c.flags << "]";
        const sheet::Font font = Report().Formats().FontSRC(1, row, Description);
        EXPECT_EQ(font.italic, c.italic) << row;
        EXPECT_EQ(font.bold, c.bold) << row;
        EXPECT_EQ(font.underline, c.underline) << row;
        ++row;
    }
}

TEST_F(ReportGenRowsTest, RowsInReverseOrderAreTakenInOrderAndRowZeroIsIgnored) {
    for (int row = 10; row <= 12; ++row)
        Report().SetTextSRC(1, row, Flags, QStringLiteral("       G  "));
    // The bounds are given backwards, and rows 10, 11 and 12 must all still be coloured.
    PassThroughReportGen::ApplyMinuteRowAttributes(window_, 12, 10, 1);
    for (int row = 10; row <= 12; ++row)
        EXPECT_EQ(FillOf(row), 65280) << row;
    Report().SetTextSRC(1, 1, Flags, QStringLiteral("       G  "));
    // A range starting at row 0 is dropped whole, not shortened to start at row 1: row 1 carries a
    // colour flag and must still end up without a fill.
    PassThroughReportGen::ApplyMinuteRowAttributes(window_, 0, 1);
    EXPECT_EQ(FillOf(1), -1);
}

} // namespace
