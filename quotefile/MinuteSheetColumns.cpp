/*
 * Turns a layout's column definitions and kind blocks into the cell formats, widths and headings
 * of a sheet. The two Lay functions each take a format from their matching Format function and put
 * it on a whole column; both of those send colours through SheetColour and number formats through
 * NumberFormatCode, so odd values from a layout are brought into range here. The rest serves
 * formulas: sheet look-up by name or id, and the hourly rate names.
 */
#include "quotefile/MinuteSheetColumns.h"

#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/Workbook.h"
#include "quotefile/MinuteFieldCatalogue.h"

#include <QSet>
#include <algorithm>
#include <array>

namespace MinuteLayout {

namespace {

constexpr int kDescription = 2;

// These fields get the "@" format whatever number format their definition holds. The numbers are
// indexes into MinuteFieldCatalogue, so they must follow its order.
bool IsTextField(int field) {
    return field == 2 || field == 3 || field == 18 || field == 19 || field == 20 || field == 21;
}

} // namespace

// The layout default 12640511 (0xC0E0FF) passes unchanged; -1 or 0x1000000 gives 0xFFFFFF.
int32_t SheetColour(int32_t value) {
    return value >= 0 && value <= 0xFFFFFF ? value : 0xFFFFFF;
}

int SheetWidth(int32_t twips) {
    constexpr int kWidestColumn = 25000;
    return std::clamp<int32_t>(twips, 0, kWidestColumn);
}

uint16_t NumberFormatCode(sheet::Workbook& book, const QString& code) {
    // A code's check depends on its text alone: each column building meets the layout's few
    // codes again, so those found sound are not parsed again. Most are the layout's own strings,
    // passed again as they stand: a text still shared with one kept here is that one's text (a
    // string written meanwhile has text of its own), and is known without being looked up.
    struct Checked {
        QSet<QString> sound;
        std::array<QString, 16> recent;
        size_t next = 0;
    };
    // One cache per thread, so it needs no lock. It remembers only that a code is sound, never its
    // number, which belongs to one workbook: InternCode is therefore called on every path.
    static thread_local Checked checked;
    Checked& c = checked;
    const auto shared = [&] {
        return std::any_of(c.recent.begin(), c.recent.end(), [&](const QString& r) {
            return r.isSharedWith(code) && r.constData() == code.constData() && r.size() == code.size();
        });
    };
    try {
        if (shared())
            return book.Styles().InternCode(code);
        if (!c.sound.contains(code)) {
            sheet::CheckNumberFormat(code);
            // Bounds the memory; codes dropped here are simply parsed again when next met.
            if (c.sound.size() >= 1024)
                c.sound.clear();
            c.sound.insert(code);
        }
        // A literal's text has no owner to share with: it takes the look-up each time.
        if (code.data_ptr().isMutable()) {
            // The copy kept here holds the text alive, so its address cannot be reused by another
            // string while it is compared. The seventeenth text replaces the first.
            c.recent[c.next] = code;
            c.next = (c.next + 1) % c.recent.size();
        }
        return book.Styles().InternCode(code);
    } catch (const basic::Error&) {
        // A refused code was never inserted, so it is checked again at each call.
        return 0;
    }
}

QString BlockHeading(const QString& name, bool supply, int sub) {
    static const char* const supplyParts[] = {nullptr, "(Monnaie)", "(Remise)", "(K/négo)"};
    static const char* const labourParts[] = {nullptr, "(U/temps)", "(K/temps)"};
    // Also keeps the null first entry of both tables, and indexes past their ends, from being
    // read.
    if (sub <= 0 || sub > (supply ? 3 : 2))
        return name;
    // A name of 13 characters becomes 9 plus "...", 12 in all; one of 12 stays whole.
    const QString shortName = name.size() > 12 ? name.left(9) + QStringLiteral("...") : name;
    return shortName + QLatin1Char('\n') +
           Localize::TranslateText(QString::fromUtf8(supply ? supplyParts[sub] : labourParts[sub]));
}

sheet::CellFormat FieldColumnFormat(sheet::Workbook& book, int field, ColumnDefinition& d) {
    // Written into the caller's definition, so the layout itself then holds the alignment shown.
    if (d.alignment < 1)
        d.alignment = 2;
    sheet::CellFormat f;
    f.alignment.horizontal = int8_t(std::clamp<int>(d.alignment, 1, 7));
    f.alignment.vertical = 2;
    f.alignment.wrap = field == kDescription;
    f.numberFormat = NumberFormatCode(book, IsTextField(field) ? QStringLiteral("@") : d.numberFormat);
    // Reads the catalogue, so InitMinuteColumnNames must have filled it before columns are laid.
    f.locked = !MinuteFieldCatalogue[size_t(field)].WhiteBackground;
    f.fill.pattern = 1;
    f.fill.foreground = book.Formats().MakeColor(SheetColour(d.backColor));
    return f;
}

void LayFieldColumn(sheet::Workbook& book, int sheet, int col, int field, ColumnDefinition& d) {
    const sheet::CellFormat format = FieldColumnFormat(book, field, d);
    // The format is worked out once above and replaces each cell format whole, leaving nothing of
    // an earlier layout.
    book.Formats().FormatRange(sheet, sheet::Range::Cols(col, col), [&](sheet::CellFormat& f) { f = format; });
    book.Layout().SetColHidden(col, col, false, sheet);
    book.Layout().SetColWidthTwips(col, col, SheetWidth(d.width), sheet);
}

sheet::CellFormat BlockColumnFormat(sheet::Workbook& book, bool supply, int sub, const QString& format,
                                    int32_t colour) {
    sheet::CellFormat f;
    f.alignment.horizontal = int8_t(sub != 1 ? 4 : supply ? 2 : 3);
    f.alignment.vertical = 2;
    f.numberFormat = NumberFormatCode(book, format);
    f.fill.pattern = 1;
    f.fill.foreground = book.Formats().MakeColor(SheetColour(colour));
    f.locked = !supply && sub == 1;
    return f;
}

void LayBlockColumn(sheet::Workbook& book, int sheet, int col, bool supply, int sub, const QString& format,
                    int32_t colour) {
    const sheet::CellFormat laid = BlockColumnFormat(book, supply, sub, format, colour);
    // Unlike LayFieldColumn, this neither sets the width nor unhides the column.
    book.Formats().FormatRange(sheet, sheet::Range::Cols(col, col), [&](sheet::CellFormat& f) { f = laid; });
}

std::optional<int> BookSheets::SheetIdOf(const QString& name) const {
    const int sheet = book_.SheetIndex(name);
    // Only indexes above 0 count as a sheet found.
    return sheet > 0 ? std::optional<int>(book_.SheetId(sheet)) : std::nullopt;
}

QString BookSheets::SheetNameOf(int sheetId) const {
    const int sheet = book_.SheetOfId(sheetId);
    return sheet > 0 ? book_.SheetName(sheet) : QString();
}

void DefineRateNames(sheet::Workbook& book, const std::function<QString(int)>& rate) {
    // Kind 7 defines MO07; a name already defined is set again with the new text.
    for (int k = 1; k <= 99; ++k)
        book.DefinedNames().SetDefinedName(QStringLiteral("MO%1").arg(k, 2, 10, QLatin1Char('0')), rate(k));
}

} // namespace MinuteLayout
