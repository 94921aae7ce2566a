// The line count of a wrapped text: one line exactly when the laid-out text fits the width, the
// shortcut through the characters' own advances included; a line measured again in its font, or
// in another, as the font lays it out.
#include "platform/sheet/TextMetrics.h"

#include <gtest/gtest.h>

namespace {

TEST(TextMetrics, AWrappedTextTakesOneLineExactlyWhenItFits) {
    sheet::TextMetrics metrics;
    ASSERT_TRUE(metrics.Real());
    const QString texts[] = {QStringLiteral("Article de plomberie numéro 123"), QStringLiteral("AVAVAVAV WAWA Tôle"),
                             QStringLiteral("fi fl ffi office affiche"), QStringLiteral("iiiiiiiiiiii"),
                             QStringLiteral("WWWWWW MMMM"), QStringLiteral("Réf. « 12 » – été")};
    for (const bool bold : {false, true}) {
        metrics.SetFont(QStringLiteral("Arial"), 200, bold, false);
        for (const QString& text : texts) {
            SCOPED_TRACE(text.toStdString());
            const double width = metrics.WidthTwips(text);
            EXPECT_EQ(metrics.Lines(text, true, width), 1);
            EXPECT_EQ(metrics.Lines(text, true, width + 200), 1);
            EXPECT_GE(metrics.Lines(text, true, width - 1), 2);
        }
    }
}

// Widths are kept from one measure to the next: each font keeps its own.
TEST(TextMetrics, ALineMeasuredAgainKeepsTheWidthOfItsOwnFont) {
    sheet::TextMetrics metrics;
    ASSERT_TRUE(metrics.Real());
    const QString line = QStringLiteral("Groupe de plomberie WWW 0042");
    metrics.SetFont(QStringLiteral("Arial"), 200, false, false);
    const double plain = metrics.WidthTwips(line);
    metrics.SetFont(QStringLiteral("Arial"), 200, true, false);
    const double bold = metrics.WidthTwips(line);
    metrics.SetFont(QStringLiteral("Arial"), 400, false, false);
    const double large = metrics.WidthTwips(line);
    EXPECT_GT(bold, plain);
    EXPECT_GT(large, plain * 1.5);
    metrics.SetFont(QStringLiteral("Arial"), 200, false, false);
    EXPECT_EQ(metrics.WidthTwips(line), plain);
    metrics.SetFont(QStringLiteral("Arial"), 200, true, false);
    EXPECT_EQ(metrics.WidthTwips(line), bold);
}

} // namespace
