// Editing the base in the grid's edit layout within the user's rights and the kind of base: the
// columns a user may type into, the write-back of a finished cell a moment later, new articles,
// the deletion of the chosen articles and the hand-over to the request dialog.
#include "bases/Log.h"
#include "bases/articles/ArticleWriteGate.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "core/Globals.h"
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

} // namespace

void ListArtMatrix::ColourEditableColumns() {
    for (int c : ReadOnlyColumns(BaseRights_, ItsAVirtualDatabase))
        FillCells(sheet::Range{1, c, kRows, c}, kReadOnlyColour);
}

// --- the start and the end of a cell edit ---

void ListArtMatrix::F1BookART_StartEdit(QString&, bool& Cancel) {
    if (SharedModeEdit != 1) {
        Cancel = true;
        return;
    }
    const int c = F1BookART->Book().Col();
    const bool virtualBase = ItsAVirtualDatabase;
    QString refusal, title = T("Ecriture interdite");
    if (BaseRights_ == QLatin1String("RO")) {
        refusal = T("Vous ne possédez que des droits en lecture seule sur cette base !");
    } else if (BaseRights_ == QLatin1String("RWEP")) {
        if (virtualBase && !Among(c, {12, 13, 15, 16}))
            refusal = T("Vous n'avez pas les droits nécessaire pour modifier les PV forcés !") + QStringLiteral("\r\r") +
                      T("Dans une base virtuelle, seuls les temps et types de MO peuvent être imposés, les autres "
                        "champs sont automatiquement hérités de la base source.");
        else if (!virtualBase && !Among(c, {10, 12, 13})) {
            refusal = ArticleWriteGate::PriceRefusalText();
            title = T("Ecriture interdite pour les prix");
        }
    } else if (virtualBase && !Among(c, {2, 10, 12, 13, 14, 15, 16})) {
        refusal = T("Dans une base virtuelle, seuls les libellés, les temps, les types de MO et les PV Forcés peuvent "
                    "être imposés, les autres champs sont automatiquement hérités de la base source.");
    }
    if (!refusal.isEmpty()) {
        Cancel = true;
        ui::MsgBox(refusal, ui::vbExclamation, title);
        return;
    }
    bool wrong = false;
    PositionRecordset(wrong);
    if (wrong) {
        Cancel = true;
        return;
    }
    // The cell under edit and its row's own article stay those of the start, whatever moves the
    // grid's current cell before the edit ends.
    EditedRow_ = F1BookART->Row();
    EditedCol_ = c;
    try {
        EditedBookmark_ = ListArtArticleRecordset->Bookmark();
    } catch (const basic::Error&) {
        Cancel = true;
    }
}

void ListArtMatrix::F1BookART_EndEdit(QString& EditString, bool& Cancel) {
    if (SharedModeEdit != 1)
        return;
    // Key texts go between double quotes in search criteria: a typed quote becomes an apostrophe.
    EditString = Wendrix::QuotesToApostrophes(EditString);
    // A row refilled meanwhile shows another article: what was typed is not that article's.
    bool placed = RowBookmark(EditedRow_) == EditedBookmark_;
    if (placed) {
        try {
            ListArtArticleRecordset->SetBookmark(EditedBookmark_);
        } catch (const basic::Error&) {
            placed = false;
        }
    }
    if (!placed) {
        // Gone since the edit started (deleted by another user): the cell keeps its content.
        Cancel = true;
        return;
    }
    Timer9->SetInterval(50);
    Timer9->SetEnabled(true);
    EnableDisable(false, false);
}

// --- the write-back ---

bool ListArtMatrix::EndEditForMove() {
    if (!F1BookART->EditInProgress())
        return true;
    F1BookART->FinishCellEdit();
    if (F1BookART->EditInProgress())
        return false;
    if (Timer9->Enabled())
        Timer9_Timer();
    return !unloaded_;
}

void ListArtMatrix::Timer9_Timer() {
    Timer9->SetEnabled(false);
    if (SharedModeEdit == 1 && !unloaded_)
        WriteEditedCell();
    if (unloaded_)
        return;
    EnableDisable(true, false);
    GiveFocusToSSSheet();
}

void ListArtMatrix::WriteEditedCell() {
    db::Recordset& rs = *ListArtArticleRecordset;
    bool found = EditedRow_ >= 1 && EditedRow_ <= LastFilledRow() && RowBookmark(EditedRow_) == EditedBookmark_;
    if (found) {
        try {
            rs.SetBookmark(EditedBookmark_);
        } catch (const basic::Error&) {
            found = false;
        }
    }
    if (!found) {
        ui::MsgBox(T("Impossible d'écrire dans la base !"), ui::vbCritical, T("Ecriture impossible"));
        return;
    }
    sheet::Workbook& book = F1BookART->Book();
    const int r = EditedRow_, c = EditedCol_;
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
    const bool forced = ThisIsAForcedPriceOne || ItsAVirtualDatabase;
    const bool repaint = F1BookART->Repaint();
    F1BookART->SetRepaint(false);
    switch (c) {
    case 2: text("Description", 254); break;
    case 3: text("Reference", 50); break;
    case 4: text("Familly", 20); break;
    case 5: text("UserDefinedField", 20); break;
    case 6: text("Supplier", 20); break;
    case 7: text("Unit", 10); break;
    case 8: number("HardPrice", 0, kMaxAmount); break;
    case 9:
        if (DirectCURRENCYData) {
            field = QStringLiteral("Currencies");
            const QString t = book.TextRC(r, c).trimmed().toUpper().left(3);
            book.SetTextRC(r, c, t);
            value = t;
        } else {
            number("Currencies", 0, 99);
        }
        break;
    case 10: number("SupplyKind", 0, 99); break;
    case 11:
        if (!CodeRemiseIsExternal)
            number("PriceOff", 0, 99.9);
        break;
    case 12: number("WorkTime", 0, kMaxAmount); break;
    case 13: number("KindOfWork", 0, 99); break;
    case 14:
        if (forced)
            number("SellingPriceForced", 0, kMaxAmount, -1.0);
        break;
    case 15:
        if (ItsAVirtualDatabase)
            number("DatabaseSourcePath", 1, 10);
        else if (ThisIsAKordanexOne)
            number("KordanexPrice", 0, kMaxAmount);
        break;
    case 16:
        if (ItsAVirtualDatabase)
            text("DatabaseSourceName", 254);
        else if (ThisIsAKordanexOne)
            number("KordanexTime", 0, kMaxAmount);
        break;
    default: break;
    }
    bool written = field.isEmpty();
    if (!field.isEmpty()) {
        try {
            rs.Edit();
            rs.Fields(field).SetValue(value);
            written = ArticleWriteGate::UpdateArticle(rs, BaseRights_, true);
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "article of" << ZeFullBaseName << "not written:" << e.Description();
            try {
                if (rs.EditMode() != db::dbEditNone)
                    rs.CancelUpdate();
            } catch (const basic::Error&) {
            }
            written = false;
        }
    }
    if (!written) {
        F1BookART->SetRepaint(repaint);
        ui::MsgBox(T("Impossible d'écrire dans la base. Assurez vous que vous disposez bien des droits nécessaires !"),
                   ui::vbCritical, T("Ecriture imposssible"));
        return;
    }
    bool empty = false;
    try {
        rs.SetBookmark(EditedBookmark_);
        FillOneRow(r, empty);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "row not read back:" << e.Description();
    }
    F1BookART->SetRepaint(repaint);
    F1BookART_SelChange();
}

// --- new article ---

void ListArtMatrix::AddNewArticle() {
    if (!CheckFullRights(false)) {
        GiveFocusToSSSheet();
        return;
    }
    if (SelectionCount() > 0 || !ThePattern.isEmpty()) {
        if (ui::MsgBox(T("Le filtre courant ainsi que la sélection d'articles vont être ignorés.") +
                           QStringLiteral("\r\r") + T("Souhaitez vous néanmoins continuer ?"),
                       ui::vbYesNo | ui::vbQuestion, T("Ignorer la sélection et le filtre ?")) != ui::vbYes) {
            GiveFocusToSSSheet();
            return;
        }
    }
    DeselectAllBmks();
    if (!ThePattern.isEmpty()) {
        ThePattern.clear();
        SizeColumns();
    }
    db::Recordset& rs = *ListArtArticleRecordset;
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
        if (BaseRights_ == QLatin1String("RWEP"))
            rs.Fields(QStringLiteral("Currencies")).SetValue(DirectCURRENCYData ? QVariant(QString()) : QVariant(0));
        else
            rs.Fields(QStringLiteral("Currencies")).SetValue(DirectCURRENCYData ? QVariant(QStringLiteral("EUR")) : QVariant(0));
        const QDateTime today(QDate::currentDate(), QTime(0, 0));
        rs.Fields(QStringLiteral("BaseDate")).SetValue(today);
        rs.Fields(QStringLiteral("AlterDate")).SetValue(today);
        for (const char* f : {"SupplyKind", "KindOfWork", "HardPrice", "WorkTime", "PriceOff"})
            rs.Fields(QString::fromLatin1(f)).SetValue(0);
        if (ItsAVirtualDatabase) {
            rs.Fields(QStringLiteral("DatabaseSourcePath")).SetValue(0);
            rs.Fields(QStringLiteral("DatabaseSourceName")).SetValue(QString());
        }
        if (ThisIsAKordanexOne) {
            rs.Fields(QStringLiteral("KordanexPrice")).SetValue(0);
            rs.Fields(QStringLiteral("KordanexTime")).SetValue(0);
        }
        if (ThisIsAForcedPriceOne)
            rs.Fields(QStringLiteral("SellingPriceForced")).SetValue(0);
        if (!ArticleWriteGate::UpdateArticle(rs, BaseRights_)) {
            GiveFocusToSSSheet();
            return;
        }
        added = rs.LastModified();
    } catch (const basic::Error& e) {
        try {
            if (rs.EditMode() != db::dbEditNone)
                rs.CancelUpdate();
        } catch (const basic::Error&) {
        }
        ui::MsgBox(T("Impossible d'écrire dans la base. Assurez vous que vous disposez bien des droits nécessaires !") +
                       QStringLiteral("\r\r") + e.Description(),
                   ui::vbCritical, T("Ecriture imposssible"));
        GiveFocusToSSSheet();
        return;
    }
    // The added record is made current by its own row id: an older "Nouvel Article" sorts with it.
    const QStringList keys(5, name);
    try {
        SeekKeys(keys, QStringLiteral(">="));
        if (rs.NoMatch())
            rs.SetBookmark(added);
        FillFivtyRows();
        if (FindRow(added, {}) == 0) {
            rs.SetBookmark(added);
            FillFivtyRows();
        }
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "new article not shown:" << e.Description();
    }
    const int row = std::max(1, FindRow(added, {}));
    SetCurrentRow(row);
    SetZeScroll();
    F1BookART->ShowActiveCell();
    F1BookART->setFocus();
    F1BookART_SelChange();
}

// --- deletion ---

void ListArtMatrix::DeleteArticles() {
    if (!CheckFullRights(false)) {
        GiveFocusToSSSheet();
        return;
    }
    db::Recordset& rs = *ListArtArticleRecordset;
    QString current;
    bool wrong = false;
    PositionRecordset(wrong);
    if (!wrong)
        current = rs.Bookmark();
    const int n = SelectionCount();
    if (n == 0) {
        ui::MsgBox(T("Sélectionnez les articles à détruire en utilisant les sélecteurs à gauche de la fenêtre SVP !"),
                   ui::vbExclamation, T("Sélection introuvable"));
        GiveFocusToSSSheet();
        return;
    }
    const QString question =
        n == 1 ? T("Etes vous sûr de vouloir détruire définitivement l'article sélectionné ?")
               : T("Etes vous sûr de vouloir détruire définitivement les ") + QString::number(n) +
                     T(" articlez sélectionnés ?");
    if (ui::MsgBox(question, ui::vbYesNo | ui::vbQuestion,
                   n == 1 ? T("Détruire l'article ?") : T("Détruire les articles ?")) != ui::vbYes) {
        GiveFocusToSSSheet();
        return;
    }
    const QStringList firstKeys = RowKeys(1);
    const QString firstBookmark = RowBookmark(1);
    QStringList deleted;
    for (const SelectionSlot& slot : SelectionBuffer_) {
        if (slot.bookmark.isEmpty())
            continue;
        ui::DoEvents();
        try {
            rs.SetBookmark(slot.bookmark);
        } catch (const basic::Error&) {
            continue;
        }
        try {
            if (!ArticleWriteGate::DeleteArticle(rs, BaseRights_))
                break; // refused for the whole selection, said once
            deleted << slot.bookmark;
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "article of" << ZeFullBaseName << "not deleted:" << e.Description();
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
    DeselectAllBmks();
    try {
        FillFivtyRows();
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "rows not refilled:" << e.Description();
    }
    int row = deleted.contains(current) ? 0 : FindRow(current, {});
    if (row == 0)
        row = FindRow({}, firstKeys);
    if (row > 0)
        SetCurrentRow(row);
    SetZeScroll();
    F1BookART->ShowActiveCell();
    F1BookART->setFocus();
    F1BookART_SelChange();
}

// --- the request dialog ---

void ListArtMatrix::ShowAutoModify() {
    if (!CheckFullRights(false)) {
        DialogNumber1 = 0;
        GiveFocusToSSSheet();
        return;
    }
    // The side windows of the article close here once they exist; none is open before.
    DialogNumber8 = 0;
    DialogText4.clear();
    DialogText5.clear();
    DialogText6.clear();
    DialogNumber9 = 0;
    DialogNumber10 = 0;
    DialogNumber2 = DialogNumber3 = 0;
    DialogNumber1 = BaseRights_ == QLatin1String("RWEP") ? 22 : 0;
    // The requests run on this window's base, whichever base another window opened last.
    BaseToOpen = BasePath_;
    if (ShowModifAuto)
        ShowModifAuto(*this);
    if (unloaded_)
        return;
    // Rebuilt twice, through another sort key, so that the modified articles come back in this
    // window's own order.
    const int key = ActiveIndexArticles;
    ActiveIndexArticles = key + 1 > 3 ? 1 : key + 1;
    SizeColumns();
    ActiveIndexArticles = key;
    SizeColumns();
    GiveFocusToSSSheet();
    DialogNumber1 = 0;
}
