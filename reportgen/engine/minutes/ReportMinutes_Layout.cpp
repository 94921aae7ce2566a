// The columns of the minutes-only report: the layout's definitions normalised into the work
// arrays, the field columns and the kinds' groups in their order, the report sheet's palette and
// whole-column formats, and the column titles in the header pages of the template.
#include "reportgen/engine/minutes/ReportMinutes.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotefile/MinuteLayoutWork.h"
#include "quotefile/MinuteSheetColumns.h"
#include "reportgen/Log.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/engine/ReportGenState.h"
#include "reportgen/engine/minutes/ReportMinutesWalk.h"

#include <algorithm>

using namespace MinuteFields;

namespace {

// Packs a colour with red in the lowest byte: Bgr(255, 128, 0) is 255 + 128 * 256 = 33023.
constexpr int32_t Bgr(int r, int g, int b) {
    return r | (g << 8) | (b << 16);
}

// The fixed entries of the report's palette; entry 52 is the zone colour of the layout.
struct PaletteEntry {
    int index;
    int32_t colour;
};
// Entries 4 to 33 are left out on purpose: PrepareReportSheet fills them with the column colours
// of the layout.
constexpr PaletteEntry kPalette[] = {
    {1, Bgr(0, 0, 0)},        {2, Bgr(255, 255, 255)},  {3, Bgr(192, 192, 192)},  {34, Bgr(175, 175, 0)},
    {35, Bgr(175, 48, 0)},    {36, Bgr(0, 175, 175)},   {37, Bgr(0, 175, 0)},     {38, Bgr(175, 48, 175)},
    {39, Bgr(112, 0, 112)},   {40, Bgr(207, 207, 0)},   {41, Bgr(207, 80, 0)},    {42, Bgr(0, 207, 207)},
    {43, Bgr(0, 207, 0)},     {44, Bgr(207, 80, 207)},  {45, Bgr(144, 0, 144)},   {46, Bgr(255, 255, 0)},
    {47, Bgr(255, 128, 0)},   {48, Bgr(0, 255, 255)},   {49, Bgr(0, 255, 0)},     {50, Bgr(255, 128, 255)},
    {51, Bgr(192, 0, 192)},   {53, Bgr(199, 199, 199)}, {54, Bgr(215, 215, 215)},
};
constexpr int kZoneEntry = 52;
constexpr int kFirstFreeEntry = 4;
constexpr int kLastFreeEntry = 33;
// The last column the work arrays are filled for. OrderColumns stops there, cutting a block short
// if need be.
constexpr int kLastReportColumn = 255;

// A labour kind's name as its columns show it: the part after its first "]", trimmed.
QString LabourTitle(const QString& name) {
    // A name without a bracket is returned as it is, untrimmed.
    const int bracket = name.indexOf(QLatin1Char(']'));
    return bracket < 0 ? name : name.mid(bracket + 1).trimmed();
}

} // namespace

// Returns -1 for a number outside the catalogue and for a field that was given no column. Callers
// test for at least 1 before they touch a cell.
int32_t ReportMinutes::ColumnOf(int definition) const {
    return definition >= 0 && definition < MinuteFieldCount ? state_.MinuteFieldColumns[size_t(definition)] : -1;
}

// The steps depend on each other. The order of the columns needs clean positions, the formats need
// the sources and the title rows, and the template's titles need the last column, which
// FormatColumns works out.
void ReportMinutes::LayOutColumns() {
    ResetRegisters();
    NormaliseDefinitions();
    OrderColumns();
    PrepareReportSheet();
    FindTitleRows();
    FormatColumns();
    FormatTemplateTitles();
}

// Puts the results of an earlier layout back to their empty state. In the column arrays -1 means
// no column or no source; the later steps only fill in what this layout shows.
void ReportMinutes::ResetRegisters() {
    state_.TypesShownAsColumns = false;
    state_.MinuteDescriptionColumn = 0;
    state_.MinuteFieldColumns.fill(-1);
    UserNumFieldsShown = UserFormulasShown = false;
    MinuteColumnSources.fill(-1);
    for (auto& row : MinuteColumnFields)
        row.fill(QString());
    for (auto& row : KindColumnLists)
        row.fill(0);
    SupplyKindColumns.fill(-1);
    LabourKindColumns.fill(-1);
    groupRow_.fill(-1);
    groupSub_.fill(-1);
    FormulaFailureTold = false;
}

void ReportMinutes::NormaliseDefinitions() {
    auto& defs = state_.ColumnDefinerWorkArray;
    defs[DataTextString].name = QStringLiteral("(!)");
    int max = 0;
    for (ColumnDefinition& d : defs) {
        // A position below 0 (a damaged profile) means not shown.
        d.position = std::max<int16_t>(d.position, 0);
        // The highest position in use, so that fields given a column below are placed after those
        // the user arranged.
        max = std::max<int>(max, d.position);
    }
    // Every field the consolidation and the totals read has a column, hidden when the user hid it.
    for (int d = 0; d <= FreeDouble2; ++d) {
        if (d == LineNumber || d == Unit)
            continue;
        ColumnDefinition& def = defs[size_t(d)];
        // These two are kept out of the ordered columns, because OrderColumns gives them the fixed
        // columns 1 and 2.
        if (d == TaskIndex || d == IndexForWholeMinute) {
            def.width = 0;
            def.position = 0;
        } else if (def.position == 0) {
            // With 12 as the highest position, the first hidden field goes to 13 and the next to
            // 14. Width 0 keeps them out of sight while their values remain readable. The cap is
            // the largest value the 16-bit position can hold.
            def.position = int16_t(std::min(++max, 32767));
            def.width = 0;
        }
    }
    // Positions renumbered without gaps in their old order; of two definitions at one position the
    // higher one takes the place and the other keeps its old number.
    std::vector<int> values;
    for (const ColumnDefinition& d : defs)
        if (d.position > 0)
            values.push_back(d.position);
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    std::vector<int> taker(values.size(), -1);
    for (int d = 0; d < MinuteFieldCount; ++d)
        if (defs[size_t(d)].position > 0) {
            // The search finds the position exactly, since the list was built from these same
            // definitions. As d rises, a later definition overwrites an earlier one in taker.
            const auto at = std::lower_bound(values.begin(), values.end(), int(defs[size_t(d)].position));
            taker[size_t(at - values.begin())] = d;
        }
    // Positions 2, 5, 5 and 9 give the values 2, 5 and 9, which become 1, 2 and 3. Of the two
    // definitions at 5 the higher one gets 2. No entry of taker is still -1 here, because each
    // value came from at least one definition.
    for (size_t i = 0; i < taker.size(); ++i)
        defs[size_t(taker[i])].position = int16_t(i + 1);
}

// Turns the positions into sheet columns. Field columns and kind blocks are laid from left to
// right, and each column records its source, its title and, inside a block, its place in the
// group.
void ReportMinutes::OrderColumns() {
    auto& defs = state_.ColumnDefinerWorkArray;
    auto& kinds = state_.DisplayInRowsWorkArray[0];
    auto& codes = state_.DisplayInRowsWorkArray[1];
    std::vector<int> shown;
    for (int p = 1; p <= 95; ++p) {
        int holder = -1;
        for (int d = 0; d < MinuteFieldCount; ++d)
            if (defs[size_t(d)].position == p)
                holder = d;
        if (holder >= 0)
            shown.push_back(holder);
    }
    const std::vector<MinuteLayout::PlacedItem> items = MinuteLayout::PlaceColumnsAndBlocks(shown, defs, kinds, codes);
    // Columns 1 to 3 are reserved for the fixed columns below.
    int c = 4;
    for (const MinuteLayout::PlacedItem& item : items) {
        if (!item.block) {
            if (c > kLastReportColumn)
                break;
            const int d = item.index;
            MinuteColumnSources[size_t(c)] = d;
            MinuteColumnFields[0][size_t(c)] = MinuteFieldCatalogue[size_t(d)].FieldName;
            state_.MinuteFieldColumns[size_t(d)] = c;
            QString title = MinuteFieldCatalogue[size_t(d)].Caption;
            if (d == DataTextString)
                title = QStringLiteral("(!)");
            else if (d == UserDefinedField || d > DataTextString)
                title = defs[size_t(d)].name;
            MinuteColumnFields[1][size_t(c)] = title;
            ++c;
            continue;
        }
        // One code covers both sorts of kind: below 100 it is a supply kind, from 100 on a labour
        // kind. Code 103 is labour kind 3, and its columns get the source 1103, which falls in the
        // labour range tested by FormatColumns and EndTaskKindColumns.
        const int16_t code = MinuteLayout::KindCode(kinds[size_t(item.index)]);
        const bool supply = code < 100;
        const int kind = supply ? code : code - 100;
        const QString name = supply ? HandOver.SupplyKindNames[size_t(kind)]
                                    : LabourTitle(HandOver.HourlyRateNames[size_t(kind)]);
        const int width = MinuteLayout::BlockWidth(code);
        for (int sub = 0; sub < width && c <= kLastReportColumn; ++sub, ++c) {
            MinuteColumnSources[size_t(c)] = 1000 + code;
            MinuteColumnFields[1][size_t(c)] = MinuteLayout::BlockHeading(name, supply, sub);
            // The block's row in the layout and the column's place in the group. FormatColumns
            // uses the pair to look up the format, background and width, and a place of 0 marks
            // where a group begins.
            groupRow_[size_t(c)] = int8_t(item.index);
            groupSub_[size_t(c)] = int8_t(sub);
        }
    }
    // c stands one past the last column laid, so with nothing laid this is 3.
    lastSourceColumn_ = c - 1;
    // The three fixed columns, hidden at the end of the build.
    const struct {
        int col;
        int source;
        const char* field;
        const char* title;
    } fixed[] = {{1, IndexForWholeMinute, "IndexForWholeMinute", "The Whole Index"},
                 {2, TaskIndex, "TaskIndex", "The Task Index"},
                 {3, LineNumber, "LineNumber", "The Line Numer"}};
    for (const auto& f : fixed) {
        MinuteColumnSources[size_t(f.col)] = f.source;
        MinuteColumnFields[0][size_t(f.col)] = Localize::KeepLiteral(QString::fromLatin1(f.field));
        MinuteColumnFields[1][size_t(f.col)] = Localize::KeepLiteral(QString::fromLatin1(f.title));
    }
}

void ReportMinutes::PrepareReportSheet() {
    sheet::Workbook& report = *state_.Book[1];
    sheet::Workbook& templ = *state_.Book[2];
    // A failure to remove the old rows is only logged, and the build goes on with the sheet as it
    // is.
    try {
        const int used = report.LastUsedRow(1);
        if (used >= 1)
            report.Ranges().DeleteCells(1, sheet::Range::Rows(1, used), sheet::Shift::Up);
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "minutes report: the old rows stay:" << e.what();
    }
    // The rows' heights follow their texts again, computed on the sheet as it stands: it is not
    // shown meanwhile and no event runs inside the build. Measured once the old rows are gone,
    // since their heights would be thrown away with them.
    report.Layout().SetRowHeightAuto(1, 2, sheet::kMaxRows, 2, true, 1);
    // A size of 0 or less falls back to 8 points. The font call takes twentieths of a point, so 8
    // becomes 160.
    const int size = state_.MinuteFontSizeWork > 0 ? state_.MinuteFontSizeWork : 8;
    report.Formats().SetDefaultFont(state_.MinuteFontNameWork.isEmpty() ? report.Formats().DefaultFontName() : state_.MinuteFontNameWork,
                          size * 20);
    for (const PaletteEntry& e : kPalette)
        report.Formats().SetPaletteEntry(e.index, e.colour);
    // Set before the column colours are looked up, so that a column in the zone colour finds this
    // entry and takes no free one.
    report.Formats().SetPaletteEntry(kZoneEntry, MinuteLayout::SheetColour(state_.MinuteExtendColorWork));
    int next = kFirstFreeEntry;
    for (const ColumnDefinition& d : state_.ColumnDefinerWorkArray) {
        // There are 30 free entries. Once they are used up, further colours get no entry of their
        // own.
        if (next > kLastFreeEntry)
            break;
        const int32_t colour = MinuteLayout::SheetColour(d.backColor);
        bool known = false;
        // A colour already in the palette is not entered again, so columns that share a colour use
        // up one entry between them.
        for (int i = 1; i <= 56 && !known; ++i)
            known = report.Formats().PaletteEntry(i) == colour;
        if (!known)
            report.Formats().SetPaletteEntry(next++, colour);
    }
    // The template gets the same 56 entries, so that an index means the same colour in both
    // workbooks.
    for (int i = 1; i <= 56; ++i)
        templ.Formats().SetPaletteEntry(i, report.Formats().PaletteEntry(i));
}

// Finds the rows of the template that carry the column titles, on its first and third sheets.
// FormatColumns writes the titles there and FormatTemplateTitles formats them.
void ReportMinutes::FindTitleRows() {
    const sheet::Workbook& templ = *state_.Book[2];
    const QString a1 = templ.TextSRC(1, 1, 1);
    TitleRow1 = 2;
    if (a1 == QLatin1String("Colonne") || a1 == Localize::CvMultiLang(QStringLiteral("Colonne"), QStringLiteral("EN"))) {
        const int used = templ.LastUsedRow(1);
        // The last used row counts as the title row only between 9 and 50: with 12 rows used it is
        // row 12, with 120 it falls back to row 8.
        TitleRow1 = used >= 9 && used <= 50 ? used : 8;
    }
    // A template with fewer than three sheets gives 0 here and so ends at the default row 2.
    const int used3 = templ.NumSheets() >= 3 ? templ.LastUsedRow(3) : 0;
    TitleRow3 = used3 >= 3 && used3 <= 50 ? used3 : 2;
}

// Writes the titles into the template, formats each column of the report and records where each
// kind's group begins. It also settles the last visible column and the helper column, which the
// folding of lines relies on.
void ReportMinutes::FormatColumns() {
    sheet::Workbook& report = *state_.Book[1];
    sheet::Workbook& templ = *state_.Book[2];
    auto& defs = state_.ColumnDefinerWorkArray;
    const bool sheet3 = templ.NumSheets() >= 3;
    std::array<int, 2> listed{};
    // Runs past the columns laid, up to the limit: their titles are empty since ResetRegisters,
    // which wipes titles left over in the template.
    for (int c = 4; c <= kLastReportColumn; ++c) {
        const int source = MinuteColumnSources[size_t(c)];
        QString title = MinuteColumnFields[1][size_t(c)];
        if (source == TotalSupply || source == TotalAmountForTime || source == TotalCost)
            title += QStringLiteral(" en ") + PassedMasterMoney;
        templ.SetTextSRC(1, TitleRow1, c, title);
        if (sheet3)
            templ.SetTextSRC(3, TitleRow3, c, title);
        const bool supplyKind = source >= 1001 && source <= 1099;
        const bool labourKind = source >= 1101 && source <= 1199;
        if (supplyKind || labourKind) {
            const int row = groupRow_[size_t(c)];
            const int sub = groupSub_[size_t(c)];
            const int kind = source - (supplyKind ? 1000 : 1100);
            // Only the first column of a group registers the kind; FoldKindLine reaches the others
            // by counting on from it.
            if (sub == 0) {
                const int list = supplyKind ? 0 : 1;
                // The list has ten places. A further kind keeps its columns but is not listed, so
                // FoldKindLine leaves lines carrying its prices or times on rows of their own.
                if (listed[size_t(list)] < 10)
                    KindColumnLists[size_t(list)][size_t(listed[size_t(list)]++)] = int16_t(kind);
                (supplyKind ? SupplyKindColumns : LabourKindColumns)[size_t(kind)] = c;
                state_.TypesShownAsColumns = true;
                // Showing kinds as columns rules out the grouped mode, as both merge lines into a
                // head's row.
                state_.ShowGrouped = false;
            }
            MinuteLayout::LayBlockColumn(report, 1, c, supplyKind, sub,
                                         state_.DisplayInRowsFormatWorkArray[size_t(sub)][size_t(row)],
                                         state_.DisplayInRowsBackWorkArray[size_t(sub)][size_t(row)]);
            report.Formats().FormatRange(1, sheet::Range::Cols(c, c), [](sheet::CellFormat& f) { f.locked = true; });
            report.Layout().SetColHidden(c, c, false, 1);
            report.Layout().SetColWidthTwips(c, c, MinuteLayout::SheetWidth(state_.DisplayInRowsWidthWorkArray[size_t(sub)][size_t(row)]), 1);
            continue;
        }
        if (source < 0 || source >= MinuteFieldCount)
            continue;
        ColumnDefinition& d = defs[size_t(source)];
        // The definitions after DataTextString are the user's numeric fields. One laid column is
        // enough to turn on their consolidation in FoldKindLine, and one formula among them sets
        // UserFormulasShown.
        if (source > DataTextString) {
            UserNumFieldsShown = true;
            if (!d.formula.trimmed().isEmpty())
                UserFormulasShown = true;
        }
        if (source == Description)
            state_.MinuteDescriptionColumn = c;
        MinuteLayout::LayFieldColumn(report, 1, c, source, d);
        if (source == FreeDouble2) {
            // The red font is only a matter of looks, so an error here is logged and the layout
            // continues.
            try {
                const int size20 = int16_t((state_.MinuteFontSizeWork > 0 ? state_.MinuteFontSizeWork : 8) * 20);
                report.Formats().FormatRange(1, sheet::Range::Cols(c, c), [&](sheet::CellFormat& f) {
                    f.font.name.clear();
                    f.font.size20 = int16_t(size20);
                    f.font.color = report.Formats().MakeColor(Bgr(255, 0, 0));
                });
            } catch (const basic::Error& e) {
                qCDebug(lcReportgen) << "minutes report: the forced price column stays black:" << e.what();
            }
        }
    }
    // The last column: the last one laid, moved left over the hidden ones.
    int last = std::max(lastSourceColumn_, 3);
    // A column of width 0 counts as hidden. The walk to the left stops at column 1 at the latest.
    while (last > 1 && (report.Layout().ColHidden(last, 1) || report.Layout().ColWidthTwips(last, 1) == 0))
        --last;
    // If columns 19 and 20 are the last ones laid and both are hidden, the last column is 18 while
    // the helper column is 21.
    state_.LastColumn = last;
    // The row marks go past every column laid: a kind's group of no width after the last shown
    // column still holds the values folded into it.
    MinuteHelperColumn = std::max(last, lastSourceColumn_) + 1;
}

void ReportMinutes::FormatTemplateTitles() {
    sheet::Workbook& templ = *state_.Book[2];
    // At least 4, so that the ranges below, which start at column 4, are not empty when no laid
    // column is visible.
    const int last = std::max(state_.LastColumn, 4);
    const sheet::Color zone = templ.Formats().MakeColor(MinuteLayout::SheetColour(state_.MinuteExtendColorWork));
    const sheet::Color white = templ.Formats().MakeColor(Bgr(255, 255, 255));
    const sheet::Color black = templ.Formats().MakeColor(0);
    const int16_t size20 = int16_t((state_.MinuteFontSizeWork > 0 ? state_.MinuteFontSizeWork : 8) * 20);
    const auto titleRow = [&](int s, int row) {
        templ.Formats().FormatRange(s, sheet::Range{row, 4, row, last}, [&](sheet::CellFormat& f) {
            f.alignment.horizontal = 3;
            f.alignment.wrap = true;
            f.alignment.vertical = 2;
            f.font.name.clear();
            f.font.size20 = size20;
            f.font.bold = true;
            f.font.color = black;
            f.fill.pattern = 1;
            f.fill.foreground = zone;
        });
        // The border goes around the title row as a whole, with lines at the sides of its cells.
        sheet::BorderChange frame;
        frame.outline = 5;
        frame.left = 1;
        frame.right = 1;
        templ.Formats().SetRangeBorders(s, sheet::Range{row, 4, row, last}, frame);
    };
    // Paints a row in plain white up to the last column, to set it apart from the coloured titles.
    // A row below 1 is passed over, since the caller computes the number by subtraction.
    const auto whiteRow = [&](int s, int row) {
        if (row < 1)
            return;
        templ.Formats().FormatRange(s, sheet::Range{row, 4, row, last}, [&](sheet::CellFormat& f) {
            f.fill.pattern = 1;
            f.fill.foreground = white;
        });
    };
    titleRow(1, TitleRow1);
    templ.Layout().SetRowHeight(TitleRow1, TitleRow1, 1250, 1);
    whiteRow(1, TitleRow1 - 1);
    // The third sheet is optional in a template, so its titles are formatted only if it is there.
    if (templ.NumSheets() >= 3) {
        titleRow(3, TitleRow3);
        templ.Layout().SetRowHeight(2, 2, 1250, 3);
        whiteRow(3, 1);
        templ.SetSheet(3);
    }
}
