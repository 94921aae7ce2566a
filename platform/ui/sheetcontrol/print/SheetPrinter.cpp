/*
 * Draws the pages of a sheet's print plan and sends them to a printer, a PDF file, a preview or a
 * rectangle of the caller's painter. A SheetPrinter makes its plan once, on construction, and each
 * of these routes ends in PaintPage, which works in twips from the paper's corner; the others
 * prepare the painter and choose the pages. The print and preview functions at the end build a
 * SheetPrinter for one command. It refers to the workbook, which must outlive it, and a changed
 * page setup needs a new one because the plan is not remade.
 */
#include "platform/ui/sheetcontrol/print/SheetPrinter.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

#include "platform/sheet/Workbook.h"
#include "platform/ui/Modal.h"
#include "platform/ui/print/PaperSizes.h"
#include "platform/ui/print/PreviewWindow.h"
#include "platform/ui/print/PrintSetup.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/sheetcontrol/CellPainter.h"
#include "platform/ui/sheetcontrol/objects/ObjectPainter.h"
#include "platform/ui/sheetcontrol/print/HeaderFooter.h"

namespace ui {

namespace {

constexpr double kTwipsPerInch = 1440;

void Shift(std::vector<CellBand>& bands, int by) {
    for (CellBand& b : bands)
        b.start += by;
}

// The end of the last band measured from 0, so after a Shift it includes the distance moved.
int Extent(const std::vector<CellBand>& bands) {
    return bands.empty() ? 0 : bands.back().start + bands.back().size;
}

} // namespace

SheetPrinter::SheetPrinter(const sheet::Workbook& book, int sheet)
    : book_(book), sheet_(sheet == 0 ? book.Sheet() : sheet), plan_(PlanPrint(book, sheet_)) {}

void SheetPrinter::PaintPage(QPainter& painter, int index) const {
    if (index < 0 || index >= PageCount())
        sheet::Fail(sheet::err::InvalidArgument);
    const PrintedPage& page = plan_.pages[size_t(index)];
    const sheet::PageSetup& ps = book_.Print().Page(sheet_);
    const CellPainter cells(book_, sheet_);

    // Titles first, then the body, one after the other as the reader sees them.
    CellLayout layout;
    if (page.withTitleRows)
        layout.rows = cells.RowBands(plan_.titleRow1, plan_.titleRow2);
    std::vector<CellBand> bodyRows = cells.RowBands(page.cells.row1, page.cells.row2);
    const int titleHeight = Extent(layout.rows);
    // With titles 600 twips high, a body band at 0 moves to 600. The columns are joined the same
    // way.
    Shift(bodyRows, titleHeight);
    layout.rows.insert(layout.rows.end(), bodyRows.begin(), bodyRows.end());
    if (page.withTitleCols)
        layout.cols = cells.ColBands(plan_.titleCol1, plan_.titleCol2);
    std::vector<CellBand> bodyCols = cells.ColBands(page.cells.col1, page.cells.col2);
    const int titleWidth = Extent(layout.cols);
    Shift(bodyCols, titleWidth);
    layout.cols.insert(layout.cols.end(), bodyCols.begin(), bodyCols.end());
    layout.headingWidth = plan_.headingWidth;
    layout.headingHeight = plan_.headingHeight;

    CellPaintOptions options;
    options.gridLines = ps.printGridLines;
    options.rowHeadings = ps.printHeadings;
    options.colHeadings = ps.printHeadings;
    options.blackAndWhite = ps.blackAndWhite;
    options.background = Qt::white;

    const double s = plan_.scale;
    QPointF origin = plan_.printable.topLeft();
    // A layout 10000 wide at scale 0.5 takes 5000 of a printable 9000, so it moves right by 2000.
    // One that is too large stays at the margin, where the clip cuts its far side.
    if (ps.centerHorizontally)
        origin.rx() += std::max(0.0, (plan_.printable.width() - layout.Width() * s) / 2);
    if (ps.centerVertically)
        origin.ry() += std::max(0.0, (plan_.printable.height() - layout.Height() * s) / 2);

    painter.save();
    // The clip is set before the translation and scaling because it is given in paper twips.
    // Intersecting keeps any clip the caller has set.
    painter.setClipRect(plan_.printable, Qt::IntersectClip);
    painter.translate(origin);
    painter.scale(s, s);
    // The painter already carries the plan's scale, so cells and objects are drawn at 1.
    cells.Paint(painter, layout, QPointF(0, 0), 1.0, options);

    ObjectViewport vp;
    vp.firstRow = page.cells.row1;
    vp.firstCol = page.cells.col1;
    // Objects belong to the body alone: they start past the headings and titles and are clipped to
    // the body's size. The extents of the shifted bands include the titles, hence the subtraction;
    // an empty body gives an empty clip and no objects.
    vp.origin = QPointF(layout.headingWidth + titleWidth, layout.headingHeight + titleHeight);
    vp.unitsPerTwip = 1.0;
    vp.clip = QRectF(vp.origin, QSizeF(Extent(bodyCols) - titleWidth, Extent(bodyRows) - titleHeight));
    vp.printing = true;
    vp.blackAndWhite = ps.blackAndWhite;
    if (!vp.clip.isEmpty())
        PaintObjects(painter, book_, sheet_, vp);
    // Header and footer lie in the margins, outside the clip, and do not shrink with the sheet, so
    // both settings must be gone first.
    painter.restore();

    PageFields fields;
    fields.page = page.number;
    // The total is the number of the last page: five pages starting at 3 are numbered 3 to 7, and
    // the total reads 7.
    fields.pages = PageCount() + ps.firstPageNumber - 1;
    fields.now = now_;
    fields.fileName = fileName_;
    const double width = plan_.paper.width();
    // The band runs from the header margin down to the top of the printable area. With a header
    // margin of 0.5 inch and a top margin of 1 inch it is 720 twips high; a header margin beyond
    // the top margin leaves height 0.
    const QRectF header(ps.leftMargin * kTwipsPerInch, ps.headerMargin * kTwipsPerInch,
                        width - (ps.leftMargin + ps.rightMargin) * kTwipsPerInch,
                        std::max(0.0, plan_.printable.top() - ps.headerMargin * kTwipsPerInch));
    const double footerBottom = plan_.paper.height() - ps.footerMargin * kTwipsPerInch;
    const QRectF footer(header.left(), plan_.printable.bottom(), header.width(),
                        std::max(0.0, footerBottom - plan_.printable.bottom()));
    PaintHeaderFooter(painter, LayoutHeaderFooter(ps.header, fields, book_.Formats().DefaultFontName()),
                      header, false, ps.blackAndWhite);
    PaintHeaderFooter(painter, LayoutHeaderFooter(ps.footer, fields, book_.Formats().DefaultFontName()),
                      footer, true, ps.blackAndWhite);
}

void SheetPrinter::RenderPage(QPainter& painter, int index, const QRectF& target) const {
    if (target.width() <= 0 || target.height() <= 0)
        sheet::Fail(sheet::err::InvalidArgument);
    // One factor for both directions keeps the proportions. Paper of 10000 by 20000 in a 600 by
    // 400 target gives 0.02, so the page is 200 by 400 and starts 200 from the left.
    const double f = std::min(target.width() / plan_.paper.width(), target.height() / plan_.paper.height());
    const QSizeF size = plan_.paper * f;
    painter.save();
    painter.translate(target.left() + (target.width() - size.width()) / 2,
                      target.top() + (target.height() - size.height()) / 2);
    painter.scale(f, f);
    // PaintPage does not fill the margins, so the whole sheet of paper is whitened first.
    painter.fillRect(QRectF(QPointF(0, 0), plan_.paper), Qt::white);
    PaintPage(painter, index);
    painter.restore();
}

int SheetPrinter::Print(Printer& printer, int fromPage, int toPage) const {
    const int count = PageCount();
    // Of five pages, 4 to 9 becomes 4 to 5. An empty range returns before the printer is touched.
    const int from = std::max(1, fromPage), to = toPage <= 0 ? count : std::min(toPage, count);
    if (from > to)
        return 0;
    const sheet::PageSetup& ps = book_.Print().Page(sheet_);
    // Paper and orientation come before the first use of the painter, and before paintRect is
    // read, since that rectangle depends on them.
    printer.SetPaperSize(ps.paperSize);
    printer.SetOrientation(ps.landscape ? vbPRORLandscape : vbPRORPortrait);
    if (ps.blackAndWhite)
        printer.SetColorMode(vbPRCMMonochrome);
    // The printer's painter starts at the printable corner of a real printer's paper; our pages
    // are laid out from the paper's own corner.
    const QRectF paint = printer.Device().pageLayout().paintRect(QPageLayout::Point);
    // Points to twips: a printable corner 12 points in moves the page back by 240.
    const QPointF offset = paint.topLeft() * 20;
    try {
        for (int p = from; p <= to; ++p) {
            if (p > from)
                printer.NewPage();
            QPainter& painter = printer.Painter();
            // Saved and restored for each page so that the offset does not add up.
            painter.save();
            painter.translate(-offset);
            PaintPage(painter, p - 1);
            painter.restore();
        }
        printer.EndDoc();
    } catch (...) {
        // An unfinished document is dropped, and the error still reaches the caller.
        if (printer.DocumentOpen())
            printer.KillDoc();
        throw;
    }
    return to - from + 1;
}

int SheetPrinter::PrintToPdf(const QString& nativePath, int fromPage, int toPage) const {
    // A printer of its own leaves the caller's printer and its settings alone.
    Printer pdf;
    pdf.Select(Printer::PdfPrinterName);
    pdf.SetOutputFile(nativePath);
    return Print(pdf, fromPage, toPage);
}

bool PrintSheetWithDialog(const sheet::Workbook& book, int sheet, Printer& printer, const QString& fileName) {
    SheetPrinter sp(book, sheet);
    sp.SetFileName(fileName);
    PrintRequest request;
    request.minPage = 1;
    // An empty sheet has no pages, but the dialog still gets a valid range of 1 to 1. Print then
    // draws nothing, and the result is still true.
    request.maxPage = std::max(1, sp.PageCount());
    request.flags = printflags::NoSelection;
    if (!AskPrint(printer, request))
        return false;
    // Print applies the sheet's own paper and orientation again, whatever the dialog left on the
    // printer.
    if (request.flags & printflags::PageNums)
        sp.Print(printer, request.fromPage, request.toPage);
    else
        sp.Print(printer);
    return true;
}

int PrintSheet(const sheet::Workbook& book, int sheet, Printer& printer, const QString& fileName) {
    SheetPrinter sp(book, sheet);
    sp.SetFileName(fileName);
    return sp.Print(printer);
}

bool PrinterSetupForSheet(sheet::Workbook& book, int sheet, Printer& printer) {
    sheet::PageSetup ps = book.Print().Page(sheet);
    printer.SetPaperSize(ps.paperSize);
    printer.SetOrientation(ps.landscape ? vbPRORLandscape : vbPRORPortrait);
    if (!AskPrinterSetup(printer))
        return false;
    ps.paperSize = printer.PaperSize();
    ps.landscape = printer.Orientation() == vbPRORLandscape;
    // Confirming the dialog without a change must not mark the workbook as modified.
    if (!(ps == book.Print().Page(sheet))) {
        book.Print().SetPageSetup(ps, sheet);
        book.SetModified(true);
    }
    return true;
}

void ShowPrintPreview(const sheet::Workbook& book, int sheet, QWidget* parent, const QString& fileName) {
    // Shared ownership lets the drawing callback keep the SheetPrinter alive for as long as the
    // window holds it.
    auto printer = std::make_shared<SheetPrinter>(book, sheet);
    printer->SetFileName(fileName);
    const sheet::PageSetup& ps = book.Print().Page(sheet);
    PreviewWindow window(
        [printer](QPainter& painter, const std::function<void()>& newPage) {
            for (int i = 0; i < printer->PageCount(); ++i) {
                if (i > 0)
                    newPage();
                printer->PaintPage(painter, i);
            }
        },
        QStringLiteral("Aperçu avant impression"), ps.paperSize,
        ps.landscape ? vbPRORLandscape : vbPRORPortrait, parent);
    window.setObjectName(QStringLiteral("SheetPreview"));
    ShowModal(window);
}

} // namespace ui
