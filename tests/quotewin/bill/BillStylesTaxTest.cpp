/*
 * Checks two things the bill sheet carries besides its tasks: the row styles and the tax and euro
 * lines under the total. The style tests set STp, MTp and NTp in the window, apply them with
 * X_AssignFontsAndAlignment, which also writes them into cells 17 to 19 of row 1, and read them
 * back with LoadRowStyles. The tax tests set TVAEuroString, let CheckTVAAndEuro work out how many
 * rows to reserve, then reindex so that the sheet gets these rows. The total's row has to be
 * looked up after that reindex.
 */
#include "tests/quotewin/bill/BillFixture.h"

#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/TextBox.h"
#include "printing/TVAEuro.h"

namespace {

using testsupport::kBill;
using testsupport::kEdition;
using testsupport::kTaskSheet;

class BillStylesTest : public testsupport::BillFixture {
protected:
    // The style cell is valid: pattern 5, red on white, the size as its text.
    void ExpectStyleCell(int col, int size) {
        sheet::Workbook& book = Book(kBill);
        const sheet::Fill fill = book.Formats().PatternSRC(kEdition, 1, col);
        EXPECT_EQ(fill.pattern, 5) << col;
        // Colours have red in the low byte, so 255 is pure red.
        EXPECT_EQ(book.Formats().Resolve(fill.foreground), 255) << col;
        EXPECT_EQ(book.Formats().Resolve(fill.background), 0xFFFFFF) << col;
        // The size is written with a leading space, as " 11" for 11.
        EXPECT_EQ(book.TextSRC(kEdition, 1, col), QStringLiteral(" %1").arg(size)) << col;
    }
    // Finds the first sub-total by its text in column 2, in rows 3 to 59. 0 means none, which no
    // real row can be.
    int SubTotalRow() {
        sheet::Workbook& book = Book(kBill);
        for (int r = 3; r < 60; ++r)
            if (book.TextSRC(kEdition, r, 2).startsWith(QStringLiteral("Sous total")))
                return r;
        return 0;
    }
};

// Applying the styles refreshes the three style cells, and loading them again gives the same
// styles; cells without the mark give the defaults.
TEST_F(BillStylesTest, TheStyleCellsCarryTheStylesAndLoadBack) {
    // The values differ from the defaults checked further down (Arial, size 8, alignment 4), so a
    // load that fell back on the defaults would be noticed.
    w_->STp.Name = QStringLiteral("Times New Roman");
    w_->STp.Size = 11;
    w_->STHAlign = 3;
    w_->MTp.Size = 12;
    w_->MTp.Italic = true;
    w_->NTp.Name = QStringLiteral("Courier New");
    w_->NTp.Size = 9;
    w_->Bill().RowStyles().X_AssignFontsAndAlignment();
    // Column 17 holds STp, column 18 MTp and column 19 NTp, which gives the sizes 11, 12 and 9 in
    // that order.
    ExpectStyleCell(17, 11);
    ExpectStyleCell(18, 12);
    ExpectStyleCell(19, 9);
    const int sub = SubTotalRow();
    ASSERT_GT(sub, 0);
    EXPECT_EQ(Book(kBill).Formats().FontSRC(kEdition, sub, 4).name, QStringLiteral("Times New Roman"));
    EXPECT_EQ(Book(kBill).Formats().FormatSRC(kEdition, sub, 2).alignment.horizontal, 3);
    EXPECT_EQ(Book(kBill).Formats().FontSRC(kEdition, HeadingRow(), 1).name, QStringLiteral("Courier New"));

    // The window's styles are wiped, so what the load gives can only come from the cells.
    w_->STp = {};
    w_->MTp = {};
    w_->NTp = {};
    w_->STHAlign = 1;
    w_->Bill().RowStyles().LoadRowStyles();
    EXPECT_EQ(w_->STp.Name, QStringLiteral("Times New Roman"));
    EXPECT_EQ(w_->STp.Size, 11);
    EXPECT_EQ(w_->STHAlign, 3);
    EXPECT_EQ(w_->MTp.Size, 12);
    EXPECT_TRUE(w_->MTp.Italic);
    EXPECT_EQ(w_->NTp.Name, QStringLiteral("Courier New"));
    EXPECT_EQ(w_->NTp.Size, 9);
    // The red of a style cell belongs to its fill, the mark; the font colour read back stays
    // black.
    EXPECT_EQ(w_->NTp.CrColor, 0);

    // Unmarked style cells: the defaults.
    for (int col : {17, 18, 19})
        Book(kBill).Formats().FormatRange(kEdition, sheet::Range{1, col, 1, col},
                                          [](sheet::CellFormat& f) { f.fill = {}; });
    // Only the fill was removed. The font and the size text are still in the cells, so it is the
    // mark that decides whether they are used.
    w_->Bill().RowStyles().LoadRowStyles();
    EXPECT_EQ(w_->STHAlign, 4);
    EXPECT_TRUE(w_->STbWordWrap);
    EXPECT_EQ(w_->STVAlign, 2);
    EXPECT_EQ(w_->STp.Name, QStringLiteral("Arial"));
    EXPECT_EQ(w_->STp.Size, 8);
    EXPECT_TRUE(w_->STp.Bold);
    EXPECT_EQ(w_->NTp.Size, 8);
    EXPECT_FALSE(w_->NTp.Bold);
}

// The settings of row 1 and 2 are read into the window.
TEST_F(BillStylesTest, TheSettingCellsAreReadIntoTheirSettings) {
    // Three settings are in row 1 and the fourth in row 2. The -1 is read as true, and the width
    // 2100.4 comes out as the whole number 2100.
    sheet::Workbook& book = Book(kBill);
    book.SetNumberSRC(kEdition, 1, 20, -1);
    book.SetNumberSRC(kEdition, 1, 21, 2100.4);
    book.SetNumberSRC(kEdition, 1, 22, 2500);
    book.SetNumberSRC(kEdition, 2, 23, 1900);
    w_->Bill().RowStyles().LoadRowStyles();
    EXPECT_TRUE(w_->Bill().SetRowManual);
    EXPECT_EQ(w_->TaskViewTreeWidth, 2100);
    EXPECT_EQ(w_->BordereauTreeWidth, 2500);
    EXPECT_EQ(w_->MinuteTreeWidth, 1900);
}

// A forced price keeps its red bold look when the task rows change their font.
TEST_F(BillStylesTest, AForcedPriceStaysRedAndBoldUnderANewTaskFont) {
    w_->MenuStrip(QStringLiteral("A"));
    int16_t cancel = 0;
    // Entering 120 in the task's price cell is what makes the price a forced one.
    Store(kTaskSheet, 5, 5, QStringLiteral("120"), cancel);
    w_->NTp.Name = QStringLiteral("Courier New");
    // With bold off in the new style, the bold found below can only come from the forced price.
    // The font name does change, which shows that the row was restyled.
    w_->NTp.Bold = false;
    w_->Bill().RowStyles().X_AssignFontsAndAlignment();
    const sheet::Font f = Book(kBill).Formats().FontSRC(kEdition, HeadingRow(), 5);
    EXPECT_EQ(f.name, QStringLiteral("Courier New"));
    EXPECT_TRUE(f.bold);
    EXPECT_EQ(Book(kBill).Formats().Resolve(f.color), 255);
}

// Styles copied with P1:Z2 from another quotation's bill are applied to the rows.
TEST_F(BillStylesTest, StylesTakenOverFromAnotherQuotationAreApplied) {
    // A workbook of its own stands for the other quotation; its sheet 1 is a copy of this bill's
    // edition sheet.
    sheet::Workbook other;
    other.Ranges().CopySheetFrom(Book(kBill), kEdition, 1);
    other.Formats().FormatRange(1, sheet::Range{1, 17, 1, 19}, [&](sheet::CellFormat& f) {
        f.font.name = QStringLiteral("Verdana");
        f.font.size20 = 200;
        // Without pattern 5 the cells would count as unmarked and the load would give the defaults
        // instead of Verdana.
        f.fill.pattern = 5;
    });
    // P1:Z2 is columns 16 to 26 of rows 1 and 2, so the style cells and the setting cells travel
    // together.
    Book(kBill).Ranges().CopyCells(kEdition, sheet::Range{1, 16, 2, 26}, other, 1,
                                   sheet::Range{1, 16, 2, 26});
    // Loads the styles from the copied cells and applies them to the rows in one call: 200
    // twentieths become size 10.
    w_->Bill().RowStyles().X_GetAndAssignFontsAndAlignement();
    EXPECT_EQ(w_->STp.Name, QStringLiteral("Verdana"));
    EXPECT_EQ(w_->STp.Size, 10);
    EXPECT_EQ(w_->NTp.Name, QStringLiteral("Verdana"));
    EXPECT_EQ(Book(kBill).Formats().FontSRC(kEdition, SubTotalRow(), 3).name, QStringLiteral("Verdana"));
    EXPECT_EQ(Book(kBill).Formats().FontSRC(kEdition, HeadingRow(), 1).name, QStringLiteral("Verdana"));
    // The recall flag must not stay set once the styles are applied.
    EXPECT_FALSE(w_->State().RunningRecall);
}

// A quotation without sub-total rows still gets a valid sub-total style cell.
class FlatBillStylesTest : public BillStylesTest {
    // Replaces the fixture's content with two tasks at the same level, so that no sub-total
    // arises.
    void Content(testsupport::QuotationContent& c) override {
        c = testsupport::IndentedContent({QStringLiteral("A"), QStringLiteral("B")});
    }
};

TEST_F(FlatBillStylesTest, AQuotationWithoutSubTotalsGetsAValidSubTotalStyle) {
    // Without this the test would prove nothing: the style cell must be valid although no row uses
    // the style.
    ASSERT_EQ(SubTotalRow(), 0);
    w_->Bill().RowStyles().X_AssignFontsAndAlignment();
    ExpectStyleCell(17, w_->STp.Size);
}

// --- The tax and euro lines
class TaxEuroTest : public testsupport::BillFixture {
protected:
    // The row of the total is kept in cell (1, 13) of the edition sheet. Read it again after a
    // reindex, since it may have moved.
    int Total() { return int(Book(kBill).NumberSRC(kEdition, 1, 13)); }
    QString B(int row) { return Book(kBill).TextSRC(kEdition, row, 2); }
    QString Fo(int row, int col) { return Book(kBill).FormulaSRC(kEdition, row, col); }
    double V(int row, int col) { return Book(kBill).NumberSRC(kEdition, row, col); }
    // The check comes first because it sets the number of rows that the reindex then reserves. Its
    // answer in reindex is not looked at, as the bill is reindexed here in any case.
    void Choose(const QString& flags, const QString& money) {
        w_->TVAEuroString = flags;
        w_->MasterMoney = money;
        int16_t reindex = 0;
        w_->Bill().TaxLines().CheckTVAAndEuro(reindex);
        w_->Bill().ReindexCurrentFile(-1);
    }
};

TEST_F(TaxEuroTest, TheChoiceGivesTheReservedRowsAndAsksForAReindexWhenTheyChange) {
    // The first flag gives 2 lines, the second 1, both together 5. The third adds the number in
    // the last two characters: "1110000007" gives 5 + 7 = 12. That number counts for nothing
    // without the third flag or when it is no number, and a string of nine characters gives 0.
    const struct {
        const char* flags;
        int lines;
    } cases[] = {{"0000000000", 0}, {"1000000000", 2}, {"0100000000", 1}, {"1100000000", 5},
                 {"0010000012", 12}, {"0010000000", 0}, {"1110000007", 12}, {"00100000xy", 0},
                 {"110000000", 0},  {"0000000009", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // Each case starts from the rows left by the one before: going from 12 to 0 asks for a
        // reindex, going from 0 to 0 does not.
        const int before = w_->FreeBottomLines;
        w_->TVAEuroString = QString::fromLatin1(c.flags);
        int16_t reindex = 0;
        w_->Bill().TaxLines().CheckTVAAndEuro(reindex);
        EXPECT_EQ(w_->FreeBottomLines, c.lines);
        EXPECT_EQ(reindex, c.lines != before ? -1 : 0);
    }
}

// Every line of the table, with its text, its formula and its value.
TEST_F(TaxEuroTest, EveryLineHasItsTextFormulaAndValue) {
    w_->TVADouble = 20.6;
    // The currency is given in small letters and appears in capitals in the labels.
    Choose(QStringLiteral("1000000000"), QStringLiteral("eur"));
    const int g = Total();
    const double ht = V(g, 6);
    EXPECT_EQ(B(g), QStringLiteral("MONTANT TOTAL HORS TAXES (EUR)"));
    EXPECT_EQ(B(g + 1), QStringLiteral("T.V.A. (20.6 %)"));
    // The rate is taken from cell K2, so the formula follows the rate.
    EXPECT_EQ(Fo(g + 1, 6).toUpper(), QStringLiteral("ROUND(F%1*K2/100,2)").arg(g));
    // Rounding before the division gives the same cents as ROUND(..., 2): for 123.45 at 20.6 %,
    // 2543.07 becomes 2543 and then 25.43.
    EXPECT_DOUBLE_EQ(V(g + 1, 6), std::round(ht * 20.6) / 100);
    EXPECT_EQ(B(g + 2), QStringLiteral("MONTANT TOTAL T.T.C. (EUR)"));
    EXPECT_DOUBLE_EQ(V(g + 2, 6), ht + V(g + 1, 6));
    // Column 9 has the same lines as column 6, each computed from its own column.
    EXPECT_EQ(Fo(g + 2, 9).toUpper(), QStringLiteral("I%1+I%2").arg(g).arg(g + 1));

    Choose(QStringLiteral("0100000000"), QStringLiteral("FRF"));
    EXPECT_EQ(B(g), QStringLiteral("MONTANT TOTAL (FRF)"));
    EXPECT_EQ(B(g + 1), QStringLiteral("MONTANT TOTAL (EUR)"));
    // From francs the amount is divided by 6.55957, from euros it is multiplied: 1000 FRF give
    // 152.45 EUR, and 100 EUR give 655.96 FRF.
    EXPECT_DOUBLE_EQ(V(g + 1, 6), std::round(V(g, 6) / 6.55957 * 100) / 100);
    Choose(QStringLiteral("0100000000"), QStringLiteral("EUR"));
    EXPECT_EQ(B(g + 1), QStringLiteral("MONTANT TOTAL (FRF)"));
    EXPECT_EQ(Fo(g + 1, 9).toUpper(), QStringLiteral("ROUND(I%1*6.55957,2)").arg(g));
    // A currency that is neither of the two cannot be converted: the label says so and the amount
    // is #N/A rather than a number that looks right.
    Choose(QStringLiteral("0100000000"), QStringLiteral("CHF"));
    EXPECT_EQ(B(g + 1), QStringLiteral("ERREUR DE MONNAIE (FRF/EUR) !"));
    EXPECT_EQ(Fo(g + 1, 6).toUpper(), QStringLiteral("NA()"));
    EXPECT_EQ(Book(kBill).ValueSRC(kEdition, g + 1, 6), sheet::CellValue::Error(sheet::ErrorValue::NA));

    Choose(QStringLiteral("1100000000"), QStringLiteral("EUR"));
    EXPECT_EQ(B(g), QStringLiteral("MONTANT TOTAL HORS TAXES (EUR)"));
    // An empty row separates the lines in the main currency from the converted ones.
    EXPECT_EQ(B(g + 3), QString());
    EXPECT_EQ(Fo(g + 3, 6), QString());
    EXPECT_EQ(B(g + 4), QStringLiteral("MONTANT TOTAL HORS TAXES (FRF)"));
    EXPECT_EQ(B(g + 5), QStringLiteral("MONTANT TOTAL T.T.C. (FRF)"));
    // The converted total with tax comes from the total with tax at g + 2, not from the converted
    // line above it.
    EXPECT_EQ(Fo(g + 5, 6).toUpper(), QStringLiteral("ROUND(F%1*6.55957,2)").arg(g + 2));
    EXPECT_EQ(w_->Bill().MaxiTotalLine, 5);
    Choose(QStringLiteral("1100000000"), QStringLiteral("USD"));
    EXPECT_EQ(B(g + 4), QStringLiteral("ERREUR DE MONNAIE (FRF/EUR) !"));
    EXPECT_EQ(B(g + 5), QStringLiteral("ERREUR DE MONNAIE (FRF/EUR) !"));
    // A choice of the wrong length: no line at all.
    Choose(QStringLiteral("11"), QStringLiteral("EUR"));
    // The total's own label also loses "HORS TAXES" when no tax line follows.
    EXPECT_EQ(w_->Bill().MaxiTotalLine, 0);
    EXPECT_EQ(B(g), QStringLiteral("MONTANT TOTAL (EUR)"));
}

// The dialog writes its string; a new number of rows reindexes, and the comment zone's text goes
// along, unlocked.
TEST_F(TaxEuroTest, TheDialogChangesTheLinesAndTheCommentsGoAlong) {
    w_->MenuStrip(QStringLiteral("B"));
    // Three comment lines and no tax: they come directly under the total, and the text below goes
    // into the second of them.
    w_->TVAEuroString = QStringLiteral("0010000003");
    int16_t reindex = 0;
    w_->Bill().TaxLines().CheckTVAAndEuro(reindex);
    w_->ReindexCurrentFile(true);
    w_->Bill().TaxLines().ImplanteTVAAndEuro(0);
    const int g = Total();
    EXPECT_FALSE(Book(kBill).Formats().LockedSRC(kEdition, g + 2, 2));
    Book(kBill).SetTextSRC(kEdition, g + 2, 2, QStringLiteral("Validité : 3 mois"));
    ui::TestScript::ClearLog();
    // The function runs when the dialog is shown. It first checks that the dialog was filled from
    // the string, then ticks the tax and asks for four comment lines.
    ui::TestScript::AnswerFormAs<TVAEuro>([](TVAEuro& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("TVA, Euro..."));
        EXPECT_EQ(d.SSCheck3->Value(), 1);
        EXPECT_EQ(d.Text1->Text(), QStringLiteral("3"));
        EXPECT_TRUE(d.Text1->isEnabled());
        d.SSCheck1->SetValue(1);
        d.Text1->SetText(QStringLiteral("4"));
        d.Command1->Press();
    });
    w_->Bill().TaxLines().ShowTVAEUROForm();
    // Ten characters: the three flags, five blanks and the count in two digits. The tax's 2 lines
    // and the 4 comment lines make the 6 reserved rows.
    EXPECT_EQ(w_->TVAEuroString, QStringLiteral("101     04"));
    EXPECT_EQ(w_->FreeBottomLines, 6);
    const int g2 = Total();
    EXPECT_EQ(B(g2 + 1).left(8), QStringLiteral("T.V.A. ("));
    // The comment lines follow the tax lines, their text with them.
    EXPECT_EQ(B(g2 + 2 + 2), QStringLiteral("Validité : 3 mois"));
    EXPECT_FALSE(Book(kBill).Formats().LockedSRC(kEdition, g2 + 3, 2));
    EXPECT_EQ(w_->Bill().PreviousFreeBottomLines, 0);

    // Cancelled: nothing changes.
    ui::TestScript::AnswerFormAs<TVAEuro>([](TVAEuro& d) {
        // A box is changed before the cancel, to show that the change does not get through.
        d.SSCheck1->SetValue(0);
        d.Command2->Press();
    });
    w_->Bill().TaxLines().ShowTVAEUROForm();
    EXPECT_EQ(w_->TVAEuroString, QStringLiteral("101     04"));
    EXPECT_FALSE(WindowsLocked);
}

} // namespace
