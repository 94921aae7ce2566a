// The printout of the environment workbook, and the trimming of both workbooks beyond their data.
#include "tests/printing/PrintFixture.h"

#include "platform/sheet/Workbook.h"

#include <map>

namespace {

using testsupport::PrintFixture;

// Drives the environment workbook's preview and printout by menu clicks with scripted answers,
// then reads page settings, column widths and row heights back from the workbooks. A preview can
// change the page setup of the sheet it shows, so the setup is captured while the preview is open
// and, for one sheet, compared again after it has closed. The trimming tests mark columns and rows
// past the data with unusual sizes and look at which marks survive. The footer text is also tested
// alone, with a fixed date and no window.
class EnvironmentPrintTest : public PrintFixture {
protected:
    sheet::Workbook& Environ() { return Book(1); }
    // Previews the active sheet of the environment and gives its page setup during the preview.
    sheet::PageSetup PreviewSheet(int sheet) {
        Environ().SetSheet(sheet);
        sheet::PageSetup during;
        // Registered before the click that opens the preview. The handler writes to a local by
        // reference, so it has to run within that click; if no preview opens, the caller gets a
        // default PageSetup.
        ui::TestScript::AnswerForm(QStringLiteral("SheetPreview"), [&](QWidget& preview) {
            during = Environ().Print().Page(sheet);
            preview.close();
        });
        Click(QStringLiteral("ID_Aperçuavantimpression"));
        return during;
    }
    static QString Moment() {
        return basic::Clock::Current().Now().toString(QStringLiteral("dd/MM/yyyy  hh:mm:ss"));
    }
};

TEST_F(EnvironmentPrintTest, SheetsWithoutPageSettingsGetTheStandardPageAndEverySheetTheFooter) {
    Click(QStringLiteral("ID_Feuilled'environnement"));
    ASSERT_GE(Environ().NumSheets(), 5);
    sheet::PageSetup own = Environ().Print().Page(2);
    own.header = QStringLiteral("Zexora v5 - environnement");
    own.landscape = true;
    own.scale = 70;
    own.printArea = QStringLiteral("$A$1:$D$9");
    // own is a copy, so the changes reach sheet 2 only through this call.
    Environ().Print().SetPageSetup(own, 2);
    const QString path = ForMainOnly::GetQuotationPath(CurrentQuotationSlot);

    const sheet::PageSetup second = PreviewSheet(2);
    EXPECT_EQ(second.header, QStringLiteral("Zexora V6")) << "the old version's name replaced";
    EXPECT_EQ(second.footer, QStringLiteral("&08 &B &C ") + path + QString(20, u' ') + Moment());
    // Only header and footer are replaced on a sheet with its own settings: the landscape, the
    // scale of 70 and the print area set above survive.
    EXPECT_TRUE(second.landscape);
    EXPECT_EQ(second.scale, 70);
    EXPECT_EQ(second.printArea, QStringLiteral("$A$1:$D$9"));

    // Gives sheet 5 some data, since the print area expected below is built from its last used row
    // and column.
    Environ().SetTextSRC(5, 12, 6, QStringLiteral("donnée"));
    const sheet::PageSetup fifth = PreviewSheet(5);
    EXPECT_EQ(fifth.header, QStringLiteral("Zexora V6"));
    EXPECT_DOUBLE_EQ(fifth.bottomMargin, 1);
    EXPECT_DOUBLE_EQ(fifth.footerMargin, 0.7);
    EXPECT_FALSE(fifth.landscape);
    EXPECT_FALSE(fifth.printGridLines);
    EXPECT_FALSE(fifth.printHeadings);
    EXPECT_FALSE(fifth.centerVertically);
    EXPECT_TRUE(fifth.centerHorizontally);
    EXPECT_EQ(fifth.printTitles, QStringLiteral("A1:IV2"));
    EXPECT_EQ(fifth.printArea, QStringLiteral("$A$1:") + sheet::CellReference(Environ().LastUsedRow(5),
                                                                                Environ().LastUsedColumn(5))
                                                              .mid(0));
    EXPECT_EQ(fifth.scale, 100);
    // One page wide and up to 100 pages high: a long sheet runs on to more pages while its width
    // is held to one.
    EXPECT_TRUE(fifth.fitToPage);
    EXPECT_EQ(fifth.fitHeight, 100);
    EXPECT_EQ(fifth.fitWidth, 1);
    EXPECT_EQ(Environ().Print().Page(5), fifth) << "the standard page stays in the workbook";
    ASSERT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
}

TEST_F(EnvironmentPrintTest, APrintMarksTheQuotationModifiedAndGoesToThePrinter) {
    Click(QStringLiteral("ID_Feuilled'environnement"));
    Environ().SetSheet(5);
    // Cleared first, so that a non-zero value afterwards can only come from the print.
    w_->State().NeedToSave = 0;
    const QString pdf = fs::ToNative(Folder) + QStringLiteral("/environnement.pdf");
    ui::ThePrinter().SetOutputFile(pdf);
    AnswerPrinter();
    Click(QStringLiteral("ID_Imprimer"));
    EXPECT_NE(w_->State().NeedToSave, 0);
    EXPECT_TRUE(QFile::exists(pdf)) << testsupport::ScriptLog();
}

TEST(EnvironmentFooterTest, ALongPathIsShortenedInTheMiddle) {
    const QDateTime at(QDate(2026, 2, 3), QTime(9, 5, 7));
    const QString shortPath = QStringLiteral("C:\\DEVIS\\ECOLE.DEV");
    EXPECT_EQ(EnvironmentCommands::EnvironFooter(shortPath, at),
              QStringLiteral("&08 &B &C C:\\DEVIS\\ECOLE.DEV") + QString(20, u' ') + QStringLiteral("03/02/2026  09:05:07"));
    // The path has 3 + 120 + 4 = 127 characters; the footer keeps the first 30 and the last 50
    // with seven dots between, 87 in all. The end of the path, with the file name's extension,
    // stays readable.
    const QString longPath = QStringLiteral("C:\\") + QString(120, u'x') + QStringLiteral(".DEV");
    const QString footer = EnvironmentCommands::EnvironFooter(longPath, at);
    EXPECT_TRUE(footer.startsWith(QStringLiteral("&08 &B &C ") + longPath.left(30) + QStringLiteral(".......") +
                                  longPath.right(50) + QString(20, u' ')));
}

TEST_F(EnvironmentPrintTest, TrimmingKeepsFiveSpareColumnsOnTheRateSheetsOnlyAndTheActiveSheet) {
    sheet::Workbook& env = Environ();
    ASSERT_GE(env.NumSheets(), 8);
    std::map<int, int> lastCol, lastRow;
    for (int s : {3, 5}) {
        lastCol[s] = env.LastDataColumn(s);
        lastRow[s] = env.LastDataRow(s);
        // Keeps the ten columns marked below at number 249 or less.
        ASSERT_LT(lastCol[s], 240);
        env.Layout().SetColWidth(lastCol[s] + 1, lastCol[s] + 10, 3000, s);
        env.Layout().SetRowHeight(lastRow[s] + 2, lastRow[s] + 4, 600, s);
    }
    const int maxCol = env.MaxCol(3);
    // Neither of the two marked sheets, so the check after the trimming shows that the active
    // sheet is left as it was.
    env.SetSheet(6);
    w_->Menus().RemoveBottomLinesRightCols(1);
    EXPECT_EQ(env.Sheet(), 6);
    EXPECT_EQ(env.MaxCol(3), maxCol) << "the extent is not changed";
    // With data up to column 8, columns 9 to 13 keep the width 3000 and 14 to 18 lose it. Both
    // sides are compared as booleans, so a spare column lost and an extra column kept both fail.
    for (int c = lastCol[3] + 1; c <= lastCol[3] + 10; ++c)
        EXPECT_EQ(env.Layout().ColWidth(c, 3) == 3000, c <= lastCol[3] + 5) << "sheet 3, column " << c;
    for (int c = lastCol[5] + 1; c <= lastCol[5] + 10; ++c)
        EXPECT_NE(env.Layout().ColWidth(c, 5), 3000) << "sheet 5, column " << c;
    for (int s : {3, 5}) {
        EXPECT_NE(env.Layout().RowHeight(lastRow[s] + 3, s), 600) << "rows below the data go";
        EXPECT_EQ(env.LastDataColumn(s), lastCol[s]);
        EXPECT_EQ(env.LastDataRow(s), lastRow[s]);
    }
}

TEST_F(EnvironmentPrintTest, TheBillIsTrimmedBeforeItsStoredSheetIsWritten) {
    sheet::Workbook& bill = Book(0);
    const int last = bill.LastDataColumn(2);
    ASSERT_LT(last, 250);
    // Two columns past the data lies within the five spare columns that rate sheet 3 keeps; on the
    // bill it has to go.
    bill.Layout().SetColWidth(last + 2, last + 2, 4000, 2);
    const int rows = bill.LastDataRow(2);
    bill.Layout().SetRowHeight(rows + 3, rows + 3, 700, 2);
    const int active = bill.Sheet();
    w_->SetNeedToSave();
    AnswerZipWindow();
    w_->MnuFileItem_Click(4);
    // Read from the open workbook, not from the stored file: the trimming acts on the bill the
    // user still has on screen.
    EXPECT_NE(bill.Layout().ColWidth(last + 2, 2), 4000);
    EXPECT_NE(bill.Layout().RowHeight(rows + 3, 2), 700);
    EXPECT_EQ(bill.Sheet(), active);
}

} // namespace
