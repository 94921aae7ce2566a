// The column map of the build-up sheet: which field or kind block each sheet column shows, built
// from the quotation's layout and its placement of kinds as columns, with the columns' headings,
// formats, palette and the names of the hourly rates that column formulas use.
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly_Slots.h"
#include "core/RateNames.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"
#include "platform/ui/Events.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotefile/MinuteLayoutWork.h"
#include "quotefile/MinuteSheetColumns.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/LineAttributes.h"
#include "quotewin/shell/Poste.h"

#include <QWidget>
#include <algorithm>
#include <bit>
#include <numeric>
#include <type_traits>
#include <vector>

namespace {

using namespace BuildUpFields;

constexpr int kFirstFieldColumn = 4;
constexpr int kLastColumn = 255;
constexpr int kPlacementRows = 10;
// The last palette entry that the layout's colours may take, and the first.
constexpr int kFirstLayoutColour = 4, kLastLayoutColour = 33;
constexpr int kHeadingSize = 750;

using LineAttributes::Rgb;

// The fixed entries of the build-up palette besides the highlighter's; 52 is the zone colour of
// the slot.
struct PaletteEntry {
    int index;
    int32_t colour;
};
const PaletteEntry kFixedPalette[] = {{1, Rgb(0, 0, 0)}, {2, Rgb(255, 255, 255)}, {3, Rgb(192, 192, 192)}};
constexpr int kZoneColourEntry = 52;

// A labour rate's name, "MO01" to "MO99" in any case.
bool IsRateName(const QString& name) {
    if (name.size() != 4 || QStringView(name).left(2).compare(u"MO", Qt::CaseInsensitive) != 0)
        return false;
    const char16_t tens = name.at(2).unicode(), units = name.at(3).unicode();
    return tens >= u'0' && tens <= u'9' && units >= u'0' && units <= u'9' && !(tens == u'0' && units == u'0');
}

// Two rate names' keys ("mo01".."mo99") equal, told without a general comparison of texts.
bool SameRateKey(const QString& a, const QString& b) {
    return a.size() == 4 && b.size() == 4 && std::equal(a.utf16(), a.utf16() + 4, b.utf16());
}

// Two texts equal; one text held twice, as a copy of the layout holds its texts, is told at once.
bool SameText(const QString& a, const QString& b) {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// Two arrays of texts (or of arrays of them) equal, text by text.
template <typename T, size_t N> bool SameTexts(const std::array<T, N>& a, const std::array<T, N>& b) {
    for (size_t i = 0; i < N; ++i) {
        if constexpr (std::is_same_v<T, QString>) {
            if (!SameText(a[i], b[i]))
                return false;
        } else if (!SameTexts(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

// What a build of the build-up columns reads (the layout of the quotation, its kinds' and rates'
// names, its font, colour and money, the view) and what it leaves: the column map, the flags of
// the display and the sheet's columns, palette, default font and headings.
struct BuildUpColumnsBuild {
    // Read.
    bool nomenclature = false;
    std::array<ColumnDefinition, 96> definitions;
    std::array<std::array<int16_t, 10>, 3> placement{};
    std::array<std::array<int32_t, 10>, 4> rowColours{};
    std::array<std::array<int16_t, 10>, 4> rowWidths{};
    std::array<std::array<QString, 10>, 4> rowFormats;
    std::array<QString, 100> supplyNames, rateNames;
    QString fontName, money;
    int16_t fontSize = 0;
    int32_t zoneColour = 0;
    bool grouped = false;
    // Left.
    std::array<std::array<int16_t, 10>, 2> kindsInCols{};
    std::array<int16_t, 100> supplyCols{}, labourCols{};
    std::array<int16_t, 256> fieldOfCol{}, colOfField{};
    std::array<std::array<QString, 256>, 2> colNames;
    bool formulas = false, addedCols = false, kindsShown = false, groupedAfter = false;
    int descriptionCol = 0, lastBoundCol = 0, markerCol = 0;
    std::array<int32_t, 56> palette{};
    QString bookFontName;
    int bookFontSize20 = 0;
    std::vector<sheet::ColRec> cols;
    std::vector<sheet::CellFormat> colFormats;
    // The numbering of the book's formats the columns' styles were taken under.
    uint64_t styleNumbering = 0;
    QMap<int, QString> headings;

    void Read(const QuotationSlot& slot, bool inNomenclature, bool rowsGrouped, const QString& masterMoney) {
        nomenclature = inNomenclature;
        definitions = slot.MinuteColumns;
        placement = slot.ColumnPlacement;
        rowColours = slot.RowColumnColors;
        rowWidths = slot.RowColumnWidths;
        rowFormats = slot.RowColumnFormats;
        supplyNames = slot.SupplyKindNames;
        rateNames = slot.HourlyRateNames;
        fontName = slot.CurrentFontNames;
        fontSize = slot.CurrentFontSizes;
        zoneColour = slot.CurrentExtendColors;
        money = masterMoney;
        grouped = rowsGrouped;
    }
    // Whether a build reading now would read what this one read, told from the slot itself.
    bool ReadsAs(const QuotationSlot& slot, bool inNomenclature, bool rowsGrouped, const QString& masterMoney) const {
        const auto same = [](const ColumnDefinition& a, const ColumnDefinition& b) {
            return a.position == b.position && a.alignment == b.alignment && a.width == b.width &&
                   a.backColor == b.backColor && SameText(a.name, b.name) &&
                   SameText(a.numberFormat, b.numberFormat) && SameText(a.formula, b.formula);
        };
        return nomenclature == inNomenclature && grouped == rowsGrouped && fontSize == slot.CurrentFontSizes &&
               zoneColour == slot.CurrentExtendColors && placement == slot.ColumnPlacement &&
               rowColours == slot.RowColumnColors && rowWidths == slot.RowColumnWidths &&
               SameText(fontName, slot.CurrentFontNames) && SameText(money, masterMoney) &&
               std::equal(definitions.begin(), definitions.end(), slot.MinuteColumns.begin(), same) &&
               SameTexts(rowFormats, slot.RowColumnFormats) && SameTexts(supplyNames, slot.SupplyKindNames) &&
               SameTexts(rateNames, slot.HourlyRateNames);
    }
    void TakeSheet(const sheet::Workbook& book) {
        const sheet::Worksheet& ws = book.SheetAt(1);
        for (int e = 1; e <= 56; ++e)
            palette[size_t(e - 1)] = book.Formats().PaletteEntry(e);
        bookFontName = book.Formats().DefaultFontName();
        bookFontSize20 = book.Formats().DefaultFontSize20();
        cols.clear();
        colFormats.clear();
        styleNumbering = book.Styles().Numbering();
        for (int c = 1; c <= sheet::kMaxCols; ++c) {
            cols.push_back(ws.ColAt(c));
            colFormats.push_back(book.Styles().At(ws.ColAt(c).style));
        }
        headings = ws.colHeadings;
    }
    bool SheetAsLeft(const sheet::Workbook& book) const {
        const sheet::Worksheet& ws = book.SheetAt(1);
        if (book.Formats().DefaultFontName() != bookFontName ||
            book.Formats().DefaultFontSize20() != bookFontSize20)
            return false;
        // Headings still shared with the sheet's are the sheet's: any change of them detaches it.
        if (!headings.isSharedWith(ws.colHeadings) && !(ws.colHeadings == headings))
            return false;
        for (int e = 1; e <= 56; ++e)
            if (book.Formats().PaletteEntry(e) != palette[size_t(e - 1)])
                return false;
        // Under the same numbering, one index is one format.
        const bool byIndex = book.Styles().Numbering() == styleNumbering;
        for (int c = 1; c <= sheet::kMaxCols; ++c) {
            const sheet::ColRec& now = ws.ColAt(c);
            const sheet::ColRec& then = cols[size_t(c - 1)];
            if (now.width != then.width || now.hidden != then.hidden)
                return false;
            if (byIndex ? now.style != then.style : !(book.Styles().At(now.style) == colFormats[size_t(c - 1)]))
                return false;
        }
        return true;
    }
};

int16_t PosteBuildUp::GetTheColFromField(int16_t field) const {
    return field >= 0 && field < int16_t(TheColOfField.size()) ? TheColOfField[size_t(field)] : int16_t(-1);
}

int16_t PosteBuildUp::GetTheStoredColInt(int column) const {
    return column >= 0 && column < int(TheFieldOfCol.size()) ? TheFieldOfCol[size_t(column)] : int16_t(-1);
}

int16_t PosteBuildUp::GetTheStoredColArray(int column, int entry) const {
    if (column < 0 || column >= int(TheFieldOfCol.size()) || entry < 0 || entry > 1)
        throw basic::Error(basic::err::SubscriptOutOfRange);
    return basic::CInt(QVariant(TheColNames[size_t(entry)][size_t(column)]));
}

void PosteBuildUp::AssignDefinedNamesInTheBookMinutes(bool forTheFormulaEditor) {
    sheet::Workbook* book = forTheFormulaEditor ? FormulaEditorBook : state_.BuildUpBook;
    const QuotationSlot* slot = window_.OwnSlot();
    if (!book || !slot)
        return;
    // The rates' names and the keys the book files them under, made once.
    struct RateName {
        QString name, key;
    };
    static const std::vector<RateName> rates = [] {
        std::vector<RateName> made(100);
        for (int i = 1; i <= 99; ++i) {
            made[size_t(i)].name = QStringLiteral("MO%1").arg(i, 2, 10, QLatin1Char('0'));
            made[size_t(i)].key = made[size_t(i)].name.toLower();
        }
        return made;
    }();
    const auto& defined = book->DefinedNames().Names();
    // The sheet's names as the last assignment left them, for the same rates: nothing to do.
    ColumnsLaid& laid = ColumnsLaidInSheet;
    const auto sameRate = [](double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); };
    if (!forTheFormulaEditor && laid.definitions.size() == 100 &&
        std::equal(slot->HourlyRatesInBase.begin() + 1, slot->HourlyRatesInBase.end(), laid.rates.begin() + 1, sameRate)) {
        // No name of the book has changed since they were found so.
        if (laid.namesChange == book->DefinedNames().ChangeCount())
            return;
        // The book files its 99 names in their order MO01..MO99: walked once, not looked up.
        bool kept = defined.size() == 99;
        size_t i = 1;
        for (auto it = defined.begin(); it != defined.end() && kept; ++it, ++i)
            kept = it->second.compiled == laid.definitions[i] &&
                   ((it->first.constData() == laid.keys[i].constData() && it->first.size() == laid.keys[i].size()) ||
                    SameRateKey(it->first, rates[i].key));
        if (kept) {
            laid.namesChange = book->DefinedNames().ChangeCount();
            return;
        }
    }
    // The rates' names are defined again below, over the formulas that use them; the others go
    // (one a formula still uses is kept).
    QStringList names;
    for (const auto& [key, entry] : defined)
        if (!IsRateName(entry.name))
            names << entry.name;
    for (const QString& name : names)
        LogFailureOf("build-up: a defined name", [&] { book->DefinedNames().DeleteDefinedName(name); });
    // A rate defined as it already is stays: the formulas that use it are not recalculated.
    for (int i = 1; i <= 99; ++i) {
        QString value = QString::number(slot->HourlyRatesInBase[size_t(i)], 'g', 15);
        value.replace(QLatin1Char(','), QLatin1Char('.'));
        const QString& name = rates[size_t(i)].name;
        if (defined.count(rates[size_t(i)].key) && book->DefinedNames().DefinedName(name) == value)
            continue;
        book->DefinedNames().SetDefinedName(name, value);
    }
    if (forTheFormulaEditor)
        return;
    laid.rates = slot->HourlyRatesInBase;
    laid.definitions.assign(100, nullptr);
    laid.keys.assign(100, QString());
    for (int i = 1; i <= 99; ++i)
        if (const auto it = defined.find(rates[size_t(i)].key); it != defined.end()) {
            laid.definitions[size_t(i)] = it->second.compiled;
            laid.keys[size_t(i)] = it->first;
        }
    // Only the 99 rates, as given, may be skipped later on the count alone.
    laid.namesChange = defined.size() == 99 ? book->DefinedNames().ChangeCount() : 0;
}

void PosteBuildUp::BuildColumns(bool cellsGo) {
    QuotationSlot& slot = *window_.OwnSlot();
    sheet::Workbook& book = Book();
    std::array<ColumnDefinition, 96>& defs = slot.MinuteColumns;
    const bool nomenclature = window_.TheWhereAmIStringValue == QLatin1String("N");

    if (QWidget* grid = window_.F1Book1(2))
        grid->setVisible(false);
    // The columns of a build that read the same, still as it left them, are built already; but
    // only when every cell is laid afresh next: a build also formats the cells of rows the lay
    // will not write, and those may have changed since.
    if (cellsGo && ColumnsStillAsBuilt(slot, nomenclature)) {
        book.SetSheet(1);
        book.Display().SetHeadingSizes(kHeadingSize, kHeadingSize);
        AssignDefinedNamesInTheBookMinutes(false);
        return;
    }
    auto build = std::make_shared<BuildUpColumnsBuild>();
    build->Read(slot, nomenclature, TheRowsAreShownGrouped, window_.MasterMoney);
    ui::DoEvents();
    TheKindsInCols = {};
    TheColOfSupplyKind.fill(-1);
    TheColOfLabourKind.fill(-1);
    TheMinuteHandlesFormulas = false;
    ThereAreAddedColsInODBC = false;
    ThePositionOfDescro = 0;
    defs[DataTextString].name = QStringLiteral("(!)");

    // Positions and widths as read: out of range is no position, a negative width none.
    for (ColumnDefinition& d : defs) {
        d.position = int16_t(std::clamp<int>(d.position, 0, kLastColumn));
        d.width = std::max<int32_t>(d.width, 0);
    }
    // The price and time fields always have a column, of no width when the layout hides them.
    int16_t highest = 0;
    for (const ColumnDefinition& d : defs)
        highest = std::max(highest, d.position);
    for (int j = 0; j <= FreeDouble2; ++j) {
        if (j == LineNumber || j == Unit)
            continue;
        ColumnDefinition& d = defs[size_t(j)];
        if (j == TaskIndex || j == IndexForWholeMinute) {
            d.position = 0;
            d.width = 0;
        } else if (d.position == 0) {
            d.position = ++highest;
            d.width = 0;
        }
    }

    state_.ThereAreRowInColsShown = false;
    TheFieldOfCol.fill(-1);
    TheColOfField.fill(-1);

    // Positions renumbered 1, 2, 3...; of two definitions at one position the higher comes first.
    const std::vector<int> shown = MinuteLayout::RenumberPositions(defs);

    // The kind blocks among the field columns, placed as the layout dialog lists them.
    std::array<int16_t, kPlacementRows> codes{};
    std::array<int16_t, kPlacementRows> locations{};
    for (int r = 0; r < kPlacementRows; ++r) {
        codes[size_t(r)] = MinuteLayout::KindCode(slot.ColumnPlacement[0][size_t(r)]);
        locations[size_t(r)] = slot.ColumnPlacement[1][size_t(r)];
    }
    const std::vector<MinuteLayout::PlacedItem> items = MinuteLayout::PlaceColumnsAndBlocks(
        shown, defs, codes, locations, kLastColumn - kFirstFieldColumn + 1);
    int col = kFirstFieldColumn;
    const auto placeRow = [&](int r) {
        const int16_t code = codes[size_t(r)];
        const bool supply = code < 100;
        const int kind = supply ? code : code - 100;
        const QString name = supply ? slot.SupplyKindNames[size_t(kind)]
                                    : RateNames::SplitRateName(slot.HourlyRateNames[size_t(kind)]).label;
        const int width = supply ? 4 : 3;
        for (int o = 0; o < width && col <= kLastColumn; ++o, ++col) {
            TheFieldOfCol[size_t(col)] = int16_t(KindColumnCode + code);
            TheColNames[0][size_t(col)].clear();
            TheColNames[1][size_t(col)] = MinuteLayout::BlockHeading(name, supply, o);
        }
    };
    for (const MinuteLayout::PlacedItem& item : items) {
        if (item.block) {
            placeRow(item.index);
            continue;
        }
        const int j = item.index;
        ColumnDefinition& d = defs[size_t(j)];
        TheColNames[1][size_t(col)] = j == UserDefinedField || j >= FirstFreeNumber ? d.name
                                      : j == DataTextString                        ? QStringLiteral("(!)")
                                                                                   : MinuteFieldCatalogue[size_t(j)].Caption;
        TheColNames[0][size_t(col)] = MinuteFieldCatalogue[size_t(j)].FieldName;
        TheFieldOfCol[size_t(col)] = int16_t(j);
        TheColOfField[size_t(j)] = int16_t(col);
        ++col;
    }
    for (int r = 0; r < kPlacementRows; ++r)
        slot.ColumnPlacement[1][size_t(r)] = locations[size_t(r)];

    const struct {
        int col;
        Field field;
        const char* name;
        const char* heading;
    } keys[] = {{WholeIndexColumn, IndexForWholeMinute, "IndexForWholeMinute", "The Whole Index"},
                {TaskKeyColumn, TaskIndex, "TaskIndex", "The Task Index"},
                {LineColumn, LineNumber, "LineNumber", "The Line Numer"}};
    for (const auto& k : keys) {
        TheColNames[0][size_t(k.col)] = L(k.name);
        TheColNames[1][size_t(k.col)] = L(k.heading);
        TheFieldOfCol[size_t(k.col)] = k.field;
    }

    // The book: its default font, its first sheet, the palette.
    const QString fontName =
        slot.CurrentFontNames.isEmpty() ? book.Formats().DefaultFontName() : slot.CurrentFontNames;
    const int fontSize20 =
        slot.CurrentFontSizes > 0 ? slot.CurrentFontSizes * 20 : book.Formats().DefaultFontSize20();
    book.Formats().SetDefaultFont(fontName, fontSize20);
    book.SetSheet(1);
    std::vector<bool> fixed(57, false);
    const auto fix = [&](int index, int32_t colour) {
        book.Formats().SetPaletteEntry(index, colour);
        fixed[size_t(index)] = true;
    };
    for (const PaletteEntry& e : kFixedPalette)
        fix(e.index, e.colour);
    // The highlighter's fills of plain lines and of group lines.
    for (const LineAttributes::Highlighter& h : LineAttributes::Colours) {
        fix(h.plainEntry, h.plain);
        fix(h.firstEntry, h.first);
        fix(h.followingEntry, h.following);
    }
    fix(LineAttributes::Eraser.firstEntry, LineAttributes::Eraser.first);
    fix(LineAttributes::Eraser.followingEntry, LineAttributes::Eraser.following);
    book.Formats().SetPaletteEntry(kZoneColourEntry, MinuteLayout::SheetColour(slot.CurrentExtendColors));
    fixed[kZoneColourEntry] = true;
    int nextColour = kFirstLayoutColour;
    for (int j = 0; j < FieldCount && nextColour <= kLastLayoutColour; ++j) {
        const int32_t colour = MinuteLayout::SheetColour(defs[size_t(j)].backColor);
        bool held = false;
        for (int e = 1; e <= 56 && !held; ++e)
            held = (fixed[size_t(e)] || (e >= kFirstLayoutColour && e < nextColour)) &&
                   book.Formats().PaletteEntry(e) == colour;
        if (!held)
            book.Formats().SetPaletteEntry(nextColour++, colour);
    }

    // Each column formatted whole. Its cells take the column's format; when every cell of the
    // sheet is emptied next (`cellsGo`), a column that has the format already needs nothing.
    const sheet::Worksheet& ws = book.SheetAt(1);
    const auto formatColumn = [&](int c, const sheet::CellFormat& format) {
        if (cellsGo && book.Styles().At(ws.ColAt(c).style) == format)
            return;
        book.Formats().FormatRange(1, sheet::Range::Cols(c, c), [&](sheet::CellFormat& f) { f = format; });
    };
    // The headings, set together once the columns are formatted: a column the sheet heads so
    // already is left alone.
    std::vector<QString> headings(size_t(kLastColumn - kFirstFieldColumn + 1));
    for (int c = kFirstFieldColumn; c <= kLastColumn; ++c) {
        const int16_t source = TheFieldOfCol[size_t(c)];
        QString& heading = headings[size_t(c - kFirstFieldColumn)];
        if (source < 0) {
            heading = QStringLiteral("\n");
        } else {
            heading = TheColNames[1][size_t(c)];
            if (source == TotalSupply || source == TotalAmountForTime || source == TotalCost)
                heading += T(" en ") + window_.MasterMoney;
            heading += QLatin1Char('\n');
        }
        if (source < 0)
            continue;
        if (source > kLastColumn) {
            if (source == KindColumnCode + 100 || source >= KindColumnCode + 200)
                continue;
            if (!nomenclature) {
                state_.ThereAreRowInColsShown = true;
                TheRowsAreShownGrouped = false;
            }
            const int code = source - KindColumnCode;
            int r = 0;
            while (r < kPlacementRows && codes[size_t(r)] != code)
                ++r;
            const bool supply = code < 100;
            const int width = supply ? 4 : 3;
            int o = 0;
            while (o < c - kFirstFieldColumn && TheFieldOfCol[size_t(c - o - 1)] == source)
                ++o;
            o %= width;
            if (o == 0) {
                auto& kinds = TheKindsInCols[supply ? 0 : 1];
                if (auto free = std::find(kinds.begin(), kinds.end(), int16_t(0)); free != kinds.end())
                    *free = int16_t(supply ? code : code - 100);
                (supply ? TheColOfSupplyKind : TheColOfLabourKind)[size_t(supply ? code : code - 100)] = int16_t(c);
            }
            const size_t row = size_t(std::min(r, kPlacementRows - 1));
            formatColumn(c, MinuteLayout::BlockColumnFormat(book, supply, o, slot.RowColumnFormats[size_t(o)][row],
                                                            slot.RowColumnColors[size_t(o)][row]));
            if (nomenclature) {
                book.Layout().SetColHidden(c, c, true);
                book.Layout().SetColWidthTwips(c, c, 0);
            } else {
                book.Layout().SetColHidden(c, c, false);
                book.Layout().SetColWidthTwips(
                    c, c, MinuteLayout::SheetWidth(slot.RowColumnWidths[size_t(o)][row]));
            }
            continue;
        }
        ColumnDefinition& d = defs[size_t(source)];
        if (source > DataTextString) {
            ThereAreAddedColsInODBC = true;
            if (!basic::Trim(d.formula).isEmpty())
                TheMinuteHandlesFormulas = true;
        }
        if (source == Description)
            ThePositionOfDescro = c;
        sheet::CellFormat format = MinuteLayout::FieldColumnFormat(book, source, d);
        // The forced price shows in red, in the sheet's font.
        if (source == FreeDouble2) {
            format.font.name = book.Formats().DefaultFontName();
            format.font.size20 = int16_t(fontSize20);
            format.font.color = book.Formats().MakeColor(255);
        }
        formatColumn(c, format);
        book.Layout().SetColHidden(c, c, false);
        book.Layout().SetColWidthTwips(c, c, MinuteLayout::SheetWidth(d.width));
    }
    // Headings the sheet still shares with those it was last given show these texts already.
    ColumnsLaid& laidHeadings = ColumnsLaidInSheet;
    if (!(laidHeadings.sheetHeadings.isSharedWith(ws.colHeadings) && laidHeadings.texts == headings)) {
        book.Display().SetColHeadingTexts(kFirstFieldColumn, headings);
        laidHeadings.sheetHeadings = ws.colHeadings;
        laidHeadings.texts = std::move(headings);
    }
    book.Display().SetHeadingSizes(kHeadingSize, kHeadingSize);
    TheLastBoundCol = kFirstFieldColumn - 1;
    for (int c = kLastColumn; c >= 1; --c)
        if (TheFieldOfCol[size_t(c)] >= 0) {
            TheLastBoundCol = c;
            break;
        }
    TheMarkerCol = TheLastBoundCol + 1;
    AssignDefinedNamesInTheBookMinutes(false);
    BuildUpColumnsBuild& left = *build;
    left.kindsInCols = TheKindsInCols;
    left.supplyCols = TheColOfSupplyKind;
    left.labourCols = TheColOfLabourKind;
    left.fieldOfCol = TheFieldOfCol;
    left.colOfField = TheColOfField;
    left.colNames = TheColNames;
    left.formulas = TheMinuteHandlesFormulas;
    left.addedCols = ThereAreAddedColsInODBC;
    left.kindsShown = state_.ThereAreRowInColsShown;
    left.groupedAfter = TheRowsAreShownGrouped;
    left.descriptionCol = ThePositionOfDescro;
    left.lastBoundCol = TheLastBoundCol;
    left.markerCol = TheMarkerCol;
    left.TakeSheet(book);
    ColumnsLaidInSheet.built = std::move(build);
}

bool PosteBuildUp::ColumnsStillAsBuilt(const QuotationSlot& slot, bool nomenclature) const {
    const std::shared_ptr<const BuildUpColumnsBuild>& last = ColumnsLaidInSheet.built;
    if (!last || !last->ReadsAs(slot, nomenclature, TheRowsAreShownGrouped, window_.MasterMoney))
        return false;
    const BuildUpColumnsBuild& b = *last;
    return TheKindsInCols == b.kindsInCols && TheColOfSupplyKind == b.supplyCols &&
           TheColOfLabourKind == b.labourCols && TheFieldOfCol == b.fieldOfCol &&
           TheColOfField == b.colOfField && TheMinuteHandlesFormulas == b.formulas &&
           ThereAreAddedColsInODBC == b.addedCols && state_.ThereAreRowInColsShown == b.kindsShown &&
           TheRowsAreShownGrouped == b.groupedAfter && ThePositionOfDescro == b.descriptionCol &&
           TheLastBoundCol == b.lastBoundCol && TheMarkerCol == b.markerCol && SameTexts(TheColNames, b.colNames) &&
           b.SheetAsLeft(*state_.BuildUpBook);
}
