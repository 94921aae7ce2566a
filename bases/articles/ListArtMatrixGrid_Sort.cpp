// Sort keys, the filter and the typed search: all three rebuild or move the window's recordset and
// refill the 50 rows. SizeColumns is the one rebuild, and everything here ends in it.
#include "bases/articles/ListArtMatrixGrid.h"

#include "bases/Log.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixEditing.h"
#include "bases/articles/ListArtMatrixPanel.h"
#include "bases/articles/ListArtMatrixSelection.h"
#include "bases/articles/ListArtMatrixTransfer.h"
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

// The text stands for "no filter" in the combo. ApplyFilter recognises it by comparing the
// upper-cased entry with its own text "TOUS LES ARTICLES", so the wording and translation of the
// two must stay in step, or choosing this entry would be taken for a pattern.
QString AllArticles() {
    return T("Tous les articles");
}

// The order of a filtered set: the five fields of the sort key's index (the row id follows).
QString IndexOrder(int key) {
    // `key` indexes the table without a check, so it must be a valid sort key by now; SizeColumns
    // clamps the active one to 0..4 before it gets here.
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

void ListArtMatrixGrid::OpenTableRecordset() {
    // A table recordset is kept from one rebuild to the next. A filtered one left by an earlier
    // pattern is of another type, so it is closed and replaced; an error in closing it is ignored
    // because the set is dropped anyway.
    if (!w_.ListArtArticleRecordset || w_.ListArtArticleRecordset->Type() != db::dbOpenTable) {
        if (w_.ListArtArticleRecordset) {
            try {
                w_.ListArtArticleRecordset->Close();
            } catch (const basic::Error&) {
            }
            w_.ListArtArticleRecordset.reset();
        }
        w_.ListArtArticleRecordset =
            w_.ListArtArticleObject->OpenRecordset(QStringLiteral("Articles"), db::dbOpenTable);
    }
    // A seek lands on the first article of a page: the whole page comes with it.
    w_.ListArtArticleRecordset->SetReadAhead(ListArtMatrix::kRows);
    // The index has to be the active sort key's before SizeColumns looks for the target article,
    // since a seek compares its keys with the fields of the current index. When the recordset was
    // kept and the key did not change, the index is left alone.
    const QString index = QString::fromLatin1(kSortIndexes[size_t(w_.ActiveIndexArticles)]);
    if (w_.ListArtArticleRecordset->Index().compare(index, Qt::CaseInsensitive) != 0)
        w_.ListArtArticleRecordset->SetIndex(index);
}

// The pattern travels as the parameter ?1, so quotes typed in it need no escaping; the field name
// alone is written into the text. That field is FilterField_, the key ApplyFilter noted, and not
// whatever sort key is active when this is called. A blank pattern gives an empty condition and
// leaves `params` empty.
QString ListArtMatrixGrid::ListedCondition(const QString& pattern, QVariantList& params) const {
    params.clear();
    if (pattern.trimmed().isEmpty())
        return {};
    params << pattern;
    const QString field =
        QLatin1Char('"') + QString::fromLatin1(kKeyFields[size_t(s_.FilterField_)]) + QLatin1Char('"');
    return QStringLiteral("jetlike(?1, %1)").arg(field);
}

bool ListArtMatrixGrid::OpenFilteredRecordset(const QString& pattern) {
    // A "[" that nothing closes is refused as the engine refused it, not read as a letter.
    if (!db::JetLikePatternValid(pattern))
        return false;
    // The new set is built in a local pointer, and the window's recordset is replaced once the new
    // one has opened and holds at least one article. Until then each failure leaves the window
    // with the recordset it had.
    db::RecordsetPtr filtered;
    try {
        QVariantList params;
        const QString condition = ListedCondition(pattern, params);
        filtered = w_.ListArtArticleObject->OpenDynaset(QStringLiteral("Articles"), condition, params,
                                                        IndexOrder(w_.ActiveIndexArticles));
        // A filter that lists nothing counts as a failure, like a malformed pattern or an engine
        // error: the caller gets false for all three, shows one message and falls back to the
        // whole table.
        if (filtered->RecordCount() <= 0) {
            filtered->Close();
            return false;
        }
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "the filter" << pattern << "on" << w_.ZeFullBaseName
                           << "failed:" << e.Description();
        return false;
    }
    if (w_.ListArtArticleRecordset) {
        try {
            w_.ListArtArticleRecordset->Close();
        } catch (const basic::Error&) {
        }
    }
    w_.ListArtArticleRecordset = filtered;
    w_.ListArtArticleRecordset->SetReadAhead(ListArtMatrix::kRows);
    return true;
}

void ListArtMatrixGrid::SizeColumns() {
    w_.ReinitTimer10();
    if (!w_.ListArtArticleObject)
        return;
    // The controls are switched off for the rebuild, so that nothing is clicked half-built; a
    // window not shown yet (its opening) takes no input, and switching its controls off and on
    // again would only cost the propagation of their enabled state.
    ListArtMatrix::WorkGuard guard(w_, w_.isVisible());
    w_.F1BookART->SuspendSelChange();
    // The destructor lifts the suspension on each way out, early returns included. Code below that
    // lifts it for a moment has to suspend again, or this resume would have nothing to match.
    struct Resume {
        ui::SheetControl* grid;
        ~Resume() { grid->ResumeSelChange(); }
    } resume{w_.F1BookART};

    // The article to show afterwards: the one asked for by the opener, else the current row's.
    QStringList target;
    QString targetBookmark;
    bool toTarget = true;
    // The first call takes its target from the keys the opener left in DialogText4 to DialogText8,
    // and the first one filled also picks the sort key. With DialogText4 empty and DialogText5
    // filled, k stops at 1 and the list opens on sort key 1.
    if (s_.SizeColumnsCalls_ == 0) {
        target = {DialogText4, DialogText5, DialogText6, DialogText7, DialogText8};
        for (int k = 0; k < 5; ++k)
            if (!target[k].isEmpty()) {
                w_.ActiveIndexArticles = k;
                break;
            }
        // On a Web base the second key wins whenever it is given: with both DialogText4 and
        // DialogText5 filled, the loop chose 0 and this makes it 1.
        if (w_.ItsAWebDatabase && !target[1].isEmpty())
            w_.ActiveIndexArticles = 1;
        // Without this word the keys passed in still choose the sort key, but no article is looked
        // for and the list starts at the first one.
        toTarget = DialogText10 == QLatin1String("FORRETRIEVING");
    } else {
        // Row, keys and bookmark are read now, because the rebuild below replaces the recordset
        // and rewrites the cells they come from.
        const int row = w_.F1BookART->Row();
        target = RowKeys(row);
        targetBookmark = RowBookmark(row);
    }
    // No keys at all: the first article, which needs no search.
    if (targetBookmark.isEmpty() &&
        std::all_of(target.cbegin(), target.cend(), [](const QString& k) { return k.isEmpty(); }))
        toTarget = false;
    // The request is used up here, so that a later opening does not find it still standing.
    DialogText10.clear();
    // What counts here is zero or not: zero marks the opening call. The counter moves before
    // anything can fail, so a rebuild that ends in an error is still followed by one that aims at
    // the current row. It stops at 5.
    s_.SizeColumnsCalls_ = std::min(5, s_.SizeColumnsCalls_ + 1);
    w_.ActiveIndexArticles = std::clamp(w_.ActiveIndexArticles, 0, 4);

    bool failed = false;
    try {
        if (!w_.ThePattern.trimmed().isEmpty()) {
            if (OpenFilteredRecordset(w_.ThePattern)) {
                // Unlike the table below, a filtered set may simply not hold the target article.
                // `failed` then sends the list to its first article further down.
                if (toTarget && !PlaceOnArticle(targetBookmark, target))
                    failed = true;
            } else {
                ui::MsgBox(T("Aucun article ne répond à la requète : ") + w_.ThePattern +
                               T(kNoMatchTails[size_t(w_.ActiveIndexArticles)]),
                           ui::vbExclamation, T("Pas d'article"));
                // Clearing the pattern makes the test below succeed, so a refused filter goes on
                // to open the whole table in the same call. That is why the second block is a test
                // of its own and not an else.
                w_.ThePattern.clear();
            }
        }
        if (w_.ThePattern.trimmed().isEmpty()) {
            w_.ThePattern.clear();
            // If the article itself is not found, because its keys changed or it was deleted, the
            // second search stops at the first one whose keys are not below the target's, so the
            // list opens near the place where it would stand.
            w_.ListArtArticleObject->ReadTogether([&] {
                OpenTableRecordset();
                if (toTarget && !PlaceOnArticle(targetBookmark, target))
                    SeekKeys(target, QStringLiteral(">="));
            });
        }
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "the list of" << w_.ZeFullBaseName
                           << "was rebuilt with an error:" << e.Description();
        failed = true;
    }
    if (!w_.ListArtArticleRecordset)
        return;

    try {
        // The place, the page and the rows found in it read the file as it stood at one moment.
        w_.ListArtArticleObject->ReadTogether([&] {
            db::Recordset& rs = *w_.ListArtArticleRecordset;
            // A seek that found nothing in an empty table leaves it neither before nor after a
            // record.
            if (!(rs.BOF() && rs.EOF_()) && rs.RecordCountUpTo(1) > 0) {
                // The flags alone do not prove there is a record to read, so one field is read as
                // well, and an error there also means no current record. A search past the last
                // key, for instance, ends with NoMatch() true, and the list goes back to the first
                // article.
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
            FormatGrid(w_.ActiveIndexArticles);
            WriteHeadings();
            ShowPatternInCombo();
            sheet::Workbook& book = w_.F1BookART->Book();
            // Sort key k is shown in column k + 2: key 0 in column 2, key 4 in column 6. The same
            // offset is used wherever a key is read back from the cells.
            const int sortColumn = w_.ActiveIndexArticles + 2;
            if (w_.SharedModeEdit == 2) {
                // In this mode the grid shows its sort column alone: columns 1 to 6 are hidden
                // together and the sort column is shown again below. With sort key 1, column 3 is
                // the one left.
                book.Layout().SetColHidden(1, 6, true);
                book.Display().SetHeadingSizes(255, 500);
                const QRect w = w_.WindowTwips();
                w_.SetWindowTwips(w.left(), w.top(), book.Layout().ColWidthTwips(sortColumn) + 535, w.height());
                book.Layout().SetColHidden(sortColumn, sortColumn, false);
            }
            // FindRow gives 0 when no row shows the target, and the first row becomes the current
            // one.
            const int found = toTarget ? FindRow(targetBookmark, target) : 0;
            SetCurrentRow(found > 0 ? found : 1);
            w_.F1BookART->View().ShowActiveCell();
        });
        // The selection changes made while filling were held back, so the panel is brought up to
        // date by one direct call, now that the final row is set. The suspension is lifted for
        // that call and put back after it, to be ended by Resume.
        w_.F1BookART->ResumeSelChange();
        w_.Panel().F1BookART_SelChange();
        w_.F1BookART->SuspendSelChange();
        w_.Command2->setText(T(kKeyButtonCaptions[size_t(w_.ActiveIndexArticles)]));
        w_.LayoutWindow();
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "the grid of" << w_.ZeFullBaseName << "was not filled:" << e.Description();
        DamagedBase();
        return;
    }
    w_.EnableDisable(true, false);
    w_.F1BookART->setFocus();
}

void ListArtMatrixGrid::ShowPatternInCombo() {
    // Writing the text can raise the combo's own events. While this flag is up, Combo1_Click and
    // Combo1_KeyDown return at once, so showing a pattern does not apply it again.
    s_.IgnoreComboEvents_ = true;
    w_.Combo1->SetText(w_.ThePattern.trimmed().isEmpty() ? AllArticles() : w_.ThePattern);
    s_.IgnoreComboEvents_ = false;
}

// The filter goes with the old key: its pattern was matched against that key's field, and
// ApplyFilter is where FilterField_ is set to the active one.
void ListArtMatrixGrid::ChangeSortKey(int key) {
    w_.ActiveIndexArticles = key;
    w_.ThePattern.clear();
    SizeColumns();
}

void ListArtMatrixGrid::Command2_Click() {
    w_.StopIdleTimer();
    w_.Command2->setEnabled(false);
    // The button steps through the five keys in a circle; after key 4 the remainder brings back
    // key 0.
    ChangeSortKey((w_.ActiveIndexArticles + 1) % 5);
    w_.Command2->setEnabled(true);
    w_.ReinitTimer10();
}

// --- the filter ---

void ListArtMatrixGrid::Combo1_Click() {
    if (s_.IgnoreComboEvents_)
        return;
    ArticleSearchPattern = w_.Combo1->Text();
    ApplyFilter();
    // What is saved is the pattern in force after ApplyFilter, not the text typed. A pattern that
    // matched nothing was cleared by SizeColumns and so does not enter the history.
    if (!w_.ThePattern.trimmed().isEmpty())
        SaveFilterHistory();
    // The combo goes back to the filter really in force, which differs from the typed text when
    // the filter was refused or the user declined to lose the selection.
    ShowPatternInCombo();
}

void ListArtMatrixGrid::Combo1_KeyDown(int& KeyCode, int) {
    if (s_.IgnoreComboEvents_)
        return;
    if (KeyCode == kVkReturn) {
        // Setting the code to 0 uses the key up, so that the combo does not handle it as well.
        KeyCode = 0;
        Combo1_Click();
    } else if (KeyCode == kVkEscape) {
        KeyCode = 0;
        ShowPatternInCombo();
    }
}

void ListArtMatrixGrid::ApplyFilter() {
    ui::SetBusyCursor(true);
    // This is declared before the work guard and therefore destroyed after it: the pointer and the
    // focus come back once the guard has ended, on the early returns too.
    struct Done {
        ListArtMatrix& w;
        ~Done() {
            ui::SetBusyCursor(false);
            w.F1BookART->setFocus();
        }
    } done{w_};
    // The events let through below must not start a timer's work in the middle.
    ListArtMatrix::WorkGuard guard(w_, false);
    w_.Combo1->setEnabled(true);
    s_.FilterField_ = w_.ActiveIndexArticles;
    QString pattern = ArticleSearchPattern;
    // An empty text changes nothing, but one made of spaces gets past this test and counts as no
    // filter: if one is active, the comparison below sees a difference and SizeColumns opens the
    // whole table.
    if (pattern.isEmpty())
        return;
    if (pattern.trimmed().toUpper() == T("TOUS LES ARTICLES"))
        pattern.clear();
    // Case and outer spaces are ignored, so "abc*" typed while "ABC*" is active rebuilds nothing
    // and leaves the selection alone.
    if (pattern.trimmed().toUpper() == w_.ThePattern.trimmed().toUpper())
        return;
    // The question comes before any change: a refusal leaves the selection, the pattern and the
    // recordset as they were.
    if (w_.Selection().SelectionCount() > 0 &&
        ui::MsgBox(T("La sélection effectuée préalablement à la mise en oeuvre du filtre va être perdue.") +
                       QStringLiteral("\r\r") + T("Souhaitez vous néanmoins continuer ?"),
                   ui::vbQuestion | ui::vbYesNo, T("Ignorer la sélection antérieure ?")) != ui::vbYes)
        return;
    w_.Selection().DeselectAllBmks();
    w_.ThePattern = pattern;
    // The grid is cut back to the first row of the view: that article is the one shown again.
    sheet::Workbook& book = w_.F1BookART->Book();
    book.SetMaxRow(1);
    w_.F1BookART->View().SetTopRow(1);
    SetCurrentRow(1);
    w_.F1BookART->Display().SetSelectionDisplay(0);
    w_.F1BookART->update();
    ui::DoEvents();
    SizeColumns();
    w_.F1BookART->Display().SetSelectionDisplay(1);
}

void ListArtMatrixGrid::SaveFilterHistory() {
    DatabaseWindowFiles::SaveHistory(
        DatabaseWindowFiles::HistoryFilePath(w_.ZeFullBaseName, w_.MyPathNum, QStringLiteral(".FLT")),
        s_.FilterHistory_, w_.ThePattern);
    // Reading the history back refills the combo, so the pattern just saved is in its list at
    // once.
    LoadFilterHistory();
}

void ListArtMatrixGrid::LoadFilterHistory() {
    s_.FilterHistory_ = DatabaseWindowFiles::LoadHistory(
        DatabaseWindowFiles::HistoryFilePath(w_.ZeFullBaseName, w_.MyPathNum, QStringLiteral(".FLT")),
        AllArticles());
    s_.IgnoreComboEvents_ = true;
    w_.Combo1->Clear();
    w_.Combo1->AddItem(AllArticles());
    // At most 25 patterns follow the fixed first entry: a history of 30 adds its first 25, for 26
    // lines in the list.
    for (int i = 0; i < std::min<int>(25, int(s_.FilterHistory_.size())); ++i)
        w_.Combo1->AddItem(s_.FilterHistory_[i]);
    w_.Combo1->SetText(w_.ThePattern.trimmed().isEmpty() ? AllArticles() : w_.ThePattern);
    s_.IgnoreComboEvents_ = false;
}

// --- the search box ---

void ListArtMatrixGrid::ShowKeyInSearchBox(bool justFilled) {
    // While the user is typing, the box holds the text being searched; writing the row's key into
    // it would replace what is being typed.
    if (s_.SearchInProgress_ || !w_.ListArtArticleRecordset)
        return;
    s_.IgnoreSearchChange_ = true;
    QString key;
    try {
        const int row = w_.F1BookART->Row();
        // After a move the record is the row's already, just read again: no second search.
        const QString bookmark = RowBookmark(row);
        bool placed = false;
        try {
            // Reading the bookmark can raise an error when there is no current record. It is
            // caught here on its own, so that the other two ways of getting the key are still
            // tried.
            placed = !bookmark.isEmpty() && w_.ListArtArticleRecordset->Bookmark() == bookmark;
        } catch (const basic::Error&) {
        }
        if (!placed && justFilled && !bookmark.isEmpty())
            // The fill has just written the article's stored key into its cell: the recordset
            // need not go there to read it.
            key = w_.F1BookART->Book().TextRC(row, w_.ActiveIndexArticles + 2);
        else if (placed || PlaceOnArticle(bookmark, RowKeys(row)))
            key = TextOf(w_.ListArtArticleRecordset->Fields(w_.ActiveIndexArticles).Value());
    } catch (const basic::Error&) {
    }
    // The box lays its text out again on every write, even of the text it holds.
    if (w_.Text1->Text() != key)
        w_.Text1->SetText(key);
    // The whole key is selected, so the next character typed replaces it and starts a new search.
    w_.Text1->SetSelStart(0);
    w_.Text1->SetSelLength(int(key.size()));
    w_.Text1->update();
    // The box may have kept its text, and then raised no change to clear the flag.
    s_.IgnoreSearchChange_ = false;
}

void ListArtMatrixGrid::Text1_Change() {
    // The flag covers one change, the one ShowKeyInSearchBox causes by writing the key. It is
    // lowered here so that the next change, typed by the user, does search.
    if (s_.IgnoreSearchChange_) {
        s_.IgnoreSearchChange_ = false;
        return;
    }
    if (!w_.ListArtArticleRecordset || w_.Working())
        return;
    s_.SearchInProgress_ = true;
    ListArtMatrix::WorkGuard guard(w_, false);
    // This is declared after the guard, so it runs while the guard still holds. It gives the focus
    // back to the box for the next letter, and lowers SearchInProgress_ on each of the returns
    // below.
    struct Done {
        ListArtMatrix& w;
        ~Done() {
            w.F1BookART->View().ShowActiveCell();
            w.Text1->setFocus();
            w.State().SearchInProgress_ = false;
        }
    } done{w_};
    const QString s = w_.Text1->Text().trimmed();
    db::Recordset& rs = *w_.ListArtArticleRecordset;
    const int key = w_.ActiveIndexArticles;
    // A negative row asks for the last one filled. Row 1 is the least it gives, even when the fill
    // found no article.
    auto fillFrom = [&](int row) {
        FillFivtyRows();
        SetCurrentRow(row < 0 ? std::max(1, LastFilledRow()) : row);
    };
    try {
        // Stays false while the first and last keys could be read. When that fails, the two
        // shortcuts for a text outside the list are skipped, as they would compare with an empty
        // or partial answer.
        bool noted = false;
        QString first, last;
        try {
            // Only the first and the last keys are read here: one row each.
            rs.SetReadAhead(1);
            const QString bookmark = rs.EOF_() || rs.BOF() ? QString() : rs.Bookmark();
            rs.MoveFirst();
            if (!rs.EOF_())
                first = TextOf(rs.Fields(key).Value());
            rs.MoveLast();
            if (!rs.EOF_())
                last = TextOf(rs.Fields(key).Value());
            // Reading both ends moved the recordset, so it is put back on the record it had.
            if (!bookmark.isEmpty())
                rs.SetBookmark(bookmark);
        } catch (const basic::Error&) {
            noted = true;
        }
        rs.SetReadAhead(ListArtMatrix::kRows);
        // The first key is cut to the length typed, so a text that merely begins it is not taken
        // as lying before it. With a first key "BA10", "A" shows the first page, while "B" equals
        // the cut key and goes on to the search.
        if (s.isEmpty() || (!noted && db::compareText(s, first.left(s.size())) < 0)) {
            rs.MoveFirst();
            fillFrom(1);
            PlaceOnArticle(RowBookmark(1), RowKeys(1));
            return;
        }
        // The same test at the other end: with a last key "MX20", "N" lies beyond "M" and shows
        // the last page.
        if (!noted && db::compareText(s, last.left(s.size())) > 0) {
            rs.MoveLast();
            rs.SetReadAhead(25);
            // Twenty-four steps back from the last article make a page of 25, which the read-ahead
            // of 25 covers in one go. In a list of 10 the tenth step runs off the start, and
            // MoveFirst below brings the recordset back to a real record.
            for (int i = 0; i < 24 && !rs.BOF(); ++i)
                rs.MovePrevious();
            if (rs.BOF())
                rs.MoveFirst();
            rs.SetReadAhead(ListArtMatrix::kRows);
            fillFrom(-1);
            PlaceOnArticle(RowBookmark(w_.F1BookART->Row()), RowKeys(w_.F1BookART->Row()));
            return;
        }

        // The first article whose key is at least the text; then one starting with it nearby.
        auto find = [&](const QString& comparison) {
            try {
                // A table is searched through its current index. A filtered set has no Seek, so it
                // looks for the first row that satisfies a condition on the key's field;
                // `comparison` plays no part there.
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
        bool found = find(QStringLiteral(">="));
        if (!found || noted)
            found = find(rs.Type() == db::dbOpenTable ? QStringLiteral("<=") : QStringLiteral(">="));
        if (!found) {
            rs.MoveFirst();
        } else {
            const QString at = rs.Bookmark();
            bool match = false;
            // Looks at the article found and up to 23 before it. The last pass tests without
            // stepping, so 24 articles are read at most. If none starts with the text, the loop
            // below returns to `at` and tries the 23 after it.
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
            // Without a match the list starts at the article the search itself found, the nearest
            // in sort order.
            if (!match || rs.EOF_() || rs.BOF())
                rs.SetBookmark(at);
        }
        FillFivtyRows();
        if (LastFilledRow() == 0) {
            rs.MoveFirst();
            FillFivtyRows();
        }
        const int last_ = LastFilledRow();
        int row = w_.F1BookART->Row();
        // Marks the first row whose key starts with the text. When there is none, the row that was
        // current stays, brought within the filled rows below.
        for (int r = 1; r <= last_; ++r)
            if (StartsWith(w_.F1BookART->Book().TextRC(r, key + 2).trimmed(), s)) {
                row = r;
                break;
            }
        // The inner max keeps the upper bound at 1 when no row is filled; std::clamp requires
        // bounds in order.
        SetCurrentRow(std::clamp(row, 1, std::max(1, last_)));
        PlaceOnArticle(RowBookmark(w_.F1BookART->Row()), RowKeys(w_.F1BookART->Row()));
    } catch (const basic::Error& e) {
        // Every fault of the search sends it to the first article.
        qCWarning(lcBases) << "the search of" << s << "in" << w_.ZeFullBaseName
                           << "failed:" << e.Description();
        try {
            // The error may have come while the read-ahead was lowered to 25 for the last page, so
            // the page size is set again first.
            rs.SetReadAhead(ListArtMatrix::kRows);
            rs.MoveFirst();
            fillFrom(1);
        } catch (const basic::Error&) {
        }
    }
}

void ListArtMatrixGrid::Text1_KeyDown(int& KeyCode, int Shift) {
    w_.ReinitTimer10();
    w_.F1BookART->SuspendSelChange();
    struct Resume {
        ui::SheetControl* grid;
        ~Resume() { grid->ResumeSelChange(); }
    } resume{w_.F1BookART};
    // Tested on the code as received, before the numeric pad mapping below changes its copy.
    const bool separatorKey = KeyCode == kVkDecimal || KeyCode == kVkComma || KeyCode == kVkPeriod;
    int mapped = KeyCode;
    Wendrix::MapNumPadKey(mapped);
    const int row = w_.F1BookART->Row();
    // With this modifier, a digit or a separator is the quantity of the current article and not
    // part of the search, provided the row holds an article. The focus moves to the grid, so the
    // following digits go there.
    if (Shift == 2 && w_.SharedModeEdit != 1 && row >= 1 && row <= LastFilledRow() &&
        (separatorKey || (mapped >= '0' && mapped <= '9'))) {
        w_.Selection().TypeQuantity(mapped, separatorKey);
        w_.ShowCellTip();
        KeyCode = 0;
        w_.F1BookART->setFocus();
        return;
    }
    int sent = 0;
    // Enter and the movement keys leave the box and are replayed on the grid. Page Up and Page
    // Down are sent as a single step up or down, and any other key stays with the box.
    if (KeyCode == kVkReturn)
        sent = kVkReturn;
    else if (KeyCode == kVkUp || KeyCode == kVkPageUp)
        sent = kVkUp;
    else if (KeyCode == kVkDown || KeyCode == kVkPageDown)
        sent = kVkDown;
    if (sent == 0)
        return;
    KeyCode = 0;
    w_.F1BookART->setFocus();
    int shift = 0;
    // The grid's key handler has to run with selection changes enabled, so that its move updates
    // the panel. They are suspended again afterwards to match the resume in the destructor.
    w_.F1BookART->ResumeSelChange();
    w_.F1BookART_KeyDown(sent, shift);
    w_.F1BookART->SuspendSelChange();
}
