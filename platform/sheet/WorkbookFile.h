#pragma once
#include <QByteArray>
#include <functional>

// The workbook's own file type, the one stored in quotations, templates and scratch files.
//
// Layout (all integers big-endian):
//   8 bytes   magic "ZX6WBK\r\n" (the line end catches text-mode damage)
//   uint32    format version (kVersion)
//   uint32    flags: bit 0 set when the cached results of every formula were up to date at the
//             save, so that a load recalculates only the volatile formulas
//   uint64    payload length in bytes
//   uint32    CRC-32 (ISO 3309) of the payload
//   payload   a QDataStream (Qt 6.4 serialisation) of:
//     workbook  active sheet, sheet tabs, default font, palette (56), recalculation and
//               iteration settings, edit permissions, next sheet and object identifiers
//     styles    number-format codes; formats (font, fill, four borders, alignment, protection,
//               number format index), colours as value + palette index
//     names     count, then name, definition text, host sheet identifier
//     sheets    count, then per sheet: identifier, name, extents, protection, view (active cell,
//               selection, top-left, frozen panes, grid lines, zoom, headings and their sizes),
//               page setup, page breaks, merges, heading texts, drawing objects (id, type,
//               name, anchor cells and offsets, fill, line, flags, text, items, value, linked
//               cell, source range, picture bytes), the 256 columns (width, style,
//               hidden), then the cells block as one byte array:
//     cells     uint32 count of texts, each uint32 length + UTF-8 bytes (every distinct text and
//               formula text once); then each used row: int32 number, int32 height, uint32
//               style, uint8 flags (1 own style, 2 hidden), uint16 cell count, and per cell:
//               uint16 column, uint8 flags (1 formula), uint32 style, [uint32 formula text],
//               uint8 kind, then the float64 number or the uint32 text; ended by row 0
//   Formulas are stored as canonical texts and compiled again once every sheet is known.
// Version 1 is the only version; a reader refuses any other and any damage.
namespace sheet {

class Workbook;

class WorkbookFile {
public:
    static constexpr quint32 kVersion = 1;
    static constexpr quint32 kResultsCurrent = 1;

    static QByteArray Save(const Workbook& book);
    // Replaces the whole content of `book`; raises DamagedFile (and leaves `book` unchanged) when
    // the bytes are no workbook of this type.
    static void Load(Workbook& book, const QByteArray& bytes);
    // The same, `beforeCalculation` given the loaded content before its formulas are registered
    // for recalculation: the names it defines there are registered once with the formulas, not
    // once at the load and again at each definition. The stored results then count as stale: the
    // whole content is recalculated at the load when it recalculates automatically, else on its
    // next recalculation. A throw from `beforeCalculation` leaves `book` unchanged.
    static void Load(Workbook& book, const QByteArray& bytes, const std::function<void(Workbook&)>& beforeCalculation);
    // True when the bytes start like a file of this type.
    static bool Recognise(const QByteArray& bytes);
};

} // namespace sheet
