// The grid bound to a recordset: its rows read from a snapshot or a table cursor, the texts of
// its cells, the current row, and the double click and Enter reaching its window.
#include "platform/ui/controls/DataGrid.h"

#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test gets a new database file with the table T and an exposed grid. The directory is
// declared first, so it is removed last, after the grid and the database handles are gone.
struct DataGridTest : ::testing::Test {
    QTemporaryDir dir;
    db::WorkspacePtr ws = db::DBEngine().CreateWorkspace(QStringLiteral("grid"));
    db::DatabasePtr d;
    ui::DataGrid grid;

    void SetUp() override {
        d = ws->CreateDatabaseNative(dir.path() + QStringLiteral("/g.db"), db::dbLangGeneral);
        auto t = d->CreateTableDef(QStringLiteral("T"));
        t->Fields().Append(db::Field(QStringLiteral("Name"), db::dbText, 20));
        t->Fields().Append(db::Field(QStringLiteral("Price"), db::dbDouble));
        // The index is filled and added to the table definition before the definition itself is
        // appended to the database.
        db::Index x = t->CreateIndex(QStringLiteral("ByName"));
        x.AppendField(QStringLiteral("Name"));
        t->Indexes().Append(x);
        d->TableDefs().Append(t);
        // The rows go in sorted neither by name nor by price, so a test that sees them in order
        // knows the query or the index sorted them. By price they are Plâtre, Acier, Béton; by
        // name Acier, Béton, Plâtre.
        for (auto [name, price] :
             std::vector<std::pair<const char*, double>>{{"Plâtre", 2.5}, {"Béton", 10}, {"Acier", 7.25}})
            d->Execute(QStringLiteral("INSERT INTO \"T\" (\"Name\", \"Price\") VALUES (?, ?)"),
                       {QString::fromUtf8(name), price});
        // The Price column has no caption, so its header shows the field name. Its format applies
        // to the text of a cell, not to its value.
        grid.SetColumns(
            {{QStringLiteral("Name"), QStringLiteral("Nom"), 1500},
             {QStringLiteral("Price"), {}, 900, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0.00")}});
        grid.resize(400, 200);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    void TearDown() override {
        // The grid lets go of its recordset before the workspace that the recordset came from is
        // closed.
        grid.SetRecordset(nullptr);
        ws->Close();
        db::DBEngine().Forget(ws.get());
    }
};

TEST_F(DataGridTest, ASnapshotShowsItsRowsWithTheirCaptionsFormatsAndFirstRowCurrent) {
    grid.SetRecordset(
        d->OpenRecordset(QStringLiteral("SELECT * FROM \"T\" ORDER BY \"Price\""), db::dbOpenSnapshot));
    ASSERT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.Row(), 0);
    EXPECT_EQ(grid.Text(0, 0), QStringLiteral("Plâtre"));
    // The same cell read two ways: Text applies the "0.00" format, Value returns the number.
    EXPECT_EQ(grid.Text(2, 1), QStringLiteral("10.00"));
    EXPECT_EQ(grid.Value(2, 1).toDouble(), 10);
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nom"));
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Price"));
    // 1500 twips at 15 twips to the pixel make 100 pixels.
    EXPECT_EQ(grid.columnWidth(0), 100);
    // With three rows the valid ones are 0 to 2, and with two columns 0 and 1. An index just past
    // either end throws.
    EXPECT_THROW(grid.SetRow(3), basic::Error);
    EXPECT_THROW(grid.Text(0, 2), basic::Error);
    // The window's own text of a cell.
    grid.SetCellText([](int column, const QVariant& v) {
        return column == 1 ? QStringLiteral("%1 €").arg(v.toDouble()) : v.toString();
    });
    // Row 1 by price is Acier. The callback's text takes the place of the column's format, and the
    // model gives the same text to the view.
    EXPECT_EQ(grid.Text(1, 1), QStringLiteral("7.25 €"));
    EXPECT_EQ(grid.model()->data(grid.model()->index(1, 1)).toString(), QStringLiteral("7.25 €"));
}

TEST_F(DataGridTest, ATableCursorShowsItsRowsInTheOrderOfItsIndex) {
    db::RecordsetPtr r = d->OpenRecordset(QStringLiteral("T"), db::dbOpenTable);
    // The index is chosen before the grid receives the cursor, so the rows are read in name order
    // from the start.
    r->SetIndex(QStringLiteral("ByName"));
    grid.SetRecordset(r);
    ASSERT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.Text(0, 0), QStringLiteral("Acier"));
    EXPECT_EQ(grid.Text(1, 0), QStringLiteral("Béton"));
    EXPECT_EQ(grid.Text(2, 0), QStringLiteral("Plâtre"));
    // Inserted through the database and not through the recordset, so the test calls Refresh
    // before it counts the rows again. Zinc sorts last by name and lands in row 3.
    d->Execute(QStringLiteral("INSERT INTO \"T\" (\"Name\", \"Price\") VALUES ('Zinc', 1)"));
    grid.Refresh();
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.Text(3, 0), QStringLiteral("Zinc"));
    // An empty recordset has no current row.
    grid.SetRecordset(d->OpenRecordset(QStringLiteral("SELECT * FROM \"T\" WHERE 0"), db::dbOpenSnapshot));
    EXPECT_EQ(grid.Rows(), 0);
    EXPECT_EQ(grid.Row(), -1);
}

TEST_F(DataGridTest, ADoubleClickAndEnterReachTheWindow) {
    grid.SetRecordset(d->OpenRecordset(QStringLiteral("SELECT * FROM \"T\""), db::dbOpenSnapshot));
    QSignalSpy doubleClicks(&grid, &ui::DataGrid::DblClick);
    QSignalSpy rows(&grid, &ui::DataGrid::RowColChange);
    const QRect cell = grid.visualRect(grid.model()->index(2, 0));
    // The double click is sent to the viewport, since visualRect gives viewport coordinates. Its
    // press also makes row 2 current.
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(doubleClicks.count(), 1);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_GE(rows.count(), 1);
    int pressed = 0;
    // The key is passed by reference, and Return arrives as 13.
    QObject::connect(&grid, &ui::DataGrid::KeyPress, [&](int& key) { pressed = key; });
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(pressed, 13);
    QTest::keyClick(&grid, Qt::Key_Up);
    // Up moved from row 2 to row 1, so a connected KeyPress handler does not take navigation away
    // from the grid.
    EXPECT_EQ(grid.Row(), 1);
}

// The cells are painted as their texts on their column's fill, the current row in the highlight,
// and a text wider than its column stays inside its cell.
TEST_F(DataGridTest, CellsShowTheirFillTheHighlightAndTextsKeptInsideTheirCell) {
    // A copy: the changes take effect only through SetColumns.
    std::vector<ui::DataGridColumn> columns = grid.Columns();
    columns[0].background = QColor(255, 255, 0);
    // 450 twips make 30 pixels, far too narrow for the twenty W's stored below, which fill the
    // field's declared size of 20.
    columns[0].widthTwips = 450;
    grid.SetColumns(columns);
    d->Execute(QStringLiteral("UPDATE \"T\" SET \"Name\" = 'WWWWWWWWWWWWWWWWWWWW'"));
    grid.SetRecordset(
        d->OpenRecordset(QStringLiteral("SELECT * FROM \"T\" ORDER BY \"Price\""), db::dbOpenSnapshot));
    // The expected colours are read from the palette's Active group, so the grid is given the
    // focus before it is grabbed.
    grid.setFocus();
    const QImage shot = grid.viewport()->grab().toImage();
    const auto rectOf = [&](int row, int col) { return grid.visualRect(grid.model()->index(row, col)); };
    // Row 0 is current: highlighted across.
    EXPECT_EQ(shot.pixelColor(rectOf(0, 1).topLeft() + QPoint(2, 2)),
              grid.palette().color(QPalette::Active, QPalette::Highlight));
    // Row 1: the name on its column's fill, its text cut at the cell's end; the price, right
    // aligned, leaves the start of its cell blank.
    EXPECT_EQ(shot.pixelColor(rectOf(1, 0).topLeft() + QPoint(1, 1)), QColor(255, 255, 0));
    const QRect price = rectOf(1, 1);
    const QColor base = grid.palette().color(QPalette::Active, QPalette::Base);
    // Counts the pixels that differ from the plain background in the first 11 columns of row 1's
    // price cell. The price is right aligned and row 1 is not highlighted, so any mark there would
    // come from the name running over.
    int marked = 0;
    for (int x = price.left() + 1; x < price.left() + 12; ++x)
        for (int y = price.top() + 1; y < price.bottom(); ++y)
            marked += shot.pixelColor(x, y) != base;
    EXPECT_EQ(marked, 0) << "the name's text ran into the next cell";
}

} // namespace
