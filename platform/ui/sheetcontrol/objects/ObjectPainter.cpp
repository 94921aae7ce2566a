/*
 * Paints a sheet's drawing objects in their stored order, later ones over earlier ones.
 * PaintObjects drops those that are hidden, unprintable or out of view, gets each remaining frame
 * in twips from ObjectRectTwips, scales it to painter units and hands it to PaintOne, which draws
 * according to the type. Pen widths, text and control parts are scaled by unitsPerTwip as well, so
 * one path serves every scale. The painter's state is saved once around the whole loop, not per
 * object, so each type has to set the brush it fills with.
 */
#include "platform/ui/sheetcontrol/objects/ObjectPainter.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "platform/sheet/Workbook.h"
#include "platform/ui/metrics/Colors.h"
#include "platform/ui/picture/Picture.h"
#include "platform/ui/sheetcontrol/objects/ObjectCommands.h"
#include "platform/ui/sheetcontrol/objects/ObjectGeometry.h"

namespace ui {

namespace {

// A negative value means no colour was chosen, and the fallback is returned as it is. Otherwise
// the low 24 bits are used, turned into Qt's weighted grey for black and white: pure red becomes
// 87.
QColor ColorOf(int32_t value, bool blackAndWhite, const QColor& fallback) {
    if (value < 0)
        return fallback;
    const QColor c = FromWinColor(uint32_t(value) & 0xFFFFFF);
    if (!blackAndWhite)
        return c;
    const int g = qGray(c.rgb());
    return QColor(g, g, g);
}

// Fill patterns of the pattern dialog mapped onto the brushes Qt draws.
Qt::BrushStyle BrushOf(int pattern) {
    switch (pattern) {
    case 0:
        return Qt::NoBrush;
    case 1:
        return Qt::SolidPattern;
    case 2:
        return Qt::Dense4Pattern;
    case 3:
        return Qt::Dense3Pattern;
    case 4:
        return Qt::Dense5Pattern;
    case 5:
        return Qt::HorPattern;
    case 6:
        return Qt::VerPattern;
    case 7:
        return Qt::FDiagPattern;
    case 8:
        return Qt::BDiagPattern;
    case 9:
        return Qt::CrossPattern;
    case 10:
        return Qt::DiagCrossPattern;
    default:
        // Numbers 11 to 18 share one sparse pattern, and anything above is filled solid.
        return pattern <= 18 ? Qt::Dense6Pattern : Qt::SolidPattern;
    }
}

Qt::PenStyle PenOf(int style) {
    switch (style) {
    case 0:
        return Qt::NoPen;
    case 2:
        return Qt::DashLine;
    case 3:
        return Qt::DotLine;
    case 4:
        return Qt::DashDotLine;
    case 5:
        return Qt::DashDotDotLine;
    // Style 1 and unknown numbers draw a solid line, so an unexpected value still leaves an
    // outline.
    default:
        return Qt::SolidLine;
    }
}

void PaintOne(QPainter& p, const sheet::Workbook& book, int sheet, const sheet::DrawingObject& o,
              const QRectF& r, const ObjectViewport& vp) {
    using T = sheet::ObjectType;
    const bool bw = vp.blackAndWhite;
    QPen pen(ColorOf(o.lineColor, bw, Qt::black));
    pen.setStyle(PenOf(o.lineStyle));
    // The weight counts twentieths of a point; one twip-wide line would vanish on the screen.
    pen.setWidthF(std::max(1.0, o.lineWeight * 1.0) * vp.unitsPerTwip * 15);
    pen.setCosmetic(false);
    // Without a fill colour the shape stays see-through whatever its pattern says; the white
    // fallback is then not seen.
    QBrush brush(ColorOf(o.fillColor, bw, Qt::white), o.fillColor < 0 ? Qt::NoBrush : BrushOf(o.fillPattern));
    p.setPen(pen);
    QFont font(QStringLiteral("Arial"));
    // 160 twips are 8 points. The floor of 1 matters at small scales because Qt refuses a pixel
    // size of 0.
    font.setPixelSize(std::max(1, int(160 * vp.unitsPerTwip)));
    p.setFont(font);
    switch (o.type) {
    case T::Line:
        p.drawLine(r.topLeft(), r.bottomRight());
        break;
    case T::Rectangle:
        p.setBrush(brush);
        p.drawRect(r);
        break;
    case T::Oval:
        p.setBrush(brush);
        p.drawEllipse(r);
        break;
    case T::Arc: {
        // A quarter ellipse whose centre is the frame's bottom-left corner.
        QPainterPath path(r.bottomLeft());
        // The rectangle is that of the whole ellipse, twice the frame in both directions. The
        // sweep runs from the top, at 90 degrees, clockwise to the right, joining the frame's
        // top-left and bottom-right corners.
        path.arcTo(QRectF(r.left() - r.width(), r.top(), 2 * r.width(), 2 * r.height()), 90, -90);
        path.closeSubpath();
        p.setBrush(brush);
        // The wedge is filled without a pen and the curve stroked on its own afterwards, so the
        // two straight sides get no outline.
        p.setPen(Qt::NoPen);
        p.drawPath(path);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // drawArc counts in sixteenths of a degree, unlike arcTo above.
        p.drawArc(QRectF(r.left() - r.width(), r.top(), 2 * r.width(), 2 * r.height()), 90 * 16, -90 * 16);
        break;
    }
    case T::Picture: {
        // Metafiles too: the report's header pages take nothing else.
        const ui::Picture picture = ui::Picture::FromBytes(o.picture);
        if (!picture.IsNull() && !bw) {
            picture.Paint(p, r);
        } else if (!picture.IsNull()) {
            const QSize pixels(std::max(1, int(r.width())), std::max(1, int(r.height())));
            p.drawImage(r, picture.ToImage(pixels).convertToFormat(QImage::Format_Grayscale8));
        } else {
            // Bytes that give no picture leave a filled rectangle, so the object can still be
            // seen.
            p.setBrush(brush);
            p.drawRect(r);
        }
        break;
    }
    case T::Chart:
        // Unlike the shapes, a chart without a fill colour is painted white, and its fill pattern
        // is not used.
        p.setBrush(QBrush(ColorOf(o.fillColor, bw, Qt::white)));
        p.drawRect(r);
        // Raising the bottom by 80 percent leaves the top fifth for the title: 40 units of a frame
        // 200 high.
        if (!o.text.isEmpty())
            p.drawText(r.adjusted(0, 0, 0, -r.height() * 0.8), Qt::AlignCenter, o.text);
        break;
    case T::CheckBox: {
        const double box = std::min(r.height(), 180 * vp.unitsPerTwip);
        const QRectF b(r.left() + box * 0.3, r.center().y() - box / 2, box, box);
        p.setBrush(Qt::white);
        // A pen of width 0 is drawn one pixel wide by Qt at any scale.
        p.setPen(QPen(Qt::black, 0));
        p.drawRect(b);
        if (o.value == 1) {
            p.drawLine(b.topLeft(), b.bottomRight());
            p.drawLine(b.bottomLeft(), b.topRight());
        }
        // The text starts 1.6 box widths in: 0.3 before the box, the box itself and a gap of 0.3.
        p.drawText(r.adjusted(box * 1.6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, o.text);
        break;
    }
    case T::DropDown: {
        // The field takes at most 255 twips at the top of the frame, and the arrow button is a
        // square of that height at its right end.
        const double h = std::min(r.height(), 255 * vp.unitsPerTwip);
        const QRectF field(r.left(), r.top(), r.width(), h);
        p.setBrush(Qt::white);
        p.setPen(QPen(Qt::black, 0));
        p.drawRect(field);
        const QRectF arrow(field.right() - h, field.top(), h, h);
        p.setBrush(QColor(224, 224, 224));
        p.drawRect(arrow);
        p.setBrush(Qt::black);
        const QPointF c = arrow.center();
        p.drawPolygon(
            QPolygonF({c + QPointF(-h / 4, -h / 8), c + QPointF(h / 4, -h / 8), c + QPointF(0, h / 6)}));
        // Choices count from 1, with 0 for none, hence the index choice - 1.
        if (const int choice = DropDownChoice(book, o, sheet); choice > 0)
            p.drawText(field.adjusted(h / 5, 0, -h, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       DropDownItems(book, o, sheet)[choice - 1]);
        break;
    }
    }
}

} // namespace

void PaintObjects(QPainter& painter, const sheet::Workbook& book, int sheet, const ObjectViewport& vp) {
    const auto& objects = book.SheetAt(sheet).objects;
    if (objects.empty())
        return;
    painter.save();
    // Intersecting keeps a clip the caller has already set.
    if (!vp.clip.isEmpty())
        painter.setClipRect(vp.clip, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const sheet::DrawingObject& o : objects) {
        if (!o.visible || (vp.printing && !o.printable))
            continue;
        // The second anchor is compared, so an object that starts before the first cell but
        // reaches into view is still painted.
        if (o.row2 < vp.firstRow || o.col2 < vp.firstCol)
            continue;
        const QRectF t = ObjectRectTwips(book, o, vp.firstRow, vp.firstCol, sheet);
        const QRectF r(vp.origin + t.topLeft() * vp.unitsPerTwip, t.size() * vp.unitsPerTwip);
        // The margin of one unit gives horizontal and vertical lines some area; Qt reports no
        // intersection for a rectangle without width or height.
        if (!vp.clip.isEmpty() && !r.adjusted(-1, -1, 1, 1).intersects(vp.clip))
            continue;
        PaintOne(painter, book, sheet, o, r, vp);
    }
    painter.restore();
}

} // namespace ui
