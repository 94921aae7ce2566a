// The three layouts of the article window, its state file, the idle rule that reduces and then
// disconnects it, the change of base from its own toolbar, and the members other windows call.
#include "tests/bases/articles/ArticleWindowFixture.h"

#include "bases/files/DatabaseWindowFiles.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Timer.h"
#include "platform/winsys/System.h"

#include <QFrame>
#include <QTreeWidget>

namespace {

using ui::TestScript;
using namespace testsupport;

// Tolerance of the geometry checks: one pixel expressed in twips, so that rounding to whole pixels
// does not fail a comparison.
constexpr int kPixel = winsys::kTwipsPerPixel;

class LayoutsIdleTest : public ThousandArticlesTest {
protected:
    // Names the state file of Mille.zxb in folder 3, whatever base the window shows at that
    // moment. The test that changes the base relies on this to read the state of the base just
    // left.
    QString StateFile() const {
        return fs::ToNative(DatabaseWindowFiles::StateFilePath(Path(3, QStringLiteral("Mille.zxb")), 3,
                                                               QStringLiteral(".STS")));
    }
    // Gives an empty list when the file cannot be opened. Skipping empty parts drops the piece
    // after the final line break, but the leading space of a line such as " 0" is kept, because
    // the tests compare it.
    QStringList StateLines() const {
        QFile f(StateFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    }
    // Replaces the whole file and ends every line, the last included, with CR LF. The ASSERT
    // leaves only this helper when the file cannot be opened; the calling test goes on.
    void WriteState(const QStringList& lines) const {
        QFile f(StateFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    }
    // The tool's (visible, enabled, down) states.
    static std::tuple<bool, bool, bool> States(ListArtMatrix& w, const QString& id) {
        const ui::Tool& t = ToolOf(w, id);
        return {t.Visible(), t.Enabled(), t.State() == 1};
    }
    // Compares position and size rather than the right and bottom edges, so that the rounding of
    // an origin is not added to that of a width or height.
    static void ExpectNear(const QRect& got, const QRect& want) {
        EXPECT_NEAR(got.left(), want.left(), kPixel);
        EXPECT_NEAR(got.top(), want.top(), kPixel);
        EXPECT_NEAR(got.width(), want.width(), kPixel);
        EXPECT_NEAR(got.height(), want.height(), kPixel);
    }
};

// One window is taken through large, narrow, edit and large again. Each block starts from the
// state the previous one left, so the blocks cannot be reordered or run alone.
TEST_F(LayoutsIdleTest, EachLayoutHasItsGeometryColumnsAndTools) {
    OpenThousand();
    // The caption height and the measured height of the toolbar panel enter the expected sizes, so
    // the figures hold whatever the caption and panel measure on the machine running the test.
    const int c = CaptionHeight;
    const int panel = ListArtMatrix::TwipsOf(w->SSPanel3).height();
    const QSize screen = w->ScreenTwips();
    sheet::Workbook& book = w->F1BookART->Book();
    using S = std::tuple<bool, bool, bool>;

    // Large, as it opens.
    EXPECT_EQ(w->SharedModeEdit, 0);
    // The window's position is dropped by building the rectangle at the origin: only its size is
    // compared here.
    ExpectNear(QRect(QPoint(), w->WindowTwips().size()), QRect(0, 0, 11015, 7180));
    // The grid ends where the frame begins at the latest, whatever the toolbar panel's height.
    ExpectNear(ListArtMatrix::TwipsOf(w->F1BookART), QRect(0, panel, 10895, std::min(5135 - c, 5490 - c - panel)));
    EXPECT_NEAR(ListArtMatrix::TwipsOf(w->Frame1).top(), 5490 - c, kPixel);
    EXPECT_EQ(book.MaxCol(), 6);
    EXPECT_FALSE(book.Layout().ColHidden(1));
    EXPECT_TRUE(book.Protection().Protected());
    // The tool of the current layout is down and disabled, while those of the other two layouts
    // are up and enabled. The same pattern is checked after each switch.
    EXPECT_EQ(States(*w, QStringLiteral("ID_Large")), S(true, false, true));
    EXPECT_EQ(States(*w, QStringLiteral("ID_Reduced")), S(true, true, false));
    EXPECT_EQ(States(*w, QStringLiteral("ID_EditMode")), S(true, true, false));
    EXPECT_EQ(States(*w, QStringLiteral("ID_Tree")), S(true, true, false));
    EXPECT_EQ(States(*w, QStringLiteral("ID_Request")), S(false, false, false));
    EXPECT_EQ(States(*w, QStringLiteral("ID_KillArticle")), S(false, false, false));
    EXPECT_EQ(States(*w, QStringLiteral("ID_Reduce")), S(true, true, false));
    EXPECT_EQ(States(*w, QStringLiteral("ID_Ehance")), S(false, true, false));
    EXPECT_TRUE(ToolOf(*w, QStringLiteral("ID_Excel")).Visible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Base d'articles : ") + Path(3, QStringLiteral("Mille.zxb")));

    // Narrow: the sort key's column alone, the window as wide as it.
    ClickTool(*w, QStringLiteral("ID_Reduced"));
    EXPECT_EQ(w->SharedModeEdit, 2);
    // The sort key numbered n is shown in sheet column n + 2. The window opened on key 0, so
    // column 2 sets the width here, and column 3 does after the move to key 1 below.
    EXPECT_NEAR(w->WindowTwips().width(), book.Layout().ColWidthTwips(2) + 535, kPixel);
    EXPECT_NEAR(w->WindowTwips().height(), 5750, kPixel);
    ExpectNear(ListArtMatrix::TwipsOf(w->F1BookART), QRect(0, panel, 10895, std::min(5085 - c, 5490 - c - panel)));
    for (int col = 1; col <= 6; ++col)
        EXPECT_EQ(book.Layout().ColHidden(col), col != 2) << col;
    EXPECT_EQ(States(*w, QStringLiteral("ID_Reduced")), S(true, false, true));
    EXPECT_EQ(States(*w, QStringLiteral("ID_Large")), S(true, true, false));
    EXPECT_FALSE(ToolOf(*w, QStringLiteral("ID_Tree")).Visible());
    EXPECT_FALSE(ToolOf(*w, QStringLiteral("ID_Excel")).Visible());
    EXPECT_FALSE(ToolOf(*w, QStringLiteral("ID_Calcul")).Visible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Mille.zxb"));
    // Changing the sort key changes the width.
    Key(*w, VkRight);
    EXPECT_NEAR(w->WindowTwips().width(), book.Layout().ColWidthTwips(3) + 535, kPixel);

    // Edit: the whole screen less its margins, every column, no protection.
    ClickTool(*w, QStringLiteral("ID_EditMode"));
    EXPECT_EQ(w->SharedModeEdit, 1);
    EXPECT_TRUE(NoMessageShown()) << "a plain base asks nothing";
    const QRect window = w->WindowTwips();
    EXPECT_NEAR(window.width(), screen.width() - 200, kPixel);
    EXPECT_NEAR(window.height(), screen.height() - 800, kPixel);
    // Only the part of the caption above 420 twips is deducted. The second candidate becomes the
    // smaller one once the panel exceeds 2480 - 2105 = 375 twips.
    EXPECT_NEAR(ListArtMatrix::TwipsOf(w->F1BookART).height(),
                std::min(window.height() - 2480 - (c - 420), window.height() - 2105 - (c - 420) - panel), kPixel);
    EXPECT_EQ(book.MaxCol(), 14);
    EXPECT_TRUE(book.Layout().ColHidden(1));
    EXPECT_FALSE(book.Layout().ColHidden(8));
    EXPECT_FALSE(book.Protection().Protected());
    EXPECT_EQ(Cell(*w, 1, 7), QStringLiteral("U"));
    EXPECT_EQ(States(*w, QStringLiteral("ID_EditMode")), S(true, false, true));
    EXPECT_EQ(States(*w, QStringLiteral("ID_Tree")), S(true, false, false));
    EXPECT_FALSE(ToolOf(*w, QStringLiteral("ID_Reduce")).Visible());
    EXPECT_TRUE(ToolOf(*w, QStringLiteral("ID_Request")).Visible());

    // Back to large: the article under the cursor stays.
    const QString article = w->Grid().RowBookmark(Row(*w));
    ClickTool(*w, QStringLiteral("ID_Large"));
    EXPECT_EQ(w->SharedModeEdit, 0);
    EXPECT_EQ(book.MaxCol(), 6);
    EXPECT_EQ(w->Grid().RowBookmark(Row(*w)), article);
}

// Running through the sort keys does not write the state file at each key: it is written once
// the keys rest (its timer), and a close writes the last key at once.
TEST_F(LayoutsIdleTest, TheStateFileWaitsForTheKeysToRestAndTheCloseWritesTheLast) {
    OpenThousand();
    auto* owed = w->findChild<ui::Timer*>(QStringLiteral("StateSaveTimer"));
    ASSERT_NE(owed, nullptr);
    // Opening may leave a save pending. Firing the tick by hand settles it, so that the lines read
    // next are a stable reference and any later change comes from the keys.
    if (owed->Enabled())
        emit owed->Tick();
    const QStringList before = StateLines();
    ASSERT_EQ(before.value(0), QStringLiteral(" 0"));
    Key(*w, VkRight);
    Key(*w, VkRight);
    EXPECT_EQ(w->ActiveIndexArticles, 2);
    EXPECT_EQ(StateLines(), before) << "not written at each key";
    ASSERT_TRUE(owed->Enabled());
    // The tick is emitted directly rather than waited for, so this test does not depend on the
    // length of the delay. The timer must then stop, since nothing is owed any more.
    emit owed->Tick();
    EXPECT_EQ(StateLines().value(0), QStringLiteral(" 2"));
    EXPECT_FALSE(owed->Enabled());
    // The key is now 3 while the file still says 2. That gap is what the close has to make up.
    Key(*w, VkRight);
    EXPECT_EQ(StateLines().value(0), QStringLiteral(" 2"));
    w->close();
    Settle();
    EXPECT_EQ(StateLines().value(0), QStringLiteral(" 3")) << "the close writes what the timer still owed";
}

TEST_F(LayoutsIdleTest, TheStateFileBringsTheBaseBackAndIsReadTolerantly) {
    OpenThousand();
    ClickTool(*w, QStringLiteral("ID_Reduced"));
    Key(*w, VkRight);
    Key(*w, VkRight);
    Key(*w, VkRight);
    const QPoint place = w->WindowTwips().topLeft();
    w->close();
    Settle();
    // The folder number is padded to two digits and the extension ends up in lower case, although
    // it is passed as ".STS".
    EXPECT_TRUE(StateFile().endsWith(QStringLiteral("/Mille - 03.sts")));
    const QStringList lines = StateLines();
    // The order of the lines is the file's format: sort key, top, left, layout, a line left at "0"
    // here, then the transfer mode. Top comes before left, hence y before x below.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral(" 3"));
    EXPECT_NEAR(lines[1].toInt(), place.y(), kPixel);
    EXPECT_NEAR(lines[2].toInt(), place.x(), kPixel);
    EXPECT_TRUE(lines[1].startsWith(QLatin1Char(' ')));
    EXPECT_EQ(lines[3], QStringLiteral(" 2"));
    EXPECT_EQ(lines[4], QStringLiteral("0"));
    EXPECT_EQ(lines[5], QStringLiteral("0"));

    w = Open(3, QStringLiteral("Mille.zxb"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ActiveIndexArticles, 3);
    EXPECT_EQ(w->SharedModeEdit, 2);
    EXPECT_NEAR(w->WindowTwips().left(), place.x(), kPixel);
    EXPECT_NEAR(w->WindowTwips().top(), place.y(), kPixel);
    w->close();
    Settle();

    // The edit layout is never restored.
    WriteState({QStringLiteral(" 1"), QStringLiteral(" 0"), QStringLiteral(" 0"), QStringLiteral(" 1"),
                QStringLiteral("0"), QStringLiteral("3")});
    w = Open(3, QStringLiteral("Mille.zxb"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->SharedModeEdit, 0);
    EXPECT_EQ(w->ActiveIndexArticles, 1);
    EXPECT_EQ(w->Transfer().TransferMode(), 3);

    // A file edited by hand: the clamps.
    const QSize screen = w->ScreenTwips();
    // The expected values are listed in the order of the file's lines, without the fifth line,
    // which is not checked.
    struct Case {
        QStringList lines;
        int key, top, left, layout, mode;
    };
    // Unreadable or out-of-range keys and layouts give 0: "abc" and " 9" for the key, "7" for the
    // layout. Positions are brought into the range from 0 to the screen size less 1000, so a left
    // of 999999 becomes the width less 1000 and a top of -50 becomes 0. The third case follows one
    // that set layout 2 and mode 7, and so shows that missing lines reset their values instead of
    // keeping the old ones.
    const Case cases[] = {
        {{"abc", "-50", "999999", "7", "x", "12"}, 0, 0, screen.width() - 1000, 0, 3},
        {{" 9", " 999999", " -1", " 2", "1", "7"}, 0, screen.height() - 1000, 0, 2, 7},
        {{" 4"}, 4, 0, 0, 0, 0},
        {{}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.join(QLatin1Char('|')).toStdString());
        if (c.lines.isEmpty())
            QFile::remove(StateFile());
        else
            WriteState(c.lines);
        // The file is read again into the window already open, so each case starts with the values
        // the previous one left.
        w->LoadWindowState();
        EXPECT_EQ(w->ActiveIndexArticles, c.key);
        EXPECT_EQ(w->SavedTop(), c.top);
        EXPECT_EQ(w->SavedLeft(), c.left);
        EXPECT_EQ(w->SharedModeEdit, c.layout);
        EXPECT_EQ(w->Transfer().TransferMode(), c.mode);
    }
    EXPECT_TRUE(NoMessageShown());
}

// Checks the delay of the state file with elapsed time, where the test on the timer object fires
// the tick itself.
TEST_F(LayoutsIdleTest, SortKeysRunThroughWriteTheStateFileOnceQuietOrClosed) {
    OpenThousand();
    Wait(200);
    // A recognisable content put in place of the real state. The window passes through keys 1, 2
    // and 3, so a write during the run would replace the " 4" of the first line.
    const QStringList mark = {QStringLiteral(" 4"), QStringLiteral(" 0"), QStringLiteral(" 0"),
                              QStringLiteral(" 0"), QStringLiteral("0"), QStringLiteral("0")};
    WriteState(mark);
    Key(*w, VkRight);
    Key(*w, VkRight);
    // The half second falls inside the delay and the full second further down covers it: the write
    // comes more than 500 ms after a key and at most 1000 ms after the last one.
    Wait(500);
    Key(*w, VkRight);
    EXPECT_EQ(StateLines(), mark) << "nothing written while the keys follow each other";
    Wait(1000);
    EXPECT_EQ(StateLines().value(0), QStringLiteral(" 3"));
    // The mark is put back after the write. Finding it intact two seconds later shows that the
    // save does not repeat by itself.
    WriteState(mark);
    Wait(2000);
    EXPECT_EQ(StateLines(), mark) << "written once";
    Key(*w, VkRight);
    w->close();
    Settle();
    EXPECT_EQ(StateLines().value(0), QStringLiteral(" 4")) << "closing writes what is owed";
}

// The delay is in seconds and the interval in milliseconds. A delay of 180 gives 3 ticks of 60000,
// and 30 gives a single shorter tick of 30000. Zero and negative values count as 120, that is 2
// ticks. 10000 does not follow the division, which would give about 166: it gets the limit 65535.
TEST_F(LayoutsIdleTest, TheIdleDelayGivesTheTickAndTheTicksToWait) {
    path = MakeFilledBase(3, QStringLiteral("Mille.zxb"), 10);
    struct Case {
        int delay, interval, limit;
    };
    const Case cases[] = {{0, 60000, 2},  {-5, 60000, 2}, {30, 30000, 1},  {60, 60000, 1},
                          {120, 60000, 2}, {180, 60000, 3}, {300, 60000, 5}, {600, 60000, 10},
                          {10000, 60000, 65535}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        // The delay is set before the window opens, and a new window is opened for each case, so
        // that its timer is set up from this value.
        IdleDisconnectDelay = c.delay;
        w = Open(3, QStringLiteral("Mille.zxb"));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Timer10->Interval(), c.interval);
        EXPECT_EQ(w->IdleTickLimit(), c.limit);
        w->close();
        Settle();
    }
}

// Idle time works in two stages of two one-minute ticks: the window is reduced after 120 seconds
// with its base still open, and the base is released 120 seconds later. A click on a tool then has
// to undo both.
TEST_F(LayoutsIdleTest, AnIdleWindowReducesThenLetsItsBaseGoAndAToolClickBringsItBackOnItsArticle) {
    OpenThousand();
    w->F1BookART->SetActiveCell(7, 2);
    const QString article = w->Grid().RowBookmark(7);
    // The load's last action (the grid given the focus) is a tenth of a second away.
    Wait(200);
    Wait(60000);
    EXPECT_FALSE(w->Reduced());
    Wait(60000);
    ASSERT_TRUE(w->Reduced());
    EXPECT_NEAR(w->WindowTwips().width(), 2930, kPixel);
    EXPECT_LE(w->WindowTwips().height(), w->ReducedHeight());
    EXPECT_TRUE(ToolOf(*w, QStringLiteral("ID_Ehance")).Visible());
    EXPECT_FALSE(ToolOf(*w, QStringLiteral("ID_Reduce")).Visible());
    EXPECT_FALSE(w->F1BookART->isEnabled());
    EXPECT_FALSE(w->Busy);
    EXPECT_TRUE(w->SSActiveToolBars1->Enabled());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Mille.zxb"));
    // Reduced is not yet disconnected: the article object must still exist at this stage.
    EXPECT_NE(w->ListArtArticleObject, nullptr);

    Wait(120000);
    ASSERT_TRUE(w->Disconnected());
    EXPECT_EQ(w->ListArtArticleObject, nullptr);
    EXPECT_EQ(w->ListArtArticleRecordset, nullptr);
    EXPECT_TRUE(ToolOf(*w, QStringLiteral("ID_Disconnected")).Visible());
    EXPECT_FALSE(ToolOf(*w, QStringLiteral("ID_Ehance")).Visible());
    // The row's bookmark is kept by the grid when the recordset goes, as it is the only way back
    // to the article once the base is reopened.
    EXPECT_EQ(w->Grid().SavedBookmark(), article);
    EXPECT_FALSE(w->Timer10->Enabled());

    // The narrow layout's tool: the base again, on the same article, then the command.
    BaseToOpen = QStringLiteral("another window's base");
    ClickTool(*w, QStringLiteral("ID_Reduced"));
    EXPECT_FALSE(w->Disconnected());
    EXPECT_FALSE(w->Reopening());
    ASSERT_NE(w->ListArtArticleObject, nullptr);
    EXPECT_EQ(w->SharedModeEdit, 2);
    EXPECT_FALSE(w->Reduced());
    EXPECT_EQ(w->Grid().RowBookmark(Row(*w)), article);
    EXPECT_TRUE(w->F1BookART->isEnabled());
    EXPECT_TRUE(w->Timer10->Enabled());
    // The window keeps its slot 0 through the disconnection, so other windows still find it at the
    // same index.
    EXPECT_EQ(ArticleWindow(0), w);
    EXPECT_TRUE(NoMessageShown());
}

TEST_F(LayoutsIdleTest, TheEditLayoutAndTheLongestDelayNeverLetTheBaseGo) {
    OpenThousand();
    ClickTool(*w, QStringLiteral("ID_EditMode"));
    // Ten minutes, against the two that would reduce the window in another layout. The edit layout
    // stops the timer altogether instead of ignoring its ticks.
    Wait(600000);
    EXPECT_FALSE(w->Reduced());
    EXPECT_FALSE(w->Timer10->Enabled());
    // Leaving the edit layout starts the count again.
    ClickTool(*w, QStringLiteral("ID_Large"));
    EXPECT_TRUE(w->Timer10->Enabled());
    // Two full ticks plus a margin of 200 ms. Time spent in the edit layout does not count, so the
    // whole delay has to pass again.
    Wait(120200);
    EXPECT_TRUE(w->Reduced());
    w->close();
    Settle();

    // With this delay the timer is not left running towards its limit of 65535 ticks: it is off.
    IdleDisconnectDelay = 10000;
    w = Open(3, QStringLiteral("Mille.zxb"));
    ASSERT_NE(w, nullptr);
    Wait(600000);
    EXPECT_FALSE(w->Reduced());
    EXPECT_FALSE(w->Timer10->Enabled());
    w->close();
    Settle();

    // A short delay acts at the first tick.
    IdleDisconnectDelay = 30;
    w = Open(3, QStringLiteral("Mille.zxb"));
    ASSERT_NE(w, nullptr);
    // 29 seconds stay short of the 30-second tick; the 1.2 seconds that follow pass it once, which
    // is enough with a limit of one tick.
    Wait(29000);
    EXPECT_FALSE(w->Reduced());
    Wait(1200);
    EXPECT_TRUE(w->Reduced());
    // The reduction tool brings it back at once.
    ClickTool(*w, QStringLiteral("ID_Ehance"));
    EXPECT_FALSE(w->Reduced());
    ClickTool(*w, QStringLiteral("ID_Reduce"));
    EXPECT_TRUE(w->Reduced());
}

TEST_F(LayoutsIdleTest, AnotherBaseChosenFromTheWindowReplacesItsBaseUnlessItIsShownAlready) {
    OpenThousand();
    MakeFilledBase(3, QStringLiteral("Autre.zxb"), 20);
    MakeFilledBase(3, QStringLiteral("Trois.zxb"), 30);
    Key(*w, VkRight);
    const QPoint place = w->WindowTwips().topLeft();

    // The same base: a warning, nothing changes.
    CurrentPathNumber = 3;
    // The answers to the chooser and to the message are queued before the click, because both
    // dialogs run inside it.
    AnswerChooser(QStringLiteral("Mille.zxb"));
    TestScript::Answer(ui::vbOK);
    ClickTool(*w, QStringLiteral("ID_Base"));
    const QString same = QStringLiteral("La base : Mille.zxb est déjà ouverte dans le présent gestionnaire !");
    ASSERT_TRUE(MessageShown(same)) << ScriptLog();
    EXPECT_EQ(TestScript::FindMessage(same)->title, QStringLiteral("Base déjà ouverte"));
    EXPECT_EQ(TestScript::FindMessage(same)->icon, ui::vbExclamation);
    EXPECT_EQ(Beeps(), 1);
    // The window holds its base name in proper case, so the path is converted the same way before
    // it is compared.
    EXPECT_EQ(w->ZeFullBaseName, basic::ProperCase(path));

    // A base shown in another window: the question, No by default; No keeps this base.
    ListArtMatrix* other = Open(3, QStringLiteral("Autre.zxb"));
    ASSERT_NE(other, nullptr);
    TestScript::ClearLog();
    AnswerChooser(QStringLiteral("Autre.zxb"));
    TestScript::Answer(ui::vbNo);
    ClickTool(*w, QStringLiteral("ID_Base"));
    const QString shown = QStringLiteral("La base : Autre.zxb est déjà présente à l'écran !\r\n\r\nSouhaitez vous en "
                                         "ouvrir une seconde instance ?");
    ASSERT_TRUE(MessageShown(shown)) << ScriptLog();
    EXPECT_EQ(TestScript::FindMessage(shown)->title, QStringLiteral("Base déjà ouverte"));
    EXPECT_EQ(TestScript::FindMessage(shown)->defaultButton, ui::vbDefaultButton2);
    EXPECT_EQ(w->ZeFullBaseName, basic::ProperCase(path));

    // A cancelled chooser changes nothing either.
    AnswerChooser();
    ClickTool(*w, QStringLiteral("ID_Base"));
    EXPECT_EQ(w->ZeFullBaseName, basic::ProperCase(path));

    // Another base: the window keeps its place and slot, the state of the base it leaves is saved.
    TestScript::ClearLog();
    const int slot = w->MyID;
    AnswerChooser(QStringLiteral("Trois.zxb"));
    ClickTool(*w, QStringLiteral("ID_Base"));
    EXPECT_TRUE(NoMessageShown());
    EXPECT_EQ(w->ZeFullBaseName, basic::ProperCase(Path(3, QStringLiteral("Trois.zxb"))));
    EXPECT_EQ(w->MyID, slot);
    // The key comes from the new base, which has no saved state, and not from key 1 used in the
    // base just left.
    EXPECT_EQ(w->ActiveIndexArticles, 0);
    // The bases were given different sizes, so 30 rows can only be Trois.zxb: Autre.zxb has 20.
    EXPECT_EQ(Rows(*w), 30);
    EXPECT_NEAR(w->WindowTwips().left(), place.x(), kPixel);
    EXPECT_NEAR(w->WindowTwips().top(), place.y(), kPixel);
    // This is still the file of Mille.zxb, where the single move to the right left key 1.
    EXPECT_EQ(StateLines().value(0), QStringLiteral(" 1"));
    EXPECT_FALSE(w->Busy);
    EXPECT_TRUE(w->isEnabled());
}

TEST_F(LayoutsIdleTest, AnotherWindowFindsAnArticleEvenInADisconnectedWindow) {
    OpenThousand();
    // The two idle stages, 120 seconds each, plus a margin of 200 ms.
    Wait(240200);
    ASSERT_TRUE(w->Disconnected());
    const QStringList keys = {QStringLiteral("Article numéro 640"), QString(), QString(), QString(), QString()};
    // The search takes its criteria from these shared variables when DialogText10 holds this word.
    // The two arguments of the call then have no effect, as the values passed on purpose show.
    DialogText4 = keys[0];
    DialogText10 = QStringLiteral("FORRETRIEVING");
    w->Grid().MatchTheArticle(QStringLiteral("ignored"), 9);
    EXPECT_FALSE(w->Disconnected());
    EXPECT_FALSE(w->Reduced());
    EXPECT_EQ(CurrentKey(*w), keys[0]);
    // The request serves once: the call empties the word, which is why it is set again before the
    // second search.
    EXPECT_EQ(DialogText10, QString());
    EXPECT_TRUE(w->Timer10->Enabled());

    // By its reference: the sort key follows for the search, then comes back.
    DialogText4.clear();
    // Column 3 holds the reference. With DialogText4 cleared, this is the criterion left for the
    // search.
    DialogText5 = Cell(*w, 40, 3);
    DialogText10 = QStringLiteral("FORRETRIEVING");
    const QString reference = DialogText5;
    w->Grid().MatchTheArticle(QString(), 0);
    DialogText5.clear();
    EXPECT_EQ(w->ActiveIndexArticles, 0);
    EXPECT_EQ(Cell(*w, Row(*w), 3), reference);
    EXPECT_TRUE(NoMessageShown());
}

TEST_F(LayoutsIdleTest, ABaseHeldElsewhereWhenTheWindowComesBackClosesTheWindow) {
    OpenThousand();
    Wait(240200);
    ASSERT_TRUE(w->Disconnected());
    // The base can be held here because the idle window has released it. The object must live
    // until the end of the test, so that the click finds the base still taken.
    HeldElsewhere held(path);
    ASSERT_TRUE(held.Held());
    TestScript::Answer(ui::vbOK);
    ClickTool(*w, QStringLiteral("ID_Disconnected"));
    EXPECT_TRUE(MessageShown(QStringLiteral("La base est actuellement indisponible.\r\nEssayez plus tard !")));
    // The closing must be completed before the windows are counted.
    Settle();
    EXPECT_EQ(ArticleWindowsInUse(), 0);
    EXPECT_TRUE(ArticleWindowsShown().isEmpty());
}

TEST_F(LayoutsIdleTest, RefreshingKeepsTheCurrentArticleAndItsOffsetFromTheTop) {
    OpenThousand();
    w->F1BookART->View().SetTopRow(20);
    // The cursor is 10 rows below the top row. This is the distance the refresh has to keep.
    w->F1BookART->SetActiveCell(30, 2);
    const QString article = w->Grid().RowBookmark(30);
    const QString first = w->Grid().RowBookmark(1);
    // Another user adds an article that sorts between rows 5 and 6.
    AddKeyed(path, {{KeyOf(*w, 5) + QStringLiteral(" bis"), QStringLiteral("Z"), QString(), QString(), QString()}});
    w->Grid().RefreshTheScreen(true);
    EXPECT_EQ(w->Grid().RowBookmark(1), first);
    EXPECT_EQ(KeyOf(*w, 6), KeyOf(*w, 5) + QStringLiteral(" bis"));
    // The article moves from row 30 to 31 and the top row from 20 to 21, so the offset is still 10
    // and the view does not jump.
    EXPECT_EQ(Row(*w), 31);
    EXPECT_EQ(w->Grid().RowBookmark(31), article);
    EXPECT_EQ(w->F1BookART->View().TopRow(), 21);
    EXPECT_TRUE(NoMessageShown());
}

} // namespace
