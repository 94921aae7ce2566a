#pragma once
#include "core/ForMainOnly_Slots.h"
#include "platform/sheet/CellFormat.h"
#include "platform/sheet/formula/CellAccess.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace sheet {
class Workbook;
}

// The look of the columns of a sheet laid out as a build-up sheet, shared by the build-up sheet's
// binding and the layout preview so that the preview shows what the sheet will be.
namespace MinuteLayout {

// A colour of a layout as a sheet takes it: anything that is no RGB value reads as white.
int32_t SheetColour(int32_t value);
// A width of a layout as a sheet takes it: none below 0, none wider than the sheet's widest
// column (a layout from an older file or a profile may ask for more).
int SheetWidth(int32_t twips);
// The workbook's number of a format code; a code that is no format reads as "General".
uint16_t NumberFormatCode(sheet::Workbook& book, const QString& code);
// A block's heading after its first column: the name cut to 9 characters and "..." past 12, then
// the sub-column's line ("(Monnaie)", "(U/temps)"...); the first column shows the name whole.
QString BlockHeading(const QString& name, bool supply, int sub);

// Column col of sheet `sheet` laid whole for a field of the lines: its alignment (none given is
// left, written back), the text format of the text fields, its width, fill and lock (the input
// fields are editable).
void LayFieldColumn(sheet::Workbook& book, int sheet, int col, int field, ColumnDefinition& definition);
// The format LayFieldColumn gives the column, its alignment written back as there.
sheet::CellFormat FieldColumnFormat(sheet::Workbook& book, int field, ColumnDefinition& definition);
// Column col laid for sub-column `sub` of a kind's block: right-aligned but the currency (left)
// and the time unit (centred, the only locked one); its width is the caller's.
void LayBlockColumn(sheet::Workbook& book, int sheet, int col, bool supply, int sub, const QString& format,
                    int32_t colour);
// The format LayBlockColumn gives the column.
sheet::CellFormat BlockColumnFormat(sheet::Workbook& book, bool supply, int sub, const QString& format,
                                    int32_t colour);

// "07 - name": how a kind or a currency shows in its cell and in the pick lists.
inline QString KindCellText(int number, const QString& name) {
    return QStringLiteral("%1 - ").arg(number, 2, 10, QLatin1Char('0')) + name;
}

// The sheets of a workbook by name, for the formula engine.
class BookSheets : public sheet::formula::SheetNames {
public:
    explicit BookSheets(const sheet::Workbook& book) : book_(book) {}
    std::optional<int> SheetIdOf(const QString& name) const override;
    QString SheetNameOf(int sheetId) const override;

private:
    const sheet::Workbook& book_;
};

// The names MO01 to MO99 of the hourly rates defined in a book, each with the formula text that
// `rate` gives for its labour kind 1..99.
void DefineRateNames(sheet::Workbook& book, const std::function<QString(int)>& rate);

} // namespace MinuteLayout
