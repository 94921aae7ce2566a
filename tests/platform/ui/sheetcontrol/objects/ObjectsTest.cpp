#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/sheetcontrol/objects/ObjectCommands.h"
#include "platform/ui/sheetcontrol/objects/ObjectGeometry.h"
#include "platform/ui/sheetcontrol/objects/ObjectPainter.h"

namespace {

int Rect(sheet::Workbook& book, double x1, double y1, double x2, double y2) {
    return ui::AddObjectAt(book, sheet::ObjectType::Rectangle, {x1, y1, x2, y2});
}

TEST(ObjectGeometry, FractionalPositionsRoundTripAndFollowSizes) {
    sheet::Workbook book;
    const int id = Rect(book, 2.5, 3.25, 4.0, 3.75);
    EXPECT_EQ(book.SelectedObjectId(1), id) << "a drawn object becomes the selected one";
    const ui::ObjectPosition p = ui::GetObjectPosition(book, id);
    EXPECT_NEAR(p.x1, 2.5, 0.002);
    EXPECT_NEAR(p.y1, 3.25, 0.005);
    EXPECT_NEAR(p.x2, 4.0, 0.002);
    EXPECT_NEAR(p.y2, 3.75, 0.005);
    // Corners given the other way round, then twips: column B starts at 960.
    ui::SetObjectPosition(book, id, 3.0, 2.0, 2.0, 1.0);
    const QRectF r = ui::ObjectRectTwips(book, book.Object(id));
    EXPECT_DOUBLE_EQ(r.left(), 960);
    EXPECT_DOUBLE_EQ(r.top(), 0);
    EXPECT_DOUBLE_EQ(r.width(), 960);
    EXPECT_DOUBLE_EQ(r.height(), 255);
    // A hidden row above takes no room; the frame seen from a later origin moves up.
    book.SetRowHidden(1, 1, true);
    ui::SetObjectPosition(book, id, 2.0, 3.0, 3.0, 4.0);
    EXPECT_DOUBLE_EQ(ui::ObjectRectTwips(book, book.Object(id)).top(), 255);
    EXPECT_DOUBLE_EQ(ui::ObjectRectTwips(book, book.Object(id), 3, 2).topLeft().y(), 0);
    EXPECT_THROW(ui::GetObjectPosition(book, 999), basic::Error);
}

TEST(ObjectGeometry, HitTestFindsTheTopmostVisibleObjectAndLines) {
    sheet::Workbook book;
    const int below = Rect(book, 1, 1, 4, 5);
    const int above = Rect(book, 2, 2, 3, 3);
    const int line = ui::AddObjectAt(book, sheet::ObjectType::Line, {6, 1, 8, 3});
    struct Case {
        QPointF at;
        int id;
    };
    const Case cases[] = {
        {{1200, 300}, above},      {{100, 100}, below},    {{3000, 2000}, 0},
        {{4800 + 960, 255}, line}, {{4800 + 960, 450}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::ObjectAt(book, c.at), c.id) << c.at.x() << "," << c.at.y();
    sheet::DrawingObject o = book.Object(above);
    o.visible = false;
    book.SetObject(o);
    EXPECT_EQ(ui::ObjectAt(book, {1200, 300}), below);
}

TEST(ObjectCommands, InsertedFramesAndTheColourCommand) {
    sheet::Workbook book;
    book.SetSelection(3, 2, 8, 4);
    const int chart = ui::InsertChart(book);
    const sheet::DrawingObject& c = book.Object(chart);
    EXPECT_EQ(c.type, sheet::ObjectType::Chart);
    EXPECT_EQ((sheet::Range{c.row1, c.col1, c.row2, c.col2}), (sheet::Range{3, 2, 3 + 15, 2 + 5}));
    EXPECT_EQ(c.sourceRange, QStringLiteral("$B$3:$D$8"));
    const int box = ui::InsertCheckBox(book);
    EXPECT_EQ(book.Object(box).col2 - book.Object(box).col1, 5);
    EXPECT_EQ(ui::FirstSelectedObjectId(book), box);

    const int rect = Rect(book, 1, 1, 2, 2);
    sheet::DrawingObject r = book.Object(rect);
    r.fillPattern = 2;
    r.fillColor = 0xFFFFFF;
    book.SetObject(r);
    const int line = ui::AddObjectAt(book, sheet::ObjectType::Line, {1, 1, 3, 3});
    ui::SelectAllObjects(book);
    EXPECT_EQ(book.SelectedObjectCount(), 4);
    EXPECT_EQ(ui::ApplyObjectColor(book, 255), 2) << "the chart and the check box take no colour";
    EXPECT_EQ(book.Object(rect).fillColor, 255);
    EXPECT_EQ(book.Object(rect).fillPattern, 2) << "the pattern is kept";
    EXPECT_EQ(book.Object(line).lineColor, 255);
    ui::ApplyObjectLine(book, 2, -1);
    EXPECT_EQ(ui::GetObjectLine(book, line).style, 2);
    EXPECT_EQ(ui::GetObjectLine(book, line).color, 255);

    book.ClearObjectSelection();
    EXPECT_THROW(ui::FirstSelectedObjectId(book), basic::Error);
}

TEST(ObjectCommands, CopyAndPasteIntoAnotherWorkbookKeepLookAndPlace) {
    sheet::Workbook src, dst;
    const int mark = Rect(src, 2.0, 4.0, 3.5, 4.5);
    sheet::DrawingObject o = src.Object(mark);
    o.fillPattern = 2;
    o.fillColor = 15634355;
    o.name = QStringLiteral("0001");
    src.SetObject(o);
    Rect(dst, 1, 1, 2, 2); // ids in the target differ

    ui::ObjectBuffer buffer;
    dst.ClearObjectSelection();
    EXPECT_FALSE(buffer.CopySelection(dst)) << "nothing selected";
    ASSERT_TRUE(buffer.CopySelection(src));
    src.DeleteObject(mark); // the buffer keeps its own copy
    const std::vector<int> ids = buffer.Paste(dst);
    ASSERT_EQ(ids.size(), 1u);
    const sheet::DrawingObject& pasted = dst.Object(ids[0]);
    EXPECT_EQ(pasted.fillColor, 15634355);
    EXPECT_EQ(pasted.fillPattern, 2);
    EXPECT_EQ(pasted.name, QStringLiteral("0001"));
    EXPECT_EQ(dst.SelectedObjectCount(), 1);
    EXPECT_EQ(dst.SelectedObjectId(1), ids[0]);
    const ui::ObjectPosition p = ui::GetObjectPosition(dst, ids[0]);
    EXPECT_NEAR(p.x2, 3.5, 0.002);

    const int copy = ui::CopyObject(dst, 1, ids[0], src, 1);
    EXPECT_EQ(src.Object(copy).fillColor, 15634355);
}

TEST(ObjectPainter, PaintsVisiblePrintableObjectsOnly) {
    sheet::Workbook book;
    const int id = Rect(book, 1, 1, 3, 5);
    sheet::DrawingObject o = book.Object(id);
    o.fillPattern = 1;
    o.fillColor = 255; // red
    book.SetObject(o);
    auto redAt = [&](bool printing) {
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        ui::ObjectViewport vp;
        vp.printing = printing;
        ui::PaintObjects(p, book, 1, vp);
        p.end();
        return image.pixelColor(60, 40) == QColor(255, 0, 0);
    };
    EXPECT_TRUE(redAt(false));
    o.printable = false;
    book.SetObject(o);
    EXPECT_TRUE(redAt(false));
    EXPECT_FALSE(redAt(true));
    o.visible = false;
    book.SetObject(o);
    EXPECT_FALSE(redAt(false));
}

} // namespace
