/*
 * Checks drawing objects, from adding and selecting to deleting, their shift when rows or columns
 * are inserted or removed, and the signals around a recalculation. AddObject gives back an id,
 * which the other calls use to reach the object. An object is changed by taking a copy, altering
 * it and handing it back through SetObject. Positions are cell rows and columns counted from 1, so
 * they change with the grid.
 */
#include <gtest/gtest.h>

#include "platform/sheet/Workbook.h"
#include "tests/platform/sheet/SheetTestSupport.h"

using namespace sheet;
using sheettest::ErrorOf;

namespace {

// Sets the type and the corners and leaves the other fields at their defaults. The corners are not
// put in order here, so that a reversed box reaches AddObject and is refused there.
DrawingObject Box(int row1, int col1, int row2, int col2) {
    DrawingObject o;
    o.type = ObjectType::Rectangle;
    o.row1 = row1;
    o.col1 = col1;
    o.row2 = row2;
    o.col2 = col2;
    return o;
}

} // namespace

TEST(DrawingObjects, IdsWalkInDrawingOrderAndSelectionFollowsDeletion) {
    Workbook book;
    const int a = book.Objects().AddObject(Box(1, 1, 2, 2));
    DrawingObject list = Box(3, 1, 3, 2);
    list.type = ObjectType::DropDown;
    list.items = QStringList{"Oui", "Non"};
    const int b = book.Objects().AddObject(list);
    EXPECT_NE(a, b);
    EXPECT_EQ(book.Objects().FirstObjectId(), a);
    EXPECT_EQ(book.Objects().NextObjectId(a), b);
    // 0 ends the walk, so a loop over the objects can stop on it.
    EXPECT_EQ(book.Objects().NextObjectId(b), 0);
    EXPECT_EQ(book.Objects().Object(b).items, (QStringList{"Oui", "Non"}));
    book.Objects().SelectObject(a);
    // With true the object joins the selection instead of replacing it; b is then second, counting
    // from 1.
    book.Objects().SelectObject(b, true);
    EXPECT_EQ(book.Objects().SelectedObjectCount(), 2);
    EXPECT_EQ(book.Objects().SelectedObjectId(2), b);
    DrawingObject changed = book.Objects().Object(a);
    changed.fillColor = 255;
    changed.visible = false;
    // No id is passed apart: the copy carries the one it was read with, and that tells which
    // object to replace.
    book.Objects().SetObject(changed);
    EXPECT_EQ(book.Objects().Object(a).fillColor, 255);
    EXPECT_FALSE(book.Objects().Object(a).visible);
    book.Objects().DeleteSelectedObjects();
    EXPECT_EQ(book.Objects().ObjectCount(), 0);
    EXPECT_EQ(book.Objects().SelectedObjectCount(), 0);
    EXPECT_EQ(ErrorOf([&] { book.Objects().Object(a); }), err::NoSuchObject);
    // Row 5 as the top and row 4 as the bottom make a reversed box.
    EXPECT_EQ(ErrorOf([&] { book.Objects().AddObject(Box(5, 1, 4, 1)); }), err::InvalidArgument);
    // Ids are never given twice, even after deletions.
    EXPECT_GT(book.Objects().AddObject(Box(1, 1, 1, 1)), b);
}

TEST(DrawingObjects, ObjectsMoveWithWholeRowsAndColumns) {
    Workbook book;
    const int id = book.Objects().AddObject(Box(10, 3, 12, 4));
    // Rows 5 and 6 are inserted above the object, so both its ends move by two: 10 to 12 and 12 to
    // 14.
    book.Ranges().InsertRange(5, 1, 6, 256, Shift::Down);
    EXPECT_EQ(book.Objects().Object(id).row1, 12);
    EXPECT_EQ(book.Objects().Object(id).row2, 14);
    // A full column of 65536 rows inserted at the left moves the object from column 3 to 4.
    book.Ranges().InsertRange(1, 1, 65536, 1, Shift::Right);
    EXPECT_EQ(book.Objects().Object(id).col1, 4);
    // Three full rows removed above it: 12 becomes 9.
    book.Ranges().DeleteRange(1, 1, 3, 256, Shift::Up);
    EXPECT_EQ(book.Objects().Object(id).row1, 9);
    book.Ranges().InsertRange(1, 1, 5, 2, Shift::Down); // a block of cells: objects stay
    EXPECT_EQ(book.Objects().Object(id).row1, 9);
}

TEST(DrawingObjects, RecalculationIsAnnounced) {
    Workbook book;
    int starts = 0, ends = 0;
    QObject::connect(&book, &Workbook::StartRecalc, [&] { ++starts; });
    QObject::connect(&book, &Workbook::EndRecalc, [&] { ++ends; });
    book.SetFormulaRC(1, 1, "1+1");
    // Writing the formula may already have raised the signals, so both counts restart and cover
    // just the explicit Recalc.
    starts = ends = 0;
    book.Calc().Recalc();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);
}
