#include <QBuffer>
#include <QDataStream>
#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "platform/sheet/Parallel.h"
#include "platform/sheet/WorkbookFileImpl.h"
#include "platform/sheet/formula/Formula.h"

// The cells of a sheet are the bulk of a file: they go as one block, written and read without
// the per-value cost of a stream. Big-endian like the rest; texts once each, in UTF-8, in a
// table that the cells address.
namespace sheet::WorkbookFileParts {

namespace {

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
                // A copy sharing its compiled formula at an offset has a text of its own.
                const formula::Formula* compiled = f->offset.IsZero() ? f->compiled.get() : nullptr;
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

} // namespace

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
                const formula::Formula* compiled = f->offset.IsZero() ? f->compiled.get() : nullptr;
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

} // namespace sheet::WorkbookFileParts
