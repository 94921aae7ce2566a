/*
 * Decodes pictures from bytes and checks their size, their kind and a few drawn pixels. Metafiles
 * are assembled with WmfBuilder and rendered to an image; bitmaps are encoded by Qt in memory and
 * read back. Input that cannot be decoded has to end as a null picture, not as an error.
 */
#include "platform/ui/picture/Picture.h"
#include "tests/platform/ui/picture/WmfBuilder.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using ui::Picture;
using wmftest::RedBoxPicture;
using wmftest::WmfBuilder;

TEST(Wmf, PlaceableMetafileRendersAtItsSize) {
    const Picture picture = Picture::FromBytes(RedBoxPicture().Bytes());
    ASSERT_FALSE(picture.IsNull());
    ASSERT_TRUE(picture.IsMetafile());
    // The box is 2000 x 1000 units at 1000 per inch, so 2 x 1 inches: 2880 x 1440 twips, or 192 x
    // 96 pixels at 96 per inch.
    EXPECT_EQ(picture.SizeTwips(), QSizeF(2880, 1440));
    const QImage image = picture.ToImage();
    ASSERT_EQ(image.size(), QSize(192, 96));
    // Window units are 1/1000 inch: the rectangle covers 100..900 of 2000 x 1000.
    EXPECT_EQ(image.pixelColor(48, 48), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(255, 255, 255)) << "outside the rectangle";
    EXPECT_EQ(image.pixelColor(150, 48), QColor(255, 255, 255));
    // The line lies at y 950, which is pixel 91.2, and its pen of 20 units is about 1.9 pixels
    // wide. Its edges may blend with the background, so the colour is tested by limits.
    const QColor line = image.pixelColor(140, 91);
    EXPECT_GT(line.blue(), 200);
    EXPECT_LT(line.red(), 100);
    // Stretched to another size the drawing follows.
    const QImage big = picture.ToImage(QSize(400, 200));
    EXPECT_EQ(big.pixelColor(100, 100), QColor(255, 0, 0));
}

TEST(Wmf, FilesOutsideTheSubsetAreNotDecodable) {
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    WmfBuilder arc = RedBoxPicture();
    arc.Record(0x0817, {0, 0, 10, 10, 100, 100, 0, 0}); // arc: not a record of the subset
    WmfBuilder badObject = RedBoxPicture();
    // The box fills slots 0 to 2 and the header declares eight, so 7 is within the table but holds
    // no object.
    badObject.Record(0x012D, {7}); // selects an empty slot
    const QByteArray good = RedBoxPicture().Bytes();
    // Cutting nine bytes removes the end record, which is six bytes long, and the last three bytes
    // of the polyline before it.
    const Case cases[] = {
        {"record outside the subset", arc.Bytes()},
        {"selection of a missing object", badObject.Bytes()},
        {"no end record", RedBoxPicture().Bytes(false)},
        {"truncated", good.left(good.size() - 9)},
        {"zero units per inch", WmfBuilder(100, 100, 0).Bytes()},
        {"random bytes", QByteArray("\xD7\xCD\xC6\x9A garbage", 12)},
        {"not a picture", QByteArray("hello world")},
        {"deleted picture", QByteArray(" ")},
        {"nothing", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ui::Wmf::Read(c.bytes).has_value());
        EXPECT_TRUE(Picture::FromBytes(c.bytes).IsNull());
    }
}

TEST(Wmf, TextAndPolygonsDraw) {
    WmfBuilder w(1000, 1000, 1000);
    w.Record(0x020C, {1000, 1000})
        .Record(0x02FC, {0, WmfBuilder::Lo(0x00FF00), WmfBuilder::Hi(0x00FF00), 0})
        .Record(0x012D, {0})
        .Record(0x0324, {3, 0, 0, 1000, 0, 0, 1000})      // triangle over the top-left half
        .Record(0x0209, {0, 0})                           // black text
        .Record(0x0102, {1})                              // transparent
        .Record(0x0521, {2, 'O' | ('K' << 8), 600, 600}); // "OK" at x 600, y 600
    const Picture picture = Picture::FromBytes(w.Bytes());
    ASSERT_TRUE(picture.IsMetafile());
    const QImage image = picture.ToImage();
    EXPECT_EQ(image.pixelColor(10, 10), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(90, 90), QColor(255, 255, 255));
    bool dark = false;
    // 600 units are pixel 57.6, so the search starts at 58. One dark pixel is enough, because the
    // exact glyph shapes depend on the font found.
    for (int y = 58; y < 75 && !dark; ++y)
        for (int x = 58; x < 80 && !dark; ++x)
            dark = image.pixelColor(x, y).lightness() < 100;
    EXPECT_TRUE(dark) << "the text was drawn";
}

TEST(Picture, ImagesDecodeThroughQt) {
    QImage source(40, 20, QImage::Format_RGB32);
    source.fill(Qt::blue);
    for (const char* format : {"BMP", "PNG", "JPG"}) {
        SCOPED_TRACE(format);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        source.save(&buffer, format);
        const Picture picture = Picture::FromBytes(bytes);
        ASSERT_FALSE(picture.IsNull());
        EXPECT_FALSE(picture.IsMetafile());
        // The encoded bytes come back unchanged, so even a JPG is not compressed a second time.
        EXPECT_EQ(picture.Bytes(), bytes);
        // 40 pixels at 15 twips make 600. The tolerance of one leaves room for a resolution that
        // the file stores in rounded form.
        EXPECT_NEAR(picture.SizeTwips().width(), 600, 1);
        EXPECT_NEAR(picture.SizeTwips().height(), 300, 1);
    }
    EXPECT_TRUE(Picture::FromFile(QStringLiteral("/nonexistent/picture.bmp")).IsNull());
}

} // namespace
