/*
 * Lifts a branch of tasks from the bill's task and edition sheets into a buffer workbook, deletes
 * it, and inserts a buffered branch elsewhere. The kHeadingRow and kLastRow cells of a task row
 * tell which edition rows belong to it, and the plans are built from them. PlanBranchRows serves
 * the copy and the deletion, PlanPasteRows the question and the paste; both leave the book
 * unchanged and return nullopt after a message when the places are wrong. Copied rows keep their
 * row numbers in the buffer, and row 1 of its sheets notes which rows they are.
 */
#include "quotewin/bill/PosteBill.h"

#include "core/Localize.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/BufSheetTemplate.h"
#include "quotewin/shell/Poste.h"

#include <algorithm>

using namespace BillCells;

namespace {

// A row opens a block when its key cell holds more than spaces; the row searches of both plans and
// of the deletion rest on this test.
bool StartsBlock(const sheet::Workbook& book, int32_t row) {
    return !book.TextSRC(EditionSheet, row, kKey).trimmed().isEmpty();
}

// The row before the next block's first row, up to `limit`; `from` itself when no block follows.
int32_t BeforeNextBlock(const sheet::Workbook& book, int32_t from, int32_t limit) {
    // With `from` = 20 and the next key on row 24 the answer is 23. The search starts below
    // `from`, so a key on that row itself does not stop it.
    for (int32_t r = from + 1; r <= limit; ++r)
        if (StartsBlock(book, r))
            return r - 1;
    return from;
}

// A block that ends on a task line runs on to its last written row before the next block.
int32_t BlockEnd(const sheet::Workbook& book, int32_t end, int32_t limit) {
    // A sub-total line closes its block, so nothing after it is taken. The words tested are those
    // AddSubtotal's formula begins with.
    if (book.TextSRC(EditionSheet, end, kDesignation).trimmed().startsWith(QLatin1String("Sous total")))
        return end;
    int32_t next = 0;
    for (int32_t r = end + 1; r <= limit && next == 0; ++r)
        if (StartsBlock(book, r))
            next = r;
    // Without a following key there is no row to search back from, and the end stays as given.
    if (next == 0)
        return end;
    // With `end` 20, the next key on 26 and the last designation on 23, the block ends on 23; the
    // blank rows 24 and 25 stay out.
    for (int32_t r = next - 1; r >= end + 1; --r)
        if (!book.TextSRC(EditionSheet, r, kDesignation).trimmed().isEmpty())
            return r;
    return end;
}

// Rows land on the numbers they had in the source, so the bounds noted in the buffer hold for both
// workbooks until something is shifted.
void CopyRows(sheet::Workbook& to, const sheet::Workbook& from, int sheetNumber, int32_t first, int32_t last) {
    if (to.MaxRow(sheetNumber) < last)
        to.SetMaxRow(last, sheetNumber);
    to.Ranges().CopyCells(sheetNumber, sheet::Range::Rows(first, last), from, sheetNumber,
                          sheet::Range::Rows(first, last));
}

} // namespace

// `options` holds one code for each task row, starting with the branch's first row; an empty
// vector stands for a single row.
std::optional<PosteBill::BranchRows> PosteBill::PlanBranchRows(int32_t position, const std::vector<int>& options) {
    const sheet::Workbook& book = Book();
    BranchRows rows;
    rows.first = position + kFirstRow;
    // Three codes from row 10 give a last row of 12; the max keeps an empty vector at one row, 10
    // to 10.
    rows.last = rows.first + int32_t(std::max<size_t>(options.size(), 1)) - 1;
    const auto c12 = [&](int32_t row) { return int32_t(book.NumberSRC(TaskSheet, row, kLastRow)); };
    const auto c13 = [&](int32_t row) { return int32_t(book.NumberSRC(TaskSheet, row, kHeadingRow)); };

    // A leading 3 makes the whole branch an options block: no main block is planned, and the first
    // row's own cells give the range.
    const bool inherited = !options.empty() && options.front() == 3;
    // Codes 0, 1, 1 from row 10 give 11 and 12. With a single code 1 lastOption stays 0, hence the
    // fallback to firstOption further down.
    int32_t firstOption = 0, lastOption = 0;
    for (size_t k = 0; k < options.size(); ++k) {
        if (options[k] != 1)
            continue;
        if (firstOption == 0)
            firstOption = rows.first + int32_t(k);
        else
            lastOption = rows.first + int32_t(k);
    }
    if (inherited) {
        rows.optionFirst = c13(rows.first);
        rows.optionLast = c12(rows.first);
    } else {
        // A branch whose first row is itself the first option has no main block; otherwise, even
        // without options, the first row's cells bound it.
        if (firstOption != rows.first) {
            rows.mainFirst = c13(rows.first);
            rows.mainLast = c12(rows.first);
        }
        if (firstOption > 0) {
            rows.optionFirst = c13(firstOption);
            rows.optionLast = c12(lastOption > 0 ? lastOption : firstOption);
        }
    }
    // Row 1 of the edition sheet holds the bill's own bounds: the end of the main part and the
    // last used row. Each block's end is extended within its own part.
    const int32_t mainEnd = int32_t(book.NumberSRC(EditionSheet, 1, kHeadingRow));
    const int32_t lastUsed = int32_t(book.NumberSRC(EditionSheet, 1, kPosition));
    if (rows.mainLast > 0)
        rows.mainLast = BlockEnd(book, rows.mainLast, mainEnd);
    if (rows.optionLast > 0)
        rows.optionLast = BlockEnd(book, rows.optionLast, lastUsed);
    // Options must start at least FreeBottomLines + 3 rows below the main part: with mainEnd 40
    // and 5 free lines, row 48 is the first accepted.
    const bool misplaced =
        rows.optionFirst > 0 &&
        (rows.optionFirst < mainEnd + 3 + window_.FreeBottomLines || rows.optionLast < rows.optionFirst);
    if (misplaced || (rows.mainFirst > 0 && rows.mainLast < rows.mainFirst)) {
        ui::MsgBox(Localize::TranslateText(QStringLiteral("Les options de cette branche ne sont pas correctement "
                                                          "positionnées. Il est nécessaire de réindexer le devis !")),
                   ui::vbCritical, QString());
        return std::nullopt;
    }
    return rows;
}

void PosteBill::CopyTaskRowsToBuffer(const BranchRows& rows, bool wholeQuotation, sheet::Workbook& buffer) {
    const sheet::Workbook& book = Book();
    BufSheetTemplate::Build(buffer);
    CopyRows(buffer, book, TaskSheet, rows.first, rows.last);
    // Row 1 carries the notes BufferBlocks reads back when the rows are pasted; the rows
    // themselves start lower.
    buffer.SetNumberSRC(TaskSheet, 1, 1, rows.first);
    buffer.SetNumberSRC(TaskSheet, 1, 2, rows.last);
    if (wholeQuotation)
        buffer.SetTextSRC(TaskSheet, 1, 3, QStringLiteral("REINDEX"));
    // An absent block is neither copied nor noted. The main block's bounds go to columns 1 and 2,
    // those of the options to 3 and 4.
    const auto block = [&](int32_t first, int32_t last, int column) {
        if (first <= 0 || last <= 0)
            return;
        CopyRows(buffer, book, EditionSheet, first, last);
        buffer.SetNumberSRC(EditionSheet, 1, column, first);
        buffer.SetNumberSRC(EditionSheet, 1, column + 1, last);
    };
    block(rows.mainFirst, rows.mainLast, 1);
    block(rows.optionFirst, rows.optionLast, 3);
    // The rows are pasted one under the other: no rule between them but the frame.
    buffer.Formats().FormatRange(TaskSheet, sheet::Range::Rows(rows.first, rows.last),
                                 [](sheet::CellFormat& f) {
                                     f.borders[sheet::kTop].style = 0;
                                     f.borders[sheet::kBottom].style = 0;
                                 });
    buffer.SetSheet(TaskSheet);
    buffer.SetModified(false);
}

// The task cells are read before the first deletion: they disappear with their rows, yet they name
// the edition rows still to be removed.
void PosteBill::DeleteTaskRows(const BranchRows& rows, const std::vector<int>& options) {
    sheet::Workbook& book = Book();
    const int32_t lastUsed = int32_t(book.NumberSRC(EditionSheet, 1, kPosition));
    const int32_t c12 = int32_t(book.NumberSRC(TaskSheet, rows.first, kLastRow));
    const int32_t c13 = int32_t(book.NumberSRC(TaskSheet, rows.first, kHeadingRow));
    int32_t blockFirst = c13, blockLast = c12;
    int32_t optionFirst = 0, optionLast = 0;
    // Equal bounds mean a task without sub-tasks, which goes with everything down to the next key.
    // A branch goes with the row after its last one: c13 = 12 and c12 = 30 remove rows 12 to 31.
    if (c12 == c13) {
        blockLast = BeforeNextBlock(book, c12, lastUsed);
    } else {
        blockLast = c12 + 1;
        for (size_t k = 0; k < options.size(); ++k) {
            if (options[k] != 1 && options[k] != 3)
                continue;
            const int32_t row = rows.first + int32_t(k);
            if (optionFirst == 0)
                optionFirst = int32_t(book.NumberSRC(TaskSheet, row, kHeadingRow));
            // The farthest end counts, whatever the order in which the option rows are met.
            optionLast = std::max(optionLast, int32_t(book.NumberSRC(TaskSheet, row, kLastRow)));
        }
    }
    book.Ranges().DeleteCells(TaskSheet, sheet::Range::Rows(rows.first, rows.last), sheet::Shift::Up);
    // The row that carried the closing border may be among those deleted, so the new last row gets
    // it.
    const int32_t lastTask = std::max(book.LastDataRow(TaskSheet), 1);
    book.SetMaxRow(lastTask, TaskSheet);
    book.Formats().FormatRange(TaskSheet, sheet::Range{lastTask, 1, lastTask, kSellingTotal},
                               [](sheet::CellFormat& f) {
                                   f.borders[sheet::kTop].style = 0;
                                   f.borders[sheet::kBottom].style = 5;
                               });
    // The options lie below the block: deleted first, the block's rows do not move meanwhile.
    if (optionFirst > 0 && optionLast > 0) {
        // lastUsed is still right here, as no edition row has been removed yet.
        optionLast = BeforeNextBlock(book, optionLast, lastUsed);
        book.Ranges().DeleteCells(EditionSheet, sheet::Range::Rows(optionFirst, optionLast),
                                  sheet::Shift::Up);
    }
    book.Ranges().DeleteCells(EditionSheet, sheet::Range::Rows(blockFirst, blockLast), sheet::Shift::Up);
    // Row 1 is read again after the deletions; the value taken at the start describes the old
    // length.
    book.SetMaxRow(std::max(1, int(book.NumberSRC(EditionSheet, 1, kPosition))), EditionSheet);
}

namespace {

// The highest row counts a paste may reach on each sheet, compared in PlanPasteRows before
// anything is inserted.
constexpr int32_t kTaskRowsLimit = 65535;
constexpr int32_t kEditionRowsLimit = 65533;

void TellPlacesWrong() {
    ui::MsgBox(Localize::TranslateText(QStringLiteral(
                   "Les postes ne sont pas correctement positionnés. Il est nécessaire de réindexer le devis !")),
               ui::vbCritical, QString());
}

// The buffer's blocks as row 1 of its sheets notes them.
struct BufferBlocks {
    // bf to bl are the task rows, ef to el the main block and of to ol the options, as first and
    // last rows in the buffer.
    int32_t bf, bl, ef, el, of, ol;
    explicit BufferBlocks(const sheet::Workbook& b)
        : bf(int32_t(b.NumberSRC(TaskSheet, 1, 1))), bl(int32_t(b.NumberSRC(TaskSheet, 1, 2))),
          ef(int32_t(b.NumberSRC(EditionSheet, 1, 1))), el(int32_t(b.NumberSRC(EditionSheet, 1, 2))),
          of(int32_t(b.NumberSRC(EditionSheet, 1, 3))), ol(int32_t(b.NumberSRC(EditionSheet, 1, 4))) {}
    bool HasMain() const { return ef > 0 && el > 0; }
    bool HasOptions() const { return of > 0 && ol > 0; }
};

// Moves a buffer sheet's rows from `at` on by `shift` rows (down when positive), references following.
void ShiftRows(sheet::Workbook& buffer, int sheetNumber, int32_t at, int32_t shift) {
    // With `at` = 2, a shift of 3 inserts rows 2 to 4 and sends row 2 to 5; a shift of -3 deletes
    // rows 2 to 4 and brings row 5 to 2. The rows deleted must therefore hold nothing still
    // needed.
    if (shift > 0) {
        buffer.SetMaxRow(std::min(sheet::kMaxRows, buffer.MaxRow(sheetNumber) + shift), sheetNumber);
        buffer.Ranges().InsertCells(sheetNumber, sheet::Range::Rows(at, at + shift - 1), sheet::Shift::Down);
    } else if (shift < 0) {
        buffer.Ranges().DeleteCells(sheetNumber, sheet::Range::Rows(at, at - shift - 1), sheet::Shift::Up);
    }
}

// Opens `count` rows under row `after`: 10 and 3 give rows 11 to 13. The sheet is made taller
// first, within kMaxRows, to leave room for the rows pushed down.
void InsertRows(sheet::Workbook& book, int sheetNumber, int32_t after, int32_t count) {
    if (count <= 0)
        return;
    book.SetMaxRow(std::min(sheet::kMaxRows, std::max(book.MaxRow(sheetNumber), book.LastDataRow(sheetNumber)) + count + 1),
                   sheetNumber);
    book.Ranges().InsertCells(sheetNumber, sheet::Range::Rows(after + 1, after + count), sheet::Shift::Down);
}

// A task line that becomes a branch heading: no figures, no fill, the free area emptied.
void MakeHeading(sheet::Workbook& book, int32_t row) {
    // With a key written, StartsBlock still finds the line as the start of a block.
    book.SetTextSRC(EditionSheet, row, kKey, QStringLiteral("NODE"));
    const auto clear = [&](int col1, int col2, bool locked) {
        book.Ranges().ClearCells(EditionSheet, sheet::Range{row, col1, row, col2},
                                 sheet::ClearKind::Contents);
        book.Formats().FormatRange(EditionSheet, sheet::Range{row, col1, row, col2},
                                   [locked](sheet::CellFormat& f) {
                                       f.fill.pattern = 0;
                                       f.locked = locked;
                                   });
    };
    clear(kUnit, kSellingTotal, true);
    clear(kSumTotals, sheet::kMaxCols, false);
}

// The block's last two rows in the buffer become a blank line and the sub-total line of the task
// whose task-sheet row is `taskRow`.
void AddSubtotal(sheet::Workbook& buffer, int32_t el, int32_t taskRow) {
    // `el` already counts the two added rows. Both begin as copies of the former last row, el - 2,
    // for its formats; their contents are replaced afterwards.
    buffer.SetMaxRow(std::max(buffer.MaxRow(EditionSheet), el), EditionSheet);
    buffer.Ranges().CopyCells(EditionSheet, sheet::Range::Rows(el - 1, el), buffer, EditionSheet,
                              sheet::Range::Rows(el - 2, el - 2));
    const QString r = QString::number(taskRow);
    buffer.Ranges().ClearCells(EditionSheet, sheet::Range{el, kLabel, el, kLabel},
                               sheet::ClearKind::Contents);
    // The line shows the task's own cells by reference, and ShiftRows later moves these references
    // along with the rows.
    buffer.SetFormulaSRC(EditionSheet, el, kDesignation,
                         QStringLiteral("\"Sous total poste : \"&Arborescence!A") + r);
    for (int col = kUnit; col <= kPosition; ++col)
        buffer.SetFormulaSRC(EditionSheet, el, col, QStringLiteral("Arborescence!") + Cell(col, taskRow));
    buffer.SetFormulaSRC(EditionSheet, el, kLastRow, QStringLiteral("Arborescence!K") + r + QStringLiteral("+3"));
    // Row() instead of a number keeps the cell right once the line has been shifted into place.
    buffer.SetFormulaSRC(EditionSheet, el, kHeadingRow, QStringLiteral("Row()"));
    Format(buffer, EditionSheet, el, kLabel, el, kSellingTotal, [](sheet::CellFormat& f) {
        f.font.name = QStringLiteral("Arial");
        f.font.size20 = 160;
        f.font.bold = true;
        f.fill.pattern = 0;
        f.locked = true;
    });
    Format(buffer, EditionSheet, el, kDesignation, el, kDesignation, [](sheet::CellFormat& f) {
        f.alignment.horizontal = 3;
        f.alignment.vertical = 2;
        f.alignment.wrap = false;
    });
    // Must follow the formatting above, which locks the whole line.
    Unlock(buffer, EditionSheet, el, kUnit, el, kQuantity);
    buffer.Ranges().ClearCells(EditionSheet, sheet::Range{el - 1, kLabel, el - 1, kSellingTotal},
                               sheet::ClearKind::Contents);
    Format(buffer, EditionSheet, el - 1, kLabel, el - 1, kSellingTotal, [](sheet::CellFormat& f) {
        f.fill.pattern = 0;
        f.locked = true;
    });
    // The key cell has to go: one copied from the row above would make StartsBlock take the blank
    // line for a new block.
    buffer.Ranges().ClearCells(EditionSheet, sheet::Range{el - 1, kKey, el - 1, sheet::kMaxCols},
                               sheet::ClearKind::All);
    buffer.Ranges().ClearCells(EditionSheet, sheet::Range{el, kSumTotals, el, sheet::kMaxCols},
                               sheet::ClearKind::All);
    Unlock(buffer, EditionSheet, el - 1, kSumTotals, el, sheet::kMaxCols);
}

} // namespace

// The rows returned are those under which the insertion is made, on the task sheet, in the main
// part and in the options area.
std::optional<PosteBill::PasteRows> PosteBill::PlanPasteRows(int32_t position, int32_t lastPosition, bool asSubTasks,
                                                             const std::vector<int32_t>& optionPositionsBefore,
                                                             const sheet::Workbook& buffer) {
    const sheet::Workbook& book = Book();
    const BufferBlocks blocks(buffer);
    PasteRows rows;
    rows.asSubTasks = asSubTasks;
    rows.target = position + kFirstRow;
    const int32_t c12 = int32_t(book.NumberSRC(TaskSheet, rows.target, kLastRow));
    const int32_t c13 = int32_t(book.NumberSRC(TaskSheet, rows.target, kHeadingRow));
    const int32_t mainEnd = int32_t(book.NumberSRC(EditionSheet, 1, kHeadingRow));
    rows.targetLine = c13;
    // Only a task whose first and last rows coincide turns into a branch, and only when the buffer
    // brings a main block to put under it.
    rows.becomesBranch = asSubTasks && blocks.HasMain() && c12 == c13;
    // Here the rows go just above the next key: c13 = 12 and a key on 17 give afterEdition 16. No
    // key up to mainEnd, or one directly under the line, refuses the paste.
    if (asSubTasks || c12 == c13) {
        rows.afterTask = rows.target;
        int32_t next = 0;
        for (int32_t r = c13 + 1; r <= mainEnd && next == 0; ++r)
            if (StartsBlock(book, r))
                next = r;
        if (next == 0 || next - 1 <= c13) {
            TellPlacesWrong();
            return std::nullopt;
        }
        rows.afterEdition = next - 1;
    } else {
        // Behind a branch, the rows go after its last sub-task and, on the edition sheet, after
        // the row following c12, the one DeleteTaskRows removes with the branch.
        rows.afterTask = lastPosition + kFirstRow;
        rows.afterEdition = c12 + 1;
    }
    if (blocks.HasOptions()) {
        // The options go behind the farthest end of those before them, or at the top of their area
        // when there are none: mainEnd 40 and 5 free lines give 47. An end above that top
        // contradicts the layout.
        const int32_t top = mainEnd + 2 + window_.FreeBottomLines;
        int32_t o = 0;
        for (int32_t p : optionPositionsBefore)
            o = std::max(o, int32_t(book.NumberSRC(TaskSheet, p + kFirstRow, kLastRow)));
        if (o == 0)
            o = top;
        if (o < top) {
            TellPlacesWrong();
            return std::nullopt;
        }
        rows.optionsAfter = o;
    }
    // Counts include both ends: rows 5 to 8 make 4. The 2 added to m are the blank and sub-total
    // lines written by AddSubtotal.
    const int32_t n = blocks.bl - blocks.bf + 1;
    const int32_t m = blocks.HasMain() ? blocks.el - blocks.ef + 1 + (rows.becomesBranch ? 2 : 0) : 0;
    const int32_t k = blocks.HasOptions() ? blocks.ol - blocks.of + 1 : 0;
    const int32_t editionLast = int32_t(book.NumberSRC(EditionSheet, 1, kPosition));
    if (book.LastDataRow(TaskSheet) + n > kTaskRowsLimit || editionLast + m > kEditionRowsLimit ||
        editionLast + m + k > kEditionRowsLimit) {
        ui::MsgBox(Localize::TranslateText(QStringLiteral("Votre demande excède les capacités du tableur (65 536 lignes) !")),
                   ui::vbCritical, QString());
        return std::nullopt;
    }
    return rows;
}

// To be asked before PasteTaskRowsFromBuffer, where MakeHeading empties the line named here.
QString PosteBill::BecomesBranchQuestion(const PasteRows& rows) {
    return Localize::TranslateText(QStringLiteral("Les minutes du poste '")) +
           Book().TextSRC(EditionSheet, rows.targetLine, kLabel).trimmed() +
           Localize::TranslateText(QStringLiteral("' qui se trouve à la ligne ")) + QString::number(rows.targetLine) +
           Localize::TranslateText(
               QStringLiteral(" dans le bordereau vont être détruites car ce poste va devenir une branche.")) +
           QStringLiteral("\r\r") + Localize::TranslateText(QStringLiteral("Confirmez-vous cette opération ?"));
}

// The plan is applied without further checks, so it must come from PlanPasteRows for this same
// book and buffer, with no change in between.
void PosteBill::PasteTaskRowsFromBuffer(const PasteRows& rows, const sheet::Workbook& source) {
    sheet::Workbook& book = Book();
    // The buffer is shifted into place on a copy: the next paste finds it as it was.
    const std::unique_ptr<sheet::Workbook> buffer = source.Clone();
    BufferBlocks b(*buffer);
    // The end is raised first because AddSubtotal writes on the last two rows. Row bf - 1 lands on
    // the target when the shift below brings bf to afterTask + 1, so the sub-total ends up
    // referring to the target task.
    if (rows.becomesBranch) {
        b.el += 2;
        AddSubtotal(*buffer, b.el, b.bf - 1);
        MakeHeading(book, rows.targetLine);
    }
    // The task sheet: the buffered rows stand where they go, then the bill makes room for them.
    const int32_t n = b.bl - b.bf + 1;
    // With bf = 5 and afterTask = 9 the shift is 5, and rows 5 to 8 come to stand on 10 to 13.
    // Starting at row 2 leaves the notes where they are.
    ShiftRows(*buffer, TaskSheet, 2, rows.afterTask + 1 - b.bf);
    InsertRows(book, TaskSheet, rows.afterTask, n);
    int32_t m = 0;
    if (b.HasMain()) {
        m = b.el - b.ef + 1;
        const int32_t shift = rows.afterEdition + 1 - b.ef;
        ShiftRows(*buffer, EditionSheet, 2, shift);
        b.ef += shift;
        b.el += shift;
        // The options lie below the main block in the buffer and have moved by the same shift.
        if (b.HasOptions()) {
            b.of += shift;
            b.ol += shift;
        }
        InsertRows(book, EditionSheet, rows.afterEdition, m);
    }
    int32_t k = 0;
    // The main block lies above the options area: the options' place moved down with it.
    const int32_t o = rows.optionsAfter + m;
    if (b.HasOptions()) {
        k = b.ol - b.of + 1;
        // Starting two rows below the main block, or on row 2 without one, leaves the main rows in
        // place. With of = 60 and o = 57 the options move up by one, to 59.
        ShiftRows(*buffer, EditionSheet, std::max(b.el, 0) + 2, o + 2 - b.of);
        InsertRows(book, EditionSheet, o + 1, k);
    }
    // Every row in place before any is copied: a later insertion would move what the copied
    // rows refer to.
    book.Ranges().CopyCells(TaskSheet, sheet::Range::Rows(rows.afterTask + 1, rows.afterTask + n), *buffer,
                            TaskSheet, sheet::Range::Rows(rows.afterTask + 1, rows.afterTask + n));
    if (m > 0)
        book.Ranges().CopyCells(
            EditionSheet, sheet::Range::Rows(rows.afterEdition + 1, rows.afterEdition + m), *buffer,
            EditionSheet, sheet::Range::Rows(rows.afterEdition + 1, rows.afterEdition + m));
    if (k > 0)
        book.Ranges().CopyCells(EditionSheet, sheet::Range::Rows(o + 2, o + k + 1), *buffer, EditionSheet,
                                sheet::Range::Rows(o + 2, o + k + 1));
    const int32_t lastTask = std::max(book.LastDataRow(TaskSheet), int(kFirstRow));
    book.SetMaxRow(lastTask, TaskSheet);
    // The row above the insertion may have been the last, with the closing border; it is cleared
    // before the new last row receives its own.
    book.Formats().FormatRange(TaskSheet, sheet::Range{rows.afterTask, 1, rows.afterTask, kSellingTotal},
                               [](sheet::CellFormat& f) {
                                   f.borders[sheet::kTop].style = 0;
                                   f.borders[sheet::kBottom].style = 0;
                               });
    book.Formats().FormatRange(TaskSheet, sheet::Range{lastTask, 1, lastTask, kSellingTotal},
                               [](sheet::CellFormat& f) {
                                   f.borders[sheet::kTop].style = 0;
                                   f.borders[sheet::kBottom].style = 5;
                               });
    book.SetMaxRow(std::max(1, int(book.NumberSRC(EditionSheet, 1, kPosition))), EditionSheet);
    // The task that became a branch needs a new end: afterEdition + m is the row of its sub-total
    // line.
    if (rows.becomesBranch)
        book.SetFormulaSRC(TaskSheet, rows.target, kLastRow,
                           QStringLiteral("Edition!M") + QString::number(rows.afterEdition + m));
}
