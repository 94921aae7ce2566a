// The line count of a wrapped text: one line exactly when the laid-out text fits the width, the
// shortcut through the characters' own advances included; a line measured again in its font, or
// in another, as the font lays it out.
#include "platform/sheet/TextMetrics.h"
#include "platform/sheet/Workbook.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <iterator>

namespace {

TEST(TextMetrics, AWrappedTextTakesOneLineExactlyWhenItFits) {
    sheet::TextMetrics metrics;
    ASSERT_TRUE(metrics.Real());
    const QString texts[] = {QStringLiteral("Article de plomberie numéro 123"),
                             QStringLiteral("AVAVAVAV WAWA Tôle"),
                             QStringLiteral("fi fl ffi office affiche"),
                             QStringLiteral("iiiiiiiiiiii"),
                             QStringLiteral("WWWWWW MMMM"),
                             QStringLiteral("Réf. « 12 » – été")};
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

// A text is as wide as the font lays it out, whether its characters are summed (no pair of them
// kerned or joined) or the text is laid out: kerned pairs, ligatures, accents, digits, controls,
// other scripts, blanks at either end; measured before its parts and after them; in a font that
// kerns and in one that may not.
TEST(TextMetrics, ATextIsAsWideAsTheFontLaysItOut) {
    sheet::TextMetrics metrics;
    ASSERT_TRUE(metrics.Real());
    const QString texts[] = {QStringLiteral("12345"),       QStringLiteral("Tube"),
                             QStringLiteral("AVATAR"),      QStringLiteral("office"),
                             QStringLiteral("affiche"),     QStringLiteral("ffi"),
                             QStringLiteral("diametre"),    QStringLiteral("mm,"),
                             QStringLiteral("Tôle été"),    QStringLiteral("Réf. « 12 » – été"),
                             QStringLiteral(" ref 7 "),     QStringLiteral("a\tb"),
                             QStringLiteral("co\u00ADupe"), QStringLiteral("Δοκιμή"),
                             QStringLiteral("木材 12"),     QStringLiteral("Yo. P.O. L'été"),
                             QStringLiteral("x"),           QString()};
    for (const QString& family : {QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")})
        for (const bool bold : {false, true})
            for (const int size20 : {160, 200}) {
                QFont font(family);
                const int pixels = int(std::lround(size20 * 4 / 20.0));
                font.setPixelSize(pixels);
                font.setBold(bold);
                const QFontMetricsF laid(font);
                const double twipsPerPixel = double(size20) / pixels;
                for (const bool wholeFirst : {true, false}) {
                    sheet::TextMetrics fresh;
                    fresh.SetFont(family, size20, bold, false);
                    for (int k = 0; k < int(std::size(texts)); ++k) {
                        const QString& text = texts[wholeFirst ? k : int(std::size(texts)) - 1 - k];
                        SCOPED_TRACE(text.toStdString());
                        EXPECT_EQ(fresh.WidthTwips(text), laid.horizontalAdvance(text) * twipsPerPixel);
                        for (const QString& word : text.split(u' '))
                            EXPECT_EQ(fresh.WidthTwips(word), laid.horizontalAdvance(word) * twipsPerPixel);
                    }
                }
            }
}

// Kerned pairs are summed, not laid out, and the sum is the laid-out width to the last bit in
// every font of the system, plain or bold, upright or italic; a text with a pair the font joins
// into one glyph (a ligature) is left to the layout.
TEST(TextMetrics, KernedTextsAreSummedToTheirLaidOutWidthInEveryFont) {
    const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                            " .,;:-'/()&%\"éèàùçôâûÉÀÈœŒæ«»°²µ·AVATWaYoTeLTPFr.y,");
    QStringList families = QFontDatabase::families();
    families << QStringLiteral("Arial") << QStringLiteral("Ms Sans Serif");
    int summed = 0;
    for (const QString& family : families)
        for (const int style : {0, 1, 2, 3}) {
            const bool bold = style & 1, italic = style & 2;
            QFont font(family);
            font.setPixelSize(32);
            font.setBold(bold);
            font.setItalic(italic);
            const QFontMetricsF laid(font);
            sheet::TextMetrics metrics;
            metrics.SetFont(family, 160, bold, italic);
            uint32_t seed = 20260203;
            for (int n = 0; n < 300; ++n) {
                QString text = QStringLiteral("Article numéro %1 ").arg(n);
                for (int i = int((seed = seed * 1103515245 + 12345) >> 16) % 24; i > 0; --i)
                    text += alphabet[int((seed = seed * 1103515245 + 12345) >> 16) % alphabet.size()];
                const double width = laid.horizontalAdvance(text) * 160 / 32.0;
                const double sum = metrics.SummedWidthTwips(text);
                SCOPED_TRACE((family + QLatin1Char(' ') + text).toStdString());
                if (sum >= 0) {
                    ++summed;
                    EXPECT_EQ(sum, width);
                }
                EXPECT_EQ(metrics.WidthTwips(text), width);
            }
        }
    // Most texts come from the sum.
    EXPECT_GT(summed, int(families.size()) * 4 * 300 / 2);

    sheet::TextMetrics metrics;
    metrics.SetFont(QStringLiteral("DejaVu Sans"), 160, false, false);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(32);
    const QFontMetricsF laid(font);
    // "ro" is kerned in that font, and "ffi" joined.
    const QString kerned = QStringLiteral("Article numéro 123456");
    ASSERT_NE(laid.horizontalAdvance(kerned), laid.horizontalAdvance(QStringLiteral("Article num\u00e9r")) +
                                                  laid.horizontalAdvance(QStringLiteral("o 123456")));
    EXPECT_EQ(metrics.SummedWidthTwips(kerned), laid.horizontalAdvance(kerned) * 5);
    EXPECT_EQ(metrics.SummedWidthTwips(QStringLiteral("office")), -1);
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

// A column fitted to many lines is exactly as wide as its widest line alone makes it, whatever
// the lines' scripts, fonts and kerning: the bound that spares laying out the narrower lines never
// falls short of a laid-out line.
TEST(TextMetrics, AColumnFittedToManyLinesIsAsWideAsItsWidestLineAlone) {
    sheet::TextMetrics metrics;
    ASSERT_TRUE(metrics.Real());
    const QString texts[] = {QStringLiteral("Article de plomberie numéro 123"),
                             QStringLiteral("AVAVAVAV WAWA Tôle"),
                             QStringLiteral("fi fl ffi office affiche"),
                             QStringLiteral("iiiiiiiiiiiiiiiiiiiiiiiiiiiiiii"),
                             QStringLiteral("WWWWWW MMMM"),
                             QStringLiteral("Réf. « 12 » – été"),
                             QStringLiteral("Δοκιμή ξύλου"),
                             QStringLiteral("木材 12"),
                             QStringLiteral("court\nune seconde ligne bien plus longue")};
    for (const bool bold : {false, true}) {
        metrics.SetFont(QStringLiteral("Arial"), 200, bold, false);
        for (const QString& text : texts)
            for (const QString& line : text.split(u'\n')) {
                const double bound = metrics.BoundTwips(line);
                if (bound >= 0) {
                    EXPECT_GE(bound, metrics.WidthTwips(line)) << line.toStdString();
                }
            }
    }
    // Each text alone in a column of its own, every text together in the last one; every other
    // row bold.
    sheet::Workbook book;
    const int n = int(std::size(texts)), all = n + 1;
    for (int i = 0; i < n; ++i) {
        book.SetTextRC(i + 1, i + 1, texts[i]);
        book.SetTextRC(i + 1, all, texts[i]);
        if (i % 2 == 1)
            for (const int c : {i + 1, all}) {
                book.Selections().SetSelection(i + 1, c, i + 1, c);
                book.Formats().SetFont(QString(), -1, 1, -1, -1, -1, -1, -1, -1);
            }
    }
    int widest = 0;
    for (int i = 0; i < n; ++i) {
        book.Layout().SetColWidthAuto(1, i + 1, n, i + 1);
        widest = std::max(widest, book.Layout().ColWidthTwips(i + 1));
    }
    book.Layout().SetColWidthAuto(1, all, n, all);
    EXPECT_EQ(book.Layout().ColWidthTwips(all), widest);
}

} // namespace
