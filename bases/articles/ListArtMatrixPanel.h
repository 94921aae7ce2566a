#pragma once
#include <QHash>
#include <QString>
#include "bases/articles/ListArtMatrixArea.h"
#include "bases/articles/ListArtMatrixState.h"

#include <QString>

// The current article's panel of an article window: the selection-change handler that places the
// recordset on the current row and fills the panel, the net price with the discount of the base or
// of the supplier's discount file (opened with the base, closed with it), the price-list line, and
// the follow-up that evaluates the article's calculation sheet for display.
class ListArtMatrixPanel : public ListArtMatrixArea {
public:
    using ListArtMatrixArea::ListArtMatrixArea;

    // The grid's selection-change handler: the recordset placed on the current row, the scroll
    // bar following it, the panel filled and the follow-up armed.
    void F1BookART_SelChange();
    void ShowPriceListInfo();
    // The follow-up, 250 ms after the last selection change: the side windows open for this
    // window reloaded with the article, and its calculation sheet evaluated for display.
    void Timer3_Timer();
    void Timer8_Timer();
    enum class CalcOutcome { NotLoaded, NotNumbers, Evaluated };
    // The current article's calculation sheet loaded into the formula buffer book with the
    // article's names, recalculated, and its row 2 read with the limits applied (discount in
    // percent).
    CalcOutcome EvaluateArticleCalc(double& Price, double& Discount, double& Time);
    bool HasArticleCalc() const;
    // An amount followed by the current article's currency ("12,50 EUR", "12,50 [01]").
    QString AmountText(double amount) const;
    // The supplier's discount file of a downloaded base, attached at the opening of the base.
    bool AttachDiscountFile();
    void CloseDiscountFile();

    // Follow-ups run since the load, for the tests.
    int FollowUps() const { return s_.FollowUps_; }
    bool ReadOnlyCalcWarned() const { return s_.ReadOnlyCalcWarned_; }
    bool DiscountBaseOpen() const { return s_.DiscountBaseOpen_; }
    const QString& DiscountSupplierCode() const { return s_.DiscountSupplierCode_; }
    const db::RecordsetPtr& DiscountRecordset() const { return s_.DiscountRecordset_; }

private:
    void ShowExtendedCalc();
    // A number in a number pattern, as basic::Format writes it, kept per pattern: the prices, times
    // and kinds of a base repeat from one article to the next. Dropped when the separators change.
    QString Formatted(double value, const QString& pattern) const;
    mutable QHash<QString, QHash<quint64, QString>> formatted_;
    mutable QChar formattedDecimal_, formattedThousands_;
};
