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

bool StartsBlock(const sheet::Workbook& book, int32_t row) {
    return !book.TextSRC(EditionSheet, row, kKey).trimmed().isEmpty();
}

// The row before the next block's first row, up to `limit`; `from` itself when no block follows.
int32_t BeforeNextBlock(const sheet::Workbook& book, int32_t from, int32_t limit) {
    for (int32_t r = from + 1; r <= limit; ++r)
        if (StartsBlock(book, r))
            return r - 1;
    return from;
}

// A block that ends on a task line runs on to its last written row before the next block.
int32_t BlockEnd(const sheet::Workbook& book, int32_t end, int32_t limit) {
    if (book.TextSRC(EditionSheet, end, kDesignation).trimmed().startsWith(QLatin1String("Sous total")))
        return end;
    int32_t next = 0;
    for (int32_t r = end + 1; r <= limit && next == 0; ++r)
        if (StartsBlock(book, r))
            next = r;
    if (next == 0)
        return end;
    for (int32_t r = next - 1; r >= end + 1; --r)
        if (!book.TextSRC(EditionSheet, r, kDesignation).trimmed().isEmpty())
            return r;
    return end;
}

void CopyRows(sheet::Workbook& to, const sheet::Workbook& from, int sheetNumber, int32_t first, int32_t last) {
    if (to.MaxRow(sheetNumber) < last)
        to.SetMaxRow(last, sheetNumber);
    to.CopyCells(sheetNumber, sheet::Range::Rows(first, last), from, sheetNumber, sheet::Range::Rows(first, last));
}

} // namespace

std::optional<PosteBill::BranchRows> PosteBill::PlanBranchRows(int32_t position, const std::vector<int>& options) {
    const sheet::Workbook& book = Book();
    BranchRows rows;
    rows.first = position + kFirstRow;
    rows.last = rows.first + int32_t(std::max<size_t>(options.size(), 1)) - 1;
    const auto c12 = [&](int32_t row) { return int32_t(book.NumberSRC(TaskSheet, row, kLastRow)); };
    const auto c13 = [&](int32_t row) { return int32_t(book.NumberSRC(TaskSheet, row, kHeadingRow)); };

    const bool inherited = !options.empty() && options.front() == 3;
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
        if (firstOption != rows.first) {
            rows.mainFirst = c13(rows.first);
            rows.mainLast = c12(rows.first);
        }
        if (firstOption > 0) {
            rows.optionFirst = c13(firstOption);
            rows.optionLast = c12(lastOption > 0 ? lastOption : firstOption);
        }
    }
    const int32_t mainEnd = int32_t(book.NumberSRC(EditionSheet, 1, kHeadingRow));
    const int32_t lastUsed = int32_t(book.NumberSRC(EditionSheet, 1, kPosition));
    if (rows.mainLast > 0)
        rows.mainLast = BlockEnd(book, rows.mainLast, mainEnd);
    if (rows.optionLast > 0)
        rows.optionLast = BlockEnd(book, rows.optionLast, lastUsed);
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
    buffer.SetNumberSRC(TaskSheet, 1, 1, rows.first);
    buffer.SetNumberSRC(TaskSheet, 1, 2, rows.last);
    if (wholeQuotation)
        buffer.SetTextSRC(TaskSheet, 1, 3, QStringLiteral("REINDEX"));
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
    buffer.FormatRange(TaskSheet, sheet::Range::Rows(rows.first, rows.last), [](sheet::CellFormat& f) {
        f.borders[sheet::kTop].style = 0;
        f.borders[sheet::kBottom].style = 0;
    });
    buffer.SetSheet(TaskSheet);
    buffer.SetModified(false);
}

void PosteBill::DeleteTaskRows(const BranchRows& rows, const std::vector<int>& options) {
    sheet::Workbook& book = Book();
    const int32_t lastUsed = int32_t(book.NumberSRC(EditionSheet, 1, kPosition));
    const int32_t c12 = int32_t(book.NumberSRC(TaskSheet, rows.first, kLastRow));
    const int32_t c13 = int32_t(book.NumberSRC(TaskSheet, rows.first, kHeadingRow));
    int32_t blockFirst = c13, blockLast = c12;
    int32_t optionFirst = 0, optionLast = 0;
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
            optionLast = std::max(optionLast, int32_t(book.NumberSRC(TaskSheet, row, kLastRow)));
        }
    }
    book.DeleteCells(TaskSheet, sheet::Range::Rows(rows.first, rows.last), sheet::Shift::Up);
    const int32_t lastTask = std::max(book.LastDataRow(TaskSheet), 1);
    book.SetMaxRow(lastTask, TaskSheet);
    book.FormatRange(TaskSheet, sheet::Range{lastTask, 1, lastTask, kSellingTotal}, [](sheet::CellFormat& f) {
        f.borders[sheet::kTop].style = 0;
        f.borders[sheet::kBottom].style = 5;
    });
    // The options lie below the block: deleted first, the block's rows do not move meanwhile.
    if (optionFirst > 0 && optionLast > 0) {
        optionLast = BeforeNextBlock(book, optionLast, lastUsed);
        book.DeleteCells(EditionSheet, sheet::Range::Rows(optionFirst, optionLast), sheet::Shift::Up);
    }
    book.DeleteCells(EditionSheet, sheet::Range::Rows(blockFirst, blockLast), sheet::Shift::Up);
    book.SetMaxRow(std::max(1, int(book.NumberSRC(EditionSheet, 1, kPosition))), EditionSheet);
}
