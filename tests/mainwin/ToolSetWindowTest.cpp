// The design tool set in the real main window: the menus of the context, the keyboard, the
// groups, the layout kept from one run to the next, and the ids that the dispatcher, the start-up
// and the state engine name.
#include "mainwin/CommandTable.h"
#include "mainwin/GestionSSMenu.h"
#include "mainwin/MainToolSet.h"
#include "platform/fs/FileSystem.h"
#include "platform/winsys/Profile.h"
#include "tests/mainwin/DispatchFixture.h"

#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>
#include <QToolBar>

namespace {

using testsupport::NoMessageShown;

// Each test starts from the designed layout: the saved layout file is removed before the window is
// made and again after it is gone.
class ToolSetWindowTest : public testsupport::DispatchFixture {
protected:
    void SetUp() override {
        // Must come before the base set-up, which makes the window: a layout left by an earlier
        // run would otherwise be applied to it.
        RemoveLayout();
        DispatchFixture::SetUp();
    }
    void TearDown() override {
        // The program is taken down first, so that a layout it may still save on its way out is
        // removed as well.
        DispatchFixture::TearDown();
        RemoveLayout();
    }
    static QString LayoutPath() { return ProgramFolder + MDIZX::LayoutFile(u'X'); }
    static void RemoveLayout() {
        // With no program folder set, the path would shrink to a bare file name and point into the
        // current directory, so nothing is removed then.
        if (!ProgramFolder.isEmpty() && fs::FileExists(LayoutPath()))
            fs::Kill(LayoutPath());
    }
    // Gives the titles in the order of the bar and with their ampersands, so a comparison also
    // checks the order and the access keys.
    QStringList MenuBarShown() {
        QStringList titles;
        for (QAction* menu : Bars().MenuBar()->actions())
            if (menu->isVisible())
                titles << menu->text();
        return titles;
    }
    void ShowActive() {
        main_->show();
        // Shortcuts and access keys are served in the active window, so the keyboard test cannot
        // start until the window is active.
        QApplication::setActiveWindow(main_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(main_));
    }
};

TEST_F(ToolSetWindowTest, TheProgramShowsTheMenusAndToolbarsOfTheMainWindow) {
    // The control must use the window's own menu bar; a second bar would hold the menus where the
    // window does not show them.
    EXPECT_EQ(main_->menuBar(), Bars().MenuBar());
    EXPECT_EQ(MenuBarShown(), (QStringList{"&Fichier", "&Données", "O&ptions", "O&utils", "&?"}));
    // isHidden tells the toolbar's own state, whether or not the main window itself is on the
    // screen.
    EXPECT_FALSE(Bars().ToolBar(QStringLiteral("General"))->isHidden());
    EXPECT_TRUE(Bars().ToolBar(QStringLiteral("Poste"))->isHidden());
    EXPECT_TRUE(Bars().ToolBar(QStringLiteral("Marqueurs"))->isHidden());
    // The five context menus stay off the bar and still open at the pointer.
    for (const char* id : {"ID_PopUpEditBordereau", "ID_PopUpEditMinutes", "ID_PopUpEditEnvironnement",
                           "ID_PopUpEditArborescence", "ID_PopUpEditCatalog"})
        EXPECT_FALSE(Bars().Action(QString::fromLatin1(id))->isVisible()) << id;
    Bars().PopupMenu(QStringLiteral("ID_PopUpEditArborescence"), QPoint(10, 10));
    QMenu* tree = Bars().Menu(QStringLiteral("ID_PopUpEditArborescence"));
    EXPECT_TRUE(tree->isVisible());
    // An open popup takes the mouse and the keyboard, so it is closed before a quotation is
    // opened.
    tree->close();
    // With a quotation open the menus are those of its view.
    ASSERT_TRUE(OpenIn(QStringLiteral("A")));
    // The four menus added to the five of the empty window are Edition, Organisation, Calcul and
    // Fenêtre; the others keep their relative order.
    EXPECT_EQ(MenuBarShown(), (QStringList{"&Fichier", "&Edition", "&Organisation", "&Calcul", "&Données",
                                           "O&ptions", "O&utils", "Fe&nêtre", "&?"}));
}

TEST_F(ToolSetWindowTest, TheKeyboardReachesTheMenusAndTheShortcutsReachTheDispatcher) {
    // In place before the first key, so that what Ctrl+N and Ctrl+O send to the dispatcher is
    // found in fileCommands_.
    RecordFileCommands();
    ShowActive();
    QTest::keyClick(main_, Qt::Key_F, Qt::AltModifier);
    QMenu* file = Bars().Menu(QStringLiteral("ID_Fichier"));
    EXPECT_TRUE(file->isVisible());
    // The key goes to the menu itself, since an open popup takes the keyboard from the window
    // below it.
    QTest::keyClick(file, Qt::Key_Escape);
    EXPECT_FALSE(file->isVisible());

    QTest::keyClick(main_, Qt::Key_F10);
    EXPECT_EQ(Bars().MenuBar()->activeAction(), file->menuAction());
    // Escape goes to the widget that holds the focus, or to the window if none does. Together with
    // the close after it, this leaves no menu active that would swallow the shortcuts below.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main_, Qt::Key_Escape);
    file->close();

    QTest::keyClick(main_, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(main_, Qt::Key_O, Qt::ControlModifier);
    // Two entries in the order of the keys: each shortcut reached the dispatcher once and the menu
    // keys before them sent nothing.
    EXPECT_EQ(fileCommands_, (QStringList{"1 ", "2 "}));
    // For these two the key text alone is compared; they are not pressed.
    EXPECT_EQ(Tool(QStringLiteral("ID_Save")).Shortcut(), QStringLiteral("Ctrl+S"));
    EXPECT_EQ(Tool(QStringLiteral("ID_Quitter")).Shortcut(), QStringLiteral("Ctrl+Q"));
    main_->hide();
}

TEST_F(ToolSetWindowTest, PressingOneAlignmentReleasesTheOthers) {
    Click(QStringLiteral("ID_AlignLeft"));
    Click(QStringLiteral("ID_Center"));
    EXPECT_EQ(Tool(QStringLiteral("ID_AlignLeft")).State(), 0);
    EXPECT_EQ(Tool(QStringLiteral("ID_Center")).State(), 1);
    // A second click on the pressed tool must not release it, so the group keeps one alignment
    // pressed.
    Click(QStringLiteral("ID_Center"));
    EXPECT_EQ(Tool(QStringLiteral("ID_Center")).State(), 1);
    // The state is held twice, in the registry's tool and in the Qt action on the screen. Both are
    // checked because a change must reach the two of them.
    EXPECT_TRUE(Bars().Action(QStringLiteral("ID_Center"))->isChecked());
    EXPECT_FALSE(Bars().Action(QStringLiteral("ID_AlignLeft"))->isChecked());
}

TEST_F(ToolSetWindowTest, AChangeMadeByTheProgramIsNoClick) {
    ASSERT_TRUE(OpenIn(QStringLiteral("M")));
    int clicks = 0;
    // Counts both signals by which the control reports the user: clicks on tools and choices in a
    // combo.
    QObject::connect(&Bars(), &ui::ToolBarsControl::ToolClick, [&clicks](ui::Tool*) { ++clicks; });
    QObject::connect(&Bars(), &ui::ToolBarsControl::ComboSelect, [&clicks](ui::Tool*) { ++clicks; });
    Bars().SetState(QStringLiteral("ID_Total_Unite"), 1);
    Bars().SetState(QStringLiteral("ID_Italic_Minutes"), 1);
    Bars().SetCaption(QStringLiteral("ID_Annuler"), QStringLiteral("&Annuler quelque chose"));
    // The list comes before the index, since index 1 needs a second entry to point at.
    Bars().ComboSetList(QStringLiteral("ID_Zoom..."), {QStringLiteral(" 50 %"), QStringLiteral(" 100 %")});
    Bars().ComboSetIndex(QStringLiteral("ID_Zoom..."), 1);
    EXPECT_EQ(clicks, 0);
    // The journal is checked beside the counter: no signal was sent and no command reached the
    // dispatcher.
    EXPECT_TRUE(Journal().isEmpty());
}

TEST_F(ToolSetWindowTest, AToolbarTheUserMovedIsBackInPlaceAfterARestart) {
    QToolBar* general = Bars().ToolBar(QStringLiteral("General"));
    ASSERT_EQ(main_->toolBarArea(general), Qt::TopToolBarArea);
    // The user drags the toolbar by its handle to the left side.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The press only opens the gesture. The move itself is made by addToolBar, which takes the
    // toolbar out of the top area and puts it in the left one.
    QCoreApplication::sendEvent(general, &press);
    main_->addToolBar(Qt::LeftToolBarArea, general);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(general, &release);
    // Checked straight after the release: the layout is on disk as soon as the drag ends, without
    // waiting for the program to close.
    ASSERT_TRUE(fs::FileExists(LayoutPath()));
    EXPECT_TRUE(main_->LayoutChanged);

    // Destroying the program leaves main_ and general pointing at dead objects. That is why main_
    // is set again and the toolbar is looked up anew before its area is read.
    program_.reset();
    program_.emplace();
    main_ = &program_->Main();
    EXPECT_EQ(main_->toolBarArea(Bars().ToolBar(QStringLiteral("General"))), Qt::LeftToolBarArea);
    EXPECT_TRUE(NoMessageShown());
}

TEST_F(ToolSetWindowTest, TheToolsTheUserHidAreHiddenAndMarkedAtTheStart) {
    // Writes one key of the hidden list, numbered from 1; a null string is used below to end the
    // list and to clear entries.
    const auto write = [](int n, const QString& id) {
        winsys::WritePrivateProfileString(QStringLiteral("NoVisibleMenu"),
                                          QStringLiteral("NoVisibleItem%1").arg(n), id,
                                          QStringLiteral("ZXV.INI"));
    };
    // Small letters on purpose: the tool is found without regard to case.
    write(1, QStringLiteral("id_glossaire"));
    write(2, QString());
    write(3, QStringLiteral("ID_Pennat"));
    // The start hides them.
    program_.reset();
    // The fixture's own program started before these keys were written, so a second start is
    // needed for them to be read.
    program_.emplace();
    main_ = &program_->Main();
    EXPECT_FALSE(Tool(QStringLiteral("ID_Glossaire")).Visible());
    EXPECT_EQ(Tool(QStringLiteral("ID_Glossaire")).TagVariant().toInt(), 1);
    // The list ends at its first empty key.
    EXPECT_TRUE(Tool(QStringLiteral("ID_Pennat")).Visible());
    // The preference file outlives the program, so the entries are cleared for later tests; key 2
    // was already written empty.
    write(1, QString());
    write(3, QString());
}

TEST(ToolSetIds, EveryIdTheProgramNamesIsAToolOfTheDesign) {
    // A bare registry is enough, no window is made. EXPECT instead of ASSERT lets one run report
    // all the missing ids.
    ui::ToolRegistry reg;
    MainToolSet::Build(reg);
    // The dispatcher compares exactly: the design must store the spelling of its tables.
    for (const QString& id : Commands::Table::Instance().Ids())
        EXPECT_NE(reg.FindExact(id), nullptr) << id.toStdString();
    // The start-up and the state engine find their tools without regard to case.
    for (const char* id : {"ID_Zoom...",
                           "ID_Mode",
                           "ID_GroupedStatus",
                           "ID_KeyOne",
                           "ID_KeyTwo",
                           "ID_SelectTheTree",
                           "ID_Bookmark",
                           "ID_Font",
                           "ID_Size",
                           "ID_RecentFile1",
                           "ID_RecentFile4",
                           "ID_Open...",
                           "ID_Fichier",
                           "ID_FichierMinutes",
                           "ID_Fichierenvironnement",
                           "ID_MarquageauStabilo",
                           "ID_Total_Unite",
                           "ID_Force",
                           "ID_Variante",
                           "ID_AccessData",
                           "ID_Ecran",
                           "ID_Annuler",
                           "ID_popupEditArborescence",
                           "ID_popupEditBordereau",
                           "ID_PopUpEditCatalog",
                           "ID_PopUpEditMinutes",
                           "ID_PopUpEditEnvironnement"})
        EXPECT_NE(reg.Find(QString::fromUtf8(id)), nullptr) << id;
#ifdef QT_NO_DEBUG
    // A tool the design lacks is skipped, never dereferenced.
    EXPECT_EQ(GestionSSMenu::DesignTool(reg, QStringLiteral("ID_Inexistant")), nullptr);
#endif
}

} // namespace
