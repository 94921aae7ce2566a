// The designation column: a font or alignment carried to every unlocked designation cell of a
// selection lying wholly in column B, cell by address, the selection never moved, and the memos
// of exactly the tasks whose blocks were touched recorded again so that the look survives the
// next rebuild.
#include "quotewin/bill/BillFormatCommands.h"

#include "quotewin/bill/PosteBill.h"
#include "quotewin/shell/PosteState.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/BillZones.h"
#include "quotewin/environment/EnvironGuards.h"
#include "quotewin/shell/Poste.h"

#include <cmath>
#include <optional>

namespace {

using namespace BillCells;

// A change to a cell format, built by AssignFonts or ApplyAlignmentToSelection, is handed to
// Propagate, which walks the selected rows of the designation column once. During the walk it
// formats unlocked rows in runs and notes the first row of each block it touched; a block runs
// from one row that names a task row to the next such row. Only when the cells and the row heights
// are done are the noted blocks turned into task keys and their memos recorded, so the memos are
// taken from the finished look.
constexpr int kMoreRowsThanLocked = 15;

// The task-sheet row a presentation row names in column L; 0 on rows that begin no block.
int BlockTaskRow(const sheet::Workbook& book, int row) {
    const double n = book.NumberSRC(EditionSheet, row, kLastRow);
    return n > 0 ? int(n) : 0;
}

} // namespace

// False means that nothing was changed: wrong sheet, no selection, or columns other than the
// designation. True means only that the walk was made, even if every cell was locked or a memo
// could not be recorded.
bool BillFormatCommands::Propagate(const std::function<void(sheet::CellFormat&)>& change, bool lockWindows) {
    PosteBill& bill = window_.Bill();
    sheet::Workbook& book = bill.Book();
    if (book.Sheet() != EditionSheet || book.Selections().Selection().empty())
        return false;
    sheet::Range sel = BillZones::Ordered(book.Selections().Selection().front());
    if (sel.col1 != kDesignation || sel.col2 != kDesignation)
        return false;
    const int lastUsed = book.LastUsedRow(EditionSheet);
    // A click on the column header selects every row of the sheet. It is cut down to the rows in
    // use, with at least kFirstRow left on an empty sheet, and the cut range is also what stays
    // selected at the end.
    if (sel.row1 == 1 && sel.row2 == sheet::kMaxRows) {
        sel.row1 = kFirstRow;
        sel.row2 = std::max(lastUsed, kFirstRow);
        book.Selections().SetSelection(sel.row1, kDesignation, sel.row2, kDesignation);
    }
    // These guards last until the function returns and end in reverse order of declaration: the
    // window lock first, the recall guard last.
    const RecallGuard recall(state_.RunningRecall);
    const EnvironGuards::PaintingOff painting(book);
    const ui::BusyCursor busy;
    // Only a lock this call takes is given back by it.
    std::optional<ui::WindowLockGuard> lock;
    // The test is on the difference of the rows: rows 10 to 25 give 15 and take no lock, rows 10
    // to 26 give 16 and take one.
    if (lockWindows && sel.row2 - sel.row1 > kMoreRowsThanLocked && !WindowsLocked)
        lock.emplace(ForMainOnly::EnableAllWindows, std::initializer_list<bool*>{&WindowsLocked}, false);

    // The owner of the first rows: the block begun above the selection, if its designation may change.
    int owner = 0;
    // The search goes up from the first selected row, that row included, to the nearest row that
    // begins a block. With blocks beginning at rows 10 and 14 and a selection from row 12, the
    // owner is 10.
    for (int r = sel.row1; r >= kFirstRow; --r)
        if (BlockTaskRow(book, r)) {
            owner = book.Formats().LockedSRC(EditionSheet, r, kDesignation) ? 0 : r;
            break;
        }
    std::vector<int> owners;
    // Owner 0 stands for no block to record. The walk only goes down, so comparing with the last
    // entry is enough to keep each block in the list once.
    const auto record = [&] {
        if (owner && (owners.empty() || owners.back() != owner))
            owners.push_back(owner);
    };
    int runStart = 0;
    // Neighbouring unlocked rows are formatted in one call. A runStart of 0 means that no run is
    // open, which makes a second close harmless.
    const auto applyRun = [&](int end) {
        if (runStart && end >= runStart)
            book.Formats().FormatRange(EditionSheet, sheet::Range{runStart, kDesignation, end, kDesignation}, change);
        runStart = 0;
    };
    bool touched = false;
    // Rows below the last used one are left out, but the first selected row is kept: with row 40
    // the last in use, a selection of 30 to 60 ends at 40 and one of 50 to 60 covers row 50 alone.
    const int last = std::min(sel.row2, std::max(lastUsed, sel.row1));
    for (int r = sel.row1; r <= last; ++r) {
        const bool locked = book.Formats().LockedSRC(EditionSheet, r, kDesignation);
        // The block just left must be recorded before owner is overwritten. With blocks at 10 and
        // 14, rows 12 to 15 selected and 13 locked, the runs are 12 to 12 and 14 to 15, and the
        // owners 10 and 14.
        if (BlockTaskRow(book, r)) {
            if (touched)
                record();
            owner = locked ? 0 : r;
            touched = false;
        }
        if (locked) {
            applyRun(r - 1);
            continue;
        }
        if (!runStart)
            runStart = r;
        touched = true;
    }
    // The loop closes a run or a block only when a later row ends it, so the last of each is
    // closed here.
    applyRun(last);
    if (touched)
        record();
    // Row heights follow the new look only while the bill does not have them set by hand.
    if (!bill.SetRowManual)
        book.Layout().SetRowHeightAuto(sel.row1, kDesignation, last, kDesignation, true, EditionSheet);

    // The memos, one transaction for all of them; a block whose cross-references are damaged is
    // left out and named in the log.
    std::vector<BillTaskMemos::MemoToRecord> memos;
    const int taskLast = book.LastUsedRow(TaskSheet);
    for (int o : owners) {
        const int taskRow = BlockTaskRow(book, o);
        const QString key = taskRow >= kFirstRow && taskRow <= taskLast
                                ? basic::Trim(book.TextSRC(TaskSheet, taskRow, kKey))
                                : QString();
        if (key.isEmpty()) {
            qCWarning(lcQuotewin) << "bill: the memo of row" << o << "is not recorded: task row" << taskRow
                                  << "names no task";
            continue;
        }
        memos.push_back({o, key, false, true});
    }
    if (!memos.empty()) {
        std::optional<BillArithmetic::Transaction> transaction;
        // Without a workspace the memos are still recorded, only outside a transaction.
        if (db::WorkspacePtr workspace = window_.MyWorkspace())
            transaction.emplace(workspace);
        bill.Memos().X_RecInWPRMemos(memos);
        if (transaction)
            transaction->Commit();
        for (const BillTaskMemos::MemoToRecord& m : memos)
            if (!m.stored)
                qCWarning(lcQuotewin) << "bill: the memo of row" << m.row << "was not recorded for" << m.taskKey;
    }
    book.Selections().SetSelection(sel.row1, kDesignation, sel.row2, kDesignation);
    return true;
}

void BillFormatCommands::AssignFonts(const QString& fontText, int fontSize, bool bold, bool italic, bool underline,
                                     bool strikeout, int32_t color, bool outline, bool shadow, int changeWhat) {
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    state_.Journal(QStringLiteral("AssignFonts(%1,%2,%3,%4,%5,%6,%7,%8,%9,%10)")
                       .arg(fontText)
                       .arg(fontSize)
                       .arg(flag(bold), flag(italic), flag(underline), flag(strikeout))
                       .arg(color)
                       .arg(flag(outline), flag(shadow))
                       .arg(changeWhat));
    // Unknown kinds are journalled but go no further, which leaves kind 5 as the only one to reach
    // the default branch below.
    if (changeWhat < 0 || changeWhat > 5)
        return;
    sheet::Workbook& book = window_.Bill().Book();
    const QString name = fontText.trimmed();
    if ((changeWhat == 3 && name.isEmpty()) || (changeWhat == 4 && fontSize <= 0))
        return;
    const sheet::Color colour = book.Formats().MakeColor(color);
    Propagate(
        [&](sheet::CellFormat& f) {
            sheet::Font& font = f.font;
            // Sizes are kept in twentieths of a point. A cell at 10.5 points holds 210, which
            // rounds to 11 points and is stored as 220.
            if (changeWhat <= 3)
                font.size20 = int16_t(std::lround(font.size20 / 20.0) * 20);
            switch (changeWhat) {
            case 0:
                font.bold = bold;
                break;
            case 1:
                font.italic = italic;
                break;
            case 2:
                font.underline = underline;
                break;
            case 3:
                font.name = name;
                break;
            case 4:
                font.size20 = int16_t(fontSize * 20);
                break;
            default:
                font.name = name;
                font.size20 = int16_t(fontSize * 20);
                font.bold = bold;
                font.italic = italic;
                font.underline = underline;
                font.strikeout = strikeout;
                font.color = colour;
                font.outline = outline;
                font.shadow = shadow;
                break;
            }
        },
        true);
}

// The alignment goes through the same walk as the fonts, but false is passed for the window lock,
// so even a long selection takes none.
void BillFormatCommands::ApplyAlignmentToSelection(int horizontal, bool wordWrap, int vertical, int orientation) {
    Propagate(
        [&](sheet::CellFormat& f) {
            f.alignment.horizontal = int8_t(horizontal);
            f.alignment.wrap = wordWrap;
            f.alignment.vertical = int8_t(vertical);
            f.alignment.orientation = int16_t(orientation);
        },
        false);
}
