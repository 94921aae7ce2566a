// The printouts of the quotation window on a quotation of 2,000 tasks and 100,000 build-up lines,
// on the PDF printer, each against a baseline in the same run:
// - the price breakdown of every task, against a plain loop reading the same lines with raw SQLite
//   and drawing the same texts and rules with QPainter on the same printer;
// - the bill printed in its condensed layout, against the workbook engine printing the same area
//   with the settings already in place;
// - the values written before a report runs (the print marks of every line and the paths of the
//   tasks), against raw SQLite UPDATE statements writing the same values in one transaction.
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/db/Database.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/print/PrintSetup.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/sheetcontrol/print/SheetPrinter.h"
#include "printing/FramePrint.h"
#include "printing/PriceBreakdown.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/shell/Poste.h"
#include "tests/support/QuotationBuilder.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

// 25 chapters of 79 tasks make 1,975 tasks; the 25 chapter rows bring the count to 2,000.
constexpr int kChapters = 25;
constexpr int kTasksPerChapter = 79;
constexpr int kLines = 100000;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
// Not owned here: Open sets it from the quotation it opens, and the closing step of main only
// clears the pointer.
Poste* g_window = nullptr;
QByteArray g_workingCopy;
// A copy of the working copy, which the window holds for itself: the baseline's writes go there.
QByteArray g_copy;
std::unique_ptr<QTemporaryDir> g_pdf;
std::unique_ptr<FramePrint> g_dialog;
// The path each task's report value receives, as the dialog computes it.
std::vector<std::pair<QByteArray, QByteArray>> g_paths;

// The counter runs on across all the benchmarks, so each print gets a file of its own (out1.pdf,
// out2.pdf and so on). Needs g_pdf, which Open creates.
QString NextPdf() {
    static int n = 0;
    return g_pdf->filePath(QStringLiteral("out%1.pdf").arg(++n));
}

void AnswerPdfPrinter() {
    ui::PrinterChoice choice;
    choice.printerName = ui::Printer::PdfPrinterName;
    ui::TestScript::AnswerValue(choice.ToVariant());
}

// Prepares what all the benchmarks share, and gives false when the quotation does not open or its
// file cannot be copied. The order counts: the temporary folder comes before the copy placed in
// it, and the window before the dialog built on it.
bool Open() {
    testsupport::QuotationShape shape;
    shape.chapters = kChapters;
    shape.tasksPerChapter = kTasksPerChapter;
    shape.lines = kLines;
    g_window = benchsupport::OpenBuiltQuotation(*g_program, QStringLiteral("Impression.DEV"),
                                                 testsupport::RealisticPricedContent(shape));
    if (!g_window)
        return false;
    g_workingCopy = benchsupport::WorkingCopyFileName();
    g_pdf = std::make_unique<QTemporaryDir>();
    ui::Printer::SetPdfIsDefault(true);
    ui::ThePrinter().Select(ui::Printer::PdfPrinterName);
    PriceBreakdown::WriteSettingsFile(PriceBreakdown::SettingsPath(),
                                      PriceBreakdown::SettingsLines({}, {45, 10, 5, 7}, false, false));
    QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
    // The raw SQL baseline multiplies by the same 1.2 and 1.5, written out in its loop: change
    // them in both places.
    slot.SupplyCoefficients.fill(1.2);
    slot.LabourCoefficients.fill(1.5);
    // The breakdown refuses a task with a forced line: the quotation printed has none.
    g_window->State().MinuteObjectDatabase->Execute(QStringLiteral("UPDATE Minute SET FreeDouble2 = 0"));
    g_window->GlobalPVIsWrong = false;
    g_window->State().RedispatchPV = false;
    g_window->MenuStrip(QStringLiteral("A"));
    g_dialog = std::make_unique<FramePrint>(g_window);
    g_copy = QFile::encodeName(g_pdf->filePath(QStringLiteral("copie.dev")));
    if (!QFile::copy(QFile::decodeName(g_workingCopy), QFile::decodeName(g_copy)))
        return false;
    // The paths the report values give, for the baseline to write the same.
    const db::RecordsetPtr r = g_window->State().WPRObject->OpenRecordset(
        QStringLiteral("SELECT WPRIndex, WPRPosOnScreen FROM WordProc ORDER BY WPRPosOnScreen"), db::dbOpenSnapshot);
    for (; !r->EOF_(); r->MoveNext()) {
        const int position = r->Fields(1).Value().toInt();
        // Only leaf tasks have a path to write; the other rows of the table are passed over.
        if (!static_cast<FramePrintLink&>(*g_window).TaskIsLeaf(position))
            continue;
        QString path = ForMainOnly::GetTaskPathText(int16_t(position)).trimmed();
        // 5 + 3 + 22 characters make 30 at most. A path of 40 keeps its first 5 and its last 22
        // around the dots and loses the 13 between; one of exactly 30 stays whole.
        if (path.size() > 30)
            path = path.left(5) + QStringLiteral("...") + path.right(22);
        g_paths.emplace_back(r->Fields(0).Value().toString().toUtf8(), path.toUtf8());
    }
    r->Close();
    return true;
}

// --- The breakdown of every task.
void BM_BreakdownAllTasks(benchmark::State& state) {
    int pages = 0;
    for (auto _ : state) {
        // The output file and both answers are given again for each pass, before the print that
        // uses them.
        ui::ThePrinter().SetOutputFile(NextPdf());
        AnswerPdfPrinter();
        ui::TestScript::Answer(ui::vbYes);
        g_dialog->SendToPrinter = true;
        g_dialog->PrintPriceBreakdown();
        pages = g_dialog->CurPage;
    }
    state.counters["pages"] = pages;
    // 25 * 79 / 2 gives 987 in whole numbers. A print that stopped early would look fast, so below
    // that count the run is reported as an error instead of a time.
    if (pages < kChapters * kTasksPerChapter / 2)
        state.SkipWithError("the breakdown printed too few pages");
}

void BM_BaselineBreakdownRawSql(benchmark::State& state) {
    int pages = 0;
    const QFont text(QStringLiteral("Arial"));
    // The connection and its statements held open outside the timed loop, as the window holds its own.
    const benchsupport::RawQuery tasks(g_workingCopy,
                                       "SELECT WPRIndex, WPRLabel, WPRUnit, WPRInternalQuantity FROM WordProc "
                                       "ORDER BY WPRPosOnScreen");
    // The loop reads these columns by position (1 the description, 4 and 5 the two amounts), so a
    // change in their order must be followed there.
    const benchsupport::RawQuery lines(
        g_workingCopy, "SELECT LineNumber, Description, Unit, Quantity, TotalSupply, TotalAmountForTime, "
                       "SupplyKind, TimeKind, FreeField FROM Minute WHERE TaskIndex = ? AND LineNumber > 0 AND "
                       "LineNumber < 10000 ORDER BY LineNumber");
    if (benchsupport::SkippedFor(tasks, state) || benchsupport::SkippedFor(lines, state))
        return;
    for (auto _ : state) {
        ui::Printer& printer = ui::ThePrinter();
        printer.SetOutputFile(NextPdf());
        printer.SetOrientation(ui::vbPRORLandscape);
        QPainter& p = printer.Painter();
        // Measured on the printer's device, so that the widths of the white boxes are in its units
        // and not the screen's.
        const QFontMetricsF metrics(text, &printer.Device());
        // Texts over a white box, as the breakdown prints them.
        const auto draw = [&](const QPointF& at, const QString& s) {
            p.fillRect(QRectF(at, QSizeF(metrics.horizontalAdvance(s), metrics.height())), Qt::white);
            // drawText places a text by its baseline; adding the ascent makes the given point the
            // top left corner of both the box and the text.
            p.drawText(at + QPointF(0, metrics.ascent()), s);
        };
        pages = 0;
        bool first = true;
        const auto page = [&] {
            // The document starts on its first page, so a page is asked for only from the second
            // on.
            if (!first)
                printer.NewPage();
            first = false;
            ++pages;
            for (int r = 0; r < 19; ++r)
                p.fillRect(QRectF(r * 700, 1000 + r * 10, 20, 9000), Qt::black);
            // Set before any text of the page is drawn, and the same font as the metrics, or the
            // boxes would not fit the texts.
            p.setFont(text);
            // Fifty heading texts staggered over six heights, from 1200 to 2050, above the first
            // line of the table at 2400.
            for (int t = 0; t < 50; ++t)
                draw(QPointF(200 + t * 280, 1200 + (t % 6) * 170), QStringLiteral("Salaires et"));
        };
        sqlite3_stmt* ts = tasks.Statement();
        sqlite3_stmt* ls = lines.Statement();
        sqlite3_reset(ts);
        while (sqlite3_step(ts) == SQLITE_ROW) {
            // SQLite refuses a new binding on a statement that has been stepped and not reset:
            // without this the task index would not change from one task to the next. The binding
            // then takes its own copy of the index, independent of the row it was read from.
            sqlite3_reset(ls);
            sqlite3_bind_text(ls, 1, reinterpret_cast<const char*>(sqlite3_column_text(ts, 0)), -1, SQLITE_TRANSIENT);
            int row = 0;
            while (sqlite3_step(ls) == SQLITE_ROW) {
                // Row 0 passes the test too, so each task with lines starts on a new page and goes
                // on to another after every 35 lines: 36 lines take two pages. A task without
                // lines takes none. The last row of a page is at 2400 + 34 * 200 = 9200, above the
                // totals at 9705.
                if (row % 35 == 0)
                    page();
                const double y = 2400 + (row % 35) * 200;
                draw(QPointF(50, y), QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(ls, 1))));
                // For a supply of 10 and a time amount of 20 the price is 12 + 30 = 42, and the
                // nine columns show its tenths, from 4.20 to 37.80.
                const double price = (sqlite3_column_double(ls, 4) * 1.2 + sqlite3_column_double(ls, 5) * 1.5);
                for (int c = 0; c < 9; ++c)
                    draw(QPointF(5000 + c * 1100, y), QString::number(price * (c + 1) / 10, 'f', 2));
                ++row;
            }
            // Drawn once for each task, on the last page it took.
            if (row > 0)
                draw(QPointF(1450, 9705), QStringLiteral("TOTAUX"));
        }
        printer.EndDoc();
    }
    state.counters["pages"] = pages;
}

// --- The bill in its condensed layout.
void BM_BillCondensedLayout(benchmark::State& state) {
    // Before the loop, so that the change of view is not timed.
    g_window->MenuStrip(QStringLiteral("B"));
    for (auto _ : state) {
        ui::ThePrinter().SetOutputFile(NextPdf());
        AnswerPdfPrinter();
        // A global, set before each print so that every pass starts from the same value.
        DialogNumber10 = 2;
        g_window->Bill().Print().PrintSpreadSheet();
    }
}

void BM_BaselineBillEnginePrint(benchmark::State& state) {
    sheet::Workbook& book = *g_window->State().BillBook;
    g_window->MenuStrip(QStringLiteral("B"));
    // The workbook is the window's own: its settings are kept here and put back after the loop.
    const sheet::PageSetup kept = book.Print().Page();
    sheet::PageSetup page = kept;
    const int total = int(book.NumberSRC(2, 1, 13));
    const int last = int(book.NumberSRC(2, 1, 11));
    // The computed number is the last row of the area: 500 would give A1:I500.
    page.printArea = QStringLiteral("A1:I") +
                     QString::number(BillPrint::PrintAreaEnd(total, last, g_window->FreeBottomLines));
    page.header = QStringLiteral("&\"Arial\"&8Impression.DEV");
    page.centerHorizontally = true;
    page.topMargin = page.bottomMargin = 1.1;
    page.headerMargin = page.footerMargin = 0.85;
    page.printTitles = QStringLiteral("A1:IV2");
    page.scale = 200;
    page.fitToPage = true;
    // One page across and up to 1,000 down, so that in practice the width decides the reduction.
    page.fitHeight = 1000;
    page.fitWidth = 1;
    page.footer = QStringLiteral("&B&\"Arial\"&8\nZexora V6  -  Page &P/&N");
    // Applied once, outside the loop: the passes time the printing alone.
    book.Print().SetPageSetup(page);
    int pages = 0;
    for (auto _ : state) {
        ui::ThePrinter().SetOutputFile(NextPdf());
        pages = ui::PrintSheet(book, 0, ui::ThePrinter());
    }
    book.Print().SetPageSetup(kept);
    state.counters["pages"] = pages;
}

// --- The values a report reads.
void ClearMarks() {
    g_window->State().MinuteObjectDatabase->Execute(QStringLiteral("UPDATE Minute SET FreeField = NULL"));
    g_window->State().WPRObject->Execute(QStringLiteral("UPDATE WordProc SET WPRFullPath = NULL"));
}

void BM_ReportValues(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ClearMarks();
        state.ResumeTiming();
        if (!g_dialog->WriteReportValues(0))
            state.SkipWithError("the values were not written");
    }
}

void BM_BaselineReportValuesRawSql(benchmark::State& state) {
    // The connection and its statement held open outside the timed loop, as the window holds its own.
    const benchsupport::RawQuery path(g_copy, "UPDATE WordProc SET WPRFullPath = ? WHERE WPRIndex = ?",
                                      SQLITE_OPEN_READWRITE);
    if (benchsupport::SkippedFor(path, state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        {
            // A connection of its own, in a block that ends before the timed transaction begins.
            // One step runs the whole UPDATE, as it returns no rows.
            const benchsupport::RawQuery clear(g_copy, "UPDATE Minute SET FreeField = NULL", SQLITE_OPEN_READWRITE);
            sqlite3_step(clear.Statement());
        }
        state.ResumeTiming();
        sqlite3* db = path.Connection();
        // Waits up to five seconds for a lock instead of failing at once.
        sqlite3_busy_timeout(db, 5000);
        // One transaction for all the writes: otherwise each task's UPDATE would be committed
        // separately, and those commits would weigh on the baseline.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        // BEGIN alone takes no write lock, so a file that cannot be written shows its error here.
        // The message is copied because SQLite may overwrite its own at the next call on the
        // connection.
        if (sqlite3_exec(db, "UPDATE Minute SET FreeField = ' P        '", nullptr, nullptr, nullptr) != SQLITE_OK) {
            static std::string error;
            error = sqlite3_errmsg(db);
            state.SkipWithError(error.c_str());
            break;
        }
        sqlite3_exec(db,
                     "UPDATE Minute SET FreeField = ' N        ' WHERE LineNumber > (SELECT coalesce(max(m.LineNumber), "
                     "-1) FROM Minute m WHERE m.TaskIndex = Minute.TaskIndex AND (trim(coalesce(m.Description, '')) "
                     "<> '' OR m.TotalCost <> 0))",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* s = path.Statement();
        for (const auto& [index, text] : g_paths) {
            // Bound without a copy: g_paths is filled in Open and does not change while the
            // statement runs.
            sqlite3_bind_text(s, 1, text.constData(), int(text.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 2, index.constData(), int(index.size()), SQLITE_STATIC);
            sqlite3_step(s);
            // Needed before the next pair can be bound.
            sqlite3_reset(s);
        }
        // Inside the timing, so that the cost of the commit counts.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
}

// The fixed count becomes part of the benchmark's name, as in "BM_ReportValues/iterations:5", and
// main pairs the benchmarks by these names: a count changed here must be changed there.
BENCHMARK(BM_BreakdownAllTasks)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineBreakdownRawSql)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BillCondensedLayout)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineBillEnginePrint)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportValues)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineReportValuesRawSql)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return Open(); },
        {{"BM_BreakdownAllTasks/iterations:2", "BM_BaselineBreakdownRawSql/iterations:2"},
         {"BM_BillCondensedLayout/iterations:2", "BM_BaselineBillEnginePrint/iterations:2"},
         {"BM_ReportValues/iterations:5", "BM_BaselineReportValuesRawSql/iterations:5"}},
        [] {
            // The dialog was built on the window, so it is destroyed before the pointer to the
            // window is dropped, and not left to the end of the process.
            g_dialog.reset();
            g_window = nullptr;
        });
}
