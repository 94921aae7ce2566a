/*
 * Fills the picker's grid with the numbered quotations of the register and turns the validated row
 * into a key. The constructor loads the grid at once, and both ways out leave their answer in
 * DialogNumber3 before Answered closes the dialog. As that close gives the same result code either
 * way, a caller has to read DialogNumber3 to tell a choice from a cancellation.
 */
#include "management/QuotationsList.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/db/Values.h"

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}
QString L(const char* text) {
    return Localize::KeepLiteral(QString::fromUtf8(text));
}

// The column of the key the choice answers.
constexpr int kKeyColumn = 8;

} // namespace

QuotationsList::QuotationsList(db::Database& gestion, QWidget* parent)
    : RegisterPicker(QStringLiteral("QuotationsList"), T("Liste des devis"), parent) {
    LoadQuotations(gestion);
}

void QuotationsList::LoadQuotations(db::Database& gestion) {
    // Columns are addressed by position: counted from 0, QUO-VirtualNumber is column 8, which
    // kKeyColumn names. Inserting or moving a column before it means changing that constant too.
    const QString moment = L("dd.mm.yyyy hh:nn");
    std::vector<ui::DataGridColumn> columns = {
        {L("QUO-ClientNumber"), {}, 1200},
        {L("QUO-QuotationNumber"), T("Numéro de devis"), 1500},
        {L("QUO-EstimatedPrice"), {}, 1300, Qt::AlignRight | Qt::AlignVCenter, L("0.00")},
        {L("QUO-BoundDate"), {}, 1600, Qt::AlignLeft | Qt::AlignVCenter, moment},
        {L("QUO-DelayedDate"), {}, 1600, Qt::AlignLeft | Qt::AlignVCenter, moment},
        {L("QUO-ProjectKindNumber"), {}, 1300},
        {L("QUO-Title"), T("Intitulé"), 3000},
        {L("QUO-StoredState"), {}, 900},
        {L("QUO-VirtualNumber"), {}, 1600},
        {L("QUO-Comments"), {}, 3000},
        {L("QUO-Currency"), {}, 900}};
    // Quotations without a number are left out.
    Bind(
        gestion,
        L("SELECT * FROM \"Quotation\" WHERE \"QUO-QuotationNumber\" <> '' ORDER BY \"QUO-QuotationNumber\""),
        std::move(columns));
    DialogNumber3 = 0;
}

void QuotationsList::ValidateChoice() {
    const int row = CurrentRow();
    DialogNumber3 = 0;
    if (row >= 0) {
        const QVariant key = TDBGrid1->Value(row, kKeyColumn);
        try {
            // A Null key, or one that cannot be converted, answers 0 as if nothing had been
            // chosen.
            DialogNumber3 = db::IsNull(key) ? 0 : basic::CDbl(key);
        } catch (const basic::Error&) {
            DialogNumber3 = 0;
        }
    }
    Answered();
}

void QuotationsList::CancelChoice() {
    DialogNumber3 = 0;
    Answered();
}
