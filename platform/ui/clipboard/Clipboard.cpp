/*
 * Exchanges text, pictures and whole clipboard contents with the system clipboard. Pictures are
 * written by Put, which offers one picture in several formats at once, and read by GetPicture,
 * which prefers metafile bytes to an image. Save and Restore carry the contents as raw bytes per
 * format. The QGuiApplication must exist before any of these calls.
 */
#include "platform/ui/clipboard/Clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace ui {
namespace Clipboard {
namespace {

QClipboard& Board() {
    return *QGuiApplication::clipboard();
}

const QString kPng = QStringLiteral("image/png");
const QString kSvg = QStringLiteral("image/svg+xml");

QByteArray PngOf(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// An SVG wrapping the PNG: other programs take it as a scalable picture of the right size.
QByteArray SvgOf(const QByteArray& png, QSizeF twips) {
    // 15 twips make one pixel, so a picture of 3000 by 1500 twips gets a width of 200 and a height
    // of 100.
    const double w = twips.width() / 15.0, h = twips.height() / 15.0;
    // Each arg call fills all places of the lowest marker left, so the calls must keep the order
    // width, height, data.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                          "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"%1\" height=\"%2\" "
                          "viewBox=\"0 0 %1 %2\"><image width=\"%1\" height=\"%2\" "
                          "xlink:href=\"data:image/png;base64,%3\"/></svg>\n")
        .arg(w)
        .arg(h)
        .arg(QString::fromLatin1(png.toBase64()))
        .toUtf8();
}

// Setting the mime data replaces the whole clipboard, so all the formats must go into one object.
// The metafile bytes are added just for metafiles; PNG, SVG and the Qt image go in for both kinds.
void Put(const Picture& picture) {
    auto data = std::make_unique<QMimeData>();
    if (picture.IsMetafile())
        data->setData(MetafileMime, picture.Bytes());
    const QImage image = picture.ToImage();
    const QByteArray png = PngOf(image);
    data->setData(kPng, png);
    data->setData(kSvg, SvgOf(png, picture.SizeTwips()));
    data->setImageData(image);
    Board().setMimeData(data.release()); // the clipboard owns it from here
}

} // namespace

void SetText(const QString& text) {
    Board().setText(text);
}

QString Text() {
    return Board().text();
}

bool HasText() {
    const QMimeData* data = Board().mimeData();
    return data && data->hasText();
}

QString Html() {
    const QMimeData* data = Board().mimeData();
    return data && data->hasHtml() ? data->html() : QString();
}

bool HasMetafile() {
    const QMimeData* data = Board().mimeData();
    return data && data->hasFormat(MetafileMime);
}

QByteArray Metafile() {
    const QMimeData* data = Board().mimeData();
    return data ? data->data(MetafileMime) : QByteArray();
}

bool SetMetafile(const QByteArray& wmf) {
    // Parsed before the clipboard is touched: bytes that are refused leave its contents as they
    // were.
    const Picture picture = Picture::FromBytes(wmf);
    if (!picture.IsMetafile())
        return false;
    Put(picture);
    return true;
}

// Tests the formats offered without parsing them, so it can be true for metafile bytes that
// GetPicture cannot read.
bool HasPicture() {
    const QMimeData* data = Board().mimeData();
    return data && (data->hasFormat(MetafileMime) || data->hasImage());
}

Picture GetPicture() {
    const QMimeData* data = Board().mimeData();
    if (!data)
        return {};
    if (data->hasFormat(MetafileMime)) {
        Picture picture = Picture::FromBytes(data->data(MetafileMime));
        // Unreadable metafile bytes do not end the search: the image, if there is one, is tried
        // next.
        if (!picture.IsNull())
            return picture;
    }
    if (data->hasImage())
        return Picture::FromImage(qvariant_cast<QImage>(data->imageData()));
    return {};
}

void SetPicture(const Picture& picture) {
    // A null picture leaves the present contents in place; Clear is the way to empty the
    // clipboard.
    if (picture.IsNull())
        return;
    Put(picture);
}

void Clear() {
    Board().clear();
}

// The bytes are fetched here, format by format, so the snapshot does not depend on the clipboard's
// later contents.
Snapshot Save() {
    Snapshot snapshot;
    if (const QMimeData* data = Board().mimeData())
        for (const QString& format : data->formats())
            snapshot.formats.append({format, data->data(format)});
    return snapshot;
}

void Restore(const Snapshot& snapshot) {
    // An empty snapshot stands for an empty clipboard, so putting it back means clearing what is
    // there now.
    if (snapshot.formats.isEmpty()) {
        Board().clear();
        return;
    }
    auto data = std::make_unique<QMimeData>();
    for (const auto& [format, bytes] : snapshot.formats)
        data->setData(format, bytes);
    Board().setMimeData(data.release()); // the clipboard owns it from here
}

} // namespace Clipboard
} // namespace ui
