/*
 * Paints the program's pointers and drag icons with QPainter on 32 by 32 transparent pixmaps, so
 * no image files are loaded. The indexed picture functions check their index, then serve copies
 * from a static array filled whole on the first call; QPixmap needs the GUI application, so that
 * call must come after it is created. The cursor functions wrap those pictures with hot spots that
 * repeat coordinates used in the drawing, so a shape and its hot spot must change together.
 */
#include "platform/ui/windows/Cursors.h"

#include "platform/basic/Error.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

namespace ui {
namespace {

constexpr int kSize = 32;

// Raises error 340 with the index put in place of %1. Being noreturn, it lets the callers go
// straight on to the array access after their range check.
[[noreturn]] void NoSuchElement(int index) {
    basic::Raise(340, QStringLiteral("L'élément %1 du groupe de contrôles n'existe pas").arg(index));
}

QPixmap Blank() {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A felt pen lying from the top right down to its tip at the bottom left, which is the hot spot.
QPixmap Pen(const QColor& ink, const QString& mark = {}) {
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The origin moves to (2, 30) and the x axis turns up to the right, so the pen is drawn as if
    // lying flat with its tip at (0, 0). Its far end at x = 33 lands near (25, 7), inside the
    // pixmap.
    p.translate(2, kSize - 2);
    p.rotate(-45);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(ink);
    QPainterPath tip;
    tip.moveTo(0, 0);
    tip.lineTo(7, -4);
    tip.lineTo(7, 4);
    tip.closeSubpath();
    p.drawPath(tip);
    p.setBrush(ink.darker(140));
    p.drawRect(QRectF(7, -5, 26, 10));
    // Back to pixmap coordinates, so the mark stands upright in the lower right instead of
    // slanting with the pen.
    p.resetTransform();
    if (!mark.isEmpty()) {
        QFont font;
        font.setPixelSize(9);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRect(14, 18, 18, 12), Qt::AlignCenter, mark);
    }
    return pixmap;
}

QPixmap Eraser() {
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(3, kSize - 3);
    p.rotate(-45);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(255, 160, 180));
    p.drawRect(QRectF(0, -6, 12, 12));
    p.setBrush(QColor(70, 110, 200));
    p.drawRect(QRectF(12, -6, 16, 12));
    return pixmap;
}

// The arrow pointer with its tip at the top left, pointing right when `right`.
void Arrow(QPainter& p, bool filled, bool right = false) {
    QPainterPath arrow;
    if (right) {
        // This tip at (30, 16) is the hot spot CursorsCursor sets for indexes 0 and 1.
        arrow.moveTo(30, 16);
        arrow.lineTo(16, 6);
        arrow.lineTo(16, 12);
        arrow.lineTo(4, 12);
        arrow.lineTo(4, 20);
        arrow.lineTo(16, 20);
        arrow.lineTo(16, 26);
    } else {
        // This tip is the hot spot (1, 1) that CursorsCursor sets for indexes 2 and 4.
        arrow.moveTo(1, 1);
        arrow.lineTo(1, 20);
        arrow.lineTo(6, 15);
        arrow.lineTo(10, 23);
        arrow.lineTo(13, 22);
        arrow.lineTo(9, 14);
        arrow.lineTo(15, 14);
    }
    arrow.closeSubpath();
    // The outline takes the opposite colour of the fill, which keeps the arrow visible on light
    // and dark backgrounds.
    p.setPen(QPen(filled ? Qt::white : Qt::black, 1));
    p.setBrush(filled ? Qt::black : Qt::white);
    p.drawPath(arrow);
}

void Check(QPainter& p, const QPointF& at) {
    p.setPen(QPen(QColor(0, 128, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({at + QPointF(0, 5), at + QPointF(4, 9), at + QPointF(12, 0)}));
}

void NoEntry(QPainter& p, const QRectF& box) {
    p.setPen(QPen(QColor(200, 0, 0), 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(box);
    // The 15 % inset brings the bar's ends onto the ring: in a box of 24 at (4, 4) it starts at
    // (7.6, 7.6), and the circle crosses the diagonal at about 7.5.
    p.drawLine(box.topLeft() + QPointF(box.width() * 0.15, box.height() * 0.15),
               box.bottomRight() - QPointF(box.width() * 0.15, box.height() * 0.15));
}

QPixmap CursorsDrawn(int index) {
    QPixmap pixmap = Blank();
    // Index 3 leaves before a painter is opened; the null pixmap is what CursorsCursor tests for.
    if (index == 3)
        return QPixmap();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case 0:
        Arrow(p, true, true);
        Check(p, QPointF(4, 0));
        break;
    case 1:
        Arrow(p, false, true);
        break;
    case 2:
        Arrow(p, false);
        Check(p, QPointF(16, 18));
        break;
    case 4:
        Arrow(p, false);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(17.5, 17.5, 12, 12));
        p.drawLine(QPointF(23.5, 20), QPointF(23.5, 27));
        p.drawLine(QPointF(20, 23.5), QPointF(27, 23.5));
        break;
    case 5:
        NoEntry(p, QRectF(4, 4, 24, 24));
        break;
    default:
        break;
    }
    return pixmap;
}

} // namespace

QPixmap StabiloPicture(int index) {
    if (index < 0 || index >= StabiloCount)
        NoSuchElement(index);
    static const std::array<QPixmap, StabiloCount> pictures = [] {
        return std::array<QPixmap, StabiloCount>{Pen(QColor(60, 140, 255)),
                                                 Pen(QColor(255, 240, 0)),
                                                 Pen(QColor(190, 110, 230)),
                                                 Pen(QColor(255, 150, 30)),
                                                 Pen(QColor(255, 120, 200)),
                                                 Pen(QColor(90, 220, 90)),
                                                 Pen(QColor(200, 200, 200), QStringLiteral("U/T")),
                                                 Eraser()};
    }();
    return pictures[static_cast<size_t>(index)];
}

QCursor StabiloCursor(int index) {
    // (2, kSize - 2) is the origin Pen translates to, where it draws the tip.
    return QCursor(StabiloPicture(index), 2, kSize - 2);
}

QPixmap CursorsPicture(int index) {
    if (index < 0 || index >= CursorsCount)
        NoSuchElement(index);
    static const std::array<QPixmap, CursorsCount> pictures = [] {
        std::array<QPixmap, CursorsCount> all;
        for (int i = 0; i < CursorsCount; ++i)
            all[static_cast<size_t>(i)] = CursorsDrawn(i);
        return all;
    }();
    return pictures[static_cast<size_t>(index)];
}

QCursor CursorsCursor(int index) {
    const QPixmap picture = CursorsPicture(index);
    if (picture.isNull())
        return QCursor(Qt::ArrowCursor);
    // The arrows point with their tips; the selector's arrows and the no-drop sign with their middle.
    if (index == 0 || index == 1)
        return QCursor(picture, kSize - 2, kSize / 2);
    if (index == CursorsNoDrop)
        return QCursor(picture, kSize / 2, kSize / 2);
    return QCursor(picture, 1, 1);
}

QPixmap PageBreakDragIcon(bool allowed) {
    static const std::array<QPixmap, 2> icons = [] {
        std::array<QPixmap, 2> both;
        for (int a = 0; a < 2; ++a) {
            QPixmap pixmap = Blank();
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 160));
            p.drawRect(QRectF(2, 14, 28, 4));
            p.setBrush(Qt::black);
            p.drawPolygon(QPolygonF({QPointF(16, 2), QPointF(11, 9), QPointF(21, 9)}));
            p.drawPolygon(QPolygonF({QPointF(16, 30), QPointF(11, 23), QPointF(21, 23)}));
            // Slot 0 is the refused icon: the sign goes on last, over the bar and arrows, and sets
            // its own pen since NoPen is in force here.
            if (a == 0)
                NoEntry(p, QRectF(6, 6, 20, 20));
            both[static_cast<size_t>(a)] = pixmap;
        }
        return both;
    }();
    return icons[allowed ? 1 : 0];
}

} // namespace ui
