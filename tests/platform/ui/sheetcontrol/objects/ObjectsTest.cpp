/*
 * Tests drawing objects on a sheet: where they lie, how commands change them and how they are
 * painted. Positions are given in cells counted from 1 with a fraction, x for columns and y for
 * rows, and are converted to twips from the column widths and row heights. With the defaults used
 * here a column is 960 twips wide and a row 255 high. Objects are copied out of the workbook,
 * changed and handed back with SetObject, since a changed copy has no effect by itself. Commands
 * mostly act on the selection, which newly added objects take over.
 */
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/sheetcontrol/objects/ObjectCommands.h"
#include "platform/ui/sheetcontrol/objects/ObjectGeometry.h"
#include "platform/ui/sheetcontrol/objects/ObjectPainter.h"
#include "tests/platform/ui/picture/WmfBuilder.h"

namespace {

// Corners are column, row, column, row: 2.5 for x is the middle of column B, and 3.25 for y is a
// quarter of the way into row 3.
int Rect(sheet::Workbook& book, double x1, double y1, double x2, double y2) {
    return ui::AddObjectAt(book, sheet::ObjectType::Rectangle, {x1, y1, x2, y2});
}

TEST(ObjectGeometry, FractionalPositionsRoundTripAndFollowSizes) {
    sheet::Workbook book;
    const int id = Rect(book, 2.5, 3.25, 4.0, 3.75);
    EXPECT_EQ(book.Objects().SelectedObjectId(1), id) << "a drawn object becomes the selected one";
    const ui::ObjectPosition p = ui::GetObjectPosition(book, id);
    // The position is read back within a tolerance and not exactly, wider for rows than for
    // columns.
    EXPECT_NEAR(p.x1, 2.5, 0.002);
    EXPECT_NEAR(p.y1, 3.25, 0.005);
    EXPECT_NEAR(p.x2, 4.0, 0.002);
    EXPECT_NEAR(p.y2, 3.75, 0.005);
    // Corners given the other way round, then twips: column B starts at 960.
    ui::SetObjectPosition(book, id, 3.0, 2.0, 2.0, 1.0);
    // Put in order, the corners are columns 2 to 3 and rows 1 to 2, which is exactly cell B1: one
    // column to its left, none above, one column wide and one row high.
    const QRectF r = ui::ObjectRectTwips(book, book.Objects().Object(id));
    EXPECT_DOUBLE_EQ(r.left(), 960);
    EXPECT_DOUBLE_EQ(r.top(), 0);
    EXPECT_DOUBLE_EQ(r.width(), 960);
    EXPECT_DOUBLE_EQ(r.height(), 255);
    // A hidden row above takes no room; the frame seen from a later origin moves up.
    book.Layout().SetRowHidden(1, 1, true);
    ui::SetObjectPosition(book, id, 2.0, 3.0, 3.0, 4.0);
    // Row 1 is hidden and counts 0, row 2 counts 255, so row 3 starts at 255.
    EXPECT_DOUBLE_EQ(ui::ObjectRectTwips(book, book.Objects().Object(id)).top(), 255);
    // The origin is given as row, then column. The frame begins at row 3, so seen from there its
    // top is 0.
    EXPECT_DOUBLE_EQ(ui::ObjectRectTwips(book, book.Objects().Object(id), 3, 2).topLeft().y(), 0);
    EXPECT_THROW(ui::GetObjectPosition(book, 999), basic::Error);
}

// Converts a distance from a starting column back into a column with a fraction. Column C is
// hidden and D is 2000 twips wide, so the walk has to use the real width of each column it
// crosses. The rows are checked by adding up again: 255 * 7 + 12 lands in row 8, whose start is
// 1785, and the fraction gives back the 12.
TEST(ObjectGeometry, FractionalCellsAtOffsetsInvertTheSpans) {
    sheet::Workbook book;
    book.Layout().SetColHidden(3, 3, true);
    book.Layout().SetColWidthTwips(4, 4, 2000);
    struct Case {
        int origin;
        double twips;
        double col;
    };
    // 1920 + 500 is a quarter into D, as 500 / 2000 = 0.25. From D, -480 passes the hidden C and
    // ends halfway through B. Distances beyond the sheet stop at its edges: 1.0 on the left, and
    // 257.0, the right edge of column 256, on the right.
    const Case cases[] = {
        {1, 0, 1.0},           {1, 480, 1.5},  {1, 1920, 4.0}, // column C is hidden: B ends where D starts
        {1, 1920 + 500, 4.25}, {4, -480, 2.5}, {4, -960, 2.0}, {2, -5000, 1.0}, {256, 1e9, 257.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ui::FractionalColumnAt(book, 0, c.origin, c.twips), c.col)
            << c.origin << " " << c.twips;
    // Rows: the same walk, and a round trip through the spans.
    for (double y : {0.0, 100.0, 255.0 * 7 + 12})
        EXPECT_NEAR(ui::RowSpanTwips(book, 0, 1, int(ui::FractionalRowAt(book, 0, 1, y))) +
                        (ui::FractionalRowAt(book, 0, 1, y) - int(ui::FractionalRowAt(book, 0, 1, y))) * 255,
                    y, 1e-9);
}

// A line has two handles, other objects eight, and the index of a handle tells ResizedFrame which
// edges to move. A drag past the opposite edge swaps them: the right edge at 110 moved by -150
// arrives at -40, and the old left edge 10 becomes the right one.
TEST(ObjectGeometry, HandlesAndResizedFrames) {
    const QRectF f(QPointF(10, 20), QPointF(110, 70));
    EXPECT_EQ(ui::ObjectHandles(f, true).size(), 2u);
    const auto handles = ui::ObjectHandles(f, false);
    ASSERT_EQ(handles.size(), 8u);
    const QPointF d(5, 7);
    // The order is the contract between the two functions: top left, bottom right, top right,
    // bottom left, then top, bottom, left, right. A corner takes both parts of the offset, a side
    // just the one across it.
    const QRectF expected[] = {
        {QPointF(15, 27), QPointF(110, 70)}, {QPointF(10, 20), QPointF(115, 77)}, // corners
        {QPointF(10, 27), QPointF(115, 70)}, {QPointF(15, 20), QPointF(110, 77)},
        {QPointF(10, 27), QPointF(110, 70)}, {QPointF(10, 20), QPointF(110, 77)}, // sides
        {QPointF(15, 20), QPointF(110, 70)}, {QPointF(10, 20), QPointF(115, 70)},
    };
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(ui::ResizedFrame(f, k, d), expected[k]) << k;
        // A corner dragged lands where it was dragged to.
        if (k < 4) {
            EXPECT_EQ(ui::ObjectHandles(ui::ResizedFrame(f, k, d), false)[size_t(k)], handles[size_t(k)] + d)
                << k;
        }
    }
    // Dragged past the opposite edge, the frame turns over instead of going negative.
    EXPECT_EQ(ui::ResizedFrame(f, 1, QPointF(-150, 0)), QRectF(QPointF(-40, 20), QPointF(10, 70)));
}

// Follows a drop-down through its two sources of entries and its linked cell, then a check box.
// The linked cell works both ways: a choice is written into it, and a valid number in it decides
// what the list shows.
TEST(ObjectCommands, DropDownEntriesChoiceAndLinkedCell) {
    sheet::Workbook book;
    book.SetNumSheets(2);
    book.SetSheetName(2, QStringLiteral("Listes"));
    for (int r = 1; r <= 3; ++r)
        book.SetTextSRC(2, r, 1, QStringLiteral("entrée %1").arg(r));
    const int id = ui::InsertDropDown(book);
    sheet::DrawingObject o = book.Objects().Object(id);
    o.items = {QStringLiteral("a"), QStringLiteral("b")};
    o.linkedCell = QStringLiteral("$F$2");
    book.Objects().SetObject(o);
    EXPECT_EQ(ui::DropDownItems(book, book.Objects().Object(id)), QStringList({"a", "b"}));
    // Zero means that nothing is chosen; entries count from 1.
    EXPECT_EQ(ui::DropDownChoice(book, book.Objects().Object(id)), 0);

    ui::ChooseDropDownEntry(book, id, 2);
    EXPECT_EQ(book.Objects().Object(id).value, 2);
    // The linked cell F2 is row 2, column 6, on the object's own sheet as the reference names
    // none.
    EXPECT_EQ(book.NumberSRC(1, 2, 6), 2.0);
    // There are two entries, so 3 is past the end, and 0 cannot be chosen although it is the value
    // for no choice.
    EXPECT_THROW(ui::ChooseDropDownEntry(book, id, 3), basic::Error);
    EXPECT_THROW(ui::ChooseDropDownEntry(book, id, 0), basic::Error);
    // A number typed into the linked cell is what the list shows; anything else leaves the list's own.
    book.SetNumberSRC(1, 2, 6, 1);
    EXPECT_EQ(ui::DropDownChoice(book, book.Objects().Object(id)), 1);
    book.SetTextSRC(1, 2, 6, QStringLiteral("x"));
    // Text in the cell is no choice, so the object's own value, still 2 from the choice above,
    // counts again.
    EXPECT_EQ(ui::DropDownChoice(book, book.Objects().Object(id)), 2);

    // An input range on another sheet replaces the entries; a whole column stops at the data.
    o = book.Objects().Object(id);
    o.sourceRange = QStringLiteral("Listes!$A:$A");
    o.linkedCell = QStringLiteral("Listes!B1");
    book.Objects().SetObject(o);
    EXPECT_EQ(
        ui::DropDownItems(book, book.Objects().Object(id)),
        QStringList({QStringLiteral("entrée 1"), QStringLiteral("entrée 2"), QStringLiteral("entrée 3")}));
    ui::ChooseDropDownEntry(book, id, 3);
    // The linked cell may lie on another sheet: Listes!B1 is sheet 2, row 1, column 2.
    EXPECT_EQ(book.NumberSRC(2, 1, 2), 3.0);
    // A range on a sheet that does not exist gives an empty list instead of an error.
    o.sourceRange = QStringLiteral("Absente!A1:A3");
    book.Objects().SetObject(o);
    EXPECT_TRUE(ui::DropDownItems(book, book.Objects().Object(id)).isEmpty());

    // The check box turns over and writes TRUE/FALSE.
    const int box = ui::InsertCheckBox(book);
    o = book.Objects().Object(box);
    o.linkedCell = QStringLiteral("C1");
    book.Objects().SetObject(o);
    ui::ToggleCheckBox(book, box);
    EXPECT_EQ(book.ValueSRC(1, 1, 3), sheet::CellValue::Logical(true));
    ui::ToggleCheckBox(book, box);
    EXPECT_EQ(book.ValueSRC(1, 1, 3), sheet::CellValue::Logical(false));
    // The id belongs to the drop-down, and toggling anything but a check box is refused.
    EXPECT_THROW(ui::ToggleCheckBox(book, id), basic::Error);
}

// In twips the large rectangle covers 0 to 2880 by 0 to 1020, the small one on top of it 960 to
// 1920 by 255 to 510, and the line runs from (4800, 0) to (6720, 510). The later object lies above
// the earlier one; a result of 0 means no object.
TEST(ObjectGeometry, HitTestFindsTheTopmostVisibleObjectAndLines) {
    sheet::Workbook book;
    const int below = Rect(book, 1, 1, 4, 5);
    const int above = Rect(book, 2, 2, 3, 3);
    const int line = ui::AddObjectAt(book, sheet::ObjectType::Line, {6, 1, 8, 3});
    struct Case {
        QPointF at;
        int id;
    };
    // The point (5760, 255) is the middle of the line. At 450 the point is still inside the line's
    // frame but 195 twips below the stroke, so a line is hit along its stroke and not by its
    // frame.
    const Case cases[] = {
        {{1200, 300}, above},      {{100, 100}, below},    {{3000, 2000}, 0},
        {{4800 + 960, 255}, line}, {{4800 + 960, 450}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::ObjectAt(book, c.at), c.id) << c.at.x() << "," << c.at.y();
    // A hidden object must let the click through to the one beneath it.
    sheet::DrawingObject o = book.Objects().Object(above);
    o.visible = false;
    book.Objects().SetObject(o);
    EXPECT_EQ(ui::ObjectAt(book, {1200, 300}), below);
}

// The selection B3:D8 gives the chart both its data range and its top left corner; the size is
// fixed at 15 rows and 5 columns, independent of the selection.
TEST(ObjectCommands, InsertedFramesAndTheColourCommand) {
    sheet::Workbook book;
    book.Selections().SetSelection(3, 2, 8, 4);
    const int chart = ui::InsertChart(book);
    const sheet::DrawingObject& c = book.Objects().Object(chart);
    EXPECT_EQ(c.type, sheet::ObjectType::Chart);
    EXPECT_EQ((sheet::Range{c.row1, c.col1, c.row2, c.col2}), (sheet::Range{3, 2, 3 + 15, 2 + 5}));
    EXPECT_EQ(c.sourceRange, QStringLiteral("$B$3:$D$8"));
    const int box = ui::InsertCheckBox(book);
    EXPECT_EQ(book.Objects().Object(box).col2 - book.Objects().Object(box).col1, 5);
    // The chart was inserted first, yet the check box is the selected object: each insert replaces
    // the selection.
    EXPECT_EQ(ui::FirstSelectedObjectId(book), box);

    const int rect = Rect(book, 1, 1, 2, 2);
    sheet::DrawingObject r = book.Objects().Object(rect);
    r.fillPattern = 2;
    r.fillColor = 0xFFFFFF;
    book.Objects().SetObject(r);
    const int line = ui::AddObjectAt(book, sheet::ObjectType::Line, {1, 1, 3, 3});
    ui::SelectAllObjects(book);
    EXPECT_EQ(book.Objects().SelectedObjectCount(), 4);
    // Four objects are selected and two change. The colour goes to the fill of the rectangle but
    // to the stroke of the line, which has no fill.
    EXPECT_EQ(ui::ApplyObjectColor(book, 255), 2) << "the chart and the check box take no colour";
    EXPECT_EQ(book.Objects().Object(rect).fillColor, 255);
    EXPECT_EQ(book.Objects().Object(rect).fillPattern, 2) << "the pattern is kept";
    EXPECT_EQ(book.Objects().Object(line).lineColor, 255);
    // A colour of -1 means leave it as it is, so the line gets the new style and keeps 255.
    ui::ApplyObjectLine(book, 2, -1);
    EXPECT_EQ(ui::GetObjectLine(book, line).style, 2);
    EXPECT_EQ(ui::GetObjectLine(book, line).color, 255);

    book.Objects().ClearObjectSelection();
    // Without a selection there is no id to return, so the call throws rather than giving 0.
    EXPECT_THROW(ui::FirstSelectedObjectId(book), basic::Error);
}

// The buffer holds copies of the objects and not ids, so it outlives the deletion of its source
// and can be pasted into a workbook that numbers its objects differently.
TEST(ObjectCommands, CopyAndPasteIntoAnotherWorkbookKeepLookAndPlace) {
    sheet::Workbook src, dst;
    const int mark = Rect(src, 2.0, 4.0, 3.5, 4.5);
    sheet::DrawingObject o = src.Objects().Object(mark);
    o.fillPattern = 2;
    o.fillColor = 15634355;
    o.name = QStringLiteral("0001");
    src.Objects().SetObject(o);
    Rect(dst, 1, 1, 2, 2); // ids in the target differ

    ui::ObjectBuffer buffer;
    // Adding the rectangle has selected it, so the selection is cleared to get the empty case.
    dst.Objects().ClearObjectSelection();
    EXPECT_FALSE(buffer.CopySelection(dst)) << "nothing selected";
    ASSERT_TRUE(buffer.CopySelection(src));
    src.Objects().DeleteObject(mark); // the buffer keeps its own copy
    const std::vector<int> ids = buffer.Paste(dst);
    ASSERT_EQ(ids.size(), 1u);
    const sheet::DrawingObject& pasted = dst.Objects().Object(ids[0]);
    EXPECT_EQ(pasted.fillColor, 15634355);
    EXPECT_EQ(pasted.fillPattern, 2);
    EXPECT_EQ(pasted.name, QStringLiteral("0001"));
    // Pasting moves the selection: just the new object is selected afterwards, ready for the next
    // command.
    EXPECT_EQ(dst.Objects().SelectedObjectCount(), 1);
    EXPECT_EQ(dst.Objects().SelectedObjectId(1), ids[0]);
    const ui::ObjectPosition p = ui::GetObjectPosition(dst, ids[0]);
    EXPECT_NEAR(p.x2, 3.5, 0.002);

    // Copies directly from one workbook to another, without buffer or selection; the returned id
    // belongs to the target, here src.
    const int copy = ui::CopyObject(dst, 1, ids[0], src, 1);
    EXPECT_EQ(src.Objects().Object(copy).fillColor, 15634355);
}

// The visible flag holds for screen and print, the printable flag for printing alone.
TEST(ObjectPainter, PaintsVisiblePrintableObjectsOnly) {
    sheet::Workbook book;
    const int id = Rect(book, 1, 1, 3, 5);
    sheet::DrawingObject o = book.Objects().Object(id);
    o.fillPattern = 1;
    o.fillColor = 255; // red
    book.Objects().SetObject(o);
    // Paints the workbook's current state on a fresh white image and looks at one pixel inside the
    // rectangle. The workbook is captured by reference, so each call sees the last SetObject.
    auto redAt = [&](bool printing) {
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        ui::ObjectViewport vp;
        vp.printing = printing;
        ui::PaintObjects(p, book, 1, vp);
        // The painter has to be finished before the image is read.
        p.end();
        return image.pixelColor(60, 40) == QColor(255, 0, 0);
    };
    EXPECT_TRUE(redAt(false));
    o.printable = false;
    book.Objects().SetObject(o);
    EXPECT_TRUE(redAt(false));
    EXPECT_FALSE(redAt(true));
    o.visible = false;
    book.Objects().SetObject(o);
    EXPECT_FALSE(redAt(false));
}

// The same field takes either a PNG or a metafile, and the painter has to tell them apart by the
// bytes. Both pictures are red on a white image, so one check serves for both.
TEST(ObjectPainter, APictureShowsItsImageOrItsMetafile) {
    QImage png(4, 4, QImage::Format_RGB32);
    png.fill(QColor(255, 0, 0));
    QByteArray pngBytes;
    QBuffer buffer(&pngBytes);
    // The image is encoded in memory; the buffer has to be open for writing, or save has nowhere
    // to put the bytes.
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");
    for (const QByteArray& bytes : {pngBytes, wmftest::RedBoxPicture().Bytes()}) {
        sheet::Workbook book;
        const int id = ui::AddObjectAt(book, sheet::ObjectType::Picture, {1, 1, 3, 5});
        sheet::DrawingObject o = book.Objects().Object(id);
        o.picture = bytes;
        book.Objects().SetObject(o);
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        ui::PaintObjects(p, book, 1, ui::ObjectViewport{});
        p.end();
        // Red pixels are counted instead of testing a single one, because the two kinds of picture
        // need not fill the frame alike. On failure the first four bytes in hex tell which of them
        // it was.
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                red += image.pixelColor(x, y) == QColor(255, 0, 0);
        EXPECT_GT(red, 20) << bytes.left(4).toHex().toStdString();
    }
}

} // namespace
