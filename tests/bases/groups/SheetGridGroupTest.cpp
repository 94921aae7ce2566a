// The grid settings dialog on the content sheet of a group window: the visible size set, the
// window's sheet marked changed, the grid lines left to the window.
#include "bases/SheetGrid.h"
#include "platform/ui/Modal.h"
#include "tests/bases/groups/GroupWindowFixture.h"

namespace {

using testsupport::GroupWindowTest;
using ui::TestScript;

// The dialog runs twice on one window. The first run enters a row count that is refused, then a
// valid size; the second is cancelled. Each AnswerFormAs script is registered before ShowModal,
// which opens the form the script then drives.
TEST_F(GroupWindowTest, TheGridSettingsOfAGroupWindowSizeItsContentSheet) {
    MakeGroups(3, QStringLiteral("Chantier.GRP"),
               {{QStringLiteral("Chauffe-eau"), QStringLiteral("CE1"), 1001}});
    ListGroupMatrix* w = Open(3, QStringLiteral("Chantier.GRP"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    sheet::Workbook& content = Content(*w);
    content.SetMaxRow(120);
    content.SetMaxCol(12);
    const bool grid = content.Display().View().gridLines;
    w->State().BooklWasChanged = false;
    // These shared globals are set before the dialog is built: the calling side in DialogText7,
    // the window's number in DialogNumber10. DialogText7 is cleared at the end so that later tests
    // don't inherit it.
    DialogText7 = QStringLiteral("FROMGROUPS");
    DialogNumber10 = w->State().MyID;
    TestScript::ClearLog();
    TestScript::AnswerFormAs<SheetGrid>([](SheetGrid& d) {
        EXPECT_TRUE(d.Check1->isHidden());
        EXPECT_EQ(d.Text1->Text(), QStringLiteral("120"));
        // Columns are offered by letter: A is 1, so the 12 set above reads L.
        EXPECT_EQ(d.Combo1->Text(), QStringLiteral("L"));
        // 65537 is one past the limit. The vbOK answer is queued before the press because the
        // message appears during it, and the form stays open for a second try.
        d.Text1->SetText(QStringLiteral("65537"));
        TestScript::Answer(ui::vbOK);
        d.Command1->Press();
        d.Text1->SetText(QStringLiteral("200"));
        // List indexes start at 0, so 4 is column E and MaxCol becomes 5.
        d.Combo1->SetListIndex(4);
        d.Command1->Press();
    });
    {
        SheetGrid dialog(w);
        ui::ShowModal(dialog);
    }
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Nombre de lignes incorrect (1 à 65536) !")});
    EXPECT_EQ(content.MaxRow(), 200);
    EXPECT_EQ(content.MaxCol(), 5);
    EXPECT_EQ(content.Display().View().gridLines, grid);
    EXPECT_TRUE(w->State().BooklWasChanged);
    // Cancelled: nothing changes, nothing is marked.
    w->State().BooklWasChanged = false;
    TestScript::AnswerFormAs<SheetGrid>([](SheetGrid& d) {
        d.Text1->SetText(QStringLiteral("9"));
        d.Command2->Press();
    });
    {
        SheetGrid dialog(w);
        ui::ShowModal(dialog);
    }
    EXPECT_EQ(content.MaxRow(), 200);
    EXPECT_FALSE(w->State().BooklWasChanged);
    DialogText7.clear();
}

} // namespace
