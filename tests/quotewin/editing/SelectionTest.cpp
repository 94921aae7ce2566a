#include "tests/quotewin/editing/EditingFixture.h"

#include "platform/ui/controls/TreeView.h"
#include "quotewin/tree/PosteTree.h"

namespace {

constexpr int kBill = 0, kBuildUp = 2;

// The selection of the bill and of the build-up sheet: the shapes each sheet keeps, the bill's
// costly update held back until a key or the mouse is released, the configuration of the bill's
// two sheets and the tools of the bill of quantities by zone.
class SelectionTest : public testsupport::EditingFixture {
protected:
    QStringList EnabledOf(const QStringList& ids) {
        QStringList enabled;
        for (const QString& id : ids)
            if (Tool(id).Enabled())
                enabled << id;
        return enabled;
    }
};

// Moving with the keys leaves the tree and the tools alone until the key is released.
TEST_F(SelectionTest, TheBillFollowsTheCursorOnlyWhenTheKeyIsReleased) {
    w_->MenuStrip(QStringLiteral("A"));
    Focus(kBill, 5, 2);
    Key(Qt::Key_Right);
    ASSERT_TRUE(w_->BordereauSelChangePending);
    // Held down: the control moves, the tree stays on the task it showed.
    Focus(kBill, 5, 2);
    const QString before = w_->Tree().CatalogTree->SelectedItem();
    QTest::keyPress(testsupport::Keyboard::Focused(), Qt::Key_Down);
    QTest::keyPress(testsupport::Keyboard::Focused(), Qt::Key_Down);
    EXPECT_EQ(Book(kBill).Row(), 7);
    EXPECT_EQ(w_->Tree().CatalogTree->SelectedItem(), before);
    QTest::keyRelease(testsupport::Keyboard::Focused(), Qt::Key_Down);
    // Row 7 of the task sheet is the third task of the first chapter, at screen position 4.
    EXPECT_EQ(w_->Tree().CatalogTree->SelectedItem(), PosteTree::NodeKey(4));
    EXPECT_FALSE(w_->SelChangeFromCode);
    // The task sheet selects one cell at a time.
    Grid(kBill).SetSelection(5, 2, 7, 4);
    EXPECT_EQ(Book(kBill).Selections().Selection(),
              (std::vector<sheet::Range>{sheet::Range::Cell(Book(kBill).Row(), Book(kBill).Col())}));
}

// Each sheet of the bill is configured the first time it is updated: the task sheet shows 9
// columns, or the sharing or simulation columns; the bill of quantities all 256.
TEST_F(SelectionTest, EachSheetOfTheBillShowsItsOwnColumns) {
    struct Case {
        const char* view;
        bool share, simulation;
        int columns;
    };
    const Case cases[] = {
        {"A", false, false, 9}, {"B", false, false, 256}, {"A", true, false, 41}, {"A", true, true, 46}};
    for (const Case& c : cases) {
        w_->MenuStrip(QString::fromLatin1(c.view));
        w_->TheShareColsAreShown = c.share;
        w_->TheSimColsAreShown = c.simulation;
        w_->BordereauSheetShown = 0;
        Focus(kBill, 7, 3);
        Key(Qt::Key_Right);
        EXPECT_EQ(Book(kBill).MaxCol(), c.columns) << c.view << c.share << c.simulation;
        EXPECT_EQ(w_->BordereauSheetShown, Book(kBill).Sheet());
        EXPECT_TRUE(Book(kBill).Layout().ColHidden(10) && Book(kBill).Layout().ColHidden(26)) << c.view;
    }
}

// The tools of the bill of quantities follow the zone of the cursor.
TEST_F(SelectionTest, TheToolsOfTheBillOfQuantitiesFollowTheZone) {
    w_->MenuStrip(QStringLiteral("B"));
    w_->FreeBottomLines = 3;
    w_->Bill().MaxiTotalLine = 0;
    const QStringList watched = {QStringLiteral("ID_Police"),       QStringLiteral("ID_Alignement"),
                                 QStringLiteral("ID_Bordure"),      QStringLiteral("ID_Remplissage"),
                                 QStringLiteral("ID_Formatnombre"), QStringLiteral("ID_Largeurdecolonne")};
    struct Case {
        const char* zone;
        int row, col;
        QStringList enabled;
    };
    const Case cases[] = {
        {"a sub-total row", 13, 4, {QStringLiteral("ID_Largeurdecolonne")}},
        // Borders, fills and number formats belong to the free columns and the comment zone.
        {"a task's row", 7, 4, {QStringLiteral("ID_Largeurdecolonne")}},
        {"the grand total",
         25,
         4,
         {QStringLiteral("ID_Police"), QStringLiteral("ID_Alignement"),
          QStringLiteral("ID_Largeurdecolonne")}},
        {"the comment zone", 27, 4, watched},
        {"the free columns", 7, 28, watched},
    };
    for (const Case& c : cases) {
        // Every watched tool on, so that what the zone disables shows.
        for (const QString& id : watched)
            Tool(id).SetEnabled(true);
        Focus(kBill, c.row, c.col - 1);
        Key(Qt::Key_Right);
        ASSERT_EQ(Book(kBill).Col(), c.col) << c.zone;
        EXPECT_EQ(EnabledOf(watched), c.enabled) << c.zone;
    }
    EXPECT_EQ(Tool(QStringLiteral("ID_Police")).Name(), QStringLiteral("&Polices"));
    EXPECT_EQ(Tool(QStringLiteral("ID_Alignement")).Name(), QStringLiteral("&Alignement"));
    EXPECT_FALSE(Tool(QStringLiteral("ID_Bordereau")).Enabled());
    EXPECT_TRUE(Tool(QStringLiteral("ID_Minutes")).Enabled());
}

// The build-up sheet knows two shapes: one cell, or whole lines; its last row takes no cursor and
// a click on a column heading leaves the last cell selected.
TEST_F(SelectionTest, TheBuildUpSheetSelectsOneCellOrWholeLines) {
    w_->MenuStrip(QStringLiteral("M"));
    sheet::Workbook& book = Book(kBuildUp);
    ui::SheetControl& grid = Grid(kBuildUp);
    const int last = book.MaxRow();
    grid.SetActiveCell(4, 5);
    grid.SetSelection(4, 4, 4, 6);
    EXPECT_EQ(book.Selections().Selection(), (std::vector<sheet::Range>{{4, 1, 4, sheet::kMaxCols}}));

    grid.SetSelection(4, 6, 4, 6);
    grid.SetSelection(1, 8, sheet::kMaxRows, 8);
    EXPECT_EQ(book.Selections().Selection(), (std::vector<sheet::Range>{sheet::Range::Cell(4, 6)}));

    grid.SetActiveCell(last, 4);
    EXPECT_LT(book.Row(), last);
    EXPECT_LT(book.Selections().Selection().front().row2, last);
}

} // namespace
