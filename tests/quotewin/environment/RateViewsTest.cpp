// The view buttons of the environment's rate sheets: the rows with values, with a name or all;
// the columns typed in by pricing mode, or all; the letters kept for the refresh, the cursor kept
// off what the buttons hide, and sheets that are not the program's rate sheets left alone.
#include "tests/support/OpenQuotationFixture.h"

#include "platform/sheet/Workbook.h"
#include "quotewin/environment/EnvironCellMap.h"

#include <QPushButton>
#include <set>

namespace {

namespace E = EnvironCellMap;

class RateViewsTest : public testsupport::OpenQuotationFixture {
protected:
    void SetUp() override {
        OpenQuotationFixture::SetUp();
        w_ = NewQuotation(QStringLiteral("taux.dev"));
        ASSERT_NE(w_, nullptr) << testsupport::ScriptLog();
        w_->Environment().GoDirectlyToEnviron(-1);
        ui::TestScript::ClearLog();
    }
    sheet::Workbook& Book() { return w_->Environment().Book(); }
    void Press(int sheetNumber, int index) {
        Book().SetSheet(sheetNumber);
        w_->CommandX[size_t(index)]->click();
    }
    QString Letter(int sheetNumber, int row) { return Book().TextSRC(sheetNumber, row, 1); }
    std::set<int> Shown(int sheetNumber) {
        std::set<int> cols;
        for (int c = 1; c <= 23; ++c)
            if (Book().Layout().IsColumnVisible(c, sheetNumber))
                cols.insert(c);
        return cols;
    }
    // Every column 1 to 23 shown, wide enough, before a button.
    void AllColumns(int sheetNumber) {
        Book().Layout().SetColHidden(1, 23, false, sheetNumber);
        for (int c = 1; c <= 23; ++c)
            if (Book().Layout().ColWidthTwips(c, sheetNumber) == 0)
                Book().Layout().SetColWidth(c, c, 1000, sheetNumber);
    }
    Poste* w_ = nullptr;
};

std::set<int> Range(std::initializer_list<std::pair<int, int>> spans) {
    std::set<int> cols;
    for (const auto& [first, last] : spans)
        for (int c = first; c <= last; ++c)
            cols.insert(c);
    return cols;
}

// The rows a row button shows, on each rate sheet: values, a name (the labour sheet's default name
// counting as none), or nothing.
TEST_F(RateViewsTest, TheRowButtonsShowTheRowsWithValuesOrANameOrAll) {
    const struct {
        int sheet;
        int valueCol;
    } sheets[] = {{E::LabourSheet, 4}, {E::SupplySheet, 5}, {E::CurrencySheet, 4}};
    for (const auto& s : sheets) {
        sheet::Workbook& book = Book();
        for (int row = 5; row <= 103; ++row)
            for (int col = 2; col <= 5; ++col)
                book.SetTextSRC(s.sheet, row, col, QString());
        book.SetNumberSRC(s.sheet, 5, s.valueCol, 3);
        book.SetTextSRC(s.sheet, 6, 2, QStringLiteral("Nommée"));
        book.SetTextSRC(s.sheet, 7, 2, QStringLiteral("[Heure] - Taux non attribué"));
        const struct {
            int index;
            const char* letter;
            std::array<int, 4> heights; // rows 5, 6, 7, 8
        } cases[] = {{0, "V", {256, 0, 0, 0}},
                     {1, "L", {256, 256, s.sheet == E::LabourSheet ? 0 : 256, 0}},
                     {2, "A", {256, 256, 256, 256}},
                     {3, "A", {256, 256, 256, 256}}};
        for (const auto& c : cases) {
            Press(s.sheet, c.index);
            EXPECT_EQ(Letter(s.sheet, 120), QString::fromLatin1(c.letter)) << s.sheet << " " << c.index;
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(book.Layout().RowHeight(5 + i, s.sheet), c.heights[size_t(i)])
                    << s.sheet << " " << c.index << " " << 5 + i;
            EXPECT_EQ(book.Layout().RowHeight(4, s.sheet), 256);
            EXPECT_EQ(book.Layout().RowHeight(3, s.sheet), 1200);
        }
    }
}

// The columns a column button shows by sheet and pricing mode, column 2's width on the supply
// sheet, and the column letter; a mode outside 0 to 2 changes only the letters of sheets 3 and 4.
TEST_F(RateViewsTest, TheColumnButtonsShowTheColumnsOfThePricingMode) {
    const auto all = Range({{1, 23}});
    const struct {
        int sheet, index, mode;
        std::set<int> shown;
        int width; // in 1/256 of a character; 0: not checked
    } cases[] = {
        {E::LabourSheet, 3, 0, Range({{1, 2}, {6, 6}, {9, 19}, {20, 23}}), 0},
        {E::LabourSheet, 3, 1, Range({{1, 2}, {6, 6}, {9, 10}, {12, 19}, {20, 23}}), 0},
        {E::LabourSheet, 3, 2, Range({{1, 2}, {6, 6}, {9, 9}, {12, 23}}), 0},
        {E::LabourSheet, 4, 0, all, 0},
        {E::LabourSheet, 4, 2, Range({{1, 9}, {11, 23}}), 0},
        {E::SupplySheet, 3, 0, Range({{1, 2}, {7, 23}}), 18000},
        {E::SupplySheet, 3, 1, Range({{1, 2}, {6, 8}, {10, 23}}), 18000},
        {E::SupplySheet, 3, 2, Range({{1, 2}, {6, 7}, {10, 23}}), 18000},
        {E::SupplySheet, 4, 1, all, 10715},
        {E::SupplySheet, 4, 2, Range({{1, 7}, {9, 23}}), 10715},
        {E::CurrencySheet, 3, 0, Range({{1, 2}, {6, 23}}), 0},
        {E::CurrencySheet, 3, 7, Range({{1, 2}, {6, 23}}), 0},
        {E::CurrencySheet, 4, 7, all, 0},
        {E::LabourSheet, 3, 7, all, 0},
        {E::SupplySheet, 3, 7, all, 0},
    };
    for (const auto& c : cases) {
        AllColumns(c.sheet);
        w_->PVMode = int16_t(c.mode);
        Press(c.sheet, c.index);
        EXPECT_EQ(Shown(c.sheet), c.shown) << c.sheet << " " << c.index << " " << c.mode;
        if (c.width) {
            EXPECT_EQ(Book().Layout().ColWidth(2, c.sheet), c.width)
                << c.sheet << " " << c.index << " " << c.mode;
        }
        EXPECT_EQ(Letter(c.sheet, 121), c.index == 3 ? QStringLiteral("E") : QStringLiteral("A"));
    }
}

// The cursor is put back where it was, or moved off a row or a column the button hid.
TEST_F(RateViewsTest, TheCursorComesOffWhatTheButtonsHide) {
    sheet::Workbook& book = Book();
    const int s = E::SupplySheet;
    for (int row = 5; row <= 103; ++row)
        book.SetTextSRC(s, row, 3, QString());
    book.SetNumberSRC(s, 9, 3, 2);
    book.SetSheet(s);
    book.SetActiveCell(9, 4);
    w_->PVMode = 0;
    Press(s, 0);
    EXPECT_EQ(book.Row(s), 9);
    EXPECT_EQ(book.Col(s), 4);
    book.SetActiveCell(30, 4);
    Press(s, 0);
    EXPECT_EQ(book.Row(s), 4);
    EXPECT_EQ(book.Col(s), 2);
    // Column 4 goes with the input columns: the cursor goes to column 1.
    book.SetActiveCell(9, 4);
    Press(s, 3);
    EXPECT_EQ(book.Row(s), 9);
    EXPECT_EQ(book.Col(s), 1);
    EXPECT_EQ(book.Display().View(s).leftCol, 1);
}

// A rate sheet renamed is not one of the program's: the buttons leave it, and the refresh applies
// the row letter kept, anything but "V" and "L" meaning all rows.
TEST_F(RateViewsTest, ARenamedSheetIsLeftAloneAndTheRefreshAppliesTheLetters) {
    sheet::Workbook& book = Book();
    book.SetSheetName(E::SupplySheet, QStringLiteral("Autre"));
    book.Layout().SetRowHeight(10, 10, 0, E::SupplySheet);
    book.SetTextSRC(E::SupplySheet, 120, 1, QStringLiteral("L"));
    Press(E::SupplySheet, 2);
    EXPECT_EQ(book.Layout().RowHeight(10, E::SupplySheet), 0);
    EXPECT_EQ(Letter(E::SupplySheet, 120), QStringLiteral("L"));
    book.SetSheetName(E::SupplySheet, QStringLiteral("Fournitures"));

    const int s = E::LabourSheet;
    for (int row = 5; row <= 103; ++row)
        book.SetTextSRC(s, row, 4, QString());
    book.SetNumberSRC(s, 6, 4, 20);
    book.SetTextSRC(s, 120, 1, QStringLiteral("V"));
    w_->Environment().ApplyRowFilterOf(s);
    EXPECT_EQ(book.Layout().RowHeight(6, s), 256);
    EXPECT_EQ(book.Layout().RowHeight(7, s), 0);
    book.SetTextSRC(s, 120, 1, QStringLiteral("Z"));
    w_->Environment().ApplyRowFilterOf(s);
    EXPECT_EQ(book.Layout().RowHeight(7, s), 256);
    EXPECT_EQ(Letter(s, 120), QStringLiteral("A"));
}

} // namespace
