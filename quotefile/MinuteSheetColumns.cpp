#include "quotefile/MinuteSheetColumns.h"

#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/Workbook.h"
#include "quotefile/MinuteFieldCatalogue.h"

#include <algorithm>

namespace MinuteLayout {

namespace {

constexpr int kDescription = 2;

bool IsTextField(int field) {
    return field == 2 || field == 3 || field == 18 || field == 19 || field == 20 || field == 21;
}

} // namespace

int32_t SheetColour(int32_t value) {
    return value >= 0 && value <= 0xFFFFFF ? value : 0xFFFFFF;
}

int SheetWidth(int32_t twips) {
    constexpr int kWidestColumn = 25000;
    return std::clamp<int32_t>(twips, 0, kWidestColumn);
}

uint16_t NumberFormatCode(sheet::Workbook& book, const QString& code) {
    try {
        sheet::CheckNumberFormat(code);
        return book.Styles().InternCode(code);
    } catch (const basic::Error&) {
        return 0;
    }
}

QString BlockHeading(const QString& name, bool supply, int sub) {
    static const char* const supplyParts[] = {nullptr, "(Monnaie)", "(Remise)", "(K/négo)"};
    static const char* const labourParts[] = {nullptr, "(U/temps)", "(K/temps)"};
    if (sub <= 0 || sub > (supply ? 3 : 2))
        return name;
    const QString shortName = name.size() > 12 ? name.left(9) + QStringLiteral("...") : name;
    return shortName + QLatin1Char('\n') +
           Localize::TranslateText(QString::fromUtf8(supply ? supplyParts[sub] : labourParts[sub]));
}

void LayFieldColumn(sheet::Workbook& book, int sheet, int col, int field, ColumnDefinition& d) {
    if (d.alignment < 1)
        d.alignment = 2;
    const uint16_t code = NumberFormatCode(book, IsTextField(field) ? QStringLiteral("@") : d.numberFormat);
    const sheet::Color colour = book.Formats().MakeColor(SheetColour(d.backColor));
    const bool editable = MinuteFieldCatalogue[size_t(field)].WhiteBackground;
    const int8_t alignment = int8_t(std::clamp<int>(d.alignment, 1, 7));
    book.Formats().FormatRange(sheet, sheet::Range::Cols(col, col), [&](sheet::CellFormat& f) {
        f = sheet::CellFormat{};
        f.alignment.horizontal = alignment;
        f.alignment.vertical = 2;
        f.alignment.wrap = field == kDescription;
        f.numberFormat = code;
        f.locked = !editable;
        f.fill.pattern = 1;
        f.fill.foreground = colour;
    });
    book.Layout().SetColHidden(col, col, false, sheet);
    book.Layout().SetColWidthTwips(col, col, SheetWidth(d.width), sheet);
}

void LayBlockColumn(sheet::Workbook& book, int sheet, int col, bool supply, int sub, const QString& format,
                    int32_t colour) {
    const uint16_t code = NumberFormatCode(book, format);
    const sheet::Color fill = book.Formats().MakeColor(SheetColour(colour));
    book.Formats().FormatRange(sheet, sheet::Range::Cols(col, col), [&](sheet::CellFormat& f) {
        f = sheet::CellFormat{};
        f.alignment.horizontal = int8_t(sub != 1 ? 4 : supply ? 2 : 3);
        f.alignment.vertical = 2;
        f.numberFormat = code;
        f.fill.pattern = 1;
        f.fill.foreground = fill;
        f.locked = !supply && sub == 1;
    });
}

} // namespace MinuteLayout
