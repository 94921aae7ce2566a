#pragma once
#include <QByteArray>
#include <QImage>
#include <QPicture>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace ui {

// Scale modes of a picture box.
inline constexpr int vbTwips = 1;
inline constexpr int vbPixels = 3;

// The picture box of the forms: shows a picture (a bitmap or a recorded drawing) at its own
// size, sizes itself to it with AutoSize, and offers a drawing surface for what a caller paints
// itself (the report preview draws a page into it). Picture sizes are in twips, 15 per pixel.
class PictureBox : public QWidget {
    Q_OBJECT

public:
    // Turns file bytes that Qt cannot read into a drawing (the metafile reader registers itself
    // here); std::nullopt when the bytes are not its kind either.
    using Decoder = std::function<std::optional<QPicture>(const QByteArray& bytes)>;
    static void SetExtraDecoder(Decoder decoder);

    explicit PictureBox(QWidget* parent = nullptr);

    // Loads a picture file given by its Windows path, or picture bytes (BMP, JPEG, PNG, GIF, ICO
    // and whatever the extra decoder reads). A picture that cannot be decoded clears the box and
    // answers false, silently.
    bool LoadPicture(const QString& windowsPath);
    bool LoadPictureData(const QByteArray& bytes);
    void SetPicture(const QPixmap& picture);
    void SetPicture(const QPicture& picture);
    void ClearPicture();
    bool HasPicture() const { return !pixmap_.isNull() || drawing_.has_value(); }
    QPixmap Pixmap() const { return pixmap_; }

    // The picture's size in twips (0 without a picture).
    int PictureWidth() const;
    int PictureHeight() const;

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);

    int ScaleMode() const { return scaleMode_; }
    void SetScaleMode(int mode) { scaleMode_ = mode; }
    // The inner size in the scale mode's unit.
    int ScaleWidth() const;
    int ScaleHeight() const;

    // The drawing surface: an image of the box's size, kept across repaints until Cls; paint on
    // it and call Refresh.
    QImage& Surface();
    void Cls();
    void Refresh() { repaint(); }

    void SetBackColor(const QColor& color);

signals:
    void Click();
    void DblClick();
    void MouseDown(int button, int shift, int x, int y);
    void MouseUp(int button, int shift, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void FitToPicture();
    QSize PictureSizePixels() const;

    QPixmap pixmap_;
    std::optional<QPicture> drawing_;
    QImage surface_;
    QColor back_;
    bool autoSize_ = false;
    int scaleMode_ = vbTwips;
};

} // namespace ui
