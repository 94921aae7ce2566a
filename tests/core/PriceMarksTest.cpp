#include "core/ForMainOnly_PriceMarks.h"
#include "platform/sheet/Workbook.h"
#include "quotefile/CommonCreateDev.h"
#include "tests/support/OpenQuotationFixture.h"

namespace {

using testsupport::OpenQuotationFixture;
using testsupport::QuotationLine;
using testsupport::QuotationTask;
using testsupport::TaskIndex;

class PriceMarksTest : public OpenQuotationFixture {
protected:
    // The copy buffer as the main window's load makes it, when the program under test has none.
    void OpenCopyBuffer() {
        if (BufferDatabase && BufferDatabase->IsOpen())
            return;
        const QString path = TempFolder + QStringLiteral("GLBUFFER.TMP");
        if (!fs::FileExists(path))
            CommonCreateDev::CreateQuotationDatabase(path, true, true, true);
        BufferDatabase = TheWorkspace->OpenDatabase(path, true);
        ownBuffer_ = true;
    }
    void TearDown() override {
        if (ownBuffer_) {
            BufferDatabase->Close();
            BufferDatabase.reset();
        }
        OpenQuotationFixture::TearDown();
    }
    bool ownBuffer_ = false;

    Poste* OpenWithSheets() {
        testsupport::QuotationContent content;
        content.tasks = {QuotationTask{TaskIndex({1}), 0}, QuotationTask{TaskIndex({1, 1}), 1},
                         QuotationTask{TaskIndex({1, 2}), 2}};
        // A key with a quote, as a damaged file may hold, goes in as a value like any other.
        content.lines = {QuotationLine{TaskIndex({1, 1}), 0, QStringLiteral("en-tête")},
                         QuotationLine{TaskIndex({1, 1}), 1, QStringLiteral("ligne"), QStringLiteral("m")},
                         QuotationLine{TaskIndex({1, 2}), 0}};
        const QString dvz = Folder + QStringLiteral("Prix.DVZ");
        testsupport::BuildCompressedQuotation(dvz, content);
        AnswerZipWindow();
        Open(dvz);
        if (!OpenCount())
            return nullptr;
        // Put in after the opening, whose reindex takes away the lines of no task.
        Current()->State().MinuteObjectDatabase->Execute(
            QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber) VALUES (?, 0)"),
            {QStringLiteral("01'2\"0000000000")});
        return Current();
    }
    static int CountIn(db::Database& d, const QString& sql, const QVariantList& params = {}) {
        const db::RecordsetPtr r = d.OpenRecordset(sql, db::dbOpenSnapshot, params);
        const int n = r->Fields(0).Value().toInt();
        r->Close();
        return n;
    }
};

TEST_F(PriceMarksTest, TheSellingPriceFlagTravelsWithTheBillAndAsksForARedistribution) {
    Poste* w = OpenWithSheets();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    sheet::Workbook& bill = *w->State().BillBook;
    w->State().RedispatchPV = false;
    ForMainOnly::SetGlobalPVIsWrong(-1);
    EXPECT_TRUE(w->GlobalPVIsWrong);
    EXPECT_TRUE(w->State().RedispatchPV);
    EXPECT_EQ(bill.NumberSRC(1, 1, 13), -1);
    ForMainOnly::SetGlobalPVIsWrong(0);
    EXPECT_FALSE(w->GlobalPVIsWrong);
    EXPECT_EQ(bill.NumberSRC(1, 1, 13), 0);
    // Clearing the flag leaves the redistribution asked for.
    EXPECT_TRUE(w->State().RedispatchPV);

    // The bill's formulas follow the flag; set again to the value it holds, the flag still asks for
    // a redistribution, and a formula found in its cell gives way even when it shows that value.
    bill.SetFormulaSRC(1, 2, 20, QStringLiteral("M1*2"));
    ForMainOnly::SetGlobalPVIsWrong(-1);
    EXPECT_EQ(bill.NumberSRC(1, 2, 20), -2);
    w->State().RedispatchPV = false;
    ForMainOnly::SetGlobalPVIsWrong(-1);
    EXPECT_TRUE(w->State().RedispatchPV);
    EXPECT_EQ(bill.NumberSRC(1, 1, 13), -1);
    bill.SetFormulaSRC(1, 1, 13, QStringLiteral("-1"));
    ForMainOnly::SetGlobalPVIsWrong(-1);
    EXPECT_EQ(bill.FormulaSRC(1, 1, 13), QString());
    EXPECT_EQ(bill.NumberSRC(1, 1, 13), -1);
    ForMainOnly::SetGlobalPVIsWrong(0);
    EXPECT_EQ(bill.NumberSRC(1, 2, 20), 0);
}

// Every build-up sheet of the quotation and of the copy buffer, and every task, is marked; a sheet
// cut into the buffer before is still marked when it is pasted later.
TEST_F(PriceMarksTest, MarkingForRecalculationReachesTheQuotationAndTheCopyBuffer) {
    Poste* w = OpenWithSheets();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    OpenCopyBuffer();
    BufferDatabase->Execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"),
                            {QStringLiteral("CUT")});
    BufferDatabase->Execute(
        QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Unit) VALUES (?, 0, ?), (?, 1, ?)"),
        {QStringLiteral("CUT"), QStringLiteral("m2"), QStringLiteral("CUT"), QStringLiteral("u")});
    w->State().NeedToSave = 0;
    w->GlobalPVIsWrong = false;

    ForMainOnly::MarkAllForRecalc();

    db::Database& quotation = *w->State().MinuteObjectDatabase;
    const QString marked = QStringLiteral("SELECT COUNT(*) FROM Minute WHERE LineNumber = 0 AND Unit = ?");
    const QVariantList mark{QStringLiteral("RECALC!")};
    EXPECT_EQ(CountIn(quotation, marked, mark),
              CountIn(quotation, QStringLiteral("SELECT COUNT(*) FROM Minute WHERE LineNumber = 0")));
    EXPECT_EQ(CountIn(quotation, marked + QStringLiteral(" AND TaskIndex = ?"),
                      {mark[0], QStringLiteral("01'2\"0000000000")}),
              1);
    // Lines other than the header keep their unit.
    EXPECT_EQ(
        CountIn(quotation, QStringLiteral("SELECT COUNT(*) FROM Minute WHERE LineNumber = 1 AND Unit = 'm'")),
        1);
    EXPECT_EQ(CountIn(quotation, QStringLiteral("SELECT COUNT(*) FROM WordProc WHERE NOT WPRDataIsWrong")),
              0);
    EXPECT_EQ(CountIn(*BufferDatabase, marked + QStringLiteral(" AND TaskIndex = 'CUT'"), mark), 1);
    EXPECT_EQ(CountIn(*BufferDatabase,
                      QStringLiteral("SELECT COUNT(*) FROM Minute WHERE TaskIndex = 'CUT' AND Unit = 'u'")),
              1);
    EXPECT_NE(w->State().NeedToSave, 0);
    EXPECT_TRUE(w->GlobalPVIsWrong);
    EXPECT_EQ(w->State().BillBook->NumberSRC(1, 1, 13), -1);
}

} // namespace
