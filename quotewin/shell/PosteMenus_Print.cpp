// The print dialog over the window, and the trimming of its workbooks before they are stored or
// exported.
#include "quotewin/shell/PosteMenus.h"

#include "quotewin/shell/Poste.h"

#include "core/Globals.h"
#include "platform/basic/Error.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "printing/FramePrint.h"
#include "quotewin/Log.h"

#include <QScopeGuard>

namespace {

// The last row and column a sheet keeps: its data, and on the two rate sheets of the environment
// five spare columns to the right of it.
void TrimSheet(sheet::Workbook& book, int s, bool spareColumns) {
    const int lastCol = book.LastDataColumn(s);
    const int lastRow = book.LastDataRow(s);
    int keptCol = sheet::kMaxCols;
    if (spareColumns && lastCol <= 250)
        keptCol = lastCol + 5;
    else if (lastCol < sheet::kMaxCols)
        keptCol = lastCol;
    book.Ranges().DeleteBeyond(s, lastRow, keptCol);
}

} // namespace

void PosteMenus::PrintSheet() {
    // The dialog's printouts walk the task table: the window's cursor comes back where it was.
    QString bookmark;
    QString index;
    db::Recordset* tasks = state_.WPRCloneRecordset.get();
    try {
        if (tasks) {
            index = tasks->Index();
            if (!tasks->EOF_() && !tasks->BOF())
                bookmark = tasks->Bookmark();
        }
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "print: the task cursor's place was not kept:" << e.what();
    }
    ForMainOnly::ShowPrintDialog();
    try {
        if (tasks && state_.WPRCloneRecordset.get() == tasks) {
            if (!index.isEmpty() && tasks->Index() != index)
                tasks->SetIndex(index);
            if (!bookmark.isEmpty())
                tasks->SetBookmark(bookmark);
        }
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "print: the task cursor was not put back:" << e.what();
    }
    window_.GiveFocusTOActiveControl();
    DialogNumber8 = 0;
}

void PosteMenus::RemoveBottomLinesRightCols(int16_t BookPassed) {
    if (BookPassed < 0 || BookPassed > 2)
        return;
    sheet::Workbook* book = BookPassed == 0   ? state_.BillBook
                            : BookPassed == 1 ? state_.EnvironBook
                                              : state_.BuildUpBook;
    if (!book)
        return;
    // Nothing is painted meanwhile; the active sheet and the painting come back on every way out.
    const bool repaint = book->RepaintOn();
    const int active = book->Sheet();
    book->SetRepaint(false);
    auto restore = qScopeGuard([&] {
        try {
            book->SetSheet(active);
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "trim: the active sheet was not put back:" << e.what();
        }
        book->SetRepaint(repaint);
    });
    const int sheets = std::min(book->NumSheets(), BookPassed == 1 ? 8 : 2);
    for (int s = 1; s <= sheets; ++s) {
        try {
            TrimSheet(*book, s, BookPassed == 1 && (s == 3 || s == 4));
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "trim: sheet" << s << "was not trimmed:" << e.what();
        }
    }
}
