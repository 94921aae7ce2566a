/*
 * Edits the rows that a request has matched, one call of Matched() a row; finding the rows is the
 * caller's work. Each edit runs the same way: EditRow or AddNew, the fields, then Update, while a
 * basic::Error cancels a pending edit and is thrown on to the caller. SpecificBase works on two
 * recordsets at once, the quotation lines passed in and the articles it opened itself. What must
 * outlast a call stays in the objects: the last load error, the keys met and the number of
 * articles added.
 */
#include "exchange/ConditionsOnlyRuns.h"

#include "core/Localize.h"
#include "core/Wendrix_Fields.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/ui/Events.h"

namespace ConditionsOnlyRuns {

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// Positions of the build-up line fields that make an article.
enum MinutePosition {
    // These numbers index the row's values directly, not by their order in Positions(); a position
    // read in Matched() must therefore also be listed there.
    kDescription = 2, kUnit = 3, kPricePerUnit = 5, kLocalDouble = 6, kSupplyKind = 7, kPriceOff = 8,
    kTimePerUnit = 11, kTimeKind = 13, kSupplier = 18, kReference = 19, kFamilly = 20, kUserField = 21
};

QString Text(const RequestInterpreter::Values& values, int position) {
    return values[size_t(position)].toString().trimmed();
}

} // namespace

QString InitialRequest(RequestLanguage::Mode mode) {
    if (mode == RequestLanguage::Mode::SpecificBase)
        return QStringLiteral("SI [Description] <> \"\" ET [Quantité] <> 0;");
    return QStringLiteral("SI [Description] <> \"\";");
}

void SheetCarryOver::Matched(db::Recordset& articles, int64_t rowId, const RequestInterpreter::Values&) {
    // Waiting events are handled before the row is opened, so none of them runs in the middle of
    // this edit.
    ui::DoEvents();
    articles.EditRow(rowId);
    try {
        // The emptying belongs to the pending edit, so the CancelUpdate() after a failed load
        // takes it back as well.
        articles.Fields(QStringLiteral("SpreadSheet")).SetValue(QString());
        const QString error = Wendrix::LoadFileIntoField(articles.Fields(QStringLiteral("SpreadSheet")), file_);
        if (!error.isEmpty()) {
            // The article keeps the sheet it had.
            articles.CancelUpdate();
            // A later failure replaces this text, but a later success does not clear it.
            loadError_ = error;
            return;
        }
        articles.Fields(QStringLiteral("NbRow")).SetValue(rows_);
        articles.Fields(QStringLiteral("NbCol")).SetValue(cols_);
        articles.Update();
    } catch (const basic::Error&) {
        // The error may come when no edit is pending any more, so the mode is tested before
        // cancelling.
        if (articles.EditMode() != 0)
            articles.CancelUpdate();
        throw;
    }
}

void SheetRemoval::Matched(db::Recordset& articles, int64_t rowId, const RequestInterpreter::Values&) {
    articles.EditRow(rowId);
    try {
        articles.Fields(QStringLiteral("SpreadSheet")).SetValue(QString());
        articles.Fields(QStringLiteral("NbRow")).SetValue(0);
        articles.Fields(QStringLiteral("NbCol")).SetValue(0);
        articles.Update();
    } catch (const basic::Error&) {
        if (articles.EditMode() != 0)
            articles.CancelUpdate();
        throw;
    }
    ui::DoEvents();
}

// The number is padded to two digits and the name trimmed: 7 and " BASE.ZXB " give "07 -
// BASE.ZXB".
QString SourceStamp(int pathNumber, const QString& fileName) {
    return QStringLiteral("%1").arg(pathNumber, 2, 10, QLatin1Char('0')) + QStringLiteral(" - ") + fileName.trimmed();
}

// The stamp is cut to 40 characters; with a two-digit number the prefix takes 5, which leaves 35
// for the file name.
SpecificBase::SpecificBase(db::Database& base, int pathNumber, const QString& fileName,
                           std::vector<QString> currencyCodes)
    : base_(base), stamp_(SourceStamp(pathNumber, fileName).left(40)), currencyCodes_(std::move(currencyCodes)) {
    articles_ = base_.OpenRecordset(QStringLiteral("Articles"));
    // The type of the field in the opened base decides whether Matched() writes a currency code or
    // the bare number.
    textCurrencies_ = articles_->Fields(QStringLiteral("Currencies")).Type() == db::dbText;
}

std::vector<int> SpecificBase::Positions() const {
    return {kDescription, kUnit, kPricePerUnit, kLocalDouble, kSupplyKind, kPriceOff,
            kTimePerUnit, kTimeKind, kSupplier, kReference, kFamilly, kUserField};
}

void SpecificBase::Matched(db::Recordset& lines, int64_t rowId, const RequestInterpreter::Values& values) {
    // Lines of the same five keys give one article, made from the first of them.
    auto keys = std::make_tuple(Text(values, kDescription), Text(values, kReference), Text(values, kSupplier),
                                Text(values, kFamilly), Text(values, kUserField));
    // The insertion succeeds only for keys not met before. The set starts empty and compares
    // trimmed, case-sensitive texts, so "Tube" and "tube" make two articles.
    if (keys_.insert(keys).second) {
        db::Recordset& a = *articles_;
        a.AddNew();
        try {
            a.Fields(QStringLiteral("Description")).SetValue(std::get<0>(keys));
            a.Fields(QStringLiteral("Reference")).SetValue(std::get<1>(keys));
            a.Fields(QStringLiteral("Supplier")).SetValue(std::get<2>(keys));
            a.Fields(QStringLiteral("Familly")).SetValue(std::get<3>(keys));
            a.Fields(QStringLiteral("UserDefinedField")).SetValue(std::get<4>(keys));
            a.Fields(QStringLiteral("Unit")).SetValue(Text(values, kUnit));
            const int currency = values[kLocalDouble].toInt();
            // The line's currency number is an index into the codes; one outside them gives an
            // empty text, as 3 does with three codes (0 to 2).
            if (textCurrencies_)
                a.Fields(QStringLiteral("Currencies"))
                    .SetValue(currency >= 0 && size_t(currency) < currencyCodes_.size()
                                  ? currencyCodes_[size_t(currency)].trimmed()
                                  : QString());
            else
                a.Fields(QStringLiteral("Currencies")).SetValue(currency);
            a.Fields(QStringLiteral("SupplyKind")).SetValue(values[kSupplyKind].toDouble());
            a.Fields(QStringLiteral("KindOfWork")).SetValue(values[kTimeKind].toDouble());
            a.Fields(QStringLiteral("WorkTime")).SetValue(values[kTimePerUnit].toDouble());
            a.Fields(QStringLiteral("HardPrice")).SetValue(values[kPricePerUnit].toDouble());
            a.Fields(QStringLiteral("PriceOff")).SetValue(values[kPriceOff].toDouble());
            // One reading of the clock serves both fields, so a new article has equal dates.
            const double now = basic::Now();
            a.Fields(QStringLiteral("BaseDate")).SetValue(now);
            a.Fields(QStringLiteral("AlterDate")).SetValue(now);
            a.Update();
        } catch (const basic::Error&) {
            if (a.EditMode() != 0)
                a.CancelUpdate();
            throw;
        }
        ++added_;
    }
    // Repeated lines are stamped too. The stamp comes after the article's Update(), so a line
    // whose article failed is left unstamped.
    lines.EditRow(rowId);
    try {
        lines.Fields(QStringLiteral("DatabaseSource")).SetValue(stamp_);
        lines.Update();
    } catch (const basic::Error&) {
        if (lines.EditMode() != 0)
            lines.CancelUpdate();
        throw;
    }
}

// The error number is filled with zeros to six places: 61 is shown as 000061.
QString DiskFailureText(int32_t number, const QString& description) {
    return T("Continuation impossible, vérifiez la place sur le disque !") + QLatin1Char('\r') + QLatin1Char('\r') +
           T("Erreur N°: ") + QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')) + QLatin1Char('\r') +
           description;
}

} // namespace ConditionsOnlyRuns
