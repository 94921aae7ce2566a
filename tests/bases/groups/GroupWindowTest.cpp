// The group window, its three modes and its layouts: the base held shared and read-only or
// exclusively in edit mode, the refusals of edit mode, the captions, the cascade of a second
// window, the refused close, the details switch and the question before marks are lost.
#include "bases/groups/GroupWindowList.h"
#include "tests/bases/groups/GroupWindowFixture.h"

#include <QToolBar>

namespace {

using testsupport::GroupRow;
using testsupport::GroupWindowTest;
using testsupport::MessageShown;
using testsupport::NoMessageShown;
using ui::TestScript;
// Opens a real group window on a base of folder 3, switches it by its tools or handlers, and
// compares its state, its connection to the base, its captions and its geometry with fixed
// expectations. The log of boxes is cleared once the window is open, so a message check sees only
// what the tested step caused, and the answer to a box is queued before the step that raises it. A
// base can be opened a second time only as the mode of the window allows: shared in normal and
// reduced size, not at all in edit mode.
const QString CrLf = QStringLiteral("\r\n");

// Boxes are looked up by their whole text, so accents and line breaks count here and in the next
// constant.
const QString kNoRights = QStringLiteral("Vous ne disposez pas des autorisations nécessaires pour écrire dans cette "
                                         "base.\r\n\r\nContactez votre administrateur.");
// Expected both when another process and when another window of this program has the base.
const QString kHeld = QStringLiteral("Impossible d'accèder en écriture à la base de groupes car elle est employée "
                                     "actuellement par un autre utilisateur.\r\n\r\nRéessayez plus tard SVP !");

class GroupWindowModesTest : public GroupWindowTest {
protected:
    // The groups are stored out of name order on purpose: the list sorts by name at first, so
    // "Baignoire", the second one stored, comes first and is the one shown. The result may be
    // null, so callers assert on it.
    ListGroupMatrix* OpenChantier() {
        MakeGroups(3, QStringLiteral("Chantier.GRP"),
                   {{QStringLiteral("Chauffe-eau"), QStringLiteral("CE1"), 1001},
                    {QStringLiteral("Baignoire"), QStringLiteral("BA1"), 1002}});
        ListGroupMatrix* w = Open(3, QStringLiteral("Chantier.GRP"));
        EXPECT_NE(w, nullptr) << testsupport::ScriptLog();
        TestScript::ClearLog();
        return w;
    }
    // In proper case, as the captions write paths.
    static QString Folder3() { return basic::ProperCase(DataPaths[3]); }
    // A missing bar counts as not shown. isHidden tells whether the bar itself was hidden,
    // whatever the visibility of its parents.
    static bool EditingBarShown(ListGroupMatrix& w) {
        QToolBar* bar = w.SSActiveToolBars1->ToolBar(QStringLiteral("Editing"));
        return bar && !bar->isHidden();
    }
    // Pressed (state 1), enabled and visible, as "PEV" with "-" for each that is not.
    static QString ToolLook(ListGroupMatrix& w, const char* id) {
        // For example "P-V" is the tool of the current mode: pressed, and disabled so that it
        // cannot be chosen again.
        const ui::Tool& t = GroupTool(w, id);
        return QString(t.State() == 1 ? 'P' : '-') + QChar(t.Enabled() ? 'E' : '-') + QChar(t.Visible() ? 'V' : '-');
    }
};

TEST_F(GroupWindowModesTest, TheBaseIsHeldSharedReadOnlyThenExclusivelyInEditMode) {
    ListGroupMatrix* w = OpenChantier();
    ASSERT_NE(w, nullptr);
    // A window of its own on the screen, yet a child of the main window in Qt's sense.
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(w->parentWidget(), main_);
    EXPECT_EQ(GroupBaseSlots[0].GroupBaseWindows, w);
    // MyID is the index of the window's slot in GroupBaseSlots.
    EXPECT_EQ(w->State().MyID, 0);
    EXPECT_EQ(w->State().MyPathNum, 3);
    EXPECT_EQ(w->State().ZeFullBaseName, basic::ProperCase(Path(3, QStringLiteral("Chantier.GRP"))));
    // The connection itself is asked and not only the mode, since the caption and the mode could
    // change without the base having been opened again.
    ASSERT_TRUE(w->State().GroupObject);
    EXPECT_FALSE(w->State().GroupObject->Exclusive());
    EXPECT_FALSE(w->State().GroupObject->Updatable());
    const QString caption = QStringLiteral("Base de groupes : ") + basic::ProperCase(Path(3, QStringLiteral("Chantier.GRP")));
    EXPECT_EQ(w->windowTitle(), caption + QStringLiteral(" (Lecture seule)"));

    ClickTool(*w, "ID_EditMode");
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_EQ(w->State().SharedModeEdit, ListGroupMatrix::ModeEdit);
    EXPECT_TRUE(w->State().GroupObject->Exclusive());
    EXPECT_TRUE(w->State().GroupObject->Updatable());
    EXPECT_EQ(w->windowTitle(), caption + QStringLiteral(" (Lecture/Ecriture)"));
    // Nobody else may open it meanwhile, not even to read it.
    EXPECT_THROW(TheWorkspace->OpenDatabase(Path(3, QStringLiteral("Chantier.GRP")), false, true), basic::Error);

    // ID_Large is the tool of normal mode. Leaving edit mode must open the base again as shared
    // and read-only, which the opening below confirms; it is closed at once so as not to hold the
    // file.
    ClickTool(*w, "ID_Large");
    EXPECT_EQ(w->State().SharedModeEdit, ListGroupMatrix::ModeNormal);
    EXPECT_FALSE(w->State().GroupObject->Exclusive());
    EXPECT_FALSE(w->State().GroupObject->Updatable());
    EXPECT_NO_THROW(TheWorkspace->OpenDatabase(Path(3, QStringLiteral("Chantier.GRP")), false, true)->Close());
}

TEST_F(GroupWindowModesTest, EditModeIsRefusedWithoutTheRightOrWhileAnotherHoldsTheBase) {
    struct Case {
        const char* what;
        QString title;
        QString message;
    };
    const Case cases[] = {
        {"rights RO", QStringLiteral("Lecture seule"), kNoRights},
        {"another process", QStringLiteral("Accès en écriture impossible"), kHeld},
        {"another window", QStringLiteral("Accès en écriture impossible"), kHeld},
    };
    // The base is made once for all the cases; each case sets up its own obstacle and removes it
    // at the end.
    const QString path = MakeGroups(3, QStringLiteral("Chantier.GRP"), {{QStringLiteral("Baignoire"), QStringLiteral("BA1"), 1001}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string what = c.what;
        // Optional, so that the other process can be let go before the next case begins.
        std::optional<HeldElsewhere> process;
        // The rights are written, or the file held, before the window opens. Neither prevents the
        // opening itself, which is read-only and shared.
        if (what == "rights RO")
            WriteGroupRights(3, QStringLiteral("RO"));
        else if (what == "another process")
            process.emplace(path, false); // shared, for writing
        // Without the hold in place the case would test nothing, so this stops the test.
        ASSERT_TRUE(!process || process->Held());
        ListGroupMatrix* w = Open(3, QStringLiteral("Chantier.GRP"));
        ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
        // Yes answers the question about a second window on a base already on screen. The new
        // window takes a later slot, so it differs from w, and its shared connection is enough to
        // refuse w the exclusive one.
        ListGroupMatrix* other = what == "another window" ? Open(3, QStringLiteral("Chantier.GRP"), {ui::vbYes}) : nullptr;
        ASSERT_TRUE(what != "another window" || (other && other != w));
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        ClickTool(*w, "ID_EditMode");
        EXPECT_TRUE(MessageShown(c.message)) << testsupport::ScriptLog();
        EXPECT_EQ(TitleOf(c.message), c.title);
        // The window stays as it was, usable on its read-only connection.
        EXPECT_EQ(w->State().SharedModeEdit, ListGroupMatrix::ModeNormal);
        ASSERT_TRUE(w->State().GroupObject);
        EXPECT_FALSE(w->State().GroupObject->Updatable());
        // The size of normal mode: a refusal must not leave the window half changed to the layout
        // of edit mode.
        EXPECT_EQ(w->FormTwips().size(), QSize(12990, 7365));
        EXPECT_TRUE(w->F1BookGROUP[0]->isEnabled());
        EXPECT_FALSE(w->State().ControlsDisabled());
        // The tool of normal mode is pressed again although ID_EditMode was the one clicked.
        EXPECT_EQ(ToolLook(*w, "ID_Large"), QStringLiteral("P-V"));
        EXPECT_EQ(w->Label3->Caption(), QStringLiteral("Liste des groupes d'articles (1 groupe)"));
        // Whichever obstacle was set is removed here; the calls do nothing for the others. A
        // rights file left behind would refuse edit mode in the next case too, for the wrong
        // reason.
        QFile::remove(fs::ToNative(DataPaths[3] + ForMainOnly::kRightsFileName));
        process.reset();
        CloseGroupWindows();
    }
    // With all of them gone, edit mode is granted.
    ListGroupMatrix* w = Open(3, QStringLiteral("Chantier.GRP"));
    ASSERT_NE(w, nullptr);
    // Shows that the refusals came from the obstacles and left nothing behind that blocks the
    // base.
    ClickTool(*w, "ID_EditMode");
    EXPECT_EQ(w->State().SharedModeEdit, ListGroupMatrix::ModeEdit);
}

TEST_F(GroupWindowModesTest, EachModeHasItsLayout) {
    ListGroupMatrix* w = OpenChantier();
    ASSERT_NE(w, nullptr);
    const int screenW = ui::ScreenWidthTwips();
    const int screenH = ui::ScreenHeightTwips();
    // All measures are in twips. A window opened without an earlier place is centred at the size
    // of normal mode.
    const QRect centred(Wendrix::GetCenteredLeft(0, screenW, 12990), Wendrix::GetCenteredTop(0, screenH, 7365), 12990,
                        7365);
    EXPECT_EQ(w->FormTwips(), centred);
    // Back from the others at the place they had, unless it then reaches beyond the screen.
    const QRect kept(100, 1200, 12990, 7365);
    // QRect's right and bottom are the last positions inside, so the place is kept on a screen of
    // at least 13090 by 8565 twips: 100 + 12990 - 1 = 13089 and 1200 + 7365 - 1 = 8564 must both
    // lie below its size.
    const QRect normal = kept.right() < screenW && kept.bottom() < screenH ? kept : centred;
    struct Case {
        const char* tool;
        int mode;
        QRect form;
        QString shownColumns; // of the list, "1234" for columns 1 to 4 shown
        bool editingBar;
        QString reduce, large, edit, reduced; // ID_Reduce, ID_Large, ID_EditMode, ID_Reduced
        bool content;
    };
    // The order matters: each mode is entered from the one before, and normal mode comes last to
    // show the return to the place kept. On a screen of 15000 by 12000 twips edit mode would
    // measure 14800 by 10450. ID_Reduce is hidden in edit mode but stays enabled, hence "-E-".
    const Case cases[] = {
        {"ID_EditMode", ListGroupMatrix::ModeEdit, QRect(100, 1200, screenW - 200, screenH - 800 - 750),
         QStringLiteral("2345"), true, QStringLiteral("-E-"), QStringLiteral("-EV"), QStringLiteral("P-V"),
         QStringLiteral("-EV"), true},
        {"ID_Reduced", ListGroupMatrix::ModeReduced, QRect(100, 1200, 4975 + 100, 5750), QStringLiteral("2"), false,
         QStringLiteral("-EV"), QStringLiteral("-EV"), QStringLiteral("-EV"), QStringLiteral("P-V"), false},
        {"ID_Large", ListGroupMatrix::ModeNormal, normal, QStringLiteral("1234"), false,
         QStringLiteral("-EV"), QStringLiteral("P-V"), QStringLiteral("-EV"), QStringLiteral("-EV"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        ClickTool(*w, c.tool);
        EXPECT_EQ(w->State().SharedModeEdit, c.mode);
        EXPECT_EQ(w->FormTwips(), c.form);
        QString shown;
        // Gathers the numbers of the columns not hidden: with only column 1 hidden, as in edit
        // mode, the result is "2345".
        for (int col = 1; col <= 5; ++col)
            if (!List(*w).Layout().ColHidden(col))
                shown += QString::number(col);
        EXPECT_EQ(shown, c.shownColumns);
        EXPECT_EQ(EditingBarShown(*w), c.editingBar);
        EXPECT_EQ(ToolLook(*w, "ID_Reduce"), c.reduce);
        EXPECT_EQ(ToolLook(*w, "ID_Large"), c.large);
        EXPECT_EQ(ToolLook(*w, "ID_EditMode"), c.edit);
        EXPECT_EQ(ToolLook(*w, "ID_Reduced"), c.reduced);
        EXPECT_EQ(w->F1BookGROUP[1]->isVisible(), c.content);
        // The groups are created and deleted in edit mode only.
        EXPECT_EQ(GroupTool(*w, "ID_NewGroup").Enabled(), c.mode == ListGroupMatrix::ModeEdit);
        EXPECT_EQ(GroupTool(*w, "ID_KillGroup").Enabled(), c.mode == ListGroupMatrix::ModeEdit);
        if (c.mode != ListGroupMatrix::ModeEdit) {
            // The expected size goes through the same conversion to pixels as the window's, so
            // rounding cannot make them differ. The height is 205 twips in reduced size and 255 in
            // normal mode; edit mode is not checked.
            EXPECT_EQ(w->SSPanel3->size(),
                      ui::ToPixels(QRect(0, 0, 500, c.mode == ListGroupMatrix::ModeReduced ? 205 : 255)).size());
        }
    }
    // Reduced-size mode in reference order shows the reference alone in a narrower list.
    ClickTool(*w, "ID_Reduced");
    // One click goes from name to reference order: column 3 replaces column 2, and the width falls
    // from 5075 to 2930 twips at the same height.
    w->List().Label2_Click();
    EXPECT_EQ(w->FormTwips().size(), QSize(2830 + 100, 5750));
    EXPECT_FALSE(List(*w).Layout().ColHidden(3));
    EXPECT_TRUE(List(*w).Layout().ColHidden(2));
}

TEST_F(GroupWindowModesTest, TheCaptionShortensLongPathsAndShowsTheFileAloneInReducedSize) {
    const QString folder = Folder3();
    struct Case {
        int length; // folder and file name together
        bool shortened;
    };
    // The two sides of the limit: 50 characters are shown whole, 51 are shortened.
    for (const Case c : {Case{50, false}, Case{51, true}}) {
        SCOPED_TRACE(c.length);
        // Pads the name with letters so that folder, name and the four characters of ".grp" add up
        // to the wanted length. The folder must be short enough to leave room for the name; the
        // size check below stops the test if the sum is wrong.
        const QString file = QString(c.length - int(folder.size()) - 4, QLatin1Char('b')).replace(0, 1, QLatin1Char('B')) +
                             QStringLiteral(".grp");
        MakeGroupBase(3, file);
        ListGroupMatrix* w = Open(3, file);
        ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
        // The captions name the base in proper case.
        const QString path = basic::ProperCase(Path(3, file));
        ASSERT_EQ(path.size(), c.length);
        // Keeps the first 3 and the last 47 characters. Of 51 characters one is dropped, and the
        // three dots bring the result to 53.
        const QString shown = c.shortened ? path.left(3) + QStringLiteral("...") + path.right(47) : path;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Base de groupes : ") + shown + QStringLiteral(" (Lecture seule)"));
        ClickTool(*w, "ID_Reduced");
        // Reduced size shows neither folder nor mode, just the file name in lower case.
        EXPECT_EQ(w->windowTitle(), file.toLower());
        w->UnloadMe();
        Settle();
    }
}

TEST_F(GroupWindowModesTest, ASecondWindowOnTheBaseCascadesBy250Twips) {
    ListGroupMatrix* first = OpenChantier();
    ASSERT_NE(first, nullptr);
    // In reduced size (which the second window takes from the state file) both fit on the screen.
    ClickTool(*first, "ID_Reduced");
    ListGroupMatrix* second = Open(3, QStringLiteral("Chantier.GRP"), {ui::vbYes});
    ASSERT_NE(second, first);
    EXPECT_EQ(second->State().MyID, 1);
    EXPECT_EQ(second->State().SharedModeEdit, ListGroupMatrix::ModeReduced);
    // Same size, moved by 250 twips both ways. The comparison relies on reduced size: a larger
    // window might not fit on the screen at the shifted place.
    EXPECT_EQ(second->FormTwips(), first->FormTwips().translated(250, 250));
    EXPECT_FALSE(second->State().GroupObject->Exclusive());
    EXPECT_EQ(GroupWindowsInUse(), 2);
}

TEST_F(GroupWindowModesTest, TheCloseIsRefusedWhileTheControlsAreDisabled) {
    ListGroupMatrix* w = OpenChantier();
    ASSERT_NE(w, nullptr);
    // Disabled controls stand for work in progress; close() then returns false and the slot keeps
    // its window.
    w->EnableDisable(false, false);
    EXPECT_TRUE(w->State().ControlsDisabled());
    EXPECT_FALSE(w->close());
    // Pending events run before the slot is looked at, so a close that was merely delayed would
    // show.
    Settle();
    EXPECT_EQ(GroupWindow(0), w);
    w->EnableDisable(true, false);
    EXPECT_TRUE(w->close());
    Settle();
    EXPECT_EQ(GroupWindowsInUse(), 0);
    EXPECT_FALSE(GroupBaseSlots[0].GroupWindowInUse);
    // The base is let go with the window.
    EXPECT_NO_THROW(TheWorkspace->OpenDatabase(Path(3, QStringLiteral("Chantier.GRP")), true)->Close());
}

TEST_F(GroupWindowModesTest, TheDetailsSwitchGivesTheirPlaceToTheLines) {
    ListGroupMatrix* w = OpenChantier();
    ASSERT_NE(w, nullptr);
    // Measured rather than fixed, so that the switch back can be compared with the exact height at
    // the start.
    const int withDetails = ui::GeometryTwips(*w->F1BookGROUP[1]).height();
    EXPECT_TRUE(w->Frame7->isVisible());
    EXPECT_EQ(w->Label53->Caption(), QStringLiteral("Baignoire"));
    EXPECT_EQ(w->Label54->Caption(), QStringLiteral("BA1"));
    w->Check1->SetValue(ui::vbUnchecked);
    w->Check1_Click();
    EXPECT_FALSE(w->Frame7->isVisible());
    // The lines gain the 1800 twips between their two heights, 4395 with the details and 6195
    // without.
    EXPECT_EQ(ui::GeometryTwips(*w->F1BookGROUP[1]).height() - withDetails, 6195 - 4395);
    w->Check1->SetValue(ui::vbChecked);
    w->Check1_Click();
    EXPECT_TRUE(w->Frame7->isVisible());
    EXPECT_EQ(ui::GeometryTwips(*w->F1BookGROUP[1]).height(), withDetails);
}

TEST_F(GroupWindowModesTest, TheLossOfMarkedGroupsIsAskedOnlyWhenGroupsAreMarked) {
    ListGroupMatrix* w = OpenChantier();
    ASSERT_NE(w, nullptr);
    // Nothing is marked yet, so the order changes from name to reference without a question.
    w->List().Label2_Click();
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_EQ(w->State().SortModeCode(), ListGroupMatrix::SortByReference);

    // A quantity typed for a group marks it.
    List(*w).SetNumberSRC(1, 1, 1, 2);
    // The quantity was written straight into the sheet, without the events of typing, so the
    // window is told to count its marks again. Without this call it would not know of any.
    w->UpdateSelectionState();
    const QString question = QStringLiteral("La modification du classement va entraîner la perte de la sélection "
                                            "courante.\r\n\r\nDésirez vous tout de même changer le classement ?");
    // No keeps the reference order and the mark, so the next click has to ask again.
    TestScript::Answer(ui::vbNo);
    w->List().Label2_Click();
    EXPECT_TRUE(MessageShown(question)) << testsupport::ScriptLog();
    EXPECT_EQ(TitleOf(question), QStringLiteral("Perte de sélection ?"));
    EXPECT_EQ(w->State().SortModeCode(), ListGroupMatrix::SortByReference);
    TestScript::Answer(ui::vbYes);
    w->List().Label2_Click();
    EXPECT_EQ(w->State().SortModeCode(), ListGroupMatrix::SortByTree);
    // After Yes the marks are gone: column 7 of the total row is back to 0.
    EXPECT_EQ(List(*w).NumberRC(w->State().TotalRow(), 7), 0);
}

} // namespace
