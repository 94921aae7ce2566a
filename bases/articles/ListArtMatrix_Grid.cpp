// The sliding grid: 50 rows rewritten from the current record, the scroll bar standing for the
// whole recordset, the recordset placed on a row's article, and the members through which other
// windows find and refresh an article.
#include "bases/Log.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/Collation.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/ScrollBar.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QLabel>
#include <cmath>

using namespace ListArtMatrixTables;

namespace {

sheet::Color Colour(int32_t value) {
    return sheet::Color{value, 0};
}

// The displayed texts of the article under the recordset equal `keys` (a missing text shows as
// an empty one; texts compare as the indexes do).
bool ShowsKeys(db::Recordset& rs, const QStringList& keys) {
    // QStringList::value gives an empty text past the end of the list, so a short `keys` matches
    // only where the remaining fields are empty or missing.
    for (int k = 0; k < 5; ++k)
        if (db::compareText(TextOf(rs.Fields(k).Value()), keys.value(k)) != 0)
            return false;
    return true;
}

} // namespace

// --- headings, formats and colours ---

void ListArtMatrix::WriteHeadings() {
    sheet::Workbook& book = F1BookART->Book();
    for (int c = 1; c <= 16; ++c) {
        QString heading = T(kColumnHeadings[c - 1]);
        // Columns 15 and 16 change their meaning with the kind of base; the same choice is made in
        // FillOneRow, and the two must stay in step.
        if (c == 15)
            heading = T(ItsAVirtualDatabase ? "Chemin de la base source" : "Prix FO Kordanex");
        if (c == 16)
            heading = T(ItsAVirtualDatabase ? "Nom de la base source" : "Temps MO Kordanex");
        // Sort key k is shown in column k + 2, since column 1 holds the quantity: key 0 marks
        // column 2, key 4 marks column 6.
        if (c == ActiveIndexArticles + 2)
            heading += QStringLiteral(" >>");
        book.SetColHeadingText(c, heading + QLatin1Char('\n'));
    }
    book.SetHeadingSizes(SharedModeEdit == 2 ? 255 : 510, 500);
}

// White rows, the sort key's column in its colour, the rows of chosen articles marked, and in the
// edit layout the read-only columns.
void ListArtMatrix::PaintRows(int firstRow, int lastRow) {
    const int sortColumn = ActiveIndexArticles + 2;
    // The order of the fills matters, a later one covering an earlier one: white, then the
    // read-only columns, then the sort column, then the chosen rows. Put the white fill last and
    // every mark is lost.
    FillCells(sheet::Range{firstRow, 1, lastRow, 20}, kWhite);
    if (SharedModeEdit == 1)
        for (int c : ReadOnlyColumns(BaseRights_, ItsAVirtualDatabase))
            FillCells(sheet::Range{firstRow, c, lastRow, c}, kReadOnlyColour);
    FillCells(sheet::Range{firstRow, sortColumn, lastRow, sortColumn}, kSortColumnColour);
    // Bookmarks are stored under the row number itself, from 1 to kRows, so the rows passed in
    // must stay within that range. A row without a bookmark shows no article and cannot be marked.
    for (int r = firstRow; r <= lastRow; ++r)
        if (!RowBookmarks_[size_t(r)].isEmpty() && SlotOf(RowBookmarks_[size_t(r)]) >= 0)
            FillCells(sheet::Range{r, 1, r, 20}, kMarkColour);
}

void ListArtMatrix::FillCells(const sheet::Range& range, int32_t colour) {
    F1BookART->Book().FormatRange(0, range, [colour](sheet::CellFormat& f) {
        f.fill = sheet::Fill{1, Colour(colour), Colour(colour)};
    });
}

// The widths and the active cell follow SortKey, while PaintRows and FillFivtyRows read
// ActiveIndexArticles: both must name the same key, or the wide column and the coloured one
// differ.
void ListArtMatrix::FormatGrid(int SortKey) {
    F1BookART->SuspendSelChange();
    const bool enabled = F1BookART->isEnabled();
    F1BookART->setEnabled(false);
    F1BookART->SetMousePointer(11);
    // Restored by a destructor so that an error thrown during the formatting or the fill still
    // gives the grid back. It stays disabled only if it was disabled on entry and the window is
    // busy.
    struct Restore {
        ListArtMatrix& w;
        bool enabled;
        ~Restore() {
            w.F1BookART->SetSelectionDisplay(1);
            w.F1BookART->setEnabled(enabled || !w.Busy);
            w.F1BookART->SetMousePointer(0);
            w.F1BookART->ResumeSelChange();
        }
    } restore{*this, enabled};
    sheet::Workbook& book = F1BookART->Book();
    const int sortColumn = SortKey + 2;
    book.SetColWidthTwips(1, 1, 1000);
    // The sort column takes the width the others give up, the total staying the same. Key 0: 1000
    // + 4540 + 4 x 1260 = 10580 twips; key 1: 1000 + 3405 + 2395 + 3 x 1260 = 10580.
    book.SetColWidthTwips(2, 2, sortColumn == 2 ? 4540 : 3405);
    for (int c = 3; c <= 6; ++c)
        book.SetColWidthTwips(c, c, sortColumn == c ? 2395 : 1260);
    F1BookART->SetSelectionDisplay(0);
    book.FormatRange(0, sheet::Range{1, 1, kRows, 16}, [](sheet::CellFormat& f) {
        f.borders[sheet::kLeft] = sheet::BorderSide{1, Colour(0)};
        f.borders[sheet::kRight] = sheet::BorderSide{1, Colour(0)};
        f.borders[sheet::kTop] = sheet::BorderSide{7, Colour(0xD0D0D0)};
        f.borders[sheet::kBottom] = sheet::BorderSide{7, Colour(0xD0D0D0)};
    });
    book.FormatRange(0, sheet::Range{1, 2, kRows, 6}, [](sheet::CellFormat& f) {
        f.alignment.horizontal = 2;
        f.alignment.wrap = true;
        f.alignment.vertical = 2;
    });
    book.FormatRange(0, sheet::Range{1, 1, kRows, 1}, [](sheet::CellFormat& f) {
        f.alignment.horizontal = 3;
        f.alignment.vertical = 2;
    });
    PaintRows(1, kRows);
    F1BookART->SetActiveCell(1, sortColumn);
    book.SetProtected(SharedModeEdit != 1);
    F1BookART->SetTopLeft(1, 1);
    SetZeScroll();
    // The grid is disabled at this point, so the fill finds it disabled, leaves it so and does not
    // take the focus; the destructor above enables it afterwards.
    FillFivtyRows();
    // Outside the edit layout FillOneRow writes nothing past column 6, so the sheet ends there.
    book.SetMaxCol(SharedModeEdit == 1 ? (ItsAVirtualDatabase || ThisIsAKordanexOne ? 16 : 14) : 6);
    F1BookART->SetShowHScrollBar(SharedModeEdit == 1 ? 2 : 0);
}

// --- the fill ---

void ListArtMatrix::FillFivtyRows() {
    // The page starts at the record the recordset stands on, so callers place it first; a bookmark
    // waiting in SavedBookmark_ takes precedence over that place. Afterwards the recordset stands
    // on the last article shown if the page is full, or past the end if the articles ran out.
    ReinitTimer10();
    WorkGuard guard(*this, false);
    db::Recordset& rs = *ListArtArticleRecordset;
    QString before;
    try {
        // With no current record this can fail; `before` then stays empty and the fill goes on.
        before = rs.Bookmark();
    } catch (const basic::Error&) {
    }
    if (!SavedBookmark_.isEmpty()) {
        // An article deleted meanwhile: the former place, then the first article, silently.
        try {
            rs.SetBookmark(SavedBookmark_);
        } catch (const basic::Error&) {
            try {
                rs.SetBookmark(before);
            } catch (const basic::Error&) {
                try {
                    rs.MoveFirst();
                } catch (const basic::Error&) {
                }
            }
        }
        // The saved place serves once. Kept, it would pull every later fill back to the same
        // article.
        SavedBookmark_.clear();
    }
    const bool enabled = F1BookART->isEnabled();
    F1BookART->setEnabled(false);
    const int row = F1BookART->Row(), col = F1BookART->CurrentColumn();
    F1BookART->SuspendSelChange();
    F1BookART->SetSelectionDisplay(0);
    F1BookART->SetRepaint(false);
    struct Restore {
        ListArtMatrix& w;
        bool enabled;
        ~Restore() {
            w.F1BookART->SetRepaint(true);
            w.F1BookART->SetSelectionDisplay(1);
            w.F1BookART->ResumeSelChange();
            w.F1BookART->setEnabled(enabled);
        }
    } restore{*this, enabled};

    sheet::Workbook& book = F1BookART->Book();
    // The former fill may have cut the sheet down to its own number of rows; the full height is
    // needed again before writing.
    book.SetMaxRow(kRows);
    book.ClearRange(1, 1, kRows, 20, sheet::ClearKind::Contents);
    // Emptied along with the cells: LastFilledRow, FindRow and PaintRows take a row for filled
    // when it has a bookmark, so a stale one would point to an article no longer shown.
    RowBookmarks_.fill(QString());
    // The record under the recordset is read already: the rest of the page comes in one read.
    rs.SetReadAhead(kRows - 1);
    int r = 1;
    while (!rs.EOF_()) {
        bool empty = false;
        FillOneRow(r, empty);
        // `r` is the next row to write. It does not advance for a record whose five texts are all
        // empty, so the following record takes the same row and the page has no gaps.
        if (!empty) {
            if (const int slot = SlotOf(RowBookmarks_[size_t(r)]); slot >= 0)
                book.SetTextRC(r, 1, SelectionBuffer_[size_t(slot)].quantity);
            ++r;
        }
        // Tested before MoveNext, so that a full page leaves the recordset on the article of its
        // last row.
        if (r > kRows)
            break;
        rs.MoveNext();
    }
    rs.SetReadAhead(kRows);
    for (int c = 1; c <= 16; ++c)
        book.SetTextRC(r <= kRows ? r : kRows, c, r <= kRows ? QString() : book.TextRC(kRows, c));
    // With 12 articles `r` ends at 13 and the sheet keeps 12 rows; a full page ends at 51 and
    // keeps 50. An empty page still keeps one row.
    book.SetMaxRow(std::max(1, r - 1));
    PaintRows(1, kRows);
    FitColumns();
    // The former cell is kept within the 50 rows, not within the filled ones; on a short page
    // GiveFocusToSSSheet brings it back to the last row.
    F1BookART->SetActiveCell(std::min(std::max(1, row), kRows), std::max(1, col));
    // A fill made while the grid was disabled, as from FormatGrid, touches neither the focus nor
    // the search box.
    if (enabled) {
        GiveFocusToSSSheet();
        ShowKeyInSearchBox();
    }
}

// Field f goes to column f + 2, the layout RowKeys reads back. The recordset must stand on a
// record and is not moved. Empty comes back true when all five texts are empty, and the row then
// counts as unfilled.
void ListArtMatrix::FillOneRow(int Row, bool& Empty) {
    db::Recordset& rs = *ListArtArticleRecordset;
    sheet::Workbook& book = F1BookART->Book();
    // Never written on display: the grid shows the stored texts, quotes included.
    Empty = true;
    for (int f = 0; f < 5; ++f) {
        const QString text = TextOf(rs.Fields(f).Value());
        Empty = Empty && text.isEmpty();
        book.SetTextRC(Row, f + 2, text);
    }
    if (Empty) {
        RowBookmarks_[size_t(Row)].clear();
        return;
    }
    RowBookmarks_[size_t(Row)] = rs.Bookmark();
    if (SharedModeEdit != 1)
        return;
    // A field the recordset does not have reads as 0, since not all bases carry the same columns.
    auto number = [&](const char* field) {
        return rs.HasField(QString::fromLatin1(field)) ? NumberOf(rs.Fields(QString::fromLatin1(field)).Value())
                                                       : 0.0;
    };
    book.SetTextRC(Row, 7, TextOf(rs.Fields(QStringLiteral("Unit")).Value()));
    book.SetNumberRC(Row, 8, number("HardPrice"));
    if (DirectCURRENCYData)
        book.SetTextRC(Row, 9, TextOf(rs.Fields(QStringLiteral("Currencies")).Value()));
    else
        book.SetNumberRC(Row, 9, number("Currencies"));
    book.SetNumberRC(Row, 10, number("SupplyKind"));
    book.SetNumberRC(Row, 11, number("PriceOff"));
    book.SetNumberRC(Row, 12, number("WorkTime"));
    book.SetNumberRC(Row, 13, number("KindOfWork"));
    if (ThisIsAForcedPriceOne)
        book.SetNumberRC(Row, 14, number("SellingPriceForced"));
    if (ItsAVirtualDatabase) {
        book.SetNumberRC(Row, 15, number("DatabaseSourcePath"));
        const QVariant source = rs.Fields(QStringLiteral("DatabaseSourceName")).Value();
        book.SetTextRC(Row, 16, source.isNull() ? QStringLiteral("0") : source.toString());
    } else if (ThisIsAKordanexOne) {
        book.SetNumberRC(Row, 15, number("KordanexPrice"));
        book.SetNumberRC(Row, 16, number("KordanexTime"));
    }
    book.SetColHidden(11, 11, CodeRemiseIsExternal);
    book.SetColHidden(14, 14, !ThisIsAForcedPriceOne);
    book.SetColHidden(15, 16, !(ItsAVirtualDatabase || ThisIsAKordanexOne));
    // Reached in the edit layout alone: the quantity column is hidden there.
    book.SetColHidden(1, 1, true);
    for (const auto& [c, format] : NumberFormats(ItsAVirtualDatabase))
        book.FormatRange(0, sheet::Range{Row, c, Row, c}, [&book, code = QString::fromLatin1(format)](sheet::CellFormat& f) {
            f.numberFormat = book.Styles().InternCode(code);
        });
}

void ListArtMatrix::FitColumns() {
    sheet::Workbook& book = F1BookART->Book();
    // At least one row, so that an empty page still gives a valid range.
    const int last = std::max(1, LastFilledRow());
    // In this mode just the sort column is fitted; the others keep the widths set by FormatGrid.
    if (SharedModeEdit == 2) {
        const int c = ActiveIndexArticles + 2;
        book.SetColWidthAuto(1, c, last, c);
        return;
    }
    book.SetColWidthAuto(1, 1, last, 6);
}

// Filled rows follow each other from row 1, so the last one is also their number; 0 means an empty
// page.
int ListArtMatrix::LastFilledRow() const {
    for (int r = kRows; r >= 1; --r)
        if (!RowBookmarks_[size_t(r)].isEmpty())
            return r;
    return 0;
}

QString ListArtMatrix::RowBookmark(int row) const {
    // A row outside the page, such as 0 or 51, gives an empty bookmark, which callers read as "no
    // article".
    return row >= 1 && row <= kRows ? RowBookmarks_[size_t(row)] : QString();
}

QStringList ListArtMatrix::RowKeys(int row) const {
    QStringList keys;
    for (int c = 2; c <= 6; ++c)
        keys << F1BookART->Book().TextRC(row, c);
    return keys;
}

// The bookmark is tried over the whole page before the keys, because several articles may have
// equal keys; by keys alone the first such row wins. Unlike ShowsKeys, the texts must be identical
// here. Rows start at 1, so 0 means not found.
int ListArtMatrix::FindRow(const QString& bookmark, const QStringList& keys) const {
    const int last = LastFilledRow();
    if (!bookmark.isEmpty())
        for (int r = 1; r <= last; ++r)
            if (RowBookmarks_[size_t(r)] == bookmark)
                return r;
    for (int r = 1; r <= last; ++r)
        if (RowKeys(r) == keys)
            return r;
    return 0;
}

void ListArtMatrix::SetCurrentRow(int row) {
    // The selection events are held back so that a move made by the code is not handled as a
    // choice of the user.
    F1BookART->SuspendSelChange();
    F1BookART->SetActiveCell(row, ActiveIndexArticles + 2);
    F1BookART->ResumeSelChange();
}

// --- the scroll bar ---

void ListArtMatrix::SetZeScroll() {
    ReinitTimer10();
    int n = 0;
    try {
        // The count is kept by the recordset: nothing needs to move to know it.
        n = std::min(32767, int(ListArtArticleRecordset->RecordCount()));
    } catch (const basic::Error&) {
        n = 0;
    }
    // Changing the limits can raise a scroll event, which OwnScrollEvent must not take for a move
    // by the user.
    IgnoreScrollEvent_ = true;
    VScroll1->SetMin(0);
    VScroll1->SetMax(n);
    VScroll1->SetSmallChange(1);
    VScroll1->SetLargeChange(10);
    IgnoreScrollEvent_ = false;
    // Zero for an empty base; ShowScrollTip and PlaceAtScrollValue test for it before dividing.
    RecordsPerPercent_ = double(n) / 100.0;
}

void ListArtMatrix::ShowScrollTip(int value) {
    const int tipWidth = SharedModeEdit == 2 ? (ActiveIndexArticles == 0 ? 4500 : 2500) : 5000;
    const QRect bar = TwipsOf(VScroll1);
    const double percent = RecordsPerPercent_ > 0 ? std::round(value / RecordsPerPercent_) : 0;
    // The tip stands to the left of the bar and goes down with the value. For a bar 4600 twips
    // high at 50 percent: 4600 / 115 x 50 + 200 = 2200 below its top.
    Place(Text4, bar.left() - tipWidth - 50, int(bar.top() + bar.height() / 115.0 * percent) + 200, tipWidth,
          240);
    Text4->show();
    Text4->raise();
}

// A move of the scroll bar made by the window itself only gives the grid the focus back.
bool ListArtMatrix::OwnScrollEvent() {
    if (!IgnoreScrollEvent_)
        return false;
    GiveFocusToSSSheet();
    // The flag is used up by the event it covers, so the next move is handled as the user's own.
    IgnoreScrollEvent_ = false;
    return true;
}

void ListArtMatrix::PlaceAtScrollValue(int value) {
    db::Recordset& rs = *ListArtArticleRecordset;
    // The percent positions of a table are those of its ladder's rungs: the ends of the bar are
    // the first and the last article themselves.
    if (value >= VScroll1->Max() && value > 0)
        rs.MoveLast();
    else if (value <= 0)
        rs.MoveFirst();
    else
        rs.SetPercentPosition(RecordsPerPercent_ > 0 ? std::clamp(value / RecordsPerPercent_, 0.0, 100.0) : 0.0);
}

void ListArtMatrix::VScroll1_Scroll() {
    const int value = VScroll1->Value();
    if (OwnScrollEvent())
        return;
    // While the thumb is dragged the grid is not refilled: the tip shows the article reached, and
    // its keys and bookmark are kept for ScrollJump to select it at the end.
    ShowScrollTip(value);
    try {
        db::Recordset& rs = *ListArtArticleRecordset;
        PlaceAtScrollValue(value);
        Text4->setText(TextOf(rs.Fields(ActiveIndexArticles).Value()));
        ScrollTargetKeys_.clear();
        for (int k = 0; k < 5; ++k)
            ScrollTargetKeys_ << TextOf(rs.Fields(k).Value());
        ScrollTargetBookmark_ = rs.Bookmark();
    } catch (const basic::Error&) {
    }
    // Remembered even here, so that the change event closing the drag finds a difference of 0 and
    // goes to ScrollJump.
    LastScrollValue_ = value;
}

void ListArtMatrix::VScroll1_Change() {
    const int value = VScroll1->Value();
    if (OwnScrollEvent())
        return;
    const int d = value - LastScrollValue_;
    // One step acts as an arrow key: from 120 to 121 is Down. From 120 to 130 is a jump, and so is
    // a difference of 0, which is the end of a drag.
    if (d != 0 && std::abs(d) <= VScroll1->SmallChange()) {
        int key = d < 0 ? kVkUp : kVkDown, shift = 0;
        F1BookART_KeyDown(key, shift);
        F1BookART->setFocus();
        LastScrollValue_ = value;
        return;
    }
    ScrollJump(value);
}

void ListArtMatrix::ScrollJump(int value) {
    try {
        db::Recordset& rs = *ListArtArticleRecordset;
        PlaceAtScrollValue(value);
        ui::DoEvents();
        rs.SetReadAhead(24);
        // Stepping back 24 records puts the target on row 25, mid-page: for the 300th article the
        // page starts at the 276th. Near the start the walk runs past the beginning, and MoveFirst
        // puts it back on a record.
        for (int i = 0; i < 24 && !rs.BOF(); ++i)
            rs.MovePrevious();
        if (rs.BOF())
            rs.MoveFirst();
        rs.SetReadAhead(kRows);
        FillFivtyRows();
        SetCurrentRow(std::min(25, std::max(1, LastFilledRow())));
        // Row 25 is not the target when the page starts at the first article or when empty records
        // were passed over; after a drag the article itself is looked for.
        if (!ScrollTargetKeys_.isEmpty())
            if (const int found = FindRow(ScrollTargetBookmark_, ScrollTargetKeys_); found > 0)
                SetCurrentRow(found);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "scroll jump in" << ZeFullBaseName << "failed:" << e.Description();
        DamagedBase();
    }
    Text4->clear();
    Text4->hide();
    // Cleared after a failure too, or the next jump would select the article of an earlier drag.
    ScrollTargetKeys_.clear();
    ScrollTargetBookmark_.clear();
    F1BookART->ShowActiveCell();
    F1BookART->setFocus();
    LastScrollValue_ = value;
    Timer6->SetEnabled(false);
    Timer6->SetEnabled(true);
}

// --- placing the recordset ---

void ListArtMatrix::SeekKeys(const QStringList& keys, const QString& comparison) {
    db::Recordset& rs = *ListArtArticleRecordset;
    const QString index = QString::fromLatin1(kSortIndexes[ActiveIndexArticles]);
    if (rs.Index().compare(index, Qt::CaseInsensitive) != 0)
        rs.SetIndex(index);
    QVariantList probe;
    // The keys come in the order of the columns, the index wants its own: kIndexFields gives, for
    // each place in the index, the number of the key that goes there.
    for (int f : kIndexFields[ActiveIndexArticles])
        probe << keys.value(f);
    rs.Seek(comparison, probe);
}

// Tries the bookmark, then the keys, by index on a table and by criteria on other recordsets. On a
// table, true may also mean the next article in sort order, so it does not prove that the article
// was found. Errors of the search by keys go to the caller.
bool ListArtMatrix::PlaceOnArticle(const QString& bookmark, const QStringList& keys) {
    db::Recordset& rs = *ListArtArticleRecordset;
    if (!bookmark.isEmpty()) {
        try {
            rs.SetBookmark(bookmark);
            return true;
        } catch (const basic::Error&) {
            // Gone, or outside this recordset: the keys tell where it stood.
        }
    }
    if (keys.size() < 5)
        return false;
    // A key left empty matches a missing text as well as an empty one, which the indexes sort
    // apart: the leading given keys find the group, and the row is looked for in it.
    const std::array<int, 5>& order = kIndexFields[ActiveIndexArticles];
    // Bounds each walk, so that a large group of similar articles cannot hold up the window.
    constexpr int kGroupWalk = 200;
    if (rs.Type() == db::dbOpenTable) {
        // An index can be sought by its leading fields only, so the prefix stops at the first
        // empty key. If the keys in index order are A, B, empty, D, E, the seek uses A and B, and
        // ShowsKeys compares all five on each record.
        QVariantList prefix;
        for (int f : order) {
            if (keys.value(f).isEmpty())
                break;
            prefix << keys.value(f);
        }
        const QString index = QString::fromLatin1(kSortIndexes[ActiveIndexArticles]);
        if (rs.Index().compare(index, Qt::CaseInsensitive) != 0)
            rs.SetIndex(index);
        if (prefix.isEmpty())
            rs.MoveFirst();
        else
            rs.Seek(QStringLiteral(">="), prefix);
        for (int i = 0; i < kGroupWalk && !rs.NoMatch() && !rs.EOF_(); ++i, rs.MoveNext())
            if (ShowsKeys(rs, keys))
                return true;
        // Not met in the walk: the full keys lead to where the article would stand, or to the one
        // sorted after it.
        SeekKeys(keys, QStringLiteral(">="));
        return !rs.NoMatch() && !rs.EOF_();
    }
    // The terms in the order of the set, so that the first one starts the find where it can match.
    QString criteria;
    QVariantList params;
    for (int f : order) {
        // Skipped rather than ending the loop as above: criteria may name any fields, with gaps
        // between them.
        if (keys.value(f).isEmpty())
            continue;
        // The placeholder number is taken before the value is added, so ?1 goes with the first
        // value and ?2 with the second, whichever keys were skipped.
        criteria += (criteria.isEmpty() ? QString() : QStringLiteral(" AND ")) +
                    QString::fromLatin1(kKeyFields[f]) + QStringLiteral(" = ?%1").arg(params.size() + 1);
        params << keys.value(f);
    }
    // All five keys are empty, so there is nothing to search by and the records are read from the
    // first.
    if (criteria.isEmpty()) {
        rs.MoveFirst();
        for (int i = 0; i < kGroupWalk && !rs.EOF_(); ++i, rs.MoveNext())
            if (ShowsKeys(rs, keys))
                return true;
        return false;
    }
    rs.FindFirst(criteria, params);
    for (int i = 0; i < kGroupWalk && !rs.NoMatch(); ++i) {
        if (ShowsKeys(rs, keys))
            return true;
        rs.FindNext(criteria, params);
    }
    return false;
}

// Callers must test WrongPos before reading the recordset. A blank row sets it silently; an
// article that cannot be reached sets it after a message.
void ListArtMatrix::PositionRecordset(bool& WrongPos) {
    ReinitTimer10();
    WrongPos = false;
    const int row = F1BookART->Row();
    const QStringList keys = RowKeys(row);
    if (std::all_of(keys.cbegin(), keys.cend(), [](const QString& k) { return k.isEmpty(); })) {
        WrongPos = true;
        return;
    }
    // The row's own article, by its bookmark only: rows of equal keys show other articles, and
    // an article gone since the fill is reported rather than replaced by a neighbour.
    const QString bookmark = RowBookmark(row);
    bool placed = false;
    try {
        if (ListArtArticleRecordset && !bookmark.isEmpty()) {
            ListArtArticleRecordset->SetBookmark(bookmark);
            placed = true;
        }
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "positioning in" << ZeFullBaseName << "failed:" << e.Description();
    }
    if (!placed) {
        WrongPos = true;
        ui::MsgBox(T("Erreur de positionnement dans la base !"), ui::vbCritical, QString());
    }
}

void ListArtMatrix::GiveFocusToSSSheet() {
    ReinitTimer10();
    sheet::Workbook& book = F1BookART->Book();
    if (F1BookART->Row() > book.MaxRow())
        SetCurrentRow(book.MaxRow());
    // In the edit layout the active cell keeps its column; in the others it goes back to the sort
    // column.
    if (SharedModeEdit == 1) {
        F1BookART->setFocus();
        return;
    }
    F1BookART->SuspendSelChange();
    F1BookART->setFocus();
    F1BookART->SetActiveCell(F1BookART->Row(), ActiveIndexArticles + 2);
    F1BookART->update();
    F1BookART->ResumeSelChange();
}

// --- the members of the other windows ---

void ListArtMatrix::MatchTheArticle(const QString&, int) {
    ui::SetBusyCursor(true);
    // Neither parameter is used: the article sought is read from the five dialog texts.
    ReinitTimer10();
    // A reconnection reloads the window with empty keys: the article sought is kept aside.
    const QStringList sought = {DialogText4, DialogText5, DialogText6, DialogText7, DialogText8};
    const QString mode = DialogText10;
    if (Reduced() || Disconnected_)
        RestoreWindow();
    if (OpenFailed_) {
        ui::SetBusyCursor(false);
        return;
    }
    DialogText4 = sought[0], DialogText5 = sought[1], DialogText6 = sought[2], DialogText7 = sought[3],
    DialogText8 = sought[4];
    DialogText10 = mode;
    SizeColumnsCalls_ = 0;
    const int key = ActiveIndexArticles;
    SizeColumns();
    // If SizeColumns came back with another sort key, the user's key is put back and the columns
    // are sized a second time without the pattern.
    if (ActiveIndexArticles != key) {
        ActiveIndexArticles = key;
        ThePattern.clear();
        SizeColumns();
    }
    ui::SetBusyCursor(false);
    Timer10->SetEnabled(true);
}

void ListArtMatrix::RefreshTheScreen(bool ForAdding) {
    if (Disconnected_ || !ListArtArticleRecordset)
        return;
    if (SharedModeEdit == 1 || ForAdding) {
        ReinitTimer10();
        const int row = F1BookART->Row();
        // The place of the current row in the view: row 12 under top row 8 gives 4, so if the
        // article is found at row 14 the view starts at row 10.
        const int offset = row - F1BookART->TopRow();
        // Read before the fill, which overwrites both the bookmarks and the cells.
        const QString bookmark = RowBookmark(row);
        const QStringList keys = RowKeys(row);
        try {
            // The view starts where it started, whatever changed in it.
            PlaceOnArticle(RowBookmark(1), RowKeys(1));
            FillFivtyRows();
            if (const int found = FindRow(bookmark, keys); found > 0) {
                SetCurrentRow(found);
                F1BookART->SetTopRow(std::max(1, found - offset));
                F1BookART->ShowActiveCell();
            }
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "refresh of" << ZeFullBaseName << "failed:" << e.Description();
            DamagedBase();
        }
    }
    // Called directly because SetCurrentRow holds the selection events back; without a refill this
    // is all the refresh does.
    F1BookART_SelChange();
}

void ListArtMatrix::DamagedBase() {
    // Shown for any basic::Error during a jump or a refresh, whatever its cause; both callers
    // carry on with their last steps once it returns.
    ui::MsgBox(T("La base est probablement endommagée. Essayez de la récupèrer avec la fonction 'Réparer un "
                 "devis ou une base'."),
               ui::vbCritical, T("Base endommagée"));
    EnableDisable(true, false);
}
