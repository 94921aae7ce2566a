// The outputs of the report window on a paginated report of 100 and 1,000 pages (53 rows a page):
// all pages printed to the PDF printer through the print dialog, against the same cells painted
// page by page on a QPdfWriter; page 900 drawn into the preview picture, against the same cells
// painted into a QImage of the same size; the export copy written as .xlsx, against a plain loop
// of the .xlsx library writing the same values and formats. The same three on "Minutes seulement"
// of 100 and 1,000 tasks (about 100 and 1,000 pages) as the report window lays and paginates it on
// a quotation of the tests' builder, a page near its end previewed, against the same baselines
// over that report's own cells: its shown rows and columns at their sizes, each cell's fill,
// borders, font and alignment.
#include "bench/support/MinutesReportBench.h"
#include "bench/support/PagedReport.h"
#include "bench/support/RatioReporter.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/print/Printer.h"
#include "reportgen/window/Preview.h"
#include "reportgen/window/ReportGen.h"

#include "tests/support/ProgramUnderTest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QRadioButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <map>
#include <memory>

namespace {

using benchsupport::PagedReport;
// Sheet rows and columns count from 1 here, so the loops run from 1 to kColumns inclusive; the
// .xlsx library counts from 0, hence the r - 1 and c - 1 in its calls.
constexpr int kColumns = PagedReport::kColumns;
// In twips, 20 to a point and 1440 to an inch, like the column widths; the .xlsx loop divides it
// by 20 because the library takes row heights in points.
constexpr int kRowHeight = PagedReport::kRowHeight;

// One directory for the whole run, made at the first call and removed with its files at exit. The
// iterations of a case write to the same file name again, so the files do not pile up.
QTemporaryDir& Dir() {
    static QTemporaryDir dir;
    return dir;
}

// main asks for both sizes before the first case runs. The cases read the report through this
// const reference, and a window gets its content from it by RestoreFrom.
const sheet::Workbook& Prototype(int pages) {
    return PagedReport::Of(pages);
}

// Puts a new window in the state of one whose report is already made and paginated. PageSep is the
// same two spaces that the baselines look for in column 1 to find the end of a page. LastLineMade
// is set far past the last row: 1,000 pages of 53 rows and a separator are 54,000 rows. justPrint
// is -1 for the printing cases and 0 for preview and export.
std::unique_ptr<ReportGen> Window(int pages, int justPrint) {
    auto g = std::make_unique<ReportGen>();
    g->PageSep = QStringLiteral("  ");
    g->Book[2]->SetNumSheets(4);
    g->Book[1]->RestoreFrom(Prototype(pages));
    g->LastLineMade = 10000000;
    g->Outputs().JustPrint = justPrint;
    return g;
}

// The window is built once, outside the timed loop. Each iteration makes its own Preview, so the
// time covers opening the preview, printing every page and destroying the preview.
void BM_PrintAllPages(benchmark::State& state) {
    const int pages = int(state.range(0));
    auto g = Window(pages, -1);
    ui::Printer& printer = ui::ThePrinter();
    printer.Select(ui::Printer::PdfPrinterName);
    for (auto _ : state) {
        printer.SetOutputFile(Dir().filePath(QStringLiteral("all.pdf")));
        // The print ends with the message that names its file.
        ui::TestScript::Answer(ui::vbOK);
        // main never enters Qt's event loop, so the case calls the timer's handler itself, and
        // only then the button's.
        Preview p(*g);
        p.Timer1_Timer();
        p.Command11_Click();
    }
    ui::TestScript::Reset();
    state.counters["pages"] = pages;
}
// The fixed iteration count becomes part of the case's name, for example
// BM_PrintAllPages/100/iterations:2. main looks the results up by that full name, so a change here
// must be made there too.
BENCHMARK(BM_PrintAllPages)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

// Each page's cells painted with QPainter: texts, the white fill, the side borders.
void PaintPageCells(QPainter& painter, const sheet::Workbook& book, int first, int last, double scale) {
    // The same painter serves every page of the PDF baseline, so the scale set for one page must
    // be undone before the next, or the factors would multiply.
    painter.save();
    // Everything below is laid out in twips. The scale turns them into device units: 1.0 on a PDF
    // of 1440 dots to the inch, 800 / 11906 on the preview-sized image.
    painter.scale(scale, scale);
    double y = 0;
    for (int r = first; r <= last; ++r) {
        double x = 0;
        for (int c = 1; c <= kColumns; ++c) {
            const double w = book.Layout().ColWidthTwips(c, 1);
            const QRectF cell(x, y, w, kRowHeight);
            painter.fillRect(cell, Qt::white);
            // Only column 2 has side borders, the same column that gets the framed format in the
            // .xlsx baseline.
            if (c == 2) {
                painter.drawLine(cell.topLeft(), cell.bottomLeft());
                painter.drawLine(cell.topRight(), cell.bottomRight());
            }
            // An empty cell still gets its fill and borders, and x still moves on; only the text
            // call is skipped. Columns from 4 on are aligned right.
            const QString text = book.TextSRC(1, r, c);
            if (!text.isEmpty())
                painter.drawText(cell, Qt::AlignVCenter | (c >= 4 ? Qt::AlignRight : Qt::AlignLeft), text);
            x += w;
        }
        y += kRowHeight;
    }
    painter.restore();
}

// The writer is made inside the loop, so that creating the file and finishing it are timed as they
// are for the print through the dialog.
void BM_BaselinePdfWriter(benchmark::State& state) {
    const int pages = int(state.range(0));
    const sheet::Workbook& book = Prototype(pages);
    for (auto _ : state) {
        QPdfWriter pdf(Dir().filePath(QStringLiteral("baseline.pdf")));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        // At 1440 dots to the inch one device unit is one twip, so row heights and column widths
        // can be painted as they are, with a scale of 1.0.
        pdf.setResolution(1440);
        // Declared after the writer, so it is destroyed first: the painter must end before its
        // device goes away. Both end within the iteration, so finishing the document counts in the
        // time.
        QPainter painter(&pdf);
        QFont font(QStringLiteral("Arial"));
        // 200 pixels at 1440 to the inch are 200 twips, or 10 points.
        font.setPixelSize(200);
        painter.setFont(font);
        const int last = book.LastUsedRow(1);
        int start = 1;
        for (int r = 1; r <= last; ++r) {
            // A page ends at its separator row or, for the last page, at the last used row. The
            // separator is painted with the page it closes: with 53 rows a page, rows 1 to 54 are
            // the first page and start becomes 55.
            if (book.TextSRC(1, r, 1) == QLatin1String("  ") || r == last) {
                // The writer opens with a page ready, so a new one is asked for only from the
                // second page on; otherwise the document would begin with a blank page.
                if (start > 1)
                    pdf.newPage();
                PaintPageCells(painter, book, start, r, 1.0);
                start = r + 1;
            }
        }
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_BaselinePdfWriter)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

// Window, preview and its first display are prepared outside the loop; only drawing the page is
// timed.
void BM_PreviewPage900(benchmark::State& state) {
    auto g = Window(1000, 0);
    Preview p(*g);
    // Sized before the timer's handler runs, and to the same 800 by 1130 pixels as the baseline's
    // image, so that both sides draw about as many pixels.
    p.Picture1->resize(800, 1130);
    p.Timer1_Timer();
    for (auto _ : state) {
        // Set again in each iteration, so that page 900 is asked for whatever the call leaves in
        // the variable.
        int32_t page = 900;
        p.DisplayPage(page, false);
        benchmark::DoNotOptimize(p.PagePicture().constBits());
    }
}
BENCHMARK(BM_PreviewPage900)->Unit(benchmark::kMillisecond);

void BM_BaselinePage900Image(benchmark::State& state) {
    const sheet::Workbook& book = Prototype(1000);
    // A page takes its 53 rows and one separator row, 54 in all. The 899 pages before page 900 end
    // at row 48,546, so first is 48,547 and last is 48,600, the separator included.
    const int first = 899 * (PagedReport::kRowsPerPage + 1) + 1, last = first + PagedReport::kRowsPerPage;
    for (auto _ : state) {
        QImage image(800, 1130, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QFont font(QStringLiteral("Arial"));
        // The size is in twips here too: the painter's scale brings 200 down to about 13 pixels.
        font.setPixelSize(200);
        painter.setFont(font);
        // 11906 twips are the width of an A4 page, 210 mm at 1440 to the inch, so the page's width
        // fills the 800 pixels of the image.
        PaintPageCells(painter, book, first, last, 800.0 / 11906.0);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_BaselinePage900Image)->Unit(benchmark::kMillisecond);

// Each iteration copies the report into Book[0], writes that book to the file and clears it again,
// so that the next copy starts from an empty book. The copy and the clearing are timed with the
// writing.
void BM_ExportXlsx(benchmark::State& state) {
    const int pages = int(state.range(0));
    auto g = Window(pages, 0);
    const QString file = Dir().filePath(QStringLiteral("export.xlsx"));
    for (auto _ : state) {
        g->Outputs().CopyToBookZero(false, false, false, false, false);
        g->Book[0]->WriteNative(file, sheet::FileType::SpreadsheetV5);
        g->Book[0]->ClearWorkbook();
    }
}
BENCHMARK(BM_ExportXlsx)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The workbook is created anew in each iteration because closing it ends its life; the sheet and
// the format belong to it and have to be made again as well.
void BM_BaselineXlsxLoop(benchmark::State& state) {
    const int pages = int(state.range(0));
    const sheet::Workbook& book = Prototype(pages);
    const QByteArray file = Dir().filePath(QStringLiteral("baseline.xlsx")).toUtf8();
    for (auto _ : state) {
        lxw_workbook* wb = workbook_new(file.constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        lxw_format* framed = workbook_add_format(wb);
        format_set_left(framed, LXW_BORDER_THIN);
        format_set_right(framed, LXW_BORDER_THIN);
        const int last = book.LastUsedRow(1);
        for (int r = 1; r <= last; ++r) {
            worksheet_set_row(ws, lxw_row_t(r - 1), kRowHeight / 20.0, nullptr);
            for (int c = 1; c <= kColumns; ++c) {
                lxw_format* f = c == 2 ? framed : nullptr;
                // A cell with a number is written as a number, any other as text. An empty cell is
                // not written at all.
                if (auto n = book.TryNumberSRC(1, r, c))
                    worksheet_write_number(ws, lxw_row_t(r - 1), lxw_col_t(c - 1), *n, f);
                else if (const QString t = book.TextSRC(1, r, c); !t.isEmpty())
                    worksheet_write_string(ws, lxw_row_t(r - 1), lxw_col_t(c - 1), t.toUtf8().constData(), f);
            }
        }
        // This is where the library assembles and writes the file, so it has to stay in the timed
        // loop. It also frees the workbook with its sheet and formats; none of their pointers may
        // be used afterwards.
        workbook_close(wb);
    }
}
BENCHMARK(BM_BaselineXlsxLoop)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

// ---- "Minutes seulement" ------------------------------------------------------------------------

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
// About 100 and 1,000 pages.
constexpr int kMinutesSmall = 100;
constexpr int kMinutesLarge = 1000;
// Built in main from *g_program, so it is made after it and must be closed and released before it.
std::unique_ptr<benchsupport::MinutesReports> g_minutes;

// The window with its report paginated to the end, as its outputs find it; nullptr (the case
// skipped) when it was not laid.
benchsupport::PaginatedMinutesReport* MinutesReport(benchmark::State& state, int tasks, int justPrint) {
    // Null is passed on to the caller, which must return at once without entering its timing loop.
    benchsupport::PaginatedMinutesReport* m = g_minutes->Of(tasks, state);
    if (!m)
        return nullptr;
    ReportGen& g = m->Window();
    // The cases of one size share a window, and some change its report. Restoring the paginated
    // copy gives each case the same start, whatever ran before it.
    g.Book[1]->RestoreFrom(*m->paginated);
    g.LastLineMade = 10000000;
    g.Outputs().JustPrint = justPrint;
    return m;
}

// A cell's colour (0x00BBGGRR) as Qt takes it.
QColor CellColor(const sheet::Color& c) {
    // Red is in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255.
    return QColor(c.value & 0xFF, (c.value >> 8) & 0xFF, (c.value >> 16) & 0xFF);
}

// The cells of rows first to last painted with QPainter from the report's own formats: each shown
// row at its height, each shown column at its width, the cell's fill (white without one), its
// borders, its text in its font and horizontal alignment, wrapped where the cell wraps.
void PaintReportCells(QPainter& painter, const sheet::Workbook& book, int first, int last, int lastColumn,
                      double scale) {
    // Building a font for each cell would weigh on the baseline, so each distinct font is made
    // once. The table lives for one call, that is, for one page.
    QHash<QString, QFont> fonts;
    painter.save();
    painter.scale(scale, scale);
    double y = 0;
    for (int r = first; r <= last; ++r) {
        // Skipped before y moves, so the rows below close up over a hidden row. Hidden columns are
        // skipped in the same way before x moves.
        if (book.Layout().RowHidden(r, 1))
            continue;
        const double h = book.Layout().RowHeight(r, 1);
        double x = 0;
        for (int c = 1; c <= lastColumn; ++c) {
            if (book.Layout().ColHidden(c, 1))
                continue;
            const double w = book.Layout().ColWidthTwips(c, 1);
            const QRectF cell(x, y, w, h);
            // Moved on here, not at the end of the loop, because the continue for an empty text
            // would skip it and the next cell would land on top of this one. The rectangle above
            // already holds the old x.
            x += w;
            const sheet::CellFormat& f = book.Formats().FormatSRC(1, r, c);
            painter.fillRect(cell, f.fill.pattern != 0 ? CellColor(f.fill.foreground) : QColor(Qt::white));
            // Style 0 means no border on that side; any other style draws one line in the border's
            // own colour. It changes the painter's pen, which is why the text sets its own pen
            // further down.
            const auto side = [&](int b, QPointF from, QPointF to) {
                if (f.borders[size_t(b)].style == 0)
                    return;
                painter.setPen(CellColor(f.borders[size_t(b)].color));
                painter.drawLine(from, to);
            };
            side(sheet::kLeft, cell.topLeft(), cell.bottomLeft());
            side(sheet::kRight, cell.topRight(), cell.bottomRight());
            side(sheet::kTop, cell.topLeft(), cell.topRight());
            side(sheet::kBottom, cell.bottomLeft(), cell.bottomRight());
            const QString text = book.TextSRC(1, r, c);
            if (text.isEmpty())
                continue;
            // Name, size and the two style marks, for example Arial/200b- for bold Arial of 10
            // points. The colour is left out because it goes into the pen, so cells that differ
            // only in colour share a font.
            const QString key = f.font.name + QLatin1Char('/') + QString::number(f.font.size20) +
                                (f.font.bold ? u'b' : u'-') + (f.font.italic ? u'i' : u'-');
            auto font = fonts.find(key);
            if (font == fonts.end()) {
                // An empty name or a size of 0 stands for the workbook's default. The lower bound
                // of 1 is there because Qt refuses a pixel size of 0 or less.
                QFont made(f.font.name.isEmpty() ? book.Formats().DefaultFontName() : f.font.name);
                // Twips: a point is 20 of them.
                made.setPixelSize(std::max(1, (f.font.size20 ? f.font.size20 : book.Formats().DefaultFontSize20())));
                made.setBold(f.font.bold);
                made.setItalic(f.font.italic);
                font = fonts.insert(key, made);
            }
            painter.setFont(*font);
            painter.setPen(CellColor(f.font.color));
            // 3 is centred and 4 is right; every other code is drawn left. The .xlsx baseline
            // reads the same two codes.
            const int horizontal = f.alignment.horizontal;
            const Qt::Alignment align =
                horizontal == 3 ? Qt::AlignHCenter : horizontal == 4 ? Qt::AlignRight : Qt::AlignLeft;
            painter.drawText(cell, int(Qt::AlignVCenter | align) | (f.alignment.wrap ? Qt::TextWordWrap : 0), text);
        }
        y += h;
    }
    painter.restore();
}

// The report's print scale, as its pagination fitted its shown width to the page.
double PrintScale(const sheet::Workbook& book) {
    // The stored scale is a percentage, held between 10 and 400: 75 gives 0.75, and a stored 0
    // gives 0.1, so the painter never gets a scale of zero.
    return std::clamp(book.Print().Page(1).scale, 10, 400) / 100.0;
}

// With ZX6_BENCH_PDF_DUMP=FILE, the last print of a case is kept as FILE.<case>-<tasks>.pdf, to
// compare page by page.
void KeepPrint(const QString& printed, const char* name, int tasks) {
    // Unset and empty are treated alike: nothing is kept.
    const QByteArray dump = qgetenv("ZX6_BENCH_PDF_DUMP");
    if (dump.isEmpty())
        return;
    // With FILE set to out, the full print of 1,000 tasks is kept as out.all-1000.pdf.
    const QString kept = QString::fromLocal8Bit(dump) + QStringLiteral(".%1-%2.pdf").arg(QLatin1String(name)).arg(tasks);
    // QFile::copy does not overwrite, so a file left by an earlier run has to go first or the old
    // print would stay.
    QFile::remove(kept);
    QFile::copy(printed, kept);
}

// Every page printed through the print dialog to the PDF printer.
void PrintEveryPage(ReportGen& window) {
    // The answer has to be in place before the click, because the closing message comes up while
    // the click's handler is still running.
    ui::TestScript::Answer(ui::vbOK);
    Preview p(window);
    p.Timer1_Timer();
    p.Command11_Click();
}

void BM_MinutesPrintAllPages(benchmark::State& state) {
    benchsupport::PaginatedMinutesReport* m = MinutesReport(state, int(state.range(0)), -1);
    if (!m)
        return;
    ui::Printer& printer = ui::ThePrinter();
    printer.Select(ui::Printer::PdfPrinterName);
    const QString file = Dir().filePath(QStringLiteral("minutes.pdf"));
    for (auto _ : state) {
        printer.SetOutputFile(file);
        PrintEveryPage(m->Window());
    }
    ui::TestScript::Reset();
    // Done after the loop, so the copying is not timed; the file then holds the print of the last
    // iteration.
    KeepPrint(file, "all", int(state.range(0)));
    state.counters["pages"] = m->pages;
}

// The same print from the report as the window's first display leaves it, its first screens
// paginated: the print paginates the rest first.
void BM_MinutesPrintFromFirstDisplay(benchmark::State& state) {
    benchsupport::PaginatedMinutesReport* m = MinutesReport(state, int(state.range(0)), -1);
    if (!m)
        return;
    ReportGen& g = m->Window();
    ui::Printer& printer = ui::ThePrinter();
    printer.Select(ui::Printer::PdfPrinterName);
    const QString file = Dir().filePath(QStringLiteral("minutes-first.pdf"));
    for (auto _ : state) {
        // Taking the page breaks out and placing the first ones again is preparation, so the clock
        // is stopped for it. It must be repeated in every iteration, because the print before it
        // has paginated the report to its end.
        state.PauseTiming();
        m->Unpaginate();
        g.Pages().PositionPageBreaks(true, 0, false, false);
        printer.SetOutputFile(file);
        state.ResumeTiming();
        PrintEveryPage(g);
    }
    ui::TestScript::Reset();
    KeepPrint(file, "first", int(state.range(0)));
    // Separators stand between pages, so there is one page more than separators. They are counted
    // after the loop, when the last print has placed them all.
    state.counters["pages"] = m->Separators() + 1;
}

void BM_MinutesBaselinePdfWriter(benchmark::State& state) {
    benchsupport::PaginatedMinutesReport* m = MinutesReport(state, int(state.range(0)), 0);
    if (!m)
        return;
    // The cells are read from the paginated copy, the same one the window was restored from; only
    // the last column comes from the window.
    const sheet::Workbook& book = *m->paginated;
    const int lastColumn = m->Window().LastColumn;
    // Applied on top of twips at 1440 to the inch, so the print scale is the only reduction on the
    // page.
    const double scale = PrintScale(book);
    for (auto _ : state) {
        QPdfWriter pdf(Dir().filePath(QStringLiteral("minutes-baseline.pdf")));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(1440);
        QPainter painter(&pdf);
        const int last = book.LastUsedRow(1);
        int start = 1;
        for (int r = 1; r <= last; ++r) {
            // The same split as in the plain baseline: a page closes at its separator row or at
            // the last used row.
            if (book.TextSRC(1, r, 1) == QLatin1String("  ") || r == last) {
                if (start > 1)
                    pdf.newPage();
                PaintReportCells(painter, book, start, r, lastColumn, scale);
                start = r + 1;
            }
        }
    }
    state.counters["pages"] = m->pages;
}

// The page near the end that the plain case's page 900 of 1,000 stands for.
int PageNearTheEnd(const benchsupport::PaginatedMinutesReport& m) {
    // Whole-number arithmetic: 1,003 pages give 902. A report of one page gives 0, which the lower
    // bound raises to page 1.
    return std::max(1, m.pages * 9 / 10);
}

// Only drawing the page is timed; opening the preview and sizing its picture come before the loop.
void BM_MinutesPreviewPageNearEnd(benchmark::State& state) {
    benchsupport::PaginatedMinutesReport* m = MinutesReport(state, kMinutesLarge, 0);
    if (!m)
        return;
    Preview p(m->Window());
    p.Picture1->resize(800, 1130);
    p.Timer1_Timer();
    for (auto _ : state) {
        int32_t page = PageNearTheEnd(*m);
        p.DisplayPage(page, false);
        benchmark::DoNotOptimize(p.PagePicture().constBits());
    }
    state.counters["page"] = PageNearTheEnd(*m);
}

void BM_MinutesBaselinePageImage(benchmark::State& state) {
    benchsupport::PaginatedMinutesReport* m = MinutesReport(state, kMinutesLarge, 0);
    if (!m)
        return;
    const sheet::Workbook& book = *m->paginated;
    // The pages here differ in their number of rows, so the bounds cannot be computed as for the
    // plain report. The separator rows are gathered before the loop, outside the timing.
    std::vector<int> separators;
    for (int r = 1; r <= book.LastUsedRow(1); ++r)
        if (book.TextSRC(1, r, 1) == QLatin1String("  "))
            separators.push_back(r);
    const int page = PageNearTheEnd(*m);
    // Page p starts after separator p - 1 and ends with separator p, at indexes p - 2 and p - 1 of
    // the list. Page 900 runs from separators[898] + 1 to separators[899]. Page 1 has no separator
    // before it, and the last page may have none after it, in which case it ends at the last used
    // row.
    const int first = page == 1 ? 1 : separators[size_t(page - 2)] + 1;
    const int last = size_t(page - 1) < separators.size() ? separators[size_t(page - 1)] : book.LastUsedRow(1);
    const int lastColumn = m->Window().LastColumn;
    // The report's print scale comes first, then the reduction of the A4 width from 11906 twips to
    // 800 pixels.
    const double scale = PrintScale(book) * 800.0 / 11906.0;
    for (auto _ : state) {
        QImage image(800, 1130, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        PaintReportCells(painter, book, first, last, lastColumn, scale);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_MinutesExportXlsx(benchmark::State& state) {
    benchsupport::PaginatedMinutesReport* m = MinutesReport(state, int(state.range(0)), 0);
    if (!m)
        return;
    // The window's own Book[0] takes the export copy, and each iteration clears it before the next
    // copy.
    ReportGen& g = m->Window();
    const QString file = Dir().filePath(QStringLiteral("minutes.xlsx"));
    for (auto _ : state) {
        g.Outputs().CopyToBookZero(false, false, false, false, false);
        g.Book[0]->WriteNative(file, sheet::FileType::SpreadsheetV5);
        g.Book[0]->ClearWorkbook();
    }
}

// The report's values written with their formats by a plain loop of the .xlsx library: one
// library format per distinct cell format (font, fill, borders, alignment, wrap, number format),
// each row's height (hidden rows hidden), each column's width.
void BM_MinutesBaselineXlsxLoop(benchmark::State& state) {
    benchsupport::PaginatedMinutesReport* m = MinutesReport(state, int(state.range(0)), 0);
    if (!m)
        return;
    const sheet::Workbook& book = *m->paginated;
    const int lastColumn = m->Window().LastColumn;
    const QByteArray file = Dir().filePath(QStringLiteral("minutes-baseline.xlsx")).toUtf8();
    // Swaps the outer bytes, because the library wants red in the highest of the three: 0x0000FF,
    // red here, becomes 0xFF0000.
    const auto rgb = [](const sheet::Color& c) {
        return lxw_color_t((c.value & 0xFF) << 16 | (c.value & 0xFF00) | ((c.value >> 16) & 0xFF));
    };
    for (auto _ : state) {
        lxw_workbook* wb = workbook_new(file.constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        // The stored pointers belong to this iteration's workbook and die when it is closed, so
        // the table must not outlive the iteration.
        QHash<sheet::CellFormat, lxw_format*> formats;
        // Looks the cell format up and builds its library format at the first meeting only. The
        // row and column serve only to fetch the number format's text, which is asked for by cell.
        const auto formatOf = [&](const sheet::CellFormat& f, int r, int c) {
            auto it = formats.find(f);
            if (it != formats.end())
                return *it;
            lxw_format* x = workbook_add_format(wb);
            if (!f.font.name.isEmpty())
                format_set_font_name(x, f.font.name.toUtf8().constData());
            // Sizes are kept in twentieths of a point: 200 gives 10.0. A size of 0 leaves the
            // library's default.
            if (f.font.size20)
                format_set_font_size(x, f.font.size20 / 20.0);
            if (f.font.bold)
                format_set_bold(x);
            if (f.font.italic)
                format_set_italic(x);
            format_set_font_color(x, rgb(f.font.color));
            if (f.fill.pattern != 0) {
                // For a solid pattern with no foreground colour set, the library uses the
                // background colour as the fill.
                format_set_pattern(x, LXW_PATTERN_SOLID);
                format_set_bg_color(x, rgb(f.fill.foreground));
            }
            if (f.borders[sheet::kLeft].style)
                format_set_left(x, LXW_BORDER_THIN);
            if (f.borders[sheet::kRight].style)
                format_set_right(x, LXW_BORDER_THIN);
            if (f.borders[sheet::kTop].style)
                format_set_top(x, LXW_BORDER_THIN);
            if (f.borders[sheet::kBottom].style)
                format_set_bottom(x, LXW_BORDER_THIN);
            if (f.alignment.horizontal == 3)
                format_set_align(x, LXW_ALIGN_CENTER);
            else if (f.alignment.horizontal == 4)
                format_set_align(x, LXW_ALIGN_RIGHT);
            if (f.alignment.wrap)
                format_set_text_wrap(x);
            if (f.numberFormat != 0)
                format_set_num_format(x, book.Formats().NumberFormatSRC(1, r, c).toUtf8().constData());
            formats.insert(f, x);
            return x;
        };
        for (int c = 1; c <= lastColumn; ++c) {
            lxw_row_col_options hidden{};
            // A hidden column is written and flagged, not left out as in the painted baseline, so
            // that the cells keep their column numbers. Rows are treated the same way.
            hidden.hidden = book.Layout().ColHidden(c, 1);
            worksheet_set_column_opt(ws, lxw_col_t(c - 1), lxw_col_t(c - 1), book.Layout().ColWidthTwips(c, 1) / 120.0,
                                     nullptr, &hidden);
        }
        const int last = book.LastUsedRow(1);
        for (int r = 1; r <= last; ++r) {
            lxw_row_col_options hidden{};
            hidden.hidden = book.Layout().RowHidden(r, 1);
            worksheet_set_row_opt(ws, lxw_row_t(r - 1), book.Layout().RowHeight(r, 1) / 20.0, nullptr, &hidden);
            for (int c = 1; c <= lastColumn; ++c) {
                const sheet::CellFormat& f = book.Formats().FormatSRC(1, r, c);
                // A cell with the default format gets no library format. If it is empty as well,
                // it is not written; an empty cell with a format is written as a blank, so that
                // its fill and borders show.
                const bool plain = f == sheet::CellFormat{};
                if (auto n = book.TryNumberSRC(1, r, c))
                    worksheet_write_number(ws, lxw_row_t(r - 1), lxw_col_t(c - 1), *n, plain ? nullptr : formatOf(f, r, c));
                else if (const QString t = book.TextSRC(1, r, c); !t.isEmpty())
                    worksheet_write_string(ws, lxw_row_t(r - 1), lxw_col_t(c - 1), t.toUtf8().constData(),
                                           plain ? nullptr : formatOf(f, r, c));
                else if (!plain)
                    worksheet_write_blank(ws, lxw_row_t(r - 1), lxw_col_t(c - 1), formatOf(f, r, c));
            }
        }
        // Writes the file and frees the workbook with every format in the table, so nothing may
        // use the table after this.
        workbook_close(wb);
    }
}

// The cases of one size one after the other, each on the report window of its size.
BENCHMARK(BM_MinutesPrintAllPages)->Arg(kMinutesSmall)->Unit(benchmark::kMillisecond)->Iterations(2);
// The library runs the cases in the order they are registered, so each case is followed directly
// by the baseline it is measured against.
BENCHMARK(BM_MinutesBaselinePdfWriter)->Arg(kMinutesSmall)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MinutesExportXlsx)->Arg(kMinutesSmall)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MinutesBaselineXlsxLoop)->Arg(kMinutesSmall)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MinutesPrintAllPages)->Arg(kMinutesLarge)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MinutesBaselinePdfWriter)->Arg(kMinutesLarge)->Unit(benchmark::kMillisecond)->Iterations(2);
// Without an argument or a fixed iteration count the name gets no suffix, and the library chooses
// the number of iterations.
BENCHMARK(BM_MinutesPreviewPageNearEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinutesBaselinePageImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinutesExportXlsx)->Arg(kMinutesLarge)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MinutesBaselineXlsxLoop)->Arg(kMinutesLarge)->Unit(benchmark::kMillisecond)->Iterations(2);
// Last, after the pairs it is not compared with: its pagination leaves the heap otherwise, and the
// cases after it would run in that heap.
BENCHMARK(BM_MinutesPrintFromFirstDisplay)->Arg(kMinutesLarge)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MinutesPrintFromFirstDisplay)->Arg(kMinutesSmall)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    // Set before the application object is built, because Qt picks its platform plugin there. The
    // windows then need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No box of the windows waits for a user.
    ui::TestScript::Install();
    g_program = std::make_unique<testsupport::ProgramUnderTest>();
    // Both sizes are asked for ahead of the benchmarks, so that no case is the first to need its
    // report.
    Prototype(100);
    Prototype(1000);
    g_minutes = std::make_unique<benchsupport::MinutesReports>(
        *g_program, std::initializer_list<int>{kMinutesSmall, kMinutesLarge}, true);
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered ones exactly, with argument and iteration suffix. Some
    // ratios set a case against its baseline; others set 1,000 pages against 100, where a cost
    // that grows in step with the pages comes out near 10.
    reporter.PrintRatio("BM_PrintAllPages/1000/iterations:2", "BM_BaselinePdfWriter/1000/iterations:2");
    reporter.PrintRatio("BM_PrintAllPages/100/iterations:2", "BM_BaselinePdfWriter/100/iterations:2");
    reporter.PrintRatio("BM_PrintAllPages/1000/iterations:2", "BM_PrintAllPages/100/iterations:2");
    reporter.PrintRatio("BM_PreviewPage900", "BM_BaselinePage900Image");
    reporter.PrintRatio("BM_ExportXlsx/1000/iterations:2", "BM_BaselineXlsxLoop/1000/iterations:2");
    reporter.PrintRatio("BM_ExportXlsx/1000/iterations:2", "BM_ExportXlsx/100/iterations:2");
    // Builds the full case name, for example BM_MinutesExportXlsx/1000/iterations:2.
    const auto minutes = [](const char* name, int tasks) {
        return std::string(name) + "/" + std::to_string(tasks) + "/iterations:2";
    };
    reporter.PrintRatio(minutes("BM_MinutesPrintAllPages", kMinutesLarge), minutes("BM_MinutesBaselinePdfWriter", kMinutesLarge));
    reporter.PrintRatio(minutes("BM_MinutesPrintAllPages", kMinutesSmall), minutes("BM_MinutesBaselinePdfWriter", kMinutesSmall));
    reporter.PrintRatio(minutes("BM_MinutesPrintAllPages", kMinutesLarge), minutes("BM_MinutesPrintAllPages", kMinutesSmall));
    reporter.PrintRatio(minutes("BM_MinutesPrintFromFirstDisplay", kMinutesLarge), minutes("BM_MinutesPrintAllPages", kMinutesLarge));
    reporter.PrintRatio(minutes("BM_MinutesPrintFromFirstDisplay", kMinutesLarge), minutes("BM_MinutesPrintFromFirstDisplay", kMinutesSmall));
    reporter.PrintRatio("BM_MinutesPreviewPageNearEnd", "BM_MinutesBaselinePageImage");
    reporter.PrintRatio(minutes("BM_MinutesExportXlsx", kMinutesLarge), minutes("BM_MinutesBaselineXlsxLoop", kMinutesLarge));
    reporter.PrintRatio(minutes("BM_MinutesExportXlsx", kMinutesLarge), minutes("BM_MinutesExportXlsx", kMinutesSmall));
    // Released by hand and in this order: the reports before the program they were built on, and
    // both while the application object still exists. Left to the globals' own destruction, they
    // would go after main has returned and the application is gone.
    g_minutes->Close();
    g_minutes.reset();
    g_program.reset();
    return 0;
}
