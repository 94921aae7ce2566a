/*
 * These tests save a quotation's settings and read them back from the file. A test usually puts
 * values in the window or in the slot's column sets, calls Write(), then looks at the stored rows
 * through Minute(), Text() or Number(). Several also check the values in memory, because a save
 * can change those as well as the file. Where a test goes on to change or save the file again
 * after reading through Minute(), it calls CloseMinute() first. The last test needs no file and
 * exercises the password functions by themselves.
 */
#include "SettingsFixture.h"

#include "platform/basic/Error.h"
#include "platform/ui/controls/TreeView.h"
#include "quotefile/QuotationPassword.h"

#include <QTreeWidget>

namespace {

// Both bounds are included, so 0 to 9 covers ten keys. The table name is put into the text because
// SQL parameters can stand only for values. The count is read without moving to the last row, so
// it relies on a snapshot reporting its full size at once.
int KeysIn(db::Database& d, const QString& table, int from, int to) {
    auto rs = d.OpenRecordset(
        QStringLiteral("SELECT HardColumn FROM %1 WHERE HardColumn >= ?1 AND HardColumn <= ?2").arg(table),
        db::dbOpenSnapshot, {from, to});
    return rs->RecordCount();
}

TEST_F(SettingsTest, FirstSaveCreatesTheColumnTablesWithTheirRows) {
    // Both tables must be absent at the start, otherwise the counts below would not prove that the
    // save created them.
    ASSERT_FALSE(HasTable(QStringLiteral("MinColsAttribs")));
    ASSERT_FALSE(HasTable(QStringLiteral("MinColsDefinition")));
    ForMainOnly::ResetMinuteColumns();
    Write();
    db::Database& d = Minute();
    EXPECT_EQ(KeysIn(d, QStringLiteral("MinColsAttribs"), 0, 9), 10);
    // The total without a range equals the count for keys 0 to 9, so no row lies outside that
    // range.
    EXPECT_EQ(d.OpenRecordset(QStringLiteral("MinColsAttribs"))->RecordCount(), 10);
    EXPECT_EQ(KeysIn(d, QStringLiteral("MinColsDefinition"), 0, 95), 96);
    // The keys leave a gap: 0 to 95 and 100 to 195 are filled, 96 to 99 stay unused. That gives 96
    // + 96 = 192 rows, the figure checked again after the second save.
    EXPECT_EQ(KeysIn(d, QStringLiteral("MinColsDefinition"), 96, 99), 0);
    EXPECT_EQ(KeysIn(d, QStringLiteral("MinColsDefinition"), 100, 195), 96);
    // The created tables are compared with the layouts that describe them: same number of fields,
    // HardColumn in first place and a primary first index.
    for (const auto* layout :
         {&QuotationSettings::MinColsAttribsTable(), &QuotationSettings::MinColsDefinitionTable()}) {
        auto td = d.TableDefs()[layout->name];
        ASSERT_EQ(td->Fields().Count(), int(layout->fields.size()));
        EXPECT_EQ(td->Fields()[0].Name(), QStringLiteral("HardColumn"));
        EXPECT_TRUE(td->Indexes()[0].Primary());
    }
    CloseMinute();

    // A later save updates the rows and adds the missing ones.
    Execute(QStringLiteral("DELETE FROM MinColsDefinition WHERE HardColumn = 150"));
    // Row 150 has just been deleted, so the new width can reach the file only if the save inserts
    // the row again.
    Slot().StoredColumnSets[150].width = 4321;
    Write();
    auto rs = Minute().OpenRecordset(
        QStringLiteral("SELECT Width FROM MinColsDefinition WHERE HardColumn = 150"), db::dbOpenSnapshot);
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Fields(0).asInt(), 4321);
    // Still 192 rows: the missing one came back and the others were not inserted twice.
    EXPECT_EQ(KeysIn(Minute(), QStringLiteral("MinColsDefinition"), 0, 195), 192);
    CloseMinute();
}

TEST_F(SettingsTest, TextsLongerThanTheirFieldsAreCutInTheFileAndInMemory) {
    QuotationSlot& s = Slot();
    // Each text is one character over what is kept: 81 for 80, 101 for 100 and 31 for 30.
    s.StoredColumnSets[40].name = QString(81, QLatin1Char('n'));
    s.StoredColumnSets[40].formula = QString(101, QLatin1Char('f'));
    s.StoredColumnSets[40].numberFormat = QString(31, QLatin1Char('0'));
    s.RowColumnFormats[2][3] = QString(31, QLatin1Char('#'));
    // The fixed field keeps its catalogue caption in the file, whatever the user made of it.
    s.StoredColumnSets[5].name = QStringLiteral("Renommée");
    Write();
    // The slot itself is shortened too, so after a save the memory holds the same text as the
    // file.
    EXPECT_EQ(s.StoredColumnSets[40].name, QString(80, QLatin1Char('n')));
    EXPECT_EQ(s.StoredColumnSets[40].formula, QString(100, QLatin1Char('f')));
    EXPECT_EQ(s.StoredColumnSets[40].numberFormat, QString(30, QLatin1Char('0')));
    EXPECT_EQ(s.RowColumnFormats[2][3], QString(30, QLatin1Char('#')));
    auto rs = Minute().OpenRecordset(
        QStringLiteral(
            "SELECT HardColumn, ShownFieldName, ColumnFormula FROM MinColsDefinition WHERE HardColumn IN "
            "(5, 40) ORDER BY HardColumn"),
        db::dbOpenSnapshot);
    // The rows are sorted by HardColumn, so the first is column 5 and the one after MoveNext() is
    // column 40.
    EXPECT_EQ(rs->Fields(1).asText(), MinuteFieldCatalogue[5].Caption);
    rs->MoveNext();
    EXPECT_EQ(rs->Fields(1).asText(), QString(80, QLatin1Char('n')));
    EXPECT_EQ(rs->Fields(2).asText(), QString(100, QLatin1Char('f')));
    CloseMinute();
}

TEST_F(SettingsTest, WrittenValuesTakeTheirStoredForms) {
    struct Case {
        QString money;
        QString stored;
    };
    // The currency is trimmed, its first three characters are put in capitals and a shorter one is
    // padded to three. So " dollar " becomes "DOLlar", with the tail untouched, and "F" gains two
    // blanks.
    for (const Case& c : {Case{QStringLiteral("eur"), QStringLiteral("EUR")},
                          Case{QStringLiteral("F"), QStringLiteral("F  ")},
                          Case{QStringLiteral(" dollar "), QStringLiteral("DOLlar")}}) {
        window->MasterMoney = c.money;
        Write();
        EXPECT_EQ(Text(QStringLiteral("MasterMoneyIn")), c.stored);
    }
    // Zero is not kept: the save raises it to 1 both in the window and in the file.
    window->ArrondiWord = 0;
    window->ForcedPriceHasToBeCompensated = true;
    Write();
    EXPECT_EQ(window->ArrondiWord, 1);
    EXPECT_EQ(Number(QStringLiteral("Arrondi_Word")), 1.0);
    // A true flag is stored as the number -1, so a reader must test for non-zero and not for 1.
    EXPECT_EQ(Number(QStringLiteral("FCATBCompensated")), -1.0);
    EXPECT_EQ(Text(QStringLiteral("Last_Language_Used")), QStringLiteral("Français"));
    EXPECT_EQ(Number(QStringLiteral("Error_In_File")), -1.0);
}

// Unlike the column texts, an option text that is too long is not cut. Its row keeps the former
// value "avant", and the save carries on with the other options instead of stopping.
TEST_F(SettingsTest, TooLongTextLeavesItsRowAndTheRestIsWritten) {
    SetText(QStringLiteral("TVA_Euro_String"), QStringLiteral("avant"));
    window->TVAEuroString = QString(251, QLatin1Char('x'));
    window->LanguageOfLetters = QStringLiteral("English");
    Write();
    EXPECT_EQ(Text(QStringLiteral("TVA_Euro_String")), QStringLiteral("avant"));
    EXPECT_EQ(Text(QStringLiteral("Language_Of_Letters")), QStringLiteral("English"));
}

TEST_F(SettingsTest, PasswordsAreNeverWrittenInClear) {
    window->MyFilePassword = QStringLiteral(" Secret ");
    window->MyEnvironPassword.clear();
    Write();
    const QString stored = Text(QStringLiteral("QuotePassword")).value_or(QString());
    // The search leaves out the first letter and ignores case, so it would find the password
    // whether it was stored as typed or in capitals. An empty stored value would pass here, but
    // fails the match on the next line.
    EXPECT_FALSE(stored.contains(QStringLiteral("ecret"), Qt::CaseInsensitive));
    EXPECT_TRUE(ForMainOnly::QuotationPasswordMatches(stored, QStringLiteral("SECRET")));
    EXPECT_EQ(Text(QStringLiteral("EnvironPassword")), QString());
    // The save also replaces the typed password in memory by its protected form. The next save
    // therefore receives a protected value and must not protect it a second time, which would
    // change the stored text.
    EXPECT_EQ(window->MyFilePassword, stored);
    // A protected value goes back unchanged; an older file's plain value is replaced.
    window->MyFilePassword = stored;
    Write();
    EXPECT_EQ(Text(QStringLiteral("QuotePassword")), stored);
}

// A missing text table is created during the save, whereas a missing numeric table makes it fail,
// as the next test shows. The stored name also loses its outer blanks.
TEST_F(SettingsTest, CreatesTheTextTableOfAFileThatLacksIt) {
    DropTable(QStringLiteral("OptionsTextTable"));
    window->NameOneDataBase = QStringLiteral(" Base ");
    Write();
    EXPECT_EQ(Text(QStringLiteral("Name_One_Database")), QStringLiteral("Base"));
}

TEST_F(SettingsTest, WithoutANumericTableTheSaveFails) {
    DropTable(QStringLiteral("OptionsTable"));
    Minute();
    // The function is called directly so that its exception reaches the check.
    EXPECT_THROW(ForMainOnly::WriteQuotationSettings(false), basic::Error);
    CloseMinute();
}

TEST_F(SettingsTest, TaskTreeStateIsStoredUpToTheClosingRows) {
    // Rows 2 and 3 come after the first row whose index starts with FF: the walk stops there.
    Execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRFullPath) VALUES (?1, 2, ?2)"),
            {QStringLiteral("FF00000000000000"), QStringLiteral("avant")});
    Execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRFullPath) VALUES (?1, 3, ?2)"),
            {QStringLiteral("0200000000000000"), QStringLiteral("avant")});
    auto* tree = qobject_cast<ui::TreeView*>(window->Catalog());
    // The cast gives null if the catalogue is another kind of control, and the test must stop
    // before using it.
    ASSERT_NE(tree, nullptr);
    tree->Add(QString(), ui::tvwLast, QStringLiteral("0A"), QStringLiteral("Devis"));
    tree->Add(QStringLiteral("0A"), ui::tvwChild, QStringLiteral("1A"), QStringLiteral("A"));
    // Nodes 2A and 3A exist on purpose: if their rows keep "avant", it is because the walk stopped
    // and not because the tree had no node for them.
    for (int pos : {2, 3})
        tree->Add(QString(), ui::tvwLast, QStringLiteral("%1A").arg(pos), QStringLiteral("x"));
    tree->SetExpanded(QStringLiteral("0A"), false);

    window->State().WPRCloneRecordset = Minute().OpenRecordset(QStringLiteral("WordProc"), db::dbOpenTable);
    window->State().WPRCloneRecordset->SetIndex(QStringLiteral("MasterIndex"));
    ForMainOnly::WriteQuotationSettings(true);
    // The save must hand the shared recordset back with the index it had selected before.
    EXPECT_EQ(window->State().WPRCloneRecordset->Index(), QStringLiteral("MasterIndex"));
    CloseMinute();

    auto rs = Minute().OpenRecordset(
        QStringLiteral("SELECT WPRFullPath FROM WordProc ORDER BY WPRPosOnScreen"), db::dbOpenSnapshot);
    QStringList states;
    for (; !rs->EOF_(); rs->MoveNext())
        states << rs->Fields(0).asText();
    CloseMinute();
    // Sorted by screen position, row 0 takes the collapsed state of node 0A and row 1 the expanded
    // state of 1A. The FF row at position 2 is itself left alone, and so is the one after it.
    EXPECT_EQ(states, (QStringList{QStringLiteral("Collapsed"), QStringLiteral("Expanded"),
                                   QStringLiteral("avant"), QStringLiteral("avant")}));
    EXPECT_FALSE(window->Bill().BillModifiedFlag);
}

TEST(QuotationPasswordTest, ProtectedFormIsSaltedAndComparedWithoutCaseOrBlanks) {
    using namespace ForMainOnly;
    const QString a = ProtectQuotationPassword(QStringLiteral(" Sésame "));
    const QString b = ProtectQuotationPassword(QStringLiteral("Sésame"));
    EXPECT_TRUE(IsProtectedQuotationPassword(a));
    EXPECT_GT(a.size(), QuotationPasswordLength);
    // Both inputs are the same password once trimmed, so only the salt can make the two results
    // differ. Stored forms must therefore be compared through QuotationPasswordMatches, not by
    // equality.
    EXPECT_NE(a, b);
    EXPECT_EQ(a, a.toUpper());
    // Protecting a protected value returns it as it is, which lets a save pass stored passwords
    // through again.
    EXPECT_EQ(ProtectQuotationPassword(a), a);
    EXPECT_EQ(ProtectQuotationPassword(QStringLiteral("   ")), QString());

    struct Case {
        QString stored;
        QString typed;
        bool matches;
    };
    QString damaged = a;
    // The last character is replaced by one that is certain to differ: 0 becomes 1, anything else
    // becomes 0.
    damaged[damaged.size() - 1] = damaged.endsWith(QLatin1Char('0')) ? QLatin1Char('1') : QLatin1Char('0');
    // Accents count, so "sesame" does not open "Sésame", while case and outer blanks do not. A
    // protected form cut to its marker and three characters matches not even an empty entry. Plain
    // stored values follow the same comparison, and an empty one accepts only blanks.
    for (const Case& c :
         {Case{a, QStringLiteral("SÉSAME"), true}, Case{a, QStringLiteral("  sésame"), true},
          Case{a, QStringLiteral("sesame"), false}, Case{a, QString(), false},
          Case{damaged, QStringLiteral("Sésame"), false},
          Case{a.left(kQuotationPasswordMarker.size() + 3), QString(), false},
          Case{QStringLiteral("Abc"), QStringLiteral(" aBC "), true},
          Case{QStringLiteral("Abc"), QStringLiteral("Abcd"), false},
          Case{QString(), QStringLiteral("  "), true}, Case{QString(), QStringLiteral("x"), false}}) {
        SCOPED_TRACE((c.stored + QStringLiteral(" / ") + c.typed).toStdString());
        EXPECT_EQ(QuotationPasswordMatches(c.stored, c.typed), c.matches);
    }
}

} // namespace
