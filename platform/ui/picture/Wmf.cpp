/*
 * Replays a placeable metafile into a QPicture whose units are pixels of 15 twips. Read checks the
 * two headers, then walks the records in order and hands each one to a Player, which keeps the
 * drawing state and object table that later records depend on. Field access goes through Fields,
 * which throws Undecodable when a record is too short; an unsupported record or bad bitmap throws
 * it too. Read catches it and returns nothing, so a half-drawn picture never reaches the caller.
 */
#include "platform/ui/picture/Wmf.h"

#include "platform/basic/Cp1252.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cmath>
#include <optional>
#include <vector>

namespace ui {
namespace Wmf {
namespace {

constexpr quint32 kPlaceableKey = 0x9AC6CDD7u;

struct Undecodable {};

// Reads the little-endian fields of one record; running past its end means the file is bad.
class Fields {
public:
    // Keeps only the pointer, so the bytes must outlive the object. Copies advance independently:
    // helpers that must move the caller's position take it by reference.
    Fields(const uchar* data, qsizetype size) : data_(data), size_(size) {}
    qint16 I16() { return static_cast<qint16>(U16()); }
    quint16 U16() {
        Need(2);
        const quint16 v = qFromLittleEndian<quint16>(data_ + at_);
        at_ += 2;
        return v;
    }
    quint32 U32() {
        Need(4);
        const quint32 v = qFromLittleEndian<quint32>(data_ + at_);
        at_ += 4;
        return v;
    }
    quint8 U8() {
        Need(1);
        return data_[at_++];
    }
    QColor Color() {
        const quint32 v = U32();
        return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
    }
    QByteArray Bytes(qsizetype n) {
        Need(n);
        QByteArray b(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return b;
    }
    QByteArray Rest() { return Bytes(size_ - at_); }
    qsizetype Left() const { return size_ - at_; }
    void Skip(qsizetype n) {
        Need(n);
        at_ += n;
    }

private:
    void Need(qsizetype n) const {
        // The negative check matters because lengths come from signed fields: a text length of -1
        // stops here instead of moving the position back.
        if (n < 0 || at_ + n > size_)
            throw Undecodable{};
    }
    const uchar* data_;
    qsizetype size_;
    qsizetype at_ = 0;
};

struct Font {
    int height = 0;
    int escapement = 0;
    int weight = 400;
    bool italic = false, underline = false, strike = false;
    QString face;
};
struct Object {
    enum class Kind { Pen, Brush, Font, Palette };
    Kind kind = Kind::Palette;
    QPen pen;
    QBrush brush;
    Font font;
};

// What a save record must preserve besides the painter's own state. Pen, brush and clip live in
// the painter, while the font and text colours live here because Text applies them itself. The
// viewport values take effect only once an extent record has set viewportSet.
struct DrawState {
    QPoint windowOrg{0, 0};
    QSize windowExt{1, 1};
    bool windowExtSet = false;
    QPoint viewportOrg{0, 0};
    QSize viewportExt{1, 1};
    bool viewportSet = false;
    QColor textColor = Qt::black;
    QColor bkColor = Qt::white;
    bool opaque = true;
    quint16 textAlign = 0;
    Qt::FillRule fill = Qt::OddEvenFill;
    Font font;
    QPointF position;
};

QImage DibImage(const QByteArray& dib) {
    // The fixed reads below go up to byte 36, so 40 bytes cover them whatever header size is
    // claimed.
    if (dib.size() < 40)
        throw Undecodable{};
    const auto* d = reinterpret_cast<const uchar*>(dib.constData());
    const quint32 headerSize = qFromLittleEndian<quint32>(d);
    if (headerSize < 12 || headerSize > static_cast<quint32>(dib.size()))
        throw Undecodable{};
    quint32 colors = 0;
    quint32 masks = 0;
    if (headerSize >= 40) {
        const quint16 bits = qFromLittleEndian<quint16>(d + 14);
        const quint32 compression = qFromLittleEndian<quint32>(d + 16);
        const quint32 used = qFromLittleEndian<quint32>(d + 32);
        // A zero count means the full table for up to 8 bits: 8 bits give 256 entries, and higher
        // depths none.
        colors = used ? used : (bits <= 8 ? 1u << bits : 0u);
        if (headerSize == 40 && compression == 3)
            masks = 12;
        colors *= 4;
    } else {
        const quint16 bits = qFromLittleEndian<quint16>(d + 10);
        colors = (bits <= 8 ? 1u << bits : 0u) * 3;
    }
    // A file header in front makes the device-independent bitmap a .bmp that Qt reads.
    QByteArray bmp("BM");
    // Where the pixels start, counted from the file's start: a 40-byte header with 8 bits and no
    // count gives 14 + 40 + 1024 = 1078.
    const quint32 offset = 14 + headerSize + colors + masks;
    const quint32 total = 14 + static_cast<quint32>(dib.size());
    uchar head[12];
    qToLittleEndian<quint32>(total, head);
    qToLittleEndian<quint32>(0, head + 4);
    qToLittleEndian<quint32>(offset, head + 8);
    bmp.append(reinterpret_cast<const char*>(head), 12);
    bmp.append(dib);
    QImage image;
    if (!image.loadFromData(bmp, "BMP"))
        throw Undecodable{};
    return image;
}

class Player {
public:
    Player(QPainter& painter, QRectF bounds, QSizeF output, int objects)
        : p_(painter), bounds_(bounds), output_(output), objects_(static_cast<size_t>(objects)) {
        // Until window records arrive, the header's box serves as the window, so that coordinates
        // inside it fill the output.
        state_.windowOrg = bounds.topLeft().toPoint();
        state_.windowExt = bounds.size().toSize();
        ApplyTransform();
        p_.setPen(QPen(Qt::black, 0));
        p_.setBrush(Qt::white);
    }

    // False at the end-of-file record.
    bool Play(quint16 function, Fields f) {
        switch (function) {
        case 0x0000:
            return false;
        case 0x0201: // background colour
            state_.bkColor = f.Color();
            break;
        case 0x0102: // background mode
            state_.opaque = f.U16() == 2;
            break;
        // These records are accepted without effect; leaving them out would send them to the
        // default branch and reject the whole file.
        case 0x0103: // map mode: the window and viewport records that follow say what counts
        case 0x0104: // raster operation of pens
        case 0x0107: // stretch mode
        case 0x0105: // relative/absolute
        case 0x0108: // extra space between characters
        case 0x020A: // text justification
        case 0x0231: // font mapper flags
        case 0x0626: // printer escape
        case 0x0234: // select palette
        case 0x0035: // realize palette
        case 0x012C: // select clip region
            break;
        case 0x0106:
            state_.fill = f.U16() == 2 ? Qt::WindingFill : Qt::OddEvenFill;
            break;
        case 0x0209:
            state_.textColor = f.Color();
            break;
        case 0x012E:
            state_.textAlign = f.U16();
            break;
        case 0x020B: {
            // The record stores y before x. Reading y in a statement of its own fixes that order,
            // which C++ does not promise between arguments of one call.
            const int y = f.I16();
            state_.windowOrg = QPoint(f.I16(), y);
            ApplyTransform();
            break;
        }
        case 0x020C: {
            const int y = f.I16();
            state_.windowExt = QSize(f.I16(), y);
            state_.windowExtSet = true;
            ApplyTransform();
            break;
        }
        case 0x020D: {
            const int y = f.I16();
            state_.viewportOrg = QPoint(f.I16(), y);
            ApplyTransform();
            break;
        }
        case 0x020E: {
            const int y = f.I16();
            state_.viewportExt = QSize(f.I16(), y);
            state_.viewportSet = true;
            ApplyTransform();
            break;
        }
        case 0x001E:
            // Both stacks are pushed together and popped together, so one entry here matches one
            // painter save.
            saved_.push_back(state_);
            p_.save();
            break;
        case 0x0127: {
            int n = f.I16();
            // A negative number counts levels back from the latest; a positive one names a save by
            // its position from the oldest. With three saves, -1 pops one, while 1 pops 3 - 1 + 1
            // = 3 and so returns to the first. A positive number above the saved count pops
            // nothing.
            n = n < 0 ? -n : static_cast<int>(saved_.size()) - n + 1;
            for (; n > 0 && !saved_.empty(); --n) {
                state_ = saved_.back();
                saved_.pop_back();
                p_.restore();
            }
            // transform_ is not part of the saved state, and Text maps through it, so it is
            // rebuilt from the restored window and viewport.
            ApplyTransform();
            break;
        }
        case 0x02FA: { // pen
            const quint16 style = f.U16();
            const int width = f.I16();
            f.I16();
            const QColor color = f.Color();
            QPen pen(color, width);
            // Widths up to 1 become hairlines that do not thicken with scaling; a wider pen is in
            // logical units and scales with the drawing.
            pen.setCosmetic(width <= 1);
            if (pen.isCosmetic())
                pen.setWidth(0);
            static const Qt::PenStyle styles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                                  Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen,
                                                  Qt::SolidLine};
            pen.setStyle((style & 0xF) < 7 ? styles[style & 0xF] : Qt::SolidLine);
            Create({Object::Kind::Pen, pen, {}, {}});
            break;
        }
        case 0x02FC: { // brush
            const quint16 style = f.U16();
            const QColor color = f.Color();
            const quint16 hatch = f.U16();
            static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,
                                                     Qt::FDiagPattern, Qt::BDiagPattern,
                                                     Qt::CrossPattern, Qt::DiagCrossPattern};
            QBrush brush;
            if (style == 1)
                brush = QBrush(Qt::NoBrush);
            else if (style == 2)
                brush = QBrush(color, hatch < 6 ? hatches[hatch] : Qt::SolidPattern);
            else if (style == 0)
                brush = QBrush(color);
            else
                throw Undecodable{};
            Create({Object::Kind::Brush, {}, brush, {}});
            break;
        }
        case 0x02FB: { // font
            Font font;
            font.height = f.I16();
            f.I16();
            font.escapement = f.I16();
            f.I16();
            font.weight = f.I16();
            font.italic = f.U8();
            font.underline = f.U8();
            font.strike = f.U8();
            f.Skip(5);
            QByteArray face = f.Bytes(std::min<qsizetype>(32, f.Left()));
            const qsizetype nul = face.indexOf('\0');
            if (nul >= 0)
                face.truncate(nul);
            font.face = basic::FromCp1252(face);
            Create({Object::Kind::Font, {}, {}, font});
            break;
        }
        case 0x00F7: // palette: kept as an object the records may select
            // An unused palette still takes a slot. Without it later objects would land one index
            // lower and the select records would pick the wrong ones.
            Create({});
            break;
        case 0x012D: {
            const quint16 index = f.U16();
            if (index >= objects_.size() || !objects_[index])
                throw Undecodable{};
            const Object& o = *objects_[index];
            if (o.kind == Object::Kind::Pen)
                p_.setPen(o.pen);
            else if (o.kind == Object::Kind::Brush)
                p_.setBrush(o.brush);
            else if (o.kind == Object::Kind::Font)
                state_.font = o.font;
            break;
        }
        case 0x01F0: {
            const quint16 index = f.U16();
            // Emptying the slot makes its number available to Create. The painter or the state
            // holds its own copy of a selected object, so that one stays in use.
            if (index < objects_.size())
                objects_[index].reset();
            break;
        }
        case 0x0214: {
            const int y = f.I16();
            state_.position = QPointF(f.I16(), y);
            break;
        }
        case 0x0213: {
            const int y = f.I16();
            const QPointF to(f.I16(), y);
            p_.drawLine(state_.position, to);
            state_.position = to;
            break;
        }
        case 0x0325:
            p_.drawPolyline(Points(f, f.I16()));
            break;
        case 0x0324:
            p_.drawPolygon(Points(f, f.I16()), state_.fill);
            break;
        case 0x0538: {
            const int polygons = f.U16();
            std::vector<int> counts;
            for (int i = 0; i < polygons; ++i)
                counts.push_back(f.U16());
            // One path for all polygons lets the fill rule see their overlaps: with the odd-even
            // rule an inner ring is left as a hole.
            QPainterPath path;
            path.setFillRule(state_.fill);
            for (int n : counts)
                path.addPolygon(Points(f, n));
            p_.drawPath(path);
            break;
        }
        case 0x041B:
            p_.drawRect(Box(f));
            break;
        case 0x061C: {
            const int h = f.I16();
            const int w = f.I16();
            p_.drawRoundedRect(Box(f), w / 2.0, h / 2.0, Qt::AbsoluteSize);
            break;
        }
        case 0x0418:
            p_.drawEllipse(Box(f));
            break;
        case 0x0416: // intersect clip rectangle
            p_.setClipRect(Box(f), Qt::IntersectClip);
            break;
        case 0x0521: {
            const int length = f.I16();
            const QByteArray text = f.Bytes(length);
            // Records are made of 16-bit words, so text of odd length is followed by one filler
            // byte: 5 characters take 6 bytes before y.
            if (length % 2)
                f.Skip(1);
            const int y = f.I16();
            Text(QPointF(f.I16(), y), basic::FromCp1252(text));
            break;
        }
        case 0x0A32: {
            const int y = f.I16();
            const int x = f.I16();
            const int length = f.I16();
            const quint16 options = f.U16();
            // The rectangle is present in the record when either bit is set, so it must be read
            // for both or the text would start 8 bytes early; only bit 0x0002 fills it.
            if (options & 0x0006) {
                const QRectF box = Box(f);
                if (options & 0x0002)
                    p_.fillRect(box, state_.bkColor);
            }
            const QByteArray text = f.Bytes(length);
            Text(QPointF(x, y), basic::FromCp1252(text));
            break;
        }
        case 0x0F43: { // stretched bitmap
            f.U32();
            f.U16();
            const int sh = f.I16(), sw = f.I16(), sy = f.I16(), sx = f.I16();
            const int dh = f.I16(), dw = f.I16(), dy = f.I16(), dx = f.I16();
            const QImage image = DibImage(f.Rest());
            // This record counts source rows from the bottom: for an image 100 high, sy 0 and sh
            // 40 select from row 60 down. The two bitmap records below count from the top.
            p_.drawImage(QRectF(dx, dy, dw, dh), image, QRectF(sx, image.height() - sy - sh, sw, sh));
            break;
        }
        case 0x0B41: { // bitmap block transfer with stretching
            f.U32();
            const int sh = f.I16(), sw = f.I16(), sy = f.I16(), sx = f.I16();
            const int dh = f.I16(), dw = f.I16(), dy = f.I16(), dx = f.I16();
            const QImage image = DibImage(f.Rest());
            p_.drawImage(QRectF(dx, dy, dw, dh), image, QRectF(sx, sy, sw, sh));
            break;
        }
        case 0x0940: { // bitmap block transfer
            f.U32();
            const int sy = f.I16(), sx = f.I16();
            const int h = f.I16(), w = f.I16(), dy = f.I16(), dx = f.I16();
            const QImage image = DibImage(f.Rest());
            p_.drawImage(QRectF(dx, dy, w, h), image, QRectF(sx, sy, w, h));
            break;
        }
        default:
            throw Undecodable{};
        }
        return true;
    }

private:
    // Objects carry no number in the file: each takes the lowest free slot, and select and delete
    // records count on that. After slots 0, 1 and 2 are filled and 1 is deleted, the next object
    // becomes 1. The table never grows past the header's count, and a full one rejects the file.
    void Create(const Object& o) {
        for (auto& slot : objects_)
            if (!slot) {
                slot = o;
                return;
            }
        throw Undecodable{};
    }

    QPolygonF Points(Fields& f, int count) {
        if (count < 0)
            throw Undecodable{};
        QPolygonF points;
        points.reserve(count);
        for (int i = 0; i < count; ++i) {
            const int x = f.I16();
            points.append(QPointF(x, f.I16()));
        }
        return points;
    }

    QRectF Box(Fields& f) {
        // Rectangles are stored bottom, right, top, left. Normalizing swaps reversed edges, which
        // occur when an axis runs backwards.
        const int bottom = f.I16(), right = f.I16(), top = f.I16(), left = f.I16();
        return QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
    }

    void ApplyTransform() {
        // A zero extent counts as 1 to avoid dividing by zero; negative extents are kept and flip
        // the axis.
        const double wx = state_.windowExt.width() ? state_.windowExt.width() : 1;
        const double wy = state_.windowExt.height() ? state_.windowExt.height() : 1;
        QTransform t;
        if (state_.viewportSet) {
            // Logical -> viewport units (which the header's box measures) -> output.
            const double vx = state_.viewportExt.width(), vy = state_.viewportExt.height();
            // The window origin lands on the viewport origin. With window origin 100 and extent
            // 2000, viewport origin 0 and extent 1000, x 300 becomes 300 * 0.5 - 50 = 100.
            QTransform toViewport(vx / wx, 0, 0, vy / wy,
                                  state_.viewportOrg.x() - state_.windowOrg.x() * vx / wx,
                                  state_.viewportOrg.y() - state_.windowOrg.y() * vy / wy);
            const double bx = output_.width() / bounds_.width(), by = output_.height() / bounds_.height();
            // Qt applies the left factor of a product first.
            t = toViewport * QTransform(bx, 0, 0, by, -bounds_.left() * bx, -bounds_.top() * by);
        } else {
            // The window fills the picture.
            const double sx = output_.width() / wx, sy = output_.height() / wy;
            // With origin 100, extent 2000 and output width 400, x 600 maps to 600 * 0.2 - 100 *
            // 0.2 = 100.
            t = QTransform(sx, 0, 0, sy, -state_.windowOrg.x() * sx, -state_.windowOrg.y() * sy);
        }
        transform_ = t;
        p_.setWorldTransform(t);
    }

    void Text(QPointF at, const QString& text) {
        // Text is drawn upright in output pixels, whichever way the window's axes run.
        const QPointF device = transform_.map(at);
        QFont font(state_.font.face.isEmpty() ? QStringLiteral("Arial") : state_.font.face);
        // m22 is the vertical scale, and its sign is dropped because an upward axis makes it
        // negative: height -240 at scale 0.05 gives 12 pixels.
        const double scale = std::abs(transform_.m22());
        // Without a font of its own the text takes a screen font of the usual size.
        const double pixels = state_.font.height ? std::abs(state_.font.height) * scale : 12.0;
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
        font.setWeight(state_.font.weight >= 600 ? QFont::Bold : QFont::Normal);
        font.setItalic(state_.font.italic);
        font.setUnderline(state_.font.underline);
        font.setStrikeOut(state_.font.strike);
        // The save keeps the pen, font and transform set for this text from leaking into the lines
        // and shapes that follow.
        p_.save();
        p_.resetTransform();
        p_.setFont(font);
        p_.setPen(state_.textColor);
        const QFontMetricsF m(font);
        const double w = m.horizontalAdvance(text);
        double x = device.x();
        const quint16 horizontal = state_.textAlign & 0x0006;
        if (horizontal == 0x0006)
            x -= w / 2;
        else if (horizontal == 0x0002)
            x -= w;
        double y = device.y();
        // drawText places the baseline at y. Zero means the point is the top of the text, 0x0008
        // its bottom; other values take the point as the baseline and leave y alone.
        const quint16 vertical = state_.textAlign & 0x0018;
        if (vertical == 0)
            y += m.ascent();
        else if (vertical == 0x0008)
            y -= m.descent();
        if (state_.opaque)
            p_.fillRect(QRectF(x, y - m.ascent(), w, m.height()), state_.bkColor);
        p_.drawText(QPointF(x, y), text);
        p_.restore();
    }

    QPainter& p_;
    QRectF bounds_;
    QSizeF output_;
    std::vector<std::optional<Object>> objects_;
    DrawState state_;
    std::vector<DrawState> saved_;
    QTransform transform_;
};

} // namespace

bool IsPlaceable(const QByteArray& bytes) {
    return bytes.size() >= 4 &&
           qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData())) == kPlaceableKey;
}

std::optional<WmfPicture> Read(const QByteArray& bytes) {
    if (!IsPlaceable(bytes) || bytes.size() < 22 + 18)
        return std::nullopt;
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    try {
        Fields head(d, 22);
        head.U32();
        head.U16();
        const int left = head.I16(), top = head.I16(), right = head.I16(), bottom = head.I16();
        const int inch = head.U16();
        // inch divides below, and the box sides divide in ApplyTransform, so none may be zero. A
        // reversed box is allowed and normalized.
        if (inch <= 0 || right == left || bottom == top)
            return std::nullopt;
        Fields meta(d + 22, 18);
        const quint16 type = meta.U16();
        const quint16 headerWords = meta.U16();
        meta.U16();
        meta.U32();
        const int objects = meta.U16();
        if ((type != 1 && type != 2) || headerWords != 9)
            return std::nullopt;

        const QRectF bounds = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
        WmfPicture result;
        // A box 2880 wide at 1440 units to the inch is 2880 twips, or 192 output pixels.
        result.sizeTwips = QSizeF(bounds.width() * 1440.0 / inch, bounds.height() * 1440.0 / inch);
        const QSizeF output = result.sizeTwips / 15.0;
        QPainter painter(&result.picture);
        painter.setRenderHint(QPainter::Antialiasing);
        Player player(painter, bounds, output, objects);
        qsizetype at = 22 + 18;
        bool ended = false;
        while (at + 6 <= bytes.size()) {
            const quint32 words = qFromLittleEndian<quint32>(d + at);
            const quint16 function = qFromLittleEndian<quint16>(d + at + 4);
            const qsizetype size = static_cast<qsizetype>(words) * 2;
            // The size counts 16-bit words and includes its own 6-byte prefix, so fewer than 3
            // words cannot be right, and zero would keep the loop from advancing.
            if (words < 3 || at + size > bytes.size())
                return std::nullopt;
            if (!player.Play(function, Fields(d + at + 6, size - 6))) {
                ended = true;
                break;
            }
            at += size;
        }
        // The recording has to be finished before the picture is returned.
        painter.end();
        if (!ended)
            return std::nullopt;
        // The box is set by hand so that it covers the whole header rectangle rather than just
        // what was drawn.
        result.picture.setBoundingRect(QRect(QPoint(0, 0), output.toSize()));
        return result;
    } catch (const Undecodable&) {
        return std::nullopt;
    }
}

} // namespace Wmf
} // namespace ui
