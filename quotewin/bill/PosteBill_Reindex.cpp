/*
 * Carries the bill's layout across a refill of its sheets and writes the column headings.
 * KeepLayout reads the layout beforehand: plain values go into a KeptLayout, while cells and
 * drawings are copied to a scratch sheet in a buffer workbook. PutLayoutBack takes the same pair
 * afterwards, so neither may change in between, writes the pieces back and empties the scratch
 * sheet. The steps run in separate LogFailureOf calls, so that one lost piece does not cost the
 * others, and values set at the end of a step tell whether its piece can be restored.
 */
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/PosteBill.h"

#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"

#include <algorithm>
#include <exception>

using namespace BillCells;

namespace {

// The buffer workbook may have fewer sheets than this; KeepLayout adds the ones needed and
// PutLayoutBack returns to the former count.
constexpr int kScratchSheet = 3;
constexpr int kFirstFreeColumn = 27;
// Columns 10 to 26 are hidden again after a refill and their widths are not kept. The free columns
// start right after them, at 27.
constexpr int kFirstTechnicalColumn = 10;
constexpr int kLastTechnicalColumn = 26;
// Objects 1 to 6 are the template's highlighter marks; the user's drawings come after them.
constexpr int kTemplateObjects = 6;
// Drawings beyond this number are not carried over.
constexpr int kMostDrawings = 250;
// Red is in the low byte, so 0xFFFF00 is cyan and not yellow.
constexpr int32_t kCyan = 0xFFFF00;
constexpr int32_t kWhite = 0xFFFFFF;

// Asks for the first object again after each deletion, since a deleted id can no longer lead to
// the next one. An id of 0 ends the loop.
void EmptyScratchSheet(sheet::Workbook& buffer) {
    buffer.Ranges().ClearCells(kScratchSheet, sheet::Range::All(), sheet::ClearKind::All);
    while (const int id = buffer.Objects().FirstObjectId(kScratchSheet))
        buffer.Objects().DeleteObject(id, kScratchSheet);
}

} // namespace

// Has to be called before the sheets are refilled. Without userLayout it keeps just the row
// heights, the display and the page setup, and leaves the buffer alone.
PosteBill::KeptLayout PosteBill::KeepLayout(bool userLayout, sheet::Workbook& buffer) {
    sheet::Workbook& book = Book();
    KeptLayout kept;
    kept.userLayout = userLayout;
    LogFailureOf("reindex: the row heights", [&] {
        if (!SetRowManual)
            return;
        const int last =
            std::max(book.LastDataRow(EditionSheet), int(book.NumberSRC(EditionSheet, 1, kPosition)));
        for (int row = 1; row <= last; ++row) {
            // A height of 0 is kept as the standard one, so a collapsed row comes back visible.
            // Heights are added from row 1 without gaps, so entry k belongs to row k + 1.
            const int height = book.Layout().RowHeight(row, EditionSheet);
            kept.rowHeights.push_back(height == 0 ? sheet::WorkbookLayout::kStandardRowHeight : height);
        }
    });
    LogFailureOf("reindex: the display and the page setup", [&] {
        kept.taskGridLines = book.NumberSRC(EditionSheet, 1, 24) != 0;
        kept.editionView = book.Display().View(EditionSheet);
        kept.pages = {book.Print().Page(TaskSheet), book.Print().Page(EditionSheet)};
        // Set last, so that after a failure halfway PutLayoutBack does not apply half-read
        // settings.
        kept.displayKept = true;
    });
    if (!userLayout)
        return kept;

    LogFailureOf("reindex: the coloured rows", [&] {
        for (int row = kFirstRow; row <= book.LastDataRow(TaskSheet); ++row) {
            // The fill of the label cell stands for the whole row; PutLayoutBack paints it from
            // the label to the quantity.
            const sheet::Fill fill = book.Formats().PatternSRC(TaskSheet, row, kLabel);
            if (fill.pattern != 0)
                kept.colouredRows.emplace_back(row, book.Formats().Resolve(fill.foreground));
        }
    });
    LogFailureOf("reindex: the columns and the zoom", [&] {
        for (int col = 1; col <= sheet::kMaxCols; ++col)
            if (col < kFirstTechnicalColumn || col > kLastTechnicalColumn)
                kept.columns.emplace_back(col, book.Layout().ColWidth(col, EditionSheet),
                                          book.Layout().ColHidden(col, EditionSheet));
        const int zoom = book.Display().View(EditionSheet).zoom;
        // A zoom outside 50 to 150 is not kept: 30 and 400 both become 100.
        kept.zoom = zoom < 50 || zoom > 150 ? 100 : zoom;
    });
    LogFailureOf("reindex: the buffer", [&] {
        // Counted before sheets are added, because releaseBuffer goes back to this number.
        kept.bufferSheets = buffer.NumSheets();
        if (kept.bufferSheets < kScratchSheet)
            buffer.SetNumSheets(kScratchSheet);
        EmptyScratchSheet(buffer);
        buffer.SetMaxCol(sheet::kMaxCols, kScratchSheet);
        buffer.SetMaxRow(sheet::kMaxRows, kScratchSheet);
    });
    // Without the scratch sheet there is nowhere to copy cells or drawings. PutLayoutBack makes
    // the same test before it reads them.
    if (buffer.NumSheets() < kScratchSheet)
        return kept;
    LogFailureOf("reindex: the drawings", [&] {
        int n = 0;
        for (int id = book.Objects().FirstObjectId(EditionSheet); id != 0 && n < kMostDrawings;
             id = book.Objects().NextObjectId(id, EditionSheet)) {
            if (id <= kTemplateObjects)
                continue;
            sheet::DrawingObject drawing = book.Objects().Object(id, EditionSheet);
            // Drawings are renamed in the order they are copied, so the third one becomes 0003.
            drawing.name = QStringLiteral("%1").arg(++n, 4, 10, QLatin1Char('0'));
            buffer.Objects().AddObject(drawing, kScratchSheet);
        }
        kept.drawings = n;
    });
    LogFailureOf("reindex: the free columns", [&] {
        // The number of rows comes from a cell of row 1; if that holds nothing usable, three rows
        // are copied. The area has the same address on both sheets, so PutLayoutBack needs just
        // the row count, which is set once the copy has succeeded.
        int rows = int(book.NumberSRC(EditionSheet, 1, kPosition));
        if (rows <= 0)
            rows = 3;
        rows = std::min(rows, sheet::kMaxRows);
        const sheet::Range area{1, kFirstFreeColumn, rows, sheet::kMaxCols};
        buffer.Ranges().CopyCells(kScratchSheet, area, book, EditionSheet, area);
        kept.freeColumnRows = rows;
    });
    LogFailureOf("reindex: the free lines", [&] {
        int freeLines = window_.FreeBottomLines;
        int taxLines = MaxiTotalLine;
        // An option change that moved the lines left the counts the bill still has.
        if (PreviousFreeBottomLines >= 1000 && PreviousMaxiTotalLine >= 1000) {
            // These counts are held with 1000 added: 1005 and 1003 stand for 5 free lines and 3
            // total lines. Both go back to 0, so that they are used once.
            freeLines = PreviousFreeBottomLines - 1000;
            taxLines = PreviousMaxiTotalLine - 1000;
            PreviousFreeBottomLines = PreviousMaxiTotalLine = 0;
        }
        if (freeLines <= taxLines)
            return;
        const int total = int(book.NumberSRC(EditionSheet, 1, kHeadingRow));
        if (total < kFirstRow)
            return;
        // The user's lines lie below the total lines. With the total in row 40, 3 total lines and
        // 8 free ones, rows 44 to 48 are copied, which makes 5 lines.
        const sheet::Range lines{total + taxLines + 1, kLabel, std::min(total + freeLines, sheet::kMaxRows),
                                 kSellingTotal};
        if (lines.row2 < lines.row1)
            return;
        buffer.Ranges().CopyCells(kScratchSheet, lines, book, EditionSheet, lines);
        kept.freeLinesFrom = lines.row1;
        kept.freeLinesCount = lines.Rows();
    });
    return kept;
}

// With refilled false the bill's sheets are left alone and just the buffer is cleaned up.
void PosteBill::PutLayoutBack(const KeptLayout& kept, sheet::Workbook& buffer, bool refilled) {
    sheet::Workbook& book = Book();
    const auto releaseBuffer = [&] {
        LogFailureOf("reindex: the buffer", [&] {
            if (kept.userLayout && buffer.NumSheets() >= kScratchSheet)
                EmptyScratchSheet(buffer);
            // The test above zero keeps a buffer whose sheets were never counted from being shrunk
            // to nothing.
            if (kept.bufferSheets > 0 && kept.bufferSheets < buffer.NumSheets())
                buffer.SetNumSheets(kept.bufferSheets);
        });
    };
    if (!refilled) {
        releaseBuffer();
        return;
    }
    const bool scratch = kept.userLayout && buffer.NumSheets() >= kScratchSheet;
    if (kept.userLayout) {
        LogFailureOf("reindex: the free columns", [&] {
            if (!scratch || kept.freeColumnRows <= 0)
                return;
            const sheet::Range area{1, kFirstFreeColumn, kept.freeColumnRows, sheet::kMaxCols};
            book.Ranges().CopyCells(EditionSheet, area, buffer, kScratchSheet, area);
        });
        LogFailureOf("reindex: the coloured rows", [&] {
            // The colour is copied into the lambda by name, because a structured binding cannot be
            // captured directly before C++20.
            for (const auto& [row, colour] : kept.colouredRows)
                Format(book, TaskSheet, row, kLabel, row, kQuantity, [&, colour = colour](sheet::CellFormat& f) {
                    f.fill.pattern = 1;
                    f.fill.foreground = book.Formats().MakeColor(colour);
                });
        });
        LogFailureOf("reindex: the columns", [&] {
            for (const auto& [col, width, hidden] : kept.columns) {
                book.Layout().SetColWidth(col, col, width, EditionSheet);
                book.Layout().SetColHidden(col, col, hidden, EditionSheet);
            }
        });
        LogFailureOf("reindex: the row styles", [&] { RowStyles().X_AssignFontsAndAlignment(); });
    }
    LogFailureOf("reindex: the display and the page setup", [&] {
        if (kept.taskGridLines)
            book.Display().SetGridLines(true, TaskSheet);
        book.Layout().SetColHidden(kFirstTechnicalColumn, kLastTechnicalColumn, true, EditionSheet);
        // KeepLayout stores no zoom below 50, so a smaller value means that none was read.
        if (kept.userLayout && kept.zoom >= 50)
            book.Display().SetZoom(kept.zoom, EditionSheet);
        if (!kept.displayKept)
            return;
        const sheet::SheetView& v = kept.editionView;
        book.Display().SetGridLines(v.gridLines, EditionSheet);
        book.Display().SetHeadingsShown(v.rowHeadings, v.colHeadings, EditionSheet);
        book.Display().SetHeadingSizes(v.colHeadingHeight, v.rowHeadingWidth, EditionSheet);
        book.Display().SetFrozenPanes(v.frozenRows, v.frozenCols, EditionSheet);
        book.Print().SetPageSetup(kept.pages[0], TaskSheet);
        book.Print().SetPageSetup(kept.pages[1], EditionSheet);
    });
    if (scratch) {
        LogFailureOf("reindex: the free lines", [&] {
            // The line counts may have changed since: with 5 lines kept and room for 3, the first
            // 3 come back. They go below the total row as it is now, so source and target rows can
            // differ.
            const int room = window_.FreeBottomLines - MaxiTotalLine;
            const int count = std::min(kept.freeLinesCount, room);
            const int total = int(book.NumberSRC(EditionSheet, 1, kHeadingRow));
            if (count <= 0 || total < kFirstRow)
                return;
            const int first = total + MaxiTotalLine + 1;
            const int last = std::min(first + count - 1, sheet::kMaxRows);
            book.Ranges().CopyCells(
                EditionSheet, sheet::Range{first, kLabel, last, kSellingTotal}, buffer, kScratchSheet,
                sheet::Range{kept.freeLinesFrom, kLabel, kept.freeLinesFrom + (last - first), kSellingTotal});
            // With manual heights this is skipped, as the kept heights are put back further down.
            if (!SetRowManual)
                book.Layout().SetRowHeightAuto(first, kDesignation, last, kDesignation, true, EditionSheet);
        });
        LogFailureOf("reindex: the drawings", [&] {
            for (int id = buffer.Objects().FirstObjectId(kScratchSheet); id != 0;
                 id = buffer.Objects().NextObjectId(id, kScratchSheet)) {
                sheet::DrawingObject drawing = buffer.Objects().Object(id, kScratchSheet);
                // A drawing comes back with a white fill, whatever colour it had before.
                drawing.fillColor = kWhite;
                book.Objects().AddObject(drawing, EditionSheet);
            }
        });
    }
    // Comes after the cell copies and automatic heights, so that the kept heights have the last
    // word. The list is empty unless heights were manual.
    LogFailureOf("reindex: the row heights", [&] {
        for (size_t k = 0; k < kept.rowHeights.size(); ++k)
            book.Layout().SetRowHeight(int(k) + 1, int(k) + 1, kept.rowHeights[k], EditionSheet);
    });
    // The scratch sheet can be emptied only now, since the copies above read from it.
    releaseBuffer();
}

// In the price columns, row 1 carries one heading for two columns and row 2 splits it into unit
// and total; the empty texts clear the second cell of each pair. Bit 0x800 of EnvirWord, which
// also makes PricingRun sum pvAfterCoeffs, switches to the market wording.
void PosteBill::WriteHeadings() {
    sheet::Workbook& book = Book();
    const auto t = [](const char* text) { return Localize::TranslateText(QString::fromUtf8(text)); };
    const bool market = (window_.EnvirWord & 0x800) != 0;
    for (int s : {TaskSheet, EditionSheet}) {
        LogFailureOf("reindex: the headings", [&] {
            const auto put = [&](int row, int col, const QString& text) {
                book.SetTextSRC(s, row, col, text);
            };
            put(1, kLabel, t("Repère"));
            put(1, kDesignation, t("Libellé"));
            put(1, kUnit, t("Unité"));
            put(1, kQuantity, t("Quantité"));
            // The market wording needs bit 0x800 set and bit 0x200 of EHPrintWord clear; otherwise
            // the column is headed as cost.
            put(1, kUnitPrice,
                market && (window_.EHPrintWord & 0x200) == 0 ? t("PV avant coeff marché") : t("Déboursé"));
            put(1, kTotal, QString());
            put(1, kCoeff, market ? t("Coefficient") : t("Incidence"));
            put(1, kSellingUnit, t("Prix de vente"));
            put(1, kSellingTotal, QString());
            put(2, kLabel, t("du poste"));
            put(2, kUnitPrice, t("Unitaire"));
            put(2, kTotal, t("Total"));
            put(2, kCoeff, market ? t("Marché") : t("% PV"));
            put(2, kSellingUnit, t("Unitaire"));
            put(2, kSellingTotal, t("Total"));
            // Cyan leaves the present fill as it is; another colour is painted over both heading
            // rows.
            if (window_.GenHeaderColor != kCyan)
                Format(book, s, 1, kLabel, 2, kSellingTotal, [&](sheet::CellFormat& f) {
                    f.fill.pattern = 1;
                    f.fill.foreground = book.Formats().MakeColor(window_.GenHeaderColor);
                });
        });
    }
}
