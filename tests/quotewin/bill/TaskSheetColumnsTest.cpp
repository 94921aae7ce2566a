#include "tests/quotewin/bill/BillFixture.h"

#include "platform/sheet/Workbook.h"

namespace {

using testsupport::kTaskSheet;

constexpr int kLastShownColumn = 9; // I

// The task sheet of "Gestion des postes" shows columns A to I; its working columns from J on stay
// out of view through the save, the reopening and the trim of the bill before a save.
class TaskSheetColumnsTest : public testsupport::BillFixture {
protected:
    // Saved, closed and opened again on "Gestion des postes".
    void SaveAndReopen() {
        w_->SetNeedToSave();
        AnswerZipWindow();
        w_->MnuFileItem_Click(4);
        w_->MnuFileItem_Click(3);
        ui::DoEvents();
        ASSERT_EQ(OpenCount(), 0) << testsupport::ScriptLog();
        AnswerZipWindow();
        Open(QString(path_).replace(QStringLiteral(".DEV"), QStringLiteral(".DVZ")));
        ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
        w_ = Current();
        ASSERT_EQ(w_->TheWhereAmIStringValue, QStringLiteral("A"));
    }
    sheet::Workbook& Bill() { return w_->Bill().Book(); }
};

TEST_F(TaskSheetColumnsTest, TheTrimBeforeASaveKeepsWhatEachSheetShows) {
    sheet::Workbook& book = Bill();
    ASSERT_GT(book.LastDataColumn(kTaskSheet), kLastShownColumn);
    book.SetMaxCol(kLastShownColumn, kTaskSheet);
    const int editionColumns = book.MaxCol(testsupport::kEdition);
    const int workingColumns = book.LastDataColumn(kTaskSheet);
    w_->Bill().RemoveBottomLinesRightCols();
    EXPECT_EQ(book.MaxCol(kTaskSheet), kLastShownColumn);
    EXPECT_EQ(book.MaxCol(testsupport::kEdition), editionColumns);
    EXPECT_EQ(book.LastDataColumn(kTaskSheet), workingColumns) << "the working columns are kept";
}

TEST_F(TaskSheetColumnsTest, TheTaskSheetShowsAToIAfterASaveAndAReopening) {
    Click(QStringLiteral("ID_Gestionnairedeposte"));
    ASSERT_EQ(Bill().MaxCol(kTaskSheet), kLastShownColumn);
    SaveAndReopen();
    EXPECT_EQ(Bill().Sheet(), kTaskSheet);
    EXPECT_EQ(Bill().MaxCol(kTaskSheet), kLastShownColumn);
    EXPECT_GT(Bill().LastDataColumn(kTaskSheet), kLastShownColumn) << "the working columns are kept";
}

// A quotation saved while the trim widened the task sheet is put right when it opens.
TEST_F(TaskSheetColumnsTest, AStoredTaskSheetWidenedByAnEarlierSaveIsPutRightAtOpening) {
    Bill().SetMaxCol(Bill().LastDataColumn(kTaskSheet), kTaskSheet);
    SaveAndReopen();
    EXPECT_EQ(Bill().MaxCol(kTaskSheet), kLastShownColumn);
}

} // namespace
