// The sliding grid: 50 rows rewritten from the current record, the scroll bar standing for the
// whole recordset, the recordset placed on a row's article, the moves and slides of the arrow and
// page keys, and the members through which other windows find and refresh an article.
#include "bases/articles/ListArtMatrixGrid.h"

#include "bases/Log.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixEditing.h"
#include "bases/articles/ListArtMatrixPanel.h"
#include "bases/articles/ListArtMatrixSelection.h"
#include "bases/articles/ListArtMatrixTransfer.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/db/Collation.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/KeyMap.h"
#include "platform/ui/controls/ScrollBar.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/windows/DragDrop.h"
#include "platform/winsys/System.h"

#include <QFrame>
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
    for (int k = 0; k < 5; ++k)
        if (db::compareText(TextOf(rs.Fields(k).Value()), keys.value(k)) != 0)
            return false;
    return true;
}

bool AllEmpty(const QStringList& keys) {
    return std::all_of(keys.cbegin(), keys.cend(), [](const QString& k) { return k.isEmpty(); });
}

} // namespace

// --- headings, formats and colours ---

void ListArtMatrixGrid::WriteHeadings() {
    sheet::Workbook& book = w_.F1BookART->Book();
    for (int c = 1; c <= 16; ++c) {
        QString heading = T(kColumnHeadings[c - 1]);
        if (c == 15)
            heading = T(w_.ItsAVirtualDatabase ? "Chemin de la base source" : "Prix FO Kordanex");
        if (c == 16)
            heading = T(w_.ItsAVirtualDatabase ? "Nom de la base source" : "Temps MO Kordanex");
        if (c == w_.ActiveIndexArticles + 2)
            heading += QStringLiteral(" >>");
        book.Display().SetColHeadingText(c, heading + QLatin1Char('\n'));
    }
    book.Display().SetHeadingSizes(w_.SharedModeEdit == 2 ? 255 : 510, 500);
}

// White rows, the sort key's column in its colour, the rows of chosen articles marked, and in the
// edit layout the read-only columns.
void ListArtMatrixGrid::PaintRows(int firstRow, int lastRow) {
    const int sortColumn = w_.ActiveIndexArticles + 2;
    FillCells(sheet::Range{firstRow, 1, lastRow, 20}, ListArtMatrix::kWhite);
    if (w_.SharedModeEdit == 1)
        for (int c : ReadOnlyColumns(s_.BaseRights_, w_.ItsAVirtualDatabase))
            FillCells(sheet::Range{firstRow, c, lastRow, c}, ListArtMatrix::kReadOnlyColour);
    FillCells(sheet::Range{firstRow, sortColumn, lastRow, sortColumn}, ListArtMatrix::kSortColumnColour);
    for (int r = firstRow; r <= lastRow; ++r)
        if (!s_.RowBookmarks_[size_t(r)].isEmpty() && w_.Selection().SlotOf(s_.RowBookmarks_[size_t(r)]) >= 0)
            FillCells(sheet::Range{r, 1, r, 20}, ListArtMatrix::kMarkColour);
}

void ListArtMatrixGrid::FillCells(const sheet::Range& range, int32_t colour) {
    w_.F1BookART->Book().Formats().FormatRange(0, range, [colour](sheet::CellFormat& f) {
        f.fill = sheet::Fill{1, Colour(colour), Colour(colour)};
    });
}

void ListArtMatrixGrid::FormatGrid(int SortKey) {
    w_.F1BookART->SuspendSelChange();
    const bool enabled = w_.F1BookART->isEnabled();
    w_.F1BookART->setEnabled(false);
    w_.F1BookART->Display().SetMousePointer(11);
    struct Restore {
        ListArtMatrix& w;
        bool enabled;
        ~Restore() {
            w.F1BookART->Display().SetSelectionDisplay(1);
            w.F1BookART->setEnabled(enabled || !w.Busy);
            w.F1BookART->Display().SetMousePointer(0);
            w.F1BookART->ResumeSelChange();
        }
    } restore{w_, enabled};
    sheet::Workbook& book = w_.F1BookART->Book();
    const int sortColumn = SortKey + 2;
    book.Layout().SetColWidthTwips(1, 1, 1000);
    book.Layout().SetColWidthTwips(2, 2, sortColumn == 2 ? 4540 : 3405);
    for (int c = 3; c <= 6; ++c)
        book.Layout().SetColWidthTwips(c, c, sortColumn == c ? 2395 : 1260);
    w_.F1BookART->Display().SetSelectionDisplay(0);
    book.Formats().FormatRange(0, sheet::Range{1, 1, ListArtMatrix::kRows, 16}, [](sheet::CellFormat& f) {
        f.borders[sheet::kLeft] = sheet::BorderSide{1, Colour(0)};
        f.borders[sheet::kRight] = sheet::BorderSide{1, Colour(0)};
        f.borders[sheet::kTop] = sheet::BorderSide{7, Colour(0xD0D0D0)};
        f.borders[sheet::kBottom] = sheet::BorderSide{7, Colour(0xD0D0D0)};
    });
    book.Formats().FormatRange(0, sheet::Range{1, 2, ListArtMatrix::kRows, 6}, [](sheet::CellFormat& f) {
        f.alignment.horizontal = 2;
        f.alignment.wrap = true;
        f.alignment.vertical = 2;
    });
    book.Formats().FormatRange(0, sheet::Range{1, 1, ListArtMatrix::kRows, 1}, [](sheet::CellFormat& f) {
        f.alignment.horizontal = 3;
        f.alignment.vertical = 2;
    });
    PaintRows(1, ListArtMatrix::kRows);
    w_.F1BookART->SetActiveCell(1, sortColumn);
    book.Protection().SetProtected(w_.SharedModeEdit != 1);
    w_.F1BookART->View().SetTopLeft(1, 1);
    SetZeScroll();
    FillFivtyRows();
    book.SetMaxCol(w_.SharedModeEdit == 1 ? (w_.ItsAVirtualDatabase || w_.ThisIsAKordanexOne ? 16 : 14) : 6);
    w_.F1BookART->Display().SetShowHScrollBar(w_.SharedModeEdit == 1 ? 2 : 0);
}

// --- the fill ---

db::Recordset& ListArtMatrixGrid::PageWalk() {
    db::Recordset& own = *w_.ListArtArticleRecordset;
    if (w_.SharedModeEdit == 1 || !w_.ListArtArticleObject || own.Type() != db::dbOpenTable) {
        ReleasePageWalk();
        return own;
    }
    // One cursor a sort key, each keeping its index and what it learnt of the fields it reads:
    // a change of sort key moves to another cursor instead of rebuilding one.
    const QString index = own.Index();
    size_t k = 0;
    while (k < kSortIndexes.size() && index.compare(QLatin1String(kSortIndexes[k]), Qt::CaseInsensitive) != 0)
        ++k;
    if (k == kSortIndexes.size())
        return own;
    try {
        if (s_.PageWalkOf_.lock() != w_.ListArtArticleRecordset) {
            ReleasePageWalk();
            s_.PageWalkOf_ = w_.ListArtArticleRecordset;
        }
        db::RecordsetPtr& walk = s_.PageWalks_[k];
        if (!walk) {
            walk = w_.ListArtArticleObject->OpenRecordset(QStringLiteral("Articles"), db::dbOpenTable);
            walk->SetIndex(index);
        }
        return *walk;
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "page cursor on" << w_.ZeFullBaseName << "not opened:" << e.Description();
        ReleasePageWalk();
        return own;
    }
}

void ListArtMatrixGrid::ReleasePageWalk() {
    for (db::RecordsetPtr& walk : s_.PageWalks_) {
        if (!walk)
            continue;
        try {
            walk->Close();
        } catch (const basic::Error&) {
        }
        walk.reset();
    }
    s_.PageWalkOf_.reset();
}

uint64_t ListArtMatrixGrid::RowsRead() const {
    uint64_t rows = w_.ListArtArticleRecordset ? w_.ListArtArticleRecordset->RowsRead() : 0;
    for (const db::RecordsetPtr& walk : s_.PageWalks_)
        rows += walk ? walk->RowsRead() : 0;
    return rows;
}

void ListArtMatrixGrid::FillFivtyRows(bool* nearTheEnd, bool fromWalk, bool keyInBox) {
    w_.ReinitTimer10();
    ListArtMatrix::WorkGuard guard(w_, false);
    db::Recordset& own = *w_.ListArtArticleRecordset;
    db::Recordset* walk = fromWalk || s_.FirstPageShown_ ? &PageWalk() : &own;
    s_.FirstPageShown_ = true;
    db::Recordset& first = fromWalk ? *walk : own;
    QString before;
    try {
        before = first.Bookmark();
    } catch (const basic::Error&) {
    }
    if (!s_.SavedBookmark_.isEmpty()) {
        // An article deleted meanwhile: the former place, then the first article, silently.
        try {
            first.SetBookmark(s_.SavedBookmark_);
        } catch (const basic::Error&) {
            try {
                first.SetBookmark(before);
            } catch (const basic::Error&) {
                try {
                    first.MoveFirst();
                } catch (const basic::Error&) {
                }
            }
        }
        s_.SavedBookmark_.clear();
    }
    if (!fromWalk && walk != &own) {
        // The page starts at the window's record: the walk goes there.
        try {
            if (own.EOF_() || own.BOF())
                walk = &own;
            else
                walk->SetBookmark(own.Bookmark());
        } catch (const basic::Error&) {
            walk = &own;
        }
    }
    db::Recordset& rs = *walk;
    // The fill runs to its end without letting an event through, its selection changes held
    // back: the grid stays enabled meanwhile. Disabling it would move the keyboard focus off it
    // and back (to the next control and again to the grid) on every page.
    const bool enabled = w_.F1BookART->isEnabled();
    const int row = w_.F1BookART->Row(), col = w_.F1BookART->CurrentColumn();
    w_.F1BookART->SuspendSelChange();
    w_.F1BookART->Display().SetSelectionDisplay(0);
    w_.F1BookART->SetRepaint(false);
    struct Restore {
        ListArtMatrix& w;
        ~Restore() {
            w.F1BookART->SetRepaint(true);
            w.F1BookART->Display().SetSelectionDisplay(1);
            w.F1BookART->ResumeSelChange();
        }
    } restore{w_};

    sheet::Workbook& book = w_.F1BookART->Book();
    book.SetMaxRow(ListArtMatrix::kRows);
    // The five key columns are written over row by row: only the rows the page leaves without an
    // article are cleared there, once it is read. Clearing them first and writing them again
    // released and made every text of the page twice.
    constexpr int kFirstKey = 2, kLastKey = 6;
    book.Ranges().ClearRange(1, 1, ListArtMatrix::kRows, kFirstKey - 1, sheet::ClearKind::Contents);
    book.Ranges().ClearRange(1, kLastKey + 1, ListArtMatrix::kRows, 20, sheet::ClearKind::Contents);
    s_.RowBookmarks_.fill(QString());
    // The record under the recordset is read already: the rest of the page comes in one read.
    rs.SetReadAhead(ListArtMatrix::kRows - (nearTheEnd ? 0 : 1));
    int r = 1;
    int read = 0;
    const auto clearTheRest = [&] {
        if (r <= ListArtMatrix::kRows)
            book.Ranges().ClearRange(r, kFirstKey, ListArtMatrix::kRows, kLastKey, sheet::ClearKind::Contents);
    };
    try {
        while (!rs.EOF_()) {
            bool empty = false;
            ++read;
            FillOneRow(r, empty, &rs);
            if (!empty) {
                if (const int slot = w_.Selection().SlotOf(s_.RowBookmarks_[size_t(r)]); slot >= 0)
                    book.SetTextRC(r, 1, s_.SelectionBuffer_[size_t(slot)].quantity);
                ++r;
            }
            if (r > ListArtMatrix::kRows)
                break;
            rs.MoveNext();
        }
    } catch (...) {
        clearTheRest();
        throw;
    }
    clearTheRest();
    if (nearTheEnd) {
        // The article after the 50th came in the same read.
        *nearTheEnd = rs.EOF_() ? read <= ListArtMatrix::kRows : read == ListArtMatrix::kRows && (rs.MoveNext(), rs.EOF_());
    }
    rs.SetReadAhead(ListArtMatrix::kRows);
    for (int c = 1; c <= 16; ++c)
        book.SetTextRC(r <= ListArtMatrix::kRows ? r : ListArtMatrix::kRows, c,
                       r <= ListArtMatrix::kRows ? QString() : book.TextRC(ListArtMatrix::kRows, c));
    book.SetMaxRow(std::max(1, r - 1));
    PaintRows(1, ListArtMatrix::kRows);
    FitColumns();
    w_.F1BookART->SetActiveCell(std::min(std::max(1, row), ListArtMatrix::kRows), std::max(1, col));
    if (enabled) {
        GiveFocusToSSSheet();
        if (keyInBox)
            ShowKeyInSearchBox(true);
    }
}

void ListArtMatrixGrid::FillOneRow(int Row, bool& Empty, db::Recordset* from) {
    db::Recordset& rs = from ? *from : *w_.ListArtArticleRecordset;
    sheet::Workbook& book = w_.F1BookART->Book();
    // Never written on display: the grid shows the stored texts, quotes included.
    Empty = true;
    for (int f = 0; f < 5; ++f) {
        const QString text = TextOf(rs.Fields(f).Value());
        Empty = Empty && text.isEmpty();
        book.SetTextRC(Row, f + 2, text);
    }
    if (Empty) {
        s_.RowBookmarks_[size_t(Row)].clear();
        return;
    }
    s_.RowBookmarks_[size_t(Row)] = rs.Bookmark();
    if (w_.SharedModeEdit != 1)
        return;
    auto number = [&](const char* field) {
        return rs.HasField(QString::fromLatin1(field))
                   ? NumberOf(rs.Fields(QString::fromLatin1(field)).Value())
                   : 0.0;
    };
    book.SetTextRC(Row, 7, TextOf(rs.Fields(QStringLiteral("Unit")).Value()));
    book.SetNumberRC(Row, 8, number("HardPrice"));
    if (w_.DirectCURRENCYData)
        book.SetTextRC(Row, 9, TextOf(rs.Fields(QStringLiteral("Currencies")).Value()));
    else
        book.SetNumberRC(Row, 9, number("Currencies"));
    book.SetNumberRC(Row, 10, number("SupplyKind"));
    book.SetNumberRC(Row, 11, number("PriceOff"));
    book.SetNumberRC(Row, 12, number("WorkTime"));
    book.SetNumberRC(Row, 13, number("KindOfWork"));
    if (w_.ThisIsAForcedPriceOne)
        book.SetNumberRC(Row, 14, number("SellingPriceForced"));
    if (w_.ItsAVirtualDatabase) {
        book.SetNumberRC(Row, 15, number("DatabaseSourcePath"));
        const QVariant source = rs.Fields(QStringLiteral("DatabaseSourceName")).Value();
        book.SetTextRC(Row, 16, source.isNull() ? QStringLiteral("0") : source.toString());
    } else if (w_.ThisIsAKordanexOne) {
        book.SetNumberRC(Row, 15, number("KordanexPrice"));
        book.SetNumberRC(Row, 16, number("KordanexTime"));
    }
    book.Layout().SetColHidden(11, 11, w_.CodeRemiseIsExternal);
    book.Layout().SetColHidden(14, 14, !w_.ThisIsAForcedPriceOne);
    book.Layout().SetColHidden(15, 16, !(w_.ItsAVirtualDatabase || w_.ThisIsAKordanexOne));
    book.Layout().SetColHidden(1, 1, true);
    for (const auto& [c, format] : NumberFormats(w_.ItsAVirtualDatabase))
        book.Formats().FormatRange(0, sheet::Range{Row, c, Row, c},
                                   [&book, code = QString::fromLatin1(format)](sheet::CellFormat& f) {
                                       f.numberFormat = book.Styles().InternCode(code);
                                   });
}

void ListArtMatrixGrid::FitColumns() {
    sheet::Workbook& book = w_.F1BookART->Book();
    const int last = std::max(1, LastFilledRow());
    if (w_.SharedModeEdit == 2) {
        const int c = w_.ActiveIndexArticles + 2;
        book.Layout().SetColWidthAuto(1, c, last, c);
        return;
    }
    book.Layout().SetColWidthAuto(1, 1, last, 6);
}

int ListArtMatrixGrid::LastFilledRow() const {
    for (int r = ListArtMatrix::kRows; r >= 1; --r)
        if (!s_.RowBookmarks_[size_t(r)].isEmpty())
            return r;
    return 0;
}

QString ListArtMatrixGrid::RowBookmark(int row) const {
    return row >= 1 && row <= ListArtMatrix::kRows ? s_.RowBookmarks_[size_t(row)] : QString();
}

QStringList ListArtMatrixGrid::RowKeys(int row) const {
    QStringList keys;
    for (int c = 2; c <= 6; ++c)
        keys << w_.F1BookART->Book().TextRC(row, c);
    return keys;
}

int ListArtMatrixGrid::FindRow(const QString& bookmark, const QStringList& keys) const {
    const int last = LastFilledRow();
    if (!bookmark.isEmpty())
        for (int r = 1; r <= last; ++r)
            if (s_.RowBookmarks_[size_t(r)] == bookmark)
                return r;
    for (int r = 1; r <= last; ++r)
        if (RowKeys(r) == keys)
            return r;
    return 0;
}

void ListArtMatrixGrid::SetCurrentRow(int row) {
    w_.F1BookART->SuspendSelChange();
    w_.F1BookART->SetActiveCell(row, w_.ActiveIndexArticles + 2);
    w_.F1BookART->ResumeSelChange();
}

// --- the scroll bar ---

// The highest row id of the base's articles: no fewer ids were ever given, so no more articles
// stand in the table (0 when it cannot be read).
int64_t ListArtMatrixGrid::HighestRowId() const {
    int64_t highest = 0;
    try {
        w_.ListArtArticleObject->ReadRows(QStringLiteral("SELECT max(_rid) FROM Articles"), {},
                                          [&](const db::RowView& row) { highest = int64_t(row.Number(0)); });
    } catch (const basic::Error&) {
        highest = 0;
    }
    return highest;
}

void ListArtMatrixGrid::SetZeScroll() {
    w_.ReinitTimer10();
    constexpr int kRange = 32767;
    int n = 0;
    bool estimated = false;
    try {
        db::Recordset& rs = *w_.ListArtArticleRecordset;
        // The first range of a table whose row ids reach the range's end takes it as filling the
        // range: that costs one seek, where counting to the end walks 32,767 articles. Only articles
        // deleted since could make it smaller, and the count a moment later then narrows it.
        estimated = !s_.RowIdRangeTaken_ && rs.Type() == db::dbOpenTable && w_.ListArtArticleObject &&
                    HighestRowId() >= kRange;
        s_.RowIdRangeTaken_ = true;
        // The range stops at 32767: a larger base is not counted to its end for it.
        n = estimated ? kRange : int(rs.RecordCountUpTo(kRange));
    } catch (const basic::Error&) {
        n = 0;
    }
    s_.IgnoreScrollEvent_ = true;
    w_.VScroll1->SetMin(0);
    w_.VScroll1->SetMax(n);
    w_.VScroll1->SetSmallChange(1);
    w_.VScroll1->SetLargeChange(10);
    s_.IgnoreScrollEvent_ = false;
    s_.RecordsPerPercent_ = double(n) / 100.0;
    // A base larger than the range is counted to its end a moment after its first page shows,
    // while the user reads it, so that the first move away from the top does not wait for it.
    if (n < kRange)
        return;
    if (!s_.CountTimer_) {
        s_.CountTimer_ = new ui::Timer(QStringLiteral("CountTimer"), 300, false, &w_);
        QObject::connect(s_.CountTimer_, &ui::Timer::Tick, &w_, [this] {
            s_.CountTimer_->SetEnabled(false);
            try {
                if (!w_.Working() && !s_.unloaded_ && w_.ListArtArticleRecordset) {
                    const int32_t count = w_.ListArtArticleRecordset->RecordCount();
                    // Fewer articles than the range the row ids promised: the range they fill.
                    if (count < w_.VScroll1->Max())
                        SetZeScroll();
                }
            } catch (const basic::Error&) {
            }
        });
    }
    s_.CountTimer_->SetEnabled(false);
    s_.CountTimer_->SetEnabled(true);
}

void ListArtMatrixGrid::ShowScrollTip(int value) {
    const int tipWidth = w_.SharedModeEdit == 2 ? (w_.ActiveIndexArticles == 0 ? 4500 : 2500) : 5000;
    const QRect bar = w_.TwipsOf(w_.VScroll1);
    const double percent = s_.RecordsPerPercent_ > 0 ? std::round(value / s_.RecordsPerPercent_) : 0;
    w_.Place(w_.Text4, bar.left() - tipWidth - 50, int(bar.top() + bar.height() / 115.0 * percent) + 200,
             tipWidth, 240);
    w_.Text4->show();
    w_.Text4->raise();
}

// A move of the scroll bar made by the window itself only gives the grid the focus back.
bool ListArtMatrixGrid::OwnScrollEvent() {
    if (!s_.IgnoreScrollEvent_)
        return false;
    GiveFocusToSSSheet();
    s_.IgnoreScrollEvent_ = false;
    return true;
}

db::Recordset& ListArtMatrixGrid::PlaceAtScrollValue(int value) {
    db::Recordset& rs = PageWalk();
    // The percent positions of a table are those of its ladder's rungs: the ends of the bar are
    // the first and the last article themselves.
    if (value >= w_.VScroll1->Max() && value > 0)
        rs.MoveLast();
    else if (value <= 0)
        rs.MoveFirst();
    else
        rs.SetPercentPosition(
            s_.RecordsPerPercent_ > 0 ? std::clamp(value / s_.RecordsPerPercent_, 0.0, 100.0) : 0.0);
    return rs;
}

void ListArtMatrixGrid::VScroll1_Scroll() {
    const int value = w_.VScroll1->Value();
    if (OwnScrollEvent())
        return;
    ShowScrollTip(value);
    try {
        db::Recordset& rs = PlaceAtScrollValue(value);
        w_.Text4->setText(TextOf(rs.Fields(w_.ActiveIndexArticles).Value()));
        s_.ScrollTargetKeys_.clear();
        for (int k = 0; k < 5; ++k)
            s_.ScrollTargetKeys_ << TextOf(rs.Fields(k).Value());
        s_.ScrollTargetBookmark_ = rs.Bookmark();
    } catch (const basic::Error&) {
    }
    s_.LastScrollValue_ = value;
}

void ListArtMatrixGrid::VScroll1_Change() {
    const int value = w_.VScroll1->Value();
    if (OwnScrollEvent())
        return;
    const int d = value - s_.LastScrollValue_;
    if (d != 0 && std::abs(d) <= w_.VScroll1->SmallChange()) {
        int key = d < 0 ? kVkUp : kVkDown, shift = 0;
        w_.F1BookART_KeyDown(key, shift);
        w_.F1BookART->setFocus();
        s_.LastScrollValue_ = value;
        return;
    }
    ScrollJump(value);
}

void ListArtMatrixGrid::ScrollJump(int value) {
    try {
        db::Recordset* placed = &PlaceAtScrollValue(value);
        // Kept alive across the events, which may close or reopen the cursors: a base closed
        // meanwhile shows nothing more, a cursor reopened reads the view from the window's recordset.
        db::RecordsetPtr held = w_.ListArtArticleRecordset;
        for (const db::RecordsetPtr& walk : s_.PageWalks_)
            if (walk.get() == placed)
                held = walk;
        ui::DoEvents();
        if (w_.ListArtArticleRecordset) {
            const bool fromWalk = placed == &PageWalk();
            db::Recordset& rs = fromWalk ? *placed : *w_.ListArtArticleRecordset;
            rs.SetReadAhead(24);
            for (int i = 0; i < 24 && !rs.BOF(); ++i)
                rs.MovePrevious();
            if (rs.BOF())
                rs.MoveFirst();
            rs.SetReadAhead(ListArtMatrix::kRows);
            FillFivtyRows(nullptr, fromWalk);
            SetCurrentRow(std::min(25, std::max(1, LastFilledRow())));
            if (!s_.ScrollTargetKeys_.isEmpty())
                if (const int found = FindRow(s_.ScrollTargetBookmark_, s_.ScrollTargetKeys_); found > 0)
                    SetCurrentRow(found);
        }
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "scroll jump in" << w_.ZeFullBaseName << "failed:" << e.Description();
        DamagedBase();
    }
    w_.Text4->clear();
    w_.Text4->hide();
    s_.ScrollTargetKeys_.clear();
    s_.ScrollTargetBookmark_.clear();
    w_.F1BookART->View().ShowActiveCell();
    w_.F1BookART->setFocus();
    s_.LastScrollValue_ = value;
    w_.Timer6->SetEnabled(false);
    w_.Timer6->SetEnabled(true);
}

// --- placing the recordset ---

void ListArtMatrixGrid::SeekKeys(const QStringList& keys, const QString& comparison) {
    db::Recordset& rs = *w_.ListArtArticleRecordset;
    const QString index = QString::fromLatin1(kSortIndexes[w_.ActiveIndexArticles]);
    if (rs.Index().compare(index, Qt::CaseInsensitive) != 0)
        rs.SetIndex(index);
    QVariantList probe;
    for (int f : kIndexFields[w_.ActiveIndexArticles])
        probe << keys.value(f);
    rs.Seek(comparison, probe);
}

bool ListArtMatrixGrid::PlaceOnArticle(const QString& bookmark, const QStringList& keys) {
    db::Recordset& rs = *w_.ListArtArticleRecordset;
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
    const std::array<int, 5>& order = kIndexFields[w_.ActiveIndexArticles];
    constexpr int kGroupWalk = 200;
    if (rs.Type() == db::dbOpenTable) {
        QVariantList prefix;
        for (int f : order) {
            if (keys.value(f).isEmpty())
                break;
            prefix << keys.value(f);
        }
        const QString index = QString::fromLatin1(kSortIndexes[w_.ActiveIndexArticles]);
        if (rs.Index().compare(index, Qt::CaseInsensitive) != 0)
            rs.SetIndex(index);
        if (prefix.isEmpty())
            rs.MoveFirst();
        else
            rs.Seek(QStringLiteral(">="), prefix);
        for (int i = 0; i < kGroupWalk && !rs.NoMatch() && !rs.EOF_(); ++i, rs.MoveNext())
            if (ShowsKeys(rs, keys))
                return true;
        SeekKeys(keys, QStringLiteral(">="));
        return !rs.NoMatch() && !rs.EOF_();
    }
    // The terms in the order of the set, so that the first one starts the find where it can match.
    QString criteria;
    QVariantList params;
    for (int f : order) {
        if (keys.value(f).isEmpty())
            continue;
        criteria += (criteria.isEmpty() ? QString() : QStringLiteral(" AND ")) +
                    QString::fromLatin1(kKeyFields[f]) + QStringLiteral(" = ?%1").arg(params.size() + 1);
        params << keys.value(f);
    }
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

void ListArtMatrixGrid::PositionRecordset(bool& WrongPos) {
    w_.ReinitTimer10();
    WrongPos = false;
    const int row = w_.F1BookART->Row();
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
        if (w_.ListArtArticleRecordset && !bookmark.isEmpty()) {
            w_.ListArtArticleRecordset->SetBookmark(bookmark);
            placed = true;
        }
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "positioning in" << w_.ZeFullBaseName << "failed:" << e.Description();
    }
    if (!placed) {
        WrongPos = true;
        ui::MsgBox(T("Erreur de positionnement dans la base !"), ui::vbCritical, QString());
    }
}

void ListArtMatrixGrid::GiveFocusToSSSheet() {
    w_.ReinitTimer10();
    sheet::Workbook& book = w_.F1BookART->Book();
    if (w_.F1BookART->Row() > book.MaxRow())
        SetCurrentRow(book.MaxRow());
    if (w_.SharedModeEdit == 1) {
        w_.F1BookART->setFocus();
        return;
    }
    w_.F1BookART->SuspendSelChange();
    w_.F1BookART->setFocus();
    w_.F1BookART->SetActiveCell(w_.F1BookART->Row(), w_.ActiveIndexArticles + 2);
    w_.F1BookART->update();
    w_.F1BookART->ResumeSelChange();
}

// --- the members of the other windows ---

void ListArtMatrixGrid::MatchTheArticle(const QString&, int) {
    ui::SetBusyCursor(true);
    w_.ReinitTimer10();
    // A reconnection reloads the window with empty keys: the article sought is kept aside.
    const QStringList sought = {DialogText4, DialogText5, DialogText6, DialogText7, DialogText8};
    const QString mode = DialogText10;
    if (w_.Reduced() || s_.Disconnected_)
        w_.RestoreWindow();
    if (s_.OpenFailed_) {
        ui::SetBusyCursor(false);
        return;
    }
    DialogText4 = sought[0], DialogText5 = sought[1], DialogText6 = sought[2], DialogText7 = sought[3],
    DialogText8 = sought[4];
    DialogText10 = mode;
    s_.SizeColumnsCalls_ = 0;
    const int key = w_.ActiveIndexArticles;
    SizeColumns();
    if (w_.ActiveIndexArticles != key) {
        w_.ActiveIndexArticles = key;
        w_.ThePattern.clear();
        SizeColumns();
    }
    ui::SetBusyCursor(false);
    w_.Timer10->SetEnabled(true);
}

void ListArtMatrixGrid::RefreshTheScreen(bool ForAdding) {
    if (s_.Disconnected_ || !w_.ListArtArticleRecordset)
        return;
    if (w_.SharedModeEdit == 1 || ForAdding) {
        w_.ReinitTimer10();
        const int row = w_.F1BookART->Row();
        const int offset = row - w_.F1BookART->View().TopRow();
        const QString bookmark = RowBookmark(row);
        const QStringList keys = RowKeys(row);
        try {
            // The view starts where it started, whatever changed in it.
            PlaceOnArticle(RowBookmark(1), RowKeys(1));
            FillFivtyRows();
            if (const int found = FindRow(bookmark, keys); found > 0) {
                SetCurrentRow(found);
                w_.F1BookART->View().SetTopRow(std::max(1, found - offset));
                w_.F1BookART->View().ShowActiveCell();
            }
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "refresh of" << w_.ZeFullBaseName << "failed:" << e.Description();
            DamagedBase();
        }
    }
    w_.Panel().F1BookART_SelChange();
}

void ListArtMatrixGrid::DamagedBase() {
    ui::MsgBox(T("La base est probablement endommagée. Essayez de la récupèrer avec la fonction 'Réparer un "
                 "devis ou une base'."),
               ui::vbCritical, T("Base endommagée"));
    w_.EnableDisable(true, false);
}

// --- keys ---

int ListArtMatrixGrid::PageSize() const {
    const int bottom = std::min(w_.F1BookART->View().BottomVisibleRow(), std::max(1, LastFilledRow()));
    return std::clamp(bottom - w_.F1BookART->View().TopRow() + 1, 1, 20);
}

void ListArtMatrixGrid::TypeAhead(const QString& text) {
    w_.F1BookART->SetRepaint(true);
    s_.SearchInProgress_ = true;
    w_.Text1->setFocus();
    w_.Text1->SetText(text);
    w_.Text1->SetSelStart(int(text.size()));
    w_.Text1->SetSelLength(0);
    s_.SearchInProgress_ = false;
}

void ListArtMatrixGrid::MoveWithKey(int keyCode) {
    const int row = w_.F1BookART->Row();
    const int p = PageSize();
    auto moveTo = [&](int r) {
        SetCurrentRow(r);
        w_.F1BookART->View().ShowActiveCell();
    };
    switch (keyCode) {
    case kVkUp:
        if (row >= 2)
            return moveTo(row - 1);
        break;
    case kVkDown:
        if (row < ListArtMatrix::kRows)
            return moveTo(row + 1);
        break;
    case kVkPageUp:
        if (row > p)
            return moveTo(row - p);
        break;
    default:
        if (row < ListArtMatrix::kRows + 1 - p)
            return moveTo(row + p);
        break;
    }
    Slide(keyCode, p);
}

void ListArtMatrixGrid::Slide(int keyCode, int pageSize) {
    if (LastFilledRow() == 0) {
        ui::Beep();
        return;
    }
    db::Recordset& own = *w_.ListArtArticleRecordset;
    db::Recordset& rs = PageWalk();
    const bool down = keyCode == kVkDown || keyCode == kVkPageDown;
    try {
        // The first row's own bookmark names the old first article: the recordset need not go
        // there to learn it (the target's placing below finds out whether articles are gone).
        QString oldFirst = RowBookmark(1);
        if (oldFirst.isEmpty() && PlaceOnArticle(oldFirst, RowKeys(1)))
            oldFirst = own.Bookmark();
        int row = w_.F1BookART->Row();
        while (row > 1 && AllEmpty(RowKeys(row)))
            --row;
        SetCurrentRow(row);
        const int targetRow = down ? row : 1;
        // The walk goes to the target by its bookmark; an article gone is found by its keys.
        const auto placeWalk = [&] {
            const QString bookmark = RowBookmark(targetRow);
            if (&rs != &own && !bookmark.isEmpty()) {
                try {
                    rs.SetBookmark(bookmark);
                    return true;
                } catch (const basic::Error&) {
                }
            }
            if (!PlaceOnArticle(bookmark, RowKeys(targetRow)) || own.EOF_() || own.BOF())
                return false;
            if (&rs != &own)
                rs.SetBookmark(own.Bookmark());
            return true;
        };
        if (!placeWalk())
            down ? rs.MoveLast() : rs.MoveFirst();
        const QString lookBookmark = RowBookmark(down ? targetRow : row);
        const QStringList lookKeys = RowKeys(down ? targetRow : row);

        // The new view starts 25 articles before the target, or ends at the last article.
        auto back = [&](int n) {
            rs.SetReadAhead(n);
            for (int i = 0; i < n && !rs.BOF(); ++i)
                rs.MovePrevious();
            if (rs.BOF())
                rs.MoveFirst();
        };
        back(25);
        QString start = rs.Bookmark();
        const int visible = std::max(1, w_.F1BookART->View().BottomVisibleRow() - w_.F1BookART->View().TopRow() + 1);
        const int topBefore = w_.F1BookART->View().TopRow();
        // Within 50 articles of the end, the view ends at the last article instead.
        const auto startAtTheEnd = [&] {
            rs.MoveLast();
            back(keyCode == kVkDown ? 49 : keyCode == kVkPageDown ? 45 : 50);
            rs.SetReadAhead(ListArtMatrix::kRows);
            return rs.Bookmark();
        };
        const auto edge = [&] {
            ui::Beep();
            if (keyCode == kVkPageDown)
                SetCurrentRow(std::max(1, LastFilledRow()));
            else if (keyCode == kVkPageUp)
                SetCurrentRow(1);
            w_.F1BookART->View().ShowActiveCell();
        };
        rs.SetReadAhead(ListArtMatrix::kRows);
        if (start == oldFirst) {
            // At the top already: the view changes only when the end is that near.
            bool end = false;
            for (int i = 0; i < ListArtMatrix::kRows && !end; ++i) {
                rs.MoveNext();
                end = rs.EOF_();
            }
            if (!end || (start = startAtTheEnd()) == oldFirst)
                return edge();
            rs.SetBookmark(start);
            FillFivtyRows(nullptr, true, false);
        } else {
            // The page is read once, one article beyond it: fewer than 51 articles from its start
            // are the end. The selection change that follows places the recordset again.
            bool end = false;
            FillFivtyRows(&end, true, false);
            if (end) {
                start = startAtTheEnd();
                if (start == oldFirst) {
                    // The view stood there already: it comes back as it was.
                    rs.SetBookmark(start);
                    FillFivtyRows(nullptr, true, false);
                    SetCurrentRow(row);
                    w_.F1BookART->View().SetTopRow(topBefore);
                    return edge();
                }
                rs.SetBookmark(start);
                FillFivtyRows(nullptr, true, false);
            }
        }
        int f = FindRow(lookBookmark, lookKeys);
        if (f == 0)
            f = down ? 25 : 26;
        const int last = std::max(1, LastFilledRow());
        if (down) {
            SetCurrentRow(std::min(last, keyCode == kVkDown ? f + 1 : f + pageSize));
            w_.F1BookART->View().SetTopRow(std::max(1, f + 1 - visible + 1));
        } else {
            const int current = std::max(1, keyCode == kVkUp ? f - 1 : f - pageSize);
            SetCurrentRow(current);
            w_.F1BookART->View().SetTopRow(current);
        }
        w_.F1BookART->View().ShowActiveCell();
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "slide in" << w_.ZeFullBaseName << "failed:" << e.Description();
        rs.SetReadAhead(ListArtMatrix::kRows);
    }
}
