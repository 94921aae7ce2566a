// The idle cycle of the group window (reduced after one delay, its base let go after a second,
// taken back on the next click), its refresh and search from the other windows, and the state
// file that brings the window back as it was left.
#include "tests/bases/groups/GroupWindowFixture.h"

#include "bases/files/DatabaseWindowFiles.h"
#include "bases/groups/GroupWindowList.h"
#include "core/Wendrix.h"

namespace {

using testsupport::GroupRow;
using testsupport::GroupWindowTest;
using testsupport::MessageShownStartingWith;
using testsupport::NoMessageShown;
using ui::TestScript;

// Tests one group window at a time over a small numbered base. OpenThirty gives the usual window,
// Pass lets time go by, and the outcome is read from the window's state, its bar and its state
// file. A test that loops over cases closes the window at the end of each turn, since the next one
// rebuilds the same file.
class GroupIdleTest : public GroupWindowTest {
protected:
    // Thirty groups "Groupe 00001"... in folder 3, opened with an idle delay in seconds.
    // A loop of cases makes it afresh each time.
    ListGroupMatrix* OpenThirty(int32_t delay) {
        IdleDisconnectDelay = delay;
        // The base of the former turn is still on disk and may have gained groups, as in the
        // refresh test; without this removal a case would not surely start from thirty.
        QFile::remove(fs::ToNative(Path(3, QStringLiteral("Chantier.GRP"))));
        path_ = MakeGroups(3, QStringLiteral("Chantier.GRP"), Numbered(30));
        ListGroupMatrix* w = Open(3, QStringLiteral("Chantier.GRP"));
        // ASSERT_NE cannot be used in a function that returns a value, so a failed opening is only
        // recorded here and each caller must test the pointer itself.
        EXPECT_NE(w, nullptr) << testsupport::ScriptLog();
        TestScript::ClearLog();
        return w;
    }
    static QString CurrentName(ListGroupMatrix& w) {
        return w.State().GroupRecordset->Fields(QStringLiteral("GroupName")).Value().toString();
    }
    // The group shown, then a minute without any action: reduced, then disconnected.
    void IdleMinute() {
        // A first quarter of a second lets the selected group be shown; the 60000 ms that follow
        // are two delays of 30 s, so this suits a window opened with OpenThirty(30).
        Pass(250);
        Pass(60000);
    }
    static bool ToolShown(ListGroupMatrix& w, const char* id) { return GroupTool(w, id).Visible(); }
    // Nobody holds the base: it opens exclusively.
    bool BaseFree() const {
        try {
            TheWorkspace->OpenDatabase(path_, true, false)->Close();
            return true;
        } catch (const basic::Error&) {
            return false;
        }
    }
    // The state file of the base, written by hand.
    void WriteState(const QStringList& lines) const {
        const QString file = DatabaseWindowFiles::StateFilePath(basic::ProperCase(path_), 3, QStringLiteral(".STG"));
        QFile f(fs::ToNative(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines.join(QStringLiteral("\r\n")).toLatin1());
    }
    static QStringList StateLines(ListGroupMatrix& w) { return DatabaseWindowFiles::ReadStateLines(w.StateFilePath(), 5); }

    QString path_;
};

// Each case measures the cycle from both sides: with a delay of 30 s the window must still be
// whole at 29 s, reduced but connected at 30 s, and disconnected at 60 s.
TEST_F(GroupIdleTest, AnIdleWindowReducesThenLetsGoOfItsBase) {
    struct Case {
        int32_t delay; // seconds
        int reduceMs;  // idle time before the window reduces, and as long again before it lets go
    };
    for (const Case& c : {Case{30, 30000}, Case{120, 120000}}) {
        SCOPED_TRACE(c.delay);
        ListGroupMatrix* w = OpenThirty(c.delay);
        ASSERT_NE(w, nullptr);
        Pass(c.reduceMs - 1000);
        EXPECT_FALSE(w->IsReduced());
        Pass(1000);
        EXPECT_TRUE(w->IsReduced());
        EXPECT_FALSE(w->State().Disconnected());
        EXPECT_TRUE(ToolShown(*w, "ID_Ehance"));
        Pass(c.reduceMs);
        EXPECT_TRUE(w->State().Disconnected());
        EXPECT_FALSE(w->State().GroupObject);
        EXPECT_FALSE(ToolShown(*w, "ID_Ehance"));
        EXPECT_TRUE(ToolShown(*w, "ID_Disconnected"));
        EXPECT_TRUE(BaseFree());
        // The reduction made by the idle cycle is not stored as a mode chosen by the user: the
        // fourth line stays 0, where a click on ID_Reduced writes 2.
        EXPECT_EQ(StateLines(*w).value(3), QStringLiteral("0"));
        EXPECT_EQ(w->State().ListedGroupCount(), 30);
        EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
        w->UnloadMe();
        Settle();
    }
}

TEST_F(GroupIdleTest, NoIdleCycleWithTheLongestDelayNorInEditMode) {
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit);
        ListGroupMatrix* w = OpenThirty(edit ? 30 : 10000);
        ASSERT_NE(w, nullptr);
        if (edit)
            ClickTool(*w, "ID_EditMode");
        // A day is 86400 s, more than eight delays of 10000 s and 2880 delays of 30 s, so a delay
        // counted as usual would have disconnected both windows. In milliseconds it is 86400000,
        // which still fits in an int.
        Pass(24 * 3600 * 1000);
        EXPECT_FALSE(w->IsReduced());
        EXPECT_FALSE(w->State().Disconnected());
        ASSERT_TRUE(w->State().GroupObject);
        EXPECT_EQ(w->State().GroupObject->Exclusive(), edit);
        w->UnloadMe();
        Settle();
    }
}

// The second case needs twice the delay of the first: 30000 ms only reduce the window, 60000 ms
// also take its base away, and a different button is then shown for the way back. Both buttons
// must lead to the same state.
TEST_F(GroupIdleTest, AClickOnTheBarGivesTheWindowBackAtItsFormerRow) {
    struct Case {
        const char* tool; // the bar's button
        int idleMs;       // after the group shown
        bool disconnected;
    };
    for (const Case& c : {Case{"ID_Ehance", 30000, false}, Case{"ID_Disconnected", 60000, true}}) {
        SCOPED_TRACE(c.tool);
        ListGroupMatrix* w = OpenThirty(30);
        ASSERT_NE(w, nullptr);
        SelectRow(*w, 17);
        Pass(250);
        Pass(c.idleMs);
        ASSERT_TRUE(w->IsReduced());
        ASSERT_EQ(w->State().Disconnected(), c.disconnected);
        ClickTool(*w, c.tool);
        EXPECT_FALSE(w->State().Disconnected());
        ASSERT_TRUE(w->State().GroupObject);
        EXPECT_FALSE(w->State().GroupObject->Exclusive());
        EXPECT_FALSE(w->IsReduced());
        EXPECT_FALSE(ToolShown(*w, "ID_Ehance"));
        EXPECT_FALSE(ToolShown(*w, "ID_Disconnected"));
        EXPECT_EQ(w->F1BookGROUP[0]->Row(), 17);
        EXPECT_EQ(CurrentName(*w), QStringLiteral("Groupe 00017"));
        EXPECT_EQ(w->Label53->Caption(), QStringLiteral("Groupe 00017"));
        // The idle cycle starts again.
        Pass(30000);
        EXPECT_TRUE(w->IsReduced());
        EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
        w->UnloadMe();
        Settle();
    }
}

TEST_F(GroupIdleTest, ARefreshOfADisconnectedWindowWaitsForTheNextClick) {
    for (const bool disconnected : {false, true}) {
        SCOPED_TRACE(disconnected);
        ListGroupMatrix* w = OpenThirty(30);
        ASSERT_NE(w, nullptr);
        SelectRow(*w, 12);
        if (disconnected)
            IdleMinute();
        ASSERT_EQ(w->State().Disconnected(), disconnected);
        // Another window added two groups that sort first.
        AddGroups(path_, {{QStringLiteral("Aa"), QStringLiteral("AA"), 2001}, {QStringLiteral("Ab"), QStringLiteral("AB"), 2002}});
        w->RefreshTheScreen();
        // A connected window reads the two new groups at once, 30 + 2 = 32. A disconnected one
        // keeps its 30 rows, and the click that reconnects it brings the list up to date.
        EXPECT_EQ(w->State().ListedGroupCount(), disconnected ? 30 : 32);
        if (disconnected) {
            ClickTool(*w, "ID_Disconnected");
            EXPECT_EQ(w->State().ListedGroupCount(), 32);
        }
        // The former row, whatever group it now holds.
        EXPECT_EQ(w->F1BookGROUP[0]->Row(), 12);
        // Aa and Ab sort before the numbered groups and push them two rows down: row 12, which
        // held Groupe 00012, now holds Groupe 00010. The row number is kept, not the group.
        EXPECT_EQ(CurrentName(*w), QStringLiteral("Groupe 00010"));
        EXPECT_EQ(w->Label3->Caption(), QStringLiteral("Liste des groupes d'articles (32 groupes)"));
        w->UnloadMe();
        Settle();
    }
}

TEST_F(GroupIdleTest, TheOtherWindowsFindAGroupByItsNameAndReference) {
    struct Case {
        const char* name;
        const char* reference;
        int row; // the list's row afterwards
    };
    const Case cases[] = {
        {"groupe 00025", "", 25},         // by name, in any case
        {"Groupe 00007", "R00007", 7},    // by both
        {"", "r00019", 19},               // by reference
        {"Inconnu", "", 3},               // not found: the list stays
        {"", "", 3},                      // nothing asked: the reconnection alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string("/") + c.reference);
        ListGroupMatrix* w = OpenThirty(30);
        ASSERT_NE(w, nullptr);
        // A filter hides the group looked for.
        w->Combo1->SetText(QStringLiteral("Groupe 0000*"));
        int enter = 13;
        w->List().Combo1_KeyDown(enter, 0);
        // The pattern lets through 00001 to 00009; Groupe 00010 has a 1 in fourth place and is
        // left out.
        ASSERT_EQ(w->State().VisibleGroupCount(), 9);
        SelectRow(*w, 3);
        IdleMinute();
        ASSERT_TRUE(w->State().Disconnected());
        // The window is searched while disconnected, so the call must take the base back by
        // itself, even when both texts are empty.
        w->List().MatchTheGroup(QString::fromLatin1(c.name), QString::fromLatin1(c.reference));
        EXPECT_FALSE(w->State().Disconnected());
        EXPECT_EQ(w->F1BookGROUP[0]->Row(), c.row);
        // Only a group found outside the filter lifts it: row 25 or 19 gives the empty pattern and
        // 30 visible groups, whereas row 7 and the unmoved row 3 keep the 9.
        const bool hiddenFound = c.row > 9;
        EXPECT_EQ(w->State().VisibleGroupCount(), hiddenFound ? 30 : 9);
        EXPECT_EQ(w->State().FilterPattern().isEmpty(), hiddenFound);
        w->UnloadMe();
        Settle();
    }
}

TEST_F(GroupIdleTest, InEditModeTheSearchOfTheOtherWindowsDoesNothing) {
    ListGroupMatrix* w = OpenThirty(30);
    ASSERT_NE(w, nullptr);
    ClickTool(*w, "ID_EditMode");
    SelectRow(*w, 3);
    // Groupe 00025 exists, so outside edit mode this call would move the list to row 25; here the
    // row and the mode must both stay.
    w->List().MatchTheGroup(QStringLiteral("Groupe 00025"), QString());
    EXPECT_EQ(w->F1BookGROUP[0]->Row(), 3);
    EXPECT_EQ(w->State().SharedModeEdit, ListGroupMatrix::ModeEdit);
}

TEST_F(GroupIdleTest, ABaseDeletedMeanwhileClosesTheWindowAtTheReconnection) {
    ListGroupMatrix* w = OpenThirty(30);
    ASSERT_NE(w, nullptr);
    IdleMinute();
    ASSERT_TRUE(w->State().Disconnected());
    // The window no longer holds the file, so its removal does not hang on an open connection.
    ASSERT_TRUE(QFile::remove(fs::ToNative(path_)));
    TestScript::Answer(ui::vbOK);
    ClickTool(*w, "ID_Disconnected");
    Settle();
    EXPECT_TRUE(MessageShownStartingWith(QStringLiteral("Impossible de réouvrir la base, même en lecture seule !\r\n\r\n")));
    ASSERT_EQ(TestScript::Messages().size(), 1u);
    EXPECT_EQ(TestScript::Messages()[0].title.value_or(QString()), QStringLiteral("Accès impossible"));
    EXPECT_EQ(GroupWindowsInUse(), 0);
    EXPECT_FALSE(GroupBaseSlots[0].GroupWindowInUse);
}

TEST_F(GroupIdleTest, TheStateFileIsWrittenOnCloseModeChangeAndDisconnection) {
    ListGroupMatrix* w = OpenThirty(30);
    ASSERT_NE(w, nullptr);
    w->List().Label2_Click(); // reference order
    ClickTool(*w, "ID_Reduced");
    const QRect reduced = w->FormTwips();
    // Order 1 is by reference and mode 2 is reduced. The last line is inverted: 0 stands for
    // Check1 ticked, -1 for unticked, as the next steps show.
    EXPECT_EQ(StateLines(*w), (QStringList{QStringLiteral("1"), QString::number(reduced.top()),
                                           QString::number(reduced.left()), QStringLiteral("2"), QStringLiteral("0")}));
    w->Check1->SetValue(ui::vbUnchecked);
    w->Check1_Click();
    ClickTool(*w, "ID_Large");
    EXPECT_EQ(StateLines(*w).value(3), QStringLiteral("0"));
    EXPECT_EQ(StateLines(*w).value(4), QStringLiteral("-1"));
    ClickTool(*w, "ID_Reduced");
    const QString file = w->StateFilePath();
    ASSERT_TRUE(w->UnloadMe());
    Settle();
    EXPECT_EQ(DatabaseWindowFiles::ReadStateLines(file, 5).value(3), QStringLiteral("2"));

    // Opened again: the order, the mode, the place and the switch come back.
    w = Open(3, QStringLiteral("Chantier.GRP"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->State().SortModeCode(), ListGroupMatrix::SortByReference);
    EXPECT_EQ(w->State().SharedModeEdit, ListGroupMatrix::ModeReduced);
    // The place is the one taken before the passage through ID_Large, so the reduced form keeps
    // its own position.
    EXPECT_EQ(w->FormTwips(), reduced);
    EXPECT_EQ(w->Check1->Value(), ui::vbUnchecked);
}

TEST_F(GroupIdleTest, AHandEditedStateFileIsReadWithinBounds) {
    const int screenW = ui::ScreenWidthTwips();
    const int screenH = ui::ScreenHeightTwips();
    const auto centred = [&](int width, int height) {
        return QRect(Wendrix::GetCenteredLeft(0, screenW, width), Wendrix::GetCenteredTop(0, screenH, height), width,
                     height);
    };
    const QRect normal = centred(12990, 7365);
    const QRect reduced(300, 1500, 5075, 5750);
    struct Case {
        QStringList lines;
        int order, mode;
        QRect form;
        bool details;
    };
    // Order 7 does not exist and falls back to the order by name, while a blank before the 2 does
    // no harm. Mode 1 opens as normal, centred. A last line of 5 unticks the details just as -1
    // does, but a missing one leaves them ticked. Words and control characters give the defaults,
    // as the absence of a file does.
    const Case cases[] = {
        {{QStringLiteral("7"), QStringLiteral("1500"), QStringLiteral("300"), QStringLiteral("2"), QStringLiteral("0")},
         ListGroupMatrix::SortByName, ListGroupMatrix::ModeReduced, reduced, true},
        // A top beyond the screen comes back above its bottom edge, where the window does not fit.
        {{QStringLiteral(" 2"), QStringLiteral("99999"), QStringLiteral("300"), QStringLiteral("2"), QStringLiteral("-1")},
         ListGroupMatrix::SortByTree, ListGroupMatrix::ModeReduced, centred(5075, 5750), false},
        {{QStringLiteral("1"), QStringLiteral("1500"), QStringLiteral("-40"), QStringLiteral("1"), QStringLiteral("5")},
         ListGroupMatrix::SortByReference, ListGroupMatrix::ModeNormal, normal, false},
        {{QStringLiteral("trois"), QStringLiteral("\x01\x02"), QString(), QStringLiteral("9")},
         ListGroupMatrix::SortByName, ListGroupMatrix::ModeNormal, normal, true},
        {{}, ListGroupMatrix::SortByName, ListGroupMatrix::ModeNormal, normal, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.join(QLatin1Char('/')).toStdString());
        QFile::remove(fs::ToNative(Path(3, QStringLiteral("Chantier.GRP"))));
        path_ = MakeGroups(3, QStringLiteral("Chantier.GRP"), Numbered(3));
        if (!c.lines.isEmpty())
            WriteState(c.lines);
        ListGroupMatrix* w = Open(3, QStringLiteral("Chantier.GRP"));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->State().SortModeCode(), c.order);
        EXPECT_EQ(w->State().SharedModeEdit, c.mode);
        EXPECT_EQ(w->FormTwips(), c.form);
        EXPECT_EQ(w->Check1->Value() == ui::vbChecked, c.details);
        EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
        w->UnloadMe();
        Settle();
        // Closing wrote a state file of its own, which the next case would otherwise read, above
        // all the last one, which expects the defaults.
        ForgetWindowFiles();
    }
}

} // namespace
