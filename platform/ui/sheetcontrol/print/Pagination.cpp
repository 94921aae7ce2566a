/*
 * Works out how a sheet is cut into printed pages, without drawing anything. PlanPrint settles the
 * paper and margins first, then the areas, the repeated titles and the heading sizes, because the
 * room left for cells depends on them. Bands then cuts the rows and the columns of each area
 * separately, and every pairing of a row band with a column band becomes one page. Lengths are
 * twips, and the printable size is divided by the scale so that rows and columns can be measured
 * unscaled.
 */
#include "platform/ui/sheetcontrol/print/Pagination.h"

#include <algorithm>
#include <cmath>

#include "platform/sheet/Workbook.h"
#include "platform/ui/print/PaperSizes.h"
#include "platform/ui/sheetcontrol/CellPainter.h"
#include "platform/ui/sheetcontrol/print/AreaText.h"

namespace ui {

namespace {

constexpr double kTwipsPerInch = 1440;

struct Band {
    int first;
    int last;
};

// Splits first..last into pages: a page ends before the item that would overflow `room(start)`
// and before every item that has a break in front of it. An item larger than a whole page gets a
// page of its own.
template <class Size, class Room>
std::vector<Band> Bands(int first, int last, Size&& size, Room&& room, const std::set<int>* breaks) {
    std::vector<Band> out;
    int start = first;
    double used = 0;
    for (int i = first; i <= last; ++i) {
        const double s = size(i);
        const bool forced = breaks && i > start && breaks->count(i);
        // The half twip absorbs rounding from the division by the scale. With a room of 100 and
        // sizes 40, 40 and 40, the third makes 120 and opens a new page. A hidden item has size 0
        // and cannot overflow, so it stays on the current page unless a break stands in front of
        // it.
        if (i > start && (forced || (s > 0 && used + s > room(start) + 0.5))) {
            out.push_back({start, i - 1});
            start = i;
            used = 0;
        }
        used += s;
    }
    // The last page is still open when the loop ends, so there is at least one band, even when
    // every item is hidden.
    out.push_back({start, last});
    return out;
}

int RowSize(const sheet::Workbook& book, int sheet, int r) {
    return book.Layout().IsRowVisible(r, sheet) ? book.Layout().RowHeight(r, sheet) : 0;
}

int ColSize(const sheet::Workbook& book, int sheet, int c) {
    return book.Layout().IsColumnVisible(c, sheet) ? book.Layout().ColWidthTwips(c, sheet) : 0;
}

// The area starts at row 1 and column 1 wherever the data begin. A first row of 0 stands for a
// sheet with nothing to print, which PlanPrint tests for.
sheet::Range UsedArea(const sheet::Workbook& book, int sheet) {
    int rows = book.LastDataRow(sheet), cols = book.LastDataColumn(sheet);
    for (const sheet::DrawingObject& o : book.SheetAt(sheet).objects)
        if (o.visible && o.printable) {
            rows = std::max(rows, o.row2);
            cols = std::max(cols, o.col2);
        }
    if (rows < 1 || cols < 1)
        return {0, 0, 0, 0};
    return {1, 1, rows, cols};
}

// Cuts an area back to the sheet's end but never before its own start: rows 5 to 1000 become 5 to
// 40 when the sheet ends at 40, and 5 to 5 when it ends at 3.
sheet::Range Clamp(const sheet::Range& r, const sheet::Workbook& book, int sheet) {
    return {r.row1, r.col1, std::min(r.row2, std::max(r.row1, book.MaxRow(sheet))),
            std::min(r.col2, std::max(r.col1, book.MaxCol(sheet)))};
}

} // namespace

int PrintPlan::ScalePercent() const {
    // Rounded, not truncated: 0.29 * 100 falls just below 29 in a double and would give 28.
    return int(std::lround(scale * 100));
}

QSizeF PaperSizeTwips(int paperCode, bool landscape) {
    auto size = PageSizeOfPaperCode(paperCode);
    if (!size)
        size = PageSizeOfPaperCode(PaperA4);
    const QSizeF pt = size->size(QPageSize::Point);
    // A point is 20 twips, so A4 at 595 by 842 points gives 11900 by 16840.
    QSizeF tw(pt.width() * 20, pt.height() * 20);
    if (landscape)
        tw.transpose();
    return tw;
}

QSizeF PrintableSizeTwips(const sheet::Workbook& book, int sheet) {
    const sheet::PageSetup& ps = book.Print().Page(sheet);
    const QSizeF paper = PaperSizeTwips(ps.paperSize, ps.landscape);
    const double w = paper.width() - (ps.leftMargin + ps.rightMargin) * kTwipsPerInch;
    const double h = paper.height() - (ps.topMargin + ps.bottomMargin) * kTwipsPerInch;
    if (w <= 0 || h <= 0)
        sheet::Fail(sheet::err::BadPageMargins);
    return {w, h};
}

PrintPlan PlanPrint(const sheet::Workbook& book, int sheetArg, std::optional<QSizeF> paperTwips) {
    const int sheet = sheetArg == 0 ? book.Sheet() : sheetArg;
    const sheet::PageSetup& ps = book.Print().Page(sheet);
    PrintPlan plan;
    // Paper passed in by the caller is taken as it is; the landscape setting does not turn it.
    plan.paper = paperTwips ? *paperTwips : PaperSizeTwips(ps.paperSize, ps.landscape);
    plan.printable = QRectF(ps.leftMargin * kTwipsPerInch, ps.topMargin * kTwipsPerInch,
                            plan.paper.width() - (ps.leftMargin + ps.rightMargin) * kTwipsPerInch,
                            plan.paper.height() - (ps.topMargin + ps.bottomMargin) * kTwipsPerInch);
    if (plan.printable.width() <= 0 || plan.printable.height() <= 0)
        sheet::Fail(sheet::err::BadPageMargins);

    if (!ps.printArea.isEmpty()) {
        auto refs = ParseAreaList(ps.printArea);
        if (!refs)
            sheet::Fail(sheet::err::InvalidPrintArea);
        for (const AreaRef& ref : *refs)
            plan.areas.push_back(Clamp(ref.range, book, sheet));
    } else {
        const sheet::Range used = UsedArea(book, sheet);
        if (used.row1 > 0)
            plan.areas.push_back(used);
    }
    if (!ps.printTitles.isEmpty()) {
        auto refs = ParseAreaList(ps.printTitles);
        if (!refs)
            sheet::Fail(sheet::err::InvalidPrintArea);
        // Only whole rows and whole columns count as titles, and a later entry of the same kind
        // replaces an earlier one.
        for (const AreaRef& ref : *refs) {
            if (ref.range.IsWholeRows()) {
                plan.titleRow1 = ref.range.row1;
                plan.titleRow2 = ref.range.row2;
            } else if (ref.range.IsWholeCols()) {
                plan.titleCol1 = ref.range.col1;
                plan.titleCol2 = ref.range.col2;
            }
        }
    }
    if (ps.printHeadings) {
        const CellPainter painter(book, sheet);
        plan.headingWidth = painter.RowHeadingWidth();
        plan.headingHeight = painter.ColHeadingHeight();
    }

    double titleHeight = 0, titleWidth = 0;
    // Without titles the first row is 0 and the loop does not run; hidden title rows add no
    // height.
    for (int r = plan.titleRow1; r >= 1 && r <= plan.titleRow2; ++r)
        titleHeight += RowSize(book, sheet, r);
    for (int c = plan.titleCol1; c >= 1 && c <= plan.titleCol2; ++c)
        titleWidth += ColSize(book, sheet, c);

    const auto& ws = book.SheetAt(sheet);
    auto rowSize = [&](int r) { return double(RowSize(book, sheet, r)); };
    auto colSize = [&](int c) { return double(ColSize(book, sheet, c)); };
    // Titles print in front of the pages that do not already start inside or above them.
    auto rowRoom = [&](double scale) {
        // At 50 % the page holds twice its printable height in sheet twips. Headings and titles
        // are scaled along with the cells, so they are subtracted after the division. The scale is
        // captured by value because it is a parameter that ends with the outer call.
        return [&, scale](int start) {
            const bool titles = plan.titleRow1 > 0 && start > plan.titleRow2;
            return plan.printable.height() / scale - plan.headingHeight - (titles ? titleHeight : 0);
        };
    };
    auto colRoom = [&](double scale) {
        return [&, scale](int start) {
            const bool titles = plan.titleCol1 > 0 && start > plan.titleCol2;
            return plan.printable.width() / scale - plan.headingWidth - (titles ? titleWidth : 0);
        };
    };
    auto split = [&](const sheet::Range& a, double scale, bool breaks, std::vector<Band>& rows,
                     std::vector<Band>& cols) {
        rows = Bands(a.row1, a.row2, rowSize, rowRoom(scale), breaks ? &ws.rowBreaks : nullptr);
        cols = Bands(a.col1, a.col2, colSize, colRoom(scale), breaks ? &ws.colBreaks : nullptr);
    };

    int percent = ps.scale;
    if (ps.fitToPage) {
        // Higher scales never need fewer pages, so the largest scale that fits is found by halving.
        auto fits = [&](int p) {
            // Each area is held to the asked count by itself; the pages of several areas are not
            // added up.
            for (const sheet::Range& a : plan.areas) {
                std::vector<Band> rows, cols;
                split(a, p / 100.0, false, rows, cols);
                if ((ps.fitWidth > 0 && int(cols.size()) > ps.fitWidth) ||
                    (ps.fitHeight > 0 && int(rows.size()) > ps.fitHeight))
                    return false;
            }
            return true;
        };
        int lo = 10, hi = std::max(10, ps.scale);
        if (fits(hi)) {
            lo = hi;
        } else {
            // lo is the scale to settle on and hi one known not to fit. If 70 is the largest that
            // fits under 100, the tries are 55, 77, 66, 71, 68, 69 and 70. The floor of 10 is used
            // untested, even if it needs more pages than asked.
            while (hi - lo > 1) {
                const int mid = (lo + hi) / 2;
                (fits(mid) ? lo : hi) = mid;
            }
        }
        percent = lo;
    }
    plan.scale = percent / 100.0;

    // Numbers run on from one area to the next.
    int number = ps.firstPageNumber;
    for (int i = 0; i < int(plan.areas.size()); ++i) {
        std::vector<Band> rows, cols;
        // Breaks must be ignored here exactly as in fits, or the pages could exceed the count the
        // scale was chosen for.
        split(plan.areas[i], plan.scale, !ps.fitToPage, rows, cols);
        auto add = [&](const Band& r, const Band& c) {
            PrintedPage page;
            page.area = i;
            page.cells = {r.first, c.first, r.last, c.last};
            // The same test as in rowRoom: titles may print only where their height was set aside.
            page.withTitleRows = plan.titleRow1 > 0 && r.first > plan.titleRow2;
            page.withTitleCols = plan.titleCol1 > 0 && c.first > plan.titleCol2;
            page.number = number++;
            plan.pages.push_back(page);
        };
        // With row bands R1, R2 and column bands C1, C2, this branch gives R1C1, R1C2, R2C1, R2C2;
        // the other gives R1C1, R2C1, R1C2, R2C2.
        if (ps.leftToRight) {
            for (const Band& r : rows)
                for (const Band& c : cols)
                    add(r, c);
        } else {
            for (const Band& c : cols)
                for (const Band& r : rows)
                    add(r, c);
        }
    }
    return plan;
}

} // namespace ui
