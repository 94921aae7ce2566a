#include "tests/quotewin/tree/TreeFixture.h"

#include "platform/ui/Timer.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "core/Globals.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <utility>

namespace {

using testsupport::TaskIndex;
using testsupport::TreeFixture;

class TreeEventsTest : public TreeFixture {
protected:
    Poste* OpenBranches() {
        auto designed = Task({1, 2, 1}, 5, QStringLiteral("2.1"));
        designed.thirdLines = QStringLiteral("Enduit\r\nde façade");
        Poste* w = OpenTasks({Task({1}, 0, QString()), Task({1, 1}, 1, QStringLiteral("1")),
                              Task({1, 1, 1}, 2, QStringLiteral("1.1")), Task({1, 1, 2}, 3, QStringLiteral("1.2")),
                              Task({1, 2}, 4, QStringLiteral("2")), designed});
        if (w) {
            w->show();
            w->Tree().DevelopTheTask();
        }
        return w;
    }
    // Where a user points at a node: the middle of its line in the tree's viewport.
    static QPoint On(Poste& w, const char* key) {
        Tree(w).EnsureVisible(QString::fromLatin1(key));
        return Tree(w).NodeRect(QString::fromLatin1(key)).center();
    }
    // The pointer moved over the tree with no button down.
    static void Move(Poste& w, const QPoint& at) {
        QWidget* viewport = Tree(w).viewport();
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    static void Click(Poste& w, const char* key, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(Tree(w).viewport(), button, {}, On(w, key));
        QApplication::processEvents();
    }
};

// A click on a task of the tree is how a contractor picks the task to work on: in the build-up
// view it opens that task's sheet, in the bill view it moves the bill onto the task, and in the
// reorganisation view it reads nothing.
TEST_F(TreeEventsTest, AClickOnATaskReadsItInTheViewsThatFollowTheTree) {
    Poste* w = OpenBranches();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    w->MenuStrip(QStringLiteral("M"));
    ASSERT_EQ(w->TheWhereAmIStringValue, QStringLiteral("M"));
    Click(*w, "5A");
    EXPECT_EQ(Tree(*w).SelectedItem(), QStringLiteral("5A"));
    EXPECT_EQ(w->State().TaskCurrentlyOpen, TaskIndex({1, 2, 1}));
    // A branch opens the nearest sheet under it.
    Click(*w, "1A");
    EXPECT_EQ(w->State().TaskCurrentlyOpen, TaskIndex({1, 1, 1}));
    const int loads = w->BuildUp().SheetLoads;
    Click(*w, "3A");
    EXPECT_EQ(w->State().TaskCurrentlyOpen, TaskIndex({1, 1, 2}));
    // Read once: the release over the node and the click that follows do not open it twice.
    EXPECT_EQ(w->BuildUp().SheetLoads, loads + 1);

    w->MenuStrip(QStringLiteral("B"));
    Click(*w, "2A");
    EXPECT_EQ(w->Tree().LastReadTaskIndex, TaskIndex({1, 1, 1}));

    w->MenuStrip(QStringLiteral("T"));
    Click(*w, "4A");
    EXPECT_EQ(w->Tree().LastReadTaskIndex, TaskIndex({1, 1, 1}));
}

// The pointer resting on a task shows its item code and designation on one line, half a second
// later; moving along the same line keeps the box as it is.
TEST_F(TreeEventsTest, ThePointerOnATaskShowsItsCodeAndDesignation) {
    Poste* w = OpenBranches();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    w->MenuStrip(QStringLiteral("A"));
    ui::TextBox& box = *w->MText2;
    Move(*w, On(*w, "5A"));
    EXPECT_FALSE(box.isVisibleTo(w));
    ASSERT_TRUE(w->MTimer1->Enabled());
    w->Tree().MTimer1_Timer();
    EXPECT_TRUE(box.isVisibleTo(w));
    EXPECT_EQ(box.text(), QStringLiteral("2.1 - Enduit  de façade"));
    EXPECT_FALSE(w->MTimer1->Enabled());

    Move(*w, On(*w, "5A") + QPoint(8, 0));
    EXPECT_FALSE(w->MTimer1->Enabled());
    EXPECT_TRUE(box.isVisibleTo(w));

    Move(*w, On(*w, "2A"));
    w->Tree().MTimer1_Timer();
    EXPECT_EQ(box.text(), QStringLiteral("1.1 - "));

    // Below the last node: the box goes.
    Move(*w, QPoint(5, Tree(*w).viewport()->height() - 2));
    EXPECT_FALSE(box.isVisibleTo(w));

    // Shown, then the pointer goes straight from the tree onto a sheet: the box would stay over
    // the sheet's cells until the pointer came back to the tree.
    for (const auto& [view, sheet] : {std::pair{"A", 0}, std::pair{"M", 2}}) {
        w->MenuStrip(QString::fromLatin1(view));
        Move(*w, On(*w, "5A"));
        w->Tree().MTimer1_Timer();
        ASSERT_TRUE(box.isVisibleTo(w)) << view;
        QWidget* grid = w->F1Book1(sheet);
        ASSERT_NE(grid, nullptr);
        QWidget* cells = grid->childAt(grid->rect().center());
        ASSERT_NE(cells, nullptr) << view;
        const QPoint at = cells->rect().center();
        QMouseEvent move(QEvent::MouseMove, at, cells->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(cells, &move);
        EXPECT_FALSE(box.isVisibleTo(w)) << view;
    }
}

// The right button opens the main window's tree menu of the view, and none in the other views.
TEST_F(TreeEventsTest, TheRightButtonOpensTheTreeMenuOfTheView) {
    Poste* w = OpenBranches();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    struct Case {
        const char* view;
        const char* menu;
    };
    const Case cases[] = {{"A", "PopUpEditArborescence"}, {"B", "PopUpEditArborescence"},
                          {"M", "PopUpEditCatalog"}, {"E", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        w->MenuStrip(QString::fromLatin1(c.view));
        QTest::mousePress(Tree(*w).viewport(), Qt::RightButton, {}, On(*w, "2A"));
        QApplication::processEvents();
        QWidget* popup = QApplication::activePopupWidget();
        if (c.menu) {
            ASSERT_NE(popup, nullptr);
            EXPECT_EQ(qobject_cast<QMenu*>(popup)->title(), QString::fromLatin1(c.menu));
            popup->close();
        } else {
            EXPECT_EQ(popup, nullptr);
        }
        QTest::mouseRelease(Tree(*w).viewport(), Qt::RightButton, {}, On(*w, "2A"));
    }
}

// A double click on a parameter node opens its page of the view's parameters menu: hourly rates
// page 5, currencies page 4, supplies page 6; nothing in the other views or on a task.
TEST_F(TreeEventsTest, ADoubleClickOnAParameterNodeOpensItsPage) {
    Poste* w = OpenBranches();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    const std::pair<const char*, int> nodes[] = {{"Horaire", 5}, {"Change", 4}, {"Fourniture", 6}};
    struct Case {
        const char* view;
        QStringList calls; // %1 the page
    };
    // The parameters menu's common steps end with the focus on the view.
    const Case cases[] = {{"A", {"MnuVentilItem_Click(%1)", "MMnuVentilItem_Click(%1)", "GiveFocusTOActiveControl()"}},
                          {"B", {"MnuVentilItem_Click(%1)", "MMnuVentilItem_Click(%1)", "GiveFocusTOActiveControl()"}},
                          {"M", {"MMnuVentilItem_Click(%1)", "GiveFocusTOActiveControl()"}},
                          {"E", {"EMnuVentilItem_Click(%1)", "MMnuVentilItem_Click(%1)", "GiveFocusTOActiveControl()"}},
                          {"N", {}},
                          {"T", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        w->MenuStrip(QString::fromLatin1(c.view));
        for (const auto& [key, picture] : {std::pair{"Horaire", 4}, std::pair{"Change", 5}, std::pair{"Fourniture", 10}})
            if (!Tree(*w).Exists(QString::fromLatin1(key)))
                Tree(*w).Add(QStringLiteral("0A"), ui::tvwChild, QString::fromLatin1(key), QString::fromLatin1(key),
                             picture, picture);
        for (const auto& [key, page] : nodes) {
            Tree(*w).SetSelectedItem(QString::fromLatin1(key));
            DialogNumber10 = 7;
            const size_t before = w->CommandJournal().size();
            emit Tree(*w).DblClick();
            QStringList calls;
            for (size_t i = before; i < w->CommandJournal().size(); ++i)
                calls << w->CommandJournal()[i];
            QStringList expected;
            for (const QString& call : c.calls)
                expected << call.arg(page);
            EXPECT_EQ(calls, expected) << key;
            if (QString::fromLatin1(c.view) == QLatin1String("M")) {
                EXPECT_EQ(DialogNumber10, 0);
            }
        }
        Tree(*w).SetSelectedItem(QStringLiteral("2A"));
        const size_t before = w->CommandJournal().size();
        emit Tree(*w).DblClick();
        EXPECT_EQ(w->CommandJournal().size(), before);
        for (const char* key : {"Horaire", "Change", "Fourniture"})
            Tree(*w).Remove(QString::fromLatin1(key));
        Tree(*w).SetSelectedItem(QStringLiteral("2A"));
    }
}

// The tree's context menu: its first items switch the view, the others reach the branch and
// creation commands in the views that take them and nothing elsewhere.
TEST_F(TreeEventsTest, TheTreeContextMenuSwitchesViewsAndReachesTheTreeCommands) {
    Poste* w = OpenBranches();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    const char* const views[] = {"A", "B", "M", "E"};
    for (int item = 3; item >= 0; --item) {
        w->Tree().PopUpCatalogEditItem_Click(item);
        EXPECT_EQ(w->TheWhereAmIStringValue, QString::fromLatin1(views[item])) << item;
    }
    struct Case {
        const char* view;
        int item;
        const char* call; // nullptr: nothing but the menu's own call
        std::vector<int> answers;
    };
    const Case cases[] = {
        {"A", 5, nullptr, {}},
        // Without the main window's copy buffer the cut and the copy say so.
        {"A", 7, "MnuEditItemCut_Click()", {ui::vbOK}},
        {"B", 8, "MnuEditItemCopy_Click()", {ui::vbOK}},
        {"A", 13, "MnuEditItemKillTask_Click()", {ui::vbCancel}},
        {"B", 11, "NewTask()", {}},
        {"A", 12, "NewUnderTask()", {}},
        {"M", 11, "MMnuEditItem_Click(16)", {}},
        {"M", 7, nullptr, {}},
        {"M", 12, nullptr, {}},
        {"E", 8, nullptr, {}},
        {"N", 13, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.view) + " " + std::to_string(c.item));
        w->MenuStrip(QString::fromLatin1(c.view));
        Tree(*w).SetSelectedItem(QStringLiteral("2A"));
        for (int answer : c.answers)
            ui::TestScript::Answer(answer);
        const size_t before = w->CommandJournal().size();
        w->Tree().PopUpCatalogEditItem_Click(c.item);
        const std::vector<QString>& journal = w->CommandJournal();
        ASSERT_GT(journal.size(), before);
        EXPECT_EQ(journal[before], QStringLiteral("PopUpCatalogEditItem_Click(%1)").arg(c.item));
        if (c.call) {
            EXPECT_TRUE(std::find(journal.begin() + long(before), journal.end(), QString::fromLatin1(c.call)) !=
                        journal.end());
        } else {
            EXPECT_EQ(journal.size(), before + 1) << journal.back().toStdString();
        }
        testsupport::CheckScript();
    }
}

// The tree menu's own commands: develop every branch through the main window's tool, open the
// build-up sheet of the selected task, read the selection as a click does.
TEST_F(TreeEventsTest, TheTreeMenuCommandsDevelopOpenAndRead) {
    Poste* w = OpenBranches();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    w->MenuStrip(QStringLiteral("A"));
    Tree(*w).SetExpanded(QStringLiteral("1A"), false);
    Tree(*w).SetExpanded(QStringLiteral("4A"), false);
    main_->UpdateMenusForContext(false);
    QAction* develop = main_->SSToolBarsMDIZX->Action(QStringLiteral("ID_Développertouteslesbranches"));
    ASSERT_NE(develop, nullptr);
    develop->trigger();
    EXPECT_TRUE(Tree(*w).Expanded(QStringLiteral("1A")));
    EXPECT_TRUE(Tree(*w).Expanded(QStringLiteral("4A")));
    for (int row = 3; row <= Bill(*w).LastDataRow(1); ++row)
        EXPECT_FALSE(Bill(*w).Layout().RowHidden(row, 1)) << row;

    Tree(*w).SetSelectedItem(QStringLiteral("3A"));
    w->Tree().MnuEditItemOpenText_Click();
    EXPECT_EQ(w->Tree().LastReadTaskIndex, TaskIndex({1, 1, 2}));
    w->State().BordereauHadFocus = false;
    w->Tree().MnuEditItemOpenMinute_Click(0);
    EXPECT_EQ(w->TheWhereAmIStringValue, QStringLiteral("M"));
    EXPECT_EQ(w->State().TaskCurrentlyOpen, TaskIndex({1, 1, 2}));
    w->Tree().X_SetMnuForTree(true);
    EXPECT_EQ(w->TheWhereAmIStringValue, QStringLiteral("M"));
}

// The release of a button on the tree and its focus give the keyboard back to the view's sheet
// in views A, B and M, to the environment in view E; in view T the tree keeps it.
TEST_F(TreeEventsTest, TheTreeGivesTheKeyboardBackToTheViewsSheet) {
    Poste* w = OpenBranches();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    const std::pair<const char*, int> cases[] = {{"A", 0}, {"B", 0}, {"M", 2}, {"E", 1}, {"T", -1}};
    for (const auto& [view, grid] : cases) {
        SCOPED_TRACE(view);
        w->MenuStrip(QString::fromLatin1(view));
        w->State().BordereauHadFocus = true;
        Tree(*w).setFocus();
        emit Tree(*w).MouseUp(1, 0, 10, 10);
        QApplication::processEvents();
        EXPECT_FALSE(w->State().BordereauHadFocus);
        QWidget* focus = w->window()->focusWidget();
        if (grid < 0) {
            EXPECT_EQ(focus, &Tree(*w));
        } else {
            ASSERT_NE(focus, nullptr);
            EXPECT_TRUE(focus == w->F1Book1(grid) || w->F1Book1(grid)->isAncestorOf(focus))
                << focus->objectName().toStdString();
        }
    }
}

// The tip waits half a second; a text of more than 50 characters gets the taller box; a click on
// the box puts it away, and so does the opening of a build-up sheet.
TEST_F(TreeEventsTest, TheTipWaitsHalfASecondAndGoesOnAClickOrWhenASheetOpens) {
    Poste* w = OpenBranches();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    w->MenuStrip(QStringLiteral("A"));
    EXPECT_EQ(w->MTimer1->Interval(), 500);
    ui::TextBox& box = *w->MText2;
    struct Case {
        int length;
        int height;
    };
    for (const Case& c : {Case{50, 250}, Case{51, 550}}) {
        w->State().WPRObject->Execute(QStringLiteral("UPDATE WordProc SET WPRLabel = ?, WPRThirdLines = ? "
                                                     "WHERE WPRPosOnScreen = 5"),
                                      {QStringLiteral("2.1"), QString(c.length - 6, u'x')});
        w->Tree().HideTooltip();
        Move(*w, On(*w, "5A"));
        w->Tree().MTimer1_Timer();
        ASSERT_TRUE(box.isVisibleTo(w)) << c.length;
        EXPECT_EQ(box.text().size(), c.length);
        EXPECT_EQ(box.height(), ui::ToPixels(c.height)) << c.length;
    }
    emit box.GotFocus();
    EXPECT_FALSE(box.isVisibleTo(w));

    Move(*w, On(*w, "5A"));
    w->Tree().MTimer1_Timer();
    ASSERT_TRUE(box.isVisibleTo(w));
    w->MenuStrip(QStringLiteral("M"));
    EXPECT_FALSE(box.isVisibleTo(w));
}

} // namespace
