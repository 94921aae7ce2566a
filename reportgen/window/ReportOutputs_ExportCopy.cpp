// The export copy of the report: Book(0) filled from the report sheet with values in place of
// formulas, its page headers kept (each separator a thin empty row and a page break) or removed,
// totals and hidden columns taken out on request, trimmed to its data, with the report's print
// settings. Every export writes this copy, never the report sheet itself.
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"
#include "core/Wendrix.h"
#include "reportgen/engine/ReportGenState.h"
#include "reportgen/window/ReportOutputs.h"

#include <algorithm>

namespace {

// Builds the export copy in stages whose order matters. The sheet and its values come first, page
// breaks are set while the separator texts still stand, then marker rows are removed or blanked,
// then totals and hidden columns go, and trimming and page settings come last. Rows are recognised
// by their text in column 1 or 2. For the Word export the selected area is held in the ExportSel
// members, which the two Follow methods move along with the deletions. PrepareSheetForOutput works
// on the report sheet itself.
constexpr int kSheet = 1;
constexpr int kSeparatorHeightExport = 25;
constexpr int kSeparatorHeightScreen = 400;
const QString kFreeArea = QStringLiteral("START FREE AREA HERE");

} // namespace

// A separator counts with or without one leading space. The size test stands before front(), so
// front() is not called on an empty text.
bool ReportOutputs::IsSeparatorText(const QString& col1) const {
    if (col1 == s_.PageSep)
        return true;
    return col1.size() == s_.PageSep.size() + 1 && col1.front() == QLatin1Char(' ') &&
           QStringView(col1).mid(1) == s_.PageSep;
}

// Moves the Word selection after count rows ending at lastDeleted are gone. With rows 1 to 4
// deleted, a selection of rows 10 to 20 becomes 6 to 16. A selection that ends above lastDeleted
// stays as it is.
void ReportOutputs::FollowRowDeletion(int32_t lastDeleted, int32_t count) {
    if (ExportSelStartRow >= lastDeleted) {
        ExportSelStartRow -= count;
        ExportSelEndRow -= count;
    } else if (ExportSelEndRow >= lastDeleted) {
        ExportSelEndRow -= count;
    }
}

// The same for one column. With column 3 deleted, columns 5 to 7 become 4 to 6, while columns 2 to
// 6 become 2 to 5 because just the end lies beyond the deleted one.
void ReportOutputs::FollowColumnDeletion(int32_t col) {
    if (ExportSelStartCol >= col) {
        ExportSelStartCol -= 1;
        ExportSelEndCol -= 1;
    } else if (ExportSelEndCol >= col) {
        ExportSelEndCol -= 1;
    }
}

// Besides filling Book(0), this leaves ExportLastColumn and, with ForWord, the ExportSel members
// for the caller to read. TransferParameters has no effect.
void ReportOutputs::CopyToBookZero(bool RemoveFirstPageHeader, bool TransferParameters, bool RemoveHiddenCols,
                                   bool RemoveTheTotals, bool ForWord) {
    (void)TransferParameters;
    sheet::Workbook& report = *s_.Book[1];
    sheet::Workbook& copy = *s_.Book[0];
    const int32_t reportLastRow = report.LastDataRow(kSheet);
    // The report's own columns: the build's working columns to their right (task indexes,
    // markers) hold data too, but are no part of what the user reads.
    const int reportLastCol = std::min(report.LastDataColumn(kSheet), report.MaxCol(kSheet));
    // front() needs at least one selected range. ExportToWord has already turned away an empty
    // selection before it calls this.
    if (ForWord) {
        const sheet::Range sel = report.Selections().Selection(kSheet).front();
        ExportSelStartRow = sel.row1;
        ExportSelStartCol = sel.col1;
        // A selection of whole columns ends at the sheet's last possible row, so it is cut back to
        // the last row with data; whole rows are cut back to the last report column in the same
        // way.
        ExportSelEndRow = sel.row2 >= sheet::kMaxRows ? reportLastRow : sel.row2;
        ExportSelEndCol = sel.col2 >= sheet::kMaxCols ? reportLastCol : sel.col2;
    }
    copy.ClearWorkbook();
    ExportLastColumn = reportLastCol;

    // Row deletions go through this helper so that the Word selection follows them. Deleting rows
    // 5 to 8 passes 8 as the last row and 4 as the count.
    const auto deleteRows = [&](int32_t r1, int32_t r2) {
        copy.Ranges().DeleteCells(kSheet, sheet::Range::Rows(r1, r2), sheet::Shift::Up);
        if (ForWord)
            FollowRowDeletion(r2, r2 - r1 + 1);
    };
    // Reads the copy as it stands at the moment of the call, so after a deletion a row number
    // means the row that has moved up into that place.
    const auto col1 = [&](int32_t r) { return copy.TextSRC(kSheet, r, 1); };
    // An empty cell is no options title, whatever the title is.
    const auto isTitle = [&](const QString& mark) { return !mark.isEmpty() && mark == s_.OptionsHeaderTitle; };

    // The whole sheet, then values over the formulas; the report's selection stays its own.
    copy.Ranges().CopySheetFrom(report, kSheet, kSheet);
    // Recalculation stays off while rows and columns are being deleted, and comes back on at the
    // end of the method.
    copy.Calc().SetAutoRecalc(false);
    // An empty report has no valid range to copy. If the copy of the values fails, the cells stay
    // as the sheet copy brought them and the export goes on.
    if (reportLastRow > 0 && reportLastCol > 0) {
        try {
            const sheet::Range all{1, 1, reportLastRow, reportLastCol};
            copy.Ranges().CopyCells(kSheet, all, report, kSheet, all, sheet::CopyKind::Values);
        } catch (const std::exception&) {
        }
    }
    // Objects are added one by one when the sheet copy brought none; without this test they could
    // stand twice on the sheet.
    if (copy.Objects().ObjectCount(kSheet) == 0) {
        for (int id = report.Objects().FirstObjectId(kSheet); id != 0;
             id = report.Objects().NextObjectId(id, kSheet))
            copy.Objects().AddObject(report.Objects().Object(id, kSheet), kSheet);
    }
    copy.Print().ClearPageBreaks(kSheet);

    // The breaks must be set before the separators are blanked further down, since they are found
    // by that text. A separator in row 40 gives a break at row 41, so the thin row ends its page.
    if (!RemoveFirstPageHeader) {
        const int32_t last = copy.LastDataRow(kSheet);
        for (int32_t r = 1; r <= last; ++r)
            if (IsSeparatorText(col1(r)))
                copy.Print().AddRowPageBreak(r + 1, kSheet);
    }
    copy.Selections().SetSelection(1, 1, 1, 1, kSheet);

    if (RemoveFirstPageHeader) {
        if (s_.FirstHeaderRows >= 1)
            deleteRows(1, s_.FirstHeaderRows);
        const int32_t last = copy.LastDataRow(kSheet);
        // Takes out each later page header with its separator: with CommonHeaderRows at 6, a
        // separator in row 50 removes rows 50 to 56. The header of the options page has its own
        // height, so it is left for the next step. It is known by the options title standing
        // OptionHeaderRows + 1 rows below its separator.
        for (int32_t r = 1; r <= last; ++r) {
            if (IsSeparatorText(col1(r)) && !isTitle(col1(r + s_.OptionHeaderRows + 1)))
                deleteRows(r, r + s_.CommonHeaderRows);
        }
        int32_t title = 0;
        for (int32_t r = 1; r <= copy.LastDataRow(kSheet) && !title; ++r)
            if (isTitle(col1(r)))
                title = r;
        // Searches upward from the title for the nearest separator. With OptionHeaderRows at 4, a
        // separator in row 80 and the title in row 85, rows 80 to 84 go and the title moves up to
        // row 80, where the next loop removes it. Without a title the loop does not start.
        for (int32_t s = title - 1; title && s >= 3; --s) {
            if (IsSeparatorText(col1(s))) {
                deleteRows(s, s + s_.OptionHeaderRows);
                break;
            }
        }
        // Going from the bottom up, a deletion moves just rows that were already looked at, so no
        // row is skipped.
        for (int32_t r = copy.LastDataRow(kSheet); r >= 1; --r) {
            const QString mark = col1(r);
            if (IsSeparatorText(mark) || isTitle(mark) || mark == kFreeArea)
                deleteRows(r, r);
        }
    } else {
        const int lastCol = std::max(1, copy.LastDataColumn(kSheet));
        // The row is shown again before it gets its height, as it may be hidden in the report.
        // Clearing it also removes the separator text, so later searches no longer find it.
        const auto blankSeparator = [&](int32_t r) {
            copy.Layout().SetRowHidden(r, r, false, kSheet);
            copy.Layout().SetRowHeight(r, r, kSeparatorHeightExport, kSheet);
            copy.Ranges().ClearCells(kSheet, sheet::Range::Rows(r, r), sheet::ClearKind::All);
        };
        for (int32_t r = copy.LastDataRow(kSheet); r >= 1; --r) {
            const QString mark = col1(r);
            if (IsSeparatorText(mark)) {
                blankSeparator(r);
                if (r > 1) {
                    // SetBorders takes no range and works on the current selection, so the row
                    // above the separator is selected first. The selection goes back to A1 after
                    // the loop.
                    copy.Selections().SetSelection(r - 1, 1, r - 1, lastCol, kSheet);
                    sheet::BorderChange change;
                    change.bottom = 2;
                    copy.Formats().SetBorders(change);
                }
            } else if (isTitle(mark)) {
                // The separator above the options title is blanked here, ahead of its turn. When
                // the outer loop reaches that row its text is gone, so the row above it gets no
                // border.
                for (int32_t s = r; s >= 3; --s) {
                    if (IsSeparatorText(col1(s))) {
                        blankSeparator(s);
                        break;
                    }
                }
                copy.Layout().SetRowHidden(r, r, true, kSheet);
            } else if (mark == kFreeArea) {
                copy.Layout().SetRowHidden(r, r, true, kSheet);
            }
        }
        copy.Display().SetZoom(50, kSheet);
        const int lastDataCol = copy.LastDataColumn(kSheet);
        if (lastDataCol < sheet::kMaxCols)
            copy.Print().AddColPageBreak(lastDataCol + 1, kSheet);
        // With data up to column 8 and row 120 the area is A1:H120. The lower limit of 1 keeps the
        // address valid for an empty copy.
        try {
            copy.Print().SetPrintArea(QStringLiteral("A1:%1%2")
                                          .arg(Wendrix::GetColumnLetters(std::max(1, lastDataCol)))
                                          .arg(std::max(1, copy.LastDataRow(kSheet))),
                                      kSheet);
        } catch (const std::exception&) {
        }
        copy.Selections().SetSelection(1, 1, 1, 1, kSheet);
    }

    if (RemoveTheTotals) {
        // The text in column 2 is put in upper case first, so "Sous total poste 3" matches as
        // well.
        const auto starts = [&](int32_t r, const char* text) {
            return copy.TextSRC(kSheet, r, 2).toUpper().startsWith(QString::fromUtf8(text));
        };
        // Runs from the bottom up because it deletes. Two of the totals take the row below them
        // along, hence r + 1.
        for (int32_t r = copy.LastDataRow(kSheet); r >= 1; --r) {
            if (!s_.ShowOnlyTheMinutes) {
                if (starts(r, "SOUS TOTAL POSTE"))
                    deleteRows(r, r + 1);
                if (starts(r, "MONTANT TOTAL "))
                    deleteRows(r, r);
                if (starts(r, "T.V.A. ("))
                    deleteRows(r, r);
            } else {
                if (starts(r, "SOUS TOTAL BRANCHE "))
                    deleteRows(r, r);
                if (starts(r, "TOTAL DU POSTE "))
                    deleteRows(r, r);
                if (starts(r, "SOUS TOTAL X "))
                    deleteRows(r, r);
                if (starts(r, "TOTAUX POUR LE DEVIS COMPLET"))
                    deleteRows(r, r + 1);
            }
        }
    }

    if (RemoveHiddenCols) {
        // The limit on n keeps the first cleared column, n + 2, within the sheet.
        const int n = reportLastCol;
        if (n < sheet::kMaxCols - 1 && reportLastRow > 0)
            copy.Ranges().ClearCells(kSheet, sheet::Range{1, n + 2, reportLastRow, sheet::kMaxCols},
                                     sheet::ClearKind::All);
        // Runs from right to left so that c names the same column in the report and in the copy.
        // With columns 3 and 6 hidden, 6 goes first and 3 is still the third column;
        // ExportLastColumn then drops from 10 to 8.
        for (int c = n; c >= 1; --c) {
            if (!report.Layout().ColHidden(c, kSheet))
                continue;
            try {
                copy.Ranges().DeleteCells(kSheet, sheet::Range::Cols(c, c), sheet::Shift::Left);
            } catch (const std::exception&) {
            }
            if (ForWord)
                FollowColumnDeletion(c);
            --ExportLastColumn;
        }
    }

    // Cuts the sheet to its data, but to no less than one row and one column.
    try {
        copy.SetMaxRow(std::max(1, copy.LastDataRow(kSheet)), kSheet);
        copy.SetMaxCol(std::max(1, copy.LastDataColumn(kSheet)), kSheet);
    } catch (const std::exception&) {
    }

    // The header and footer texts come from sheet 2 of Book(2), rows 7 and 8, while the margins
    // and print options listed here come from the report. Settings not named here keep the copy's
    // own values.
    try {
        const sheet::PageSetup& rp = report.Print().Page(kSheet);
        sheet::PageSetup page = copy.Print().Page(kSheet);
        const sheet::Workbook& templ = *s_.Book[2];
        page.header = templ.TextSRC(2, 7, 1).trimmed();
        page.footer = templ.TextSRC(2, 8, 1).trimmed();
        page.headerMargin = rp.headerMargin;
        page.footerMargin = rp.footerMargin;
        page.bottomMargin = rp.bottomMargin;
        page.leftMargin = rp.leftMargin;
        page.printGridLines = false;
        page.centerHorizontally = rp.centerHorizontally;
        page.centerVertically = rp.centerVertically;
        page.landscape = rp.landscape;
        page.printHeadings = rp.printHeadings;
        page.blackAndWhite = rp.blackAndWhite;
        copy.Print().SetPageSetup(page, kSheet);
    } catch (const std::exception&) {
    }
    try {
        copy.Selections().SetSelection(1, 1, 1, 1, kSheet);
        copy.Display().SetGridLines(false, kSheet);
        copy.Calc().SetAutoRecalc(true);
        copy.Calc().Recalc();
    } catch (const std::exception&) {
    }
}

void ReportOutputs::PrepareSheetForOutput() {
    sheet::Workbook& report = *s_.Book[1];
    const int32_t last = report.LastDataRow(kSheet);
    for (int32_t r = 1; r <= last; ++r)
        if (IsSeparatorText(report.TextSRC(kSheet, r, 1)))
            report.Layout().SetRowHeight(r, r, kSeparatorHeightScreen, kSheet);
    // The first break is removed until none is left. Each removal changes the very set that is
    // being read, so a plain loop over it would not hold.
    auto& breaks = report.SheetAt(kSheet).rowBreaks;
    while (!breaks.empty())
        report.Print().RemoveRowPageBreak(*breaks.begin(), kSheet);
}
