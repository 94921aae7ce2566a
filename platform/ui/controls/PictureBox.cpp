/*
 * Shows one picture at a time and paints it under a surface that callers draw on. Loading runs
 * from a path to bytes to LoadPictureData, which tries Qt's image reader, then the extra decoder,
 * and hands the result to a SetPicture overload. Each overload empties the other holder, so
 * pixmap_ and drawing_ are never both filled. The surface is independent: a new picture leaves it
 * as it is, and Cls leaves the picture.
 */
#include "platform/ui/controls/PictureBox.h"

#include "platform/fs/Path.h"
#include "platform/ui/controls/KeyMap.h"
#include "platform/ui/metrics/Twips.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

namespace ui {
namespace {

// A function-local static is built on first use, so a decoder can be registered even from another
// file's static initialiser. All boxes share it.
PictureBox::Decoder& ExtraDecoder() {
    static PictureBox::Decoder decoder;
    return decoder;
}

} // namespace

void PictureBox::SetExtraDecoder(Decoder decoder) {
    ExtraDecoder() = std::move(decoder);
}

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

bool PictureBox::LoadPicture(const QString& windowsPath) {
    QByteArray bytes;
    try {
        QFile file(fs::ToNative(windowsPath));
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    } catch (const std::exception&) {
        // An exception ends like a file that does not open: empty bytes, which make
        // LoadPictureData clear the box and answer false.
        bytes.clear();
    }
    return LoadPictureData(bytes);
}

bool PictureBox::LoadPictureData(const QByteArray& bytes) {
    ClearPicture();
    if (bytes.isEmpty())
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The buffer has no file name to hint at the format, so the content must decide.
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (!image.isNull()) {
        SetPicture(QPixmap::fromImage(image));
        return true;
    }
    if (ExtraDecoder())
        if (std::optional<QPicture> drawing = ExtraDecoder()(bytes)) {
            SetPicture(*drawing);
            return true;
        }
    return false;
}

void PictureBox::SetPicture(const QPixmap& picture) {
    drawing_.reset();
    pixmap_ = picture;
    FitToPicture();
    update();
}

void PictureBox::SetPicture(const QPicture& picture) {
    pixmap_ = QPixmap();
    drawing_ = picture;
    FitToPicture();
    update();
}

void PictureBox::ClearPicture() {
    pixmap_ = QPixmap();
    drawing_.reset();
    update();
}

// A bitmap counts in device-independent pixels: 200 by 100 at a pixel ratio of 2 gives 100 by 50.
QSize PictureBox::PictureSizePixels() const {
    if (!pixmap_.isNull())
        return pixmap_.deviceIndependentSize().toSize();
    if (drawing_)
        return drawing_->boundingRect().size();
    // Not QSize(): an invalid size is -1 by -1, and the callers size windows from it.
    return {0, 0};
}

int PictureBox::PictureWidth() const {
    return ToTwips(PictureSizePixels().width());
}
int PictureBox::PictureHeight() const {
    return ToTwips(PictureSizePixels().height());
}

void PictureBox::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    FitToPicture();
}

void PictureBox::FitToPicture() {
    if (autoSize_ && HasPicture())
        resize(PictureSizePixels());
}

int PictureBox::ScaleWidth() const {
    return scaleMode_ == vbPixels ? width() : ToTwips(width());
}
int PictureBox::ScaleHeight() const {
    return scaleMode_ == vbPixels ? height() : ToTwips(height());
}

// Rebuilds the image when the box size has changed and copies the old one to the top left: growing
// adds transparent space, shrinking crops.
QImage& PictureBox::Surface() {
    if (surface_.size() != size()) {
        // At least 1 by 1, because a QPainter cannot open on the null image an empty box would
        // give.
        QImage grown(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        grown.fill(Qt::transparent);
        if (!surface_.isNull()) {
            QPainter p(&grown);
            p.drawImage(0, 0, surface_);
        }
        surface_ = grown;
    }
    return surface_;
}

void PictureBox::Cls() {
    surface_ = QImage();
    update();
}

void PictureBox::SetBackColor(const QColor& color) {
    back_ = color;
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (back_.isValid())
        painter.fillRect(rect(), back_);
    // A drawing may start away from the origin: bounds beginning at (10, 5) are shifted by (-10,
    // -5) to land in the corner.
    if (!pixmap_.isNull())
        painter.drawPixmap(0, 0, pixmap_);
    else if (drawing_)
        painter.drawPicture(-drawing_->boundingRect().topLeft(), *drawing_);
    if (!surface_.isNull())
        painter.drawImage(0, 0, surface_);
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    emit MouseDown(KeyMap::MouseButton(event->button()), KeyMap::ShiftMask(event->modifiers()),
                   ToTwips(p.x()), ToTwips(p.y()));
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    emit MouseUp(KeyMap::MouseButton(event->button()), KeyMap::ShiftMask(event->modifiers()), ToTwips(p.x()),
                 ToTwips(p.y()));
    if (event->button() == Qt::LeftButton && rect().contains(p))
        emit Click();
}

// Replaces Qt's default, which would call mousePressEvent, so the second press raises DblClick
// without MouseDown.
void PictureBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

} // namespace ui
