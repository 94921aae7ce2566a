/*
 * Checks the conversions between twips and pixels, between stored colour numbers and Qt colours,
 * and from the program's font names to installed families. The conversions are compared with fixed
 * tables. The window test goes through a live QMdiArea, since what is placed is the frame around
 * the form, not the form itself.
 */
#include "platform/ui/metrics/Colors.h"
#include "platform/ui/metrics/Fonts.h"
#include "platform/ui/metrics/Twips.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

namespace {

TEST(Twips, FifteenTwipsAPixelRoundedToTheNearestPixel) {
    // At 15 twips a pixel, 7 is 0.47 pixel and gives 0, while 8 is 0.53 and gives 1. Likewise 22
    // stays at 1 and 23 reaches 2. Negative values round by distance too: -8 gives -1 and -7 gives
    // 0.
    struct Case {
        int twips;
        int pixels;
    } cases[] = {{0, 0},  {15, 1},   {7, 0},      {8, 1},   {22, 1},
                 {23, 2}, {360, 24}, {2930, 195}, {-8, -1}, {-7, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ui::ToPixels(c.twips), c.pixels) << c.twips;
    EXPECT_EQ(ui::ToTwips(24), 360);
    EXPECT_EQ(ui::ToPixels(QRect(1500, 750, 4500, 2500)), QRect(100, 50, 300, 167));
    EXPECT_EQ(ui::ToTwips(QSize(300, 200)), QSize(4500, 3000));
}

TEST(Twips, AChildWindowIsPlacedAndReadBackInTwips) {
    QMdiArea area;
    area.resize(800, 600);
    auto* form = new QLabel(QStringLiteral("form"));
    QMdiSubWindow* sub = area.addSubWindow(form);
    area.show();
    // The smallest quotation window, its caption included.
    const int height = ui::CaptionHeightTwips() + 2500;
    // The call takes the form, but the subwindow around it moves: 300,150 twips put its frame at
    // 20,10 pixels. The height read back is a whole number of pixels in twips, so it may differ
    // from the one given.
    ui::SetGeometryTwips(*form, QRect(300, 150, 4500, height));
    EXPECT_EQ(sub->pos(), QPoint(20, 10));
    EXPECT_EQ(sub->size(), QSize(300, ui::ToPixels(height)));
    EXPECT_EQ(ui::GeometryTwips(*form), QRect(300, 150, 4500, ui::ToTwips(ui::ToPixels(height))));
    EXPECT_GT(ui::CaptionHeightTwips(), 0);
    EXPECT_GT(ui::CaptionHeightTwips(false), 0);
    EXPECT_GT(ui::ScreenWidthTwips(), 0);
}

TEST(Colors, StoredValuesConvertBothWaysAndSystemColoursComeFromThePalette) {
    EXPECT_EQ(ui::FromWinColor(0x0000FFu), QColor(255, 0, 0));
    EXPECT_EQ(ui::FromWinColor(0xFF0000u), QColor(0, 0, 255));
    // Red sits in the lowest byte of the stored number, so 0x12, 0x34, 0x56 becomes 0x563412.
    EXPECT_EQ(ui::ToWinColor(QColor(0x12, 0x34, 0x56)), 0x563412u);
    EXPECT_EQ(ui::ToWinColor(ui::FromWinColor(0xC0FFEEu)), 0xC0FFEEu);

    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::ToolTipBase, QColor(1, 2, 3));
    // Button gets different colours in the Inactive and Active groups, so the table below shows
    // which group each system colour is read from.
    palette.setColor(QPalette::Inactive, QPalette::Button, QColor(4, 5, 6));
    palette.setColor(QPalette::Active, QPalette::WindowText, QColor(7, 8, 9));
    palette.setColor(QPalette::Active, QPalette::Button, QColor(10, 11, 12));
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(13, 14, 15));
    struct Case {
        uint32_t value;
        QColor color;
    } cases[] = {{0x80000018u, QColor(1, 2, 3)},    {0x80000003u, QColor(4, 5, 6)},
                 {0x80000008u, QColor(7, 8, 9)},    {0x8000000Fu, QColor(10, 11, 12)},
                 {0x80000000u, QColor(10, 11, 12)}, {0x8000000Du, QColor(13, 14, 15)}};
    for (const Case& c : cases)
        EXPECT_EQ(ui::FromWinColor(c.value, palette), c.color) << std::hex << c.value;

    QLabel label;
    ui::SetForeColor(label, 0x0000FFu);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

TEST(Fonts, TheProgramsFontNamesResolveToMetricCompatibleFamilies) {
    ui::InstallFontSubstitutions();
    // The second call must add nothing: the joined list below still has to be a single family.
    ui::InstallFontSubstitutions();
    EXPECT_EQ(QFont::substitutes(QStringLiteral("Arial")).join(',').toLower(),
              QStringLiteral("liberation sans"));
    EXPECT_EQ(ui::SubstituteFamily(QStringLiteral("times new roman")), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(ui::SubstituteFamily(QStringLiteral("MS Sans Serif")), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(ui::SubstituteFamily(QStringLiteral("Zexora Sans")), QStringLiteral("Zexora Sans"));
    EXPECT_FALSE(ui::ScreenFonts().isEmpty());
}

} // namespace
