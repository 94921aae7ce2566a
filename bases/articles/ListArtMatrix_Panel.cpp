// The current article under the grid: its prices with the discount that applies to it, its dates
// or forced price, texts, time and kinds; a quarter of a second after the last move the follow-up
// evaluates the article's calculation sheet for display; and every second the insert tools follow
// the view of the current quotation.
#include "bases/Log.h"
#include "bases/articles/DiscountRule.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/articles/Wendrix_ArticleNames.h"
#include "bases/files/Wendrix_BaseChecks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "core/Wendrix_Fields.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/basic/Regional.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/ScrollBar.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"

#include <QApplication>
#include <QLabel>
#include <cmath>

using namespace ListArtMatrixTables;

namespace {

// Shows the article of the selected grid row and, after a short wait, the results of its own
// calculation sheet. F1BookART_SelChange places the recordset on the row, fills the labels from
// its fields and restarts Timer3. Timer3_Timer then finds the article again and, if it has a
// sheet, has EvaluateArticleCalc write it to a scratch file, load and recalculate it, and its
// figures replace the stored ones in the labels. Both stages read the current record of
// ListArtArticleRecordset, so the recordset must be on the right article before any label is
// filled.
constexpr double kMaxAmount = 99999999999999.0;

void SetColour(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

QColor Highlight() {
    return QApplication::palette().color(QPalette::Highlight);
}

// A null or missing date gives an empty text, so the label is blank.
QString DateText(const QVariant& v) {
    if (v.isNull() || !v.isValid())
        return {};
    return basic::Format(v, QStringLiteral("dd/mm/yyyy - hh:mm:ss"));
}

// A number of a cell of row 2 of a calculation sheet: empty counts as 0, text must read as a
// number with the user's separator; false for anything else.
bool CellNumber(const sheet::Workbook& book, int col, double& out) {
    // Booleans, errors and whatever else is not empty, number or text give false and leave `out`
    // as it was.
    const sheet::CellValue v = book.ValueSRC(0, 2, col);
    switch (v.kind) {
    case sheet::CellKind::Empty:
        out = 0;
        return true;
    case sheet::CellKind::Number:
        out = v.number;
        return true;
    case sheet::CellKind::Text: {
        const QString text = v.text.trimmed();
        if (text.isEmpty()) {
            out = 0;
            return true;
        }
        return basic::TryParseNumber(text, out);
    }
    default:
        return false;
    }
}

} // namespace

// --- amounts ---

QString ListArtMatrix::AmountText(double amount) const {
    // An amount of 12.5 gives "12.50 EUR" when the currency field holds the text EUR, and "12.50
    // [03]" when it holds the number 3. A currency that cannot be read does not stop the amount
    // from being shown.
    QString text = basic::Format(amount, QStringLiteral("0.00"));
    QVariant currency;
    try {
        currency = ListArtArticleRecordset->Fields(QStringLiteral("Currencies")).Value();
    } catch (const basic::Error&) {
    }
    if (DirectCURRENCYData)
        return text + QLatin1Char(' ') + TextOf(currency);
    return text + QStringLiteral(" [") + basic::Format(NumberOf(currency), QStringLiteral("00")).trimmed() +
           QLatin1Char(']');
}

// --- the selection change ---

void ListArtMatrix::F1BookART_SelChange() {
    Timer6->SetEnabled(false);
    ReinitTimer10();
    // Without a recordset, or once disconnected, there is no record to show and the labels stay as
    // they are.
    if (!ListArtArticleRecordset || Disconnected_)
        return;
    if (F1BookART->SelStartRow() != F1BookART->SelEndRow()) {
        // A selection from the top to the last grid row counts as a whole column: it goes back to
        // the last row visited, in the column of the active sort key. Any other selection of
        // several rows, say 3 to 7, shrinks to the active cell and the method carries on with that
        // row.
        const bool wholeColumn = F1BookART->SelStartRow() <= 1 && F1BookART->SelEndRow() >= kRows;
        if (wholeColumn && LastCurrentRow_ >= 1 && LastCurrentRow_ <= LastFilledRow()) {
            F1BookART->SetActiveCell(LastCurrentRow_, ActiveIndexArticles + 2);
            return;
        }
        if (!wholeColumn)
            F1BookART->ReduceSelectionToActiveCell();
    }
    const int row = F1BookART->Row();
    // The quantity row holds only while the selection stays on it; moving to another row clears
    // it.
    if (row != QuantityRow_)
        QuantityRow_ = 0;
    ShowCellTip();
    LastCurrentRow_ = row;
    bool wrong = false;
    // Everything below reads the current record, so a failed placement marks all the totals as
    // errors and stops before a field of another article can be shown.
    PositionRecordset(wrong);
    if (wrong) {
        for (QLabel* l : ShowTotal)
            l->setText(T("ERREUR"));
        return;
    }
    try {
        // The flag keeps the scroll handler from taking this change for a move by the user, and it
        // is cleared after the handler so that an error cannot leave it set. At 40 percent with 25
        // records per percent the bar goes to 1000.
        IgnoreScrollEvent_ = true;
        VScroll1->SetValue(int(std::lround(ListArtArticleRecordset->PercentPosition() * RecordsPerPercent_)));
    } catch (const basic::Error&) {
    }
    IgnoreScrollEvent_ = false;
    LastScrollValue_ = VScroll1->Value();

    // Stopping the timer here and starting it at the end restarts its wait, so moves that follow
    // each other faster than its interval lead to one evaluation, for the last row.
    Timer3->SetEnabled(false);
    ShowPriceListInfo();
    db::Recordset& rs = *ListArtArticleRecordset;
    // Bases differ in their fields, so a missing or unreadable one gives an empty value instead of
    // ending the display.
    auto value = [&](const char* field) -> QVariant {
        try {
            const QString name = QString::fromLatin1(field);
            return rs.HasField(name) ? rs.Fields(name).Value() : QVariant();
        } catch (const basic::Error&) {
            return {};
        }
    };
    const double price = NumberOf(value("HardPrice"));
    double discount = 0;
    QString message;
    // An open discount file takes the place of the article's own PriceOff. When the lookup has
    // something to report, its message is shown in red instead of the percentage, while the net
    // price still uses the discount it returned.
    if (DiscountBaseOpen_ && DiscountRecordset_) {
        const DiscountRule::Result r = DiscountRule::Look(*DiscountRecordset_, DiscountSupplierCode_, value("Familly"));
        discount = r.discount;
        message = DiscountRule::Message(r.outcome);
    } else {
        discount = NumberOf(value("PriceOff"));
    }
    SetColour(ShowTotal[1], message.isEmpty() ? Highlight() : QColor(Qt::red));
    ShowTotal[0]->setText(AmountText(price));
    ShowTotal[1]->setText(message.isEmpty() ? basic::Format(discount, QStringLiteral("0.000")) + QStringLiteral(" %")
                                            : message);
    // The discount is in percent: 200 at 15 gives 200 * 0.85 = 170.
    ShowTotal[2]->setText(AmountText(price * (1 - discount / 100)));
    if (ThisIsAForcedPriceOne) {
        const QVariant forced = value("SellingPriceForced");
        // A forced price of 0 means none is set, so -1 stands for a price forced to zero and is
        // shown as 0.
        const double f = NumberOf(forced);
        ShowTotal[3]->setText(f == 0 ? T("Non forcé") : AmountText(f == -1 ? 0.0 : f));
    } else {
        ShowTotal[3]->setText(DateText(value("BaseDate")));
    }
    ShowTotal[4]->setText(DateText(value("AlterDate")));
    Timer3->SetEnabled(true);
    ShowKeyInSearchBox();
}

// Reads the current record, which the caller must have placed. A field that fails gives an empty
// text, so one missing field blanks its own part and not the rest.
void ListArtMatrix::ShowPriceListInfo() {
    db::Recordset& rs = *ListArtArticleRecordset;
    auto text = [&](const char* field) {
        try {
            return TextOf(rs.Fields(QString::fromLatin1(field)).Value());
        } catch (const basic::Error&) {
            return QString();
        }
    };
    auto number = [&](const char* field, const char* pattern) {
        try {
            return basic::Format(NumberOf(rs.Fields(QString::fromLatin1(field)).Value()), QString::fromLatin1(pattern));
        } catch (const basic::Error&) {
            return QString();
        }
    };
    if (ThisIsAKordanexOne) {
        ShowInfo[0]->setText(text("Description"));
        ShowInfo[1]->setText(text("Reference"));
        ShowInfo[3]->setText(text("UserDefinedField"));
        ShowInfo[5]->setText(text("Unit"));
        ShowInfo[2]->setText(number("KordanexPrice", "0.0000") + QStringLiteral(" [") +
                             number("Currencies", "00").trimmed() + QLatin1Char(']'));
        ShowInfo[4]->setText(number("KordanexTime", "0.0000"));
    } else {
        // The order of the names is the order of the labels: the third, Familly, goes to
        // ShowInfo[2]. Kordanex bases use labels 2 and 4 for their price and time instead.
        static const char* const fields[] = {"Description", "Reference", "Familly", "UserDefinedField", "Supplier", "Unit"};
        for (int i = 0; i < 6; ++i)
            ShowInfo[size_t(i)]->setText(text(fields[i]));
    }
    // This is the stored time; Timer3_Timer replaces it when the article's sheet gives one.
    ShowInfo[6]->setText(number("WorkTime", "0.0000") + QStringLiteral(" - [") + number("KindOfWork", "00") +
                         QStringLiteral("] "));
    ShowInfo[7]->setText(QStringLiteral("[") + number("SupplyKind", "00") + QLatin1Char(']'));
}

// --- the calculation sheet of the article ---

void ListArtMatrix::ReadArticleCalc(int& Failed, const QString& ScratchFile) {
    // Failed becomes -1 only when the fields are missing. A sheet that cannot be saved is reported
    // to the user but leaves 0, so the caller learns of it when it tries to read the file.
    Failed = 0;
    const QString path = TempFolder + ScratchFile;
    try {
        // The old file goes first; otherwise the sheet of an earlier article could be read as this
        // one's when nothing new is written.
        if (!fs::Dir(path).isEmpty())
            fs::Kill(path);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "scratch file" << path << "not deleted:" << e.Description();
    }
    db::Recordset& rs = *ListArtArticleRecordset;
    bool missing = false;
    // An error during this check, the request for the bookmark included, counts as missing fields.
    try {
        (void)rs.Bookmark();
        for (const char* f : {"NbRow", "NbCol", "DataTextString", "SpreadSheet"})
            missing = missing || !rs.HasField(QString::fromLatin1(f));
    } catch (const basic::Error&) {
        missing = true;
    }
    if (!missing) {
        // The sheet has at least 2 rows and 6 columns: a stored 0 by 10 becomes 2 by 10. Row 2 is
        // the one EvaluateArticleCalc reads its results from.
        DialogNumber4 = std::max(2.0, NumberOf(rs.Fields(QStringLiteral("NbRow")).Value()));
        DialogNumber5 = std::max(6.0, NumberOf(rs.Fields(QStringLiteral("NbCol")).Value()));
    }
    if (missing) {
        Failed = -1;
        if (ui::MsgBox(T("Cette base d'articles ne comporte pas de champ pour les données spécifiques au calcul !") +
                           QStringLiteral("\n\n") + T("Voulez-vous ajouter les champs nécessaires à la base ?"),
                       ui::vbYesNo | ui::vbQuestion) == ui::vbYes) {
            // The window closes once the fields have been added, so a caller must check unloaded_
            // before going on.
            if (Wendrix::AddMissingArticleFields(ListArtArticleObject, {}))
                UnloadMe();
        }
        return;
    }
    try {
        db::Field& sheetField = rs.Fields(QStringLiteral("SpreadSheet"));
        // An empty field writes nothing, which leaves no scratch file if the deletion above
        // succeeded.
        if (sheetField.FieldSize() > 0) {
            const QString error = Wendrix::SaveFieldToFile(sheetField, path);
            if (!error.isEmpty())
                ui::MsgBox(error, ui::vbCritical);
        }
    } catch (const basic::Error& e) {
        ui::MsgBox(e.Description(), ui::vbCritical);
    }
}

// Timer3_Timer asks this before any evaluation, so browsing a base without the SpreadSheet field
// does not bring up the question of ReadArticleCalc about adding fields. An error counts as no
// sheet.
bool ListArtMatrix::HasArticleCalc() const {
    try {
        db::Recordset& rs = *ListArtArticleRecordset;
        return rs.HasField(QStringLiteral("SpreadSheet")) && rs.Fields(QStringLiteral("SpreadSheet")).FieldSize() > 0;
    } catch (const basic::Error&) {
        return false;
    }
}

// The three results are written only with Evaluated; in the other outcomes the caller's values
// stay as they were. NotLoaded means there was no sheet to work with, NotNumbers that it was
// loaded but could not be recalculated or gave something other than numbers.
ListArtMatrix::CalcOutcome ListArtMatrix::EvaluateArticleCalc(double& Price, double& Discount, double& Time) {
    int failed = 0;
    ReadArticleCalc(failed, QStringLiteral("Sht4Art.TMP"));
    if (failed != 0 || unloaded_)
        return CalcOutcome::NotLoaded;
    // The buffer book is borrowed: its provider may not be set, and each evaluation loads another
    // sheet into the same book, so nothing may rely on its content later.
    sheet::Workbook* book = Wendrix::FormulaBufferBook ? Wendrix::FormulaBufferBook() : nullptr;
    if (!book)
        return CalcOutcome::NotLoaded;
    try {
        book->Read(TempFolder + QStringLiteral("Sht4Art.TMP"));
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "calculation sheet of an article of" << ZeFullBaseName << "unreadable:" << e.Description();
        return CalcOutcome::NotLoaded;
    }
    // The names are defined after the load and before the recalculation, so that formulas using
    // them see the values of this article.
    Wendrix::DefineArticleNames(*book, *ListArtArticleRecordset);
    try {
        book->Recalc();
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "calculation sheet not recalculated:" << e.Description();
        return CalcOutcome::NotNumbers;
    }
    double p = 0, d = 0, t = 0;
    // Row 2 holds the price, the discount and the time in columns 1 to 3; one unusable cell
    // rejects all three.
    if (!CellNumber(*book, 1, p) || !CellNumber(*book, 2, d) || !CellNumber(*book, 3, t))
        return CalcOutcome::NotNumbers;
    // The sheet gives the discount as a fraction: 0.25 becomes 25, 1.2 is held at 99 and a
    // negative one becomes 0. Prices and times are kept between 0 and kMaxAmount.
    Price = std::clamp(p, 0.0, kMaxAmount);
    Discount = std::clamp(d * 100, 0.0, 99.0);
    Time = std::clamp(t, 0.0, kMaxAmount);
    return CalcOutcome::Evaluated;
}

// --- the follow-up ---

void ListArtMatrix::Timer3_Timer() {
    // Keeps the combo's handler from treating the text set here as a choice of the user; every
    // path below passes the line that clears it.
    IgnoreComboEvents_ = true;
    Combo1->SetText(ThePattern.trimmed().isEmpty() ? T("Tous les articles") : ThePattern);
    bool wrong = false;
    if (ListArtArticleRecordset && !Disconnected_ && F1BookART->Row() >= 1) {
        const QStringList keys = RowKeys(F1BookART->Row());
        try {
            // A row whose keys are all empty has no article. Otherwise the recordset is placed
            // again from the row, since it may have moved while the timer waited.
            wrong = std::all_of(keys.cbegin(), keys.cend(), [](const QString& k) { return k.isEmpty(); }) ||
                    !PlaceOnArticle(RowBookmark(F1BookART->Row()), keys);
        } catch (const basic::Error&) {
            wrong = true;
        }
    } else {
        wrong = true;
    }
    IgnoreComboEvents_ = false;
    if (wrong)
        return; // the timer stays on and tries again
    Timer3->SetEnabled(false);
    ui::SetBusyCursor(true);
    // The destructor restores the cursor at each return below and also if an error leaves the
    // method.
    struct Pointer {
        ~Pointer() { ui::SetBusyCursor(false); }
    } pointer;
    ++FollowUps_;

    // The side windows of the article (calculation sheet, picture, long text) exist once the
    // windows that show them do; until then none is open for this window and nothing is reloaded.

    if (!HasArticleCalc()) {
        // Without a sheet the description takes its full width of 4395; with one it shrinks to
        // 3000 while Label4 is shown.
        Label4->hide();
        Place(ShowInfo[0], TwipsOf(ShowInfo[0]).left(), TwipsOf(ShowInfo[0]).top(), 4395, TwipsOf(ShowInfo[0]).height());
        return;
    }
    double price = 0, discount = 0, time = 0;
    QString kind;
    try {
        kind = basic::Format(NumberOf(ListArtArticleRecordset->Fields(QStringLiteral("KindOfWork")).Value()),
                             QStringLiteral("00"));
    } catch (const basic::Error&) {
    }
    const CalcOutcome outcome = EvaluateArticleCalc(price, discount, time);
    // The stored figures set by the selection change stay on display.
    if (outcome == CalcOutcome::NotLoaded)
        return;
    Label4->show();
    Label4->raise();
    Place(ShowInfo[0], TwipsOf(ShowInfo[0]).left(), TwipsOf(ShowInfo[0]).top(), 3000, TwipsOf(ShowInfo[0]).height());
    if (outcome == CalcOutcome::NotNumbers) {
        // Only price, discount and net price are marked; the time keeps its stored value.
        for (int i = 0; i < 3; ++i)
            ShowTotal[size_t(i)]->setText(T("Erreur !"));
        return;
    }
    ShowTotal[0]->setText(AmountText(price));
    // The percent sign in the pattern multiplies by 100, hence the division: 15 is passed as 0.15
    // and shown as 15.000 %.
    ShowTotal[1]->setText(basic::Format(discount / 100, QStringLiteral("0.000 %")));
    // The results are shown, never stored: the shared base changes only by an edit of the user,
    // and the sheet was evaluated with whatever quotation happens to be current.
    if (OpenedReadOnly && !ReadOnlyCalcWarned_) {
        // Set before the box opens, because events can still run while it is up and another
        // follow-up would show it again.
        ReadOnlyCalcWarned_ = true;
        ui::MsgBox(T("Cette base dispose de calculs étendus mais elle comporte un attribut 'Read Only'. Les calculs "
                     "étendus ne pourront être exploités car ils nécessitent des permissions d'écriture !"),
                   ui::vbCritical, QString());
    }
    ShowTotal[2]->setText(AmountText(price * (1 - discount / 100)));
    ShowInfo[6]->setText(basic::Format(time, QStringLiteral("0.0000")) + QStringLiteral(" - [") + kind +
                         QLatin1Char(']'));
}

// --- the insert tools ---

void ListArtMatrix::Timer8_Timer() {
    // Off during the update so that it cannot fire again inside it; a reduced window skips the
    // update but keeps the timer going.
    Timer8->SetEnabled(false);
    if (!Reduced())
        UpdateInsertButtons();
    Timer8->SetEnabled(true);
}
