// The outputs of the real report generator on a real quotation: the report built and paginated by
// the window itself, previewed and printed to the PDF printer through the print dialog, and
// exported as a workbook read back from the file.
#include "core/Globals.h"
#include "core/Wendrix_System.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/Timer.h"
#include "platform/ui/print/Printer.h"
#include "platform/winsys/LaunchHook.h"
#include "quotewin/shell/ReportHandOverWriter.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ExportWhat.h"
#include "reportgen/window/Preview.h"
#include "reportgen/window/ReportGen.h"
#include "reportgen/window/ShowViaExcel.h"
#include "tests/platform/ui/print/PdfText.h"
#include "tests/support/OpenQuotationFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

using namespace PassThroughReportGen;

class ReportOutputsTest : public testsupport::OpenQuotationFixture {
protected:
    void SetUp() override {
        OpenQuotationFixture::SetUp();
        testsupport::BuildQuotation(path_, testsupport::RealisticContent({4, 12, 150}));
        Open(path_);
        ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
        ui::TestScript::ClearLog();
        WriteHandOverFiles(ProgramFolder, CollectReportHandOver(*Current(), CurrentQuotationSlot),
                           Current()->BillWorkbook());
        ASSERT_TRUE(Main({}));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<ReportGen*>(w); r && r->isVisible())
                g_ = r;
        ASSERT_NE(g_.data(), nullptr);
        clock_.Advance(250);
        ui::TestScript::ClearLog();
        ASSERT_TRUE(dir_.isValid());
        ui::ThePrinter().Select(ui::Printer::PdfPrinterName);
        ui::ThePrinter().SetOutputFile(dir_.filePath(QStringLiteral("report.pdf")));
    }
    void TearDown() override {
        ui::ThePrinter().SetOutputFile(QString());
        winsys::SetLaunchInterceptor(nullptr);
        PassedGlobalPVIsWrong = false;
        delete g_.data();
        FinishedFileNumber.Release();
        OpenQuotationFixture::TearDown();
    }

    const QString path_ = Folder + QStringLiteral("Chantier nord.DEV");
    QPointer<ReportGen> g_;
    QTemporaryDir dir_;
};

TEST_F(ReportOutputsTest, PricesToRecalculateOpenNoPrintDialog) {
    PassedGlobalPVIsWrong = true;
    g_->PrintCommand(true);
    EXPECT_TRUE(ui::TestScript::Log().empty()) << "no dialog before the recalculation question";
    EXPECT_TRUE(g_->Timer4->Enabled()) << "the recalculation question comes next";
}

TEST_F(ReportOutputsTest, ThePaginatedReportIsPreviewedAndEveryPagePrinted) {
    // The pagination of the whole report, as a walk to its end makes it.
    g_->Pages().PositionPageBreaks(false, 65535, true, false);
    int separators = 0;
    for (int r = 1; r <= g_->Book[1]->LastUsedRow(1); ++r)
        separators += g_->IsSeparatorText(g_->Book[1]->TextSRC(1, r, 1));
    ASSERT_GT(separators, 0) << g_->LastLineMade << " " << g_->Book[1]->LastUsedRow(1) << " " << g_->BuildFailed;
    const QString pages = QString::number(separators + 1);
    QStringList shown;
    ui::TestScript::AnswerFormAs<Preview>([&](Preview& p) {
        p.Timer1_Timer();
        shown << p.Label1[1]->text();
        p.Command4->click();
        shown << p.Label1[1]->text();
        p.Command1->click();
        p.Command11->click();
    });
    PassedGlobalPVIsWrong = false;
    g_->PrintCommand(false);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("1/") + pages, QStringLiteral("2/") + pages}))
        << testsupport::ScriptLog();
    EXPECT_EQ(printtest::PdfPages(dir_.filePath(QStringLiteral("report.pdf"))), separators + 1);
    for (int r = 1; r <= g_->Book[1]->LastUsedRow(1); ++r)
        if (g_->IsSeparatorText(g_->Book[1]->TextSRC(1, r, 1))) {
            EXPECT_EQ(g_->Book[1]->RowHeight(r, 1), 400) << r;
        }
}

TEST_F(ReportOutputsTest, TheExportWritesTheReportAsAWorkbookOpenedByTheDesktop) {
    QStringList launches;
    winsys::SetLaunchInterceptor([&](const winsys::LaunchRequest& r) {
        launches << r.program;
        return true;
    });
    ui::TestScript::AnswerFormAs<ExportWhat>([](ExportWhat& d) {
        if (d.Check6->isChecked())
            d.Check6->click();
        d.Command4->click();
    });
    // The selling prices fresh: the export goes on.
    PassedGlobalPVIsWrong = false;
    g_->ExportCommand(false);
    ASSERT_EQ(launches.size(), 1) << testsupport::ScriptLog();
    sheet::Workbook back;
    back.Read(TempFolder + QStringLiteral("ZXXLTEMP.xlsx"));
    const sheet::Workbook& report = *g_->Book[1];
    int found = 0;
    for (int r = 1; r <= report.LastUsedRow(1) && found < 5; ++r) {
        const QString text = report.TextSRC(1, r, 2);
        if (text.isEmpty() || g_->IsSeparatorText(report.TextSRC(1, r, 1)))
            continue;
        EXPECT_EQ(back.TextSRC(1, r, 2), text) << r;
        ++found;
    }
    EXPECT_GT(found, 0);
    EXPECT_TRUE(g_->SSPanel1->isHidden()) << "the report shown again";
}

TEST_F(ReportOutputsTest, TheSpreadsheetRoadPrintsEveryPageAndLeavesThePrintWorkbook) {
    g_->Pages().PositionPageBreaks(false, 65535, true, false);
    const sheet::Workbook& report = *g_->Book[1];
    int separators = 0;
    for (int r = 1; r <= report.LastUsedRow(1); ++r)
        separators += g_->IsSeparatorText(report.TextSRC(1, r, 1));
    const QString workbook = TempFolder + QStringLiteral("XLPtProc.xlsx");
    ui::TestScript::AnswerFormAs<Preview>([&](Preview& p) {
        p.Timer1_Timer();
        ui::TestScript::AnswerFormAs<ShowViaExcel>([](ShowViaExcel& w) { w.Timer1_Timer(); });
        p.Command7->click();
    });
    PassedGlobalPVIsWrong = false;
    g_->PrintCommand(true);
    EXPECT_EQ(printtest::PdfPages(dir_.filePath(QStringLiteral("report.pdf"))), separators + 1)
        << testsupport::ScriptLog();
    sheet::Workbook back;
    back.Read(workbook);
    int found = 0;
    for (int r = 1; r <= report.LastUsedRow(1) && found < 5; ++r) {
        const QString text = report.TextSRC(1, r, 2);
        if (text.isEmpty())
            continue;
        EXPECT_EQ(back.TextSRC(1, r, 2), text) << r;
        ++found;
    }
    EXPECT_GT(found, 0);
}

} // namespace
