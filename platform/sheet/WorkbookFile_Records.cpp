/*
 * Puts colours, ranges, cell formats, page setup, sheet views and drawing objects on a QDataStream
 * field by field, and takes them back in the same order. No field carries a tag or a length of its
 * own, so a change in a writer must be matched at the same place in its reader. Numbers are cast
 * to fixed-width Qt types on the way out and read through locals of those widths. Readers report
 * impossible values by setting ReadCorruptData on the stream, so a caller has to look at the
 * stream's status before using what was filled in.
 */
#include <QDataStream>
#include <set>

#include "platform/sheet/WorkbookFileImpl.h"

// The records of the workbook's file that the stream carries, each written and read by a pair.
namespace sheet::WorkbookFileParts {

QDataStream& operator<<(QDataStream& s, const Color& c) {
    return s << qint32(c.value) << quint8(c.paletteIndex);
}
QDataStream& operator>>(QDataStream& s, Color& c) {
    qint32 v;
    quint8 i;
    s >> v >> i;
    // Index 0 marks a colour outside the palette and 1 to 56 name an entry. A larger index would
    // make WorkbookFormats::Resolve read past the end of the 56 colours.
    if (i > 56)
        s.setStatus(QDataStream::ReadCorruptData);
    c = Color{v, i};
    return s;
}

QDataStream& operator<<(QDataStream& s, const Range& r) {
    return s << qint32(r.row1) << qint32(r.col1) << qint32(r.row2) << qint32(r.col2);
}
QDataStream& operator>>(QDataStream& s, Range& r) {
    qint32 a, b, c, d;
    s >> a >> b >> c >> d;
    r = Range{a, b, c, d};
    // A range must lie within the sheet with its corners in order; a single cell such as 3,2,3,2
    // passes. The range is filled in even when the test fails, so only the status tells.
    if (a < 1 || c > kMaxRows || a > c || b < 1 || d > kMaxCols || b > d)
        s.setStatus(QDataStream::ReadCorruptData);
    return s;
}

void WriteFormat(QDataStream& s, const CellFormat& f) {
    const Font& ft = f.font;
    // Nine switches packed one per bit: bold, wrap and locked together give 1 + 64 + 128 = 193.
    // Hidden is bit 8, worth 256, which is why a byte would not do. ReadFormat tests the same
    // bits.
    const quint16 flags = ft.bold | ft.italic << 1 | ft.underline << 2 | ft.strikeout << 3 | ft.outline << 4 |
                          ft.shadow << 5 | f.alignment.wrap << 6 | f.locked << 7 | f.hidden << 8;
    s << ft.name << qint16(ft.size20) << flags << ft.color;
    s << qint8(f.fill.pattern) << f.fill.foreground << f.fill.background;
    for (const BorderSide& b : f.borders)
        s << qint8(b.style) << b.color;
    s << qint8(f.alignment.horizontal) << qint8(f.alignment.vertical) << qint16(f.alignment.orientation)
      << quint16(f.numberFormat);
}

// `codeCount` is the number of number format codes known to the caller, so they have to be counted
// before any format is read.
void ReadFormat(QDataStream& s, CellFormat& f, size_t codeCount) {
    Font& ft = f.font;
    qint16 size;
    quint16 flags;
    s >> ft.name >> size >> flags >> ft.color;
    ft.size20 = size;
    ft.bold = flags & 1;
    ft.italic = flags & 2;
    ft.underline = flags & 4;
    ft.strikeout = flags & 8;
    ft.outline = flags & 16;
    ft.shadow = flags & 32;
    f.alignment.wrap = flags & 64;
    f.locked = flags & 128;
    f.hidden = flags & 256;
    qint8 pattern;
    s >> pattern >> f.fill.foreground >> f.fill.background;
    f.fill.pattern = pattern;
    for (BorderSide& b : f.borders) {
        qint8 st;
        s >> st >> b.color;
        b.style = st;
    }
    qint8 h, v;
    qint16 o;
    quint16 nf;
    s >> h >> v >> o >> nf;
    f.alignment.horizontal = h;
    f.alignment.vertical = v;
    f.alignment.orientation = o;
    f.numberFormat = nf;
    // The format holds only an index into the codes: with 10 codes, 9 is the last one accepted.
    if (nf >= codeCount)
        s.setStatus(QDataStream::ReadCorruptData);
}

void WritePage(QDataStream& s, const PageSetup& p) {
    s << p.leftMargin << p.rightMargin << p.topMargin << p.bottomMargin << p.headerMargin << p.footerMargin;
    s << p.header << p.footer << p.printArea << p.printTitles;
    s << qint32(p.scale) << p.fitToPage << qint32(p.fitWidth) << qint32(p.fitHeight) << p.landscape
      << p.centerHorizontally << p.centerVertically << p.blackAndWhite << p.printGridLines << p.printHeadings
      << p.leftToRight << qint32(p.paperSize) << qint32(p.firstPageNumber);
}

void ReadPage(QDataStream& s, PageSetup& p) {
    // These fields were written as qint32, so they are read into qint32 and then assigned,
    // whatever integer type PageSetup uses.
    qint32 scale, fw, fh, paper, first;
    s >> p.leftMargin >> p.rightMargin >> p.topMargin >> p.bottomMargin >> p.headerMargin >> p.footerMargin;
    s >> p.header >> p.footer >> p.printArea >> p.printTitles;
    s >> scale >> p.fitToPage >> fw >> fh >> p.landscape >> p.centerHorizontally >> p.centerVertically >>
        p.blackAndWhite >> p.printGridLines >> p.printHeadings >> p.leftToRight >> paper >> first;
    p.scale = scale;
    p.fitWidth = fw;
    p.fitHeight = fh;
    p.paperSize = paper;
    p.firstPageNumber = first;
}

void WriteView(QDataStream& s, const SheetView& v) {
    // The number of ranges goes ahead of them, because ReadView has to size its vector before
    // reading any.
    s << qint32(v.activeRow) << qint32(v.activeCol) << quint32(v.selection.size());
    for (const Range& r : v.selection)
        s << r;
    s << qint32(v.topRow) << qint32(v.leftCol) << qint32(v.frozenRows) << qint32(v.frozenCols) << v.gridLines
      << qint32(v.zoom) << v.rowHeadings << v.colHeadings << qint32(v.colHeadingHeight)
      << qint32(v.rowHeadingWidth);
}

void ReadView(QDataStream& s, SheetView& v) {
    qint32 ar, ac, tr, lc, fr, fc, zoom, chh, rhw;
    quint32 n;
    s >> ar >> ac >> n;
    // A view has at least one selected range. The upper limit is tested before the vector is
    // sized, so a damaged count cannot ask for a huge allocation. On this return the other fields
    // of `v` keep their old values.
    if (n == 0 || n > 4096) {
        s.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    v.selection.assign(n, Range{});
    for (Range& r : v.selection)
        s >> r;
    s >> tr >> lc >> fr >> fc >> v.gridLines >> zoom >> v.rowHeadings >> v.colHeadings >> chh >> rhw;
    v.activeRow = ar;
    v.activeCol = ac;
    v.topRow = tr;
    v.leftCol = lc;
    v.frozenRows = fr;
    v.frozenCols = fc;
    v.zoom = zoom;
    v.colHeadingHeight = chh;
    v.rowHeadingWidth = rhw;
    // The active cell and the top left visible cell must be cells of the sheet, counted from 1.
    // The selected ranges were already tested by their own operator.
    if (ar < 1 || ar > kMaxRows || ac < 1 || ac > kMaxCols || tr < 1 || tr > kMaxRows || lc < 1 ||
        lc > kMaxCols)
        s.setStatus(QDataStream::ReadCorruptData);
}

void WriteObject(QDataStream& s, const DrawingObject& o) {
    s << qint32(o.id) << qint8(o.type) << o.name << qint32(o.row1) << qint32(o.col1) << qint32(o.row2)
      << qint32(o.col2) << qint32(o.dx1) << qint32(o.dy1) << qint32(o.dx2) << qint32(o.dy2)
      << qint32(o.fillColor) << qint32(o.fillPattern) << qint32(o.lineColor) << qint32(o.lineStyle)
      << qint32(o.lineWeight) << o.visible << o.printable << o.text << o.items << qint32(o.value)
      << o.linkedCell << o.sourceRange << o.picture;
}

void ReadObject(QDataStream& s, DrawingObject& o) {
    qint32 id, r1, c1, r2, c2, dx1, dy1, dx2, dy2, fill, pattern, line, style, weight, value;
    qint8 type;
    // The order here is that of WriteObject, not the order of the assignments below.
    s >> id >> type >> o.name >> r1 >> c1 >> r2 >> c2 >> dx1 >> dy1 >> dx2 >> dy2 >> fill >> pattern >>
        line >> style >> weight >> o.visible >> o.printable >> o.text >> o.items >> value >> o.linkedCell >>
        o.sourceRange >> o.picture;
    o.id = id;
    o.type = ObjectType(type);
    o.row1 = r1;
    o.col1 = c1;
    o.row2 = r2;
    o.col2 = c2;
    o.dx1 = dx1;
    o.dy1 = dy1;
    o.dx2 = dx2;
    o.dy2 = dy2;
    o.fillColor = fill;
    o.fillPattern = pattern;
    o.lineColor = line;
    o.lineStyle = style;
    o.lineWeight = weight;
    o.value = value;
}

void ReadIntSet(QDataStream& s, std::set<int>& out, int limit) {
    quint32 n;
    s >> n;
    // The values are distinct and lie in 1 to `limit`, so there cannot be more of them than
    // `limit`; for a limit of 256, a count of 257 is already corrupt.
    if (n > quint32(limit)) {
        s.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    // Testing the status each time round ends the loop at the first failed or out of range value
    // instead of running through the rest of the count.
    for (quint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
        qint32 v;
        s >> v;
        if (v < 1 || v > limit)
            s.setStatus(QDataStream::ReadCorruptData);
        out.insert(v);
    }
}

} // namespace sheet::WorkbookFileParts
