// The keys of the bill workbook in the real window: the moves of its two sheets over the hidden
// technical columns J to Z, Home and End, F2 by column, Ctrl and Alt left to the toolbar, the
// Shift selection (a rectangle on the bill of quantities, one cell on the task sheet), the pages,
// and the columns Left and Right find on the task sheet.
#include "tests/quotewin/editing/EditingFixture.h"

#include "quotewin/bill/PosteBill.h"

namespace {

constexpr int kBill = 0;

// Two chapters of three tasks: on the bill of quantities the first task is row 7, the chapter's
// sub-total row 13; on the task sheet the total is row 3.
class BillKeysTest : public testsupport::EditingFixture {
protected:
    void SetUp() override {
        EditingFixture::SetUp();
        main_->resize(1100, 760);
        QApplication::processEvents();
    }
    static void Press(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(QApplication::focusWidget(), key, mods);
        QApplication::processEvents();
    }
    QPoint Cell() { return {Book(kBill).Row(), Book(kBill).Col()}; }
};

// The moves of the bill of quantities: Left and Right jump over J to Z, the three successive Ends,
// Home by the frozen rows; each move leaves a single cell selected.
TEST_F(BillKeysTest, TheBillSheetJumpsOverItsTechnicalColumns) {
    w_->MenuStrip(QStringLiteral("B"));
    sheet::Workbook& book = Book(kBill);
    struct Step {
        const char* name;
        int row, col; // where the cursor is put first
        Qt::Key key;
        int toRow, toCol;
    };
    const int last = book.LastDataRow();
    const Step steps[] = {
        {"Left from AA", 7, 27, Qt::Key_Left, 7, 9},    {"Right from I", 7, 9, Qt::Key_Right, 7, 27},
        {"Right in the bill", 7, 3, Qt::Key_Right, 7, 4}, {"Left in column A", 7, 1, Qt::Key_Left, 7, 1},
        {"End from C", 7, 3, Qt::Key_End, 7, 9},        {"End from I", 7, 9, Qt::Key_End, 7, 256},
        {"End from the last", 7, 256, Qt::Key_End, last, 256},
        {"Home elsewhere", 9, 5, Qt::Key_Home, 9, 1},   {"Down", 7, 2, Qt::Key_Down, 8, 2},
    };
    for (const Step& s : steps) {
        Focus(kBill, s.row, s.col);
        Press(s.key);
        EXPECT_EQ(Cell(), QPoint(s.toRow, s.toCol)) << s.name;
        EXPECT_EQ(book.Selections().Selection(),
                  (std::vector<sheet::Range>{sheet::Range::Cell(s.toRow, s.toCol)}))
            << s.name;
    }
    // Home in column A: the first row under the titles with 2 frozen rows, row 1 without.
    book.Display().SetFrozenPanes(2, 0, 2);
    Focus(kBill, 9, 1);
    Press(Qt::Key_Home);
    EXPECT_EQ(Cell(), QPoint(3, 1));
    book.Display().SetFrozenPanes(0, 0, 2);
    Focus(kBill, 9, 1);
    Press(Qt::Key_Home);
    EXPECT_EQ(Cell(), QPoint(1, 1));
    // Up stops under the titles with 2 frozen rows.
    book.Display().SetFrozenPanes(2, 0, 2);
    Focus(kBill, 3, 2);
    Press(Qt::Key_Up);
    EXPECT_EQ(Cell(), QPoint(3, 2));
}

// Shift draws the rectangle from its anchor on the bill of quantities; the task sheet keeps one
// cell selected.
TEST_F(BillKeysTest, ShiftDrawsARectangleOnTheBillOnly) {
    w_->MenuStrip(QStringLiteral("B"));
    sheet::Workbook& book = Book(kBill);
    Focus(kBill, 7, 2);
    Press(Qt::Key_Down, Qt::ShiftModifier);
    Press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(book.Selections().Selection(), (std::vector<sheet::Range>{{7, 2, 8, 3}}));
    EXPECT_EQ(Cell(), QPoint(8, 3));
    EXPECT_EQ(w_->BordereauAnchorRow, 7);
    EXPECT_EQ(w_->BordereauAnchorColumn, 2);
    Press(Qt::Key_Down);
    EXPECT_EQ(book.Selections().Selection(), (std::vector<sheet::Range>{sheet::Range::Cell(9, 3)}));

    w_->MenuStrip(QStringLiteral("A"));
    Focus(kBill, 5, 2);
    Press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(book.Selections().Selection(), (std::vector<sheet::Range>{sheet::Range::Cell(book.Row(), 2)}));
    EXPECT_GT(book.Row(), 5);
}

// F2 edits only the columns that take typing; Ctrl and Alt do nothing on the bill, except with F4,
// which switches to the build-up view.
TEST_F(BillKeysTest, F2ByColumnAndTheShortcutsLeftToTheToolbar) {
    w_->MenuStrip(QStringLiteral("B"));
    struct Case {
        int col;
        bool edits;
    };
    for (const Case& c : {Case{5, false}, Case{27, true}, Case{2, true}, Case{12, false}}) {
        Focus(kBill, 7, c.col);
        Press(Qt::Key_F2);
        EXPECT_EQ(Grid(kBill).Editing().EditInProgress(), c.edits) << c.col;
        if (Grid(kBill).Editing().EditInProgress())
            Press(Qt::Key_Escape);
    }
    sheet::Workbook& book = Book(kBill);
    Focus(kBill, 7, 2);
    const QString before = book.TextSRC(0, 7, 2);
    Press(Qt::Key_C, Qt::ControlModifier);
    Press(Qt::Key_V, Qt::ControlModifier);
    Press(Qt::Key_X, Qt::AltModifier);
    Press(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Cell(), QPoint(7, 2));
    EXPECT_EQ(book.TextSRC(0, 7, 2), before);
    EXPECT_FALSE(Grid(kBill).Editing().EditInProgress());
    Press(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(w_->TheWhereAmIStringValue, QStringLiteral("M"));

    // The task sheet edits A to D with F2.
    w_->MenuStrip(QStringLiteral("A"));
    for (const Case& c : {Case{4, true}, Case{5, false}}) {
        Focus(kBill, 5, c.col);
        Press(Qt::Key_F2);
        EXPECT_EQ(Grid(kBill).Editing().EditInProgress(), c.edits) << c.col;
        if (Grid(kBill).Editing().EditInProgress())
            Press(Qt::Key_Escape);
    }
}

// On the task sheet Left and Right go to the next column shown, wider than 100 twips; Home in
// column A goes to the first task row.
TEST_F(BillKeysTest, TheTaskSheetStepsOverNarrowColumns) {
    w_->MenuStrip(QStringLiteral("A"));
    sheet::Workbook& book = Book(kBill);
    PosteBill& bill = w_->Bill();
    ASSERT_EQ(book.MaxCol(), 9);
    Focus(kBill, 5, 9);
    EXPECT_EQ(bill.FindNextVisibleColumn(), 9);
    book.Layout().SetColWidthTwips(5, 5, 90);
    Focus(kBill, 5, 4);
    EXPECT_EQ(bill.FindNextVisibleColumn(), 6);
    Press(Qt::Key_Right);
    EXPECT_EQ(Cell(), QPoint(5, 6));
    Press(Qt::Key_Left);
    EXPECT_EQ(Cell(), QPoint(5, 4));
    Focus(kBill, 5, 1);
    EXPECT_EQ(bill.FindPrevVisibleColumn(), 1);
    Focus(kBill, 7, 1);
    Press(Qt::Key_Home);
    EXPECT_EQ(Cell(), QPoint(3, 1));
    // Up never goes into the titles; a page down stays within the rows holding data.
    Focus(kBill, 3, 2);
    Press(Qt::Key_Up);
    EXPECT_EQ(Cell(), QPoint(3, 2));
    Press(Qt::Key_PageDown);
    EXPECT_GT(book.Row(), 3);
    EXPECT_LE(book.Row(), book.LastDataRow());
    Press(Qt::Key_PageUp);
    EXPECT_EQ(book.Row(), 3);
}

} // namespace
