#pragma once
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/sheet/CellFormat.h"
#include "platform/sheet/DrawingObject.h"
#include "platform/sheet/SheetTypes.h"
#include "platform/sheet/Worksheet.h"
#include "platform/sheet/formula/Formula.h"
#include "platform/sheet/formula/RecalcManager.h"

// The look of the cells of a workbook: fonts, alignment, borders, patterns, cell protection flags
// and number formats of ranges and of the selection, the default font and the colour palette.
namespace sheet {

// A partial change of the font: fields left empty keep what each cell has.
struct FontChange {
    std::optional<QString> name;
    std::optional<int> size20; // twentieths of a point
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<bool> strikeout;
    std::optional<int32_t> color;
    std::optional<bool> outline;
    std::optional<bool> shadow;
};

// Border styles per side; -1 keeps what each cell has. `outline` draws around the whole range,
// `insideVertical`/`insideHorizontal` between its cells, `left`..`bottom` on every cell.
struct BorderChange {
    int outline = -1;
    int left = -1;
    int right = -1;
    int top = -1;
    int bottom = -1;
    int insideVertical = -1;
    int insideHorizontal = -1;
    int32_t color = 0;
};

class Workbook;

class WorkbookFormats {
public:
    explicit WorkbookFormats(Workbook& book);
    WorkbookFormats(const WorkbookFormats&) = delete;
    WorkbookFormats& operator=(const WorkbookFormats&) = delete;

    // The format a cell shows, with its own palette references; colours resolve through Resolve().
    const CellFormat& FormatSRC(int sheet, int row, int col) const;
    // Applies `change` to every cell of the range; whole rows and whole columns are one step.
    // `key`, when given, describes the change (the same text for the same change): the formats it
    // makes are then remembered from one call to the next.
    void FormatRange(int sheet, const Range& range, const std::function<void(CellFormat&)>& change,
                     const QByteArray* key = nullptr);
    void FormatSelection(const std::function<void(CellFormat&)>& change, const QByteArray* key = nullptr);
    int32_t Resolve(const Color& color) const;
    // A colour as a cell stores it: the palette entry it equals, or exact.
    Color MakeColor(int32_t value) const;

    void SetFont(const FontChange& change);
    // The callers' form: size in points, or negated in twentieths, 0 keeps; "" keeps the name;
    // -1 keeps a flag or the colour.
    void SetFont(const QString& name, int size, int bold, int italic, int underline, int strikeout,
                 int32_t color, int outline, int shadow);
    // Font of the active cell with defaults resolved; size in twentieths.
    Font GetFont() const;
    Font FontSRC(int sheet, int row, int col) const;
    bool SelectionBold() const;
    bool SelectionItalic() const;
    bool SelectionUnderline() const;
    int32_t SelectionFontColor() const;

    // -1 keeps any of the four.
    void SetAlignment(int horizontal, int wrap, int vertical, int orientation);
    Alignment GetAlignment() const;
    void SetBorders(const BorderChange& change);
    // The same borders on a range of a sheet, the selection left alone.
    void SetRangeBorders(int sheet, const Range& range, const BorderChange& change);
    BorderSide GetBorder(BorderIndex side) const;
    BorderSide BorderSRC(int sheet, int row, int col, BorderIndex side) const;
    void SetPattern(int pattern, int32_t foreground, int32_t background);
    // Pattern and colours of the active cell; a cell never filled reads 0, 0, 0.
    Fill GetPattern() const;
    Fill PatternSRC(int sheet, int row, int col) const;
    void SetProtection(bool locked, bool hidden);
    void GetProtection(bool& locked, bool& hidden) const;
    bool LockedSRC(int sheet, int row, int col) const;
    // Raises InvalidNumberFormat on a code that cannot be one.
    void SetNumberFormat(const QString& code);
    QString NumberFormat() const;
    QString NumberFormatSRC(int sheet, int row, int col) const;
    void FormatCurrency();
    void FormatPercent();
    void FormatComma();
    void FormatDate();
    void FormatFraction();

    QString DefaultFontName() const;
    int DefaultFontSize20() const;
    void SetDefaultFont(const QString& name, int size20);

    // Palette entries 1..56 as Windows colour integers.
    int32_t PaletteEntry(int index) const;
    void SetPaletteEntry(int index, int32_t color);
    void CopyPaletteFrom(const Workbook& other);
    int PaletteIndexOf(int32_t color) const; // 0 when no entry has it
    static std::array<int32_t, 56> DefaultPalette();

private:
    friend class Workbook;
    Workbook& wb() { return wb_; }
    const Workbook& wb() const { return wb_; }
    Workbook& wb_;
};

} // namespace sheet
