// What an update writes into a build-up line once its article is found: the source base, the
// identifying fields asked for, unit, currency, kinds, unit time, price and discount (from the
// article, the discount file of the Internet bases or the article's calculation sheet), the
// forced selling price of the bases that carry one, and the two dates.
#include "quotewin/update/LineUpdate.h"

#include "bases/articles/ArticleSheetFile.h"
#include "bases/articles/DiscountRule.h"
#include "core/Localize.h"
#include "core/Wendrix_Fields.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Schema.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"

#include <algorithm>

namespace {

namespace F = BuildUpFields;

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

double NumberOf(const QVariant& v) {
    return v.isNull() || !v.isValid() ? 0.0 : v.toDouble();
}

} // namespace

// Returns the first row from 1 to 99 whose trimmed code equals `code` whatever the case, 0 for an
// empty code and 99 when no row matches. Slot 0 is not compared. Only the table's side is trimmed
// here, so the caller passes `code` already trimmed.
int LineUpdate::CurrencyRow(const QString& code, const std::array<QString, 100>& codes) {
    if (code.isEmpty())
        return 0;
    for (int r = 1; r <= 99; ++r)
        if (codes[size_t(r)].trimmed().compare(code, Qt::CaseInsensitive) == 0)
            return r;
    return 99;
}

// Sets price, discount and time only when it returns Values; with any other outcome they keep what
// the caller put there. A sheet that exists but gives no results leads to a question: No returns
// Declined, any other answer Ignored.
LineUpdate::Calc LineUpdate::EvaluateSheet(double& price, double& discount, double& time) {
    db::Recordset& article = *current_->articles;
    const int sheetField = current_->ordinal[LineUpdateDetail::SpreadSheet];
    if (sheetField < 0)
        return Calc::None;
    // The sheet's bytes read once: whether there is a sheet, and the sheet itself.
    QByteArray bytes;
    bool readable = true;
    try {
        bytes = Wendrix::FieldBytes(article.Fields(sheetField));
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "line update: the article's sheet was not read:" << e.what();
        readable = false;
    }
    // Empty bytes mean "no sheet" only after a successful read. A failed read leaves them empty
    // too, and without the test of `readable` it would pass for an article without a sheet and
    // skip the question.
    if (readable && bytes.isEmpty())
        return Calc::None;
    std::optional<ArticleSheetFile::Results> results;
    // Without a calculation book the results stay empty, so an article that has a sheet goes on to
    // the question below.
    if (c_.calcBook && readable)
        results = ArticleSheetFile::EvaluateBytes(*c_.calcBook, bytes, article);
    if (results) {
        price = results->price;
        discount = results->discount;
        time = results->time;
        return Calc::Values;
    }
    const auto text = [&](LineUpdateDetail::ArticleField f) {
        const QVariant v = ArticleValue(f);
        return v.isNull() ? QString() : v.toString().trimmed();
    };
    // The reporter lets go of the hold on the bases too.
    reporter_.BeforeQuestion();
    const int answer = ui::MsgBox(T("Une erreur a été détectée dans le calcul étendu de l'article :") +
                                      QStringLiteral("\r\r") + text(LineUpdateDetail::Description) + QStringLiteral(" / ") +
                                      text(LineUpdateDetail::Reference) + QStringLiteral("\r\r") + T("Souhaitez vous continuer ?"),
                                  ui::vbYesNo | ui::vbQuestion, T("ERREUR CALCUL ETENDU"));
    return answer == ui::vbNo ? Calc::Declined : Calc::Ignored;
}

void LineUpdate::WriteCurrency(int line) {
    db::Recordset& article = *current_->articles;
    db::Recordset& minute = *c_.minute;
    const int currencies = current_->ordinal[LineUpdateDetail::Currencies];
    // A negative ordinal means the article's table has no such field; the line then gets currency
    // row 0.
    if (currencies < 0) {
        minute.Fields(F::LocalDouble) = 0;
        return;
    }
    const db::Field& field = article.Fields(currencies);
    const QVariant v = field.Value();
    if (field.Type() != db::dbText && field.Type() != db::dbMemo) {
        // An older base numbers its currencies as the quotation's rows.
        minute.Fields(F::LocalDouble) = NumberOf(v);
        return;
    }
    QString code;
    if (!v.isNull()) {
        // Cut to three characters first, trimmed after: "euro" becomes "eur", then "EUR", and if
        // row 2 holds EUR the line gets 2.
        code = v.toString().left(3);
        // Three NUL characters stand for no currency. trimmed() does not remove NULs, so they
        // would otherwise be searched for and reported as a missing currency.
        if (code == QString(3, QChar(0)))
            code.clear();
        code = code.toUpper().trimmed();
    }
    const int row = CurrencyRow(code, c_.currencyCodes);
    // The report does not stop the write: the line still gets row 99.
    if (row == 99 && !code.isEmpty())
        reporter_.CurrencyMissing(line, code);
    minute.Fields(F::LocalDouble) = row;
}

// Works on the current record of the build-up, between Edit and Update. Returns false only when
// the zero discount is refused, and then nothing set here is kept. The `sheet...` figures count
// only when `sheetValues` is true; `line` serves only the reporter's messages.
bool LineUpdate::WriteLine(int line, int pathNumber, const QString& baseName, const UpdateChoices& choices, bool sheetValues, double sheetPrice, double sheetDiscount,
                           double sheetTime) {
    db::Recordset& minute = *c_.minute;
    minute.Edit();
    // Path number 3 gives the prefix "03 - ".
    minute.Fields(F::DatabaseSource) =
        QStringLiteral("%1 - ").arg(pathNumber, 2, 10, QLatin1Char('0')) + basic::ProperCase(baseName.trimmed());
    // Copies the value as it is, Null included, unlike the numeric fields, which go through
    // NumberOf and turn Null into 0.
    const auto copy = [&](bool flag, int field, LineUpdateDetail::ArticleField from) {
        if (flag)
            minute.Fields(field) = ArticleValue(from);
    };
    copy(choices.CopyDescription(), F::Description, LineUpdateDetail::Description);
    copy(choices.CopyReference(), F::Reference, LineUpdateDetail::Reference);
    copy(choices.CopyFamily(), F::Familly, LineUpdateDetail::Familly);
    copy(choices.CopyUserField(), F::UserDefinedField, LineUpdateDetail::UserDefinedField);
    copy(choices.CopySupplier(), F::Supplier, LineUpdateDetail::Supplier);
    copy(choices.UpdUnit(), F::Unit, LineUpdateDetail::Unit);
    // Currency and price hang on the same choice, so a new price is not left beside the old
    // currency's row.
    if (choices.UpdPriceAndCurrency())
        WriteCurrency(line);
    if (choices.UpdSupplyKind())
        minute.Fields(F::SupplyKind) = NumberOf(ArticleValue(LineUpdateDetail::SupplyKind));
    if (choices.UpdLabourKind())
        minute.Fields(F::TimeKind) = NumberOf(ArticleValue(LineUpdateDetail::KindOfWork));

    double price = 0, discount = 0;
    // The sheet's time, price and discount replace the article's together; the discount file is
    // not consulted then.
    if (sheetValues) {
        if (choices.UpdUnitTime())
            minute.Fields(F::TimePerUnit) = sheetTime;
        price = sheetPrice;
        discount = sheetDiscount;
    } else {
        if (choices.UpdUnitTime())
            minute.Fields(F::TimePerUnit) = NumberOf(ArticleValue(LineUpdateDetail::WorkTime));
        price = NumberOf(ArticleValue(LineUpdateDetail::HardPrice));
        // The discount file replaces the article's own discount field; that field is not a
        // fallback when the search fails.
        if (fromDiscountFile_ && remises_) {
            const DiscountRule::Result found = DiscountRule::Look(*remises_, supplierCode_, ArticleValue(LineUpdateDetail::Familly));
            discount = found.discount;
            QString reason;
            switch (found.outcome) {
            case DiscountRule::Outcome::Found:
                break;
            case DiscountRule::Outcome::NoFamily:
                reason = T("L'article ne comporte pas de champ Famille. Ce champ est nécessaire pour disposer d'une "
                           "remise externe");
                break;
            case DiscountRule::Outcome::NotFound:
                reason = T("La famille de l'article n'existe pas dans la table de remises");
                break;
            case DiscountRule::Outcome::NotSpecified:
                reason = T("La remise n'a pas été spécifiée en table de remises pour cet article");
                break;
            case DiscountRule::Outcome::OutOfRange:
                reason = T("La remise présente dans la table est invalide");
                break;
            }
            // Every outcome but Found sets a reason: the discount becomes 0 and the reporter
            // decides whether the line goes on with it.
            if (!reason.isEmpty()) {
                discount = 0;
                if (!reporter_.ZeroDiscount(line, reason)) {
                    // Drops the fields already set since Edit, so a refused line keeps its former
                    // values whole.
                    minute.CancelUpdate();
                    return false;
                }
            }
        } else {
            discount = NumberOf(ArticleValue(LineUpdateDetail::PriceOff));
        }
    }
    // The discount is folded into the price and its field set to 0, so that it is not taken off
    // twice: 200 with a discount of 15 is written as 200 - 200 x 0.15 = 170.
    if (c_.importWithNoPriceOff) {
        minute.Fields(F::PriceOff) = 0.0;
        if (choices.UpdPriceAndCurrency())
            minute.Fields(F::PricePerUnit) = price - price * (discount / 100);
    } else {
        if (choices.UpdPriceAndCurrency())
            minute.Fields(F::PricePerUnit) = price;
        if (choices.UpdDiscount())
            minute.Fields(F::PriceOff) = discount;
    }
    if (choices.UpdForcedSellingPrice() && current_->forcedPrices)
        minute.Fields(F::FreeDouble2) = NumberOf(ArticleValue(LineUpdateDetail::SellingPriceForced));
    // Both dates are written whatever the choices: the article's own alteration date goes to
    // ArticleDate, while the line's AlterDate comes from HoldTime.
    minute.Fields(F::ArticleDate) = ArticleValue(LineUpdateDetail::AlterDate);
    minute.Fields(F::AlterDate) = HoldTime();
    minute.Update();
    // Counted only after Update, so a cancelled line is left out.
    ++updated_;
    return true;
}
