// The mouse pictures of the forms' label arrays and the drop line of the drags onto grids.
#include "platform/ui/windows/Cursors.h"
#include "platform/basic/Error.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/windows/DropLine.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QImage>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Gives the number of the basic::Error that f throws, or 0 when f returns normally, so expecting
// 340 also fails if nothing is thrown. An exception of another type passes through to the test.
int ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const basic::Error& e) {
        return e.Number();
    }
    return 0;
}

TEST(Cursors, EveryIndexOfTheArraysHasItsOwnPictureAndOthersRaise340) {
    QSet<QByteArray> seen;
    // Converting to one 32-bit format first makes equal pictures give equal bytes. The byte array
    // holds its own copy, so it may outlive the local image.
    auto bytes = [](const QPixmap& p) {
        const QImage image = p.toImage().convertToFormat(QImage::Format_ARGB32);
        return QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    };
    for (int i = 0; i < ui::StabiloCount; ++i) {
        SCOPED_TRACE(i);
        const QPixmap p = ui::StabiloPicture(i);
        ASSERT_FALSE(p.isNull());
        seen.insert(bytes(p));
        const QCursor cursor = ui::StabiloCursor(i);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
        // The pen writes with its tip: the hot spot lies at the bottom left.
        EXPECT_LT(cursor.hotSpot().x(), p.width() / 4);
        // Rows count downwards: in a picture 32 pixels high the hot spot must lie below row 24,
        // and its column before 8 if it is also 32 wide.
        EXPECT_GT(cursor.hotSpot().y(), p.height() * 3 / 4);
    }
    EXPECT_EQ(seen.size(), ui::StabiloCount) << "six colours, the total pointer and the eraser differ";

    seen.clear();
    for (int i = 0; i < ui::CursorsCount; ++i) {
        SCOPED_TRACE(i);
        const QPixmap p = ui::CursorsPicture(i);
        // Index 3 is valid but has no picture: the pixmap is null and the cursor falls back to the
        // arrow. It adds nothing to the set, hence the count less one below.
        if (i == 3) {
            EXPECT_TRUE(p.isNull());
            EXPECT_EQ(ui::CursorsCursor(i).shape(), Qt::ArrowCursor);
            continue;
        }
        ASSERT_FALSE(p.isNull());
        seen.insert(bytes(p));
        EXPECT_EQ(ui::CursorsCursor(i).shape(), Qt::BitmapCursor);
    }
    EXPECT_EQ(seen.size(), ui::CursorsCount - 1);
    EXPECT_NE(bytes(ui::PageBreakDragIcon(true)), bytes(ui::PageBreakDragIcon(false)));

    // Tries both edges: one below the first index, and the count itself, which is one past the
    // last.
    for (int bad : {-1, ui::StabiloCount})
        EXPECT_EQ(ErrorOf([bad] { ui::StabiloPicture(bad); }), 340);
    for (int bad : {-1, ui::CursorsCount})
        EXPECT_EQ(ErrorOf([bad] { ui::CursorsCursor(bad); }), 340);
}

TEST(DropLine, LiesAcrossItsTargetThirtyTwipsHighInFront) {
    QWidget form;
    form.resize(400, 300);
    auto* grid = new QWidget(&form);
    grid->setGeometry(20, 40, 300, 200);
    ui::DropLine line(form);
    auto* later = new QWidget(&form); // created after the line: it would cover it
    later->setGeometry(0, 0, 400, 300);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_FALSE(line.isVisible());
    line.ShowAcross(*grid, 600);
    EXPECT_TRUE(line.isVisible());
    EXPECT_EQ(line.TopTwips(), ui::ToTwips(40) + 600);
    EXPECT_EQ(line.LeftTwips(), ui::ToTwips(20));
    EXPECT_EQ(line.WidthTwips(), ui::ToTwips(300));
    // The height goes to whole pixels and back on the expected side too, so both sides carry the
    // same rounding.
    EXPECT_EQ(ui::ToTwips(line.height()), ui::ToTwips(ui::ToPixels(ui::DropLine::HeightTwips)));
    // At 15 twips a pixel the 600 twips are 40 pixels, so this point lies one pixel below the
    // line's top edge. childAt passes over widgets that are transparent to the mouse.
    EXPECT_EQ(form.childAt(QPoint(100, 40 + 40 + 1)), later) << "the line takes no clicks";
    EXPECT_EQ(form.children().last(), &line) << "in front of the other controls";
    line.hide();
    EXPECT_FALSE(line.isVisible());
}

} // namespace
