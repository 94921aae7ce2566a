/*
 * Checks the clipboard wrapper by writing through it and reading back, either through the wrapper
 * or through Qt's own clipboard. A metafile goes out together with PNG and SVG renderings, while a
 * plain image counts as a picture but not as a metafile. The system clipboard is the state these
 * tests share, so each one first puts there the content it relies on.
 */
#include "platform/ui/clipboard/Clipboard.h"
#include "tests/platform/ui/picture/WmfBuilder.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {

namespace cb = ui::Clipboard;

TEST(Clipboard, MetafileGoesWithItsPngAndSvg) {
    const QByteArray wmf = wmftest::RedBoxPicture().Bytes();
    ASSERT_TRUE(cb::SetMetafile(wmf));
    EXPECT_TRUE(cb::HasMetafile());
    EXPECT_TRUE(cb::HasPicture());
    EXPECT_EQ(cb::Metafile(), wmf);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QImage png = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
    // The renderings share one size: the SVG below also gives a width of 192.
    EXPECT_EQ(png.size(), QSize(192, 96));
    EXPECT_EQ(png.pixelColor(48, 48), QColor(255, 0, 0));
    const QByteArray svg = data->data(QStringLiteral("image/svg+xml"));
    EXPECT_TRUE(svg.contains("<svg"));
    EXPECT_TRUE(svg.contains("width=\"192\""));
    const ui::Picture back = cb::GetPicture();
    EXPECT_TRUE(back.IsMetafile());
    EXPECT_EQ(back.Bytes(), wmf);
}

TEST(Clipboard, OnlyReadableMetafilesAreOffered) {
    cb::SetText(QStringLiteral("avant"));
    // Unreadable bytes are refused before the clipboard is touched, so the text put there earlier
    // survives.
    EXPECT_FALSE(cb::SetMetafile(QByteArray("pas un métafichier")));
    EXPECT_EQ(cb::Text(), QStringLiteral("avant"));
    EXPECT_FALSE(cb::HasMetafile());
    EXPECT_FALSE(cb::HasPicture());
    EXPECT_TRUE(cb::GetPicture().IsNull());
}

TEST(Clipboard, AnyImageCountsAsAPicture) {
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::green);
    QGuiApplication::clipboard()->setImage(image);
    EXPECT_TRUE(cb::HasPicture());
    EXPECT_FALSE(cb::HasMetafile());
    const ui::Picture picture = cb::GetPicture();
    ASSERT_FALSE(picture.IsNull());
    EXPECT_EQ(picture.ToImage().pixelColor(5, 5), QColor(Qt::green));
    cb::Clear();
    EXPECT_FALSE(cb::HasPicture());
    EXPECT_FALSE(cb::HasText());
}

TEST(Clipboard, SaveAndRestoreKeepTheUsersContent) {
    auto* data = new QMimeData; // the clipboard takes it
    data->setText(QStringLiteral("cellule\tvaleur"));
    data->setHtml(QStringLiteral("<table><tr><td>cellule</td></tr></table>"));
    QGuiApplication::clipboard()->setMimeData(data);
    // The snapshot must carry the plain text and the HTML, since both are checked after the
    // metafile has replaced them.
    const cb::Snapshot saved = cb::Save();
    cb::SetMetafile(wmftest::RedBoxPicture().Bytes());
    EXPECT_TRUE(cb::HasMetafile());
    cb::Restore(saved);
    EXPECT_FALSE(cb::HasMetafile());
    EXPECT_EQ(cb::Text(), QStringLiteral("cellule\tvaleur"));
    EXPECT_TRUE(cb::Html().contains(QStringLiteral("<td>cellule</td>")));
    // An empty clipboard saved is an empty clipboard restored.
    cb::Clear();
    const cb::Snapshot empty = cb::Save();
    cb::SetText(QStringLiteral("x"));
    // Restoring an empty snapshot has to clear the "x", not leave the clipboard as it is.
    cb::Restore(empty);
    EXPECT_FALSE(cb::HasText());
}

} // namespace
