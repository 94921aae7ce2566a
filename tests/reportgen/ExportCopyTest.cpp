// The export copy of the report and the export options, on reports laid out here.
#include "core/Globals.h"
#include "core/Wendrix_System.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"
#include "platform/ui/TestScript.h"
#include "platform/winsys/LaunchHook.h"
#include "reportgen/window/ExportWhat.h"
#include "reportgen/window/ReportGen.h"
#include "reportgen/window/ShowViaExcel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QStringList>
#include <memory>

namespace {

const QString kTitle = QStringLiteral("OPTIONS & VARIANTES");

class ExportCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::TestScript::Reset();
        g_ = std::make_unique<ReportGen>();
        g_->PageSep = QStringLiteral("  ");
        g_->OptionsHeaderTitle = kTitle;
        g_->Book[2]->SetNumSheets(4);
        g_->FirstHeaderRows = 2;
        g_->CommonHeaderRows = 1;
        g_->OptionHeaderRows = 1;
    }

    // Column 1 marks and column 2 texts, one row each; "=" in a text makes it a formula.
    void Report(const std::vector<std::pair<QString, QString>>& rows) {
        sheet::Workbook& r = *g_->Book[1];
        for (size_t i = 0; i < rows.size(); ++i) {
            const int row = int(i) + 1;
            if (!rows[i].first.isEmpty())
                r.SetTextSRC(1, row, 1, rows[i].first);
            if (rows[i].second.startsWith(u'='))
                r.SetFormulaSRC(1, row, 2, rows[i].second.mid(1));
            else if (!rows[i].second.isEmpty())
                r.SetTextSRC(1, row, 2, rows[i].second);
            r.SetTextSRC(1, row, 3, QStringLiteral("c"));
        }
        g_->LastLineMade = 10000000;
    }

    // A report of two pages and an options page: first header, lines, separator and common
    // header, lines, separator, option header, title, option line.
    void TwoPagesAndOptions() {
        Report({{"", "Entete 1"},
                {"", "Entete 2"},
                {"", "Ligne 1"},
                {"", "=1+1"},
                {"  ", ""},
                {"", "Commun"},
                {"", "Ligne 3"},
                {"  ", ""},
                {"", "Entete options"},
                {kTitle, ""},
                {"", "Option 1"}});
    }

    QStringList Column2() const {
        const sheet::Workbook& c = *g_->Book[0];
        QStringList out;
        for (int r = 1; r <= c.LastDataRow(1); ++r)
            out << (c.TextSRC(1, r, 1).isEmpty() ? c.TextSRC(1, r, 2) : QStringLiteral("[") + c.TextSRC(1, r, 1) + "]");
        return out;
    }

    std::unique_ptr<ReportGen> g_;
};

TEST_F(ExportCopyTest, HeadersKeptMakeEachSeparatorAThinEmptyRowAndAPageBreak) {
    TwoPagesAndOptions();
    g_->CopyToBookZero(false, false, false, false, false);
    const sheet::Workbook& c = *g_->Book[0];
    for (int r : {5, 8}) {
        EXPECT_FALSE(c.RowHidden(r, 1));
        EXPECT_EQ(c.RowHeight(r, 1), 25) << r;
        EXPECT_TRUE(c.TextSRC(1, r, 1).isEmpty());
        EXPECT_TRUE(c.SheetAt(1).rowBreaks.count(r + 1)) << r;
    }
    // The last line of a page gets a medium bottom border; the separator before the options has
    // become the options' own blank row by then.
    EXPECT_EQ(c.BorderSRC(1, 4, 3, sheet::kBottom).style, 2);
    EXPECT_EQ(c.BorderSRC(1, 7, 3, sheet::kBottom).style, 0);
    EXPECT_TRUE(c.RowHidden(10, 1)) << "the options title";
    EXPECT_EQ(c.View(1).zoom, 50);
    EXPECT_TRUE(c.SheetAt(1).colBreaks.count(4));
    // Values, not formulas.
    EXPECT_EQ(c.TextSRC(1, 4, 2), QStringLiteral("2"));
    EXPECT_TRUE(c.FormulaSRC(1, 4, 2).isEmpty());
    EXPECT_FALSE(g_->Book[1]->FormulaSRC(1, 4, 2).isEmpty()) << "the report keeps its formula";
}

TEST_F(ExportCopyTest, HeadersRemovedLeaveTheLinesAloneWithTheOptionsHeaderGone) {
    TwoPagesAndOptions();
    g_->CopyToBookZero(true, false, false, false, false);
    EXPECT_EQ(Column2(), (QStringList{"Ligne 1", "2", "Ligne 3", "Option 1"}));
}

TEST_F(ExportCopyTest, NoFirstHeaderDeletesNothingAtTheTop) {
    Report({{"", "Ligne 1"}, {"", "Ligne 2"}});
    g_->FirstHeaderRows = 0;
    g_->CopyToBookZero(true, false, false, false, false);
    EXPECT_EQ(Column2(), (QStringList{"Ligne 1", "Ligne 2"}));
}

TEST_F(ExportCopyTest, TotalsRemovedTakeTheirRowsWhateverTheCase) {
    Report({{"", "Ligne 1"},
            {"", "Sous TOTAL poste 1"},
            {"", "sous le total"},
            {"", "Ligne 2"},
            {"", "MONTANT TOTAL HT"},
            {"", "T.V.A. (20 %)"},
            {"", "Fin"}});
    g_->FirstHeaderRows = 0;
    g_->CopyToBookZero(true, false, false, true, false);
    EXPECT_EQ(Column2(), (QStringList{"Ligne 1", "Ligne 2", "Fin"}));
}

TEST_F(ExportCopyTest, HiddenColumnsLeaveTheCopyAndTheColumnCount) {
    Report({{"a", "b"}});
    sheet::Workbook& r = *g_->Book[1];
    r.SetTextSRC(1, 1, 4, QStringLiteral("d"));
    r.SetColHidden(2, 2, true, 1);
    g_->FirstHeaderRows = 0;
    g_->CopyToBookZero(true, false, true, false, false);
    EXPECT_EQ(g_->ExportLastColumn, 3);
    EXPECT_EQ(g_->Book[0]->TextSRC(1, 1, 2), QStringLiteral("c"));
    r.SetColHidden(1, 4, true, 1);
    g_->CopyToBookZero(true, false, true, false, false);
    EXPECT_EQ(g_->ExportLastColumn, 0);
}

TEST_F(ExportCopyTest, ForWordTheSelectionFollowsTheDeletions) {
    TwoPagesAndOptions();
    sheet::Workbook& r = *g_->Book[1];
    r.SetSelection(7, 3, 7, 3, 1);
    r.SetColHidden(2, 2, true, 1);
    g_->CopyToBookZero(true, false, true, false, true);
    // Rows 1-2 (first header) and 5-6 (separator and common header) went before row 7; column 2
    // was hidden.
    EXPECT_EQ(g_->ExportSelStartRow, 3);
    EXPECT_EQ(g_->ExportSelEndRow, 3);
    EXPECT_EQ(g_->ExportSelStartCol, 2);
    r.SetSelection({sheet::Range::Cols(1, 1)}, 1);
    g_->CopyToBookZero(false, false, false, false, true);
    EXPECT_EQ(g_->ExportSelEndRow, 11) << "whole columns give the last data row";
}

TEST_F(ExportCopyTest, PrepareSheetForOutputPutsTheScreenFormBack) {
    TwoPagesAndOptions();
    sheet::Workbook& r = *g_->Book[1];
    r.SetRowHeight(5, 5, 30, 1);
    r.AddRowPageBreak(6, 1);
    g_->PrepareSheetForOutput();
    EXPECT_EQ(r.RowHeight(5, 1), 400);
    EXPECT_TRUE(r.SheetAt(1).rowBreaks.empty());
}

TEST_F(ExportCopyTest, OptionsDialogKeepsItsBoxesConsistentAndInItsFile) {
    ProgramFolder = QStringLiteral("C:\\ZX6TEST\\");
    fs::MkDir(QStringLiteral("C:\\ZX6TEST"));
    if (fs::FileExists(ExportWhat::OptionsFile()))
        fs::Kill(ExportWhat::OptionsFile());
    {
        ExportWhat d;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Exporter vers Microsoft® Excel"));
        EXPECT_TRUE(d.Check6->isChecked());
        EXPECT_TRUE(d.Check2->isChecked());
        EXPECT_FALSE(d.Check2->isEnabled());
        d.Check4->click();
        EXPECT_FALSE(d.Check6->isChecked());
        EXPECT_FALSE(d.Check6->isEnabled());
        EXPECT_TRUE(d.Check2->isEnabled());
        d.Check2->click();
        d.Check1->click();
        d.Command4->click();
        EXPECT_EQ(DialogText1, QStringLiteral("EXPORT"));
    }
    EXPECT_EQ(fs::ReadTextLines(ExportWhat::OptionsFile()), (QStringList{" 0 ", " 1 ", " 0 ", " 0 "}));
    ExportWhat again;
    EXPECT_FALSE(again.Check2->isChecked());
    EXPECT_TRUE(again.Check4->isChecked());
    EXPECT_FALSE(again.Check6->isEnabled());
    EXPECT_FALSE(again.Check1->isChecked());
    again.Command5_Click();
    EXPECT_TRUE(DialogText1.isEmpty());
}

TEST_F(ExportCopyTest, ZoomFollowsTheWidthOrTheFirstPageHeight) {
    sheet::Workbook& r = *g_->Book[1];
    sheet::PageSetup page = r.Page(1);
    page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = 0;
    r.SetPageSetup(page, 1);
    g_->TheGlobalPrintWidth = 10000;
    g_->TheGlobalPrintHeight = 10000;
    Report({{"", "a"}, {"", "b"}, {"", "c"}});
    r.SetColWidthTwips(1, 3, 2000, 1);
    r.SetRowHeight(1, 3, 8000, 1);
    EXPECT_NEAR(g_->TransferZoom(), 160, 1) << "no separator: the width alone";
    r.SetTextSRC(1, 4, 1, QStringLiteral("  "));
    EXPECT_NEAR(g_->TransferZoom(), 40, 1) << "the first page's height when it is smaller";
    r.SetTextSRC(1, 1, 20, QStringLiteral("z"));
    r.SetColWidthTwips(1, 20, 20000, 1);
    EXPECT_EQ(g_->TransferZoom(), 10);
    r.ClearCells(1, sheet::Range::Cell(4, 1), sheet::ClearKind::All);
    r.SetColHidden(1, 20, true, 1);
    EXPECT_EQ(g_->TransferZoom(), 400);
}

} // namespace
