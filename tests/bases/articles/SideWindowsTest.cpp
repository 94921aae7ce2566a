// The article window's side of its side windows: the tools that open and close them, a side
// window passing from one article window to another, the follow-up that reloads them after a
// move, the closings with the window, the old bases without the attachment fields, and the one
// instance of the program that may hold their scratch files.
#include "tests/bases/articles/SideWindowFixture.h"

#include "platform/fs/FileLock.h"

namespace {

using ui::TestScript;
using namespace testsupport;

class SideWindowsTest : public SideWindowTest {};

TEST_F(SideWindowsTest, EachToolOpensItsWindowPressedAndClosesItReleased) {
    MakeAttachmentBase();
    ListArtMatrix* w = OpenOnArticle(QStringLiteral("Annexes.zxb"), QStringLiteral("Calcule"), false);
    ASSERT_NE(w, nullptr) << ScriptLog();
    struct Case {
        const char* tool;
        Kind kind;
        bool* flag;
    };
    const Case cases[] = {{"ID_Calcul", Kind::Calc, &ArticleSheetWindowOpen},
                          {"ID_Text", Kind::Text, &ArticleTextWindowOpen},
                          {"ID_Graphic", Kind::Picture, &ArticleGraphicWindowOpen}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        ASSERT_TRUE(ToolOf(*w, QString::fromLatin1(c.tool)).Enabled());
        Press(*w, c.tool);
        ArticleSideWindow* side = ArticleSideWindow::Loaded(c.kind);
        ASSERT_NE(side, nullptr) << ScriptLog();
        EXPECT_TRUE(*c.flag);
        EXPECT_EQ(side->IdentifiedID, w->MyID);
        EXPECT_TRUE(side->isVisible());
        EXPECT_EQ(ToolOf(*w, QString::fromLatin1(c.tool)).State(), 1);
        EXPECT_EQ(side->windowTitle(), QStringLiteral("CONSULTATION : Calcule"));
        Press(*w, c.tool);
        EXPECT_EQ(ArticleSideWindow::Loaded(c.kind), nullptr);
        EXPECT_FALSE(*c.flag);
        EXPECT_EQ(ToolOf(*w, QString::fromLatin1(c.tool)).State(), 0);
    }
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

} // namespace
