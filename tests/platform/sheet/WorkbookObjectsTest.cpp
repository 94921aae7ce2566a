#include <gtest/gtest.h>

#include "platform/sheet/Workbook.h"
#include "tests/platform/sheet/SheetTestSupport.h"

using namespace sheet;
using sheettest::ErrorOf;

namespace {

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
    const int a = book.AddObject(Box(1, 1, 2, 2));
    DrawingObject list = Box(3, 1, 3, 2);
    list.type = ObjectType::DropDown;
    list.items = QStringList{"Oui", "Non"};
    const int b = book.AddObject(list);
    EXPECT_NE(a, b);
    EXPECT_EQ(book.FirstObjectId(), a);
    EXPECT_EQ(book.NextObjectId(a), b);
    EXPECT_EQ(book.NextObjectId(b), 0);
    EXPECT_EQ(book.Object(b).items, (QStringList{"Oui", "Non"}));
    book.SelectObject(a);
    book.SelectObject(b, true);
    EXPECT_EQ(book.SelectedObjectCount(), 2);
    EXPECT_EQ(book.SelectedObjectId(2), b);
    DrawingObject changed = book.Object(a);
    changed.fillColor = 255;
    changed.visible = false;
    book.SetObject(changed);
    EXPECT_EQ(book.Object(a).fillColor, 255);
    EXPECT_FALSE(book.Object(a).visible);
    book.DeleteSelectedObjects();
    EXPECT_EQ(book.ObjectCount(), 0);
    EXPECT_EQ(book.SelectedObjectCount(), 0);
    EXPECT_EQ(ErrorOf([&] { book.Object(a); }), err::NoSuchObject);
    EXPECT_EQ(ErrorOf([&] { book.AddObject(Box(5, 1, 4, 1)); }), err::InvalidArgument);
    // Ids are never given twice, even after deletions.
    EXPECT_GT(book.AddObject(Box(1, 1, 1, 1)), b);
}

TEST(DrawingObjects, ObjectsMoveWithWholeRowsAndColumns) {
    Workbook book;
    const int id = book.AddObject(Box(10, 3, 12, 4));
    book.InsertRange(5, 1, 6, 256, Shift::Down);
    EXPECT_EQ(book.Object(id).row1, 12);
    EXPECT_EQ(book.Object(id).row2, 14);
    book.InsertRange(1, 1, 65536, 1, Shift::Right);
    EXPECT_EQ(book.Object(id).col1, 4);
    book.DeleteRange(1, 1, 3, 256, Shift::Up);
    EXPECT_EQ(book.Object(id).row1, 9);
    book.InsertRange(1, 1, 5, 2, Shift::Down); // a block of cells: objects stay
    EXPECT_EQ(book.Object(id).row1, 9);
}

TEST(DrawingObjects, RecalculationIsAnnounced) {
    Workbook book;
    int starts = 0, ends = 0;
    QObject::connect(&book, &Workbook::StartRecalc, [&] { ++starts; });
    QObject::connect(&book, &Workbook::EndRecalc, [&] { ++ends; });
    book.SetFormulaRC(1, 1, "1+1");
    starts = ends = 0;
    book.Recalc();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);
}
