// The current article under the grid: its prices with the discount that applies to it (the
// supplier's discount file of a downloaded base is attached here when the base opens), its dates
// or forced price, texts, time and kinds; a quarter of a second after the last move the follow-up
// evaluates the article's calculation sheet for display; and every second the insert tools follow
// the view of the current quotation.
#include "bases/articles/ListArtMatrixPanel.h"

#include "bases/Log.h"
#include "bases/articles/ArticleSheetFile.h"
#include "bases/articles/ArticleWriteGate.h"
#include "bases/articles/DiscountRule.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixEditing.h"
#include "bases/articles/ListArtMatrixGrid.h"
#include "bases/articles/ListArtMatrixSelection.h"
#include "bases/articles/ListArtMatrixTransfer.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/articles/ListArtSideWindows.h"
#include "bases/articles/Wendrix_ArticleNames.h"
#include "bases/files/ForMainOnly_DatedBases.h"
#include "bases/files/ForMainOnly_Rights.h"
#include "bases/files/Wendrix_BaseChecks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/Wendrix_Fields.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/basic/Regional.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/db/DbError.h"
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
#include <QPalette>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>
#include <cstring>

using namespace ListArtMatrixTables;

namespace {

// At every move: a palette set again, even unchanged, makes the label resolve and repaint it.
void SetColour(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    if (p.color(QPalette::WindowText) == colour)
        return;
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

QColor Highlight() {
    return QApplication::palette().color(QPalette::Highlight);
}

QString DateText(const QVariant& v) {
    // An unset date gives an empty label instead of being formatted as if it were a date.
    if (v.isNull() || !v.isValid())
        return {};
    return basic::Format(v, QStringLiteral("dd/mm/yyyy - hh:mm:ss"));
}

} // namespace

// False means that the file is missing or could not be opened. A supplier code absent from the
// file, or a file made for another base, gives a message but the file is still attached and true
// is returned.
bool ListArtMatrixPanel::AttachDiscountFile() {
    const QString folder = DataPaths[9];
    const QString file = DiscountRule::DiscountFilePath();
    if (file.isEmpty()) {
        ui::MsgBox(T("La base d'articles : ") + BaseToOpen + T(" est une base Web avec code remises.") +
                       kCrLf + T("Le fichier de codes remises correspondant '") + folder +
                       T("remises.rem' est introuvable.") + kCrLf + kCrLf +
                       T("Téléchargez le sur le réseau via la fonction 'Télécharger les remises'."),
                   ui::vbExclamation);
        return false;
    }
    s_.DiscountBaseOpen_ = true;
    try {
        s_.DiscountDatabase_ = db::DBEngine().DefaultWorkspace()->OpenDatabase(file, false, false);
        s_.DiscountRecordset_ =
            s_.DiscountDatabase_->OpenRecordset(QStringLiteral("Header"), db::dbOpenTable);
        // Seek works on the current index, so the index is chosen first. This first table serves
        // the checks alone.
        s_.DiscountRecordset_->SetIndex(QStringLiteral("FABIndex"));
        s_.DiscountRecordset_->Seek(QStringLiteral("="), s_.DiscountSupplierCode_);
        if (s_.DiscountRecordset_->NoMatch()) {
            ui::MsgBox(T("Le code fabricant : ") + s_.DiscountSupplierCode_ +
                           T(" est introuvable dans la table des remises."),
                       ui::vbExclamation);
        } else {
            const QString madeFor =
                TextOf(s_.DiscountRecordset_->Fields(QStringLiteral("DatabaseName")).Value());
            QString ownName;
            db::RecordsetPtr header =
                w_.ListArtArticleObject->OpenRecordset(QStringLiteral("Header"), db::dbOpenTable);
            header->MoveFirst();
            ownName = TextOf(header->Fields(QStringLiteral("DatabaseName")).Value());
            header->Close();
            // Both names are trimmed and upper-cased, so a difference of case or outer spaces
            // raises no warning.
            if (madeFor.trimmed().toUpper() != ownName.trimmed().toUpper())
                ui::MsgBox(
                    T("Les remises qui figurant dans la table de remises sont destinées à la base : ") +
                        madeFor + kCrLf + T("or, vous employez la base : ") + ownName + kCrLf + kCrLf +
                        T("mettez votre base ou votre table de remises à jour SVP !"),
                    ui::vbExclamation);
        }
        // The same member now moves on to the discounts themselves. It stays open on MainIndex,
        // because F1BookART_SelChange hands it to DiscountRule::Look at each article shown.
        s_.DiscountRecordset_->Close();
        s_.DiscountRecordset_ =
            s_.DiscountDatabase_->OpenRecordset(QStringLiteral("remises"), db::dbOpenTable);
        s_.DiscountRecordset_->SetIndex(QStringLiteral("MainIndex"));
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "the discount file" << file << "is unreadable:" << e.Number()
                           << e.Description();
        ui::MsgBox(T("Impossible d'ouvrir la table de remises : ") + folder + QStringLiteral("remises.rem") +
                       kCrLf +
                       T("Assurez vous qu'elle ne soit pas employée en écriture par un autre utilisateur."),
                   ui::vbExclamation);
        // The failure may have come after the database or the first table was opened. This
        // releases whatever was, and lowers the flag raised before the attempt.
        CloseDiscountFile();
        return false;
    }
    return true;
}

// May be called at any stage, even with nothing open. The flag goes down first, which sends the
// panel back to the PriceOff field. The recordset is closed before its database, each in its own
// try, so that an error on the first does not keep the second open.
void ListArtMatrixPanel::CloseDiscountFile() {
    s_.DiscountBaseOpen_ = false;
    if (s_.DiscountRecordset_) {
        try {
            s_.DiscountRecordset_->Close();
        } catch (const basic::Error&) {
        }
        s_.DiscountRecordset_.reset();
    }
    if (s_.DiscountDatabase_) {
        try {
            s_.DiscountDatabase_->Close();
        } catch (const basic::Error&) {
        }
        s_.DiscountDatabase_.reset();
    }
}

// --- amounts ---

QString ListArtMatrixPanel::Formatted(double value, const QString& pattern) const {
    const basic::RegionalSettings& regional = basic::Regional();
    // The stored texts contain the separators of the moment. When either separator changes in the
    // regional settings, all of them are dropped, or old and new notations would be mixed on
    // screen.
    if (regional.decimalSeparator != formattedDecimal_ || regional.thousandsSeparator != formattedThousands_) {
        formatted_.clear();
        formattedDecimal_ = regional.decimalSeparator;
        formattedThousands_ = regional.thousandsSeparator;
    }
    QHash<quint64, QString>& texts = formatted_[pattern];
    quint64 bits = 0;
    // The bits of the number serve as the key, so a hit means exactly the same value and no
    // rounding can merge two amounts. It also keeps 0.0 and -0.0 apart, and lets a NaN find its
    // own entry, which comparing values would not.
    std::memcpy(&bits, &value, sizeof bits);
    if (const auto it = texts.constFind(bits); it != texts.cend())
        return it.value();
    // Each pattern keeps up to 4096 texts. When its table is full it is emptied as a whole before
    // the next insertion; the tables of the other patterns are untouched.
    if (texts.size() >= 4096)
        texts.clear();
    return texts.insert(bits, basic::Format(value, pattern)).value();
}

// The currency is read from the current record, so the recordset must already stand on the article
// whose amount is written. With a decimal point in the regional settings, 12.5 in currency 3 gives
// "12.50 [03]"; when the base holds its currencies directly, the field's text follows the amount
// without brackets.
QString ListArtMatrixPanel::AmountText(double amount) const {
    QString text = Formatted(amount, QStringLiteral("0.00"));
    QVariant currency;
    try {
        currency = w_.ListArtArticleRecordset->Fields(QStringLiteral("Currencies")).Value();
    } catch (const basic::Error&) {
    }
    if (w_.DirectCURRENCYData)
        return text + QLatin1Char(' ') + TextOf(currency);
    return text + QStringLiteral(" [") + Formatted(NumberOf(currency), QStringLiteral("00")).trimmed() +
           QLatin1Char(']');
}

// --- the selection change ---

void ListArtMatrixPanel::F1BookART_SelChange() {
    w_.Timer6->SetEnabled(false);
    w_.ReinitTimer10();
    if (!w_.ListArtArticleRecordset || s_.Disconnected_)
        return;
    if (w_.F1BookART->SelStartRow() != w_.F1BookART->SelEndRow()) {
        // A selection reaching from the first row to the last grid row is taken as a whole column.
        // It is undone by going back to the row shown before, in the sort column, if that row
        // still holds an article. A smaller block of rows is cut down to its active cell.
        const bool wholeColumn =
            w_.F1BookART->SelStartRow() <= 1 && w_.F1BookART->SelEndRow() >= ListArtMatrix::kRows;
        if (wholeColumn && s_.LastCurrentRow_ >= 1 && s_.LastCurrentRow_ <= w_.Grid().LastFilledRow()) {
            w_.F1BookART->SetActiveCell(s_.LastCurrentRow_, w_.ActiveIndexArticles + 2);
            return;
        }
        if (!wholeColumn)
            w_.F1BookART->ReduceSelectionToActiveCell();
    }
    const int row = w_.F1BookART->Row();
    // A quantity being typed belongs to one row; moving to another ends it. Rows count from 1, so
    // 0 means none.
    if (row != s_.QuantityRow_)
        s_.QuantityRow_ = 0;
    w_.ShowCellTip();
    s_.LastCurrentRow_ = row;
    bool wrong = false;
    // All that follows reads the current record, so the recordset is placed on the row's article
    // first. If that fails, the labels show an error instead of the figures of another article.
    w_.Grid().PositionRecordset(wrong);
    if (wrong) {
        for (QLabel* l : w_.ShowTotal)
            l->setText(T("ERREUR"));
        return;
    }
    try {
        // Setting the bar raises its change event. The flag marks it as the program's own, or the
        // list would be scrolled in answer to its own move. It is lowered after the catch, so an
        // error in reading the position cannot leave it up.
        s_.IgnoreScrollEvent_ = true;
        // The position in percent is turned into scroll units: with RecordsPerPercent_ at 10, a
        // position of 25.04 gives 250.4, rounded to 250.
        w_.VScroll1->SetValue(
            int(std::lround(w_.ListArtArticleRecordset->PercentPosition() * s_.RecordsPerPercent_)));
    } catch (const basic::Error&) {
    }
    s_.IgnoreScrollEvent_ = false;
    s_.LastScrollValue_ = w_.VScroll1->Value();

    // Stopped here and started again once the panel is filled, so each move begins a new wait.
    // Someone running down the list with an arrow key does not pay for the calculation sheet of
    // each article passed.
    w_.Timer3->SetEnabled(false);
    ShowPriceListInfo();
    db::Recordset& rs = *w_.ListArtArticleRecordset;
    // A field this base does not have, or cannot read, gives an empty value, so one missing field
    // does not keep the rest of the panel from being filled.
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
    // An attached discount file takes precedence over the article's own PriceOff field. When the
    // rule has something to report, its message replaces the percentage, in red.
    if (s_.DiscountBaseOpen_ && s_.DiscountRecordset_) {
        const DiscountRule::Result r =
            DiscountRule::Look(*s_.DiscountRecordset_, s_.DiscountSupplierCode_, value("Familly"));
        discount = r.discount;
        message = DiscountRule::Message(r.outcome);
    } else {
        discount = NumberOf(value("PriceOff"));
    }
    SetColour(w_.ShowTotal[1], message.isEmpty() ? Highlight() : QColor(Qt::red));
    w_.ShowTotal[0]->setText(AmountText(price));
    w_.ShowTotal[1]->setText(message.isEmpty()
                                 ? Formatted(discount, QStringLiteral("0.000")) + QStringLiteral(" %")
                                 : message);
    // The discount is a percentage: a price of 200 with 15 gives 200 * 0.85 = 170.
    w_.ShowTotal[2]->setText(AmountText(price * (1 - discount / 100)));
    if (w_.ThisIsAForcedPriceOne) {
        const QVariant forced = value("SellingPriceForced");
        const double f = NumberOf(forced);
        // Two values are special: 0 means that no price is forced, and -1 that the price is forced
        // to zero, which 0 could not express. A stored -1 is therefore shown as an amount of 0.00.
        w_.ShowTotal[3]->setText(f == 0 ? T("Non forcé") : AmountText(f == -1 ? 0.0 : f));
    } else {
        w_.ShowTotal[3]->setText(DateText(value("BaseDate")));
    }
    w_.ShowTotal[4]->setText(DateText(value("AlterDate")));
    w_.Timer3->SetEnabled(true);
    w_.Grid().ShowKeyInSearchBox();
    ++s_.PanelFills_;
}

void ListArtMatrixPanel::ShowPriceListInfo() {
    db::Recordset& rs = *w_.ListArtArticleRecordset;
    auto text = [&](const char* field) {
        // An error empties this label alone; the others are still filled.
        try {
            return TextOf(rs.Fields(QString::fromLatin1(field)).Value());
        } catch (const basic::Error&) {
            return QString();
        }
    };
    auto number = [&](const char* field, const char* pattern) {
        try {
            return Formatted(NumberOf(rs.Fields(QString::fromLatin1(field)).Value()), QString::fromLatin1(pattern));
        } catch (const basic::Error&) {
            return QString();
        }
    };
    if (w_.ThisIsAKordanexOne) {
        w_.ShowInfo[0]->setText(text("Description"));
        w_.ShowInfo[1]->setText(text("Reference"));
        w_.ShowInfo[3]->setText(text("UserDefinedField"));
        w_.ShowInfo[5]->setText(text("Unit"));
        w_.ShowInfo[2]->setText(number("KordanexPrice", "0.0000") + QStringLiteral(" [") +
                                number("Currencies", "00").trimmed() + QLatin1Char(']'));
        w_.ShowInfo[4]->setText(number("KordanexTime", "0.0000"));
    } else {
        static const char* const fields[] = {"Description",      "Reference", "Familly",
                                             "UserDefinedField", "Supplier",  "Unit"};
        for (int i = 0; i < 6; ++i)
            w_.ShowInfo[size_t(i)]->setText(text(fields[i]));
    }
    // The last two labels are common to both layouts. ShowExtendedCalc later rewrites this one
    // with the time from the calculation sheet, when the article has one.
    w_.ShowInfo[6]->setText(number("WorkTime", "0.0000") + QStringLiteral(" - [") +
                            number("KindOfWork", "00") + QStringLiteral("] "));
    w_.ShowInfo[7]->setText(QStringLiteral("[") + number("SupplyKind", "00") + QLatin1Char(']'));
}

// --- the calculation sheet of the article ---

bool ListArtMatrixPanel::HasArticleCalc() const {
    try {
        db::Recordset& rs = *w_.ListArtArticleRecordset;
        // The size is enough to know that a sheet exists, without reading its content. A base
        // without the field has no article calculations, and an error is answered in the same way.
        return rs.HasField(QStringLiteral("SpreadSheet")) &&
               rs.Fields(QStringLiteral("SpreadSheet")).FieldSize() > 0;
    } catch (const basic::Error&) {
        return false;
    }
}

ListArtMatrixPanel::CalcOutcome ListArtMatrixPanel::EvaluateArticleCalc(double& Price, double& Discount,
                                                                        double& Time) {
    int failed = 0;
    // The sheet is passed on through this file in the temporary folder; EvaluateFile below opens
    // it by the same name, so the two must change together.
    w_.SideWindows().ReadArticleCalc(failed, QStringLiteral("Sht4Art.TMP"));
    // The window can be gone by the time the sheet has been read. The caller stops on NotLoaded
    // without touching its controls.
    if (failed != 0 || s_.unloaded_)
        return CalcOutcome::NotLoaded;
    sheet::Workbook* book = Wendrix::FormulaBufferBook ? Wendrix::FormulaBufferBook() : nullptr;
    if (!book)
        return CalcOutcome::NotLoaded;
    // A sheet that cannot be read, or is beyond the limits of a shared base's sheets, is an
    // error of the article's calculation, as results that are no numbers are.
    const auto results =
        ArticleSheetFile::EvaluateFile(*book, TempFolder + QStringLiteral("Sht4Art.TMP"), *w_.ListArtArticleRecordset);
    if (!results)
        return CalcOutcome::NotNumbers;
    // The three results are written on this path alone; with any other outcome the caller's
    // variables keep their values.
    Price = results->price;
    Discount = results->discount;
    Time = results->time;
    return CalcOutcome::Evaluated;
}

// --- the follow-up ---

void ListArtMatrixPanel::Timer3_Timer() {
    // Rewriting the combo must not apply the filter again, so its events are ignored until the
    // flag is lowered below.
    s_.IgnoreComboEvents_ = true;
    w_.Combo1->SetText(w_.ThePattern.trimmed().isEmpty() ? T("Tous les articles") : w_.ThePattern);
    bool wrong = false;
    if (w_.ListArtArticleRecordset && !s_.Disconnected_ && w_.F1BookART->Row() >= 1) {
        const QStringList keys = w_.Grid().RowKeys(w_.F1BookART->Row());
        try {
            // The recordset may have been moved since the panel was filled, so it is placed again
            // on the row's article. A row whose keys are all empty has none to be placed on.
            wrong = std::all_of(keys.cbegin(), keys.cend(), [](const QString& k) { return k.isEmpty(); }) ||
                    !w_.Grid().PlaceOnArticle(w_.Grid().RowBookmark(w_.F1BookART->Row()), keys);
        } catch (const basic::Error&) {
            wrong = true;
        }
    } else {
        wrong = true;
    }
    s_.IgnoreComboEvents_ = false;
    if (wrong)
        return; // the timer stays on and tries again
    // Stopped before the work, so that the follow-up runs once for a move and cannot start again
    // while the side windows are loading.
    w_.Timer3->SetEnabled(false);
    ui::SetBusyCursor(true);
    struct Pointer {
        ~Pointer() { ui::SetBusyCursor(false); }
    } pointer;
    ++s_.FollowUps_;

    // The side windows open for this window follow the article: the calculation sheet first,
    // then the extended calculation, the picture and the long text.
    using Kind = ArticleSideWindow::Kind;
    w_.SideWindows().ReloadSide(Kind::Calc);
    // A reload can end with this window unloaded. The flag is tested after each step that more
    // work follows, because the next one would use controls that may no longer exist.
    if (s_.unloaded_)
        return;
    ShowExtendedCalc();
    if (s_.unloaded_)
        return;
    w_.SideWindows().ReloadSide(Kind::Picture);
    if (s_.unloaded_)
        return;
    w_.SideWindows().ReloadSide(Kind::Text);
}

void ListArtMatrixPanel::ShowExtendedCalc() {
    // Without a sheet the description gets its full width back, 4395 twips. With one it is cut to
    // 3000, and Label4 is shown. The figures already written by F1BookART_SelChange stay as they
    // are.
    if (!HasArticleCalc()) {
        w_.Label4->hide();
        w_.Place(w_.ShowInfo[0], w_.TwipsOf(w_.ShowInfo[0]).left(), w_.TwipsOf(w_.ShowInfo[0]).top(), 4395,
                 w_.TwipsOf(w_.ShowInfo[0]).height());
        return;
    }
    double price = 0, discount = 0, time = 0;
    QString kind;
    try {
        // If the kind of work cannot be read, it stays empty and the time is shown with empty
        // brackets.
        kind =
            basic::Format(NumberOf(w_.ListArtArticleRecordset->Fields(QStringLiteral("KindOfWork")).Value()),
                          QStringLiteral("00"));
    } catch (const basic::Error&) {
    }
    const CalcOutcome outcome = EvaluateArticleCalc(price, discount, time);
    // Nothing has been changed on screen yet, so the panel keeps the stored prices.
    if (outcome == CalcOutcome::NotLoaded)
        return;
    w_.Label4->show();
    w_.Label4->raise();
    w_.Place(w_.ShowInfo[0], w_.TwipsOf(w_.ShowInfo[0]).left(), w_.TwipsOf(w_.ShowInfo[0]).top(), 3000,
             w_.TwipsOf(w_.ShowInfo[0]).height());
    if (outcome == CalcOutcome::NotNumbers) {
        for (int i = 0; i < 3; ++i)
            w_.ShowTotal[size_t(i)]->setText(T("Erreur !"));
        return;
    }
    w_.ShowTotal[0]->setText(AmountText(price));
    // The percent sign in the pattern multiplies by 100, hence the division: 12.5 becomes 0.125
    // and is shown as 12.500 %. F1BookART_SelChange uses a pattern without the sign and adds it as
    // text, so it passes the percentage itself.
    w_.ShowTotal[1]->setText(basic::Format(discount / 100, QStringLiteral("0.000 %")));
    // The results are shown, never stored: the shared base changes only by an edit of the user,
    // and the sheet was evaluated with whatever quotation happens to be current.
    if (w_.OpenedReadOnly && !s_.ReadOnlyCalcWarned_) {
        // Raised before the message, so that a follow-up arriving while it is on screen does not
        // open a second one. The warning is given once, then the results go on being shown.
        s_.ReadOnlyCalcWarned_ = true;
        ui::MsgBox(
            T("Cette base dispose de calculs étendus mais elle comporte un attribut 'Read Only'. Les calculs "
              "étendus ne pourront être exploités car ils nécessitent des permissions d'écriture !"),
            ui::vbCritical, QString());
    }
    w_.ShowTotal[2]->setText(AmountText(price * (1 - discount / 100)));
    w_.ShowInfo[6]->setText(basic::Format(time, QStringLiteral("0.0000")) + QStringLiteral(" - [") + kind +
                            QLatin1Char(']'));
}

// --- the insert tools ---

void ListArtMatrixPanel::Timer8_Timer() {
    // Off during the work and on again after it, so that a slow update is not entered a second
    // time and the next interval counts from its end. A reduced window skips the update but keeps
    // the timer going.
    w_.Timer8->SetEnabled(false);
    if (!w_.Reduced())
        w_.UpdateInsertButtons();
    w_.Timer8->SetEnabled(true);
}
