/*
 * Resets the stored column sets of the current slot and copies them to and from the set in use.
 * One array holds both stored sets, the build-up set from entry 0 and the nomenclature set from
 * entry 100, so the same code serves both with a different first entry. A reset changes only the
 * stored set; the set in use follows once CopyColumnSettings is called. Without a valid current
 * slot the functions change nothing.
 */
#include "quotefile/ForMainOnly_ColumnSets.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotefile/QuotationSettings.h"

namespace ForMainOnly {

namespace {

constexpr int32_t kWhite = 16777215;
// Entry 21 (121) is the user-defined field: its caption is the user's, even after a reset.
constexpr int kUserField = 21;

// Null when no slot is current or the number is out of range; callers return quietly on null.
QuotationSlot* CurrentSlot() {
    if (CurrentQuotationSlot < 0 || CurrentQuotationSlot >= QuotationSlotCount())
        return nullptr;
    return &Slot(CurrentQuotationSlot);
}

// Captions come in three kinds. Free fields are numbered from one with two digits, so the first is
// "X01" and the twelfth "X12"; the user's field keeps its caption; the others take the
// catalogue's. Layout, format and colour are reset for each field, the user's included.
void ResetSet(QuotationSlot& s, int first) {
    for (int f = 0; f < MinuteFieldCount; ++f) {
        const MinuteFieldTemplate& t = MinuteFieldCatalogue[size_t(f)];
        ColumnDefinition& c = s.StoredColumnSets[size_t(first + f)];
        if (f >= FirstFreeMinuteField)
            c.name = QStringLiteral("X%1").arg(f - FirstFreeMinuteField + 1, 2, 10, QLatin1Char('0'));
        else if (f != kUserField)
            c.name = t.Caption;
        c.position = t.PositionOfField;
        c.width = t.Width;
        c.numberFormat = t.NumberFormat;
        c.alignment = t.HAlign;
        c.backColor = t.WhiteBackground ? kWhite : QuotationSettings::DefaultExtendColor;
        c.formula.clear();
    }
}

} // namespace

void ResetMinuteColumns() {
    QuotationSlot* s = CurrentSlot();
    if (!s)
        return;
    ResetSet(*s, 0);
    // Placement, formats, widths and colours by row belong to the build-up set alone, which is why
    // the nomenclature reset has no such step.
    for (auto& row : s->ColumnPlacement)
        row.fill(0);
    for (auto& column : s->RowColumnFormats)
        column.fill(QString());
    for (auto& column : s->RowColumnWidths)
        column.fill(0);
    for (auto& column : s->RowColumnColors)
        column.fill(0);
    s->MinuteExtendColors = QuotationSettings::DefaultExtendColor;
    s->MinuteFontNames = QStringLiteral("Arial");
    s->MinuteFontSizes = 8;
}

void ResetNomenclatureColumns() {
    QuotationSlot* s = CurrentSlot();
    if (!s)
        return;
    ResetSet(*s, 100);
    s->NomenclatureExtendColors = QuotationSettings::DefaultExtendColor;
    s->NomenclatureFontNames = QStringLiteral("Arial");
    s->NomenclatureFontSizes = 8;
}

void CopyColumnSettings(const QString& direction) {
    const QString d = direction;
    const bool toCurrent = d == Localize::KeepLiteral(QStringLiteral("MINUTETOCURRENT")) ||
                           d == Localize::KeepLiteral(QStringLiteral("NOMTOCURRENT"));
    const bool fromCurrent = d == Localize::KeepLiteral(QStringLiteral("CURRENTTOMINUTE")) ||
                             d == Localize::KeepLiteral(QStringLiteral("CURRENTTONOM"));
    // The direction is checked before the slot, so a wrong word is reported even when no quotation
    // is open.
    if (!toCurrent && !fromCurrent) {
        ui::MsgBox(Localize::TranslateText(QStringLiteral("ERROR : WRONG COL PARM!")), ui::vbCritical);
        return;
    }
    QuotationSlot* s = CurrentSlot();
    if (!s)
        return;
    // Either direction of the build-up set contains "MINUTE". With "NOMTOCURRENT" the first entry
    // is 100, so current column 5 is filled from stored entry 105.
    const bool minute = d.contains(QStringLiteral("MINUTE"));
    const size_t first = minute ? 0 : 100;
    // References to the chosen set's display values, so the same three lines below serve both
    // sets, whether read or written.
    int32_t& color = minute ? s->MinuteExtendColors : s->NomenclatureExtendColors;
    QString& font = minute ? s->MinuteFontNames : s->NomenclatureFontNames;
    int16_t& size = minute ? s->MinuteFontSizes : s->NomenclatureFontSizes;
    for (size_t n = 0; n < size_t(MinuteFieldCount); ++n) {
        if (toCurrent)
            s->MinuteColumns[n] = s->StoredColumnSets[first + n];
        else
            s->StoredColumnSets[first + n] = s->MinuteColumns[n];
    }
    if (toCurrent) {
        s->CurrentExtendColors = color;
        s->CurrentFontNames = font;
        s->CurrentFontSizes = size;
    } else {
        color = s->CurrentExtendColors;
        font = s->CurrentFontNames;
        size = s->CurrentFontSizes;
    }
}

} // namespace ForMainOnly
