/*
 * Drives a tool bar control through its own calls and through simulated mouse, keyboard and menu
 * input, and compares its tools with the Qt actions, menus and bars that show them. A design text
 * creates the tools, Attach builds the widgets in a main window, and signals are written down as
 * short strings whose order the tests compare. Many tests turn on one distinction: with the
 * repaint on, a change reaches the widgets at once, and with it off the tool changes first and the
 * widgets follow when it is switched on again. The last test covers the program-wide looks that
 * supply icons and tips.
 */
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/fs/Path.h"
#include "platform/ui/toolbars/ToolDesign.h"
#include "platform/ui/toolbars/ToolLooks.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using ui::Tool;

// A control shaped like a main window's: a menu bar with a sub-menu, a window menu and a context
// menu, three toolbars with state buttons and combos, one tool shown in several places.
const char* const kDesign = R"zx6(
check ID_Bold ID_Italic
combo ID_Mode ID_Size ID_KeyOne ID_Zoom...
band Menu menubar
  ID_Fichier
  ID_Edition
  ID_Ecran
  ID_PopUpEditBordereau
band General top
  ID_Save
  ID_Copy
band Poste top
  ID_Bold
  ID_Italic
  -
  ID_Mode
  ID_Size
  ID_KeyOne
  ID_Zoom...
band Marqueurs top
  ID_Marqueur1
menu ID_Fichier &Fichier
  ID_Save &Enregistrer
  ID_Exporter
menu ID_Exporter &Exporter
  ID_ExportPdf &PDF
menu ID_Edition &Edition
  ID_Copy &Copier
  ID_Paste Co&ller
  ID_Effacer &Effacer
menu ID_Ecran Fe&nêtre
  ID_Cascade &Cascade
  ID_Horizontal &Horizontal
menu ID_PopUpEditBordereau Bordereau
  ID_Copy
  -
  ID_Paste
  ID_Effacer
editable ID_Size
editable ID_Zoom...
list ID_KeyOne A|B|C
alias ID_Zoom ID_Zoom...
)zx6";

// The control attached to a shown main window.
class ToolBarsControlTest : public ::testing::Test {
protected:
    // The design comes before Attach, and the signals are connected last, so nothing raised while
    // the window is built and shown gets into the events a test compares.
    void SetUp() override {
        ui::LoadToolDesign(bars, QString::fromUtf8(kDesign));
        bars.Tools(QStringLiteral("ID_Mode"))
            .SetList({QStringLiteral("Environnement seul"), QStringLiteral("Environnement + Coefficients"),
                      QStringLiteral("Coefficients seuls")});
        bars.Attach(window);
        window.resize(1200, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        connect();
    }
    // An open popup takes the mouse and keyboard for itself, so one left by a test would catch the
    // input of the next.
    void TearDown() override {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    // Writes each signal down as one string, in the order they arrive. Comparing the whole list
    // thus also proves that nothing else was raised.
    void connect() {
        QObject::connect(&bars, &ui::ToolBarsControl::ToolClick, [this](Tool* t) {
            events << QStringLiteral("click %1 %2").arg(t->ID()).arg(t->State());
        });
        QObject::connect(&bars, &ui::ToolBarsControl::ComboSelect, [this](Tool* t) {
            events << QStringLiteral("select %1 %2 %3").arg(t->ID()).arg(t->ListIndex()).arg(t->Text());
        });
        QObject::connect(&bars, &ui::ToolBarsControl::ComboDropDown, [this](Tool* t, bool* cancel) {
            events << "dropdown " + t->ID();
            *cancel = cancelDropDown;
        });
        QObject::connect(&bars, &ui::ToolBarsControl::Change,
                         [this](int code) { events << QStringLiteral("change %1").arg(code); });
        // Refuses every request, so no customization starts while the tests run.
        QObject::connect(&bars, &ui::ToolBarsControl::CustomizeRequest, [this](bool* cancel) {
            events << QStringLiteral("customize");
            *cancel = true;
        });
    }

    // Finds the widget the bar made for the tool's action. The result is null when the action is
    // not on that bar or is shown by something other than a combo.
    QComboBox* ComboOf(const QString& band, const QString& id) {
        return qobject_cast<QComboBox*>(bars.ToolBar(band)->widgetForAction(bars.Action(id)));
    }

    // Members are destroyed in reverse order, so the control goes before the window it is attached
    // to.
    QMainWindow window;
    ui::ToolBarsControl bars;
    QStringList events;
    // Read each time a list is about to open, so a test can set it at any point.
    bool cancelDropDown = false;
};

TEST_F(ToolBarsControlTest, OneActionShowsAToolInEveryPlaceAndHidingItHidesThemAll) {
    // The same QAction object sits in the toolbar and both menus, so hiding that one object hides
    // the tool in all three while it stays in their lists. The id is given in lower case below to
    // show that case does not matter.
    QAction* copy = bars.Action(QStringLiteral("ID_Copy"));
    bars.SetVisible(QStringLiteral("id_copy"), false);
    for (const char* id : {"ID_Edition", "ID_PopUpEditBordereau"}) {
        QMenu* menu = bars.Menu(QString::fromLatin1(id));
        ASSERT_NE(menu, nullptr) << id;
        EXPECT_TRUE(menu->actions().contains(copy)) << id;
    }
    EXPECT_TRUE(bars.ToolBar(QStringLiteral("General"))->actions().contains(copy));
    EXPECT_FALSE(copy->isVisible());
    // The sub-menu is the entry of its parent menu.
    EXPECT_TRUE(bars.Menu(QStringLiteral("ID_Fichier"))
                    ->actions()
                    .contains(bars.Menu(QStringLiteral("ID_Exporter"))->menuAction()));
    // The four menus of the band; the sub-menu is not among them.
    EXPECT_EQ(bars.MenuBar()->actions().size(), 4);
}

// A hidden menu whose letter is the letter of a shown one: the letter keeps opening the shown
// menu, press after press, whether the menu was hidden at once or while the repaint was off.
TEST_F(ToolBarsControlTest, TheLetterOfAShownMenuIsNotTakenByAHiddenMenuOfTheSameLetter) {
    QMenu* file = bars.Menu(QStringLiteral("ID_Fichier"));
    QAction* screen = bars.Menu(QStringLiteral("ID_Ecran"))->menuAction();
    // Gives both menus the letter F, so that &Fichier and &Fenêtre compete for Alt+F.
    bars.Tools(QStringLiteral("ID_Ecran")).SetName(QStringLiteral("&Fenêtre"));
    const auto pressTheLetter = [&](const char* when) {
        // Qt treats a letter shared by two entries as ambiguous and steps from one to the other,
        // so a single press could open the right menu by chance. Closing the menu after each press
        // makes the next one start from the same state.
        for (int press = 1; press <= 3; ++press) {
            window.activateWindow();
            QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
            EXPECT_TRUE(file->isVisible()) << when << ", press " << press;
            file->close();
        }
    };
    bars.SetVisible(QStringLiteral("ID_Ecran"), false);
    // The entry has to leave the bar altogether; it is not enough for it to be invisible there.
    EXPECT_FALSE(bars.MenuBar()->actions().contains(screen));
    pressTheLetter("hidden at once");

    // Shown again, it is back in its place on the bar.
    bars.SetVisible(QStringLiteral("ID_Ecran"), true);
    const QList<QAction*> shown = bars.MenuBar()->actions();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown.at(2), screen);

    // The same hiding by the delayed route: the bar is brought up to date when the repaint comes
    // back on.
    bars.SetRepaint(false);
    bars.SetVisible(QStringLiteral("ID_Ecran"), false);
    bars.SetRepaint(true);
    EXPECT_EQ(bars.MenuBar()->actions().size(), 3);
    pressTheLetter("hidden while the repaint was off");
}

// Whichever menus are shown or hidden, at once or while the repaint is off, the bar holds the shown
// ones in the band's order, each menu's own entry.
TEST_F(ToolBarsControlTest, TheMenuBarHoldsTheShownMenusInTheirOrderWhicheverShow) {
    const QList<QAction*> all = bars.MenuBar()->actions();
    ASSERT_EQ(all.size(), 4);
    // Each bit of the mask is one menu, the lowest bit the first. Mask 5, binary 0101, shows the
    // first and third and hides the others. The bar is not reset between masks, so each state is
    // reached from the one before.
    for (int mask = 15; mask >= 0; --mask) {
        for (bool repaint : {true, false}) {
            bars.SetRepaint(repaint);
            QList<QAction*> expected;
            for (qsizetype i = 0; i < all.size(); ++i) {
                const bool shown = (mask >> i) & 1;
                // An entry's object name is the id of its tool, which is what SetVisible expects.
                bars.SetVisible(all.at(i)->objectName(), shown);
                if (shown)
                    expected << all.at(i);
            }
            // Brings the bar up to date if the repaint was off, and must come before the
            // comparison.
            bars.SetRepaint(true);
            EXPECT_EQ(bars.MenuBar()->actions(), expected) << "mask " << mask << ", repaint " << repaint;
        }
    }
}

// A menu bar with separators: whichever menus show, one after another, the bar holds the band's
// entries in order, the shown menus and every separator, the bar's own separators alone.
TEST(ToolBarsMenuBar, SeparatorsKeepTheirPlacesWhicheverMenusShow) {
    const char* const design = R"zx6(
band Menu menubar
  ID_A
  -
  ID_B
  ID_C
  -
menu ID_A &Alpha
  ID_A1 Un
menu ID_B &Bravo
  ID_B1 Deux
menu ID_C &Charlie
  ID_C1 Trois
)zx6";
    QMainWindow window;
    ui::ToolBarsControl bars;
    ui::LoadToolDesign(bars, QString::fromUtf8(design));
    bars.Attach(window);
    window.show();
    const QStringList ids{QStringLiteral("ID_A"), QStringLiteral("ID_B"), QStringLiteral("ID_C")};
    // Describes the bar as one line of text, with ids for menus and a dash for separators, so a
    // failure shows the whole order at once.
    const auto held = [&] {
        QStringList names;
        for (QAction* a : bars.MenuBar()->actions())
            names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        return names.join(u' ');
    };
    // Masks in an order that shows and hides menus on either side of each separator.
    for (int mask : {7, 0, 5, 2, 6, 1, 3, 4, 7}) {
        for (bool repaint : {true, false}) {
            bars.SetRepaint(repaint);
            QStringList expected;
            for (int i = 0; i < 3; ++i) {
                const bool shown = (mask >> i) & 1;
                bars.SetVisible(ids[i], shown);
                if (shown)
                    expected << ids[i];
                // The separators follow the first and third menus and stay even when those are
                // hidden: mask 5 gives "ID_A - ID_C -" and mask 0 gives "- -".
                if (i == 0 || i == 2)
                    expected << QStringLiteral("-");
            }
            bars.SetRepaint(true);
            EXPECT_EQ(held(), expected.join(u' ')) << "mask " << mask << ", repaint " << repaint;
        }
    }
    // The separators the bar made are its only actions of its own: none is left behind.
    int own = 0;
    // Looks at direct children only, so actions that belong to the menus are not counted. After
    // all these changes there must still be two separators, one for each in the design.
    for (QAction* a : bars.MenuBar()->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
        own += a->isSeparator() ? 1 : 0;
    EXPECT_EQ(own, 2);
}

TEST_F(ToolBarsControlTest, AClickOnAStateButtonDeliversTheToggledState) {
    // Clicks the real button instead of triggering the action, so the whole way from the mouse to
    // the signal is covered.
    QWidget* bold =
        bars.ToolBar(QStringLiteral("Poste"))->widgetForAction(bars.Action(QStringLiteral("ID_Bold")));
    ASSERT_NE(bold, nullptr);
    QTest::mouseClick(bold, Qt::LeftButton);
    QTest::mouseClick(bold, Qt::LeftButton);
    // The state in the event is the one after the click: 1 for the first, 0 for the second.
    EXPECT_EQ(events, (QStringList{"click ID_Bold 1", "click ID_Bold 0"}));
    EXPECT_FALSE(bars.Action(QStringLiteral("ID_Bold"))->isChecked());
}

TEST_F(ToolBarsControlTest, ChangesByCodeRaiseNothingAndShowOnTheWidgets) {
    bars.SetState(QStringLiteral("ID_Bold"), 1);
    bars.SetCaption(QStringLiteral("ID_Copy"), QStringLiteral("&Copier ligne(s)"));
    bars.SetEnabled(QStringLiteral("ID_Save"), false);
    bars.ComboSetIndex(QStringLiteral("ID_Mode"), 2);
    // ID_Zoom is an alias in the design, so this call reaches the combo whose id is ID_Zoom... .
    bars.ComboSetText(QStringLiteral("ID_Zoom"), QStringLiteral("75 %"));
    bars.ToolbarSetVisible(QStringLiteral("Marqueurs"), false);
    // No setter may raise an event, otherwise code that updates the bars would set off the
    // handlers meant for the user.
    EXPECT_TRUE(events.isEmpty()) << events.join(", ").toStdString();
    EXPECT_TRUE(bars.Action(QStringLiteral("ID_Bold"))->isChecked());
    EXPECT_EQ(bars.Action(QStringLiteral("ID_Copy"))->text(), QStringLiteral("&Copier ligne(s)"));
    EXPECT_FALSE(bars.Action(QStringLiteral("ID_Save"))->isEnabled());
    EXPECT_EQ(ComboOf(QStringLiteral("Poste"), QStringLiteral("ID_Mode"))->currentIndex(), 2);
    EXPECT_FALSE(bars.ToolBar(QStringLiteral("Marqueurs"))->isVisible());
}

TEST_F(ToolBarsControlTest, WhileRepaintIsOffWidgetsWaitForTheEnd) {
    {
        // Switches the repaint off for this block and on again at its end, which is when both
        // changes reach the actions.
        ui::RepaintSuspension quiet(bars);
        bars.SetVisible(QStringLiteral("ID_Copy"), false);
        bars.SetState(QStringLiteral("ID_Italic"), 1);
        EXPECT_TRUE(bars.Action(QStringLiteral("ID_Copy"))->isVisible());
        EXPECT_FALSE(bars.Action(QStringLiteral("ID_Italic"))->isChecked());
    }
    EXPECT_FALSE(bars.Action(QStringLiteral("ID_Copy"))->isVisible());
    EXPECT_TRUE(bars.Action(QStringLiteral("ID_Italic"))->isChecked());
}

// Under a drawing hold, steps that each switch the repaint on at their end (a view's rules, then
// the selection's) are drawn once when the hold ends: the widgets keep their states meanwhile, a
// tool changed by one step and changed back by the next leaves its action untouched, and a hold
// that ends with the repaint off leaves the drawing to whoever switches it on.
TEST_F(ToolBarsControlTest, StepsUnderADrawingHoldAreDrawnOnceWhenItEnds) {
    // One change sets both properties, so { "ID_Paste", true, false } means shown but disabled.
    struct Change {
        const char* id;
        bool visible;
        bool enabled;
    };
    struct Case {
        const char* name;
        std::vector<std::vector<Change>> steps;
        // Made under the hold after the steps, while the repaint is on.
        std::vector<Change> direct;
        // Ends the hold with the repaint switched off, which delays the drawing beyond the hold.
        bool repaintOffAtEnd;
    };
    const std::vector<Case> cases = {
        {"hidden, then shown again", {{{"ID_Copy", false, true}}, {{"ID_Copy", true, true}}}, {}, false},
        {"disabled, then left so", {{{"ID_Save", true, false}}, {}}, {}, false},
        {"shown and enabled, then disabled",
         {{{"ID_Paste", false, false}}, {{"ID_Paste", true, true}}, {{"ID_Paste", true, false}}},
         {},
         false},
        {"a menu off the bar, then a tool disabled",
         {{{"ID_Fichier", false, true}}, {{"ID_Save", true, false}}},
         {},
         false},
        {"hidden by a step, shown again with the repaint on",
         {{{"ID_Copy", false, true}}},
         {{"ID_Copy", true, true}, {"ID_Fichier", false, true}},
         false},
        {"the repaint left off at the end", {{{"ID_Copy", false, true}, {"ID_Save", true, false}}}, {}, true},
    };
    const QStringList ids = {QStringLiteral("ID_Copy"), QStringLiteral("ID_Save"), QStringLiteral("ID_Paste"),
                             QStringLiteral("ID_Fichier")};
    // Fetched once at the start, since some cases take the entry off the bar and it must still be
    // recognised afterwards.
    QAction* fichier = bars.Menu(QStringLiteral("ID_Fichier"))->menuAction();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with the four tools shown and enabled, whatever the case before left
        // behind. The final check on the spies depends on this start.
        for (const QString& id : ids) {
            bars.SetVisible(id, true);
            bars.SetEnabled(id, true);
        }
        ASSERT_TRUE(bars.MenuBar()->actions().contains(fichier));
        // Created after the reset, so its notices are not counted. A QSignalSpy can be neither
        // copied nor moved, hence the pointers.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const QString& id : ids)
            spies.push_back(std::make_unique<QSignalSpy>(bars.Action(id), &QAction::changed));
        {
            ui::DrawingHold hold(bars);
            for (const std::vector<Change>& step : c.steps) {
                // Each step switches the repaint on at its end. Without the hold around it that
                // would draw the step's changes; under the hold they keep waiting.
                ui::RepaintSuspension quiet(bars);
                for (const Change& change : step) {
                    bars.SetVisible(QString::fromLatin1(change.id), change.visible);
                    bars.SetEnabled(QString::fromLatin1(change.id), change.enabled);
                }
            }
            for (const Change& change : c.direct) {
                bars.SetVisible(QString::fromLatin1(change.id), change.visible);
                bars.SetEnabled(QString::fromLatin1(change.id), change.enabled);
            }
            if (c.repaintOffAtEnd)
                bars.SetRepaint(false);
            // Still under the hold: the actions look as they did at the start and have sent no
            // notice, even where their tools are already hidden or disabled.
            for (qsizetype i = 0; i < ids.size(); ++i) {
                EXPECT_TRUE(bars.Action(ids[i])->isVisible()) << ids[i].toStdString();
                EXPECT_EQ(spies[size_t(i)]->count(), 0) << ids[i].toStdString();
            }
            EXPECT_TRUE(bars.MenuBar()->actions().contains(fichier));
        }
        if (c.repaintOffAtEnd) {
            // The hold is over but nothing is drawn yet, because the repaint is still off; the
            // next line sets the drawing off.
            EXPECT_TRUE(bars.Action(QStringLiteral("ID_Copy"))->isVisible());
            bars.SetRepaint(true);
        }
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const Tool& tool = bars.Tools(ids[i]);
            QAction* action = bars.Action(ids[i]);
            EXPECT_EQ(action->isVisible(), tool.Visible()) << ids[i].toStdString();
            // Qt counts a hidden action as disabled, so the action is enabled only when its tool
            // is both visible and enabled.
            EXPECT_EQ(action->isEnabled(), tool.Visible() && tool.Enabled()) << ids[i].toStdString();
            // These tools ended as they started. ID_Copy in the first case goes from shown to
            // hidden and back, and its action must have sent no notice at all.
            if (tool.Visible() && tool.Enabled())
                EXPECT_EQ(spies[size_t(i)]->count(), 0) << ids[i].toStdString();
        }
        EXPECT_EQ(bars.MenuBar()->actions().contains(fichier), bars.Tools(QStringLiteral("ID_Fichier")).Visible());
    }
}

// Whatever a tool's visibility and enabled state were and become in one drawing, its action, its
// toolbar button and its menu entry end in the new enabled state, told of them at most once.
TEST_F(ToolBarsControlTest, AToolShownOrHiddenAndEnabledOrNotInOneDrawingEndsSoEverywhere) {
    const QString id = QStringLiteral("ID_Save");
    QAction* action = bars.Action(id);
    QToolButton* button = qobject_cast<QToolButton*>(bars.ToolBar(QStringLiteral("General"))->widgetForAction(action));
    ASSERT_NE(button, nullptr);
    // Bit 0 stands for visible and bit 1 for enabled, so the two loops cover all 16 pairs of
    // states. From 1 to 2, for example, is from shown and disabled to hidden and enabled.
    for (int from = 0; from < 4; ++from)
        for (int to = 0; to < 4; ++to) {
            const bool visibleBefore = from & 1, enabledBefore = from & 2;
            const bool visible = to & 1, enabled = to & 2;
            SCOPED_TRACE(testing::Message() << "from visible " << visibleBefore << " enabled " << enabledBefore
                                            << " to visible " << visible << " enabled " << enabled);
            bars.SetVisible(id, visibleBefore);
            bars.SetEnabled(id, enabledBefore);
            // Starts counting after the starting state has been set with the repaint on, so it
            // sees the one drawing alone.
            QSignalSpy notices(action, &QAction::changed);
            {
                ui::RepaintSuspension quiet(bars);
                bars.SetVisible(id, visible);
                bars.SetEnabled(id, enabled);
            }
            EXPECT_EQ(action->isVisible(), visible);
            EXPECT_EQ(action->isEnabled(), visible && enabled);
            EXPECT_EQ(button->isEnabled(), visible && enabled);
            // A hidden tool keeps its place in the menu's list, so showing it again does not have
            // to find the place anew.
            EXPECT_TRUE(bars.Menu(QStringLiteral("ID_Fichier"))->actions().contains(action));
            EXPECT_LE(notices.count(), 1);
            // Shown again, the action keeps the enabled state it was given while hidden.
            bars.SetVisible(id, true);
            EXPECT_EQ(action->isEnabled(), enabled);
            EXPECT_EQ(button->isEnabled(), enabled);
        }
}

// A bar hidden and shown again while the repaint is off keeps its buttons and combos: making them
// all anew at the end is what made switching between the report and its header pages slow.
TEST_F(ToolBarsControlTest, ABarHiddenAndShownWhileRepaintIsOffKeepsItsButtons) {
    QToolBar* poste = bars.ToolBar(QStringLiteral("Poste"));
    // Kept as an address: a combo made anew would be a different object, which the last line of
    // the test would notice.
    const QWidget* combo = poste->widgetForAction(bars.Action(QStringLiteral("ID_Mode")));
    ASSERT_NE(combo, nullptr);
    {
        // Hiding and showing happen in two separate drawings, so the combo has to outlive the time
        // its bar is really hidden, not just two changes that cancel out.
        ui::RepaintSuspension quiet(bars);
        bars.ToolbarSetVisible(QStringLiteral("Poste"), false);
        bars.ToolbarSetVisible(QStringLiteral("Marqueurs"), false);
    }
    EXPECT_FALSE(poste->isVisible());
    EXPECT_FALSE(bars.ToolBar(QStringLiteral("Marqueurs"))->isVisible());
    {
        ui::RepaintSuspension quiet(bars);
        bars.ToolbarSetVisible(QStringLiteral("Poste"), true);
    }
    EXPECT_TRUE(poste->isVisible());
    EXPECT_EQ(poste->widgetForAction(bars.Action(QStringLiteral("ID_Mode"))), combo);
}

TEST_F(ToolBarsControlTest, OnlyAToolAddedWhileRepaintIsOffFreezesTheBarsUntilTheEnd) {
    QToolBar* poste = bars.ToolBar(QStringLiteral("Poste"));
    {
        ui::RepaintSuspension quiet(bars);
        bars.SetState(QStringLiteral("ID_Bold"), 1);
        // A changed state waits for the end: nothing on screen is half-done, so nothing is frozen.
        EXPECT_TRUE(poste->updatesEnabled());
        // The new tool goes into a menu and not onto a toolbar, yet updates stop on the toolbar
        // and the menu bar checked below as well.
        bars.Tools(QStringLiteral("ID_Ecran"))
            .AddInstance(bars.AddTool(QStringLiteral("ID_04"), ui::ToolKind::Button, QStringLiteral("C:\\B.DEV")));
        EXPECT_FALSE(poste->updatesEnabled());
        EXPECT_FALSE(bars.MenuBar()->updatesEnabled());
    }
    // Updates must be back on after the block, or the bars would stay as they are on screen. The
    // waiting state and the new entry are there by then.
    EXPECT_TRUE(poste->updatesEnabled());
    EXPECT_TRUE(bars.MenuBar()->updatesEnabled());
    EXPECT_TRUE(bars.Action(QStringLiteral("ID_Bold"))->isChecked());
    EXPECT_TRUE(bars.Menu(QStringLiteral("ID_Ecran"))->actions().contains(bars.Action(QStringLiteral("ID_04"))));
}

TEST_F(ToolBarsControlTest, TheContextMenuOfAHiddenMenuToolOpensAtThePointer) {
    // Hiding the menu's own tool takes its entry off the bar but must not keep the menu from
    // opening as a context menu. A hidden tool inside it, ID_Effacer, stays hidden there.
    bars.SetVisible(QStringLiteral("ID_PopUpEditBordereau"), false);
    bars.SetVisible(QStringLiteral("ID_Effacer"), false);
    bars.PopupMenu(QStringLiteral("ID_popupEditBordereau"), QPoint(200, 150));
    QMenu* menu = bars.Menu(QStringLiteral("ID_PopUpEditBordereau"));
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->pos(), QPoint(200, 150));
    EXPECT_FALSE(bars.Action(QStringLiteral("ID_Effacer"))->isVisible());
    QAction* paste = bars.Action(QStringLiteral("ID_Paste"));
    // The click goes to the middle of the entry, in the menu's own coordinates. The entry is the
    // same action as in the Edition menu, so it raises the ordinary click.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
    EXPECT_EQ(events, QStringList{"click ID_Paste 0"});
}

TEST_F(ToolBarsControlTest, CombosRaiseTheirEventsOnlyForTheUser) {
    QComboBox* mode = ComboOf(QStringLiteral("Poste"), QStringLiteral("ID_Mode"));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->count(), 3);
    // Set by code, so it must leave no entry in events; it also gives the Down key a known start,
    // from which it moves to index 1.
    bars.ComboSetIndex(QStringLiteral("ID_Mode"), 0);
    mode->setFocus();
    QTest::keyClick(mode, Qt::Key_Down);
    EXPECT_EQ(bars.Tools(QStringLiteral("ID_Mode")).ListIndex(), 1);

    QComboBox* size = ComboOf(QStringLiteral("Poste"), QStringLiteral("ID_Size"));
    ASSERT_TRUE(size->isEditable());
    size->lineEdit()->clear();
    QTest::keyClicks(size->lineEdit(), QStringLiteral("10,5"));
    // Typed text counts when Return is pressed, not letter by letter. 10,5 is not in the list, so
    // the event carries index -1 with the text.
    QTest::keyClick(size, Qt::Key_Return);

    cancelDropDown = true;
    // The handler refuses, so the event is recorded but no list stays open to disturb the test.
    QComboBox* keyOne = ComboOf(QStringLiteral("Poste"), QStringLiteral("ID_KeyOne"));
    keyOne->showPopup();
    EXPECT_EQ(events, (QStringList{"select ID_Mode 1 Environnement + Coefficients", "select ID_Size -1 10,5",
                                   "dropdown ID_KeyOne"}));
}

TEST_F(ToolBarsControlTest, WindowEntriesComeAndGoAtRunTimeEvenFromTheirOwnClick) {
    Tool& ecran = bars.Tools(QStringLiteral("ID_Ecran"));
    Tool& entry = bars.AddTool(QStringLiteral("ID_03"), ui::ToolKind::Check, QStringLiteral("C:\\A.DEV"));
    entry.SetGroup(QStringLiteral("WindowList"));
    // The entry starts checked and is expected at 1 in the click event too, where the ungrouped
    // ID_Bold would have gone to 0.
    entry.SetState(1);
    ecran.AddInstance(entry);
    QMenu* menu = bars.Menu(QStringLiteral("ID_Ecran"));
    QAction* action = bars.Action(QStringLiteral("ID_03"));
    ASSERT_TRUE(menu->actions().contains(action));
    EXPECT_TRUE(action->isChecked());
    // Choosing the entry rebuilds the list, which removes the entry being clicked.
    QObject::connect(&bars, &ui::ToolBarsControl::ToolClick, [this](Tool* t) {
        if (t->Group() == QLatin1String("WindowList"))
            bars.RemoveTool(t->ID());
    });
    action->trigger();
    EXPECT_EQ(events, QStringList{"click ID_03 1"});
    EXPECT_FALSE(bars.Exists(QStringLiteral("ID_03")));
    // Cascade and Horizontal remain. The test looks at the menu and no longer at entry or action,
    // whose tool is gone.
    EXPECT_EQ(menu->actions().size(), 2);
}

TEST_F(ToolBarsControlTest, ALockedControlDisablesItsBars) {
    // This overload without an id acts on the control as a whole.
    bars.SetEnabled(false);
    EXPECT_FALSE(bars.MenuBar()->isEnabled());
    EXPECT_FALSE(bars.ToolBar(QStringLiteral("General"))->isEnabled());
    // Calling trigger goes straight to the action, past the disabled bar, and must still raise no
    // event.
    bars.Action(QStringLiteral("ID_Save"))->trigger(); // a shortcut getting through
    EXPECT_TRUE(events.isEmpty());
    bars.SetEnabled(true);
    EXPECT_TRUE(bars.ToolBar(QStringLiteral("General"))->isEnabled());
}

TEST_F(ToolBarsControlTest, UserChangesOfTheBarsSendChangeNoticesAndCustomizeIsCancellable) {
    QToolBar* general = bars.ToolBar(QStringLiteral("General"));
    // Sent directly to the toolbar, as a right click on it would be, with the position both in the
    // bar's own coordinates and on the screen.
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), general->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(general, &request);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // The menu names the bars, so the entry is found by its text and not by its position.
    for (QAction* a : menu->actions())
        if (a->text() == QLatin1String("Marqueurs"))
            a->trigger();
    EXPECT_FALSE(bars.Bands(QStringLiteral("Marqueurs")).Visible());
    EXPECT_TRUE(bars.ToolBar(QStringLiteral("Marqueurs"))->isHidden());
    // The last entry asks for customization, which the fixture refuses. EndCustomization is then
    // called directly and gives the closing notice, 0; codes 9 and 10 come before the request.
    menu->actions().last()->trigger();
    bars.EndCustomization();
    EXPECT_EQ(events, (QStringList{"change 9", "change 10", "customize", "change 0"}));
}

TEST_F(ToolBarsControlTest, ShortcutsAndTipsFollowTheSettings) {
    Tool& save = bars.Tools(QStringLiteral("ID_Save"));
    save.SetToolTipText(QStringLiteral("Enregistrer le devis"));
    save.SetShortcut(QStringLiteral("F7"));
    bars.SetShowShortcutsInToolTips(true);
    // The shortcut is added when the tip is shown and not stored in the text, so switching the
    // setting off gives the plain tip back.
    EXPECT_EQ(bars.Action(QStringLiteral("ID_Save"))->toolTip(), QStringLiteral("Enregistrer le devis (F7)"));
    bars.SetShowShortcutsInToolTips(false);
    EXPECT_EQ(bars.Action(QStringLiteral("ID_Save"))->toolTip(), QStringLiteral("Enregistrer le devis"));
    bars.SetLargeIcons(true);
    EXPECT_EQ(bars.ToolBar(QStringLiteral("Poste"))->iconSize(), QSize(32, 32));

    // Qt delivers shortcuts to the active window only, so the key must wait until the window has
    // become active.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F7);
    EXPECT_EQ(events, QStringList{"click ID_Save 0"});
    EXPECT_GT(bars.Measure(1), 0);
    // No bar stands on the left here. In the layout test below the same measure is above zero once
    // a bar has been moved there.
    EXPECT_EQ(bars.Measure(4), 0);
}

TEST_F(ToolBarsControlTest, TheLayoutFileRestoresAMovedToolbar) {
    const QString path = QStringLiteral("C:\\ZX6\\ATBSaveMDI.atb");
    // Paths in the Windows style are mapped to the machine's own form by fs::ToNative; the folder
    // is made first so that saving has somewhere to write.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(fs::ToNative(path)).absolutePath()));
    QToolBar* markers = bars.ToolBar(QStringLiteral("Marqueurs"));
    // Moves the bar through the window itself, as dragging would, so saving has to read the place
    // from the window.
    window.addToolBar(Qt::LeftToolBarArea, markers);
    bars.ToolbarSetVisible(QStringLiteral("Poste"), false);
    ASSERT_TRUE(bars.SaveLayout(path));
    // Changed after saving, to show later that loading leaves it alone.
    bars.SetState(QStringLiteral("ID_Bold"), 1);

    // Undoes both layout changes; otherwise the checks after loading would pass even if the file
    // had no effect.
    window.addToolBar(Qt::TopToolBarArea, markers);
    bars.ToolbarSetVisible(QStringLiteral("Poste"), true);
    ASSERT_TRUE(bars.LoadLayout(path));
    EXPECT_EQ(window.toolBarArea(markers), Qt::LeftToolBarArea);
    EXPECT_FALSE(bars.Bands(QStringLiteral("Poste")).Visible());
    // Tool states are not part of a layout.
    EXPECT_EQ(bars.Tools(QStringLiteral("ID_Bold")).State(), 1);
    EXPECT_GT(bars.Measure(4), 0);

    // Missing or damaged files leave the layout as it is.
    EXPECT_FALSE(bars.LoadLayout(QStringLiteral("C:\\ZX6\\ATBSaveBOR.atb")));
    QFile damaged(fs::ToNative(QStringLiteral("C:\\ZX6\\ATBSaveENV.atb")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("[ToolBarsLayout]\nVersion=1\nState=bm90IGEgc3RhdGU=\n");
    // Closing writes the bytes out before the control opens the same file.
    damaged.close();
    EXPECT_FALSE(bars.LoadLayout(QStringLiteral("C:\\ZX6\\ATBSaveENV.atb")));
    // The bar is still on the left, so the failed loads changed nothing, and neither saving nor
    // loading raised an event.
    EXPECT_EQ(window.toolBarArea(markers), Qt::LeftToolBarArea);
    EXPECT_TRUE(events.isEmpty());
}

} // namespace

namespace {

// The looks a program gives its tools: images from the icon theme in turn, drawn ones, tips.
TEST(ToolLooks, ToolsOnToolbarsShowImagesAndTipsTheDesignLeavesToThem) {
    // A look is a list of icon names to try in turn and a tip. Ids match whatever their case, as
    // id_save shows. The looks are set before the design is loaded and the bars are attached, so
    // the tools find them when their actions are made.
    ui::SetToolLooks({
        {QStringLiteral("id_save"), {{QStringLiteral("document-save")}, QString()}},
        {QStringLiteral("ID_Copy"), {{QStringLiteral("zx6-no-such-icon"), QStringLiteral("edit-copy")}, QStringLiteral("Copier")}},
        {QStringLiteral("ID_Marker"), {{QStringLiteral("#ffff00")}, QString()}},
        {QStringLiteral("ID_Pictured"), {{QStringLiteral("edit-cut")}, QString()}},
    });
    ui::ToolBarsControl bars;
    ui::LoadToolDesign(bars, QStringLiteral("band General top\n  ID_Save\n  ID_Copy\n  ID_Drawn\n  ID_Marker\n"
                                            "  ID_Pictured\n"
                                            "menu ID_Fichier &Fichier\n  ID_Save &Enregistrer\n  ID_Other &Autre\n"
                                            "caption ID_Copy ButtonCopy\ncaption ID_Drawn Dessiné\n"
                                            "tip ID_Drawn Un outil dessiné\ncaption ID_Marker Marqueur jaune\n"
                                            "caption ID_Pictured Image\npicture ID_Pictured own\n"));
    QMainWindow window;
    bars.SetImage(QStringLiteral("own"), QIcon(QPixmap(16, 16)));
    // The window is not shown: attaching it is enough to create the actions and buttons checked
    // here.
    bars.Attach(window);
    const auto action = [&](const char* id) { return bars.Action(QString::fromLatin1(id)); };

    // The desktop's theme, or the one the installation brings, under any platform.
    EXPECT_EQ(action("ID_Save")->icon().name(), QStringLiteral("document-save"));
    // The tip comes from the menu caption without its ampersand, because neither the look nor the
    // design gives one.
    EXPECT_EQ(action("ID_Save")->toolTip(), QStringLiteral("Enregistrer"));
    EXPECT_EQ(bars.Tools(QStringLiteral("ID_Save")).Description(), QStringLiteral("Enregistrer"));
    // A name the theme lacks gives way to the next; the look's tip stands for a caption that is
    // no text for the user, which stays the tool's caption.
    EXPECT_EQ(action("ID_Copy")->icon().name(), QStringLiteral("edit-copy"));
    EXPECT_EQ(action("ID_Copy")->toolTip(), QStringLiteral("Copier"));
    EXPECT_EQ(action("ID_Copy")->statusTip(), QStringLiteral("Copier"));
    EXPECT_EQ(bars.Tools(QStringLiteral("ID_Copy")).Name(), QStringLiteral("ButtonCopy"));
    auto* button = qobject_cast<QToolButton*>(bars.ToolBar(QStringLiteral("General"))->widgetForAction(action("ID_Copy")));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_FALSE(button->icon().isNull());
    // No look: a drawn label on a toolbar, the design's tip kept; nothing in a menu alone.
    EXPECT_FALSE(action("ID_Drawn")->icon().isNull());
    EXPECT_EQ(action("ID_Drawn")->toolTip(), QStringLiteral("Un outil dessiné"));
    EXPECT_TRUE(action("ID_Other")->icon().isNull());
    // A colour is a swatch of it.
    const QImage swatch = action("ID_Marker")->icon().pixmap(16, 16).toImage();
    // Reads the middle of the 16 × 16 picture, away from any border.
    EXPECT_EQ(swatch.pixelColor(8, 8), QColor(255, 255, 0));
    // The image the window gave its tool wins over the look.
    EXPECT_EQ(action("ID_Pictured")->icon().cacheKey(), bars.Image(QStringLiteral("own")).cacheKey());
    // The looks belong to the program and not to this control, so they are cleared for the tests
    // that follow.
    ui::SetToolLooks({});
}

} // namespace
