/*
 * Copies a block of cells into a scratch workbook and writes it, or plain tab-separated text, into
 * another workbook. Copy trims the range to the sheet's data, builds the scratch workbook and
 * keeps it with its sheet, range and text; PasteTarget and Paste then read those members. TextOf
 * and PasteText are the text side and touch no member. Paste fails until a Copy has run.
 */
#include "platform/ui/sheetcontrol/CellClipboard.h"

#include <QStringList>
#include <algorithm>

#include "platform/sheet/Workbook.h"

namespace ui {

namespace {

// Whole rows and columns copy what they hold, not 65,536 empty rows.
sheet::Range Clipped(const sheet::Workbook& book, int sheet, const sheet::Range& r) {
    // The end never falls before the start: a full column with data down to row 10 stops at row
    // 10, and a range that starts below the data keeps its first row. Rows() and Cols() thus stay
    // at 1 or more, which PasteTarget divides by.
    sheet::Range c = r;
    c.row2 = std::min(r.row2, std::max(r.row1, book.LastDataRow(sheet)));
    c.col2 = std::min(r.col2, std::max(r.col1, book.LastDataColumn(sheet)));
    return c;
}

} // namespace

void CellClipboard::Copy(const sheet::Workbook& book, int sheet, const sheet::Range& range) {
    const int s = sheet == 0 ? book.Sheet() : sheet;
    const sheet::Range r = Clipped(book, s, range);
    // The scratch workbook has the source's sheets by name and the cells at their own places, so
    // that no reference moves or breaks until the paste moves them once.
    auto cells = std::make_shared<sheet::Workbook>();
    cells->SetNumSheets(book.NumSheets());
    // Provisional names come first, so that a source name does not meet the same name on a sheet
    // still waiting for its own.
    for (int k = 1; k <= book.NumSheets(); ++k)
        cells->SetSheetName(k, QStringLiteral("~%1").arg(k));
    for (int k = 1; k <= book.NumSheets(); ++k)
        cells->SetSheetName(k, book.SheetName(k));
    cells->SetMaxRow(book.MaxRow(s), s);
    cells->SetMaxCol(book.MaxCol(s), s);
    cells->Ranges().CopyCells(s, r, book, s, r);
    // The members change once the cells are copied; an exception before this leaves the earlier
    // contents whole.
    cells_ = std::move(cells);
    sheet_ = s;
    range_ = r;
    text_ = TextOf(*cells_, s, r);
}

void CellClipboard::Clear() {
    cells_.reset();
    text_.clear();
}

sheet::Range CellClipboard::PasteTarget(const sheet::Range& dst) const {
    if (!cells_)
        return dst;
    // Worked out separately for rows and columns: a block of 2 rows fits 4 rows twice, while 5
    // rows, or a single one, take it once.
    const int tilesR = dst.Rows() % range_.Rows() == 0 ? dst.Rows() / range_.Rows() : 1;
    const int tilesC = dst.Cols() % range_.Cols() == 0 ? dst.Cols() / range_.Cols() : 1;
    return {dst.row1, dst.col1, std::min(sheet::kMaxRows, dst.row1 + tilesR * range_.Rows() - 1),
            std::min(sheet::kMaxCols, dst.col1 + tilesC * range_.Cols() - 1)};
}

sheet::Range CellClipboard::Paste(sheet::Workbook& book, int sheet, const sheet::Range& dst,
                                  sheet::CopyKind kind, bool asUser) const {
    if (!cells_)
        sheet::Fail(sheet::err::InvalidArgument);
    // Hold the scratch workbook: a paste into it (a copy of the clipboard's own cells) must not
    // lose it halfway.
    const std::shared_ptr<sheet::Workbook> cells = cells_;
    const sheet::Range target = PasteTarget(dst);
    book.Ranges().CopyCells(sheet, target, *cells, sheet_, range_, kind, asUser);
    return target;
}

QString CellClipboard::TextOf(const sheet::Workbook& book, int sheet, const sheet::Range& range) {
    const int s = sheet == 0 ? book.Sheet() : sheet;
    const sheet::Range r = Clipped(book, s, range);
    QString text;
    for (int row = r.row1; row <= r.row2; ++row) {
        QStringList cells;
        for (int col = r.col1; col <= r.col2; ++col)
            cells << book.TextSRC(s, row, col);
        text += cells.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }
    return text;
}

sheet::Range CellClipboard::PasteText(sheet::Workbook& book, int sheet, int row, int col, const QString& text,
                                      bool asUser, const std::function<bool(int, int, int)>& asTyped) {
    QString body = text;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // TextOf ends the last row with a line break too; without this a copied block would paste an
    // extra empty row.
    if (body.endsWith(QLatin1Char('\n')))
        body.chop(1);
    const QStringList lines = body.split(QLatin1Char('\n'));
    int width = 1;
    for (const QString& line : lines)
        width = std::max(width, int(line.count(QLatin1Char('\t'))) + 1);
    const sheet::Range target{row, col, std::min(sheet::kMaxRows, row + int(lines.size()) - 1),
                              std::min(sheet::kMaxCols, col + width - 1)};
    // Checked over the whole rectangle before the first write, so that a refusal leaves no
    // half-pasted text.
    if (asUser && book.Protection().RangeHasLockedCells(sheet, target))
        sheet::Fail(sheet::err::LockedCells,
                    QStringLiteral("Impossible de coller dans des cellules verrouillées"));
    for (int i = 0; i < lines.size() && row + i <= sheet::kMaxRows; ++i) {
        const QStringList cells = lines[i].split(QLatin1Char('\t'));
        for (int j = 0; j < cells.size() && col + j <= sheet::kMaxCols; ++j) {
            if (asTyped && !cells[j].isEmpty() && asTyped(book.Sheet(), row + i, col + j))
                book.SetTextSRC(sheet, row + i, col + j, cells[j]);
            else
                book.SetEntrySRC(sheet, row + i, col + j, cells[j], asUser);
        }
    }
    return target;
}

CellClipboard& CellClipboard::Shared() {
    static CellClipboard clipboard;
    return clipboard;
}

} // namespace ui
