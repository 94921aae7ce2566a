// Sort keys, the filter and the typed search: all three rebuild or move the window's recordset and
// refill the 50 rows. SizeColumns is the one rebuild, and everything here ends in it.
#include "bases/Log.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/files/DatabaseWindowFiles.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/db/Collation.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QPushButton>

using namespace ListArtMatrixTables;

namespace {

// Leads the filter list and shows when no filter is set. ApplyFilter recognises it through a
// separate upper-case text, so the two translations must agree apart from case.
QString AllArticles() {
    return T("Tous les articles");
}

// The order of a filtered set: the five fields of the sort key's index (the row id follows).
QString IndexOrder(int key) {
    // For key 1 the row {1, 0, 4, 2, 3} gives "Reference", "Description", "Supplier", "Familly",
    // "UserDefinedField". Articles with the same reference then follow each other as they do in
    // the table's index.
    QStringList fields;
    for (int f : kIndexFields[size_t(key)])
        fields << QLatin1Char('"') + QString::fromLatin1(kKeyFields[size_t(f)]) + QLatin1Char('"');
    return fields.join(QStringLiteral(", "));
}

// The sort-key text `key` starts with `prefix`, compared as the indexes compare.
bool StartsWith(const QString& key, const QString& prefix) {
    return db::startsWithFolded(key, prefix);
}

} // namespace

// --- the rebuild ---

void ListArtMatrix::OpenTableRecordset() {
    // A table recordset already open is kept. A filtered set has to go first, because an index can
    // be chosen only on a table recordset. A failing Close is ignored, since the reference is
    // dropped either way.
    if (!ListArtArticleRecordset || ListArtArticleRecordset->Type() != db::dbOpenTable) {
        if (ListArtArticleRecordset) {
            try {
                ListArtArticleRecordset->Close();
            } catch (const basic::Error&) {
            }
            ListArtArticleRecordset.reset();
        }
        ListArtArticleRecordset = ListArtArticleObject->OpenRecordset(QStringLiteral("Articles"), db::dbOpenTable);
    }
    // A seek lands on the first article of a page: the whole page comes with it.
    ListArtArticleRecordset->SetReadAhead(kRows);
    const QString index = QString::fromLatin1(kSortIndexes[size_t(ActiveIndexArticles)]);
    if (ListArtArticleRecordset->Index().compare(index, Qt::CaseInsensitive) != 0)
        ListArtArticleRecordset->SetIndex(index);
}

// Returns false for a malformed pattern, an empty result or an engine error, and in each case
// leaves the current recordset as it was. SizeColumns then drops the pattern and shows the whole
// table.
bool ListArtMatrix::OpenFilteredRecordset(const QString& pattern) {
    // A "[" that nothing closes is refused as the engine refused it, not read as a letter.
    if (!db::JetLikePatternValid(pattern))
        return false;
    db::RecordsetPtr filtered;
    try {
        // Only the field name, taken from the fixed table, is put into the condition; the typed
        // pattern travels as parameter ?1, so quotes in it need no escaping. The field filtered is
        // the one noted by ApplyFilter, while the order follows the current sort key.
        const QString field = QLatin1Char('"') + QString::fromLatin1(kKeyFields[size_t(FilterField_)]) + QLatin1Char('"');
        filtered = ListArtArticleObject->OpenDynaset(QStringLiteral("Articles"),
                                                     QStringLiteral("jetlike(?1, %1)").arg(field), {pattern},
                                                     IndexOrder(ActiveIndexArticles));
        if (filtered->RecordCount() <= 0) {
            filtered->Close();
            return false;
        }
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "the filter" << pattern << "on" << ZeFullBaseName << "failed:" << e.Description();
        return false;
    }
    // The old recordset is closed only now that the new one is known to hold at least one article.
    if (ListArtArticleRecordset) {
        try {
            ListArtArticleRecordset->Close();
        } catch (const basic::Error&) {
        }
    }
    ListArtArticleRecordset = filtered;
    ListArtArticleRecordset->SetReadAhead(kRows);
    return true;
}

// Works in a fixed order: note the article to come back to, open the filtered set or the table,
// place the record, then format the grid and select the row. The first call takes its article from
// the DialogText values, later calls from the current row.
void ListArtMatrix::SizeColumns() {
    ReinitTimer10();
    if (!ListArtArticleObject)
        return;
    WorkGuard guard(*this, true);
    F1BookART->SuspendSelChange();
    // Gives the selection events back on each way out, early returns included.
    struct Resume {
        ui::SheetControl* grid;
        ~Resume() { grid->ResumeSelChange(); }
    } resume{F1BookART};

    // The article to show afterwards: the one asked for by the opener, else the current row's.
    QStringList target;
    QString targetBookmark;
    bool toTarget = true;
    if (SizeColumnsCalls_ == 0) {
        target = {DialogText4, DialogText5, DialogText6, DialogText7, DialogText8};
        for (int k = 0; k < 5; ++k)
            if (!target[k].isEmpty()) {
                // The first key supplied also decides the sort: with DialogText4 empty and
                // DialogText5 filled, the list opens sorted by reference (key 1).
                ActiveIndexArticles = k;
                break;
            }
        // On a web base a supplied reference wins, even when a description was supplied too.
        if (ItsAWebDatabase && !target[1].isEmpty())
            ActiveIndexArticles = 1;
        // Without this request the supplied keys choose the sort order alone, and the list opens
        // on its first article.
        toTarget = DialogText10 == QLatin1String("FORRETRIEVING");
    } else {
        // Keys and bookmark are read before the recordset and the grid are rebuilt, while the row
        // still shows the old article.
        const int row = F1BookART->Row();
        target = RowKeys(row);
        targetBookmark = RowBookmark(row);
    }
    // No keys at all: the first article, which needs no search.
    if (targetBookmark.isEmpty() && std::all_of(target.cbegin(), target.cend(), [](const QString& k) { return k.isEmpty(); }))
        toTarget = false;
    // The request serves once: cleared here, it cannot steer a later rebuild.
    DialogText10.clear();
    SizeColumnsCalls_ = std::min(5, SizeColumnsCalls_ + 1);
    // The key indexes tables of five entries from here on, so it must lie between 0 and 4.
    ActiveIndexArticles = std::clamp(ActiveIndexArticles, 0, 4);

    // Set when the wanted article is not in the filtered set or when opening raised an error; the
    // list then starts at its first article.
    bool failed = false;
    try {
        if (!ThePattern.trimmed().isEmpty()) {
            if (OpenFilteredRecordset(ThePattern)) {
                if (toTarget && !PlaceOnArticle(targetBookmark, target))
                    failed = true;
            } else {
                ui::MsgBox(T("Aucun article ne répond à la requète : ") + ThePattern +
                               T(kNoMatchTails[size_t(ActiveIndexArticles)]),
                           ui::vbExclamation, T("Pas d'article"));
                // Clearing the pattern makes the next test true, so a refused filter falls through
                // to the whole table. That is why the two blocks are not an if and its else.
                ThePattern.clear();
            }
        }
        if (ThePattern.trimmed().isEmpty()) {
            ThePattern.clear();
            OpenTableRecordset();
            // In the whole table an article that cannot be found again is replaced by the next one
            // in index order, not by the first of the list.
            if (toTarget && !PlaceOnArticle(targetBookmark, target))
                SeekKeys(target, QStringLiteral(">="));
        }
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "the list of" << ZeFullBaseName << "was rebuilt with an error:" << e.Description();
        failed = true;
    }
    if (!ListArtArticleRecordset)
        return;

    try {
        db::Recordset& rs = *ListArtArticleRecordset;
        // A seek that found nothing in an empty table leaves it neither before nor after a record.
        if (!(rs.BOF() && rs.EOF_()) && rs.RecordCount() > 0) {
            // The position flags alone do not prove that the record can be read, so one field is
            // fetched as a test; an error there counts as no current record.
            bool current = !rs.NoMatch() && !rs.EOF_() && !rs.BOF();
            if (current) {
                try {
                    rs.Fields(0).Value();
                } catch (const basic::Error&) {
                    current = false;
                }
            }
            if (!current || failed || !toTarget)
                rs.MoveFirst();
        }
        FormatGrid(ActiveIndexArticles);
        WriteHeadings();
        ShowPatternInCombo();
        sheet::Workbook& book = F1BookART->Book();
        const int sortColumn = ActiveIndexArticles + 2;
        // This mode leaves just the sort column visible among columns 1 to 6 and narrows the
        // window to it. Key 1 keeps column 3; if that is 3000 twips wide, the window becomes 3535
        // wide.
        if (SharedModeEdit == 2) {
            book.SetColHidden(1, 6, true);
            book.SetHeadingSizes(255, 500);
            const QRect w = WindowTwips();
            SetWindowTwips(w.left(), w.top(), book.ColWidthTwips(sortColumn) + 535, w.height());
            book.SetColHidden(sortColumn, sortColumn, false);
        }
        // 0 stands for "not asked for" as well as "not in the grid", and both select row 1.
        const int found = toTarget ? FindRow(targetBookmark, target) : 0;
        SetCurrentRow(found > 0 ? found : 1);
        F1BookART->ShowActiveCell();
        // The row was selected with the events suspended, so the handler is called once by hand.
        // Suspending again afterwards balances the resume made on leaving.
        F1BookART->ResumeSelChange();
        F1BookART_SelChange();
        F1BookART->SuspendSelChange();
        Command2->setText(T(kKeyButtonCaptions[size_t(ActiveIndexArticles)]));
        LayoutWindow();
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "the grid of" << ZeFullBaseName << "was not filled:" << e.Description();
        DamagedBase();
        return;
    }
    EnableDisable(true, false);
    F1BookART->setFocus();
}

// The flag keeps Combo1_Click and Combo1_KeyDown from taking this change of text for a choice by
// the user.
void ListArtMatrix::ShowPatternInCombo() {
    IgnoreComboEvents_ = true;
    Combo1->SetText(ThePattern.trimmed().isEmpty() ? AllArticles() : ThePattern);
    IgnoreComboEvents_ = false;
}

// The filter was made for the old key's field, so it is dropped with it. The current article stays
// the target of the rebuild and is looked up again in the new order.
void ListArtMatrix::ChangeSortKey(int key) {
    ActiveIndexArticles = key;
    ThePattern.clear();
    SizeColumns();
}

void ListArtMatrix::Command2_Click() {
    StopIdleTimer();
    // Disabled during the rebuild, so a second click cannot start another one. The key runs 0, 1,
    // 2, 3, 4 and back to 0.
    Command2->setEnabled(false);
    ChangeSortKey((ActiveIndexArticles + 1) % 5);
    Command2->setEnabled(true);
    ReinitTimer10();
}

// --- the filter ---

void ListArtMatrix::Combo1_Click() {
    if (IgnoreComboEvents_)
        return;
    ArticleSearchPattern = Combo1->Text();
    ApplyFilter();
    // A pattern that matched nothing has been cleared by SizeColumns by now, so it does not enter
    // the history.
    if (!ThePattern.trimmed().isEmpty())
        SaveFilterHistory();
    // Brings the box back to the filter really in force, whether the new one was refused, declined
    // or identical.
    ShowPatternInCombo();
}

void ListArtMatrix::Combo1_KeyDown(int& KeyCode, int) {
    if (IgnoreComboEvents_)
        return;
    if (KeyCode == kVkReturn) {
        // Zero marks the key as handled. Return applies the typed text, Escape puts the active
        // filter back in the box.
        KeyCode = 0;
        Combo1_Click();
    } else if (KeyCode == kVkEscape) {
        KeyCode = 0;
        ShowPatternInCombo();
    }
}

void ListArtMatrix::ApplyFilter() {
    ui::SetBusyCursor(true);
    struct Done {
        ListArtMatrix& w;
        ~Done() {
            ui::SetBusyCursor(false);
            w.F1BookART->setFocus();
        }
    } done{*this};
    // The events let through below must not start a timer's work in the middle.
    WorkGuard guard(*this, false);
    Combo1->setEnabled(true);
    // The filter applies to the field the list is sorted by at this moment.
    FilterField_ = ActiveIndexArticles;
    QString pattern = ArticleSearchPattern;
    // An empty text leaves the active filter alone. The "all articles" entry removes it, and so
    // does a text made of spaces, which SizeColumns treats as no pattern.
    if (pattern.isEmpty())
        return;
    if (pattern.trimmed().toUpper() == T("TOUS LES ARTICLES"))
        pattern.clear();
    // Case is ignored: typing "abc*" while "ABC*" is active rebuilds nothing.
    if (pattern.trimmed().toUpper() == ThePattern.trimmed().toUpper())
        return;
    // Asked before anything is changed, so declining keeps the selection, the filter and the grid
    // as they are.
    if (SelectionCount() > 0 &&
        ui::MsgBox(T("La sélection effectuée préalablement à la mise en oeuvre du filtre va être perdue.") +
                       QStringLiteral("\r\r") + T("Souhaitez vous néanmoins continuer ?"),
                   ui::vbQuestion | ui::vbYesNo, T("Ignorer la sélection antérieure ?")) != ui::vbYes)
        return;
    DeselectAllBmks();
    ThePattern = pattern;
    // The grid is cut back to the first row of the view: that article is the one shown again.
    sheet::Workbook& book = F1BookART->Book();
    book.SetMaxRow(1);
    F1BookART->SetTopRow(1);
    SetCurrentRow(1);
    F1BookART->SetSelectionDisplay(0);
    F1BookART->update();
    // Lets the shortened grid be painted before the rebuild, which may take a while.
    ui::DoEvents();
    SizeColumns();
    F1BookART->SetSelectionDisplay(1);
}

void ListArtMatrix::SaveFilterHistory() {
    DatabaseWindowFiles::SaveHistory(DatabaseWindowFiles::HistoryFilePath(ZeFullBaseName, MyPathNum, QStringLiteral(".FLT")),
                                     FilterHistory_, ThePattern);
    // Read back at once so that the drop-down list matches the file just written. Both methods
    // must build the same path.
    LoadFilterHistory();
}

void ListArtMatrix::LoadFilterHistory() {
    FilterHistory_ = DatabaseWindowFiles::LoadHistory(
        DatabaseWindowFiles::HistoryFilePath(ZeFullBaseName, MyPathNum, QStringLiteral(".FLT")), AllArticles());
    // Covers the clearing and refilling as well as the text. The list gets "all articles" first,
    // then at most 25 entries of the history.
    IgnoreComboEvents_ = true;
    Combo1->Clear();
    Combo1->AddItem(AllArticles());
    for (int i = 0; i < std::min<int>(25, int(FilterHistory_.size())); ++i)
        Combo1->AddItem(FilterHistory_[i]);
    Combo1->SetText(ThePattern.trimmed().isEmpty() ? AllArticles() : ThePattern);
    IgnoreComboEvents_ = false;
}

// --- the search box ---

void ListArtMatrix::ShowKeyInSearchBox() {
    // During a typed search the row changes under the user's hands; writing the row's key here
    // would overwrite the letters being typed.
    if (SearchInProgress_ || !ListArtArticleRecordset)
        return;
    IgnoreSearchChange_ = true;
    QString key;
    try {
        const int row = F1BookART->Row();
        // After a move the record is the row's already, just read again: no second search.
        const QString bookmark = RowBookmark(row);
        bool placed = false;
        try {
            placed = !bookmark.isEmpty() && ListArtArticleRecordset->Bookmark() == bookmark;
        } catch (const basic::Error&) {
        }
        if (placed || PlaceOnArticle(bookmark, RowKeys(row)))
            key = TextOf(ListArtArticleRecordset->Fields(ActiveIndexArticles).Value());
    } catch (const basic::Error&) {
    }
    Text1->SetText(key);
    // The whole key is selected, so the next letter typed replaces it and starts a new search.
    Text1->SetSelStart(0);
    Text1->SetSelLength(int(key.size()));
    Text1->update();
    // The box may have kept its text, and then raised no change to clear the flag.
    IgnoreSearchChange_ = false;
}

// Each change of the text moves the list: before the first key to the first page, past the last
// key to the last articles, otherwise to the nearest article starting with the text. Changes made
// by ShowKeyInSearchBox are skipped through IgnoreSearchChange_.
void ListArtMatrix::Text1_Change() {
    if (IgnoreSearchChange_) {
        IgnoreSearchChange_ = false;
        return;
    }
    if (!ListArtArticleRecordset || Working())
        return;
    SearchInProgress_ = true;
    WorkGuard guard(*this, false);
    struct Done {
        ListArtMatrix& w;
        ~Done() {
            w.F1BookART->ShowActiveCell();
            w.Text1->setFocus();
            w.SearchInProgress_ = false;
        }
    } done{*this};
    const QString s = Text1->Text().trimmed();
    db::Recordset& rs = *ListArtArticleRecordset;
    const int key = ActiveIndexArticles;
    // A negative row means the last filled one, or row 1 when the grid is empty.
    auto fillFrom = [&](int row) {
        FillFivtyRows();
        SetCurrentRow(row < 0 ? std::max(1, LastFilledRow()) : row);
    };
    try {
        // Set when the end keys could not be read; the two shortcuts that compare with them are
        // then skipped.
        bool noted = false;
        QString first, last;
        try {
            // Only the first and the last keys are read here: one row each.
            rs.SetReadAhead(1);
            // Reading both ends moves the record, so its place is kept and restored below.
            const QString bookmark = rs.EOF_() || rs.BOF() ? QString() : rs.Bookmark();
            rs.MoveFirst();
            if (!rs.EOF_())
                first = TextOf(rs.Fields(key).Value());
            rs.MoveLast();
            if (!rs.EOF_())
                last = TextOf(rs.Fields(key).Value());
            if (!bookmark.isEmpty())
                rs.SetBookmark(bookmark);
        } catch (const basic::Error&) {
            noted = true;
        }
        rs.SetReadAhead(kRows);
        // The first key is cut to the length of the text. With "BOLT" first, "AB" sorts before
        // "BO" and shows the top, while "B" equals "B" and goes on to the search.
        if (s.isEmpty() || (!noted && db::compareText(s, first.left(s.size())) < 0)) {
            rs.MoveFirst();
            fillFrom(1);
            PlaceOnArticle(RowBookmark(1), RowKeys(1));
            return;
        }
        // Likewise at the other end: with "VIS" last, "ZZ" sorts after "VI" and shows the end of
        // the list.
        if (!noted && db::compareText(s, last.left(s.size())) > 0) {
            rs.MoveLast();
            rs.SetReadAhead(25);
            // Going back 24 from the last article puts 25 in view. A list of 10 runs off the front
            // on the tenth step, which the BOF test turns into a start at the first article.
            for (int i = 0; i < 24 && !rs.BOF(); ++i)
                rs.MovePrevious();
            if (rs.BOF())
                rs.MoveFirst();
            rs.SetReadAhead(kRows);
            fillFrom(-1);
            PlaceOnArticle(RowBookmark(F1BookART->Row()), RowKeys(F1BookART->Row()));
            return;
        }

        // The first article whose key is at least the text; then one starting with it nearby.
        auto find = [&](const QString& comparison) {
            try {
                // A table is searched through its current index, whose leading field is the sort
                // key. A filtered set has no index to seek on, so the condition is written out and
                // `comparison` is not used.
                if (rs.Type() == db::dbOpenTable) {
                    rs.Seek(comparison, QVariantList{s});
                } else {
                    rs.FindFirst(QLatin1Char('"') + QString::fromLatin1(kKeyFields[size_t(key)]) +
                                     QStringLiteral("\" >= ?1"),
                                 {s});
                }
                return !rs.NoMatch() && !rs.EOF_() && !rs.BOF();
            } catch (const basic::Error&) {
                return false;
            }
        };
        // If a table holds no key at or above the text, the "<=" search falls back to one before
        // it.
        bool found = find(QStringLiteral(">="));
        if (!found || noted)
            found = find(rs.Type() == db::dbOpenTable ? QStringLiteral("<=") : QStringLiteral(">="));
        if (!found) {
            rs.MoveFirst();
        } else {
            const QString at = rs.Bookmark();
            bool match = false;
            // The landing record is tested first, so a direct hit moves nothing. Otherwise up to
            // 23 records before it are tried, then, from the landing record again, up to 23 after
            // it.
            for (int i = 0; i <= 23 && !rs.BOF(); ++i) {
                if (StartsWith(TextOf(rs.Fields(key).Value()), s)) {
                    match = true;
                    break;
                }
                if (i < 23)
                    rs.MovePrevious();
            }
            if (!match) {
                rs.SetBookmark(at);
                for (int i = 0; i < 23 && !rs.EOF_(); ++i) {
                    rs.MoveNext();
                    if (!rs.EOF_() && StartsWith(TextOf(rs.Fields(key).Value()), s)) {
                        match = true;
                        break;
                    }
                }
            }
            // With no match nearby, the list starts at the landing record, the closest one in sort
            // order.
            if (!match || rs.EOF_() || rs.BOF())
                rs.SetBookmark(at);
        }
        FillFivtyRows();
        if (LastFilledRow() == 0) {
            rs.MoveFirst();
            FillFivtyRows();
        }
        const int last_ = LastFilledRow();
        // The first row whose sort column starts with the text is selected, column 3 for key 1.
        // Without one the current row stays, limited to the filled rows.
        int row = F1BookART->Row();
        for (int r = 1; r <= last_; ++r)
            if (StartsWith(F1BookART->Book().TextRC(r, key + 2).trimmed(), s)) {
                row = r;
                break;
            }
        SetCurrentRow(std::clamp(row, 1, std::max(1, last_)));
        // Puts the record back on the article of the selected row, so that grid and recordset
        // agree.
        PlaceOnArticle(RowBookmark(F1BookART->Row()), RowKeys(F1BookART->Row()));
    } catch (const basic::Error& e) {
        // Every fault of the search sends it to the first article.
        qCWarning(lcBases) << "the search of" << s << "in" << ZeFullBaseName << "failed:" << e.Description();
        try {
            rs.SetReadAhead(kRows);
            rs.MoveFirst();
            fillFrom(1);
        } catch (const basic::Error&) {
        }
    }
}

// Passes on the keys that belong to the grid while the user types in the search box. Other keys
// keep their code and reach the box.
void ListArtMatrix::Text1_KeyDown(int& KeyCode, int Shift) {
    ReinitTimer10();
    F1BookART->SuspendSelChange();
    struct Resume {
        ui::SheetControl* grid;
        ~Resume() { grid->ResumeSelChange(); }
    } resume{F1BookART};
    const bool separatorKey = KeyCode == kVkDecimal || KeyCode == kVkComma || KeyCode == kVkPeriod;
    // Mapped on a copy, since the tests further down need the original code.
    int mapped = KeyCode;
    Wendrix::MapNumPadKey(mapped);
    const int row = F1BookART->Row();
    // Shift 2 is Ctrl alone: Ctrl with a digit or a separator enters a quantity on the current row
    // instead of search text. The row must be a filled one.
    if (Shift == 2 && SharedModeEdit != 1 && row >= 1 && row <= LastFilledRow() &&
        (separatorKey || (mapped >= '0' && mapped <= '9'))) {
        TypeQuantity(mapped, separatorKey);
        ShowCellTip();
        KeyCode = 0;
        F1BookART->setFocus();
        return;
    }
    int sent = 0;
    if (KeyCode == kVkReturn)
        sent = kVkReturn;
    else if (KeyCode == kVkUp || KeyCode == kVkPageUp)
        sent = kVkUp;
    else if (KeyCode == kVkDown || KeyCode == kVkPageDown)
        sent = kVkDown;
    if (sent == 0)
        return;
    KeyCode = 0;
    F1BookART->setFocus();
    int shift = 0;
    // The grid's key handler needs live selection events to follow the move. They are suspended
    // again so that the resume on leaving stays balanced.
    F1BookART->ResumeSelChange();
    F1BookART_KeyDown(sent, shift);
    F1BookART->SuspendSelChange();
}
