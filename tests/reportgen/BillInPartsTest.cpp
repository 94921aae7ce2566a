// "Bordereau avec minutes" of a long bill, laid in parts: the build lays the bill's first rows and
// its bottom, and the rows between wait until the pagination reaches them or a reader of the whole
// report (print, export, the commands of the window, the page-break edits, a walk to the end) asks
// for them. Whichever way the bill's rows come, the report is the same, cell for cell.
#include "core/Globals.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/print/Printer.h"
#include "platform/winsys/LaunchHook.h"
#include "reportgen/engine/ReportBuild.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/engine/ReportPages.h"
#include "reportgen/engine/ReportSnapshots.h"
#include "reportgen/window/ReportGen.h"
#include "tests/platform/ui/print/PdfText.h"
#include "tests/reportgen/ProgramsOnPath.h"
#include "tests/reportgen/ReportWindowFixture.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <vector>

namespace {

class BillInPartsTest : public testsupport::ReportWindowFixture {
protected:
    void SetUp() override {
        ReportWindowFixture::SetUp();
        // 160 tasks of three lines in four chapters: about 330 bill rows, most of them past the
        // rows the build lays before the first page.
        OpenBuilt(path_, testsupport::RealisticContent({4, 40, 160 * 4}));
        if (HasFatalFailure())
            return;
        StartPriced();
        if (HasFatalFailure())
            return;
        g_->Build().SetReportTypeFlags(0);
        ASSERT_TRUE(dir_.isValid());
    }
    void TearDown() override {
        ui::ThePrinter().SetOutputFile(QString());
        ReportWindowFixture::TearDown();
    }
    // The report built again to its first screen, the bill's rows past its first ones waiting.
    void FirstScreen() {
        g_->Timer1_Timer();
        ASSERT_TRUE(g_->ReportSheetShown) << testsupport::ScriptLog();
        ASSERT_TRUE(g_->Build().BillRowsPending());
        ASSERT_FALSE(HoldsLastTask());
    }
    // Every cell of the report with its value or formula and its format, every row's height and
    // whether it is hidden.
    QStringList Cells() const {
        const sheet::Workbook& r = *g_->Book[1];
        QStringList cells;
        for (int row = 1; row <= r.LastDataRow(1); ++row) {
            cells << QStringLiteral("%1 %2 %3").arg(row).arg(r.Layout().RowHeight(row, 1)).arg(r.Layout().RowHidden(row, 1));
            for (int c = 1; c <= r.LastDataColumn(1); ++c) {
                const QString formula = r.HasFormulaSRC(1, row, c) ? r.FormulaSRC(1, row, c) : QString();
                const size_t style = qHash(r.Formats().FormatSRC(1, row, c));
                if (r.TextSRC(1, row, c).isEmpty() && formula.isEmpty() && style == qHash(sheet::CellFormat{}))
                    continue;
                cells << QStringLiteral("%1,%2 %3 =%4 #%5 %6")
                             .arg(row)
                             .arg(c)
                             .arg(r.TextSRC(1, row, c), formula)
                             .arg(style)
                             .arg(r.Formats().NumberFormatSRC(1, row, c));
            }
        }
        return cells;
    }
    // The first cell where two reports part, or nothing when they are the same.
    static QString FirstDifference(const QStringList& a, const QStringList& b) {
        for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
            if (a[i] != b[i])
                return a[i] + QStringLiteral(" | ") + b[i];
        return a.size() == b.size() ? QString() : QStringLiteral("%1 against %2 lines").arg(a.size()).arg(b.size());
    }
    // The order number of the bill's last task row: the report numbers its task rows as the bill
    // lists them.
    int LastTaskOrder() const {
        const sheet::Workbook& bill = *g_->Book[3];
        const int M = int(std::lround(bill.NumberSRC(2, 1, 13)));
        int tasks = 0;
        for (int r = 3; r < M; ++r)
            tasks += bill.TextSRC(2, r, 10).size() > 2;
        return tasks * 10000;
    }
    bool HoldsLastTask() const {
        const sheet::Workbook& r = *g_->Book[1];
        const int order = LastTaskOrder();
        for (int row = 1; row <= r.LastDataRow(1); ++row)
            if (r.TryNumberSRC(1, row, 111).value_or(0) == order)
                return true;
        return false;
    }
    // The order numbers of the report's bill rows, top down: 10000 for the first, then each the
    // next 10000, as a bill laid whole numbers them.
    void ExpectBillRowsNumberedInTurn() const {
        const sheet::Workbook& r = *g_->Book[1];
        std::vector<int> orders;
        for (int row = 1; row <= r.LastDataRow(1); ++row)
            if (const int n = int(r.TryNumberSRC(1, row, 111).value_or(0)); n > 0 && n % 10000 == 0)
                orders.push_back(n);
        ASSERT_GE(int(orders.size()) * 10000, LastTaskOrder());
        for (size_t i = 0; i < orders.size(); ++i)
            ASSERT_EQ(orders[i], 10000 * int(i + 1)) << i;
    }
    // How many rows of a sheet show a designation.
    static int RowsShowing(const sheet::Workbook& book, const QString& designation) {
        int rows = 0;
        for (int row = 1; row <= book.LastDataRow(1); ++row)
            rows += book.TextSRC(1, row, 2) == designation;
        return rows;
    }
    // The report paginated to its end, as the build's bench and the outputs walk it.
    QStringList ToTheEnd() {
        g_->Pages().PositionPageBreaks(false, 0, false, false, sheet::kMaxRows);
        EXPECT_EQ(g_->LastLineMade, 10000000);
        EXPECT_FALSE(g_->Build().BillRowsPending());
        return Cells();
    }
    // The report of the whole bill laid at once after the first screen, paginated to its end.
    QStringList Reference() {
        FirstScreen();
        g_->Build().LayWholeBill();
        EXPECT_TRUE(HoldsLastTask());
        return ToTheEnd();
    }

    const QString path_ = Folder + QStringLiteral("Bordereau long.DEV");
    QTemporaryDir dir_;
};

TEST_F(BillInPartsTest, TheWalkLaysTheBillAsItGoesAndGivesTheReportOfTheWholeBill) {
    const QStringList whole = Reference();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();

    ExpectBillRowsNumberedInTurn();

    // Straight to the end.
    FirstScreen();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(FirstDifference(ToTheEnd(), whole), QString());

    // Screen after screen, as the keys page down: the rows come in runs as the walk reaches them.
    const auto screenByScreen = [&] {
        for (int screens = 0; g_->LastLineMade < 10000000 && screens < 1000; ++screens)
            g_->Pages().PositionPageBreaks(false, g_->LastLineMade + 60, true, false);
        EXPECT_FALSE(g_->Build().BillRowsPending());
        return Cells();
    };
    FirstScreen();
    ASSERT_FALSE(HasFatalFailure());
    g_->Build().LayWholeBill();
    const QStringList wholeByScreens = screenByScreen();
    FirstScreen();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(FirstDifference(screenByScreen(), wholeByScreens), QString());
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
}

TEST_F(BillInPartsTest, EveryReaderOfTheWholeReportSeesTheWholeBillAndTheSameReport) {
    // Each reader reads the report of the first screen, its bill's rows waiting, and then the same
    // report with its whole bill laid first: both, paginated to the end, are the same.
    const auto seen = [&](const char* reader, const std::function<void()>& read) {
        SCOPED_TRACE(reader);
        FirstScreen();
        ASSERT_FALSE(HasFatalFailure());
        g_->Build().LayWholeBill();
        read();
        const QStringList whole = ToTheEnd();
        FirstScreen();
        ASSERT_FALSE(HasFatalFailure());
        read();
        EXPECT_FALSE(g_->Build().BillRowsPending());
        EXPECT_TRUE(HoldsLastTask());
        EXPECT_EQ(FirstDifference(ToTheEnd(), whole), QString());
    };

    // Printed: every page of the whole report reaches the PDF.
    ui::ThePrinter().Select(ui::Printer::PdfPrinterName);
    QString pdf;
    seen("print", [&] {
        pdf = dir_.filePath(QStringLiteral("report%1.pdf").arg(pdf.size()));
        ui::ThePrinter().SetOutputFile(pdf);
        PrintEveryPage();
    });
    int separators = 0;
    for (int r = 1; r <= g_->Book[1]->LastUsedRow(1); ++r)
        separators += g_->Outputs().IsSeparatorText(g_->Book[1]->TextSRC(1, r, 1));
    EXPECT_EQ(printtest::PdfPages(pdf), separators + 1);

    // Exported: the workbook holds the bill's last task.
    {
        reportgentest::ProgramsOnPath desktop({QStringLiteral("xdg-open"), QStringLiteral("xdg-mime")});
        winsys::SetLaunchInterceptor([&](const winsys::LaunchRequest& r) {
            if (r.kind == QStringLiteral("Query") && r.output)
                *r.output = QStringLiteral("calc.desktop");
            return true;
        });
        seen("export", [&] { ExportAsWorkbook(); });
        winsys::SetLaunchInterceptor(nullptr);
        sheet::Workbook back;
        back.Read(TempFolder + QStringLiteral("ZXXLTEMP.xlsx"));
        // A designation of the bill's end, shown as often in the workbook as in the report.
        const QString designation = g_->Book[1]->TextSRC(1, g_->Book[1]->LastDataRow(1) - 10, 2);
        EXPECT_EQ(RowsShowing(back, designation), RowsShowing(*g_->Book[1], designation)) << designation.toStdString();
    }

    // The page-break edits and the removal of the page headers down to the report's end.
    seen("the kept breaks", [&] { g_->Pages().RecordKeptBreaks(); });
    seen("the page headers removed", [&] {
        g_->Pages().RemovePageHeadersFrom(0);
        g_->Pages().PositionPageBreaks(true, 0, false, false);
    });
    // The walk to the end the snapshot, the export and the macros make.
    seen("a walk to the end", [&] { g_->Pages().PositionPageBreaks(false, 65535, true, false); });
    // A command of the window, which may read or change the report anywhere: here all the
    // template's columns shown, which makes the next builds lay the bill whole.
    FirstScreen();
    ASSERT_FALSE(HasFatalFailure());
    g_->RunTool(QStringLiteral("ID_SeeAllCols"), false);
    EXPECT_FALSE(g_->Build().BillRowsPending());
    EXPECT_TRUE(HoldsLastTask());
}

TEST_F(BillInPartsTest, AStoredReportShownInThePlaceOfOneLaidInPartsStaysAsStored) {
    // A whole report stored.
    FirstScreen();
    ASSERT_FALSE(HasFatalFailure());
    ToTheEnd();
    ASSERT_EQ(g_->Engine().Snapshots().Store(QStringLiteral("Entier"), QString()), QString());
    std::vector<ReportSnapshots::Line> lines;
    ASSERT_TRUE(g_->Engine().Snapshots().List(lines));
    ASSERT_EQ(lines.size(), 1u);
    QByteArray report;
    QByteArray templ;
    ASSERT_EQ(g_->Engine().Snapshots().Read(lines[0].rowId, report, templ), QString());

    // Shown over a report whose bill's rows wait: no bill row comes into the stored sheet.
    FirstScreen();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(g_->Engine().Snapshots().Show(report, templ), QString());
    const QStringList stored = Cells();
    g_->Pages().PositionPageBreaks(false, 65535, true, false);
    g_->Build().LayWholeBill();
    EXPECT_FALSE(g_->Build().BillRowsPending());
    EXPECT_EQ(FirstDifference(Cells(), stored), QString());
}

} // namespace
