/*
 * Changes and reads the look of a workbook: its cells, rows, columns, merges and print settings.
 * Cell, row and column records hold an index into the shared table styles_, so a format change
 * copies an entry, alters the copy, interns it and stores the new index. The font, fill,
 * alignment, protection and number format setters hand a small change function to FormatSelection,
 * which runs FormatRange on each selected range; borders are first split into blocks. Getters go
 * back through FormatSRC, and some fill in palette colours or default fonts as they read. Rows,
 * columns and palette entries count from 1, and sheet 0 stands for the active sheet.
 */
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "platform/sheet/TextMetrics.h"
#include "platform/sheet/Workbook.h"

// Formats, palette, rows and columns, merges and page setup of the workbook.
namespace sheet {

namespace {

// Red sits in the lowest byte and blue in the highest: Rgb(255, 0, 0) is 255 and Rgb(0, 0, 255) is
// 0xFF0000.
constexpr int32_t Rgb(int r, int g, int b) {
    return r | (g << 8) | (b << 16);
}

} // namespace

// The position in the list is the palette index less one, so entries must keep their order. Some
// colours occur twice; blue, for example, is both entry 5 and entry 32.
std::array<int32_t, 56> Workbook::DefaultPalette() {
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

int32_t Workbook::PaletteEntry(int index) const {
    // The array is indexed straight after this test, so Fail is relied on not to return.
    if (index < 1 || index > 56)
        Fail(err::InvalidArgument);
    return palette_[index - 1];
}

void Workbook::SetPaletteEntry(int index, int32_t color) {
    // Negative colours are refused here because they stand for special values, which MakeColor
    // keeps out of the palette.
    if (index < 1 || index > 56 || color < 0 || color > 0xFFFFFF)
        Fail(err::InvalidArgument);
    palette_[index - 1] = color;
    // Formats refer to palette entries by index, so one new entry can recolour cells on any sheet
    // without a change to their styles.
    Touched(0, Range::All());
}

void Workbook::CopyPaletteFrom(const Workbook& other) {
    // Colours stored by index take on the other workbook's colours at once; those stored with
    // index 0 keep their own value.
    palette_ = other.palette_;
    Touched(0, Range::All());
}

// The lowest matching index wins, so blue gives 5 and not 32 in the default palette. 0 means that
// no entry has this colour.
int Workbook::PaletteIndexOf(int32_t color) const {
    for (int i = 0; i < 56; ++i)
        if (palette_[i] == color)
            return i + 1;
    return 0;
}

// A palette index takes precedence over the stored value, which may be out of date once the entry
// has been changed. Index 0 means that the value itself counts.
int32_t Workbook::Resolve(const Color& color) const {
    return color.paletteIndex ? palette_[color.paletteIndex - 1] : color.value;
}

Color Workbook::MakeColor(int32_t value) const {
    // Special values such as -256 are not colours of the palette and stay as given.
    return Color{value, uint8_t(value >= 0 ? PaletteIndexOf(value) : 0)};
}

// ---- applying formats ------------------------------------------------------------------------

void Workbook::FormatRange(int sheet, const Range& range, const std::function<void(CellFormat&)>& change) {
    Check(range);
    Worksheet& ws = SheetAt(sheet);
    // Maps each old style index to its new one, so a thousand cells of one style cost one call of
    // change and one Intern. It follows that change must depend on nothing but the format it is
    // given: it is not called once per cell.
    QHash<uint32_t, uint32_t> memo;
    auto patch = [&](uint32_t style) {
        auto it = memo.constFind(style);
        if (it != memo.constEnd())
            return *it;
        // The table entry is shared by everything that carries this index, so the change is made
        // on a copy.
        CellFormat f = styles_.At(style);
        change(f);
        const uint32_t n = styles_.Intern(f);
        memo.insert(style, n);
        return n;
    };
    // Patches the records the row already has within the columns of the range and creates none.
    auto patchCellsOfRow = [&](RowRec& row) {
        for (CellRec& c : row.cells)
            if (c.col >= range.col1 && c.col <= range.col2)
                c.style = patch(c.style);
    };
    if (range.IsWholeCols()) {
        // Rows with a format of their own would hide the new column format: give their cells one.
        for (int r = 1; r <= ws.RowCount(); ++r)
            if (ws.Rows()[r - 1].hasStyle)
                for (int c = range.col1; c <= range.col2; ++c)
                    ws.Touch(r, c);
        // The column style serves the cells that have no record; the loop after this one patches
        // those that do, since their own style would otherwise hide the new format.
        for (int c = range.col1; c <= range.col2; ++c)
            ws.ColAt(c).style = patch(ws.ColAt(c).style);
        for (RowRec& row : ws.Rows())
            patchCellsOfRow(row);
    } else if (range.IsWholeRows()) {
        // Columns with a look of their own. Once a row has a style, that style would hide theirs,
        // so the cells where the two cross need records.
        std::vector<int> styledCols;
        for (int c = 1; c <= kMaxCols; ++c)
            if (ws.ColAt(c).style != 0)
                styledCols.push_back(c);
        for (int r = range.row1; r <= range.row2; ++r) {
            RowRec& probe = ws.TouchRow(r);
            // This must come before the row gets its style. With a format on column C, formatting
            // row 5 first gives C5 a record, which is then patched on its own instead of falling
            // under the row's style.
            if (!probe.hasStyle)
                for (int c : styledCols)
                    ws.Touch(r, c);
            RowRec& row = ws.Rows()[r - 1];
            // A row without a style of its own starts from style 0, whatever number its style
            // field holds.
            row.style = patch(row.hasStyle ? row.style : 0);
            row.hasStyle = true;
            patchCellsOfRow(row);
        }
    } else {
        for (int r = range.row1; r <= range.row2; ++r)
            for (int c = range.col1; c <= range.col2; ++c) {
                // Empty cells get a record too, because a format on part of a row or column has
                // nowhere else to be kept.
                CellRec& rec = ws.Touch(r, c);
                rec.style = patch(rec.style);
            }
    }
    Touched(Resolve(sheet), range);
}

// Ranges are handled one after the other, so a cell lying in two of them is changed twice. A
// change function should therefore set values rather than toggle or add to them.
void Workbook::FormatSelection(const std::function<void(CellFormat&)>& change) {
    for (const Range& r : Selection())
        FormatRange(0, r, change);
}

// Gives the format as stored: the font name may be empty, its size 0, and colours may be out of
// date against the palette. FontSRC, BorderSRC and PatternSRC settle these on a copy.
const CellFormat& Workbook::FormatSRC(int sheet, int row, int col) const {
    Check(row, col);
    return styles_.At(SheetAt(sheet).StyleAt(row, col));
}

void Workbook::SetFont(const FontChange& ch) {
    // The palette search is done once here instead of once for each style that is patched.
    std::optional<Color> color;
    if (ch.color)
        color = MakeColor(*ch.color);
    // Fields left unset in the change keep what each cell had, so making a mixed selection bold
    // preserves its different fonts and sizes.
    FormatSelection([&](CellFormat& f) {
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
    });
}

// Turns plain arguments into a FontChange, where an empty name, size 0, a negative flag or colour
// -1 leaves that property as it is.
void Workbook::SetFont(const QString& name, int size, int bold, int italic, int underline, int strikeout,
                       int32_t color, int outline, int shadow) {
    FontChange ch;
    if (!name.isEmpty())
        ch.name = name;
    // Sizes are stored in twentieths. A positive size is in whole units, so 10 becomes 200; a
    // negative one is already in twentieths, so -210 becomes 210, which is 10.5.
    if (size > 0)
        ch.size20 = size * 20;
    else if (size < 0)
        ch.size20 = -size;
    // Three outcomes from one int: negative gives no value, 0 gives false and anything above gives
    // true.
    auto flag = [](int v) { return v < 0 ? std::optional<bool>() : std::optional<bool>(v != 0); };
    ch.bold = flag(bold);
    ch.italic = flag(italic);
    ch.underline = flag(underline);
    ch.strikeout = flag(strikeout);
    ch.outline = flag(outline);
    ch.shadow = flag(shadow);
    // Just -1 means "leave alone"; other negative values go on to MakeColor, which stores them as
    // given.
    if (color != -1)
        ch.color = color;
    SetFont(ch);
}

// Missing names and sizes are filled in on reading and not stored, so cells that name no font
// follow a later SetDefaultFont.
Font Workbook::FontSRC(int sheet, int row, int col) const {
    Font f = FormatSRC(sheet, row, col).font;
    if (f.name.isEmpty())
        f.name = defaultFontName_;
    if (f.size20 == 0)
        f.size20 = int16_t(defaultFontSize20_);
    // The value is brought up to date from the palette while the index stays, so a caller can
    // still tell which entry the colour came from.
    f.color = Color{Resolve(f.color), f.color.paletteIndex};
    return f;
}

Font Workbook::GetFont() const {
    return FontSRC(0, Row(), Col());
}

void Workbook::SetDefaultFont(const QString& name, int size20) {
    if (name.isEmpty() || size20 <= 0)
        Fail(err::InvalidArgument);
    defaultFontName_ = name;
    defaultFontSize20_ = size20;
    // Any cell without a font name or size of its own now looks different, on whichever sheet it
    // is.
    Touched(0, Range::All());
}

void Workbook::SetAlignment(int horizontal, int wrap, int vertical, int orientation) {
    // Negative means "leave as it is" for all four arguments. 0 is refused for the two alignments,
    // whereas for wrap it means off and for orientation it is a value to store.
    if (horizontal > 7 || vertical > 3 || (horizontal == 0) || vertical == 0)
        Fail(err::InvalidArgument);
    FormatSelection([&](CellFormat& f) {
        if (horizontal > 0)
            f.alignment.horizontal = int8_t(horizontal);
        if (wrap >= 0)
            f.alignment.wrap = wrap != 0;
        if (vertical > 0)
            f.alignment.vertical = int8_t(vertical);
        if (orientation >= 0)
            f.alignment.orientation = int16_t(orientation);
    });
}

Alignment Workbook::GetAlignment() const {
    return FormatSRC(0, Row(), Col()).alignment;
}

// Each selected range gets its own outline; ranges that adjoin are not joined into one frame.
void Workbook::SetBorders(const BorderChange& ch) {
    for (const Range& sel : Selection())
        SetRangeBorders(0, sel, ch);
}

void Workbook::SetRangeBorders(int sheet, const Range& sel, const BorderChange& ch) {
    const Color color = MakeColor(ch.color);
    // The range falls into at most nine blocks (first, middle, last rows x columns), each
    // taking the same borders, so whole rows and columns stay one step each.
    auto parts = [](int a, int b) {
        // Splits a..b into its first, middle and last part: 1..5 gives 1..1, 2..4 and 5..5, while
        // 1..2 gives two parts and 1..1 a single one.
        std::vector<std::pair<int, int>> p{{a, a}};
        if (b - a >= 2)
            p.push_back({a + 1, b - 1});
        if (b > a)
            p.push_back({b, b});
        return p;
    };
    for (auto [r1, r2] : parts(sel.row1, sel.row2))
        for (auto [c1, c2] : parts(sel.col1, sel.col2)) {
            // Starts from the settings meant for each cell; outline and inside settings then
            // replace them where they apply. A negative number means that the side is not to be
            // changed.
            int side[4] = {ch.left, ch.right, ch.top, ch.bottom};
            auto over = [](int& s, bool applies, int v) {
                if (applies && v >= 0)
                    s = v;
            };
            // In B2:D4 the block B3 has its left side on the edge of the range, so it takes
            // outline there, but insideVertical on its right. A range one column wide takes
            // outline on both sides.
            over(side[kLeft], c1 == sel.col1, ch.outline);
            over(side[kLeft], c1 > sel.col1, ch.insideVertical);
            over(side[kRight], c2 == sel.col2, ch.outline);
            over(side[kRight], c2 < sel.col2, ch.insideVertical);
            over(side[kTop], r1 == sel.row1, ch.outline);
            over(side[kTop], r1 > sel.row1, ch.insideHorizontal);
            over(side[kBottom], r2 == sel.row2, ch.outline);
            over(side[kBottom], r2 < sel.row2, ch.insideHorizontal);
            // Without this, FormatRange would create records for cells whose format does not
            // change.
            if (side[0] < 0 && side[1] < 0 && side[2] < 0 && side[3] < 0)
                continue;
            // Reading side inside the change function fits the memo of FormatRange, as the four
            // values are the same for the whole block.
            FormatRange(sheet, Range{r1, c1, r2, c2}, [&](CellFormat& f) {
                for (int i = 0; i < 4; ++i)
                    if (side[i] >= 0)
                        f.borders[i] = BorderSide{int8_t(side[i]), side[i] ? color : Color{}};
            });
        }
}

BorderSide Workbook::BorderSRC(int sheet, int row, int col, BorderIndex side) const {
    BorderSide b = FormatSRC(sheet, row, col).borders[side];
    b.color = Color{Resolve(b.color), b.color.paletteIndex};
    return b;
}

BorderSide Workbook::GetBorder(BorderIndex side) const {
    return BorderSRC(0, Row(), Col(), side);
}

void Workbook::SetPattern(int pattern, int32_t foreground, int32_t background) {
    if (pattern < 0 || pattern > 18)
        Fail(err::InvalidArgument);
    // Built once and given whole to each cell: unlike SetFont, this replaces pattern and both
    // colours together.
    const Fill fill{int8_t(pattern), MakeColor(foreground), MakeColor(background)};
    FormatSelection([&](CellFormat& f) { f.fill = fill; });
}

Fill Workbook::PatternSRC(int sheet, int row, int col) const {
    Fill f = FormatSRC(sheet, row, col).fill;
    f.foreground = Color{Resolve(f.foreground), f.foreground.paletteIndex};
    f.background = Color{Resolve(f.background), f.background.paletteIndex};
    return f;
}

Fill Workbook::GetPattern() const {
    return PatternSRC(0, Row(), Col());
}

void Workbook::SetProtection(bool locked, bool hidden) {
    FormatSelection([&](CellFormat& f) {
        f.locked = locked;
        f.hidden = hidden;
    });
}

void Workbook::GetProtection(bool& locked, bool& hidden) const {
    // Reads the cell at Row() and Col() alone, so a selection with mixed protection reports just
    // that cell's flags.
    const CellFormat& f = FormatSRC(0, Row(), Col());
    locked = f.locked;
    hidden = f.hidden;
}

bool Workbook::LockedSRC(int sheet, int row, int col) const {
    return FormatSRC(sheet, row, col).locked;
}

void Workbook::SetNumberFormat(const QString& code) {
    // Checked before interning, so that a code that fails the check does not enter the table.
    CheckNumberFormat(code);
    // Formats hold the index of the code and not its text, so one lookup serves the whole
    // selection.
    const uint16_t index = styles_.InternCode(code);
    FormatSelection([&](CellFormat& f) { f.numberFormat = index; });
}

QString Workbook::NumberFormatSRC(int sheet, int row, int col) const {
    return styles_.Code(FormatSRC(sheet, row, col).numberFormat);
}

QString Workbook::NumberFormat() const {
    return NumberFormatSRC(0, Row(), Col());
}

// ---- merges ----------------------------------------------------------------------------------

void Workbook::MergeCells(const Range& range, int sheet) {
    Check(range);
    auto& m = SheetAt(sheet).merges;
    // Merges that overlap the new one are dropped whole, not trimmed: with A1:B2 merged, merging
    // B2:C3 leaves just B2:C3. This keeps the new merge from overlapping another or being listed
    // twice.
    m.erase(std::remove_if(m.begin(), m.end(), [&](const Range& r) { return r.Intersects(range); }), m.end());
    // A single cell is not stored as a merge, so merging one cell inside a merged area simply
    // undoes that merge.
    if (range.row1 != range.row2 || range.col1 != range.col2)
        m.push_back(range);
    Touched(Resolve(sheet), range);
}

void Workbook::UnmergeCells(const Range& range, int sheet) {
    // A merge goes entirely even if the range covers just one of its cells.
    auto& m = SheetAt(sheet).merges;
    m.erase(std::remove_if(m.begin(), m.end(), [&](const Range& r) { return r.Intersects(range); }), m.end());
    Touched(Resolve(sheet), range);
}

// ---- rows and columns -------------------------------------------------------------------------

int Workbook::RowHeight(int row, int sheet) const {
    Check(row, 1);
    const RowRec* r = SheetAt(sheet).RowAt(row);
    // A negative height means that none was set, and a row may have no record at all; both read as
    // the standard height. A stored 0 is a real height and is returned as such.
    return r && r->height >= 0 ? r->height : kStandardRowHeight;
}

void Workbook::SetRowHeight(int row1, int row2, int twips, int sheet) {
    Check(Range{row1, 1, row2, 1});
    if (twips < 0 || twips > 8192)
        Fail(err::InvalidArgument);
    Worksheet& ws = SheetAt(sheet);
    // The loop below indexes the rows directly, so records down to row2 must exist first.
    ws.TouchRow(row2);
    for (int r = row1; r <= row2; ++r)
        ws.Rows()[r - 1].height = twips;
    Touched(Resolve(sheet), Range::Rows(row1, row2));
}

bool Workbook::RowHidden(int row, int sheet) const {
    Check(row, 1);
    const RowRec* r = SheetAt(sheet).RowAt(row);
    return r && r->hidden;
}

void Workbook::SetRowHidden(int row1, int row2, bool hidden, int sheet) {
    Check(Range{row1, 1, row2, 1});
    Worksheet& ws = SheetAt(sheet);
    // Hiding needs records down to row2. Showing does not: a row without a record already counts
    // as visible, so the loop stops at the last existing row rather than adding blank ones.
    if (hidden)
        ws.TouchRow(row2);
    for (int r = row1; r <= std::min(row2, ws.RowCount()); ++r)
        ws.Rows()[r - 1].hidden = hidden;
    Touched(Resolve(sheet), Range::Rows(row1, row2));
}

// Widths are kept in 1/256 of a character, the finer unit, so that both units read back what
// was written in them.
int Workbook::ColWidth(int col, int sheet) const {
    Check(1, col);
    const int w = SheetAt(sheet).ColAt(col).width;
    // The standard width is defined in twips and converted here; a negative stored width means
    // that none was set.
    return w >= 0 ? w : kStandardColWidth * 256 / kTwipsPerChar;
}

int Workbook::ColWidthTwips(int col, int sheet) const {
    return int(std::lround(ColWidth(col, sheet) * double(kTwipsPerChar) / 256.0));
}

void Workbook::SetColWidth(int col1, int col2, int width256, int sheet) {
    Check(Range{1, col1, 1, col2});
    // Up to 25,000 twips, the widest the callers set.
    if (width256 < 0 || width256 > 70000)
        Fail(err::InvalidArgument);
    Worksheet& ws = SheetAt(sheet);
    for (int c = col1; c <= col2; ++c)
        ws.ColAt(c).width = width256;
    Touched(Resolve(sheet), Range::Cols(col1, col2));
}

void Workbook::SetColWidthTwips(int col1, int col2, int twips, int sheet) {
    if (twips < 0)
        Fail(err::InvalidArgument);
    SetColWidth(col1, col2, int(std::lround(twips * 256.0 / kTwipsPerChar)), sheet);
}

bool Workbook::ColHidden(int col, int sheet) const {
    Check(1, col);
    return SheetAt(sheet).ColAt(col).hidden;
}

void Workbook::SetColHidden(int col1, int col2, bool hidden, int sheet) {
    Check(Range{1, col1, 1, col2});
    Worksheet& ws = SheetAt(sheet);
    for (int c = col1; c <= col2; ++c)
        ws.ColAt(c).hidden = hidden;
    Touched(Resolve(sheet), Range::Cols(col1, col2));
}

namespace {

// Room between a cell's text and the grid lines left and right of it, in twips.
constexpr int kTextPaddingWidth = 60;

} // namespace

TextMetrics& Workbook::Metrics() {
    // Created on first use and kept, so workbooks that never fit rows or columns do not pay for
    // it.
    if (!metrics_)
        metrics_ = std::make_unique<TextMetrics>();
    return *metrics_;
}

// Fits rows to the text found in the given columns. The corners may come in any order. Text in
// columns outside the range is ignored, even when it is taller.
void Workbook::SetRowHeightAuto(int row1, int col1, int row2, int col2, bool defaults, int sheet) {
    const Range range =
        Range{std::min(row1, row2), std::min(col1, col2), std::max(row1, row2), std::max(col1, col2)};
    Check(range);
    Worksheet& ws = SheetAt(sheet);
    TextMetrics& metrics = Metrics();
    // Long sheets repeat the same texts in the same look; each is laid out once.
    QHash<QString, int> fitted;
    // Rows beyond the last record hold no text, and stopping here avoids creating them.
    const int last = std::min(range.row2, ws.RowCount());
    for (int r = range.row1; r <= last; ++r) {
        RowRec& row = ws.Rows()[r - 1];
        // Stays -1 until a cell with text turns up, which separates a row with nothing to measure
        // from one with a height.
        int height = -1;
        for (const CellRec& c : row.cells) {
            if (c.col < range.col1 || c.col > range.col2 || !ws.HasContents(c))
                continue;
            const CellFormat& f = styles_.At(c.style);
            const QString text = TextSRC(sheet, r, c.col);
            if (text.isEmpty())
                continue;
            // A column narrower than the padding would give a zero or negative width, hence the
            // floor of 1.
            const int width = std::max(1, ColWidthTwips(c.col, sheet) - kTextPaddingWidth);
            // The font must be set before linesHeight, SurelyFits or Lines is called, as they
            // measure with the current font.
            metrics.SetFont(f.font.name.isEmpty() ? defaultFontName_ : f.font.name,
                            f.font.size20 ? f.font.size20 : defaultFontSize20_, f.font.bold, f.font.italic);
            const auto linesHeight = [&metrics](int lines) {
                return int(std::lround(lines * metrics.LineTwips())) + (metrics.Real() ? TextMetrics::kPadding : 0);
            };
            // Most cells hold one line that fits: told apart without laying the text out.
            if (!text.contains(u'\n') && (!f.alignment.wrap || metrics.SurelyFits(text, width))) {
                height = std::max(height, linesHeight(1));
                continue;
            }
            // The style index stands for the font. The width counts just for wrapped text, so
            // unwrapped texts share an entry across columns of different widths. The text comes
            // last, so a "|" within it cannot be mistaken for a separator.
            const QString key = QString::number(c.style) + QLatin1Char('|') +
                                QString::number(f.alignment.wrap ? width : 0) + QLatin1Char('|') + text;
            auto it = fitted.constFind(key);
            if (it == fitted.constEnd())
                it = fitted.insert(key, linesHeight(metrics.Lines(text, f.alignment.wrap, width)));
            height = std::max(height, *it);
        }
        // With defaults set, a row without text loses its stored height; otherwise it keeps it.
        if (height < 0 && !defaults)
            continue;
        // Fitting does not go below the standard height. A result at or under it is stored as -1,
        // so the row reads as standard again and an earlier, taller setting is dropped.
        row.height = height > kStandardRowHeight ? height : -1;
    }
    Touched(Resolve(sheet), Range::Rows(range.row1, range.row2));
}

void Workbook::SetColWidthAuto(int row1, int col1, int row2, int col2, int sheet) {
    const Range range =
        Range{std::min(row1, row2), std::min(col1, col2), std::max(row1, row2), std::max(col1, col2)};
    Check(range);
    Worksheet& ws = SheetAt(sheet);
    TextMetrics& metrics = Metrics();
    // Indexed by column number directly, which is why there is one element more than there are
    // columns; element 0 stays unused.
    std::vector<double> widest(kMaxCols + 1, 0.0);
    const int last = std::min(range.row2, ws.RowCount());
    for (int r = range.row1; r <= last; ++r)
        for (const CellRec& c : ws.Rows()[r - 1].cells) {
            if (c.col < range.col1 || c.col > range.col2 || !ws.HasContents(c))
                continue;
            const CellFormat& f = styles_.At(c.style);
            const QString text = TextSRC(sheet, r, c.col);
            if (text.isEmpty())
                continue;
            metrics.SetFont(f.font.name.isEmpty() ? defaultFontName_ : f.font.name,
                            f.font.size20 ? f.font.size20 : defaultFontSize20_, f.font.bold, f.font.italic);
            // Lines are measured one by one, since the column needs room for the longest and not
            // for their sum. Wrapping is ignored, so a wrapped text asks for its full unwrapped
            // width.
            for (const QString& line : text.split(u'\n'))
                widest[c.col] = std::max(widest[c.col], metrics.WidthTwips(line) + kTextPaddingWidth);
        }
    // Columns where no text was found keep their width. The others round up, so that the text is
    // not cut by a fraction, and stop at 255 characters, or 65280 units.
    for (int c = range.col1; c <= range.col2; ++c)
        if (widest[c] > 0)
            ws.ColAt(c).width = std::min(255 * 256, int(std::ceil(widest[c] * 256.0 / kTwipsPerChar)));
    Touched(Resolve(sheet), Range::Cols(range.col1, range.col2));
}

void Workbook::CopyColumnsFrom(const Workbook& src, int srcSheet, int col1, int col2, int sheet) {
    Check(Range{1, col1, 1, col2});
    const Worksheet& from = src.SheetAt(srcSheet);
    Worksheet& to = SheetAt(sheet);
    for (int c = col1; c <= col2; ++c) {
        // The column's style is not copied, because its index refers to the style table of the
        // other workbook. An unset width is copied as unset.
        to.ColAt(c).width = from.ColAt(c).width;
        to.ColAt(c).hidden = from.ColAt(c).hidden;
    }
    Touched(Resolve(sheet), Range::Cols(col1, col2));
}

// ---- page setup -------------------------------------------------------------------------------

namespace {

// A print area or print titles: references separated by "," or ";", each a cell, a range, whole
// rows ($1:$5) or whole columns ($A:$C), with an optional sheet prefix. Returns the text with ","
// between references, or nothing when a part is no reference.
std::optional<QString> NormalizedAreaList(const QString& text) {
    // Tests the form of a reference, not whether it exists: row numbers of up to five digits pass,
    // and the sheet name is not looked up. The anchors make the whole part match.
    static const QRegularExpression part(QStringLiteral(
        "^(?:(?:'[^']+'|[^'!:,;]+)!)?(?:\\$?[A-Za-z]{1,2}\\$?[0-9]{1,5}(?::\\$?[A-Za-z]{1,2}\\$?[0-9]{1,5})?"
        "|\\$?[0-9]{1,5}:\\$?[0-9]{1,5}|\\$?[A-Za-z]{1,2}:\\$?[A-Za-z]{1,2})$"));
    static const QRegularExpression separator(QStringLiteral("[;,]"));
    QStringList out;
    for (const QString& p : text.split(separator)) {
        const QString t = p.trimmed();
        // One bad part rejects the whole list. That includes an empty one, as in "A1,,B2" or after
        // a trailing separator.
        if (!part.match(t).hasMatch())
            return std::nullopt;
        out << t;
    }
    // For example "$A$1:$C$5; $1:$2" becomes "$A$1:$C$5,$1:$2".
    return out.join(u',');
}

} // namespace

void Workbook::SetPageSetup(const PageSetup& page, int sheet) {
    // The test is written as !(m >= 0) because a NaN fails every comparison: m < 0 would let it
    // through.
    for (double m : {page.leftMargin, page.rightMargin, page.topMargin, page.bottomMargin, page.headerMargin,
                     page.footerMargin})
        if (!(m >= 0) || m > 100)
            Fail(err::BadPageMargins);
    if (page.scale < 10 || page.scale > 400 || page.fitWidth < 0 || page.fitHeight < 0)
        Fail(err::InvalidArgument);
    // Areas are rewritten in a copy that is stored at the end, so a failed check leaves the
    // sheet's page setup as it was.
    PageSetup p = page;
    // An empty text means that no area is set. It has to skip the check, which would reject it as
    // an empty part.
    for (QString* area : {&p.printArea, &p.printTitles})
        if (!area->isEmpty()) {
            auto n = NormalizedAreaList(*area);
            if (!n)
                Fail(err::InvalidPrintArea);
            *area = *n;
        }
    SheetAt(sheet).page = p;
    Dirty();
}

void Workbook::SetPrintArea(const QString& area, int sheet) {
    // Reads the current setup, changes one field and stores it all again, so the area gets the
    // same checks and rewriting as in SetPageSetup.
    PageSetup p = Page(sheet);
    p.printArea = area;
    SetPageSetup(p, sheet);
}

void Workbook::SetPrintTitles(const QString& titles, int sheet) {
    PageSetup p = Page(sheet);
    p.printTitles = titles;
    SetPageSetup(p, sheet);
}

void Workbook::AddRowPageBreak(int row, int sheet) {
    Check(row, 1);
    SheetAt(sheet).rowBreaks.insert(row);
    Dirty();
}

void Workbook::AddColPageBreak(int col, int sheet) {
    Check(1, col);
    SheetAt(sheet).colBreaks.insert(col);
    Dirty();
}

void Workbook::RemoveRowPageBreak(int row, int sheet) {
    // The number is a key to erase by and is not range-checked, unlike when a break is added.
    SheetAt(sheet).rowBreaks.erase(row);
    Dirty();
}

void Workbook::RemoveColPageBreak(int col, int sheet) {
    SheetAt(sheet).colBreaks.erase(col);
    Dirty();
}

void Workbook::ClearPageBreaks(int sheet) {
    SheetAt(sheet).rowBreaks.clear();
    SheetAt(sheet).colBreaks.clear();
    Dirty();
}

} // namespace sheet
