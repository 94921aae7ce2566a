// A value typed into the build-up sheet, as far as the in-cell edits need it until the build-up
// sheet's own editing comes: the edit's line found and its undo point opened first, then the value
// checked by the field of its column and stored into the line's record and the cell. Nothing is
// priced here: the line and the task's totals wait for the next recalculation.
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly_Slots.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Strings.h"
#include "platform/db/Recordset.h"
#include "platform/db/Schema.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/shell/Poste.h"

#include <optional>

using namespace BuildUpFields;

namespace {

bool IsKey(const QString& text) {
    return text.size() == 16;
}

// The fields that a kind's columns show, in column order: a supply kind's price, currency,
// discount and coefficient, a labour kind's time, time unit and coefficient.
constexpr Field kSupplyGroup[] = {PricePerUnit, LocalDouble, PriceOff, CoeffOnPrice};
constexpr Field kLabourGroup[] = {TimePerUnit, TimeUnit, CoeffOnTime};

// The number of a pick-list entry as its cell shows it ("07 - name") or as typed ("7").
std::optional<int> EntryNumber(const QString& text) {
    const QString t = basic::Trim(text);
    if (t.isEmpty())
        return 0;
    double v = 0;
    if (basic::TryParseNumber(t, v) && v == int(v))
        return int(v);
    bool ok = false;
    const int n = t.left(2).toInt(&ok);
    if (ok && t.mid(2).startsWith(QStringLiteral(" - ")))
        return n;
    return std::nullopt;
}

} // namespace

bool PosteBuildUp::PrepareMinuteEdit() {
    sheet::Workbook& book = Book();
    int row = book.Row();
    if (window_.TheWhereAmIStringValue == QLatin1String("N") && TheRowsAreShownGrouped && row > 1)
        --row;
    EditTask = basic::Trim(book.TextSRC(1, row, TaskKeyColumn));
    EditLine = int32_t(book.NumberSRC(1, row, LineColumn));
    EditRow = book.Row();
    EditColumn = book.Col();
    EditText = book.TextSRC(1, EditRow, EditColumn);
    bool found = false;
    try {
        if (MRecordset && IsKey(EditTask)) {
            MRecordset->Seek(QStringLiteral("="), EditTask, EditLine);
            found = !MRecordset->NoMatch();
        }
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "build-up: the edited line was not sought:" << e.what();
    }
    if (!found) {
        EditTask.clear();
        ui::MsgBox(T("Erreur, édition impossible !"), ui::vbExclamation, QString());
        return false;
    }
    window_.CommitAndBeginTrans(false, T("la saisie"));
    return true;
}

void PosteBuildUp::StoreMinuteEntry(QString& text, bool fromBind) {
    if (!IsKey(EditTask) || EditLine < 1 || EditLine > LastLineNumber)
        return;
    window_.SetNeedToSave();
    sheet::Workbook& book = Book();
    const QuotationSlot* slot = window_.OwnSlot();
    const int code = GetTheStoredColInt(EditColumn);
    // The field the column stands for; a kind's column also gives the line that kind.
    int field = code >= 0 && code < FieldCount ? code : -1;
    int kindField = -1, kind = 0;
    if (code > KindColumnCode && code < KindColumnCode + 200) {
        const bool supply = code < KindColumnCode + 100;
        kind = code - KindColumnCode - (supply ? 0 : 100);
        int offset = 0;
        while (EditColumn - offset - 1 >= 1 && GetTheStoredColInt(EditColumn - offset - 1) == code)
            ++offset;
        offset %= supply ? 4 : 3;
        field = supply ? kSupplyGroup[offset] : kLabourGroup[offset];
        kindField = supply ? SupplyKind : TimeKind;
    }
    // The three columns whose values are 0 to 99, each with the names it shows.
    const std::array<QString, 100>* names = nullptr;
    if (slot) {
        if (field == SupplyKind)
            names = &slot->SupplyKindNames;
        else if (field == TimeKind)
            names = &slot->HourlyRateNames;
        else if (field == LocalDouble)
            names = &slot->CurrencyCodes;
    }
    const auto refuse = [&](const QString& message) {
        if (!message.isEmpty())
            ui::MsgBox(message, ui::vbExclamation, QString());
        text = EditText;
    };
    if (field < 0 || field == TaskIndex || field == LineNumber || field == IndexForWholeMinute || !MRecordset)
        return refuse(QString());

    QVariant value;
    try {
        db::Field& target = MRecordset->Fields(field);
        const int16_t type = target.Type();
        const bool textual = type == db::dbText || type == db::dbMemo;
        if (field == Description && text.size() > 250)
            return refuse(T("La description ne peut accepter plus de 250 caractères !"));
        if (field == Unit && text.size() > 10) {
            ui::MsgBox(T("L'unité ne peut accepter plus de 10 caractères !"), ui::vbExclamation, QString());
            text = text.left(10);
        }
        if (names) {
            const std::optional<int> n = EntryNumber(text);
            if (!n || *n < 0 || *n > 99)
                return refuse(text + T(" n'est pas un nombre !"));
            value = *n;
            text = *n >= 1 ? KindCellText(*n, (*names)[size_t(*n)]) : QStringLiteral("0");
        } else if (textual) {
            value = type == db::dbText ? text.left(target.Size()) : text;
        } else if (basic::Trim(text).isEmpty()) {
            value = 0.0;
        } else {
            double v = 0;
            if (!basic::TryParseNumber(basic::Trim(text), v))
                return refuse(text + T(" n'est pas un nombre !"));
            value = v;
        }
        // The cursor may have left the line since the edit began.
        MRecordset->Seek(QStringLiteral("="), EditTask, EditLine);
        if (MRecordset->NoMatch())
            return refuse(T("Erreur, édition impossible !"));
        MRecordset->Edit();
        MRecordset->Fields(field) = value;
        if (kindField >= 0)
            MRecordset->Fields(kindField) = kind;
        MRecordset->Update();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "build-up: the value was not stored into line" << EditLine << "of"
                              << EditTask << ":" << e.what();
        LogFailureOf("build-up: the line's edit", [&] { MRecordset->CancelUpdate(); });
        return refuse(T("La valeur n'a pas pu être enregistrée dans la ligne : rien n'a été modifié.") +
                      QStringLiteral("\r\r") + e.Description());
    }
    // A kind's cell shows its line's own cell through a formula: that cell takes the value and the
    // kind's cell keeps its formula.
    if (kindField >= 0) {
        const int own = GetTheColFromField(int16_t(field));
        if (own > 0)
            LogFailureOf("build-up: the line's own cell", [&] {
                if (value.typeId() == QMetaType::Double)
                    book.SetNumberSRC(1, EditRow, own, value.toDouble());
                else
                    book.SetTextSRC(1, EditRow, own, text);
            });
        if (own > 0 && !window_.MinuteFormulaBeforeEdit.isEmpty())
            text = QLatin1Char('=') + window_.MinuteFormulaBeforeEdit;
    }
    // The Delete key empties the cell itself; an edit leaves the text to the control.
    if (fromBind)
        LogFailureOf("build-up: the emptied cell", [&] { book.SetTextSRC(1, EditRow, EditColumn, text); });
}
