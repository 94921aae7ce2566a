/*
 * Runs the Informations dialog against real base files in data folder 9 and compares the text of
 * its grid cells. A test makes a base, may add the one-row supplier table to it, then shows the
 * dialog through the fixture, which fills it, passes it to the test's checks and closes it. The
 * dialog learns the folder from the shared CurrentPathNumber and the file from its constructor
 * argument. A last test covers the French month names and needs no base.
 */
#include "tests/bases/ChooserFixture.h"

#include "bases/files/Informations.h"
#include "platform/db/Field.h"
#include "platform/db/Recordset.h"
#include "platform/db/Schema.h"
#include "platform/db/TableLayout.h"
#include "platform/ui/Modal.h"

#include <QPushButton>
#include <QTimer>

namespace {

using ui::TestScript;

// The supplier's description a downloaded base carries, in the layout and field order of its
// table `Header`.
void AddHeader(const QString& path, const QString& supplierCode) {
    using namespace db;
    // Opens a base that must already exist, so a test calls Make for the same file first.
    auto d = DBEngine().DefaultWorkspace()->OpenDatabase(path);
    TableLayout layout{QStringLiteral("Header"), {}, {}};
    const std::pair<const char*, int16_t> fields[] = {
        {"Origin", dbText},       {"SupplierCode", dbText},  {"SupplierName", dbText},
        {"Comment", dbText},      {"Free1", dbText},         {"Free2", dbText},
        {"DataDate", dbDouble},   {"Free3", dbDouble},       {"DatabaseType", dbText},
        {"DatabaseName", dbText}, {"NumTarif", dbText},      {"NumCatalogue", dbText},
        {"ExpiryDate", dbDouble}, {"Telephone", dbText},     {"Fax", dbText},
        {"Adresse", dbText},      {"TransferDate", dbDouble}};
    // Text fields get the length 255, the doubles 0.
    for (const auto& [name, type] : fields)
        layout.fields.push_back(
            FieldLayout{QString::fromLatin1(name), type, type == dbText ? 255 : 0, {}, true, false});
    CreateTableFromLayout(*d, layout);
    auto rs = d->OpenRecordset(QStringLiteral("Header"));
    rs->AddNew();
    // Free2 and Free3 get no value here. The spaces around the origin are deliberate: row 3 of the
    // dialog must show it trimmed. Dates are day numbers, so 38596 is 184 days after 38412, that
    // is 1 September 2005, and 38420 is 9 March 2005.
    const std::pair<const char*, QVariant> values[] = {{"Origin", "  Service tarifs  "},
                                                       {"SupplierCode", supplierCode},
                                                       {"SupplierName", "Tuyaux Réunis"},
                                                       {"Comment", "Tarif public"},
                                                       {"Free1", "caché"},
                                                       {"DataDate", 38412.0}, // 1 March 2005
                                                       {"DatabaseType", "CODE REMISE"},
                                                       {"DatabaseName", "BATIMENT [0305].ZXB"},
                                                       {"NumTarif", "T-12"},
                                                       {"NumCatalogue", "Cat 2005"},
                                                       {"ExpiryDate", 38596.0},
                                                       {"Telephone", "01 02 03 04 05"},
                                                       {"Fax", "01 02 03 04 06"},
                                                       {"Adresse", "3 rue des Forges"},
                                                       {"TransferDate", 38420.0}};
    for (const auto& [name, value] : values)
        rs->Fields(QString::fromLatin1(name)).SetValue(value);
    rs->Update();
    rs->Close();
    d->Close();
}

class BaseInformationTest : public ChooserTest {
protected:
    // Shows the dialog for the chooser's selected file of folder 9 and hands it to `check` once
    // filled.
    void Show(const QString& selected, const std::function<void(Informations&)>& check) {
        // Set before the dialog is built, as it says which data folder the selected file belongs
        // to. The fixture's TearDown puts the old number back.
        CurrentPathNumber = 9;
        Informations form(selected);
        // Queued before ShowModal, which runs the dialog and returns only once it is over.
        TestScript::AnswerFormAs<Informations>([&](Informations& f) {
            // Calls the timer's handler directly, so the dialog is filled without waiting for the
            // timer.
            f.Timer1_Timer();
            // With no file selected the dialog is no longer visible after the handler. Then
            // `check` is not called, and the last dialog test relies on that.
            if (f.isVisible()) {
                check(f);
                f.Command1->click();
            }
        });
        ui::ShowModal(form);
    }
};

TEST_F(BaseInformationTest, ADownloadedBaseShowsItsSupplierDescription) {
    Make(9, "BATIMENT [0305].ZXB");
    AddHeader(PathOf("p9\\BATIMENT [0305].ZXB"), "FAB01");
    // The selected name differs from the file's in case and has spaces around it; the description
    // must still be found.
    Show("  batiment [0305].zxb ", [](Informations& f) {
        EXPECT_EQ(f.windowTitle(), "Informations sur la base");
        // Column 2 holds the values. Row 12 joins supplier name and code, and the day numbers come
        // out as day/month/year: 38596 gives 01/09/2005 in row 7.
        const std::pair<int, QString> rows[] = {{1, "BATIMENT [0305].ZXB"},
                                                {2, "CODE REMISE"},
                                                {3, "Service tarifs"},
                                                {4, ""},
                                                {5, "T-12"},
                                                {6, "Cat 2005"},
                                                {7, "01/09/2005"},
                                                {9, "01/03/2005"},
                                                {10, "09/03/2005"},
                                                {12, "Tuyaux Réunis - [FAB01]"},
                                                {13, "3 rue des Forges"},
                                                {14, "01 02 03 04 05"},
                                                {15, "01 02 03 04 06"},
                                                {17, "Tarif public"}};
        for (const auto& [row, text] : rows)
            EXPECT_EQ(f.Cell(row, 2), text) << "row " << row;
        // The cell keeps the day number behind the date it displays as 01/03/2005.
        EXPECT_EQ(f.Number(9, 2), 38412.0);
        EXPECT_EQ(f.Cell(6, 1), "Catalogue associé");
        EXPECT_EQ(f.Cell(10, 1), "Date d'acquisition de la base");
    });
    EXPECT_TRUE(testsupport::NoMessageShown());
}

// The brackets stay when the code is empty, so row 12 ends in "[]".
TEST_F(BaseInformationTest, AnEmptySupplierCodeLeavesEmptyBrackets) {
    Make(9, "BATIMENT [0305].ZXB");
    AddHeader(PathOf("p9\\BATIMENT [0305].ZXB"), "");
    Show("BATIMENT [0305].ZXB", [](Informations& f) { EXPECT_EQ(f.Cell(12, 2), "Tuyaux Réunis - []"); });
}

TEST_F(BaseInformationTest, ABaseWithoutDescriptionSaysSoInFourLines) {
    Make(9, "Plomberie.ZXB");
    // Creates a file of zero bytes: it exists but holds no table.
    QFile(NativeIn(9, "Damaged.ZXB")).open(QIODevice::WriteOnly);
    // Four ways to have no description: a sound base without the table, the empty file, a file
    // that does not exist, and a name that leaves the folder and comes back to a real base. The
    // last gets the same text although its target exists.
    for (const QString& name : {QStringLiteral("Plomberie.ZXB"), QStringLiteral("Damaged.ZXB"),
                                QStringLiteral("Missing.ZXB"), QStringLiteral("../p9/Plomberie.ZXB")}) {
        Show(name, [&](Informations& f) {
            EXPECT_EQ(f.Cell(6, 2), "CETTE BASE DE DONNEES NE") << name.toStdString();
            EXPECT_EQ(f.Cell(7, 2), "COMPORTE PAS D'INFORMATIONS");
            EXPECT_EQ(f.Cell(8, 2), "SPECIFIQUES");
            EXPECT_EQ(f.Cell(10, 2), "IL NE S'AGIT PAS D'UNE BASE WEB");
            // The value column stays empty outside the notice, while the labels of column 1 are
            // still there.
            EXPECT_EQ(f.Cell(1, 2), "");
            EXPECT_EQ(f.Cell(1, 1), "Nom de la base");
        });
    }
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST_F(BaseInformationTest, WithoutASelectedRowItBeepsAndCloses) {
    bool shown = false;
    // The lambda only records that it ran; `shown` stays false because the dialog closed itself
    // while being filled.
    Show("", [&](Informations&) { shown = true; });
    EXPECT_FALSE(shown);
    EXPECT_TRUE(Beeped());
}

TEST(MonthNames, FrenchMonthsAndErrorOutsideTheYear) {
    // 0 and 13 are the values just outside the year on either side, and -1 stands for negative
    // input; they give the text "error" instead of a name.
    const std::pair<int, QString> cases[] = {
        {1, "janvier"},   {2, "février"},   {3, "mars"},  {4, "avril"},     {5, "mai"},
        {6, "juin"},      {7, "juillet"},   {8, "août"},  {9, "septembre"}, {10, "octobre"},
        {11, "novembre"}, {12, "décembre"}, {0, "error"}, {13, "error"},    {-1, "error"}};
    for (const auto& [month, name] : cases)
        EXPECT_EQ(Temporary::GetMonthName(month), name) << month;
}

} // namespace
