#pragma once
#include <QByteArray>
#include <QPicture>
#include <QSizeF>
#include <optional>

namespace ui {

// A Windows metafile of the placeable kind (the kind picture files hold), played into a QPicture.
struct WmfPicture {
    // Drawn in pixels of 15 twips from (0, 0), at the size the header gives.
    QPicture picture;
    QSizeF sizeTwips;
};

namespace Wmf {

// True when the bytes start with the placeable-metafile key.
bool IsPlaceable(const QByteArray& bytes);

// Plays the record subset pictures of this kind use: window and viewport origin and extent,
// map mode, background mode and colour, text colour and alignment, fill mode, pens, brushes,
// fonts, select and delete object, save and restore of the drawing state, move-to and line-to,
// polylines, polygons, poly-polygons, rectangles, rounded rectangles, ellipses, text out (plain
// and extended), stretched device-independent bitmaps. Anything else, a truncated file or a file
// that is not a placeable metafile gives nothing.
std::optional<WmfPicture> Read(const QByteArray& bytes);

} // namespace Wmf
} // namespace ui
