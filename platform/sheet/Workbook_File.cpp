#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtEndian>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <vector>
#include <zlib.h>

#include "platform/basic/Error.h"
#include "platform/sheet/Parallel.h"
#include "platform/sheet/SpreadsheetFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/WorkbookAccess.h"
#include "platform/sheet/WorkbookFile.h"
#include "platform/sheet/formula/Formula.h"

namespace sheet {

namespace {

const QByteArray kMagic("ZX6WBK\r\n", 8);

// CRC-32 of ISO 3309. A stored bill runs to tens of megabytes, checked at every load and save:
// large payloads are summed in pieces on several cores, the pieces' sums then combined.
quint32 Crc32(const QByteArray& data) {
    constexpr qsizetype kPiece = qsizetype(4) << 20;
    const auto* p = reinterpret_cast<const Bytef*>(data.constData());
    const qsizetype n = data.size();
    const qsizetype pieces = (n + kPiece - 1) / kPiece;
    if (pieces <= 2)
        return quint32(crc32_z(0L, p, z_size_t(n)));
    std::vector<uLong> sums(size_t(pieces), 0);
    ForEachInParallel(size_t(pieces), 1, 1, [&](size_t i) {
        const qsizetype at = qsizetype(i) * kPiece;
        sums[i] = crc32_z(0L, p + at, z_size_t(std::min(kPiece, n - at)));
    });
    uLong crc = sums[0];
    for (qsizetype i = 1; i < pieces; ++i)
        crc = crc32_combine(crc, sums[size_t(i)], z_off_t(std::min(kPiece, n - i * kPiece)));
    return quint32(crc);
}

[[noreturn]] void Damaged() {
    Fail(err::DamagedFile);
}

QDataStream& operator<<(QDataStream& s, const Color& c) {
    return s << qint32(c.value) << quint8(c.paletteIndex);
}
QDataStream& operator>>(QDataStream& s, Color& c) {
    qint32 v;
    quint8 i;
    s >> v >> i;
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
    if (a < 1 || c > kMaxRows || a > c || b < 1 || d > kMaxCols || b > d)
        s.setStatus(QDataStream::ReadCorruptData);
    return s;
}

void WriteFormat(QDataStream& s, const CellFormat& f) {
    const Font& ft = f.font;
    const quint16 flags = ft.bold | ft.italic << 1 | ft.underline << 2 | ft.strikeout << 3 | ft.outline << 4 |
                          ft.shadow << 5 | f.alignment.wrap << 6 | f.locked << 7 | f.hidden << 8;
    s << ft.name << qint16(ft.size20) << flags << ft.color;
    s << qint8(f.fill.pattern) << f.fill.foreground << f.fill.background;
    for (const BorderSide& b : f.borders)
        s << qint8(b.style) << b.color;
    s << qint8(f.alignment.horizontal) << qint8(f.alignment.vertical) << qint16(f.alignment.orientation)
      << quint16(f.numberFormat);
}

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

template <typename C> void WriteInts(QDataStream& s, const C& c) {
    s << quint32(c.size());
    for (int v : c)
        s << qint32(v);
}

void ReadIntSet(QDataStream& s, std::set<int>& out, int limit) {
    quint32 n;
    s >> n;
    if (n > quint32(limit)) {
        s.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    for (quint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
        qint32 v;
        s >> v;
        if (v < 1 || v > limit)
            s.setStatus(QDataStream::ReadCorruptData);
        out.insert(v);
    }
}

// The cells of a sheet are the bulk of a file: they go as one block, written and read without
// the per-value cost of a stream. Big-endian like the rest; texts once each, in UTF-8, in a
// table that the cells address.
// The values of a block, big-endian, handed to the writer's own Put.
template <typename Writer> class BigEndianValues {
public:
    void U8(quint8 v) { Self().Put(v); }
    void U16(quint16 v) { Self().Put(qToBigEndian(v)); }
    void U32(quint32 v) { Self().Put(qToBigEndian(v)); }
    void I32(qint32 v) { Self().Put(qToBigEndian(v)); }
    void F64(double v) {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        Self().Put(qToBigEndian(bits));
    }

private:
    Writer& Self() { return static_cast<Writer&>(*this); }
};

class BlockWriter : public BigEndianValues<BlockWriter> {
public:
    void Utf8(const QString& t) {
        const QByteArray b = t.toUtf8();
        U32(quint32(b.size()));
        Room(size_t(b.size()));
        std::memcpy(out_.data() + used_, b.constData(), size_t(b.size()));
        used_ += size_t(b.size());
    }
    void Append(const QByteArray& b) {
        Room(size_t(b.size()));
        std::memcpy(out_.data() + used_, b.constData(), size_t(b.size()));
        used_ += size_t(b.size());
    }
    void Reserve(size_t n) {
        if (size_t(out_.size()) < n)
            out_.resize(qsizetype(n));
    }
    QByteArray Take() {
        out_.resize(qsizetype(used_));
        return std::move(out_);
    }

    template <typename T> void Put(T v) {
        Room(sizeof v);
        std::memcpy(out_.data() + used_, &v, sizeof v);
        used_ += sizeof v;
    }

private:
    void Room(size_t n) {
        if (used_ + n > size_t(out_.size()))
            out_.resize(qsizetype(std::max<size_t>(used_ + n, size_t(out_.size()) * 2 + 4096)));
    }
    QByteArray out_;
    size_t used_ = 0;
};

class BlockReader {
public:
    explicit BlockReader(const QByteArray& b) : p_(b.constData()), end_(b.constData() + b.size()) {}
    BlockReader(const char* from, const char* end) : p_(from), end_(end) {}
    bool Failed() const { return failed_; }
    bool AtEnd() const { return p_ == end_; }
    const char* Position() const { return p_; }
    void Skip(size_t n) {
        if (size_t(end_ - p_) < n) {
            failed_ = true;
            p_ = end_;
            return;
        }
        p_ += n;
    }
    // Passes over `n` cells of a row, reading only what says their sizes: a cell is its column,
    // flags and style, its formula's text when it has one, its value's kind and the value.
    void SkipCells(quint32 n) {
        constexpr ptrdiff_t kLargest = 2 + 1 + 4 + 4 + 1 + 8;
        for (quint32 k = 0; k < n; ++k) {
            if (end_ - p_ < kLargest) {
                Skip(2);
                Skip((U8() & kHasFormula) ? 8 : 4);
                Skip(ValueSize(U8()));
                if (failed_)
                    return;
                continue;
            }
            // Most cells of a bill are plain numbers or formatted empty cells, in the same order
            // row after row: branches the processor guesses right let it run ahead to the next
            // cell without waiting for this one's bytes.
            if (p_[2] == 0) {
                if (CellKind(p_[7]) == CellKind::Number) {
                    p_ += 16;
                    continue;
                }
                if (CellKind(p_[7]) == CellKind::Empty) {
                    p_ += 8;
                    continue;
                }
            }
            const ptrdiff_t kindAt = (quint8(p_[2]) & kHasFormula) ? 11 : 7;
            p_ += kindAt + 1 + ValueSize(quint8(p_[kindAt]));
        }
    }
    // The bytes of a text as Utf8() reads it, left undecoded.
    std::pair<const char*, quint32> Utf8Bytes() {
        const quint32 n = U32();
        const char* at = p_;
        Skip(failed_ ? 0 : n);
        return {at, n};
    }
    quint8 U8() { return Get<quint8>(); }
    quint16 U16() { return qFromBigEndian(Get<quint16>()); }
    quint32 U32() { return qFromBigEndian(Get<quint32>()); }
    qint32 I32() { return qFromBigEndian(Get<qint32>()); }
    double F64() {
        const quint64 bits = qFromBigEndian(Get<quint64>());
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    QString Utf8() {
        const quint32 n = U32();
        if (failed_ || n > quint32(end_ - p_)) {
            failed_ = true;
            return {};
        }
        const QString t = QString::fromUtf8(p_, qsizetype(n));
        p_ += n;
        return t;
    }

private:
    // An unknown kind has no value: reading the cell fails on the kind itself.
    static size_t ValueSize(quint8 kind) {
        return CellKind(kind) == CellKind::Text ? 4 : CellKind(kind) == CellKind::Empty || kind > 4 ? 0 : 8;
    }
    template <typename T> T Get() {
        T v{};
        if (size_t(end_ - p_) < sizeof v) {
            failed_ = true;
            p_ = end_;
            return v;
        }
        std::memcpy(&v, p_, sizeof v);
        p_ += sizeof v;
        return v;
    }
    const char* p_;
    const char* end_;
    bool failed_ = false;
};

// The texts of a cells block numbered in the order first met, each stored once: one flat array
// of numbers and hashes, probed in place, kept at most half full. A large bill holds millions of
// cells but a hundred thousand texts or so: the table grows with the texts, not the cells, and
// stays small enough for the processor's caches.
class TextNumbers {
public:
    TextNumbers() : slots_(1024, Slot{}) {}
    static quint32 HashOf(const QString& t) { return quint32(qHash(QStringView(t), 0)); }
    // The number of `t`, given it now when it is new; `h` is its HashOf.
    quint32 Of(const QString& t) { return Of(t, HashOf(t)); }
    quint32 Of(const QString& t, quint32 h) {
        size_t mask = slots_.size() - 1;
        size_t i = h & mask;
        for (; slots_[i].number != 0; i = (i + 1) & mask)
            if (slots_[i].hash == h && texts_[slots_[i].number - 1] == t)
                return slots_[i].number - 1;
        texts_.push_back(t);
        slots_[i] = Slot{h, quint32(texts_.size())};
        if (texts_.size() * 2 > slots_.size())
            Grow();
        return quint32(texts_.size() - 1);
    }
    const QString& Text(quint32 number) const { return texts_[number]; }
    const std::vector<QString>& Texts() const { return texts_; }

private:
    struct Slot {
        quint32 hash = 0;
        quint32 number = 0; // plus one; 0 for a free slot
    };
    void Grow() {
        std::vector<Slot> old(slots_.size() * 2, Slot{});
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        for (const Slot& s : old) {
            if (s.number == 0)
                continue;
            size_t i = s.hash & mask;
            while (slots_[i].number != 0)
                i = (i + 1) & mask;
            slots_[i] = s;
        }
    }
    std::vector<Slot> slots_;
    std::vector<QString> texts_;
};

// The last number given for each of a few thousand keys, by the key's hash: a key met again
// (a text copied from another, a formula shared by cells) skips the look-up by content.
template <typename Key> class RecentNumbers {
public:
    // Made at the first key kept: most sheets of a workbook are empty.
    const quint32* Find(Key key) const {
        if (entries_.empty() || key == Key{})
            return nullptr;
        const Entry& e = entries_[Index(key)];
        return e.key == key ? &e.number : nullptr;
    }
    void Keep(Key key, quint32 number) {
        if (entries_.empty())
            entries_.assign(kSize, Entry{});
        entries_[Index(key)] = Entry{key, number};
    }

private:
    static constexpr size_t kSize = 4096;
    struct Entry {
        Key key{};
        quint32 number = 0;
    };
    // Allocations are aligned: the low bits of an address say little.
    static size_t Index(Key key) {
        const auto a = quint64(reinterpret_cast<quintptr>(key));
        return size_t((a * 0x9E3779B97F4A7C15ull) >> 52) & (kSize - 1);
    }
    std::vector<Entry> entries_;
};

using FormulaText = std::function<QString(int, int, const FormulaSlot&)>;

struct RenderedFormulas {
    std::vector<QString> texts;
    std::vector<quint32> hashes; // for the table of texts
};

// The texts of a sheet's formulas in the order of their cells, with their hashes, rendered on
// several cores when they are many: a large bill holds a million formulas, each rendered on its
// own. A formula that a cache of recent ones still holds (shared by cells since a load) is left
// out: its text is known already.
RenderedFormulas FormulaTexts(const Worksheet& ws, const FormulaText& formulaText) {
    struct Item {
        int row, col;
        const FormulaSlot* slot;
    };
    std::vector<Item> items;
    RecentNumbers<const formula::Formula*> seen;
    for (int r = 1; r <= ws.RowCount(); ++r) {
        if (ws.Rows()[r - 1].IsBlank())
            continue;
        for (const CellRec& c : ws.Rows()[r - 1].cells)
            if (const FormulaSlot* f = ws.Formula(c)) {
                const formula::Formula* compiled = f->compiled.get();
                if (compiled && seen.Find(compiled))
                    continue;
                if (compiled)
                    seen.Keep(compiled, 1);
                items.push_back(Item{r, c.col, f});
            }
    }
    RenderedFormulas rendered;
    rendered.texts.resize(items.size());
    rendered.hashes.resize(items.size());
    ForEachInParallel(items.size(), 4096, 2048, [&](size_t k) {
        rendered.texts[k] = formulaText(items[k].row, items[k].col, *items[k].slot);
        rendered.hashes[k] = TextNumbers::HashOf(rendered.texts[k]);
    });
    return rendered;
}

// The table of texts, each in UTF-8 after its length, encoded on several cores in runs that are
// then laid end to end: a large bill holds a few hundred thousand distinct formula texts.
QByteArray TextTable(const std::vector<QString>& texts) {
    constexpr size_t kRun = 4096;
    const size_t runs = (texts.size() + kRun - 1) / kRun;
    std::vector<QByteArray> parts(runs);
    ForEachInParallel(runs, 1, 1, [&](size_t k) {
        BlockWriter run;
        for (size_t i = k * kRun, end = std::min(texts.size(), (k + 1) * kRun); i < end; ++i)
            run.Utf8(texts[i]);
        parts[k] = run.Take();
    });
    size_t bytes = 4;
    for (const QByteArray& part : parts)
        bytes += size_t(part.size());
    BlockWriter table;
    table.Reserve(bytes);
    table.U32(quint32(texts.size()));
    for (const QByteArray& part : parts)
        table.Append(part);
    return table.Take();
}

// Writes the values of a cells block in place, big-endian, into room measured beforehand.
class PlacedWriter : public BigEndianValues<PlacedWriter> {
public:
    explicit PlacedWriter(char* at) : at_(at) {}
    template <typename T> void Put(T v) {
        std::memcpy(at_, &v, sizeof v);
        at_ += sizeof v;
    }

private:
    char* at_;
};

// The cells block of a sheet. `formulaText` gives a formula's text, which depends on the formula
// alone, not on the cell that holds it: cells sharing a compiled formula share its text.
// The texts are numbered in a first pass over the cells, in their order, which also measures each
// row; the table of texts then goes first, and the rows are written straight into the workbook's
// bytes behind it, on several cores: a large bill's cells are tens of megabytes.
void WriteCellsBlock(QDataStream& s, QBuffer& buffer, const Worksheet& ws, const FormulaText& formulaText) {
    const RenderedFormulas rendered = FormulaTexts(ws, formulaText);
    size_t nextRendered = 0;
    TextNumbers numbers;
    // By address, checked against the text numbered: texts copied from one another share their
    // data, so most are found before their characters need hashing.
    RecentNumbers<const void*> byAddress;
    RecentNumbers<const formula::Formula*> byFormula;
    auto textId = [&](const QString& t) {
        const void* address = t.constData();
        if (const quint32* known = byAddress.Find(address); known && numbers.Text(*known).constData() == address)
            return *known;
        const quint32 id = numbers.Of(t);
        if (!t.isEmpty())
            byAddress.Keep(address, id);
        return id;
    };
    auto nextRenderedId = [&] {
        const size_t k = nextRendered++;
        return numbers.Of(rendered.texts[k], rendered.hashes[k]);
    };

    struct PlannedRow {
        const RowRec* row;
        qint32 number;
        size_t offset;  // in the rows' bytes
        size_t firstId; // in `ids`
    };
    const auto& rows = ws.Rows();
    size_t cells = 0;
    for (const RowRec& row : rows)
        cells += row.cells.size();
    std::vector<PlannedRow> planned;
    planned.reserve(rows.size());
    // The text numbers the cells write, in their order: a formula's, then its result's if a text.
    std::vector<quint32> ids;
    ids.reserve(cells);
    size_t bytes = 0;
    auto valueBytes = [&](CellKind kind, const QString* text) -> size_t {
        if (kind == CellKind::Text) {
            ids.push_back(textId(*text));
            return 5;
        }
        return kind == CellKind::Empty ? 1 : 9;
    };
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        const RowRec& row = *it;
        if (row.IsBlank())
            continue;
        planned.push_back(PlannedRow{&row, qint32(it.Index() + 1), bytes, ids.size()});
        bytes += 15;
        for (const CellRec& c : row.cells) {
            bytes += 7;
            if (const FormulaSlot* f = ws.Formula(c)) {
                // The compiled formulas live as long as the sheet: an address met again is the
                // same formula.
                // The same cache as FormulaTexts's, met with the same formulas in the same
                // order: it misses exactly on the formulas rendered there, in turn.
                const formula::Formula* compiled = f->compiled.get();
                const quint32* known = compiled ? byFormula.Find(compiled) : nullptr;
                const quint32 id = known ? *known
                                   : nextRendered < rendered.texts.size()
                                       ? nextRenderedId()
                                       : numbers.Of(formulaText(planned.back().number, c.col, *f));
                if (compiled && !known)
                    byFormula.Keep(compiled, id);
                ids.push_back(id);
                bytes += 4 + valueBytes(f->cached.kind, &f->cached.text);
            } else {
                bytes +=
                    valueBytes(CellKind(c.kind), CellKind(c.kind) == CellKind::Text ? &ws.Text(c) : nullptr);
            }
        }
    }
    bytes += 4; // the row number 0 that ends the block

    // As a byte array would be streamed: its length, then the table of texts and the rows.
    const QByteArray table = TextTable(numbers.Texts());
    s << quint32(size_t(table.size()) + bytes);
    s.writeRawData(table.constData(), int(table.size()));
    QByteArray& out = buffer.buffer();
    const qint64 at = buffer.pos();
    out.resize(qsizetype(at) + qsizetype(bytes));
    char* const base = out.data() + at;
    constexpr size_t kRowsPerRun = 256;
    ForEachInParallel((planned.size() + kRowsPerRun - 1) / kRowsPerRun, 2, 1, [&](size_t run) {
        const size_t end = std::min(planned.size(), (run + 1) * kRowsPerRun);
        for (size_t k = run * kRowsPerRun; k < end; ++k) {
            const PlannedRow& p = planned[k];
            const RowRec& row = *p.row;
            PlacedWriter w(base + p.offset);
            const quint32* id = ids.data() + p.firstId;
            auto value = [&](CellKind kind, double number) {
                w.U8(quint8(kind));
                if (kind == CellKind::Text)
                    w.U32(*id++);
                else if (kind != CellKind::Empty)
                    w.F64(number);
            };
            w.I32(p.number);
            w.I32(row.height);
            w.U32(row.style);
            w.U8(quint8(row.hasStyle | row.hidden << 1));
            w.U16(quint16(row.cells.size()));
            for (const CellRec& c : row.cells) {
                w.U16(c.col);
                w.U8(c.flags);
                w.U32(c.style);
                if (const FormulaSlot* f = ws.Formula(c)) {
                    w.U32(*id++);
                    value(f->cached.kind, f->cached.number);
                } else {
                    const CellKind kind = CellKind(c.kind);
                    value(kind, kind == CellKind::Text ? 0.0 : c.number);
                }
            }
        }
    });
    PlacedWriter(base + bytes - 4).I32(0);
    buffer.seek(at + qint64(bytes));
}

// ---- reading ---------------------------------------------------------------------------------

void CheckStream(const QDataStream& s) {
    if (s.status() != QDataStream::Ok)
        Damaged();
}

// The payload after the header, once its version, length and checksum are right, and the
// header's flags.
QByteArray CheckedPayload(const QByteArray& bytes, quint32& flags) {
    if (!WorkbookFile::Recognise(bytes) || bytes.size() < 28)
        Damaged();
    quint32 version, crc;
    quint64 length;
    {
        QDataStream h(bytes.mid(8, 20));
        h >> version >> flags >> length >> crc;
    }
    if (version != WorkbookFile::kVersion)
        Fail(err::DamagedFile, QStringLiteral("Version de classeur non prise en charge (%1)").arg(version));
    // A view into `bytes`, which outlives every read of the load: a stored bill runs to tens of
    // megabytes, not worth copying once more.
    const QByteArray payload = QByteArray::fromRawData(bytes.constData() + 28, bytes.size() - 28);
    if (quint64(payload.size()) != length || Crc32(payload) != crc)
        Damaged();
    return payload;
}

// Number-format codes and formats, interned in the order they were written so that the styles
// the cells name keep their numbers. The number of formats.
quint32 ReadStyles(QDataStream& s, StyleTable& styles) {
    quint32 nCodes, nFormats;
    s >> nCodes;
    CheckStream(s);
    if (nCodes == 0 || nCodes > 65535)
        Damaged();
    styles.Clear();
    QStringList codes;
    for (quint32 i = 0; i < nCodes; ++i) {
        QString code;
        s >> code;
        codes << code;
    }
    CheckStream(s);
    for (quint32 i = 1; i < nCodes; ++i)
        if (styles.InternCode(codes[i]) != i)
            Damaged();
    s >> nFormats;
    CheckStream(s);
    if (nFormats == 0 || nFormats > 16'000'000)
        Damaged();
    for (quint32 i = 0; i < nFormats; ++i) {
        CellFormat f;
        ReadFormat(s, f, nCodes);
        CheckStream(s);
        if (i > 0 && styles.Intern(f) != i)
            Damaged();
    }
    return nFormats;
}

// Names and formulas are compiled once every sheet is read.
struct PendingName {
    QString name, definition;
    int host;
};

// A formula cell waiting for its compilation, with the index of its text in PendingFormulas. Its
// record stays where it is once its row is read.
struct PendingFormula {
    int sheet, row, col;
    quint32 text;
    CellRec* rec;
};

// The formula texts are kept once each: cells that hold the same text share one compiled formula.
struct PendingFormulas {
    std::vector<QString> texts;
    std::vector<PendingFormula> cells;
};

std::vector<PendingName> ReadNames(QDataStream& s) {
    std::vector<PendingName> names;
    quint32 nNames;
    s >> nNames;
    CheckStream(s);
    for (quint32 i = 0; i < nNames; ++i) {
        PendingName p;
        qint32 host;
        s >> p.name >> p.definition >> host;
        p.host = host;
        CheckStream(s);
        names.push_back(p);
    }
    return names;
}

// What the workbook's header allows the sheets to refer to.
struct SheetLimits {
    qint32 nextSheetId = 0;
    qint32 nextObjectId = 0;
    quint32 formats = 0;
};

void ReadDrawingObjects(QDataStream& s, Worksheet& ws, const SheetLimits& limits) {
    quint32 nObjects;
    s >> nObjects;
    CheckStream(s);
    if (nObjects > 100000)
        Damaged();
    ws.objects.assign(nObjects, DrawingObject{});
    for (DrawingObject& o : ws.objects) {
        ReadObject(s, o);
        CheckStream(s);
        if (o.id < 1 || o.id >= limits.nextObjectId || o.row1 < 1 || o.row2 > kMaxRows || o.row1 > o.row2 ||
            o.col1 < 1 || o.col2 > kMaxCols || o.col1 > o.col2)
            Damaged();
    }
}

// A row of a cells block, found by a first pass over the block: where its cells begin and end.
struct RowSpan {
    int row;
    quint16 cells;
    const char* from;
    const char* end;
};

// A cell whose contents go to one of the sheet's pools (a text, a formula), numbered in the
// pools in the order of the cells once the rows are read.
struct PooledCell {
    RowRec* row;
    int rowNumber;
    quint32 index; // in the row's cells
    quint32 text;  // the text of a text value, or the formula's text
    bool isFormula;
    FormulaSlot formula; // with its cached value
};

// Takes the cells of one row of a block. Number cells are complete; the others are listed in
// `pooled`, in the order of the row.
void ReadRowCells(const RowSpan& span, RowRec& row, Worksheet& ws, quint32 nFormats,
                  const std::vector<QString>& texts, std::vector<PooledCell>& pooled) {
    BlockReader in(span.from, span.end);
    const quint32 nTexts = quint32(texts.size());
    // A text cell's own text is taken once it goes to the pool; a formula keeps its cached text.
    auto readValue = [&](CellValue& v, quint32& textId, bool keepText) {
        const quint8 kind = in.U8();
        if (kind > 4)
            Damaged();
        v.kind = CellKind(kind);
        if (v.kind == CellKind::Text) {
            textId = in.U32();
            if (textId >= nTexts)
                Damaged();
            if (keepText)
                v.text = texts[textId];
        } else if (v.kind != CellKind::Empty) {
            v.number = in.F64();
        }
    };
    row.cells.reserve(span.cells);
    int lastCol = 0;
    for (quint32 k = 0; k < span.cells; ++k) {
        CellRec rec;
        rec.col = in.U16();
        const quint8 cflags = in.U8();
        rec.style = in.U32();
        if (in.Failed() || rec.col <= lastCol || rec.col > kMaxCols || rec.style >= nFormats ||
            cflags > kHasFormula)
            Damaged();
        lastCol = rec.col;
        quint32 textId = 0;
        if (cflags & kHasFormula) {
            const quint32 id = in.U32();
            if (id >= nTexts)
                Damaged();
            PooledCell p{&row, span.row, k, id, true, FormulaSlot{}};
            readValue(p.formula.cached, textId, true);
            pooled.push_back(std::move(p));
        } else {
            CellValue v;
            readValue(v, textId, false);
            if (v.kind == CellKind::Text)
                pooled.push_back(PooledCell{&row, span.row, k, textId, false, FormulaSlot{}});
            else
                ws.SetValue(rec, v); // a number touches no pool
        }
        if (in.Failed())
            Damaged();
        row.cells.push_back(rec);
    }
    if (!in.AtEnd())
        Damaged();
}

// The cells block of sheet number `sheet`; formulas keep their cached value and wait for their
// compilation in `formulas`.
// A large bill's block holds millions of cells. A first pass finds the rows; their cells are then
// read on several cores, numbers complete; texts and formulas go to the sheet's pools last, in
// the order of the cells, as one pass over the block would number them.
void ReadCellsBlock(const QByteArray& block, Worksheet& ws, int sheet, quint32 nFormats,
                    PendingFormulas& formulas) {
    BlockReader in(block);
    const quint32 nTexts = in.U32();
    if (in.Failed() || nTexts > quint32(block.size()))
        Damaged();
    std::vector<std::pair<const char*, quint32>> textBytes(nTexts);
    for (auto& t : textBytes)
        t = in.Utf8Bytes();
    if (in.Failed())
        Damaged();
    std::vector<QString> texts(nTexts);
    ForEachInParallel(nTexts, 16384, 1024, [&](size_t i) {
        texts[i] = QString::fromUtf8(textBytes[i].first, qsizetype(textBytes[i].second));
    });

    std::vector<RowSpan> spans;
    int lastRow = 0;
    for (;;) {
        const qint32 r = in.I32();
        if (in.Failed())
            Damaged();
        if (r == 0)
            break;
        if (r <= lastRow || r > kMaxRows)
            Damaged();
        lastRow = r;
        RowRec& row = ws.TouchRow(r);
        const qint32 height = in.I32();
        const quint32 style = in.U32();
        const quint8 rflags = in.U8();
        const quint16 nCells = in.U16();
        if (in.Failed() || style >= nFormats || nCells > kMaxCols || height < -1 || rflags > 3)
            Damaged();
        row.height = height;
        row.style = style;
        row.hasStyle = rflags & 1;
        row.hidden = rflags & 2;
        // The cells' sizes only: what they hold is checked as they are read.
        const char* from = in.Position();
        in.SkipCells(nCells);
        if (in.Failed())
            Damaged();
        spans.push_back(RowSpan{r, nCells, from, in.Position()});
    }
    if (!in.AtEnd())
        Damaged();

    // Rows are added no more: their places hold.
    std::vector<RowRec*> rows(spans.size());
    for (size_t i = 0; i < spans.size(); ++i)
        rows[i] = &ws.Rows()[spans[i].row - 1];
    constexpr size_t kRowsAPiece = 64;
    const size_t pieces = (spans.size() + kRowsAPiece - 1) / kRowsAPiece;
    std::vector<std::vector<PooledCell>> pooled(pieces);
    ForEachInParallel(pieces, 8, 1, [&](size_t piece) {
        for (size_t i = piece * kRowsAPiece; i < std::min(spans.size(), (piece + 1) * kRowsAPiece); ++i)
            ReadRowCells(spans[i], *rows[i], ws, nFormats, texts, pooled[piece]);
    });

    // Where each text of the block went among the pending formula texts, once a formula used it.
    std::vector<quint32> pendingText(nTexts, quint32(-1));
    for (std::vector<PooledCell>& piece : pooled) {
        for (PooledCell& p : piece) {
            CellRec& rec = p.row->cells[p.index];
            if (!p.isFormula) {
                ws.SetValue(rec, CellValue::Text(texts[p.text]));
                continue;
            }
            ws.SetFormula(rec, std::move(p.formula));
            if (pendingText[p.text] == quint32(-1)) {
                pendingText[p.text] = quint32(formulas.texts.size());
                formulas.texts.push_back(texts[p.text]);
            }
            formulas.cells.push_back(PendingFormula{sheet, p.rowNumber, rec.col, pendingText[p.text], &rec});
        }
    }
}

// A byte array as QDataStream writes it, as a view into the stream's buffer, which the caller
// keeps alive.
QByteArray ReadBytesInPlace(QDataStream& s) {
    const auto* buffer = qobject_cast<const QBuffer*>(s.device());
    if (!buffer)
        Damaged();
    quint32 n;
    s >> n;
    CheckStream(s);
    if (n == 0xFFFFFFFFu)
        return {};
    const QByteArray& all = buffer->data();
    const qint64 at = buffer->pos();
    if (qint64(n) > all.size() - at || s.skipRawData(int(n)) != int(n))
        Damaged();
    return QByteArray::fromRawData(all.constData() + at, n);
}

void ReadSheet(QDataStream& s, Worksheet& ws, int sheet, const SheetLimits& limits,
               PendingFormulas& formulas) {
    qint32 id, maxRow, maxCol;
    s >> id >> ws.name >> maxRow >> maxCol >> ws.protectedOn;
    CheckStream(s);
    if (id < 1 || id >= limits.nextSheetId || maxRow < 1 || maxRow > kMaxRows || maxCol < 1 ||
        maxCol > kMaxCols)
        Damaged();
    ws.id = id;
    ws.maxRow = maxRow;
    ws.maxCol = maxCol;
    ReadView(s, ws.view);
    ReadPage(s, ws.page);
    ReadIntSet(s, ws.rowBreaks, kMaxRows);
    ReadIntSet(s, ws.colBreaks, kMaxCols);
    quint32 nMerges;
    s >> nMerges;
    CheckStream(s);
    if (nMerges > 1'000'000)
        Damaged();
    ws.merges.assign(nMerges, Range{});
    for (Range& m : ws.merges)
        s >> m;
    s >> ws.rowHeadings >> ws.colHeadings;
    ReadDrawingObjects(s, ws, limits);
    for (ColRec& c : ws.Cols()) {
        qint32 w;
        quint32 st;
        s >> w >> st >> c.hidden;
        c.width = w;
        c.style = st;
        if (st >= limits.formats)
            Damaged();
    }
    CheckStream(s);
    ReadCellsBlock(ReadBytesInPlace(s), ws, sheet, limits.formats, formulas);
}

// Two sheets may share neither an identifier nor a name (without regard to case).
void CheckSheetsDistinct(const std::vector<Worksheet>& sheets) {
    for (size_t i = 0; i < sheets.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (sheets[i].id == sheets[j].id ||
                sheets[i].name.compare(sheets[j].name, Qt::CaseInsensitive) == 0)
                Damaged();
}

// A text in A1 form compiles to the same formula whatever cell holds it (references are kept as
// positions, unqualified ones as the host's sheet), so each text is compiled once and shared: a
// change that alters a shared formula copies it first.
// The texts are compiled on several cores, each at the first cell that holds it: a compilation
// reads its text and the sheets' names only. A text that does not compile fails the load with the
// failure of the first such cell, as one pass over the cells would.
void CompileFormulas(std::vector<Worksheet>& sheets, const PendingFormulas& formulas,
                     const formula::SheetNames& access) {
    constexpr size_t kUnused = size_t(-1);
    std::vector<size_t> firstCell(formulas.texts.size(), kUnused);
    std::vector<size_t> used; // the texts in the order of their first cells
    used.reserve(formulas.texts.size());
    for (size_t i = 0; i < formulas.cells.size(); ++i) {
        size_t& first = firstCell[formulas.cells[i].text];
        if (first == kUnused) {
            first = i;
            used.push_back(formulas.cells[i].text);
        }
    }
    std::vector<std::shared_ptr<formula::Formula>> compiled(formulas.texts.size());
    const auto compile = [&](size_t text) {
        const PendingFormula& pf = formulas.cells[firstCell[text]];
        compiled[text] = std::make_shared<formula::Formula>(formula::Formula::Compile(
            formulas.texts[text], formula::CellKey{sheets[size_t(pf.sheet - 1)].id, pf.row, pf.col}, access));
    };
    std::atomic<size_t> firstFailure{used.size()};
    ForEachInParallel(used.size(), 4096, 256, [&](size_t k) {
        try {
            compile(used[k]);
        } catch (...) {
            for (size_t seen = firstFailure.load(); k < seen && !firstFailure.compare_exchange_weak(seen, k);) {
            }
        }
    });
    if (firstFailure.load() < used.size())
        compile(used[firstFailure.load()]); // throws again, as it did on its core
    for (const PendingFormula& pf : formulas.cells) {
        Worksheet& ws = sheets[size_t(pf.sheet - 1)];
        ws.Formula(*pf.rec)->compiled = compiled[pf.text];
    }
}

void CompileNames(std::map<QString, DefinedNameEntry>& entries, const std::vector<PendingName>& names,
                  const formula::SheetNames& access) {
    for (const PendingName& p : names) {
        if (!Workbook::IsValidName(p.name))
            Damaged();
        DefinedNameEntry& e = entries[p.name.toLower()];
        e.name = p.name;
        e.hostSheetId = p.host;
        e.compiled = std::make_shared<formula::Formula>(
            formula::Formula::Compile(p.definition, formula::CellKey{p.host, 1, 1}, access));
    }
}

} // namespace

bool WorkbookFile::Recognise(const QByteArray& bytes) {
    return bytes.startsWith(kMagic);
}

QByteArray WorkbookFile::Save(const Workbook& book) {
    // The header is written last, over its place: the payload, tens of megabytes for a large
    // bill, is not copied behind it.
    constexpr qsizetype kHeader = 28;
    QByteArray out(kHeader, '\0');
    // Room for the cells at once: growing a buffer of tens of megabytes copies it each time.
    qsizetype cells = 0;
    for (const Worksheet& ws : book.sheets_)
        for (const RowRec& row : ws.Rows())
            cells += qsizetype(row.cells.size());
    out.reserve(kHeader + 65536 + cells * 24);
    {
        QBuffer buf(&out);
        buf.open(QIODevice::WriteOnly);
        buf.seek(kHeader);
        QDataStream s(&buf);
        s.setVersion(QDataStream::Qt_6_4);
        s.setFloatingPointPrecision(QDataStream::DoublePrecision);

        s << qint32(book.active_) << book.showTabs_ << book.defaultFontName_
          << qint32(book.defaultFontSize20_);
        for (int32_t c : book.palette_)
            s << qint32(c);
        s << book.autoRecalc_ << book.iteration_ << qint32(book.maxIterations_) << book.maxChange_;
        s << book.allowInCellEditing_ << book.allowResize_ << book.allowDragFill_ << book.allowEditHeadings_;
        s << qint32(book.nextSheetId_) << qint32(book.nextObjectId_);

        const StyleTable& st = book.styles_;
        s << quint32(st.CodeCount());
        for (size_t i = 0; i < st.CodeCount(); ++i)
            s << st.Code(uint16_t(i));
        s << quint32(st.Count());
        for (size_t i = 0; i < st.Count(); ++i)
            WriteFormat(s, st.At(uint32_t(i)));

        s << quint32(book.names_.size());
        for (const auto& [key, e] : book.names_)
            s << e.name << e.compiled->ToText(formula::CellKey{e.hostSheetId, 1, 1}, *book.access_)
              << qint32(e.hostSheetId);

        s << quint32(book.sheets_.size());
        for (const Worksheet& ws : book.sheets_) {
            s << qint32(ws.id) << ws.name << qint32(ws.maxRow) << qint32(ws.maxCol) << ws.protectedOn;
            WriteView(s, ws.view);
            WritePage(s, ws.page);
            WriteInts(s, ws.rowBreaks);
            WriteInts(s, ws.colBreaks);
            s << quint32(ws.merges.size());
            for (const Range& m : ws.merges)
                s << m;
            s << ws.rowHeadings << ws.colHeadings;
            s << quint32(ws.objects.size());
            for (const DrawingObject& o : ws.objects)
                WriteObject(s, o);
            for (const ColRec& c : ws.Cols())
                s << qint32(c.width) << quint32(c.style) << c.hidden;
            WriteCellsBlock(s, buf, ws, [&](int r, int c, const FormulaSlot& f) {
                return f.compiled->ToText(formula::CellKey{ws.id, r, c}, *book.access_);
            });
        }
    }
    const QByteArray payload = QByteArray::fromRawData(out.constData() + kHeader, out.size() - kHeader);
    QByteArray header;
    {
        QDataStream h(&header, QIODevice::WriteOnly);
        h.writeRawData(kMagic.constData(), kMagic.size());
        const quint32 flags = book.access_->Recalc().HasPending() ? 0 : kResultsCurrent;
        h << quint32(kVersion) << flags << quint64(payload.size()) << Crc32(payload);
    }
    std::memcpy(out.data(), header.constData(), size_t(kHeader));
    return out;
}

void WorkbookFile::Load(Workbook& book, const QByteArray& bytes) {
    quint32 flags = 0;
    const QByteArray payload = CheckedPayload(bytes, flags);

    Workbook tmp;
    QDataStream s(payload);
    s.setVersion(QDataStream::Qt_6_4);
    s.setFloatingPointPrecision(QDataStream::DoublePrecision);

    qint32 active, fontSize, maxIt, nextId, nextObject;
    s >> active >> tmp.showTabs_ >> tmp.defaultFontName_ >> fontSize;
    for (int32_t& c : tmp.palette_) {
        qint32 v;
        s >> v;
        c = v;
    }
    s >> tmp.autoRecalc_ >> tmp.iteration_ >> maxIt >> tmp.maxChange_;
    s >> tmp.allowInCellEditing_ >> tmp.allowResize_ >> tmp.allowDragFill_ >> tmp.allowEditHeadings_;
    s >> nextId >> nextObject;
    CheckStream(s);
    if (nextObject < 1)
        Damaged();
    tmp.nextObjectId_ = nextObject;
    tmp.defaultFontSize20_ = fontSize;
    tmp.maxIterations_ = maxIt;
    tmp.nextSheetId_ = nextId;

    SheetLimits limits;
    limits.nextSheetId = nextId;
    limits.nextObjectId = nextObject;
    limits.formats = ReadStyles(s, tmp.styles_);
    const std::vector<PendingName> names = ReadNames(s);

    PendingFormulas formulas;
    quint32 nSheets;
    s >> nSheets;
    CheckStream(s);
    if (nSheets < 1 || nSheets > 256)
        Damaged();
    tmp.sheets_.assign(nSheets, Worksheet{});
    for (quint32 si = 0; si < nSheets; ++si)
        ReadSheet(s, tmp.sheets_[si], int(si) + 1, limits, formulas);
    if (!s.atEnd())
        Damaged();
    if (active < 1 || active > int(nSheets))
        Damaged();
    tmp.active_ = active;
    CheckSheetsDistinct(tmp.sheets_);

    // Every sheet is known now: formulas and names can resolve their sheet references.
    try {
        CompileFormulas(tmp.sheets_, formulas, *tmp.access_);
        CompileNames(tmp.names_, names, *tmp.access_);
    } catch (const basic::Error& e) {
        if (e.Number() == err::DamagedFile)
            throw;
        Damaged();
    }
    book.TakeStateFrom(std::move(tmp), (flags & kResultsCurrent) != 0);
    book.modified_ = false;
    if (book.repaint_)
        emit book.Changed(0, Range::All());
    emit book.ModifiedChanged(false);
}

// ---- Workbook's file entry points ----------------------------------------------------------

QByteArray Workbook::ToBytes() const {
    return WorkbookFile::Save(*this);
}

void Workbook::FromBytes(const QByteArray& bytes) {
    WorkbookFile::Load(*this, bytes);
}

void Workbook::WriteNative(const QString& nativePath, FileType type) {
    QByteArray bytes;
    switch (type) {
    case FileType::Workbook:
        bytes = ToBytes();
        break;
    case FileType::Spreadsheet:
    case FileType::SpreadsheetV5:
        SpreadsheetFile::WriteXlsx(*this, nativePath);
        return;
    case FileType::Text:
        bytes = SpreadsheetFile::ToDelimitedText(*this, 0, u'\t');
        break;
    case FileType::Csv:
        bytes = SpreadsheetFile::ToDelimitedText(*this, 0, u',');
        break;
    default:
        Fail(err::UnknownFileType);
    }
    QSaveFile file(nativePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        Fail(err::CannotWriteFile, QStringLiteral("Impossible d'écrire le fichier %1").arg(nativePath));
}

FileType Workbook::ReadNative(const QString& nativePath) {
    QFile file(nativePath);
    if (!file.exists())
        Fail(basic::err::FileNotFound);
    if (!file.open(QIODevice::ReadOnly))
        Fail(basic::err::PermissionDenied);
    // Workbooks of the program stay far below this; anything larger is not ours to load.
    if (file.size() > qint64(1) << 31)
        Fail(err::DamagedFile);
    const QByteArray bytes = file.readAll();
    if (WorkbookFile::Recognise(bytes)) {
        FromBytes(bytes);
        return FileType::Workbook;
    }
    return SpreadsheetFile::Read(*this, nativePath, bytes);
}

} // namespace sheet
