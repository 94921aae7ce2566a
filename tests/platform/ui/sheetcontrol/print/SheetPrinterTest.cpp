/*
 * Prints a sheet of 120 text rows through the routes a user has (PDF file, print dialog, preview,
 * drawing on a painter) and checks what comes out. The fixture's workbook is the shared state:
 * tests change it and then make the printer or call the dialog function that reads it. PDF results
 * are read back as text page by page, images are judged by their pixels, and dialogs get their
 * answers from ui::TestScript, which must be queued before the dialog opens. A separate test at
 * the end checks how header and footer codes become sections, styled runs and field values.
 */
#include "platform/ui/sheetcontrol/print/SheetPrinter.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QVariantMap>
#include <gtest/gtest.h>

#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/print/PreviewWindow.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/sheetcontrol/print/HeaderFooter.h"
#include "platform/ui/sheetcontrol/print/Pagination.h"
#include "tests/platform/ui/print/PdfText.h"

namespace {

// At 54 standard rows to a page the 120 rows make three pages, 1–54, 55–108 and 109–120, a count
// the tests below rely on. The text in each row names its number, so a page's text tells which
// rows it holds.
class SheetPrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test writes to a
        // directory that does not exist.
        ASSERT_TRUE(dir_.isValid());
        for (int r = 1; r <= 120; ++r)
            book_.SetTextRC(r, 1, QStringLiteral("Ligne %1").arg(r));
        sheet::PageSetup ps = book_.Print().Page();
        ps.header = QStringLiteral("&L&\"Arial\"&8MINUTE : &F");
        ps.footer = QStringLiteral("&CZexora V6  -  Page &P/&N");
        book_.Print().SetPageSetup(ps);
    }
    // The files lie in dir_, which deletes itself and its contents when the fixture is destroyed.
    QString Pdf(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    sheet::Workbook book_;
};

// The text of each page of a PDF.
QStringList Pages(const QString& file) {
    // Pages are separated by form feeds. Text that ends with one leaves an empty last piece, which
    // would count as a page too many.
    QStringList pages = printtest::PdfText(file).split(u'\f');
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

TEST_F(SheetPrinterTest, PdfHasThePagesOfThePlanWithTheirCellsHeadersAndFooters) {
    // The hidden row takes no room, so page 2 runs one row further, to row 109, and page 3 starts
    // at 110; the count stays three.
    book_.Layout().SetRowHidden(60, 60, true);
    ui::SheetPrinter printer(book_);
    // This name is what the &F code in the header prints.
    printer.SetFileName(QStringLiteral("Chantier Nord.dvz"));
    ASSERT_EQ(printer.PageCount(), 3);
    EXPECT_EQ(printer.PrintToPdf(Pdf("all.pdf")), 3);
    ASSERT_EQ(printtest::PdfPages(Pdf("all.pdf")), 3);
    const QStringList pages = Pages(Pdf("all.pdf"));
    ASSERT_EQ(pages.size(), 3);
    // The character after the number matters: "Ligne 1" alone would also be found in "Ligne 10".
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Ligne 1\n")) ||
                pages[0].contains(QStringLiteral("Ligne 1 ")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Ligne 54")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Ligne 56")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Ligne 56")));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("Ligne 60")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("Ligne 120")));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Page %1/3").arg(i + 1))) << pages[i].toStdString();
        EXPECT_TRUE(pages[i].contains(QStringLiteral("MINUTE : Chantier Nord.dvz")));
    }
}

TEST_F(SheetPrinterTest, PageRangeAndRepeatedTitles) {
    book_.SetTextRC(1, 1, QStringLiteral("Désignation"));
    book_.Print().SetPrintTitles(QStringLiteral("$1:$1"));
    ui::SheetPrinter printer(book_);
    // The range counts from 1 and includes both ends; the result is the number of pages written.
    // The repeated title takes one place, so page 2 holds rows 55 to 107. Its footer still reads
    // 2/3, because the total is that of the whole plan and not of the chosen range.
    EXPECT_EQ(printer.PrintToPdf(Pdf("two.pdf"), 2, 2), 1);
    const QStringList pages = Pages(Pdf("two.pdf"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Désignation")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Ligne 56")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Page 2/3")));
    // A range past the last page prints nothing and is no error.
    EXPECT_EQ(printer.PrintToPdf(Pdf("none.pdf"), 5, 6), 0);
}

TEST_F(SheetPrinterTest, PrintDialogChoosesPrinterAndPages) {
    ui::Printer printer;
    // Choosing the PDF printer with a fixed output file keeps the test off real printers and tells
    // it where to look for the result.
    printer.Select(ui::Printer::PdfPrinterName);
    printer.SetOutputFile(Pdf("dialog.pdf"));
    ui::TestScript::AnswerValue(QVariantMap{{QStringLiteral("printerName"), QStringLiteral("PDF")},
                                            {QStringLiteral("pageRange"), true},
                                            {QStringLiteral("fromPage"), 3},
                                            {QStringLiteral("toPage"), 3}});
    ASSERT_TRUE(ui::PrintSheetWithDialog(book_, 1, printer));
    const QStringList pages = Pages(Pdf("dialog.pdf"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Ligne 120")));

    ui::TestScript::AnswerCancel();
    printer.SetOutputFile(Pdf("cancelled.pdf"));
    // The return value and the missing file together show that cancelling stops before any output
    // is started.
    EXPECT_FALSE(ui::PrintSheetWithDialog(book_, 1, printer));
    EXPECT_FALSE(QFile::exists(Pdf("cancelled.pdf")));
}

TEST_F(SheetPrinterTest, PrinterSetupGoesIntoThePageSetup) {
    ui::Printer printer;
    printer.Select(ui::Printer::PdfPrinterName);
    ui::TestScript::AnswerValue(
        QVariantMap{{QStringLiteral("paperSize"), 8}, {QStringLiteral("orientation"), 2}});
    // Cleared first, because filling the sheet may have set the flag; only then does the later
    // check prove that the setup itself marks the book as changed.
    book_.SetModified(false);
    ASSERT_TRUE(ui::PrinterSetupForSheet(book_, 1, printer));
    EXPECT_EQ(book_.Print().Page().paperSize, 8);
    EXPECT_TRUE(book_.Print().Page().landscape);
    EXPECT_TRUE(book_.IsModified());
    const ui::PrintPlan plan = ui::PlanPrint(book_);
    // A3 is 297 × 420 mm, or 16,838 × 23,811 twips, and landscape puts the long side across.
    EXPECT_NEAR(plan.paper.width(), 23811, 20); // A3 across
    EXPECT_NEAR(plan.paper.height(), 16838, 20);
}

TEST_F(SheetPrinterTest, RenderPageDrawsIntoATargetAndRefusesBadOnes) {
    ui::SheetPrinter printer(book_);
    QImage image(420, 600, QImage::Format_RGB32);
    // A grey start tells paper that was painted white from pixels nobody touched.
    image.fill(Qt::gray);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter p(&image);
        printer.RenderPage(p, 0, QRectF(0, 0, 420, 600));
    }
    // The paper is white where it is empty, and the text of the first rows left something dark.
    EXPECT_EQ(image.pixelColor(200, 300), QColor(Qt::white));
    int dark = 0;
    for (int y = 70; y < 120; ++y)
        for (int x = 50; x < 140; ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(dark, 0);
    QPainter p(&image);
    // A target without width and a page index equal to the page count are both refused. Indexes
    // count from zero here, so with three pages 3 is the first bad one.
    EXPECT_THROW(printer.RenderPage(p, 0, QRectF(0, 0, 0, 10)), basic::Error);
    EXPECT_THROW(printer.RenderPage(p, 3, QRectF(0, 0, 10, 10)), basic::Error);
}

TEST_F(SheetPrinterTest, BlackAndWhiteDropsColours) {
    // The format goes to the selected cells, so the selection must be set first.
    book_.Selections().SetSelection(1, 1, 5, 1);
    book_.Formats().SetPattern(1, 255, 0xFFFFFF);
    // Stores the setting in the workbook, draws page 1 with a newly made printer and counts red
    // pixels near the top left corner.
    auto reddish = [&](bool bw) {
        sheet::PageSetup ps = book_.Print().Page();
        ps.blackAndWhite = bw;
        book_.Print().SetPageSetup(ps);
        QImage image(420, 600, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        ui::SheetPrinter(book_).RenderPage(p, 0, QRectF(0, 0, 420, 600));
        p.end();
        int n = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                const QColor c = image.pixelColor(x, y);
                // White paper fails on its green part and black text on its red part, so neither
                // is counted.
                n += c.red() > 200 && c.green() < 80;
            }
        return n;
    };
    // The coloured run comes first to prove that the fill is visible at all; without it a count of
    // zero in black and white would mean nothing.
    EXPECT_GT(reddish(false), 0);
    EXPECT_EQ(reddish(true), 0);
}

TEST_F(SheetPrinterTest, PreviewShowsThePagesOfThePlan) {
    // Stays at -1 if the preview never opened, which the last check would then report.
    int seen = -1;
    ui::TestScript::AnswerForm([&](QWidget& w) {
        auto* preview = qobject_cast<ui::PreviewWindow*>(&w);
        ASSERT_NE(preview, nullptr);
        seen = preview->PageCount();
        // Closing the window lets ShowPrintPreview return.
        preview->close();
    });
    ui::ShowPrintPreview(book_, 1);
    EXPECT_EQ(seen, 3);
}

TEST(HeaderFooter, CodesGiveSectionsStylesAndFields) {
    {
        // The printed date is the program's clock, so a pinned clock pins it.
        basic::ScopedTestClock clock(QDateTime(QDate(2026, 12, 14), QTime(10, 30, 5)));
        EXPECT_EQ(ui::PageFields{}.now, clock.Now());
    }
    ui::PageFields f;
    f.page = 2;
    f.pages = 7;
    f.now = QDateTime(QDate(2024, 3, 5), QTime(14, 30, 0));
    f.fileName = QStringLiteral("Rue.dvz");
    struct Case {
        QString codes;
        QString left, centre, right;
    };
    // Text without a section code goes to the centre. A size may have one digit or two, style
    // codes leave no text behind, && gives a single ampersand, and an unknown code or a lone
    // ampersand at the end stays as it was written.
    const Case cases[] = {
        {QStringLiteral("Zexora V6"), {}, QStringLiteral("Zexora V6"), {}},
        {QStringLiteral("&LFabricant : X&RPage &P/&N"),
         QStringLiteral("Fabricant : X"),
         {},
         QStringLiteral("Page 2/7")},
        {QStringLiteral("&B&\"Arial\"&8\nZexora V6  -  Page &P/&N"),
         {},
         QStringLiteral("\nZexora V6  -  Page 2/7"),
         {}},
        {QStringLiteral("&C&\"Arial\"&08Zexora V6         Date &D       Page &P"),
         {},
         QStringLiteral("Zexora V6         Date 05/03/2024       Page 2"),
         {}},
        {QStringLiteral("&L&T&C&F&R&&1"), QStringLiteral("14:30"), QStringLiteral("Rue.dvz"),
         QStringLiteral("&1")},
        {QStringLiteral("&Q&"), {}, QStringLiteral("&Q&"), {}},
    };
    for (const Case& c : cases) {
        const ui::HeaderLayout l = ui::LayoutHeaderFooter(c.codes, f);
        EXPECT_EQ(l.Text(0), c.left) << c.codes.toStdString();
        EXPECT_EQ(l.Text(1), c.centre) << c.codes.toStdString();
        EXPECT_EQ(l.Text(2), c.right) << c.codes.toStdString();
    }
    // &B switches bold on and then off again, giving four runs: a blank at 8 points, bold "
    // Gras", plain " maigre" and italic " x" at 12 points. The &C in the middle neither ends a run
    // nor resets the style, since the text was already in the centre; that is why the two blanks
    // around it stand together in the second run.
    const ui::HeaderLayout styled =
        ui::LayoutHeaderFooter(QStringLiteral("&08 &B &C Gras&B maigre&\"Times New Roman\"&12&I x"), f);
    const ui::HeaderLine& line = styled.sections[1].front();
    ASSERT_EQ(line.size(), 4u);
    EXPECT_EQ(line[0].text, QStringLiteral(" "));
    EXPECT_FALSE(line[0].bold);
    EXPECT_EQ(line[0].points, 8);
    EXPECT_EQ(line[1].text, QStringLiteral("  Gras"));
    EXPECT_TRUE(line[1].bold);
    EXPECT_FALSE(line[2].bold);
    EXPECT_EQ(line[3].fontName, QStringLiteral("Times New Roman"));
    EXPECT_EQ(line[3].points, 12);
    EXPECT_TRUE(line[3].italic);
    // Text before any section code is centred.
    EXPECT_EQ(styled.Text(1), QStringLiteral("   Gras maigre x"));
}

} // namespace
