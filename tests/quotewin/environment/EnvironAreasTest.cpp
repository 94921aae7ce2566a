/*
 * Checks the sheet layout, labour rates, locks and generated names of a quotation's environment
 * workbook. A test opens a quotation, prepares window fields, slot entries or workbook cells, runs
 * the layout, then reads the result from the workbook, the slot and the database. The order
 * matters, because the layout takes its inputs from that shared state and writes corrected values
 * back to it. Several tests run the layout repeatedly on one workbook, so each run must also undo
 * what the previous state produced. The last test needs no quotation and only exercises text
 * conversions.
 */
#include "tests/support/OpenQuotationFixture.h"

#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "quotewin/environment/EnvironCellMap.h"
#include "quotewin/environment/ForMainOnly_BuildEnvironment.h"

#include <QLabel>

namespace {

namespace map = EnvironCellMap;

// Colours keep red in the lowest byte, as kRed shows: 12640511 is 0xC0E0FF, so red 255, green 224
// and blue 192.
constexpr int32_t kOrange = 12640511;
constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kRed = 0x0000FF;

// The data areas of sheets 3 to 9 laid out on the environment of an open quotation, with the rates
// of the slot written into them and taken back from the formulas of sheet 3.
class EnvironAreasTest : public testsupport::OpenQuotationFixture {
protected:
    // Opens the quotation and gives its environment workbook the requested number of sheets.
    // Returns null after a failed opening, so each caller asserts on the result before using it.
    Poste* Opened(int sheets = 37) {
        Poste* w = NewQuotation(QStringLiteral("Zones.dev"));
        // An ASSERT macro returns void and cannot be used in a function that returns a pointer;
        // hence the non-fatal check followed by an explicit return.
        EXPECT_NE(w, nullptr) << testsupport::ScriptLog();
        if (!w)
            return nullptr;
        // Drops what the opening logged, so that later checks on messages concern the layout
        // alone.
        ui::TestScript::ClearLog();
        testsupport::ShapeEnvironmentBook(w->Environment().Book(), sheets);
        return w;
    }
    static sheet::Workbook& Book(Poste* w) { return w->Environment().Book(); }
    // Looked up at each call from the current slot number. The reference gives access to the live
    // slot, so values written through it are seen by the next Build.
    static QuotationSlot& Slot() { return ForMainOnly::Slot(CurrentQuotationSlot); }
    static db::Database& Db(Poste* w) { return *w->State().MinuteObjectDatabase; }
    // Reads the first field of the first row without testing for an empty result, so the query
    // must yield a row, as SELECT COUNT(*) does.
    static int Count(Poste* w, const QString& sql) {
        const db::RecordsetPtr rs = Db(w).OpenRecordset(sql, db::dbOpenSnapshot);
        const int n = rs->Fields(0).Value().toInt();
        rs->Close();
        return n;
    }
    // Reads the hourly rate in base currency from the database, to compare it with the copies in
    // the slot and on sheet 3. The kind must have a row in HoursRates.
    static double StoredInBase(Poste* w, int kind) {
        const db::RecordsetPtr rs = Db(w).OpenRecordset(
            QStringLiteral("SELECT HoursRatesInBasisDouble FROM HoursRates WHERE LineNumberHoursRates = ?"),
            db::dbOpenSnapshot, {kind});
        const double v = rs->Fields(0).Value().toDouble();
        rs->Close();
        return v;
    }
    // Takes no window, so a test steers the layout only through the window, slot, workbook or
    // database state it sets beforehand.
    static void Build() { ForMainOnly::BuildEnvironmentSheet(QString()); }
};

TEST_F(EnvironAreasTest, EveryDataSheetIsLaidOutCellForCell) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    // The extents below depend on this mode: sheet 4 has 6 columns in mode 0 and 9 in modes 1 and
    // 2.
    w->PVMode = 0;
    // A recognisable text put in the panel beforehand, so that a progress text left behind by the
    // layout would show.
    w->SSPanel5->setText(QStringLiteral("Prêt"));
    // Sheet 2 is outside the laid out range of 3 to 9, so the later check fails if the active
    // sheet stays on one the layout visited.
    Book(w).SetSheet(2);
    Build();
    EXPECT_TRUE(testsupport::NoMessageShown());
    const sheet::Workbook& book = Book(w);
    // The window and the workbook as they were, but for the component's own tabs.
    EXPECT_EQ(w->SSPanel5->text(), QStringLiteral("Prêt"));
    EXPECT_EQ(book.Sheet(), 2);
    EXPECT_TRUE(book.Calc().AutoRecalc());
    EXPECT_TRUE(book.RepaintOn());
    EXPECT_FALSE(book.ShowTabs());

    struct Extent {
        int sheet, rows, cols;
    };
    for (const Extent& e : {Extent{3, 110, 23}, Extent{4, 108, 6}, Extent{5, 255, 6}, Extent{6, 255, 6},
                            Extent{7, 255, 6}, Extent{8, 104, 7}, Extent{9, 63, 3}}) {
        EXPECT_EQ(book.MaxRow(e.sheet), e.rows) << e.sheet;
        EXPECT_EQ(book.MaxCol(e.sheet), e.cols) << e.sheet;
        EXPECT_EQ(book.Layout().RowHeight(3, e.sheet), 1200) << e.sheet;
        EXPECT_TRUE(book.Protection().Protected(e.sheet)) << e.sheet;
        // Rows 1 to 3 are frozen, which makes row 4 the first scrolling row; both the cursor and
        // the top of the view must be there.
        EXPECT_EQ(book.Display().View(e.sheet).frozenRows, 3) << e.sheet;
        EXPECT_EQ(book.Display().View(e.sheet).activeRow, 4) << e.sheet;
        EXPECT_EQ(book.Display().View(e.sheet).topRow, 4) << e.sheet;
    }

    // The zero widths are samples past a sheet's last column: sheet 3 ends at column 23, so 24 and
    // 33 must be 0. Changing an extent above therefore means changing these samples too.
    struct Width {
        int sheet, col, width;
    };
    for (const Width& c :
         {Width{3, 1, 2000},  Width{3, 2, 10000}, Width{3, 5, 4000},  Width{3, 6, 2560}, Width{3, 11, 4000},
          Width{3, 20, 3000}, Width{3, 21, 2560}, Width{3, 23, 3000}, Width{3, 24, 0},   Width{3, 33, 0},
          Width{4, 2, 10000}, Width{4, 6, 3000},  Width{4, 7, 0},     Width{4, 16, 0},   Width{5, 1, 10000},
          Width{5, 4, 4000},  Width{5, 6, 3000},  Width{5, 16, 0},    Width{6, 2, 4000}, Width{6, 5, 2560},
          Width{6, 9, 0},     Width{6, 106, 0},   Width{8, 1, 3000},  Width{8, 2, 2560}, Width{8, 6, 4000},
          Width{8, 7, 4000},  Width{8, 8, 0},     Width{8, 17, 0},    Width{9, 4, 0},    Width{9, 13, 0}})
        EXPECT_EQ(book.Layout().ColWidth(c.col, c.sheet), c.width) << c.sheet << " col " << c.col;

    // Fill (0 none), lock and number format of single cells.
    struct CellLook {
        int sheet, row, col;
        int32_t fill;
        bool locked;
        const char* format;
    };
    // On sheet 3, kind n is on row n + 4: row 4 is type 00, which is locked, row 5 is kind 1 and
    // row 103 is kind 99. Orange alone does not mean that a cell can be edited: F5 and U5 are
    // orange and locked, while T5 is orange and open. Lock and fill are therefore compared
    // separately.
    const CellLook looks[] = {
        {3, 3, 2, kOrange, true, "General"},
        {3, 4, 2, kWhite, true, "General"},
        {3, 5, 2, kOrange, false, "General"},
        {3, 103, 2, kOrange, false, "General"},
        {3, 5, 3, kWhite, true, "General"},
        {3, 5, 6, kOrange, true, "General"},
        {3, 5, 9, 0, false, "General"},
        {3, 5, 20, kOrange, false, "0.00"},
        {3, 5, 21, kOrange, true, "0.00"},
        {3, 5, 22, kOrange, false, "0.0000"},
        {3, 4, 22, 0, true, "0.00"},
        {3, 5, 23, kWhite, true, "0.00"},
        {3, 101, 20, kOrange, false, "General"},
        {3, 104, 2, kOrange, true, "General"},
        {3, 106, 2, kOrange, true, "General"},
        {3, 106, 3, kWhite, true, "General"},
        {4, 4, 2, kWhite, true, "General"},
        {4, 5, 2, kOrange, false, "General"},
        {4, 4, 6, kWhite, true, "General"},
        {4, 5, 6, kOrange, false, "General"},
        {4, 5, 7, 0, false, "General"},
        {4, 108, 3, kWhite, true, "General"},
        {5, 4, 4, kWhite, true, "General"},
        {5, 4, 6, kOrange, false, "General"},
        {5, 254, 6, kWhite, true, "General"},
        {5, 255, 1, kOrange, true, "General"},
        {6, 4, 1, kWhite, true, "General"},
        {6, 255, 3, kOrange, true, "General"},
        {8, 4, 1, kRed, true, "General"},
        {8, 4, 2, kRed, true, "General"},
        {8, 5, 2, kOrange, false, "General"},
        {8, 5, 3, kWhite, true, "General"},
        {8, 4, 6, kWhite, true, "0.000000"},
        {8, 5, 6, kOrange, false, "0.000000"},
        {8, 103, 7, kOrange, false, "0.000000"},
        {8, 104, 2, kOrange, true, "General"},
        {9, 3, 1, kOrange, true, "General"},
        {9, 63, 3, kWhite, true, "General"},
    };
    for (const CellLook& c : looks) {
        SCOPED_TRACE(testing::Message()
                     << "sheet " << c.sheet << " " << sheet::ColumnLetters(c.col).toStdString() << c.row);
        const sheet::Fill fill = book.Formats().PatternSRC(c.sheet, c.row, c.col);
        // Without a pattern the foreground colour is ignored and the cell counts as 0, whatever
        // colour it still holds.
        EXPECT_EQ(fill.pattern ? fill.foreground.value : 0, c.fill);
        EXPECT_EQ(book.Formats().LockedSRC(c.sheet, c.row, c.col), c.locked);
        EXPECT_EQ(book.Formats().NumberFormatSRC(c.sheet, c.row, c.col), QString::fromLatin1(c.format));
    }
    // B4 of the currency sheet holds the code of the reference currency; its white bold font goes
    // with the red fill checked above.
    const sheet::Font master = book.Formats().FontSRC(8, 4, 2);
    EXPECT_TRUE(master.bold);
    EXPECT_EQ(master.color.value, kWhite);

    // What the layout writes, formulas by their values.
    struct Text {
        int sheet, row, col;
        const char* text;
        bool formula;
    };
    const QString all = QStringLiteral("Tous les montants de cette feuille sont exprimés en EUR");
    // The last field tells a text produced by a formula from one written as a constant. Both
    // display alike, so the displayed text alone would not reveal a formula replaced by its
    // result.
    const Text texts[] = {
        {3, 2, 1, "Tous les montants de cette feuille sont exprimés en EUR sauf mention spécifique", true},
        {3, 3, 20, "Taux horaire", false},
        {3, 3, 23, "L'heure en EUR", true},
        {3, 4, 2, "Type 00 = Non valorisé (ATTENTION !)", false},
        {4, 4, 2, "Type 00 = Non spécifié", false},
        {4, 2, 1, "Tous les montants de cette feuille sont exprimés en EUR", true},
        {5, 2, 1, "Tous les montants de cette feuille sont exprimés en EUR", true},
        {7, 2, 1, "Tous les montants de cette feuille sont exprimés en EUR", true},
        {8, 4, 1, "Référence", false},
        {8, 4, 2, "EUR", false},
        {8, 3, 6, "Monnaie en EUR", true},
        {8, 3, 7, "EUR en monnaie", true},
        {8, 3, 4, "Montant total en EUR", true},
    };
    for (const Text& t : texts) {
        EXPECT_EQ(book.TextSRC(t.sheet, t.row, t.col), QString::fromUtf8(t.text)) << t.sheet << " " << t.row;
        EXPECT_EQ(book.HasFormulaSRC(t.sheet, t.row, t.col), t.formula) << t.sheet << " " << t.row;
    }
    // The title takes the currency code from B4 of the currency sheet, so it follows a change of
    // that cell.
    EXPECT_TRUE(book.FormulaSRC(3, 2, 1).contains(QStringLiteral("Monnaies!B4")));
    // The currency rates and their inverses; a line without a rate shows 0 in both.
    EXPECT_DOUBLE_EQ(book.NumberSRC(8, 5, 6), 1);
    EXPECT_DOUBLE_EQ(book.NumberSRC(8, 6, 7), 6.55957);
    EXPECT_DOUBLE_EQ(book.NumberSRC(8, 6, 6), 1 / 6.55957);
    // The kind is checked as well as the value, to tell a numeric 0 from an empty cell or from the
    // error a division by zero would give.
    EXPECT_EQ(book.TypeSRC(8, 20, 7), sheet::CellKind::Number);
    EXPECT_EQ(book.NumberSRC(8, 20, 7), 0);
    // The reference line carries no rate of its own; the numbered currencies start on row 5.
    EXPECT_EQ(book.TypeSRC(8, 4, 6), sheet::CellKind::Empty);
}

TEST_F(EnvironAreasTest, TheModeTheOptionsAndTheLocksShapeTheSheets) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    const sheet::Workbook& book = Book(w);
    // Mode 0 comes first and last, so the final run proves that columns shown by modes 1 and 2 are
    // hidden again on the same workbook.
    struct Case {
        int16_t mode;
        int firstHidden;
        int supplyCols;
    };
    // I to S in mode 0, L to S otherwise; the prices of the supplies go with the mode too.
    for (const Case& c : {Case{0, 9, 6}, Case{1, 12, 9}, Case{2, 12, 9}, Case{0, 9, 6}}) {
        w->PVMode = c.mode;
        Build();
        // Goes through all 23 columns to catch one hidden by mistake. In mode 1, columns 12 to 19
        // are hidden, while 1 to 11 and the rate columns 20 to 23 stay visible.
        for (int col = 1; col <= 23; ++col)
            EXPECT_EQ(book.Layout().ColHidden(col, 3), col >= c.firstHidden && col <= 19)
                << c.mode << " col " << col;
        EXPECT_EQ(book.MaxCol(4), c.supplyCols) << c.mode;
        EXPECT_EQ(book.Layout().ColWidth(9, 4), c.supplyCols == 9 ? 4000 : 0) << c.mode;
    }

    // The families' and user fields' sheets open up to their 104 columns with their option.
    w->EnvirWord = map::FamilyOptionBit;
    // The option word now holds the family bit alone, so sheet 6 opens to 104 columns while sheet
    // 7, whose option is off, keeps its 6.
    Build();
    EXPECT_EQ(book.MaxCol(6), 104);
    EXPECT_EQ(book.Layout().ColWidth(105, 6), 0);
    EXPECT_EQ(book.MaxCol(7), 6);
    EXPECT_TRUE(book.Layout().RowHidden(10, 7));
    EXPECT_EQ(book.Layout().ColWidth(5, 7), 2560);
    EXPECT_EQ(book.Layout().ColWidth(9, 7), 0);

    // One lock is set at a time and the other two are cleared, so each run must also release the
    // sheet that the previous case locked. B5 can be edited on all three sheets when no lock is
    // set.
    struct Lock {
        bool labour, supply, currency;
        int sheet;
    };
    for (const Lock& c :
         {Lock{true, false, false, 3}, Lock{false, true, false, 4}, Lock{false, false, true, 8}}) {
        w->WFKindIsLocked = c.labour;
        w->SPKindIsLocked = c.supply;
        w->CurrencyIsLocked = c.currency;
        Build();
        for (int s : {3, 4, 8}) {
            const sheet::CellFormat& f = book.Formats().FormatSRC(s, 5, 2);
            EXPECT_EQ(f.locked, s == c.sheet) << "locked " << c.sheet << " sheet " << s;
            EXPECT_EQ(f.hidden, s == c.sheet) << "locked " << c.sheet << " sheet " << s;
            // The hidden flag reaches the heading in row 3 but not the title in row 2, whichever
            // sheet is locked.
            EXPECT_EQ(book.Formats().FormatSRC(s, 3, 1).hidden, s == c.sheet);
            EXPECT_FALSE(book.Formats().FormatSRC(s, 2, 1).hidden);
        }
    }
}

TEST_F(EnvironAreasTest, TheLabourRatesTakeTheirUnitsHoursAndCurrencies) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    w->MasterMoney = QStringLiteral("frf");
    // The first fields are what the slot is given; those from label onwards are what the sheet
    // must show, and hoursAfter and code also determine what the slot must hold.
    struct Case {
        const char* name;
        double hours;
        int16_t currency;
        const char* label;
        const char* unit;
        double hoursAfter;
        const char* code;
    };
    // The bracketed prefix gives the unit, and a name without one counts as Heure. Hours that do
    // not suit the unit are replaced: for Jour, 8 is kept but 0.5 and 30 become 7; for Semaine,
    // 200 becomes 35; for Mois, 1 becomes 154. Minute gives 1/60 here although 4 was stored.
    const Case cases[] = {
        {"[Jour] Grutier", 8, 1, "Grutier", "Jour", 8, "EUR"},
        {"[Jour] Grutier", 0.5, 1, "Grutier", "Jour", 7, "EUR"},
        {"[Jour] Grutier", 30, 1, "Grutier", "Jour", 7, "EUR"},
        {"[Semaine] Chef", 200, 1, "Chef", "Semaine", 35, "EUR"},
        {"[Mois] Conducteur", 1, 1, "Conducteur", "Mois", 154, "EUR"},
        {"[Minute] Soudure", 4, 1, "Soudure", "Minute", 1.0 / 60, "EUR"},
        {"Manoeuvre", 5, 1, "Manoeuvre", "Heure", 1, "EUR"},
        // No currency line: the main currency's, FRF on line 2.
        {"[Heure] Aide", 1, 0, "Aide", "Heure", 1, "FRF"},
    };
    QuotationSlot& slot = Slot();
    // Kinds start at 1 because type 00 has its own fixed row. The second loop restarts at 1 and
    // must follow the same order to pair each case with its row.
    int kind = 1;
    for (const Case& c : cases) {
        slot.HourlyRateNames[size_t(kind)] = QString::fromUtf8(c.name);
        slot.HourlyRateValues[size_t(kind)] = 210;
        slot.HourlyRateUnitsPerHour[size_t(kind)] = c.hours;
        slot.HourlyRateCurrencies[size_t(kind)] = c.currency;
        ++kind;
    }
    Build();
    const sheet::Workbook& book = Book(w);
    kind = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.hours);
        const int row = kind + 4;
        const size_t at = size_t(kind);
        EXPECT_EQ(book.TextSRC(3, row, 2), QString::fromUtf8(c.label));
        EXPECT_EQ(book.TextSRC(3, row, 6), QString::fromUtf8(c.unit));
        EXPECT_DOUBLE_EQ(book.NumberSRC(3, row, 22), c.hoursAfter);
        // The corrected hours go back into the slot too; otherwise the sheet and the slot would
        // give different hourly rates.
        EXPECT_DOUBLE_EQ(slot.HourlyRateUnitsPerHour[at], c.hoursAfter);
        EXPECT_EQ(book.TextSRC(3, row, 21), QString::fromLatin1(c.code));
        const int16_t line = QString::fromLatin1(c.code) == QLatin1String("FRF") ? 2 : 1;
        EXPECT_EQ(slot.HourlyRateCurrencies[at], line);
        // The amount per unit is divided by the hours in that unit, then converted with the
        // currency's rate. In EUR, 210 a day gives 26.25 an hour with 8 hours and 30 with 7; 210 a
        // minute gives 12600.
        const double inBase = 210 / c.hoursAfter * slot.CurrencyRates[size_t(line)];
        // The slot, column W and the database each hold this rate, and all three must agree after
        // one run.
        EXPECT_NEAR(slot.HourlyRatesInBase[at], inBase, 1e-9);
        EXPECT_NEAR(book.NumberSRC(3, row, 23), inBase, 1e-9);
        EXPECT_NEAR(StoredInBase(w, kind), inBase, 1e-9);
        ++kind;
    }
    // A main currency that no line holds takes line 1.
    w->MasterMoney = QStringLiteral("XXX");
    // Kind 9 is the first one after the eight cases, on row 13. Its line is set to 0 because a
    // rate that already has a currency line keeps it, whatever the main currency is.
    slot.HourlyRateCurrencies[9] = 0;
    Build();
    EXPECT_EQ(slot.HourlyRateCurrencies[9], 1);
    EXPECT_EQ(book.TextSRC(3, 13, 21), QStringLiteral("EUR"));
}

TEST_F(EnvironAreasTest, ARateGivenByAFormulaBecomesTheStoredRateAlsoFromAnOlderLayout) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    sheet::Workbook& book = Book(w);
    QuotationSlot& slot = Slot();
    // Both kinds start with a stored rate of 30, so 33 or 44 found later can only have come from
    // the formulas.
    for (int k : {2, 3}) {
        slot.HourlyRateNames[size_t(k)] = QStringLiteral("[Heure] Maçon");
        slot.HourlyRateValues[size_t(k)] = 30;
        slot.HourlyRateUnitsPerHour[size_t(k)] = 1;
        slot.HourlyRateCurrencies[size_t(k)] = 1;
    }
    // B2 and B3 of the first sheet, Calcul1, feed the formulas of kinds 2 and 3. Their values
    // differ so that a mix-up of the rows would show.
    book.SetNumberSRC(1, 2, 2, 33);
    book.SetNumberSRC(1, 3, 2, 44);
    // Kind 3 has its rate as a formula in T.
    book.SetFormulaSRC(3, 7, 20, QStringLiteral("Calcul1!$B$3"));
    Build();
    // The formula's result replaces the stored 30. With one hour per unit and a EUR rate of 1,
    // column W shows the same 44.
    EXPECT_EQ(slot.HourlyRateValues[3], 44);
    EXPECT_DOUBLE_EQ(book.NumberSRC(3, 7, 23), 44);
    // The rate block of an older layout is in E to H, with kind 2's formula there: it is moved to
    // T to W before the rates are written.
    book.Ranges().ClearCells(3, sheet::Range{3, 20, 3, 22}, sheet::ClearKind::Contents);
    // The move shifts the block by 15 columns, E to T and F to U, so this text from F1 must
    // reappear in U1.
    book.SetTextSRC(3, 1, 6, QStringLiteral("ancien titre"));
    book.SetFormulaSRC(3, 6, 5, QStringLiteral("Calcul1!$B$2"));
    // Row 104 comes after the last kind, 99 on row 103. The value 999 must not be carried over,
    // which the empty T104 confirms.
    book.SetNumberSRC(3, 104, 5, 999);
    Build();
    EXPECT_EQ(book.TextSRC(3, 1, 21), QStringLiteral("ancien titre"));
    EXPECT_EQ(book.TextSRC(3, 3, 20), QStringLiteral("Taux horaire"));
    EXPECT_EQ(book.TextSRC(3, 3, 22), QStringLiteral("Qté par Heure"));
    // The formula itself has to move, not just its result, or the rate would stop following
    // Calcul1.
    EXPECT_TRUE(book.HasFormulaSRC(3, 6, 20));
    EXPECT_EQ(book.TypeSRC(3, 104, 20), sheet::CellKind::Empty);
    EXPECT_EQ(slot.HourlyRateValues[2], 33);
    EXPECT_DOUBLE_EQ(book.NumberSRC(3, 6, 23), 33);
    // Nothing was written for kind 3 in the old columns, yet its rate must survive the move.
    EXPECT_EQ(slot.HourlyRateValues[3], 44);
    // The rates taken from the formulas must reach the database as well. The sort order puts kind
    // 2 first, so 33 is read before 44.
    const db::RecordsetPtr rs = Db(w).OpenRecordset(
        QStringLiteral("SELECT HoursRatesValue FROM HoursRates WHERE LineNumberHoursRates IN (2, 3) "
                       "ORDER BY LineNumberHoursRates"),
        db::dbOpenSnapshot);
    EXPECT_EQ(rs->Fields(0).Value().toDouble(), 33);
    rs->MoveNext();
    EXPECT_EQ(rs->Fields(0).Value().toDouble(), 44);
    rs->Close();
}

TEST_F(EnvironAreasTest, OnlyARateChangeBeyondTheFourthDecimalMarksTheTasks) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    QString currency = QStringLiteral("EUR");
    double inBase = 0;
    int16_t failed = 0;
    // Gives kind 4 a rate of 37 in EUR; failed must still be 0 afterwards for the rest of the test
    // to mean anything.
    w->Environment().WriteLabourRate(failed, 4, QStringLiteral("[Heure] Peintre"), currency, 37, 1, inBase);
    ASSERT_EQ(failed, 0);
    // Run once before the comparisons, so that later runs differ from this state only by the
    // shift.
    Build();
    struct Case {
        double shift;
        bool marked;
    };
    // The layout computes 37 again and compares it with the shifted rate. At four decimals
    // 37.00004 is still 37.0000, so nothing is marked; 37.0004 differs, so tasks are marked.
    for (const Case& c : {Case{0.00004, false}, Case{0.0004, true}}) {
        SCOPED_TRACE(c.shift);
        // The slot and the database both hold the previous rate, so both are shifted alike and
        // present the same old value.
        Slot().HourlyRatesInBase[4] = 37 + c.shift;
        Db(w).Execute(QStringLiteral(
                          "UPDATE HoursRates SET HoursRatesInBasisDouble = ? WHERE LineNumberHoursRates = 4"),
                      {37 + c.shift});
        // Clears earlier marks, so that those counted below come from the next run.
        Db(w).Execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0"));
        Build();
        EXPECT_EQ(Count(w, QStringLiteral("SELECT COUNT(*) FROM WordProc WHERE WPRDataIsWrong <> 0")) > 0,
                  c.marked);
        // A change too small to mark the tasks is not stored either: the database keeps 37.00004
        // in the first case and goes back to 37 in the second.
        EXPECT_DOUBLE_EQ(StoredInBase(w, 4), c.marked ? 37 : 37 + c.shift);
    }
}

TEST_F(EnvironAreasTest, AWorkbookMissingDataSheetsHasTheOthersLaidOutAndTheMissingNamed) {
    // Six sheets leave out 7, 8 and 9 of the data sheets.
    Poste* w = Opened(6);
    ASSERT_NE(w, nullptr);
    // The answer is queued before the layout runs, because the message appears during the call.
    ui::TestScript::Answer(ui::vbOK);
    Build();
    const std::vector<ui::DialogRecord> shown = ui::TestScript::Messages();
    // Three missing sheets must give one message that lists them, not one message each.
    ASSERT_EQ(shown.size(), size_t(1));
    EXPECT_EQ(shown[0].text,
              QStringLiteral("Une partie de l'environnement n'a pas pu être mise en place :\r"
                             "- feuille 7 « Champs Utilisateurs » : la feuille manque au classeur\r"
                             "- feuille 8 « Monnaies » : la feuille manque au classeur\r"
                             "- feuille 9 « Champs personnalisés » : la feuille manque au classeur\r\r"
                             "Les autres feuilles ont été mises en place."));
    EXPECT_EQ(shown[0].title.value_or(QString()), QStringLiteral("Mise en place de l'environnement"));
    EXPECT_EQ(shown[0].icon, ui::vbExclamation);
    const sheet::Workbook& book = Book(w);
    // The missing sheets are reported, not created. Sheets 3, 5 and 6 are then sampled to show
    // that the layout did not stop at the problem.
    EXPECT_EQ(book.NumSheets(), 6);
    EXPECT_EQ(book.TextSRC(3, 4, 2), QStringLiteral("Type 00 = Non valorisé (ATTENTION !)"));
    EXPECT_EQ(book.MaxRow(6), 255);
    EXPECT_EQ(book.Formats().PatternSRC(5, 4, 6).foreground.value, kOrange);
}

TEST_F(EnvironAreasTest, AListEntryNamesItsAmountThroughItsSafeName) {
    struct Case {
        const char* entry;
        const char* safe;
    };
    // The text is trimmed and put in upper case, and spaces inside it become underscores. Signs
    // become letters: & gives E, - and * give M, + and % give P, both slashes give D, ? and ! give
    // I. Accented letters stay as they are, and an empty entry gives an empty name.
    const Case cases[] = {
        {"Acier & Co - 5%", "ACIER_E_CO_M_5P"}, {"  a+b*c  ", "APBMC"}, {"x/y\\z", "XDYDZ"},
        {"Quoi ? Oui !", "QUOI_I_OUI_I"},       {"Béton", "BÉTON"},     {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map::SafeName(QString::fromUtf8(c.entry)), QString::fromUtf8(c.safe)) << c.entry;

    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    Build();
    sheet::Workbook& book = Book(w);
    struct Entry {
        map::NamePrefix prefix;
        const char* entry;
        int row;
        const char* name;
        const char* definition;
    };
    // A definition joins the prefix's sheet and column to the entry's row with absolute
    // references: column D and row 7 give $D$7. A sheet name containing a space needs single
    // quotes, as the third entry shows.
    const Entry entries[] = {
        {map::MakerNames, "Acier & Co - 5%", 7, "PxNetFourn._ACIER_E_CO_M_5P", "Fabricants!$D$7"},
        {map::FamilyNames, "Gros oeuvre", 12, "PxNetFamille_GROS_OEUVRE", "Familles!$B$12"},
        {map::UserFieldNames, "Lot 2", 9, "PxNetUtilis._LOT_2", "'Champs Utilisateurs'!$B$9"},
    };
    for (const Entry& e : entries) {
        const map::ListName name = map::ListEntryName(e.prefix, QString::fromUtf8(e.entry), e.row);
        EXPECT_EQ(name.name, QString::fromUtf8(e.name));
        EXPECT_EQ(name.definition, QString::fromUtf8(e.definition));
        // The amount goes into the cell through the prefix's sheet and column, independently of
        // the definition text. The formula finds it only if both designate the same cell.
        book.SetNumberSRC(e.prefix.sheet, e.row, e.prefix.column, 1250.5);
        book.DefinedNames().SetDefinedName(name.name, name.definition);
        // Using the name in a formula proves that the workbook accepts it as a valid name: 1250.5
        // * 2 gives 2501. The same cell serves for each entry.
        book.SetFormulaSRC(1, 1, 1, name.name + QStringLiteral("*2"));
        // The recalculation is requested explicitly, so that the value read next belongs to this
        // entry and not to the previous one.
        book.Calc().Recalc();
        EXPECT_EQ(book.NumberSRC(1, 1, 1), 2501) << e.name;
    }
}

TEST(EnvironCellMapTest, TheRowFiltersAndRowMarkersReadAsTheUserTypesThem) {
    struct Filter {
        const char* text;
        map::RowFilter filter;
    };
    // Spaces around the letter and its case do not matter. Empty or unknown text means All, so a
    // mistyped filter hides nothing by itself.
    for (const Filter& c : {Filter{"V", map::RowFilter::Valued}, Filter{" l ", map::RowFilter::Labelled},
                            Filter{"A", map::RowFilter::All}, Filter{"", map::RowFilter::All},
                            Filter{"X", map::RowFilter::All}})
        EXPECT_EQ(map::RowFilterOf(QString::fromLatin1(c.text)), c.filter) << c.text;
    // Converting a filter to its letter and back must return the same filter, so the two functions
    // have to be changed together.
    for (map::RowFilter f : {map::RowFilter::Valued, map::RowFilter::Labelled, map::RowFilter::All})
        EXPECT_EQ(map::RowFilterOf(map::RowFilterLetter(f)), f);
    struct Marker {
        const char* text;
        map::RowMarker marker;
    };
    // Markers also ignore case and surrounding spaces, but not a space inside the braces: {SHOW
    // ROW} is no marker and gives None, as empty text does.
    for (const Marker& c :
         {Marker{"{SCANROWS}", map::RowMarker::ScanRows}, Marker{" {hiderow} ", map::RowMarker::HideRow},
          Marker{"{ShowRow}", map::RowMarker::ShowRow}, Marker{"{SHOW ROW}", map::RowMarker::None},
          Marker{"", map::RowMarker::None}})
        EXPECT_EQ(map::RowMarkerOf(QString::fromLatin1(c.text)), c.marker) << c.text;
}

} // namespace
