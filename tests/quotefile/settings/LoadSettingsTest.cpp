/*
 * Puts settings into a real quotation file, loads them and checks what reaches the window, the
 * slot and the message boxes. Values go in through SetNumber, SetText or plain SQL, and after Load
 * the tests read them through the catalogue's targets or straight from the fields. Two
 * parameterised suites hold the number corrections and the currency rules as tables of cases.
 * SavedFileTest starts from a file saved once and then damages one part of it, to show which
 * column set falls back to its reset state. The last tests cover older table layouts and a file
 * that is no quotation.
 */
#include "SettingsFixture.h"

#include "platform/ui/MsgBox.h"

#include "platform/sheet/Workbook.h"
#include <QFile>

namespace {

using namespace QuotationOptionCatalogue;

struct Stored {
    const char* label;
    double value;
};

// One load with its planted rows and the single value checked afterwards. With no rows the file is
// loaded just as the fixture created it.
struct CorrectionCase {
    // Becomes the last part of the test's name, so it must be unique in its table and hold only
    // letters, digits or underscores.
    const char* name;
    std::vector<Stored> rows;
    const char* checked; // the label whose target is looked at
    double expected;
};

// The value now in the target of a stored label.
double TargetOf(const QString& label, QuotationSettings::Targets targets) {
    const OptionEntry* e = Find(label);
    EXPECT_NE(e, nullptr);
    // A family entry covers several labels, and the position of the label in Labels picks the
    // member. An entry without a family has just member 0.
    const int member = e->familyCount ? Labels(*e).indexOf(label) : 0;
    // Reading the target as a double lets one expected column serve flags as well as numbers:
    // false compares as 0 and true as 1.
    return QuotationSettings::TargetValue(*e, member, targets).toDouble();
}

class LoadCorrectionTest : public SettingsTest, public ::testing::WithParamInterface<CorrectionCase> {};

TEST_P(LoadCorrectionTest, StoredValueLoadsCorrected) {
    // SetNumber closes its connection after each row, so the load starts with the file closed and
    // the rows already in it.
    for (const Stored& s : GetParam().rows)
        SetNumber(QString::fromLatin1(s.label), s.value);
    ASSERT_TRUE(Load());
    EXPECT_EQ(TargetOf(QString::fromLatin1(GetParam().checked), Targets()), GetParam().expected);
}

// The size cases test both sides of the edges: 4 and 24 stay, while 3 and 25 become 8. A half goes
// to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. 40000 is above 32767, the int16 limit,
// and loads as 0. The last four cases depend on a second row: with Envir_Word at 8192 the rounding
// rows keep 2 and 3, with 0 they are forced to 6 and 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, LoadCorrectionTest,
    ::testing::Values(CorrectionCase{"GroupTrueBecomesOne", {{"NOMGroupTheRows", -1}}, "NOMGroupTheRows", 1},
                      CorrectionCase{"SizeBelowRange", {{"Shared_SizeLevel_3", 3}}, "Shared_SizeLevel_3", 8},
                      CorrectionCase{"SizeAboveRange", {{"Shared_SizeLevel_3", 25}}, "Shared_SizeLevel_3", 8},
                      CorrectionCase{"SizeLowEdge", {{"Shared_SizeLevel_3", 4}}, "Shared_SizeLevel_3", 4},
                      CorrectionCase{"SizeHighEdge", {{"Shared_SizeLevel_7", 24}}, "Shared_SizeLevel_7", 24},
                      CorrectionCase{"KeyTwoSevenStays", {{"NOMKeyTwo", 7}}, "NOMKeyTwo", 7},
                      CorrectionCase{"KeyOneSevenIsZero", {{"NOMKeyOne", 7}}, "NOMKeyOne", 0},
                      CorrectionCase{"DecimalsZeroStays", {{"Shared_NbDecQty", 0}}, "Shared_NbDecQty", 0},
                      CorrectionCase{"DecimalsFiveIsZero", {{"Shared_NbDecQty", 5}}, "Shared_NbDecQty", 0},
                      CorrectionCase{
                          "PriceAlignmentZero", {{"Shared_AlignThePrices", 0}}, "Shared_AlignThePrices", 2},
                      CorrectionCase{"ArrondiZeroIsOne", {{"Arrondi_Word", 0}}, "Arrondi_Word", 1},
                      CorrectionCase{"HalfRoundsToEven", {{"THEArbore", 2.5}}, "THEArbore", 2},
                      CorrectionCase{"HalfRoundsUpToEven", {{"THEArbore", 3.5}}, "THEArbore", 4},
                      CorrectionCase{"OutOfInt16IsMissing", {{"THEArbore", 40000}}, "THEArbore", 0},
                      CorrectionCase{"MissingLockIsFalse", {}, "EnvironIsLocked", 0},
                      CorrectionCase{"RoundingOnKeepsQuantityRounding",
                                     {{"Envir_Word", 8192}, {"Shared_RQtyInMin", 2}},
                                     "Shared_RQtyInMin",
                                     2},
                      CorrectionCase{"RoundingOffForcesQuantityRounding",
                                     {{"Envir_Word", 0}, {"Shared_RQtyInMin", 2}},
                                     "Shared_RQtyInMin",
                                     6},
                      CorrectionCase{"RoundingOffClearsMinuteRounding",
                                     {{"Envir_Word", 0}, {"Shared_Rounded_Minute", 3}},
                                     "Shared_Rounded_Minute",
                                     0},
                      CorrectionCase{"RoundingOnKeepsMinuteRounding",
                                     {{"Envir_Word", 8192}, {"Shared_Rounded_Minute", 3}},
                                     "Shared_Rounded_Minute",
                                     3}),
    [](const auto& info) { return std::string(info.param.name); });

struct CurrencyCase {
    const char* name;
    const char* code;
    // An entry of four words is needed even where they are blank, because the test reads indexes 0
    // to 3.
    QStringList stored; // singular, plural, cent, cents
    const char* expectedCode;
    QStringList expected;
};

class CurrencyTest : public SettingsTest, public ::testing::WithParamInterface<CurrencyCase> {};

TEST_P(CurrencyTest, CodeAndWordsFollowTheCurrencyRules) {
    // The order must match both the stored list and the window fields compared at the end:
    // singular, plural, cent, cents.
    const char* labels[] = {"Double_Cur", "Multiple_Cur", "Double_Cent", "Multiple_Cent"};
    // The code is decoded as UTF-8, since the euro sign does not exist in Latin-1.
    SetText(QStringLiteral("MasterMoneyIn"), QString::fromUtf8(GetParam().code));
    for (int k = 0; k < 4; ++k)
        SetText(QString::fromLatin1(labels[k]), GetParam().stored[k]);
    ASSERT_TRUE(Load());
    EXPECT_EQ(window->MasterMoney, QString::fromUtf8(GetParam().expectedCode));
    EXPECT_EQ((QStringList{window->SingleCur, window->MultipleCur, window->SingleCent, window->MultipleCent}),
              GetParam().expected);
}

// FF becomes FRF, and the stored dollar words give way to the franc's own. A longer code is cut to
// three capitals, dollar to DOL, and keeps its stored words, trimmed. An empty code and the euro
// sign both give EUR with the euro words, even over x, y, z and w. For chf without words, the code
// itself serves as singular and plural, with centime and centimes below it.
INSTANTIATE_TEST_SUITE_P(
    Codes, CurrencyTest,
    ::testing::Values(
        CurrencyCase{"OldFranc",
                     "FF",
                     {"Dollar", "Dollars", "c", "cs"},
                     "FRF",
                     {"Franc", "Francs", "centime", "centimes"}},
        CurrencyCase{"LongCodeKeepsStoredWords",
                     "dollar",
                     {" dollar ", "dollars", "cent", "cents"},
                     "DOL",
                     {"dollar", "dollars", "cent", "cents"}},
        CurrencyCase{"EmptyIsEuro", "", {"", "", "", ""}, "EUR", {"euro", "euros", "cent", "cents"}},
        CurrencyCase{"EuroSign", "€", {"x", "y", "z", "w"}, "EUR", {"euro", "euros", "cent", "cents"}},
        CurrencyCase{
            "OtherCodeWithoutWords", "chf", {"", "", "", ""}, "CHF", {"CHF", "CHF", "centime", "centimes"}}),
    [](const auto& info) { return std::string(info.param.name); });

const QString kLanguageTitle = QStringLiteral("LANGUE D'ORIGINE DIFFERENTE");

// The test compares the whole text, so the line breaks and the brackets around the language count
// too.
QString LanguageMessage(const QString& language) {
    return QStringLiteral("Ce devis a été enregistré sur une version dotée d'une langue différente (") +
           language +
           QStringLiteral(
               ")\r\n\r\nIl sera réindexé pour s'adapter automatiquement au changement de langue !");
}

TEST_F(SettingsTest, ForeignLanguageOfLastSaveIsReportedAndAsksForReindexing) {
    struct Case {
        QString language;
        QString label;
    };
    // For English the expected label is the EN translation of the French one; for Español it is
    // the French label itself.
    for (const Case& c :
         {Case{QStringLiteral("English"),
               Localize::CvMultiLang(QStringLiteral("OPTIONS & VARIANTES"), QStringLiteral("EN"))},
          Case{QStringLiteral("Español"), QStringLiteral("OPTIONS & VARIANTES")}}) {
        SCOPED_TRACE(c.language.toStdString());
        SetText(QStringLiteral("Last_Language_Used"), c.language);
        // A new window for each language, so that the flag and label set by the first pass cannot
        // satisfy the second.
        FreshWindow();
        // Clears the script between the passes, as the check below expects exactly one message for
        // this load.
        ui::TestScript::Reset();
        // The answer has to be queued before Load, because the message box comes up during the
        // load.
        ui::TestScript::Answer(ui::vbOK);
        ASSERT_TRUE(Load());
        const auto messages = ui::TestScript::Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, LanguageMessage(c.language));
        EXPECT_EQ(messages[0].title, kLanguageTitle);
        EXPECT_EQ(messages[0].icon, ui::vbInformation);
        EXPECT_TRUE(window->MustChangeTheLang);
        EXPECT_EQ(window->TheTempOptAndVarForReindex, c.label);
    }
}

TEST_F(SettingsTest, FrenchOrMissingLanguageChangesNothing) {
    ASSERT_TRUE(Load());
    EXPECT_FALSE(window->MustChangeTheLang);
    // The first load covered the row a new file is created with; this one covers a file where the
    // row is absent.
    Execute(QStringLiteral("DELETE FROM OptionsTextTable WHERE OptionTextLabel = ?1"),
            {QStringLiteral("Last_Language_Used")});
    // The second load needs a clean window, or the checks would look at what the first one left.
    FreshWindow();
    ASSERT_TRUE(Load());
    EXPECT_FALSE(window->MustChangeTheLang);
    EXPECT_TRUE(window->TheTempOptAndVarForReindex.isEmpty());
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST_F(SettingsTest, TextRowsAreTrimmedEmptiedAndCapitalisedAsTheCatalogueSays) {
    // Capitals are set word by word between blanks: GROS becomes Gros and oeuvre becomes Oeuvre,
    // but lot stays small because it follows the bar and not a blank.
    SetText(QStringLiteral("Bookmark03"), QStringLiteral("  étape 1|lot GROS oeuvre  "));
    SetText(QStringLiteral("NameENV07"), QStringLiteral("  CHANTIER "));
    // This row keeps its outer blanks, unlike the two above, which are trimmed.
    SetText(QStringLiteral("TVA_Euro_String"), QStringLiteral(" 1 0 "));
    // A text of blanks only counts as empty and gives the default language, Français (standard).
    SetText(QStringLiteral("Language_Of_Letters"), QStringLiteral("   "));
    // This value and the password below are planted in memory, not in the file, and no FreshWindow
    // follows. Only the load itself can clear them.
    Slot().EnvironmentVariableValues[7] = QStringLiteral("left over by the slot's last quotation");
    window->MyFilePassword = QStringLiteral("old");
    ASSERT_TRUE(Load());
    // The bookmarks close up: the one stored as 03 is now first.
    EXPECT_EQ(window->ReadSignetsDeCetteForme(0), QStringLiteral("Étape 1|lot Gros Oeuvre"));
    EXPECT_EQ(Slot().EnvironmentVariableNames[7], QStringLiteral("CHANTIER"));
    EXPECT_TRUE(Slot().EnvironmentVariableValues[7].isEmpty());
    EXPECT_EQ(window->TVAEuroString, QStringLiteral(" 1 0 "));
    EXPECT_EQ(window->LanguageOfLetters, QStringLiteral("Français (standard)"));
    EXPECT_TRUE(window->MyFilePassword.isEmpty());
}

TEST_F(SettingsTest, StoredSellingPriceFlagReachesTheWindowAndTheBill) {
    // The flag is stored as -1. It has to turn up in three places: the window's own field, its
    // state, and the bill workbook, where it is still -1.
    SetNumber(QStringLiteral("GPVIsWrong"), -1);
    ASSERT_TRUE(Load());
    EXPECT_TRUE(window->GlobalPVIsWrong);
    EXPECT_TRUE(window->State().RedispatchPV);
    EXPECT_EQ(window->BillWorkbook().NumberSRC(1, 1, 13), -1);
}

// A file whose settings were saved once, so that it holds its display rows and column tables.
class SavedFileTest : public SettingsTest {
protected:
    // The order matters. The base SetUp creates the file and window, the resets fill the column
    // sets, and only then are names and widths changed, since a reset would overwrite them. After
    // the save, FreshWindow empties the slot, so whatever a test finds there was put there by the
    // load.
    void SetUp() override {
        SettingsTest::SetUp();
        ForMainOnly::ResetMinuteColumns();
        ForMainOnly::ResetNomenclatureColumns();
        // Columns 5, 21 and 40 belong to the build-up set and 140 to the nomenclature set. Each
        // gets a name that no reset gives, so a fallback is easy to tell from a stored value.
        for (int i : {5, 21, 40, 140})
            Slot().StoredColumnSets[size_t(i)].name = QStringLiteral("Nom %1").arg(i);
        // The first width of each of the four blocks is 700, against 0 after a reset.
        for (int k = 0; k < 4; ++k)
            Slot().RowColumnWidths[size_t(k)][0] = 700;
        Write();
        FreshWindow();
    }
};

TEST_F(SavedFileTest, OnlyUserColumnsKeepTheirStoredNames) {
    // Even a changed name in the file is ignored for column 5, whose name comes from the field
    // catalogue. Columns 21, 40 and 140 take theirs from the file.
    Execute(QStringLiteral("UPDATE MinColsDefinition SET ShownFieldName = ?1 WHERE HardColumn = 5"),
            {QStringLiteral("Changé")});
    ASSERT_TRUE(Load());
    EXPECT_EQ(Slot().StoredColumnSets[5].name, MinuteFieldCatalogue[5].Caption);
    EXPECT_EQ(Slot().StoredColumnSets[21].name, QStringLiteral("Nom 21"));
    EXPECT_EQ(Slot().StoredColumnSets[40].name, QStringLiteral("Nom 40"));
    EXPECT_EQ(Slot().StoredColumnSets[140].name, QStringLiteral("Nom 140"));
}

TEST_F(SavedFileTest, MissingBuildUpColumnResetsOnlyTheBuildUpSet) {
    // One absent row costs the build-up set all its stored names: column 40 falls back to X05,
    // though its own row is intact. The nomenclature set is judged separately.
    Execute(QStringLiteral("DELETE FROM MinColsDefinition WHERE HardColumn = 57"));
    ASSERT_TRUE(Load());
    EXPECT_EQ(Slot().StoredColumnSets[40].name, QStringLiteral("X05"));
    EXPECT_EQ(Slot().StoredColumnSets[140].name, QStringLiteral("Nom 140"));
}

TEST_F(SavedFileTest, MissingAttributeRowResetsTheRowsAlreadyRead) {
    // Column 4 is absent but width 0 is checked: it was stored as 700 and must be 0 again, so a
    // partly read block does not survive. The build-up names fall back with it.
    Execute(QStringLiteral("DELETE FROM MinColsAttribs WHERE HardColumn = 4"));
    ASSERT_TRUE(Load());
    EXPECT_EQ(Slot().RowColumnWidths[0][0], 0);
    EXPECT_EQ(Slot().StoredColumnSets[40].name, QStringLiteral("X05"));
}

TEST_F(SavedFileTest, NullFormulaResetsTheBuildUpSet) {
    // The null sits in row 140, yet it is column 40 that falls back to X05, while column 140 still
    // gets its stored name.
    Execute(QStringLiteral("UPDATE MinColsDefinition SET ColumnFormula = NULL WHERE HardColumn = 140"));
    ASSERT_TRUE(Load());
    EXPECT_EQ(Slot().StoredColumnSets[40].name, QStringLiteral("X05"));
    EXPECT_EQ(Slot().StoredColumnSets[140].name, QStringLiteral("Nom 140"));
}

TEST_F(SavedFileTest, MissingBuildUpDisplayRowStillReadsTheNomenclatureSet) {
    Execute(QStringLiteral("DELETE FROM OptionsTable WHERE OptionLabel = ?1"),
            {QStringLiteral("NMFontSize")});
    // Makes sure that Nom 140 is really read from the file. A load that skipped the nomenclature
    // set would leave this text in place.
    Slot().StoredColumnSets[140].name = QStringLiteral("left over by the slot's last quotation");
    ASSERT_TRUE(Load());
    EXPECT_EQ(Slot().StoredColumnSets[40].name, QStringLiteral("X05"));
    EXPECT_EQ(Slot().StoredColumnSets[140].name, QStringLiteral("Nom 140"));
}

TEST_F(SavedFileTest, MissingTextTableResetsBothSets) {
    // The load still succeeds without the table. Both column sets are reset, and the currency
    // falls back to EUR because no code can be read.
    DropTable(QStringLiteral("OptionsTextTable"));
    ASSERT_TRUE(Load());
    EXPECT_EQ(Slot().StoredColumnSets[40].name, QStringLiteral("X05"));
    EXPECT_EQ(Slot().StoredColumnSets[140].name, QStringLiteral("X05"));
    EXPECT_EQ(window->MasterMoney, QStringLiteral("EUR"));
}

TEST_F(SettingsTest, OlderFileGainsTheManagementTablesAndIsMarkedModified) {
    {
        auto defs = Minute().TableDefs();
        // Deleting both tables imitates a file from before they existed. The connection is closed
        // afterwards so that Load opens the file in that state.
        defs.Delete(QStringLiteral("ManagementQuotationTable"));
        defs.Delete(QStringLiteral("ManagementVersionTable"));
        CloseMinute();
    }
    ASSERT_TRUE(Load());
    EXPECT_NE(window->State().NeedToSave, 0);
    for (const char* name : {"ManagementQuotationTable", "ManagementVersionTable"}) {
        SCOPED_TRACE(name);
        // The added tables are held against the schema's layout: the same fields in the same
        // order, and the same number of indexes.
        const auto* layout = QuotationSchema::FindTable(QString::fromLatin1(name));
        auto td = Minute().TableDefs()[QString::fromLatin1(name)];
        ASSERT_EQ(td->Fields().Count(), int(layout->fields.size()));
        for (int i = 0; i < td->Fields().Count(); ++i)
            EXPECT_EQ(td->Fields()[i].Name(), layout->fields[size_t(i)].name);
        EXPECT_EQ(td->Indexes().Count(), int(layout->indexes.size()));
        CloseMinute();
    }
}

TEST_F(SettingsTest, OlderTaskTableGainsTheSharingFieldsWithoutMarkingTheFile) {
    {
        auto td = Minute().TableDefs()[QStringLiteral("WordProc")];
        // Takes away six fields, the owner and five quantities, which brings the 247 fields of the
        // table down to 241.
        td->Fields().Delete(QStringLiteral("TheTaskOwner"));
        for (int k = 1; k <= 5; ++k)
            td->Fields().Delete(QStringLiteral("TheAlternateQty%1").arg(k));
        ASSERT_EQ(td->Fields().Count(), 241);
        CloseMinute();
    }
    ASSERT_TRUE(Load());
    auto td = Minute().TableDefs()[QStringLiteral("WordProc")];
    EXPECT_EQ(td->Fields().Count(), 247);
    // The fields come back at the end of the table: the owner at index 241, right after the 241
    // that were left, and the fifth quantity at 246.
    EXPECT_EQ(td->Fields()[241].Name(), QStringLiteral("TheTaskOwner"));
    EXPECT_EQ(td->Fields()[246].Name(), QStringLiteral("TheAlternateQty5"));
    CloseMinute();
    // Unlike the added management tables, this change of layout leaves the file unmodified in the
    // user's eyes.
    EXPECT_EQ(window->State().NeedToSave, 0);
}

TEST_F(SettingsTest, FileInAnUnknownFormatIsReportedAndFails) {
    // The fixture's path is in Windows form and must be turned into a native one before QFile can
    // open it.
    QFile f(fs::ToNative(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("not a quotation at all, just some text long enough to be read as a header");
    f.close();
    ui::TestScript::Answer(ui::vbOK);
    EXPECT_FALSE(Load());
    const auto messages = ui::TestScript::Messages();
    ASSERT_EQ(messages.size(), 1u);
    // Only the start of the message is compared, up to the blank line after the versions; the path
    // appears in it in its Windows form.
    EXPECT_TRUE(
        messages[0].text.startsWith(QStringLiteral("Le devis ") + path +
                                    QStringLiteral("\rn'est pas dans un format reconnu par cette version,\r"
                                                   "il n'a été créé ni avec la version 4.xx, ni\r"
                                                   "avec la version 3.xx de Zexora.\r\r")));
    EXPECT_EQ(messages[0].title, QStringLiteral("Lecture impossible"));
    EXPECT_EQ(messages[0].icon, ui::vbCritical);
}

} // namespace
