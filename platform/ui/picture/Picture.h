#pragma once
#include "platform/ui/picture/Wmf.h"

#include <QByteArray>
#include <QImage>
#include <QPicture>
#include <QSizeF>
#include <memory>

class QPainter;

namespace ui {

// A picture as the databases and picture files hold it: the bytes of a BMP, JPEG, PNG, GIF, ICO
// or placeable WMF file. What cannot be decoded is a null picture, without any message: the
// windows then show nothing.
class Picture {
public:
    Picture() = default;
    // A single blank is how a deleted picture is stored: it gives a null picture too.
    static Picture FromBytes(const QByteArray& bytes);
    // Native path; a missing or unreadable file gives a null picture.
    static Picture FromFile(const QString& nativePath);
    static Picture FromImage(const QImage& image);

    bool IsNull() const { return !metafile_ && image_.isNull(); }
    bool IsMetafile() const { return metafile_ != nullptr; }
    // The bytes it was made from (PNG for a picture made from an image).
    const QByteArray& Bytes() const { return bytes_; }
    // Size in twips: a metafile's from its header, an image's from its resolution (96 dpi when
    // it gives none).
    QSizeF SizeTwips() const;
    // Draws the picture stretched over `target` (painter units).
    void Paint(QPainter& painter, const QRectF& target) const;
    // The picture as an image of `size` pixels (default: its own size at 15 twips a pixel), on
    // white for a metafile.
    QImage ToImage(QSize size = {}) const;

private:
    QByteArray bytes_;
    QImage image_;
    std::shared_ptr<const WmfPicture> metafile_;
};

} // namespace ui
