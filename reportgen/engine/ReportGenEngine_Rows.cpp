// The display attributes of build-up lines in the report: fonts and highlight colours of the
// description from the flags of the line's FreeField.
#include "reportgen/engine/ReportGenEngine.h"

#include "platform/sheet/Workbook.h"
#include "reportgen/Log.h"
#include "reportgen/engine/ReportGenState.h"

#include <optional>
#include <utility>

namespace PassThroughReportGen {

namespace {

constexpr int FreeFieldNumber = 25;
constexpr int LineSellingPriceNumber = 28;

// The setting value of a highlight letter, 0 for blank or another letter.
int SettingOfLetter(QChar letter) {
    switch (letter.unicode()) {
    case u'Y':
        return 1;
    case u'G':
        return 2;
    case u'B':
        return 3;
    case u'P':
        return 4;
    case u'O':
        return 5;
    case u'R':
        return 6;
    default:
        return 0;
    }
}

std::optional<int32_t> OrdinaryColor(int setting) {
    static constexpr int32_t colors[] = {65535, 65280, 16776960, 16744703, 33023, 12583104};
    if (setting < 1 || setting > 6)
        return std::nullopt;
    return colors[setting - 1];
}

// Group lines: "G" a title line, "F" an amount line, each with its column of the colour table.
int32_t GroupColor(const sheet::Workbook& book, QChar kind, int setting) {
    static constexpr int titleEntries[] = {40, 43, 42, 44, 41, 45};
    static constexpr int amountEntries[] = {34, 37, 36, 38, 35, 39};
    const bool title = kind == u'G';
    if (setting < 1 || setting > 6)
        return title ? 14145495 : 13092807;
    return book.Formats().PaletteEntry(title ? titleEntries[setting - 1] : amountEntries[setting - 1]);
}

void Fill(sheet::Workbook& book, int32_t row, int32_t col, int32_t color) {
    book.Selections().SetSelection(row, col, row, col);
    book.Formats().SetPattern(1, color, color);
}

} // namespace

void ApplyMinuteRowAttributes(ReportGenState& state, int32_t FirstRow, int32_t LastRow, int selection) {
    Q_UNUSED(selection);
    if (LastRow < FirstRow)
        std::swap(FirstRow, LastRow);
    if (FirstRow <= 0 || LastRow <= 0 || FirstRow > 65536 || LastRow > 65536)
        return;
    sheet::Workbook& book = *state.Book[1];
    const int32_t description = state.MinuteDescriptionColumn;
    // Without a description column there is nothing to format.
    if (description <= 0)
        return;
    const int32_t flagsColumn = state.MinuteFieldColumns[FreeFieldNumber];
    const int32_t priceColumn = state.MinuteFieldColumns[LineSellingPriceNumber];
    const int setting = PassedSurlinedPVLines;
    try {
        book.SetSheet(1);
        for (int32_t r = FirstRow; r <= LastRow; ++r) {
            // A layout without the flags column reads as blank flags; without the selling-price
            // column no line counts as priced.
            const QString flags =
                (flagsColumn > 0 ? book.TextSRC(1, r, flagsColumn) : QString()).leftJustified(10, u' ', true);
            sheet::FontChange font;
            if (flags[4] != u' ')
                font.italic = true;
            if (flags[5] != u' ')
                font.bold = true;
            if (flags[6] != u' ')
                font.underline = true;
            if (font.italic || font.bold || font.underline) {
                book.Selections().SetSelection(r, description, r, description);
                book.Formats().SetFont(font);
            }
            const bool priced = setting > 0 && priceColumn > 0 && book.NumberSRC(1, r, priceColumn) != 0;
            const int colour = priced ? setting : SettingOfLetter(flags[7]);
            if (const std::optional<int32_t> ordinary = OrdinaryColor(colour))
                Fill(book, r, description, *ordinary);
            if (flags[2] == u'G' || flags[2] == u'F')
                Fill(book, r, description, GroupColor(book, flags[2], colour));
        }
    } catch (const std::exception& e) {
        qCDebug(lcReportgen) << "row attributes: stopped at a cell:" << e.what();
    }
}

} // namespace PassThroughReportGen
