// The bill report: the printable sheet of the handed-over bill laid into the report sheet as
// values, framed, with the working columns the pagination and the build-up detail read.
#include "reportgen/engine/ReportBuild.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/Field.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/engine/ReportGenState.h"
#include "reportgen/engine/ReportWindowLink.h"

#include <QApplication>
#include <cmath>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

constexpr int kNone = 0;
constexpr int kThin = 1;
constexpr int kMedium = 2;
constexpr int kKept = -1;
// The last column of the bill the report keeps: its shown columns and the working columns 10 to 12.
constexpr int kLastBillColumn = 12;

void Frame(sheet::Workbook& book, int r1, int c1, int r2, int c2, int outline, int left, int right, int top,
           int bottom) {
    if (r1 < 1 || r2 < r1 || c2 < c1)
        return;
    book.Selections().SetSelection(r1, c1, r2, c2, 1);
    sheet::BorderChange b;
    b.outline = outline;
    b.left = left;
    b.right = right;
    b.top = top;
    b.bottom = bottom;
    book.Formats().SetBorders(b);
}

// What the frame of the rows 1 to `last` (columns 1 to 9) does on the rows `r1` to `r2` of it, and
// nothing else: the medium outline, and no rule under the rows inside. Each cell takes its change
// at once, as the whole frame gives it. The selection ends on the whole frame, as drawing it leaves
// it.
void FrameRowsOfBill(sheet::Workbook& book, int r1, int r2, int last) {
    for (const auto& [a, b] : {std::pair{r1, std::min(r2, 1)}, std::pair{std::max(r1, 2), std::min(r2, last - 1)},
                               std::pair{std::max(r1, last), r2}}) {
        if (b < a)
            continue;
        const int top = a == 1 ? kMedium : kKept;
        const int bottom = b == last ? kMedium : kNone;
        Frame(book, a, 1, b, 1, kKept, kMedium, kKept, top, bottom);
        Frame(book, a, 2, b, 8, kKept, kKept, kKept, top, bottom);
        Frame(book, a, 9, b, 9, kKept, kKept, kMedium, top, bottom);
    }
    book.Selections().SetSelection(1, 1, last, 9, 1);
}

// The rows `r1` to `r2` inside the bill's outline (neither its first nor its last row), given what
// the outline and then the white fill give them, each cell in one step.
void OutlineAndFillInsideTheBill(sheet::Workbook& book, int r1, int r2) {
    if (r2 < r1)
        return;
    const sheet::Color none = book.Formats().MakeColor(0);
    const sheet::Color medium = none;
    const sheet::Fill fill{0, book.Formats().MakeColor(0xFFFFFF), book.Formats().MakeColor(0xFFFFFF)};
    for (const auto& [c1, c2] : {std::pair{1, 1}, std::pair{2, 8}, std::pair{9, 9}}) {
        book.Selections().SetSelection(r1, c1, r2, c2, 1);
        const bool left = c1 == 1;
        const bool right = c2 == 9;
        book.Formats().FormatRange(0, sheet::Range{r1, c1, r2, c2}, [&](sheet::CellFormat& f) {
            if (left)
                f.borders[sheet::kLeft] = sheet::BorderSide{int8_t(kMedium), medium};
            if (right)
                f.borders[sheet::kRight] = sheet::BorderSide{int8_t(kMedium), medium};
            f.borders[sheet::kBottom] = sheet::BorderSide{int8_t(kNone), sheet::Color{}};
            f.fill = fill;
        });
    }
}

} // namespace

void ReportBuild::BuildBordereauReport(bool withMinutesDetail) {
    Q_UNUSED(withMinutesDetail); // the type is read from the report-type flags
    sheet::Workbook& report = *state_.Book[1];
    sheet::Workbook& bill = *state_.Book[3];
    // 1. Start.
    window_.SetStatusText(T(QStringLiteral("Pagination en cours...")));
    const bool templRepaint = state_.Book[2]->RepaintOn();
    state_.Book[2]->SetRepaint(false);
    report.SetRepaint(false);
    bill.SetRepaint(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct CursorBack {
        ~CursorBack() { QApplication::restoreOverrideCursor(); }
    } cursorBack;

    // 2. Column widths: those of the bill's printable sheet. A template already laid keeps its
    // own: the build gives them back to the report, and a price view chosen (column 9 at 30 for
    // the cost) would otherwise come back at the bill's width after every rebuild.
    for (int c = 1; c <= 56; ++c) {
        const int width = bill.Layout().ColWidthTwips(c, 2);
        state_.Book[0]->Layout().SetColWidthTwips(c, c, width, 1);
        report.Layout().SetColWidthTwips(c, c, width, 1);
        if (!state_.TemplateReady)
            state_.Book[2]->Layout().SetColWidthTwips(c, c, width, 0);
    }
    report.Protection().SetProtected(false, 1);

    // 3. Extent.
    const int M = int(std::lround(bill.NumberSRC(2, 1, 13)));
    const int K = int(std::lround(bill.NumberSRC(2, 1, 11)));
    const int Tl = HandOver.MaxiTotalLine;
    const int F = HandOver.FreeBottomLines;
    state_.SpecialTotalsErrorShown = false;
    {
        int records = 0;
        double lastQuantity = 0;
        db::Recordset& tasks = *state_.WPRRecordset;
        for (tasks.MoveFirst(); !tasks.EOF_() && records <= 2; tasks.MoveNext()) {
            ++records;
            lastQuantity = tasks.Fields(QStringLiteral("WPRQuantity")).asDouble();
        }
        state_.SingleTaskQuotation = records <= 2 && records > 0 && lastQuantity == 1;
        tasks.MoveFirst();
    }
    int O = 0;
    for (int r = K; r >= 3; --r)
        if (bill.TextSRC(2, r, 1) == state_.OptionsHeaderTitle) {
            O = r;
            break;
        }
    const bool optionsSection = O > 0 && K - O > 3;
    state_.ReportRowCount = optionsSection ? K : M + F;

    // 4. Copy and frame. From row 3 on the report holds the bill's figures, never its formulas:
    // they are copied as such, and none of them is registered and recalculated to be overwritten.
    {
        // The bill's cells, not its printing: the report keeps the page setup of its profile.
        // Its cells right of the working columns, and its rows past the report's, are deleted
        // below: they are not copied.
        const sheet::PageSetup page = report.Print().Page(1);
        const bool cut = state_.ReportRowCount < sheet::kMaxRows && state_.ReportRowCount >= 1;
        report.Ranges().CopySheetFrom(bill, 2, 1, 3, kLastBillColumn, cut ? state_.ReportRowCount : sheet::kMaxRows);
        report.Print().SetPageSetup(page, 1);
    }
    report.Protection().SetProtected(false, 1);
    // The bill's rows between the headings and the total lines take the outline and the white
    // fill in one pass: no other frame reaches them, and borders and fill are set apart. The
    // other rows take them one after the other as drawn.
    const bool outlineAndFillAtOnce = M >= 4 && !(optionsSection && O <= M + Tl);
    if (outlineAndFillAtOnce) {
        FrameRowsOfBill(report, 1, 2, M + Tl);
        OutlineAndFillInsideTheBill(report, 3, M - 1);
        FrameRowsOfBill(report, M, M + Tl, M + Tl);
    } else {
        Frame(report, 1, 1, M + Tl, 9, kMedium, kKept, kKept, kKept, kNone);
    }
    Frame(report, M, 1, M + Tl, 9, kMedium, kKept, kKept, kKept, kNone);
    if (optionsSection)
        Frame(report, O, 1, K, 9, kMedium, kKept, kKept, kKept, kNone);
    Frame(report, 1, 1, 2, 9, kMedium, kKept, kKept, kKept, kNone);
    for (const auto& [r1, r2] : {std::pair{outlineAndFillAtOnce ? M : 3, M + Tl}, std::pair{M + F + 2, K}})
        if (r2 >= r1) {
            report.Selections().SetSelection(r1, 1, r2, 9, 1);
            report.Formats().SetPattern(0, 0xFFFFFF, 0xFFFFFF);
        }
    if (outlineAndFillAtOnce && M + F + 2 > K)
        report.Selections().SetSelection(3, 1, M + Tl, 9, 1);
    report.Ranges().DeleteCells(1, sheet::Range::Cols(kLastBillColumn + 1, 256), sheet::Shift::Left);

    // 5. Working columns: order numbers and tree depths.
    int last = report.LastDataRow(1);
    report.Ranges().ClearCells(1, sheet::Range{1, 11, std::max(1, last), 11}, sheet::ClearKind::Contents);
    report.Ranges().ClearCells(1, sheet::Range{1, 254, std::max(1, last), 254}, sheet::ClearKind::Contents);
    int order = 10000;
    for (int r = 3; r <= last; ++r) {
        const QString mark = report.TextSRC(1, r, 10);
        if (mark.size() > 2) {
            report.SetNumberSRC(1, r, 11, order);
            order += 10000;
        }
        if (mark.size() == 16)
            report.SetNumberSRC(1, r, 254, IndexLevel(mark));
    }

    // 6. Forced prices of a market quotation.
    CopyForcedPrices();

    // 7. The working data beyond the shown columns.
    report.Ranges().CopyCells(1, sheet::Range{1, 110, std::max(1, last), 112}, report, 1,
                              sheet::Range{1, 10, std::max(1, last), 12}, sheet::CopyKind::Values);
    report.Ranges().ClearCells(1, sheet::Range{1, 10, std::max(1, last), 109}, sheet::ClearKind::Contents);

    // 8. Total lines.
    if (M >= 1) {
        report.Selections().SetSelection(M, 2, M + Tl, 2, 1);
        report.Formats().SetAlignment(3, 1, 2, -1);
        for (int r = M; r <= M + Tl; ++r)
            if (report.TextSRC(1, r, 1).isEmpty())
                report.SetTextSRC(1, r, 1, QString(10, QLatin1Char(' ')));
        Frame(report, M, 1, M + Tl, 1, kKept, kMedium, kThin, kNone, kNone);
        Frame(report, M + Tl, 1, M + Tl, 1, kKept, kMedium, kThin, kNone, kMedium);
        Frame(report, M, 2, M + Tl, 9, kMedium, kNone, kNone, kNone, kNone);
        Frame(report, M, 2, M, 9, kKept, kKept, kKept, kThin, kNone);
        Frame(report, M, 2, M + Tl, 2, kKept, kThin, kNone, kKept, kKept);
        // The bill's outline again, over the rows framed since it was drawn (the headings' and
        // the total lines'): on the rows between them it would change nothing. An options area
        // framed inside it would lose its own frame as it always did: the whole outline then.
        if (outlineAndFillAtOnce) {
            FrameRowsOfBill(report, 1, 2, M + Tl);
            FrameRowsOfBill(report, M, M + Tl, M + Tl);
        } else {
            Frame(report, 1, 1, M + Tl, 9, kMedium, kKept, kKept, kKept, kNone);
        }
    }

    // 9. Cut, and the free area. The rows cut were not copied, but what reads or spans them (page
    // breaks, merges, references) changes as it always did.
    if (state_.ReportRowCount < sheet::kMaxRows && state_.ReportRowCount >= 1)
        report.Ranges().DeleteCells(1, sheet::Range::Rows(state_.ReportRowCount + 1, sheet::kMaxRows),
                                    sheet::Shift::Up);
    if (F - Tl > 0) {
        report.Ranges().InsertCells(1, sheet::Range::Rows(M + Tl + 1, M + Tl + 1), sheet::Shift::Down);
        report.SetTextSRC(1, M + Tl + 1, 1, QStringLiteral("START FREE AREA HERE"));
        report.Layout().SetRowHidden(M + Tl + 1, M + Tl + 1, true, 1);
    }

    // 10. Amount in words under the grand total.
    WordsUnderGrandTotal(M, Tl);

    // 11. Special columns.
    bool closingDone = false;
    LaySpecialColumns(closingDone);

    // 12, 13. Amounts in words under the total with tax, and under each total line.
    WordsUnderTotalWithTax(M);
    WordsUnderTotalLines(M, Tl);

    // 14. Check of the folded branches.
    const int billLastRow = CheckFoldMarks();

    // 19. Folded branches, marked while the rows above the grand total are still those of the
    // bill and closed before the words of the priced lines take their rows.
    FoldBranches(M, billLastRow);

    // 15. Amounts in words under priced lines and sub-totals.
    WordsUnderPricedLines();

    // 16. The coefficient column, and the closing pass of the special columns.
    last = report.LastDataRow(1);
    report.Selections().SetSelection(1, 7, std::max(1, last), 7, 1);
    report.Formats().SetNumberFormat(QStringLiteral("0.0000"));
    if (!closingDone)
        FillSpecialColumnValues(state_.ReportRowCount, true, 0, false);

    // 17. Coefficient lines of a market quotation.
    LayCoefficientBlock();

    // 18. Totals of the special columns of the report without build-up detail.
    if (!state_.WithMinutesDetail && !state_.MarketBordereau && !state_.SortedMarketLines)
        TotalSpecialColumns();

    // 20. Finish.
    report.Selections().SetSelection(1, 1, 1, 1, 1);
    report.SetMaxRow(std::max(1, state_.ReportRowCount), 1);
    report.Calc().Recalc();
    state_.Book[2]->SetRepaint(templRepaint);
    report.SetRepaint(true);
    bill.SetRepaint(false);
}
