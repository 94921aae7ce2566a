/*
 * Changes and reads the look of cells, which is held as style numbers pointing into the workbook's
 * shared style table. A setter for cells describes its change as a function on one CellFormat, and
 * FormatRange turns each old style number into a new one and stores it in the cell, row or column
 * records. Reading goes the other way through FormatSRC, and the font, border and pattern getters
 * then resolve palette references and font defaults. Because those are resolved only on reading, a
 * new palette colour or default font shows in existing cells without their styles being rewritten.
 */
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/sheet/TextMetrics.h"
#include "platform/sheet/Workbook.h"

// Formats, palette, rows and columns, merges and page setup of the workbook.
namespace sheet {

namespace {

// Red is the lowest byte: Rgb(255, 128, 128) is 255 + 32768 + 8388608 = 8421631.
constexpr int32_t Rgb(int r, int g, int b) {
    return r | (g << 8) | (b << 16);
}

// The description of a font or alignment change, written into one buffer kept from call to call:
// the table of formats keeps a copy of it only when the change is new to it, so the same change
// given again makes no text.
QByteArray& ChangeKey(const void* fields, qsizetype size, qsizetype more = 0) {
    // The reference returned is to this one buffer, so a key is good only until the next ChangeKey
    // on the same thread.
    static thread_local QByteArray key;
    // The `more` bytes at the end are not set here; the caller must write every one of them, or
    // equal changes could get different keys.
    key.resize(size + more);
    std::memcpy(key.data(), fields, size_t(size));
    return key;
}

} // namespace

// Entry 1 is the first element. Some colours occur twice: pure blue is both entry 5 and entry 32,
// and PaletteIndexOf answers with the lower one.
std::array<int32_t, 56> WorkbookFormats::DefaultPalette() {
    return {
        Rgb(0, 0, 0),       Rgb(255, 255, 255), Rgb(255, 0, 0),     Rgb(0, 255, 0),     Rgb(0, 0, 255),
        Rgb(255, 255, 0),   Rgb(255, 0, 255),   Rgb(0, 255, 255),   Rgb(128, 0, 0),     Rgb(0, 128, 0),
        Rgb(0, 0, 128),     Rgb(128, 128, 0),   Rgb(128, 0, 128),   Rgb(0, 128, 128),   Rgb(192, 192, 192),
        Rgb(128, 128, 128), Rgb(153, 153, 255), Rgb(153, 51, 102),  Rgb(255, 255, 204), Rgb(204, 255, 255),
        Rgb(102, 0, 102),   Rgb(255, 128, 128), Rgb(0, 102, 204),   Rgb(204, 204, 255), Rgb(0, 0, 128),
        Rgb(255, 0, 255),   Rgb(255, 255, 0),   Rgb(0, 255, 255),   Rgb(128, 0, 128),   Rgb(128, 0, 0),
        Rgb(0, 128, 128),   Rgb(0, 0, 255),     Rgb(0, 204, 255),   Rgb(204, 255, 255), Rgb(204, 255, 204),
        Rgb(255, 255, 153), Rgb(153, 204, 255), Rgb(255, 153, 204), Rgb(204, 153, 255), Rgb(255, 204, 153),
        Rgb(51, 102, 255),  Rgb(51, 204, 204),  Rgb(153, 204, 0),   Rgb(255, 204, 0),   Rgb(255, 153, 0),
        Rgb(255, 102, 0),   Rgb(102, 102, 153), Rgb(150, 150, 150), Rgb(0, 51, 102),    Rgb(51, 153, 102),
        Rgb(0, 51, 0),      Rgb(51, 51, 0),     Rgb(153, 51, 0),    Rgb(153, 51, 102),  Rgb(51, 51, 153),
        Rgb(51, 51, 51)};
}

int32_t WorkbookFormats::PaletteEntry(int index) const {
    if (index < 1 || index > 56)
        Fail(err::InvalidArgument);
    return wb().palette_[index - 1];
}

void WorkbookFormats::SetPaletteEntry(int index, int32_t color) {
    if (index < 1 || index > 56 || color < 0 || color > 0xFFFFFF)
        Fail(err::InvalidArgument);
    // Cells that refer to this entry take the new colour, as they keep its index and Resolve looks
    // the colour up each time.
    wb().palette_[index - 1] = color;
    wb().Touched(0, Range::All());
}

void WorkbookFormats::CopyPaletteFrom(const Workbook& other) {
    wb().palette_ = other.palette_;
    wb().Touched(0, Range::All());
}

int WorkbookFormats::PaletteIndexOf(int32_t color) const {
    for (int i = 0; i < 56; ++i)
        if (wb().palette_[i] == color)
            return i + 1;
    return 0;
}

int32_t WorkbookFormats::Resolve(const Color& color) const {
    // With an index set, the stored value is ignored and the palette decides; index 0 means the
    // value itself is the colour.
    return color.paletteIndex ? wb().palette_[color.paletteIndex - 1] : color.value;
}

// With the default palette, 255 (red) is stored with index 3 and will follow later changes of
// entry 3. A colour that no entry equals gets index 0 and stays exact.
Color WorkbookFormats::MakeColor(int32_t value) const {
    // Special values such as -256 are not colours of the palette and stay as given.
    return Color{value, uint8_t(value >= 0 ? PaletteIndexOf(value) : 0)};
}

// ---- applying formats ------------------------------------------------------------------------

void WorkbookFormats::FormatRange(int sheet, const Range& range,
                                  const std::function<void(CellFormat&)>& change, const QByteArray* key) {
    // `change` runs once for a style rather than once for a cell, and its result is given to other
    // cells of that style. It must therefore depend on nothing but the format passed in, and
    // `key`, when given, must cover everything that affects its result.
    wb().Check(range);
    Worksheet& ws = wb().SheetAt(sheet);
    StyleTable& styles = wb().styles_;
    QHash<uint32_t, uint32_t> memo;
    // A range of many cells meets the few styles of its columns again and again: those the table
    // held when the range began are found by their number (the style patched, plus one; 0 when
    // not met yet) rather than hashed.
    std::vector<uint32_t> seen;
    // Counted in double, since the cells of a very large range may not fit an int.
    const double cells = (double(range.row2) - range.row1 + 1) * (double(range.col2) - range.col1 + 1);
    // Clearing an entry for every style pays off only when the range is large beside the table: 16
    // x 16 = 256 cells allow up to 1024 styles. Styles added during the call have numbers beyond
    // `seen` and go through `memo`.
    if (cells >= 256 && double(styles.Count()) <= 4 * cells)
        seen.assign(styles.Count(), 0);
    const uint32_t number = key ? styles.ChangeNumber(*key) : 0;
    // What a style becomes is looked up here first, then among the table's remembered changes,
    // and only then made.
    auto patchStyle = [&](uint32_t style) {
        if (style < seen.size()) {
            if (seen[style] != 0)
                return seen[style] - 1;
        } else if (auto it = memo.constFind(style); it != memo.constEnd()) {
            return *it;
        }
        uint32_t n = 0;
        if (const uint32_t* known = key ? styles.Derived(style, number) : nullptr) {
            n = *known;
        } else {
            // A copy is changed, because the format in the table belongs to every cell with that
            // style number.
            CellFormat f = styles.At(style);
            change(f);
            n = styles.Intern(f);
            if (key)
                styles.KeepDerived(style, number, n);
        }
        if (style < seen.size())
            seen[style] = n + 1;
        else
            memo.insert(style, n);
        return n;
    };
    // Neighbouring cells mostly share a style: the last one patched is asked first.
    uint32_t lastIn = 0, lastOut = 0;
    // Needed because 0 is itself a valid style, so the starting value of lastIn could be mistaken
    // for a style already patched.
    bool hasLast = false;
    auto patch = [&](uint32_t style) {
        if (hasLast && style == lastIn)
            return lastOut;
        lastIn = style;
        hasLast = true;
        lastOut = patchStyle(style);
        return lastOut;
    };
    // A row's records are in column order: only those of the range's columns are visited.
    auto patchCellsOfRow = [&](RowRec& row) {
        auto c = std::lower_bound(row.cells.begin(), row.cells.end(), range.col1,
                                  [](const CellRec& rec, int col) { return int(rec.col) < col; });
        for (; c != row.cells.end() && c->col <= range.col2; ++c)
            c->style = patch(c->style);
    };
    if (range.IsWholeCols()) {
        // Rows with a format of their own would hide the new column format: give their cells one.
        for (int r = 1; r <= ws.RowCount(); ++r)
            if (ws.RowRef(r).hasStyle)
                for (int c = range.col1; c <= range.col2; ++c)
                    ws.Touch(r, c);
        // The columns' own style serves the cells without a record, so these need no records made
        // for them.
        for (int c = range.col1; c <= range.col2; ++c)
            ws.ColAt(c).style = patch(ws.ColAt(c).style);
        // This comes after the loop that makes cells in the styled rows, so that those new records
        // are patched with the older ones.
        for (RowRec& row : ws.Rows())
            patchCellsOfRow(row);
    } else if (range.IsWholeRows()) {
        // A row's style hides its columns' styles. Where a row without a style crosses a formatted
        // column, the cell needs a record of its own, or the column's format would be lost there.
        // If the row already had a style, the column's was hidden before and nothing needs
        // keeping.
        std::vector<uint16_t> styledCols;
        for (int c = 1; c <= kMaxCols; ++c)
            if (ws.ColAt(c).style != 0)
                styledCols.push_back(uint16_t(c));
        for (int r = range.row1; r <= range.row2; ++r) {
            RowRec& probe = ws.TouchRow(r);
            // The records of the formatted columns, made in one pass over the row.
            if (!probe.hasStyle)
                ws.TouchRun(r, styledCols.data(), styledCols.size(), [](CellRec&, size_t) {});
            RowRec& row = ws.RowRef(r);
            // A row with no style of its own starts from style 0; the formatted columns were dealt
            // with by the records above.
            row.style = patch(row.hasStyle ? row.style : 0);
            row.hasStyle = true;
            patchCellsOfRow(row);
        }
    } else {
        // Each row's records of the range made and given their formats in one pass, as one by one
        // they would be: a record the row lacks takes the style the cell showed (its row's, else
        // its column's) before the change. The row's records are laid once into a vector of the
        // size they come to, rather than gathered apart and inserted into the row.
        const auto n = size_t(range.col2 - range.col1 + 1);
        std::vector<CellRec> laid;
        for (int r = range.row1; r <= range.row2; ++r) {
            RowRec& row = ws.TouchRow(r);
            std::vector<CellRec>& cells = row.cells;
            const auto lower = [&](int col) {
                return std::lower_bound(cells.begin(), cells.end(), col,
                                        [](const CellRec& rec, int c) { return int(rec.col) < c; });
            };
            const auto first = lower(range.col1);
            const auto last = lower(range.col2 + 1);
            // Columns are unique within a row, so a count of `n` means that every cell of the
            // range has a record, and the styles can be changed in place.
            if (size_t(last - first) == n) {
                for (auto c = first; c != last; ++c)
                    c->style = patch(c->style);
                continue;
            }
            laid.clear();
            // For records at columns 2, 4 and 9 and a range of columns 3 to 5, one record is
            // already inside, so the row comes to 3 - 1 + 3 = 5 records: 2, 3, 4, 5 and 9.
            laid.reserve(cells.size() - size_t(last - first) + n);
            laid.insert(laid.end(), cells.begin(), first);
            auto held = first;
            // `held` moves on only when its column is reached, so existing records keep their
            // contents and the gaps between them are filled in column order, which the binary
            // searches rely on.
            for (int c = range.col1; c <= range.col2; ++c) {
                if (held != last && held->col == c) {
                    laid.push_back(*held++);
                } else {
                    CellRec rec;
                    rec.col = uint16_t(c);
                    rec.style = row.hasStyle ? row.style : ws.ColAt(c).style;
                    laid.push_back(rec);
                }
                laid.back().style = patch(laid.back().style);
            }
            laid.insert(laid.end(), last, cells.end());
            // After the swap `laid` holds the row's old storage, which the next row can reuse.
            cells.swap(laid);
        }
    }
    wb().Touched(wb().Resolve(sheet), range);
}

// A cell lying in two overlapping ranges of the selection is changed twice, so `change` should set
// fields to given values and not toggle or add to them.
void WorkbookFormats::FormatSelection(const std::function<void(CellFormat&)>& change, const QByteArray* key) {
    for (const Range& r : wb().Selections().Selection())
        FormatRange(0, r, change, key);
}

const CellFormat& WorkbookFormats::FormatSRC(int sheet, int row, int col) const {
    wb().Check(row, col);
    return wb().styles_.At(wb().SheetAt(sheet).StyleAt(row, col));
}

void WorkbookFormats::SetFont(const FontChange& ch) {
    std::optional<Color> color;
    if (ch.color)
        color = MakeColor(*ch.color);
    // The change as it applies to a format, the colour as the cells take it: its fields as they
    // lie in memory, then the name's characters.
    const std::optional<bool>* flags[] = {&ch.bold,      &ch.italic,  &ch.underline,
                                          &ch.strikeout, &ch.outline, &ch.shadow};
    // The leading letter keeps font keys apart from those of SetAlignment. Slots 1 to 6 are the
    // flags, 7 the size, 8 and 9 the colour, with -1 for a field not given. A palette index is
    // never negative, so -1 in slot 9 means no colour even if a colour's value is -1.
    int32_t fields[10] = {'F'};
    for (size_t i = 0; i < std::size(flags); ++i)
        fields[1 + i] = !*flags[i] ? -1 : **flags[i] ? 1 : 0;
    fields[7] = ch.size20 ? *ch.size20 : -1;
    fields[8] = color ? color->value : -1;
    fields[9] = color ? color->paletteIndex : -1;
    const qsizetype nameBytes = ch.name ? ch.name->size() * qsizetype(sizeof(char16_t)) : 0;
    // The name "Arial" makes 40 + 1 + 10 = 51 bytes: ten 4-byte fields, the mark and five 2-byte
    // characters.
    QByteArray& key = ChangeKey(fields, qsizetype(sizeof fields), 1 + nameBytes);
    // The mark tells an empty name, which sets the default font, from no name, which keeps the
    // cell's.
    char* tail = key.data() + sizeof fields;
    *tail = ch.name ? '=' : '-';
    if (ch.name)
        std::memcpy(tail + 1, ch.name->utf16(), size_t(nameBytes));
    // Each field tested here has its place in the key. A field added to one must be added to the
    // other, or a remembered style would be reused for a different change.
    FormatSelection(
        [&](CellFormat& f) {
            Font& ft = f.font;
            if (ch.name)
                ft.name = *ch.name;
            if (ch.size20)
                ft.size20 = int16_t(*ch.size20);
            if (ch.bold)
                ft.bold = *ch.bold;
            if (ch.italic)
                ft.italic = *ch.italic;
            if (ch.underline)
                ft.underline = *ch.underline;
            if (ch.strikeout)
                ft.strikeout = *ch.strikeout;
            if (ch.outline)
                ft.outline = *ch.outline;
            if (ch.shadow)
                ft.shadow = *ch.shadow;
            if (color)
                ft.color = *color;
        },
        &key);
}

void WorkbookFormats::SetFont(const QString& name, int size, int bold, int italic, int underline,
                              int strikeout, int32_t color, int outline, int shadow) {
    FontChange ch;
    if (!name.isEmpty())
        ch.name = name;
    // 10 becomes 200 twentieths, -210 becomes 210 (10.5 points), and 0 leaves size20 empty so that
    // each cell keeps its size.
    if (size > 0)
        ch.size20 = size * 20;
    else if (size < 0)
        ch.size20 = -size;
    auto flag = [](int v) { return v < 0 ? std::optional<bool>() : std::optional<bool>(v != 0); };
    ch.bold = flag(bold);
    ch.italic = flag(italic);
    ch.underline = flag(underline);
    ch.strikeout = flag(strikeout);
    ch.outline = flag(outline);
    ch.shadow = flag(shadow);
    // Only -1 means keep; other negative values, such as -256, go on to MakeColor as special
    // values.
    if (color != -1)
        ch.color = color;
    SetFont(ch);
}

Font WorkbookFormats::FontSRC(int sheet, int row, int col) const {
    Font f = FormatSRC(sheet, row, col).font;
    // An empty name or a size of 0 in a stored format stands for the workbook's default, filled in
    // here on the copy.
    if (f.name.isEmpty())
        f.name = wb().defaultFontName_;
    if (f.size20 == 0)
        f.size20 = int16_t(wb().defaultFontSize20_);
    // The value becomes the colour now shown, while the index still tells which palette entry it
    // came from.
    f.color = Color{Resolve(f.color), f.color.paletteIndex};
    return f;
}

Font WorkbookFormats::GetFont() const {
    return FontSRC(0, wb().Row(), wb().Col());
}

void WorkbookFormats::SetDefaultFont(const QString& name, int size20) {
    // Empty and 0 are what cells use to ask for the default, so the default itself may be neither.
    if (name.isEmpty() || size20 <= 0)
        Fail(err::InvalidArgument);
    wb().defaultFontName_ = name;
    wb().defaultFontSize20_ = size20;
    wb().Touched(0, Range::All());
}

void WorkbookFormats::SetAlignment(int horizontal, int wrap, int vertical, int orientation) {
    // A negative value keeps what the cell has, and 0 is refused for both directions, so the
    // values that set something are 1 to 7 across and 1 to 3 down.
    if (horizontal > 7 || vertical > 3 || (horizontal == 0) || vertical == 0)
        Fail(err::InvalidArgument);
    const int32_t fields[] = {'A', horizontal, wrap, vertical, orientation};
    const QByteArray& key = ChangeKey(fields, qsizetype(sizeof fields));
    FormatSelection(
        [&](CellFormat& f) {
            if (horizontal > 0)
                f.alignment.horizontal = int8_t(horizontal);
            if (wrap >= 0)
                f.alignment.wrap = wrap != 0;
            if (vertical > 0)
                f.alignment.vertical = int8_t(vertical);
            if (orientation >= 0)
                f.alignment.orientation = int16_t(orientation);
        },
        &key);
}

Alignment WorkbookFormats::GetAlignment() const {
    return FormatSRC(0, wb().Row(), wb().Col()).alignment;
}

void WorkbookFormats::SetBorders(const BorderChange& ch) {
    for (const Range& sel : wb().Selections().Selection())
        SetRangeBorders(0, sel, ch);
}

void WorkbookFormats::SetRangeBorders(int sheet, const Range& sel, const BorderChange& ch) {
    const Color color = MakeColor(ch.color);
    // The range falls into at most nine blocks (first, middle, last rows x columns), each
    // taking the same borders, so whole rows and columns stay one step each.
    auto parts = [](int a, int b) {
        // Rows 2 to 6 give 2-2, 3-5 and 6-6; rows 2 to 3 give two parts and a single row gives
        // one, so no cell falls into two blocks.
        std::vector<std::pair<int, int>> p{{a, a}};
        if (b - a >= 2)
            p.push_back({a + 1, b - 1});
        if (b > a)
            p.push_back({b, b});
        return p;
    };
    for (auto [r1, r2] : parts(sel.row1, sel.row2))
        for (auto [c1, c2] : parts(sel.col1, sel.col2)) {
            // The per-cell sides come first and are then overridden by the outline on the range's
            // edge or by the inside lines elsewhere. With left 1, outline 2 and no inside lines,
            // the first column gets a left border of 2 and the other columns 1.
            int side[4] = {ch.left, ch.right, ch.top, ch.bottom};
            auto over = [](int& s, bool applies, int v) {
                if (applies && v >= 0)
                    s = v;
            };
            over(side[kLeft], c1 == sel.col1, ch.outline);
            over(side[kLeft], c1 > sel.col1, ch.insideVertical);
            over(side[kRight], c2 == sel.col2, ch.outline);
            over(side[kRight], c2 < sel.col2, ch.insideVertical);
            over(side[kTop], r1 == sel.row1, ch.outline);
            over(side[kTop], r1 > sel.row1, ch.insideHorizontal);
            over(side[kBottom], r2 == sel.row2, ch.outline);
            over(side[kBottom], r2 < sel.row2, ch.insideHorizontal);
            // Nothing is asked of this block, so no records are made for its cells.
            if (side[0] < 0 && side[1] < 0 && side[2] < 0 && side[3] < 0)
                continue;
            FormatRange(sheet, Range{r1, c1, r2, c2}, [&](CellFormat& f) {
                // A negative side keeps the cell's border. Style 0 removes it and drops the colour
                // too, so that cells without a border do not differ in style by a colour nobody
                // sees.
                for (int i = 0; i < 4; ++i)
                    if (side[i] >= 0)
                        f.borders[i] = BorderSide{int8_t(side[i]), side[i] ? color : Color{}};
            });
        }
}

// Only the cell's own format is read; a line drawn by the neighbouring cell on the shared edge
// does not appear here.
BorderSide WorkbookFormats::BorderSRC(int sheet, int row, int col, BorderIndex side) const {
    BorderSide b = FormatSRC(sheet, row, col).borders[side];
    b.color = Color{Resolve(b.color), b.color.paletteIndex};
    return b;
}

BorderSide WorkbookFormats::GetBorder(BorderIndex side) const {
    return BorderSRC(0, wb().Row(), wb().Col(), side);
}

void WorkbookFormats::SetPattern(int pattern, int32_t foreground, int32_t background) {
    if (pattern < 0 || pattern > 18)
        Fail(err::InvalidArgument);
    const Fill fill{int8_t(pattern), MakeColor(foreground), MakeColor(background)};
    // The whole fill is replaced, so unlike fonts and borders no part of it can be kept.
    FormatSelection([&](CellFormat& f) { f.fill = fill; });
}

Fill WorkbookFormats::PatternSRC(int sheet, int row, int col) const {
    Fill f = FormatSRC(sheet, row, col).fill;
    f.foreground = Color{Resolve(f.foreground), f.foreground.paletteIndex};
    f.background = Color{Resolve(f.background), f.background.paletteIndex};
    return f;
}

Fill WorkbookFormats::GetPattern() const {
    return PatternSRC(0, wb().Row(), wb().Col());
}

void WorkbookFormats::SetProtection(bool locked, bool hidden) {
    // Both flags are written together; to change one, read the other first with GetProtection.
    FormatSelection([&](CellFormat& f) {
        f.locked = locked;
        f.hidden = hidden;
    });
}

void WorkbookFormats::GetProtection(bool& locked, bool& hidden) const {
    const CellFormat& f = FormatSRC(0, wb().Row(), wb().Col());
    locked = f.locked;
    hidden = f.hidden;
}

bool WorkbookFormats::LockedSRC(int sheet, int row, int col) const {
    return FormatSRC(sheet, row, col).locked;
}

void WorkbookFormats::SetNumberFormat(const QString& code) {
    // The check comes before InternCode, so a code it rejects never enters the table of codes.
    CheckNumberFormat(code);
    const uint16_t index = wb().styles_.InternCode(code);
    FormatSelection([&](CellFormat& f) { f.numberFormat = index; });
}

QString WorkbookFormats::NumberFormatSRC(int sheet, int row, int col) const {
    return wb().styles_.Code(FormatSRC(sheet, row, col).numberFormat);
}

QString WorkbookFormats::NumberFormat() const {
    return NumberFormatSRC(0, wb().Row(), wb().Col());
}

// Only a reference is kept, so the workbook must outlive this object.
WorkbookFormats::WorkbookFormats(Workbook& book) : wb_(book) {}

// The answer is that of the active cell alone, even when the other selected cells differ; the
// three getters below work the same way.
bool WorkbookFormats::SelectionBold() const {
    return GetFont().bold;
}
bool WorkbookFormats::SelectionItalic() const {
    return GetFont().italic;
}
bool WorkbookFormats::SelectionUnderline() const {
    return GetFont().underline;
}
int32_t WorkbookFormats::SelectionFontColor() const {
    // GetFont has already resolved the palette, so this is the colour shown and not the value
    // first stored.
    return GetFont().color.value;
}
void WorkbookFormats::FormatCurrency() {
    SetNumberFormat(CurrencyFormatCode());
}
void WorkbookFormats::FormatPercent() {
    SetNumberFormat(PercentFormatCode());
}
void WorkbookFormats::FormatComma() {
    SetNumberFormat(CommaFormatCode());
}
void WorkbookFormats::FormatDate() {
    SetNumberFormat(DateFormatCode());
}
void WorkbookFormats::FormatFraction() {
    SetNumberFormat(FractionFormatCode());
}
QString WorkbookFormats::DefaultFontName() const {
    return wb().defaultFontName_;
}
int WorkbookFormats::DefaultFontSize20() const {
    return wb().defaultFontSize20_;
}
} // namespace sheet
