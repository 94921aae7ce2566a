/*
 * Creates the four workbooks that the report generator shares and guards the access to its layout
 * work arrays. LoadMinuteFontDefaults copies the layout of the hand-over into these arrays, so the
 * hand-over must have been read first, and a second call drops whatever was assigned since. The
 * RETURN and ASSIGN methods then read and change the copies one element at a time and leave the
 * hand-over as it was. They check both positions before they index, because the arrays behind them
 * have fixed sizes.
 */
#include "reportgen/engine/ReportGenState.h"

#include "platform/sheet/Workbook.h"
#include "reportgen/engine/ReportGenEngine.h"

namespace {

// Accepts 0 to count - 1. Negative values must be refused here, because the callers convert the
// position to size_t, where -1 would become a huge index.
bool InRange(int32_t value, int32_t count) {
    return value >= 0 && value < count;
}

} // namespace

// Book[1] to Book[3] are dereferenced by the build without a null test, so each one has to exist
// from the start, even while empty.
ReportGenState::ReportGenState() {
    for (auto& book : Book)
        book = std::make_unique<sheet::Workbook>();
}

// Defaulted here and not in the header, which only forward-declares sheet::Workbook: unique_ptr
// needs the complete type to delete it.
ReportGenState::~ReportGenState() = default;

// --- The layout work arrays

void ReportGenState::EmptyTemplateBook() {
    Book[2]->RestoreFrom(sheet::Workbook());
}

// Covers the whole column layout as well as the font: columns, placement, colours, widths and
// formats.
void ReportGenState::LoadMinuteFontDefaults() {
    ColumnDefinerWorkArray = HandOver.MinuteColumns;
    DisplayInRowsWorkArray = HandOver.ColumnPlacement;
    DisplayInRowsBackWorkArray = HandOver.RowColumnColors;
    DisplayInRowsWidthWorkArray = HandOver.RowColumnWidths;
    DisplayInRowsFormatWorkArray = HandOver.RowColumnFormats;
    MinuteExtendColorWork = DefaultMinuteExtendColor;
    MinuteFontNameWork = DefaultMinuteFontName;
    MinuteFontSizeWork = DefaultMinuteFontSize;
}

// Attribute names are compared exactly, case included. An invalid QVariant is the answer for a bad
// position or an unknown name.
QVariant ReportGenState::RETURNColumnDefinerWorkArray(int32_t Pos1, const QString& What) const {
    if (!InRange(Pos1, 96))
        return {};
    const ColumnDefinition& c = ColumnDefinerWorkArray[size_t(Pos1)];
    if (What == QLatin1String("ShownFieldName"))
        return c.name;
    if (What == QLatin1String("PositionOfField"))
        return int(c.position);
    if (What == QLatin1String("HAlign"))
        return int(c.alignment);
    if (What == QLatin1String("NumberFormat"))
        return c.numberFormat;
    // Passes through 16 signed bits, so a stored 65535 would read as -1.
    if (What == QLatin1String("Width"))
        return int(int16_t(c.width));
    if (What == QLatin1String("BackColor"))
        return c.backColor;
    if (What == QLatin1String("ColumnFormula"))
        return c.formula;
    return {};
}

// A value that does not convert to a number is stored as 0, and the 16-bit fields keep only the
// low 16 bits: 70000 ends up as 4464.
void ReportGenState::ASSIGNColumnDefinerWorkArray(int32_t Pos1, const QString& What, const QVariant& PassedValue) {
    if (!InRange(Pos1, 96))
        return;
    ColumnDefinition& c = ColumnDefinerWorkArray[size_t(Pos1)];
    if (What == QLatin1String("ShownFieldName"))
        c.name = PassedValue.toString();
    else if (What == QLatin1String("PositionOfField"))
        c.position = int16_t(PassedValue.toInt());
    else if (What == QLatin1String("HAlign"))
        c.alignment = int16_t(PassedValue.toInt());
    else if (What == QLatin1String("NumberFormat"))
        c.numberFormat = PassedValue.toString();
    else if (What == QLatin1String("Width"))
        c.width = int16_t(PassedValue.toInt());
    else if (What == QLatin1String("BackColor"))
        c.backColor = PassedValue.toInt();
    else if (What == QLatin1String("ColumnFormula"))
        c.formula = PassedValue.toString();
}

// Callers pass the row first, but the array is stored the other way round: (7, 2) reads [2][7].
// This array has three items per row, the colour, width and format arrays four columns.
int16_t ReportGenState::RETURNDisplayInRowsWorkArray(int32_t Pos1, int32_t Pos2) const {
    return InRange(Pos1, 10) && InRange(Pos2, 3) ? DisplayInRowsWorkArray[size_t(Pos2)][size_t(Pos1)] : int16_t(0);
}

void ReportGenState::ASSIGNDisplayInRowsWorkArray(int32_t Pos1, int32_t Pos2, int16_t PassedValue) {
    if (InRange(Pos1, 10) && InRange(Pos2, 3))
        DisplayInRowsWorkArray[size_t(Pos2)][size_t(Pos1)] = PassedValue;
}

// 0 is also a value that can be stored, so the caller cannot tell a bad position from a real 0.
int32_t ReportGenState::RETURNDisplayInRowsBackWorkArray(int32_t Pos1, int32_t Pos2) const {
    return InRange(Pos1, 10) && InRange(Pos2, 4) ? DisplayInRowsBackWorkArray[size_t(Pos2)][size_t(Pos1)] : 0;
}

void ReportGenState::ASSIGNDisplayInRowsBackWorkArray(int32_t Pos1, int32_t Pos2, int32_t PassedValue) {
    if (InRange(Pos1, 10) && InRange(Pos2, 4))
        DisplayInRowsBackWorkArray[size_t(Pos2)][size_t(Pos1)] = PassedValue;
}

int16_t ReportGenState::RETURNDisplayInRowsWidthWorkArray(int32_t Pos1, int32_t Pos2) const {
    return InRange(Pos1, 10) && InRange(Pos2, 4) ? DisplayInRowsWidthWorkArray[size_t(Pos2)][size_t(Pos1)]
                                                 : int16_t(0);
}

void ReportGenState::ASSIGNDisplayInRowsWidthWorkArray(int32_t Pos1, int32_t Pos2, int16_t PassedValue) {
    if (InRange(Pos1, 10) && InRange(Pos2, 4))
        DisplayInRowsWidthWorkArray[size_t(Pos2)][size_t(Pos1)] = PassedValue;
}

QString ReportGenState::RETURNDisplayInRowsFormatWorkArray(int32_t Pos1, int32_t Pos2) const {
    return InRange(Pos1, 10) && InRange(Pos2, 4) ? DisplayInRowsFormatWorkArray[size_t(Pos2)][size_t(Pos1)]
                                                 : QString();
}

void ReportGenState::ASSIGNDisplayInRowsFormatWorkArray(int32_t Pos1, int32_t Pos2, const QString& PassedValue) {
    if (InRange(Pos1, 10) && InRange(Pos2, 4))
        DisplayInRowsFormatWorkArray[size_t(Pos2)][size_t(Pos1)] = PassedValue;
}
