/*
 * Drives the printer object through its PDF printer, with the paper codes and the print dialogs
 * around it. Printing opens a document, which lasts until EndDoc writes it or KillDoc drops it;
 * the finished file is then read back with the poppler tools. The dialog tests queue their answer
 * in TestScript before the dialog is asked for, and afterwards look at its log.
 */
#include "platform/ui/print/Printer.h"
#include "platform/basic/Error.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/print/PaperSizes.h"
#include "platform/ui/print/PrintSetup.h"
#include "tests/platform/ui/print/PdfText.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using ui::Printer;

TEST(PaperSizes, CodesMapToTheirPaperAndBack) {
    struct Case {
        int code;
        double widthMm, heightMm;
    };
    const Case cases[] = {{1, 215.9, 279.4}, {5, 215.9, 355.6}, {8, 297, 420},     {9, 210, 297},
                          {11, 148, 210},    {27, 110, 220},    {41, 215.9, 330.2}};
    // Sizes are compared in millimetres with some slack, as page sizes may be kept in rounded
    // units of another kind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const auto size = ui::PageSizeOfPaperCode(c.code);
        ASSERT_TRUE(size.has_value());
        const QSizeF mm = size->size(QPageSize::Millimeter);
        EXPECT_NEAR(mm.width(), c.widthMm, 0.6);
        EXPECT_NEAR(mm.height(), c.heightMm, 0.6);
    }
    EXPECT_EQ(ui::PaperCodeOfPageSize(QPageSize(QPageSize::A4)), 9);
    EXPECT_EQ(ui::PaperCodeOfPageSize(QPageSize(QPageSize::A3)), 8);
    // A size that matches no known paper gives 0, and 0 in turn gives no paper, so it can stand
    // for "none" in both directions.
    EXPECT_EQ(ui::PaperCodeOfPageSize(QPageSize(QSizeF(100, 100), QPageSize::Millimeter)), 0);
    EXPECT_FALSE(ui::PageSizeOfPaperCode(0));
    EXPECT_FALSE(ui::PageSizeOfPaperCode(42));
}

TEST(PaperSizes, PageSetupTakesOnlyItsCodes) {
    for (int code = -1; code <= 45; ++code) {
        // The accepted codes have gaps at 29, 30 and 37 and end at 41. The loop runs past both
        // ends to test the borders as well.
        const bool expected =
            (code >= 1 && code <= 28) || (code >= 31 && code <= 36) || (code >= 38 && code <= 41);
        EXPECT_EQ(ui::IsPageSetupPaperCode(code), expected) << code;
    }
}

// Gives each test a PDF printer that writes into a temporary folder of its own. The folder is
// declared before the printer, so it is destroyed after it and still exists while the printer
// shuts down.
class PdfPrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        printer.Select(Printer::PdfPrinterName);
        output = QDir(dir.path()).filePath(QStringLiteral("out.pdf"));
        printer.SetOutputFile(output);
    }
    QTemporaryDir dir;
    QString output;
    Printer printer;
};

TEST_F(PdfPrinterTest, PagesInTwipsOfTheChosenPaper) {
    ASSERT_TRUE(printer.SetPaperSize(ui::PaperA4));
    // A4 is 210 x 297 mm; 210 / 25.4 * 1440 is 11905.5 twips and 297 gives 16837.8. Landscape
    // swaps the two.
    EXPECT_NEAR(printer.Width(), 11906, 2);
    EXPECT_NEAR(printer.Height(), 16838, 2);
    printer.SetOrientation(ui::vbPRORLandscape);
    EXPECT_NEAR(printer.Width(), 16838, 2);
    EXPECT_NEAR(printer.Height(), 11906, 2);
    // A code without paper keeps the paper the printer had.
    EXPECT_FALSE(printer.SetPaperSize(99));
    EXPECT_EQ(printer.PaperSize(), ui::PaperA4);
    EXPECT_NEAR(printer.ScaleX(1440, ui::scale::Twips, ui::scale::Millimeters), 25.4, 1e-9);
    EXPECT_NEAR(printer.ScaleY(10, ui::scale::Millimeters, ui::scale::Twips), 566.929, 1e-3);
    EXPECT_NEAR(printer.ScaleX(1, ui::scale::Inches, ui::scale::Points), 72, 1e-9);
}

TEST_F(PdfPrinterTest, PrintedPagesReachThePdf) {
    printer.FontName = QStringLiteral("Arial");
    printer.FontSize = 12;
    printer.CurrentX = 1000;
    printer.CurrentY = 1000;
    printer.Print(QStringLiteral("Récapitulatif général"));
    printer.Print(QStringLiteral("Deuxième ligne"));
    printer.NewPage();
    printer.Print(QStringLiteral("Page suivante"));
    // No call opens the document explicitly: the first Print did, and NewPage moved the count to
    // 2.
    EXPECT_TRUE(printer.DocumentOpen());
    EXPECT_EQ(printer.Page(), 2);
    printer.EndDoc();
    EXPECT_FALSE(printer.DocumentOpen());
    ASSERT_TRUE(QFileInfo::exists(output));
    // The name stays readable after EndDoc, which is how callers find the file just written.
    EXPECT_EQ(printer.OutputFile(), output);
    EXPECT_EQ(printtest::PdfPages(output), 2);
    const QString first = printtest::PdfText(output, 1, 1);
    EXPECT_TRUE(first.contains(QStringLiteral("Récapitulatif général"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Deuxième ligne")));
    EXPECT_FALSE(first.contains(QStringLiteral("Page suivante")));
    EXPECT_TRUE(printtest::PdfText(output, 2, 2).contains(QStringLiteral("Page suivante")));
}

TEST_F(PdfPrinterTest, KilledDocumentLeavesNoFile) {
    printer.Print(QStringLiteral("abandonné"));
    printer.KillDoc();
    EXPECT_FALSE(printer.DocumentOpen());
    EXPECT_FALSE(QFileInfo::exists(output));
    // The next document starts afresh in the PDF folder.
    printer.Print(QStringLiteral("suivant"));
    printer.EndDoc();
    EXPECT_TRUE(printer.OutputFile().startsWith(Printer::PdfFolder()));
    EXPECT_TRUE(QFileInfo::exists(printer.OutputFile()));
}

TEST_F(PdfPrinterTest, PrintMovesTheCurrentPointAsTheCallersExpect) {
    // Recording keeps a text line for each drawing call, and the end of the test compares these.
    // It has to be on before the first Print.
    printer.SetRecording(true);
    printer.FontSize = 10;
    printer.FontBold = true;
    const double height = printer.TextHeight(QStringLiteral("X"));
    const double width = printer.TextWidth(QStringLiteral("Total"));
    // Ten points are 200 twips, and a line is somewhat taller than its font size, hence the wide
    // limits.
    EXPECT_GT(height, 150);
    EXPECT_LT(height, 400);
    // The carriage return and line feed count as one break, so this text has two lines.
    EXPECT_NEAR(printer.TextHeight(QStringLiteral("a\r\nb")), 2 * height, 1e-6);
    EXPECT_GT(printer.TextWidth(QStringLiteral("Total général")), width);

    printer.CurrentX = 500;
    printer.CurrentY = 700;
    // With false the point stays on the line and moves right by the text's width, so the next
    // Print continues there. The default, used for " HT", returns X to 0 and moves Y down by one
    // line.
    printer.Print(QStringLiteral("Total"), false);
    EXPECT_NEAR(printer.CurrentX, 500 + width, 1e-6);
    EXPECT_DOUBLE_EQ(printer.CurrentY, 700);
    printer.Print(QStringLiteral(" HT"));
    EXPECT_DOUBLE_EQ(printer.CurrentX, 0);
    EXPECT_NEAR(printer.CurrentY, 700 + height, 1e-6);
    printer.Line(0, 2000, 3000, 2100, Qt::black, Printer::LineKind::FilledBox);
    EXPECT_DOUBLE_EQ(printer.CurrentX, 3000);
    printer.EndDoc();
    // Positions are recorded as rounded whole twips, hence lround. The two blanks before HT are
    // the separator and the text's own leading blank. Measuring text leaves no entry.
    const QStringList expected = {
        QStringLiteral("Print 500,700 Arial 10 B: Total"),
        QStringLiteral("Print %1,700 Arial 10 B:  HT").arg(std::lround(500 + width)),
        QStringLiteral("Line 0,2000-3000,2100 #000000 BF"),
        QStringLiteral("EndDoc"),
    };
    EXPECT_EQ(printer.Recorded(), expected);
}

TEST_F(PdfPrinterTest, UnknownPrinterIsRefused) {
    try {
        printer.Select(QStringLiteral("Imprimante inexistante"));
        FAIL() << "no error";
    } catch (const basic::Error& e) {
        EXPECT_EQ(e.Number(), 380);
    }
    // The refused selection leaves the former printer in place.
    EXPECT_EQ(printer.DeviceName(), Printer::PdfPrinterName);
    EXPECT_TRUE(Printer::PrinterNames().contains(Printer::PdfPrinterName));
}

TEST_F(PdfPrinterTest, PrintDialogAnswerBecomesThePrinterAndTheRange) {
    QVariantMap choice{{QStringLiteral("printerName"), QStringLiteral("pdf")},
                       {QStringLiteral("copies"), 3},
                       {QStringLiteral("pageRange"), true},
                       {QStringLiteral("fromPage"), 2},
                       {QStringLiteral("toPage"), 40},
                       {QStringLiteral("orientation"), ui::vbPRORLandscape}};
    ui::TestScript::AnswerValue(choice);
    ui::PrintRequest request;
    // The answer asks for pages 2 to 40 of a document with 12, so the end of the range has to come
    // down to 12.
    request.maxPage = 12;
    ASSERT_TRUE(ui::AskPrint(printer, request));
    EXPECT_EQ(request.copies, 3);
    EXPECT_EQ(request.fromPage, 2);
    EXPECT_EQ(request.toPage, 12); // held to the pages there are
    EXPECT_TRUE(request.flags & ui::printflags::PageNums);
    EXPECT_EQ(printer.Copies(), 3);
    EXPECT_EQ(printer.Orientation(), ui::vbPRORLandscape);
    EXPECT_EQ(printer.DeviceName(), Printer::PdfPrinterName);
    // Asserted rather than expected, because the next lines index the first entry.
    ASSERT_EQ(ui::TestScript::Log().size(), 1u);
    EXPECT_EQ(ui::TestScript::Log()[0].kind, ui::DialogKind::Printer);
    EXPECT_EQ(ui::TestScript::Log()[0].text, QStringLiteral("Imprimer"));
}

TEST_F(PdfPrinterTest, CancelledDialogsChangeNothingAndOpenNoDocument) {
    ui::TestScript::AnswerCancel();
    ui::PrintRequest request;
    EXPECT_FALSE(ui::AskPrint(printer, request));
    // The second dialog gets a cancel of its own, queued just before it is opened.
    ui::TestScript::AnswerCancel();
    EXPECT_FALSE(ui::AskPrinterSetup(printer));
    EXPECT_FALSE(printer.DocumentOpen());
    EXPECT_EQ(printer.Copies(), 1);
    EXPECT_EQ(request.flags & ui::printflags::PageNums, 0);
    EXPECT_EQ(ui::TestScript::Log().back().text, QStringLiteral("Configuration de l'impression"));
}

} // namespace
