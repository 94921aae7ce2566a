/*
 * Edits a build-up layout apart from its slot: FromCurrent copies the slot's values, and none of
 * them go back before WriteToCurrent. The row arrays are indexed by value or sub-column first and
 * by row second; a row's entries in all four belong together and must be moved or cleared
 * together. For a row, value 0 is its kind, 1 its location and 2 a reserved number. For display,
 * RenumberPositions first closes the gaps between the shown columns, then PlaceColumnsAndBlocks
 * can walk the resulting list and set the blocks of kinds among them.
 */
#include "quotefile/MinuteLayoutWork.h"

#include "quotefile/MinuteFieldCatalogue.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kWhite = 16777215;
// Hex C0E0FF with red in the low byte: red 255, green 224, blue 192.
constexpr int32_t kLightOrange = 12640511;

// The catalogue fields whose defaults a new block's sub-columns take: unit price, currency,
// discount, negotiation coefficient of a supply kind; unit time, time unit, coefficient on time
// of a labour kind.
constexpr int kSupplyFields[4] = {5, 6, 8, 9};
// A labour kind has three sub-columns, so index 3 must not reach these tables. The widths and
// formats below match the field lists by index and have to be reordered with them.
constexpr int kLabourFields[3] = {11, 12, 14};
// What the catalogue says when it has not been filled (a test of the model alone).
constexpr int16_t kSupplyWidths[4] = {3500, 2000, 2500, 2000};
constexpr int16_t kLabourWidths[3] = {3000, 3000, 2000};
const char* const kSupplyFormats[4] = {"#,##0.00", "General", "0.00", "0.0000"};
const char* const kLabourFormats[3] = {"#,##0.0000", "General", "0.0000"};

// A catalogue width of 0 or less counts as not filled. The field number is not checked and must be
// 0 to 95.
int16_t CatalogueWidth(int field, int16_t fallback) {
    const int16_t w = MinuteFieldCatalogue[size_t(field)].Width;
    return w > 0 ? w : fallback;
}
QString CatalogueFormat(int field, const char* fallback) {
    const QString& f = MinuteFieldCatalogue[size_t(field)].NumberFormat;
    return f.isEmpty() ? QString::fromLatin1(fallback) : f;
}

// Compares in 64 bits so that one template serves the 16-bit and 32-bit fields; both bounds must
// fit T, or the cast back would change them.
template <class T> T Clamped(T value, int low, int high) {
    return T(std::clamp<int64_t>(int64_t(value), low, high));
}

} // namespace

MinuteLayoutWork MinuteLayoutWork::FromCurrent(const QuotationSlot& slot) {
    MinuteLayoutWork w;
    w.ColumnDefinerWorkArray = slot.MinuteColumns;
    w.DisplayInRowsWorkArray = slot.ColumnPlacement;
    w.DisplayInRowsBackWorkArray = slot.RowColumnColors;
    w.DisplayInRowsWidthWorkArray = slot.RowColumnWidths;
    w.DisplayInRowsFormatWorkArray = slot.RowColumnFormats;
    w.MinuteExtendColorWork = slot.CurrentExtendColors;
    w.MinuteFontNameWork = slot.CurrentFontNames;
    w.MinuteFontSizeWork = slot.CurrentFontSizes;
    return w;
}

// Without rows the slot keeps its own kinds, locations and sub-column settings, while the columns,
// extend colour and font are still replaced.
void MinuteLayoutWork::WriteToCurrent(QuotationSlot& slot, bool withRows) const {
    slot.MinuteColumns = ColumnDefinerWorkArray;
    if (withRows) {
        slot.ColumnPlacement = DisplayInRowsWorkArray;
        slot.RowColumnColors = DisplayInRowsBackWorkArray;
        slot.RowColumnWidths = DisplayInRowsWidthWorkArray;
        slot.RowColumnFormats = DisplayInRowsFormatWorkArray;
    }
    slot.CurrentExtendColors = MinuteExtendColorWork;
    slot.CurrentFontNames = MinuteFontNameWork;
    slot.CurrentFontSizes = MinuteFontSizeWork;
}

// The position is not checked and must be 0 to 95. An unknown property name gives an invalid
// QVariant, not an error.
QVariant MinuteLayoutWork::RETURNColumnDefinerWorkArray(int32_t pos1, const QString& what) const {
    const ColumnDefinition& d = ColumnDefinerWorkArray[size_t(pos1)];
    if (what == QLatin1String("ShownFieldName"))
        return d.name;
    if (what == QLatin1String("PositionOfField"))
        return QVariant::fromValue<int16_t>(d.position);
    if (what == QLatin1String("HAlign"))
        return QVariant::fromValue<int16_t>(d.alignment);
    if (what == QLatin1String("NumberFormat"))
        return d.numberFormat;
    // The width is stored in 32 bits but handed out in 16, so 40000 comes back as 32767 instead of
    // wrapping to a negative number.
    if (what == QLatin1String("Width"))
        return QVariant::fromValue<int16_t>(int16_t(std::clamp<int32_t>(d.width, INT16_MIN, INT16_MAX)));
    if (what == QLatin1String("BackColor"))
        return QVariant::fromValue<int32_t>(d.backColor);
    if (what == QLatin1String("ColumnFormula"))
        return d.formula;
    return {};
}

// Takes the same property names as the getter. An unknown name changes nothing, and a value that
// does not convert to a number is stored as 0.
void MinuteLayoutWork::ASSIGNColumnDefinerWorkArray(int32_t pos1, const QString& what, const QVariant& passedValue) {
    ColumnDefinition& d = ColumnDefinerWorkArray[size_t(pos1)];
    if (what == QLatin1String("ShownFieldName"))
        d.name = passedValue.toString();
    else if (what == QLatin1String("PositionOfField"))
        d.position = int16_t(passedValue.toInt());
    else if (what == QLatin1String("HAlign"))
        d.alignment = int16_t(passedValue.toInt());
    else if (what == QLatin1String("NumberFormat"))
        d.numberFormat = passedValue.toString();
    else if (what == QLatin1String("Width"))
        d.width = int16_t(passedValue.toInt());
    else if (what == QLatin1String("BackColor"))
        d.backColor = passedValue.toInt();
    else if (what == QLatin1String("ColumnFormula"))
        d.formula = passedValue.toString();
}

void MinuteLayoutWork::ClearRowsWorkArrays() {
    for (auto& v : DisplayInRowsWorkArray)
        v.fill(0);
    for (auto& v : DisplayInRowsBackWorkArray)
        v.fill(0);
    for (auto& v : DisplayInRowsWidthWorkArray)
        v.fill(0);
    for (auto& v : DisplayInRowsFormatWorkArray)
        v.fill(QString());
}

// Brings the values into the ranges that the profile's Parse accepts, which is why Lines calls it
// before writing. Colours, formats and the reserved values stay as they are.
void MinuteLayoutWork::Clamp() {
    for (ColumnDefinition& d : ColumnDefinerWorkArray) {
        d.position = Clamped(d.position, 0, 255);
        d.width = Clamped(d.width, 0, 32767);
        // As the sheets take it: no alignment is left.
        if (d.alignment < 1 || d.alignment > 4)
            d.alignment = 2;
    }
    for (int r = 0; r < Rows; ++r) {
        int16_t& kind = DisplayInRowsWorkArray[0][size_t(r)];
        // An invalid kind such as 100 becomes 0, which frees the row, but its location and
        // sub-column settings remain.
        kind = MinuteLayout::KindCode(kind);
        int16_t& location = DisplayInRowsWorkArray[1][size_t(r)];
        location = Clamped(location, 0, 255);
        for (int k = 0; k < 4; ++k) {
            int16_t& w = DisplayInRowsWidthWorkArray[size_t(k)][size_t(r)];
            w = Clamped(w, 0, 32767);
        }
    }
}

// Moves the rows that have a location to the front, in order of location. With locations 5, 0, 3
// in the first three rows, old row 2 goes to row 0, old row 0 to row 1, and the rest is cleared.
void MinuteLayoutWork::PackRows() {
    bool used = false;
    for (int r = 0; r < Rows; ++r)
        used = used || DisplayInRowsWorkArray[0][size_t(r)] > 0 || DisplayInRowsWorkArray[1][size_t(r)] > 0;
    if (!used)
        return;
    // The copy must be taken before the clear, since the rows are refilled from it.
    const MinuteLayoutWork old = *this;
    ClearRowsWorkArrays();
    std::vector<int> order;
    // The location alone decides: a row with a kind but location 0 is not carried over.
    for (int r = 0; r < Rows; ++r)
        if (old.DisplayInRowsWorkArray[1][size_t(r)] > 0)
            order.push_back(r);
    // Rows with equal locations keep their relative order because the sort is stable.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return old.DisplayInRowsWorkArray[1][size_t(a)] < old.DisplayInRowsWorkArray[1][size_t(b)];
    });
    for (size_t to = 0; to < order.size(); ++to) {
        const size_t from = size_t(order[to]);
        for (int v = 0; v < 3; ++v)
            DisplayInRowsWorkArray[size_t(v)][to] = old.DisplayInRowsWorkArray[size_t(v)][from];
        for (int k = 0; k < 4; ++k) {
            DisplayInRowsBackWorkArray[size_t(k)][to] = old.DisplayInRowsBackWorkArray[size_t(k)][from];
            DisplayInRowsWidthWorkArray[size_t(k)][to] = old.DisplayInRowsWidthWorkArray[size_t(k)][from];
            DisplayInRowsFormatWorkArray[size_t(k)][to] = old.DisplayInRowsFormatWorkArray[size_t(k)][from];
        }
    }
}

// Looks at the kind alone, so a row with a leftover location still counts as free; -1 means that
// all rows are taken.
int MinuteLayoutWork::FreeRow() const {
    for (int r = 0; r < Rows; ++r)
        if (DisplayInRowsWorkArray[0][size_t(r)] == 0)
            return r;
    return -1;
}

// Gives the first match if a kind occurs twice. Asked for kind 0, it finds the same row as
// FreeRow.
int MinuteLayoutWork::RowOfKind(int16_t kind) const {
    for (int r = 0; r < Rows; ++r)
        if (DisplayInRowsWorkArray[0][size_t(r)] == kind)
            return r;
    return -1;
}

// Fills every value of the first free row, so nothing of a former kind stays behind. Neither the
// code's range nor an existing row of the same kind is checked here.
bool MinuteLayoutWork::AddKindRow(int16_t kind) {
    const int r = FreeRow();
    if (r < 0)
        return false;
    const size_t row = size_t(r);
    const bool supply = kind < 100;
    DisplayInRowsWorkArray[0][row] = kind;
    // After RenumberPositions the positions end at 96 at most, so no column matches location 250
    // and PlaceColumnsAndBlocks puts the new block after the columns.
    DisplayInRowsWorkArray[1][row] = 250;
    DisplayInRowsWorkArray[2][row] = 0;
    for (int k = 0; k < 4; ++k) {
        const size_t s = size_t(k);
        if (supply) {
            DisplayInRowsBackWorkArray[s][row] = kWhite;
            DisplayInRowsWidthWorkArray[s][row] = CatalogueWidth(kSupplyFields[k], kSupplyWidths[k]);
            DisplayInRowsFormatWorkArray[s][row] = CatalogueFormat(kSupplyFields[k], kSupplyFormats[k]);
        } else if (k < 3) {
            DisplayInRowsBackWorkArray[s][row] = k == 1 ? kLightOrange : kWhite;
            DisplayInRowsWidthWorkArray[s][row] = CatalogueWidth(kLabourFields[k], kLabourWidths[k]);
            DisplayInRowsFormatWorkArray[s][row] = CatalogueFormat(kLabourFields[k], kLabourFormats[k]);
        } else {
            // The unused fourth sub-column of a labour kind is still written, to overwrite what
            // the row held before.
            DisplayInRowsBackWorkArray[s][row] = 0;
            DisplayInRowsWidthWorkArray[s][row] = 0;
            DisplayInRowsFormatWorkArray[s][row] = QStringLiteral("0");
        }
    }
    return true;
}

namespace MinuteLayout {

// An inch has 1440 twips and 25.4 mm: 10 mm is 566.93, rounded to 567.
int32_t TwipsFromMillimetres(double millimetres) {
    return int32_t(std::lround(millimetres * 1440.0 / 25.4));
}

// Whole millimetres only, so a round trip can change a width: 500 twips shows as 9, and 9 mm
// converts back to 510.
QString MillimetresText(int32_t twips) {
    return QString::number(std::lround(double(twips) * 25.4 / 1440.0));
}

int16_t KindCode(int16_t code) {
    return (code >= 1 && code <= 99) || (code >= 101 && code <= 199) ? code : 0;
}

// Numbers the shown columns 1, 2, 3 and so on, and returns their indices in that order. Columns at
// position 0 or below are hidden and left untouched.
std::vector<int> RenumberPositions(std::array<ColumnDefinition, 96>& columns) {
    std::vector<int> shown;
    for (int j = 0; j < int(columns.size()); ++j)
        if (columns[size_t(j)].position >= 1)
            shown.push_back(j);
    // At equal positions the higher index comes first: columns 3, 7 and 9 at positions 4, 4 and 2
    // are ordered 9, 7, 3.
    std::stable_sort(shown.begin(), shown.end(), [&](int a, int b) {
        const int pa = columns[size_t(a)].position, pb = columns[size_t(b)].position;
        return pa != pb ? pa < pb : a > b;
    });
    for (size_t i = 0; i < shown.size(); ++i)
        columns[size_t(shown[i])].position = int16_t(std::min<size_t>(i + 1, 255));
    return shown;
}

// Builds the left-to-right list of columns and blocks, and rewrites the locations to match where
// the blocks went. Location p + 2 means just after the column at position p. The budget limits the
// single columns only: a block of a valid kind is listed even when no room is left.
std::vector<PlacedItem> PlaceColumnsAndBlocks(const std::vector<int>& shown,
                                              const std::array<ColumnDefinition, 96>& columns,
                                              const std::array<int16_t, 10>& kinds,
                                              std::array<int16_t, 10>& locations, int columnBudget) {
    std::vector<PlacedItem> items;
    std::array<bool, 10> placed{};
    int used = 0;
    const auto place = [&](int r) {
        // Marked before the kind is tested, so an empty row is also dealt with once.
        placed[size_t(r)] = true;
        const int16_t kind = KindCode(kinds[size_t(r)]);
        if (kind == 0)
            return;
        items.push_back({true, r});
        // Adds no more than the room left: with a budget of 10 and 8 used, a block 4 wide adds 2.
        // The max keeps the addition from going negative when the budget itself is negative.
        used += std::min(BlockWidth(kind), std::max(columnBudget - used, 0));
    };
    // Location 2 stands for position 0, before the first column. The loop stops at the first such
    // row; another one matches no shown column and ends up after them.
    for (int r = 0; r < 10; ++r)
        if (locations[size_t(r)] == 2) {
            place(r);
            break;
        }
    for (int j : shown) {
        // Blocks tied to the columns cut off here are picked up by the loop after this one.
        if (used >= columnBudget)
            break;
        items.push_back({false, j});
        ++used;
        const int position = columns[size_t(j)].position;
        // Several rows can follow the same column; they are then placed in row order.
        for (int r = 0; r < 10; ++r)
            if (!placed[size_t(r)] && locations[size_t(r)] == position + 2)
                place(r);
    }
    // Rows that matched no listed column go to the end in row order, and row 3, for example, gets
    // location 100.
    for (int r = 0; r < 10; ++r)
        if (!placed[size_t(r)]) {
            place(r);
            locations[size_t(r)] = int16_t(97 + r);
        }
    // Runs last because the loop above also gives a location to rows without a valid kind.
    for (int r = 0; r < 10; ++r)
        if (KindCode(kinds[size_t(r)]) == 0)
            locations[size_t(r)] = 0;
    return items;
}

} // namespace MinuteLayout
