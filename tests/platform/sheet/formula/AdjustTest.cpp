#include "tests/platform/sheet/formula/MemoryBook.h"

#include <gtest/gtest.h>

using namespace formulatest;

namespace {

class Adjust : public ::testing::Test {
protected:
    Adjust() {
        edition = book.AddSheet(QStringLiteral("Edition"));
        arbo = book.AddSheet(QStringLiteral("Arborescence"));
    }
    // The text of `text`, written on Edition!E20, after `change` (formula on Edition).
    QString After(const char* text, const std::function<void(Formula&)>& change, int host = 0) {
        const int h = host ? host : edition;
        Formula f = Formula::Compile(QString::fromUtf8(text), CellKey{h, 20, 5}, book);
        change(f);
        return f.ToText(CellKey{h, 20, 5}, book);
    }
    MemoryBook book;
    int edition = 0, arbo = 0;
};

TEST_F(Adjust, InsertAndDeleteWholeRows) {
    const auto insertRows = [&](int sheet, int row, int n) {
        return [=, this](Formula& f) {
            f.InsertCells(edition, sheet, Rect{row, 1, row + n - 1, kMaxCol}, Shift::Rows);
        };
    };
    const auto deleteRows = [&](int sheet, int row, int n) {
        return [=, this](Formula& f) {
            f.DeleteCells(edition, sheet, Rect{row, 1, row + n - 1, kMaxCol}, Shift::Rows);
        };
    };
    const struct {
        const char* in;
        std::function<void(Formula&)> change;
        const char* out;
    } cases[] = {
        {"A5+$B$10+C4", insertRows(edition, 5, 2), "A7+$B$12+C4"},
        {"SUM(K10:K24)", insertRows(edition, 12, 3), "SUM(K10:K27)"},
        {"SUM(K10:K24)", insertRows(edition, 25, 3), "SUM(K10:K24)"},
        {"SUM(K10:K24)", insertRows(edition, 10, 1), "SUM(K11:K25)"},
        {"Arborescence!C12+C12", insertRows(arbo, 1, 4), "Arborescence!C16+C12"},
        {"A5+A6+A7", deleteRows(edition, 6, 1), "A5+#REF!+A6"},
        {"SUM(O4:O103)", deleteRows(edition, 50, 10), "SUM(O4:O93)"},
        {"SUM(O4:O103)", deleteRows(edition, 1, 10), "SUM(O1:O93)"},
        {"SUM(O4:O6)", deleteRows(edition, 4, 3), "SUM(#REF!)"},
        {"Arborescence!K12*2", deleteRows(arbo, 12, 1), "Arborescence!#REF!*2"},
        {"A65535", insertRows(edition, 1, 5), "#REF!"},
        {"SUM(A10:A65536)", insertRows(edition, 20, 5), "SUM(A10:A65536)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(After(c.in, c.change), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(Adjust, InsertAndDeleteColumnsAndShiftedCells) {
    EXPECT_EQ(After("B1+AA5+SUM(A1:IV1)",
                    [&](Formula& f) {
                        f.InsertCells(edition, edition, Rect{1, 2, kMaxRow, 10}, Shift::Columns);
                    }),
              QStringLiteral("K1+AJ5+SUM(A1:IV1)"));
    EXPECT_EQ(After("B1+C1+D1",
                    [&](Formula& f) {
                        f.DeleteCells(edition, edition, Rect{1, 2, kMaxRow, 2}, Shift::Columns);
                    }),
              QStringLiteral("#REF!+B1+C1"));
    // Cells B5:C6 pushed down: only references within columns B..C follow.
    EXPECT_EQ(After("B7+D7+SUM(B5:C9)+SUM(A5:C9)",
                    [&](Formula& f) {
                        f.InsertCells(edition, edition, Rect{5, 2, 6, 3}, Shift::Rows);
                    }),
              QStringLiteral("B9+D7+SUM(B7:C11)+SUM(A5:C9)"));
}

TEST_F(Adjust, MoveCarriesReferencesIntoTheBlock) {
    const auto move = [&](Formula& f) {
        f.MoveCells(edition, edition, edition, Rect{10, 1, 12, kMaxCol}, edition, 20, 0);
    };
    EXPECT_EQ(After("A10+SUM(B10:B12)+A13+A31", move), QStringLiteral("A30+SUM(B30:B32)+A13+#REF!"));
    // Moved to another sheet: unqualified references into the block now name that sheet.
    EXPECT_EQ(After("A10+A1",
                    [&](Formula& f) {
                        f.MoveCells(edition, edition, edition, Rect{10, 1, 10, 1}, arbo, 0, 0);
                    }),
              QStringLiteral("Arborescence!A10+A1"));
    // The formula itself moved to Arborescence: what stayed behind gets qualified.
    EXPECT_EQ(After("A1+A10",
                    [&](Formula& f) {
                        f.MoveCells(edition, arbo, edition, Rect{10, 1, 20, 5}, arbo, 0, 0);
                    }),
              QStringLiteral("Edition!A1+A10"));
}

TEST_F(Adjust, CopyShiftsRelativeParts) {
    const auto copy = [](int dr, int dc) { return [=](Formula& f) { f = f.Copied(dr, dc); }; };
    EXPECT_EQ(After("E2*F2+E2*MO03", copy(15, 0)), QStringLiteral("E17*F17+E17*MO03"));
    EXPECT_EQ(After("IF($M$1=0,AM2,NA())+$A2+B$2", copy(3, 2)),
              QStringLiteral("IF($M$1=0,AO5,NA())+$A5+D$2"));
    EXPECT_EQ(After("SUM(K$10:K24)", copy(-20, 0)), QStringLiteral("SUM(K4:K$10)"));
    EXPECT_EQ(After("A1+B5", copy(-2, 0)), QStringLiteral("#REF!+B3"));
    EXPECT_EQ(After("Arborescence!C12", copy(1, 1)), QStringLiteral("Arborescence!D13"));
    // The row-2 rewriting done right: E22 does not become E172.
    EXPECT_EQ(TranslateFormulaText(QStringLiteral("E2*F2+E22"), CellKey{edition, 2, 7},
                                   CellKey{edition, 17, 7}, book),
              QStringLiteral("E17*F17+E37"));
}

TEST_F(Adjust, SheetsRemovedAndFormulasCopiedToAnotherWorkbook) {
    EXPECT_EQ(After("Arborescence!A1+A1", [&](Formula& f) { f.SheetDeleted(arbo); }),
              QStringLiteral("Arborescence!#REF!+A1"));

    MemoryBook other;
    other.AddSheet(QStringLiteral("Autre"));
    const int otherEdition = other.AddSheet(QStringLiteral("edition"));
    Formula f =
        Formula::Compile(QStringLiteral("Edition!A1+Arborescence!B2+C3"), CellKey{edition, 1, 1}, book);
    f.RebindSheets(book, other);
    EXPECT_EQ(f.ToText(CellKey{otherEdition, 1, 1}, other), QStringLiteral("edition!A1+Arborescence!B2+C3"));
    other.SetNumber(otherEdition, 1, 1, 5);
    other.SetNumber(otherEdition, 3, 3, 1);
    EXPECT_EQ(Formula::Compile(QStringLiteral("edition!A1+C3"), CellKey{otherEdition, 1, 2}, other)
                  .Evaluate(CellKey{otherEdition, 1, 2}, other),
              Value::Number(6));
    EXPECT_EQ(f.Evaluate(CellKey{otherEdition, 1, 2}, other), Value::Error(ErrorCode::Ref));
}

TEST_F(Adjust, WorkbookRowsFollowThroughCellsAndNames) {
    book.SetNumber(arbo, 12, 3, 7);
    book.SetFormula(edition, 1, 1, QStringLiteral("Arborescence!C12*2"));
    book.Define(QStringLiteral("PxNetFourn._ACIER"), QStringLiteral("Arborescence!$C$12"));
    book.SetFormula(edition, 2, 1, QStringLiteral("PxNetFourn._ACIER+1"));
    book.InsertRows(arbo, 5, 3);
    EXPECT_EQ(book.FormulaText(edition, 1, 1), QStringLiteral("Arborescence!C15*2"));
    EXPECT_EQ(book.NameFormula(QStringLiteral("pxnetfourn._acier"))->ToText(CellKey{0, 1, 1}, book),
              QStringLiteral("Arborescence!$C$15"));
    EXPECT_EQ(book.Get(edition, 1, 1), Value::Number(14));
    EXPECT_EQ(book.Get(edition, 2, 1), Value::Number(8));
    book.SetNumber(arbo, 15, 3, 10);
    EXPECT_EQ(book.Get(edition, 2, 1), Value::Number(11));
    book.DeleteRows(arbo, 15, 1);
    EXPECT_EQ(book.FormulaText(edition, 1, 1), QStringLiteral("Arborescence!#REF!*2"));
    EXPECT_EQ(book.Get(edition, 1, 1), Value::Error(ErrorCode::Ref));
    EXPECT_EQ(book.Get(edition, 2, 1), Value::Error(ErrorCode::Ref));
}

} // namespace
