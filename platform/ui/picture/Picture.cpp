/*
 * Decodes picture bytes, from memory or a file, into either a raster image or a recorded metafile,
 * and draws or rasterises the result. FromFile passes through FromBytes, which fills at most one
 * of the two forms; a failure leaves both empty, which is the null picture. ToImage relies on
 * SizeTwips for its default size and on Paint for the scaling.
 */
#include "platform/ui/picture/Picture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <cmath>

namespace ui {

Picture Picture::FromBytes(const QByteArray& bytes) {
    Picture picture;
    if (bytes.trimmed().isEmpty())
        return picture;
    // A placeable metafile that fails to decode ends as a null picture; it is not tried as an
    // image.
    if (Wmf::IsPlaceable(bytes)) {
        if (auto wmf = Wmf::Read(bytes)) {
            picture.metafile_ = std::make_shared<const WmfPicture>(std::move(*wmf));
            picture.bytes_ = bytes;
        }
        return picture;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull())
        return picture;
    picture.image_ = std::move(image);
    // The bytes are kept only after a successful decode, so a null picture has none.
    picture.bytes_ = bytes;
    return picture;
}

Picture Picture::FromFile(const QString& nativePath) {
    QFile file(nativePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return FromBytes(file.readAll());
}

Picture Picture::FromImage(const QImage& image) {
    Picture picture;
    if (image.isNull())
        return picture;
    picture.image_ = image;
    QBuffer buffer(&picture.bytes_);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return picture;
}

QSizeF Picture::SizeTwips() const {
    if (metafile_)
        return metafile_->sizeTwips;
    if (image_.isNull())
        return {};
    const auto twipsPerPixel = [](int dotsPerMeter) {
        // 11811 dots per metre is 300 dpi, giving 4.8 twips a pixel.
        return dotsPerMeter > 0 ? 1440.0 / (dotsPerMeter * 0.0254) : 15.0;
    };
    return {image_.width() * twipsPerPixel(image_.dotsPerMeterX()),
            image_.height() * twipsPerPixel(image_.dotsPerMeterY())};
}

void Picture::Paint(QPainter& painter, const QRectF& target) const {
    if (metafile_) {
        const QSizeF natural = metafile_->sizeTwips / 15.0;
        if (natural.isEmpty())
            return;
        painter.save();
        painter.translate(target.topLeft());
        // The recording is laid out at 15 twips a pixel: a natural width of 192 drawn into 96
        // scales by 0.5.
        painter.scale(target.width() / natural.width(), target.height() / natural.height());
        painter.drawPicture(QPointF(0, 0), metafile_->picture);
        painter.restore();
    } else if (!image_.isNull()) {
        painter.drawImage(target, image_);
    }
}

QImage Picture::ToImage(QSize size) const {
    if (IsNull())
        return {};
    if (!size.isValid() || size.isEmpty()) {
        const QSizeF twips = SizeTwips();
        // At least one pixel each way: 5 twips would round to 0, and an empty image cannot be
        // painted on.
        size = QSize(std::max(1, static_cast<int>(std::lround(twips.width() / 15.0))),
                     std::max(1, static_cast<int>(std::lround(twips.height() / 15.0))));
    }
    if (!metafile_ && size == image_.size())
        return image_;
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(metafile_ ? Qt::white : Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    Paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return out;
}

} // namespace ui
