#include "tests/bases/groups/GroupInsertFixture.h"

#include "bases/groups/GroupWindowCalc.h"
#include "bases/groups/GroupWindowContent.h"
#include "core/SpreadsheetProgram.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/fs/TextFile.h"
#include "tests/support/SpreadsheetProgramStandIn.h"
#include "tests/support/ui/ScriptAsserts.h"


namespace {

using namespace testsupport;
using ui::TestScript;

class GroupBookExchangeTest : public GroupInsertTest {
protected:
    void SetUp() override {
        GroupInsertTest::SetUp();
        NameSpreadsheetProgram();
        if (fs::FileExists(GroupWindowContent::ExportFile()))
            fs::Kill(GroupWindowContent::ExportFile());
    }
    // The group's workbook as the base holds it, read through the window's own connection (the edit
    // mode holds the base alone).
    static QByteArray Stored(ListGroupMatrix& w, int master) {
        const db::RecordsetPtr rs = w.State().GroupObject->OpenRecordset(
            QStringLiteral("SELECT XtendedCalc FROM Groups WHERE MasterGroupIndex = ?1"), db::dbOpenSnapshot, {master});
        const QByteArray bytes = rs->Fields(0).Value().toByteArray();
        rs->Close();
        return bytes;
    }
    // Every filled cell of the book's sheets, "sheet!row,col=entry", but for the two heading rows
    // of the articles' sheet, which the import writes again.
    static QStringList Cells(const sheet::Workbook& b) {
        QStringList cells;
        for (int s = 1; s <= b.NumSheets(); ++s) {
            cells << b.SheetName(s);
            for (int r = s == 2 ? 3 : 1; r <= b.LastUsedRow(s); ++r)
                for (int c = 1; c <= b.LastUsedColumn(s); ++c)
                    if (const QString e = b.EntrySRC(s, r, c); !e.isEmpty())
                        cells << QStringLiteral("%1!%2,%3=").arg(s).arg(r).arg(c) + e;
        }
        return cells;
    }
    void Import(ListGroupMatrix& w, const QString& file, std::initializer_list<int> then = {}) {
        TestScript::Answer(ui::vbOK);
        TestScript::AnswerPaths({file});
        for (int answer : then)
            TestScript::Answer(answer);
        ClickTool(w, "ID_ImportExcel");
        Pass(300);
    }
};

// A calculation group's book sent to the application, edited there and brought back, recorded in
// the base; a file that is no workbook puts the book back as it was; a file still open in the
// application is not replaced.
TEST_F(GroupBookExchangeTest, TheContentBookGoesToTheApplicationAndComesBack) {
    MakePlumbing();
    MakeSite();
    ListGroupMatrix* w = OpenSite();
    ASSERT_NE(w, nullptr) << ScriptLog();
    ClickTool(*w, "ID_EditMode");
    ASSERT_EQ(w->State().SharedModeEdit, ListGroupMatrix::ModeEdit) << ScriptLog();
    SelectRow(*w, RowOf(*w, QStringLiteral("A")));
    Pass(250);
    w->Calc().CreateGroupCalc();
    ASSERT_TRUE(w->State().IntelliGroup);
    Content(*w).SetNumberSRC(1, 2, 2, 3);
    w->State().BooklWasChanged = true;
    w->Calc().RecordTheSpreadsheet();
    const QStringList before = Cells(Content(*w));

    TestScript::ClearLog();
    ClickTool(*w, "ID_ExportExcel");
    const QString file = GroupWindowContent::ExportFile();
    ASSERT_TRUE(fs::FileExists(file)) << ScriptLog();
    EXPECT_EQ(testsupport::LaunchesShown(),
              QStringList{fs::ToNative(QStringLiteral("C:\\TABLEURS\\tableur")) + QStringLiteral(" ") + fs::ToNative(file)});

    // The exported file edited in the application, then brought back.
    sheet::Workbook edited;
    edited.Read(file);
    edited.SetNumberSRC(1, 2, 2, 7);
    edited.Write(file, sheet::FileType::SpreadsheetV5);
    TestScript::ClearLog();
    Import(*w, file);
    ASSERT_NE(testsupport::LastFileDialog(), nullptr);
    EXPECT_EQ(testsupport::LastFileDialog()->defaultText, QStringLiteral("XLGroups.xlsx"));
    EXPECT_EQ(TitleOf(TestScript::MessageTexts().value(0)),
              QStringLiteral("TRES IMPORTANT : ATTENTION A LA CONFORMITE DU DOCUMENT IMPORTE"));
    QStringList expected = before;
    expected.replaceInStrings(QStringLiteral("1!2,2=3"), QStringLiteral("1!2,2=7"));
    EXPECT_EQ(Cells(Content(*w)), expected);
    sheet::Workbook stored;
    stored.FromBytes(Stored(*w, 1001));
    EXPECT_EQ(stored.NumberSRC(1, 2, 2), 7);

    // A file that is no workbook: the message, and the book as it was.
    const QString bad = QStringLiteral("C:\\TABLEURS\\Abime.xlsx");
    fs::WriteAllBytesAtomic(bad, QByteArray("PK\x03\x04 rien", 9));
    TestScript::ClearLog();
    Import(*w, bad, {ui::vbOK});
    EXPECT_EQ(TestScript::MessageTexts().value(1), QStringLiteral("Impossible de lire ou d'interpréter le fichier : ") + bad);
    EXPECT_EQ(Cells(Content(*w)), expected);
    stored.FromBytes(Stored(*w, 1001));
    EXPECT_EQ(stored.NumberSRC(1, 2, 2), 7);

    // While the application keeps the exported file open, no new export.
    fs::WriteTextLines(TempFolder + QStringLiteral(".~lock.XLGroups.xlsx#"), {QStringLiteral("x")});
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    ClickTool(*w, "ID_ExportExcel");
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Impossible de détruire le fichier ") + file +
                          QStringLiteral(" assurez vous qu'il n'est pas ouvert sous Ms Excel SVP.")});
    EXPECT_TRUE(testsupport::LaunchesShown().isEmpty());
}

} // namespace
