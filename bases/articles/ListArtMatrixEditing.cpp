// Editing the base in the grid's edit layout within the user's rights and the kind of base: the
// write test that every writing command asks first, the columns a user may type into, the
// write-back of a finished cell a moment later, new articles, the deletion of the chosen articles
// and the hand-over to the request dialog.
#include "bases/articles/ListArtMatrixEditing.h"

#include "bases/Log.h"
#include "bases/articles/ArticleWriteGate.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixGrid.h"
#include "bases/articles/ListArtMatrixPanel.h"
#include "bases/articles/ListArtMatrixSelection.h"
#include "bases/articles/ListArtMatrixTransfer.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/articles/ListArtSideWindows.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QDate>
#include <QDateTime>
#include <optional>

using namespace ListArtMatrixTables;

namespace {

constexpr double kMaxAmount = 99999999999999.0;

bool Among(int c, std::initializer_list<int> columns) {
    return std::find(columns.begin(), columns.end(), c) != columns.end();
}

// The record saved as it is: its first field written back with its own value, so that the save
// really writes and meets the locks of other users.
void RewriteCurrent(db::Recordset& rs) {
    rs.Edit();
    db::Field& first = rs.Fields(0);
    first.SetValue(first.Value());
    rs.Update();
}

} // namespace

void ListArtMatrixEditing::ColourEditableColumns() {
    for (int c : ReadOnlyColumns(s_.BaseRights_, w_.ItsAVirtualDatabase))
        w_.Grid().FillCells(sheet::Range{1, c, ListArtMatrix::kRows, c}, ListArtMatrix::kReadOnlyColour);
}

// --- the start and the end of a cell edit ---

void ListArtMatrixEditing::F1BookART_StartEdit(QString&, bool& Cancel) {
    if (w_.SharedModeEdit != 1) {
        Cancel = true;
        return;
    }
    const int c = w_.F1BookART->Book().Col();
    const bool virtualBase = w_.ItsAVirtualDatabase;
    QString refusal, title = T("Ecriture interdite");
    if (s_.BaseRights_ == QLatin1String("RO")) {
        refusal = T("Vous ne possédez que des droits en lecture seule sur cette base !");
    } else if (s_.BaseRights_ == QLatin1String("RWEP")) {
        if (virtualBase && !Among(c, {12, 13, 15, 16}))
            refusal =
                T("Vous n'avez pas les droits nécessaire pour modifier les PV forcés !") +
                QStringLiteral("\r\r") +
                T("Dans une base virtuelle, seuls les temps et types de MO peuvent être imposés, les autres "
                  "champs sont automatiquement hérités de la base source.");
        else if (!virtualBase && !Among(c, {10, 12, 13})) {
            refusal = ArticleWriteGate::PriceRefusalText();
            title = T("Ecriture interdite pour les prix");
        }
    } else if (virtualBase && !Among(c, {2, 10, 12, 13, 14, 15, 16})) {
        refusal = T("Dans une base virtuelle, seuls les libellés, les temps, les types de MO et les PV "
                    "Forcés peuvent "
                    "être imposés, les autres champs sont automatiquement hérités de la base source.");
    }
    if (!refusal.isEmpty()) {
        Cancel = true;
        ui::MsgBox(refusal, ui::vbExclamation, title);
        return;
    }
    bool wrong = false;
    w_.Grid().PositionRecordset(wrong);
    if (wrong) {
        Cancel = true;
        return;
    }
    // The cell under edit and its row's own article stay those of the start, whatever moves the
    // grid's current cell before the edit ends.
    s_.EditedRow_ = w_.F1BookART->Row();
    s_.EditedCol_ = c;
    try {
        s_.EditedBookmark_ = w_.ListArtArticleRecordset->Bookmark();
    } catch (const basic::Error&) {
        Cancel = true;
    }
}

void ListArtMatrixEditing::F1BookART_EndEdit(QString& EditString, bool& Cancel) {
    if (w_.SharedModeEdit != 1)
        return;
    // Key texts go between double quotes in search criteria: a typed quote becomes an apostrophe.
    EditString = Wendrix::QuotesToApostrophes(EditString);
    // A row refilled meanwhile shows another article: what was typed is not that article's.
    bool placed = w_.Grid().RowBookmark(s_.EditedRow_) == s_.EditedBookmark_;
    if (placed) {
        try {
            w_.ListArtArticleRecordset->SetBookmark(s_.EditedBookmark_);
        } catch (const basic::Error&) {
            placed = false;
        }
    }
    if (!placed) {
        // Gone since the edit started (deleted by another user, or its row refilled): the editor
        // closes on what the cell shows now, and the write-back tells that the article cannot be
        // written. Refusing the end would leave the editor open on an article it cannot write.
        EditString = w_.F1BookART->Book().EntryRC(s_.EditedRow_, s_.EditedCol_);
        Cancel = false;
    }
    w_.Timer9->SetInterval(50);
    w_.Timer9->SetEnabled(true);
    w_.EnableDisable(false, false);
}

bool ListArtMatrixEditing::TextColumn(int col) const {
    return w_.SharedModeEdit == 1 && ((col >= 2 && col <= 7) || (col == 9 && w_.DirectCURRENCYData) ||
                                      (col == 16 && w_.ItsAVirtualDatabase));
}

// --- the write-back ---

bool ListArtMatrixEditing::EndEditForMove() {
    if (!w_.F1BookART->Editing().EditInProgress())
        return true;
    w_.F1BookART->Editing().FinishCellEdit();
    if (w_.F1BookART->Editing().EditInProgress())
        return false;
    if (w_.Timer9->Enabled())
        Timer9_Timer();
    return !s_.unloaded_;
}

void ListArtMatrixEditing::Timer9_Timer() {
    w_.Timer9->SetEnabled(false);
    if (w_.SharedModeEdit == 1 && !s_.unloaded_)
        WriteEditedCell();
    if (s_.unloaded_)
        return;
    w_.EnableDisable(true, false);
    w_.Grid().GiveFocusToSSSheet();
}

void ListArtMatrixEditing::WriteEditedCell() {
    db::Recordset& rs = *w_.ListArtArticleRecordset;
    bool found = s_.EditedRow_ >= 1 && s_.EditedRow_ <= w_.Grid().LastFilledRow() &&
                 w_.Grid().RowBookmark(s_.EditedRow_) == s_.EditedBookmark_;
    if (found) {
        try {
            rs.SetBookmark(s_.EditedBookmark_);
        } catch (const basic::Error&) {
            found = false;
        }
    }
    if (!found) {
        ui::MsgBox(T("Impossible d'écrire dans la base !"), ui::vbCritical, T("Ecriture impossible"));
        return;
    }
    sheet::Workbook& book = w_.F1BookART->Book();
    const int r = s_.EditedRow_, c = s_.EditedCol_;
    // The field of the edited cell and the value it takes, with the column's limits applied to the
    // cell first; only that field is written, so that what another user changed in the other
    // fields of the article since the row was shown stays as they left it.
    QString field;
    QVariant value;
    auto text = [&](const char* name, int length) {
        field = QString::fromLatin1(name);
        const QString t = book.TextRC(r, c).left(length);
        book.SetTextRC(r, c, t);
        value = t;
    };
    auto number = [&](const char* name, double low, double high, std::optional<double> keep = {}) {
        field = QString::fromLatin1(name);
        double v = book.NumberRC(r, c);
        if (!(keep && v == *keep))
            v = std::clamp(v, low, high);
        book.SetNumberRC(r, c, v);
        value = v;
    };
    const bool forced = w_.ThisIsAForcedPriceOne || w_.ItsAVirtualDatabase;
    const bool repaint = w_.F1BookART->Repaint();
    w_.F1BookART->SetRepaint(false);
    switch (c) {
    case 2:
        text("Description", 254);
        break;
    case 3:
        text("Reference", 50);
        break;
    case 4:
        text("Familly", 20);
        break;
    case 5:
        text("UserDefinedField", 20);
        break;
    case 6:
        text("Supplier", 20);
        break;
    case 7:
        text("Unit", 10);
        break;
    case 8:
        number("HardPrice", 0, kMaxAmount);
        break;
    case 9:
        if (w_.DirectCURRENCYData) {
            field = QStringLiteral("Currencies");
            const QString t = book.TextRC(r, c).trimmed().toUpper().left(3);
            book.SetTextRC(r, c, t);
            value = t;
        } else {
            number("Currencies", 0, 99);
        }
        break;
    case 10:
        number("SupplyKind", 0, 99);
        break;
    case 11:
        if (!w_.CodeRemiseIsExternal)
            number("PriceOff", 0, 99.9);
        break;
    case 12:
        number("WorkTime", 0, kMaxAmount);
        break;
    case 13:
        number("KindOfWork", 0, 99);
        break;
    case 14:
        if (forced)
            number("SellingPriceForced", 0, kMaxAmount, -1.0);
        break;
    case 15:
        if (w_.ItsAVirtualDatabase)
            number("DatabaseSourcePath", 1, 10);
        else if (w_.ThisIsAKordanexOne)
            number("KordanexPrice", 0, kMaxAmount);
        break;
    case 16:
        if (w_.ItsAVirtualDatabase)
            text("DatabaseSourceName", 254);
        else if (w_.ThisIsAKordanexOne)
            number("KordanexTime", 0, kMaxAmount);
        break;
    default:
        break;
    }
    bool written = field.isEmpty();
    if (!field.isEmpty()) {
        try {
            rs.Edit();
            rs.Fields(field).SetValue(value);
            written = ArticleWriteGate::UpdateArticle(rs, s_.BaseRights_, true);
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "article of" << w_.ZeFullBaseName << "not written:" << e.Description();
            try {
                if (rs.EditMode() != db::dbEditNone)
                    rs.CancelUpdate();
            } catch (const basic::Error&) {
            }
            written = false;
        }
    }
    if (!written) {
        w_.F1BookART->SetRepaint(repaint);
        ui::MsgBox(ArticleWriteGate::WriteFailureText(),
                   ui::vbCritical, T("Ecriture imposssible"));
        return;
    }
    bool empty = false;
    try {
        rs.SetBookmark(s_.EditedBookmark_);
        w_.Grid().FillOneRow(r, empty);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "row not read back:" << e.Description();
    }
    w_.F1BookART->SetRepaint(repaint);
    w_.Panel().F1BookART_SelChange();
}

// --- new article ---

void ListArtMatrixEditing::AddNewArticle() {
    if (!CheckFullRights(false)) {
        w_.Grid().GiveFocusToSSSheet();
        return;
    }
    if (w_.Selection().SelectionCount() > 0 || !w_.ThePattern.isEmpty()) {
        if (ui::MsgBox(T("Le filtre courant ainsi que la sélection d'articles vont être ignorés.") +
                           QStringLiteral("\r\r") + T("Souhaitez vous néanmoins continuer ?"),
                       ui::vbYesNo | ui::vbQuestion, T("Ignorer la sélection et le filtre ?")) != ui::vbYes) {
            w_.Grid().GiveFocusToSSSheet();
            return;
        }
    }
    w_.Selection().DeselectAllBmks();
    if (!w_.ThePattern.isEmpty()) {
        w_.ThePattern.clear();
        w_.Grid().SizeColumns();
    }
    db::Recordset& rs = *w_.ListArtArticleRecordset;
    const QString name = T("Nouvel Article");
    QString added;
    try {
        rs.AddNew();
        for (const char* f : {"Description", "Reference", "Familly", "UserDefinedField", "Supplier"})
            rs.Fields(QString::fromLatin1(f)).SetValue(name);
        rs.Fields(QStringLiteral("Unit")).SetValue(QString());
        // Older bases keep the currency as a line number: 0 is the base currency there. Under
        // "RWEP" the new article takes the base currency too, the currency being one of the
        // prices the user may not set.
        if (s_.BaseRights_ == QLatin1String("RWEP"))
            rs.Fields(QStringLiteral("Currencies"))
                .SetValue(w_.DirectCURRENCYData ? QVariant(QString()) : QVariant(0));
        else
            rs.Fields(QStringLiteral("Currencies"))
                .SetValue(w_.DirectCURRENCYData ? QVariant(QStringLiteral("EUR")) : QVariant(0));
        const QDateTime today(QDate::currentDate(), QTime(0, 0));
        rs.Fields(QStringLiteral("BaseDate")).SetValue(today);
        rs.Fields(QStringLiteral("AlterDate")).SetValue(today);
        for (const char* f : {"SupplyKind", "KindOfWork", "HardPrice", "WorkTime", "PriceOff"})
            rs.Fields(QString::fromLatin1(f)).SetValue(0);
        if (w_.ItsAVirtualDatabase) {
            rs.Fields(QStringLiteral("DatabaseSourcePath")).SetValue(0);
            rs.Fields(QStringLiteral("DatabaseSourceName")).SetValue(QString());
        }
        if (w_.ThisIsAKordanexOne) {
            rs.Fields(QStringLiteral("KordanexPrice")).SetValue(0);
            rs.Fields(QStringLiteral("KordanexTime")).SetValue(0);
        }
        if (w_.ThisIsAForcedPriceOne)
            rs.Fields(QStringLiteral("SellingPriceForced")).SetValue(0);
        if (!ArticleWriteGate::UpdateArticle(rs, s_.BaseRights_)) {
            w_.Grid().GiveFocusToSSSheet();
            return;
        }
        added = rs.LastModified();
    } catch (const basic::Error& e) {
        try {
            if (rs.EditMode() != db::dbEditNone)
                rs.CancelUpdate();
        } catch (const basic::Error&) {
        }
        ui::MsgBox(ArticleWriteGate::WriteFailureText() +
                       QStringLiteral("\r\r") + e.Description(),
                   ui::vbCritical, T("Ecriture imposssible"));
        w_.Grid().GiveFocusToSSSheet();
        return;
    }
    // The added record is made current by its own row id: an older "Nouvel Article" sorts with it.
    const QStringList keys(5, name);
    try {
        w_.Grid().SeekKeys(keys, QStringLiteral(">="));
        if (rs.NoMatch())
            rs.SetBookmark(added);
        w_.Grid().FillFivtyRows();
        if (w_.Grid().FindRow(added, {}) == 0) {
            rs.SetBookmark(added);
            w_.Grid().FillFivtyRows();
        }
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "new article not shown:" << e.Description();
    }
    const int row = std::max(1, w_.Grid().FindRow(added, {}));
    w_.Grid().SetCurrentRow(row);
    w_.Grid().SetZeScroll();
    w_.F1BookART->View().ShowActiveCell();
    w_.F1BookART->setFocus();
    w_.Panel().F1BookART_SelChange();
}

// --- deletion ---

void ListArtMatrixEditing::DeleteArticles() {
    if (!CheckFullRights(false)) {
        w_.Grid().GiveFocusToSSSheet();
        return;
    }
    db::Recordset& rs = *w_.ListArtArticleRecordset;
    QString current;
    bool wrong = false;
    w_.Grid().PositionRecordset(wrong);
    if (!wrong)
        current = rs.Bookmark();
    const int n = w_.Selection().SelectionCount();
    if (n == 0) {
        ui::MsgBox(T("Sélectionnez les articles à détruire en utilisant les sélecteurs à gauche de la "
                     "fenêtre SVP !"),
                   ui::vbExclamation, T("Sélection introuvable"));
        w_.Grid().GiveFocusToSSSheet();
        return;
    }
    const QString question =
        n == 1 ? T("Etes vous sûr de vouloir détruire définitivement l'article sélectionné ?")
               : T("Etes vous sûr de vouloir détruire définitivement les ") + QString::number(n) +
                     T(" articlez sélectionnés ?");
    if (ui::MsgBox(question, ui::vbYesNo | ui::vbQuestion,
                   n == 1 ? T("Détruire l'article ?") : T("Détruire les articles ?")) != ui::vbYes) {
        w_.Grid().GiveFocusToSSSheet();
        return;
    }
    const QStringList firstKeys = w_.Grid().RowKeys(1);
    const QString firstBookmark = w_.Grid().RowBookmark(1);
    QStringList deleted;
    for (const ListArtMatrix::SelectionSlot& slot : s_.SelectionBuffer_) {
        if (slot.bookmark.isEmpty())
            continue;
        ui::DoEvents();
        try {
            rs.SetBookmark(slot.bookmark);
        } catch (const basic::Error&) {
            continue;
        }
        try {
            if (!ArticleWriteGate::DeleteArticle(rs, s_.BaseRights_))
                break; // refused for the whole selection, said once
            deleted << slot.bookmark;
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "article of" << w_.ZeFullBaseName << "not deleted:" << e.Description();
        }
    }
    // The view starts where it started when its first article is still there, else at the
    // current article, else at the first of the base; the current article stays current.
    bool placed = false;
    for (const QString& b : {firstBookmark, current}) {
        if (placed || b.isEmpty() || deleted.contains(b))
            continue;
        try {
            rs.SetBookmark(b);
            placed = true;
        } catch (const basic::Error&) {
        }
    }
    if (!placed) {
        try {
            rs.MoveFirst();
        } catch (const basic::Error&) {
        }
    }
    w_.Selection().DeselectAllBmks();
    try {
        w_.Grid().FillFivtyRows();
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "rows not refilled:" << e.Description();
    }
    int row = deleted.contains(current) ? 0 : w_.Grid().FindRow(current, {});
    if (row == 0)
        row = w_.Grid().FindRow({}, firstKeys);
    if (row > 0)
        w_.Grid().SetCurrentRow(row);
    w_.Grid().SetZeScroll();
    w_.F1BookART->View().ShowActiveCell();
    w_.F1BookART->setFocus();
    w_.Panel().F1BookART_SelChange();
}

// --- the request dialog ---

void ListArtMatrixEditing::ShowAutoModify() {
    if (!CheckFullRights(false)) {
        DialogNumber1 = 0;
        w_.Grid().GiveFocusToSSSheet();
        return;
    }
    w_.SideWindows().UnloadArticleSheets();
    DialogNumber8 = 0;
    DialogText4.clear();
    DialogText5.clear();
    DialogText6.clear();
    DialogNumber9 = 0;
    DialogNumber10 = 0;
    DialogNumber2 = DialogNumber3 = 0;
    DialogNumber1 = s_.BaseRights_ == QLatin1String("RWEP") ? 22 : 0;
    // The requests run on this window's base, whichever base another window opened last.
    BaseToOpen = s_.BasePath_;
    if (ShowModifAuto)
        ShowModifAuto(w_);
    if (s_.unloaded_)
        return;
    // Rebuilt twice, through another sort key, so that the modified articles come back in this
    // window's own order.
    const int key = w_.ActiveIndexArticles;
    w_.ActiveIndexArticles = key + 1 > 3 ? 1 : key + 1;
    w_.Grid().SizeColumns();
    w_.ActiveIndexArticles = key;
    w_.Grid().SizeColumns();
    w_.Grid().GiveFocusToSSSheet();
    DialogNumber1 = 0;
}

bool ListArtMatrixEditing::CheckFullRights(int NoMessage) {
    w_.ReinitTimer10();
    const QString warning = T("Vous ne pouvez modifier cette base car vous ne disposez pas des droits "
                              "d'écriture nécessaires ou parce "
                              "qu'elle est actuellement verrouillée par un autre utilistateur.");
    const QString title = T("Modifications impossibles");
    if (s_.BaseRights_ == QLatin1String("RO")) {
        if (!NoMessage)
            ui::MsgBox(warning, ui::vbExclamation, title);
        return false;
    }
    if (!w_.ListArtArticleRecordset)
        return false;
    db::Recordset& rs = *w_.ListArtArticleRecordset;
    bool answer = true;
    try {
        if (rs.RecordCount() == 0)
            return true;
        if (rs.BOF() || rs.EOF_())
            rs.MoveFirst();
        RewriteCurrent(rs);
    } catch (const basic::Error&) {
        try {
            if (rs.EditMode() != db::dbEditNone)
                rs.CancelUpdate();
            rs.MoveFirst();
            RewriteCurrent(rs);
        } catch (const basic::Error& e) {
            answer = false;
            if (!NoMessage)
                ui::MsgBox(warning + kCrLf + kCrLf + e.Description(), ui::vbExclamation, title);
        }
    }
    // Whatever happened, no edit stays pending.
    try {
        if (rs.EditMode() != db::dbEditNone)
            rs.Update();
    } catch (const basic::Error&) {
        try {
            rs.CancelUpdate();
        } catch (const basic::Error&) {
        }
    }
    return answer;
}
