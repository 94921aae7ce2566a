#include "tests/support/OpenQuotationFixture.h"

#include "core/ForMainOnly.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TabStrip.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "quotefile/ForMainOnly_StoredSheets.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/PosteGeometry.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTreeWidget>

namespace {

using testsupport::OpenQuotationFixture;

class PosteShellTest : public OpenQuotationFixture {
protected:
    void TearDown() override {
        OpeningQuotation = false;
        WindowsLocked = false;
        OpenQuotationFixture::TearDown();
    }
    static void WriteFile(const QString& path) {
        QFile file(fs::ToNative(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("sheet");
    }
    // A window of a slot of its own, as the file command makes one.
    Poste* WindowInSlot(int16_t slot, const QString& path) {
        if (ForMainOnly::QuotationSlotCount() <= slot)
            QuotationSlots.resize(size_t(slot) + 1);
        CurrentQuotationSlot = slot;
        auto* w = new Poste;
        main_->MdiArea()->addSubWindow(w);
        w->QuotationIDValue = slot;
        QuotationSlot& record = ForMainOnly::Slot(slot);
        record.QuotationWindows = w;
        record.QuotationFilePaths = path;
        record.QuotationSlotInUse = true;
        return w;
    }
    static int ToolState(MDIZX& main, const QString& id) { return main.SSToolBarsMDIZX->Tools(id).State(); }
};

// A new window starts in view A with its tabs, its own workspace, and without the environment a
// former quotation of its slot left behind.
TEST_F(PosteShellTest, ANewWindowHasItsSlotsWorkspaceTabsAndStartingState) {
    struct Case {
        int16_t slot;
        const char* workspace;
        const char* scratch;
    };
    const Case cases[] = {{0, "#Workspace001#", "DATS0000.TMP"}, {12, "#Workspace013#", "DATS0012.TMP"}};
    for (const Case& c : cases) {
        CurrentQuotationSlot = c.slot;
        const QString scratch = ForMainOnly::EnvironmentSheetFile(c.slot);
        ASSERT_TRUE(scratch.endsWith(QString::fromLatin1(c.scratch), Qt::CaseInsensitive))
            << scratch.toStdString();
        WriteFile(scratch);
        const int workspaces = db::DBEngine().WorkspaceCount();
        {
            Poste w;
            EXPECT_EQ(Poste::WorkspaceName(c.slot), QString::fromLatin1(c.workspace));
            ASSERT_TRUE(w.MyWorkspace());
            EXPECT_EQ(w.MyWorkspace()->Name(), QString::fromLatin1(c.workspace));
            EXPECT_NE(w.MyWorkspace(), db::DBEngine().DefaultWorkspace());
            EXPECT_FALSE(fs::FileExists(scratch)) << c.scratch;

            // Every control the layout places is there under its name.
            for (size_t i = 0; i < PosteGeometry::ControlCount; ++i) {
                const char* name = PosteGeometry::Name(PosteGeometry::Control(i));
                EXPECT_NE(w.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
            }
            EXPECT_EQ(w.TheWhereAmIString(), QStringLiteral("A"));
            ui::TabStrip& tabs = *w.TabStrip1[1];
            const QStringList captions{QStringLiteral("Gestion des postes"), QStringLiteral("Réorganisation"),
                                       QStringLiteral("Bordereau"),          QStringLiteral("Minutes"),
                                       QStringLiteral("Nomenclatures"),      QStringLiteral("Environnement")};
            ASSERT_EQ(tabs.Count(), 6);
            for (int i = 1; i <= 6; ++i)
                EXPECT_EQ(tabs.Caption(i), captions[i - 1]) << i;
            // The tab strip waits for the end of the load.
            EXPECT_FALSE(tabs.isEnabled());
            EXPECT_TRUE(w.SSPanel5->isVisibleTo(&w));
            EXPECT_EQ(w.SSPanel5->text(), QStringLiteral("Chargement du devis..."));
            EXPECT_FALSE(w.BuildUp().TheRowsAreShownGrouped);
            EXPECT_TRUE(w.NeedEnvirRefresh);
            EXPECT_TRUE(w.State().NeedAStatisticRefresh);
            EXPECT_TRUE(w.State().NeedANomRefresh);
            EXPECT_TRUE(w.NomHideNVRows);
            EXPECT_TRUE(w.State().TotalAreShownInNomenclatures);
            EXPECT_FALSE(w.ProhibitsQtyDiffOne);
            EXPECT_EQ(w.TaskViewTreeWidth, 1500);
            EXPECT_TRUE(w.Blinker->Enabled());
            EXPECT_EQ(w.Blinker->Interval(), 800);
            EXPECT_FALSE(w.Timer8->Enabled());
            EXPECT_EQ(w.STHAlign, 4);
            EXPECT_TRUE(w.STp.Bold);
            EXPECT_FALSE(w.NTp.Bold);
        }
        // The workspace goes with its window.
        EXPECT_EQ(db::DBEngine().WorkspaceCount(), workspaces);
    }
    CurrentQuotationSlot = 0;
}

// The connections of an opened quotation are those of its window's workspace, and the end of the
// load hands the tab strip over.
TEST_F(PosteShellTest, AnOpenedQuotationWorksThroughItsWindowsWorkspace) {
    testsupport::QuotationShape shape;
    shape.chapters = 1;
    shape.tasksPerChapter = 2;
    shape.lines = 4;
    const QString dvz = Folder + QStringLiteral("Halle.DVZ");
    testsupport::BuildCompressedQuotation(dvz, testsupport::RealisticContent(shape));
    AnswerZipWindow();
    Open(dvz);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    Poste* w = Current();
    EXPECT_EQ(w->MyWorkspace()->Name(), QStringLiteral("#Workspace001#"));
    EXPECT_GE(w->MyWorkspace()->DatabaseCount(), 1);
    EXPECT_FALSE(w->SSPanel5->isVisibleTo(w));
    // Shown maximised inside the main window.
    auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isMaximized());

    // A second quotation gets a window of its own in the next slot, with its own workspace.
    Poste* second = NewQuotation(QStringLiteral("Annexe.dev"));
    ASSERT_NE(second, nullptr) << testsupport::ScriptLog();
    EXPECT_NE(second, w);
    EXPECT_EQ(second->QuotationID(), 1);
    EXPECT_EQ(ForMainOnly::Slot(0).QuotationWindows, w);
    EXPECT_EQ(ForMainOnly::Slot(1).QuotationWindows, second);
    EXPECT_EQ(second->MyWorkspace()->Name(), QStringLiteral("#Workspace002#"));
    EXPECT_NE(second->MyWorkspace(), w->MyWorkspace());

    // Choosing a child window in the main window makes its quotation current; the one left
    // behind gives up its tab strip until it is chosen again.
    const auto choose = [&](Poste* window) {
        main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window->parentWidget()));
    };
    choose(w);
    EXPECT_EQ(CurrentQuotationSlot, 0);
    EXPECT_TRUE(w->TabStrip1[1]->isEnabled());
    EXPECT_FALSE(second->TabStrip1[1]->isEnabled());
    choose(second);
    EXPECT_EQ(CurrentQuotationSlot, 1);
    EXPECT_TRUE(second->TabStrip1[1]->isEnabled());
    EXPECT_FALSE(w->TabStrip1[1]->isEnabled());
    choose(w);

    w->Timer8->SetEnabled(true);
    w->TabStrip1[1]->setEnabled(false);
    clock_.Advance(999);
    EXPECT_FALSE(w->TabStrip1[1]->isEnabled());
    clock_.Advance(1);
    EXPECT_TRUE(w->TabStrip1[1]->isEnabled());
    EXPECT_FALSE(w->Timer8->Enabled());
}

// A tool of the window list's shape anywhere outside the list makes the list again at the next
// refresh, however the registry's tools came to be what they are.
TEST_F(PosteShellTest, AStrayWindowListToolMakesTheListAgain) {
    Poste* w = NewQuotation(QStringLiteral("Un.dev"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    ui::ToolRegistry& bars = *main_->SSToolBarsMDIZX;
    main_->RebuildWindowList();
    const QString own = QStringLiteral("ID_0") + QString::number(CurrentQuotationSlot);
    ASSERT_TRUE(bars.Exists(own));
    const QString stray = QStringLiteral("ID_07");
    ASSERT_NE(own, stray);
    // Added.
    bars.AddTool(stray, ui::ToolKind::Check, QStringLiteral("x"));
    main_->RebuildWindowList();
    EXPECT_FALSE(bars.Exists(stray));
    EXPECT_TRUE(bars.Exists(own));
    // Added in place of another tool, their number unchanged, after refreshes that found the
    // list as built.
    main_->RebuildWindowList();
    bars.AddTool(QStringLiteral("ID_Passager"), ui::ToolKind::Button, QStringLiteral("p"));
    main_->RebuildWindowList();
    const int tools = bars.ToolCount();
    bars.RemoveTool(QStringLiteral("ID_Passager"));
    bars.AddTool(stray, ui::ToolKind::Check, QStringLiteral("x"));
    ASSERT_EQ(bars.ToolCount(), tools);
    main_->RebuildWindowList();
    EXPECT_FALSE(bars.Exists(stray));
    EXPECT_TRUE(bars.Exists(own));
}

// Activation makes the window's slot current and presses its window-list entry, except while a
// quotation opens (the slot stays) and while the windows are locked (nothing at all).
TEST_F(PosteShellTest, ActivationMakesTheSlotCurrentUnlessOpeningOrLocked) {
    Poste* first = NewQuotation(QStringLiteral("Un.dev"));
    ASSERT_NE(first, nullptr) << testsupport::ScriptLog();
    Poste* twelfth = WindowInSlot(12, QStringLiteral("C:\\DEVIS\\Douze.DEV"));
    main_->AddWindowListItem(QStringLiteral("C:\\DEVIS\\Douze.DEV"), 12);
    const QString entry = QStringLiteral("ID_012");
    ASSERT_TRUE(main_->SSToolBarsMDIZX->Exists(entry));
    const auto reset = [&] {
        CurrentQuotationSlot = 0;
        main_->SSToolBarsMDIZX->Tools(entry).SetState(0);
        twelfth->TabStrip1[1]->setEnabled(false);
    };

    reset();
    WindowsLocked = true;
    twelfth->Form_Activate();
    EXPECT_EQ(CurrentQuotationSlot, 0);
    EXPECT_EQ(ToolState(*main_, entry), 0);
    EXPECT_FALSE(twelfth->TabStrip1[1]->isEnabled());
    WindowsLocked = false;

    reset();
    OpeningQuotation = true;
    twelfth->Form_Activate();
    EXPECT_EQ(CurrentQuotationSlot, 0);
    EXPECT_TRUE(twelfth->TabStrip1[1]->isEnabled());
    OpeningQuotation = false;

    reset();
    twelfth->Form_Activate();
    EXPECT_EQ(CurrentQuotationSlot, 12);
    EXPECT_EQ(ToolState(*main_, entry), 1);
    EXPECT_TRUE(twelfth->TabStrip1[1]->isEnabled());
    EXPECT_FALSE(WindowsLocked);
    EXPECT_TRUE(twelfth->F1Book1(0)->isEnabled());

    twelfth->Form_Deactivate();
    EXPECT_FALSE(twelfth->TabStrip1[1]->isEnabled());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(twelfth->F1Book1(i)->isEnabled()) << i;
    EXPECT_FALSE(twelfth->Catalog()->isEnabled());

    // A closing window makes its slot current and stops there.
    CurrentQuotationSlot = 12;
    first->State().Quitting = true;
    first->Form_Activate();
    EXPECT_EQ(CurrentQuotationSlot, 0);
    first->State().Quitting = false;
    ForMainOnly::Slot(12).QuotationSlotInUse = false;
    ForMainOnly::Slot(12).QuotationWindows = nullptr;
    delete twelfth;
    CurrentQuotationSlot = 0;
}

// In the build-up view the cursor leaves a hidden row in the direction of the last key, and a
// hidden column towards the first usable one.
TEST_F(PosteShellTest, TheBuildUpCursorLeavesHiddenRowsAndColumns) {
    Poste w;
    w.TheWhereAmIStringValue = QStringLiteral("M");
    w.resize(800, 600);
    w.Form_Resize();
    ASSERT_TRUE(w.SSPanel2->isVisibleTo(&w));
    sheet::Workbook& book = w.BuildUp().Book();
    book.SetMaxRow(20);
    book.SetMaxCol(30);
    book.Layout().SetRowHidden(5, 7, true);
    book.Layout().SetRowHeight(12, 12, 0);
    book.Layout().SetColHidden(4, 9, true);
    book.Layout().SetColWidthTwips(15, 16, 0);
    struct Case {
        int row, col;
        int16_t direction;
        int expectedRow, expectedCol;
    };
    const Case cases[] = {
        {6, 10, 0, 8, 10},   // down: the next visible row
        {6, 10, 1, 4, 10},   // up
        {6, 10, 2, 4, 10},   // left
        {6, 10, 3, 4, 10},   // right
        {12, 10, 0, 13, 10}, // a row of no height counts as hidden
        {3, 9, 2, 3, 10},    // left with every column from 4 hidden: the first usable one to the right
        {3, 15, 3, 3, 17},   // right: the next usable column
        {3, 15, 2, 3, 14},   // left
        {3, 10, 2, 3, 10},   // nothing to move
    };
    for (const Case& c : cases) {
        book.SetActiveCell(c.row, c.col);
        w.LastMoveDirection = c.direction;
        w.GiveFocusTOActiveControl();
        EXPECT_EQ(book.Row(), c.expectedRow) << c.row << "," << c.col << " key " << c.direction;
        EXPECT_EQ(book.Col(), c.expectedCol) << c.row << "," << c.col << " key " << c.direction;
    }
    // Outside view M the sheet's cursor is left alone.
    w.TheWhereAmIStringValue = QStringLiteral("A");
    w.Form_Resize();
    book.SetActiveCell(6, 9);
    w.GiveFocusTOActiveControl();
    EXPECT_EQ(book.Row(), 6);
    EXPECT_EQ(book.Col(), 9);
}

// The focus goes to the control of the view; the tab strip hands it on at once.
// The focus is on the control or on the part of it that takes the keys (a sheet's grid).
bool HasFocusIn(const QWidget* control) {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == control || control->isAncestorOf(focus));
}

TEST_F(PosteShellTest, TheTabStripNeverKeepsTheFocus) {
    Poste w;
    w.resize(900, 700);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    struct Case {
        const char* view;
        QWidget* expected;
    };
    const Case cases[] = {{"A", w.F1Book1(0)}, {"B", w.F1Book1(0)}, {"T", w.Catalog()},
                          {"E", w.F1Book1(1)}, {"M", w.F1Book1(2)}, {"N", w.F1Book1(2)}};
    for (const Case& c : cases) {
        w.TheWhereAmIStringValue = QString::fromLatin1(c.view);
        w.Form_Resize();
        // The build-up sheet shows once a task is open.
        w.F1Book1(2)->setVisible(w.SSPanel2->isVisibleTo(&w));
        w.TabStrip1[1]->setEnabled(true);
        w.TabStrip1[1]->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        EXPECT_TRUE(HasFocusIn(c.expected)) << c.view;
        EXPECT_FALSE(w.TabStrip1[1]->hasFocus()) << c.view;
        // A click on another tab leaves the strip on the view in force.
        w.TabStrip1[1]->setCurrentIndex(w.TabStrip1[1]->IndexOf(QString::fromLatin1(c.view)) - 1);
        const QString other = c.view[0] == 'A' ? QStringLiteral("E") : QStringLiteral("A");
        w.TabStrip1[1]->setCurrentIndex(w.TabStrip1[1]->IndexOf(other) - 1);
        EXPECT_EQ(w.TabStrip1[1]->SelectedKey(), QString::fromLatin1(c.view)) << c.view;
        EXPECT_TRUE(HasFocusIn(c.expected)) << c.view;
    }
}

// The refresh panel shows, blinking, only in the environment view while the environment needs a
// refresh; a click on it runs the partial recalculation.
TEST_F(PosteShellTest, TheRefreshPanelBlinksOnlyInTheEnvironmentWhileARefreshIsDue) {
    Poste w;
    w.resize(900, 700);
    w.NeedEnvirRefresh = false;
    w.Form_Resize();
    EXPECT_EQ(w.Label6->Caption(), QStringLiteral("Rafraîchissement requis"));
    w.SetNeedEnvirRefresh(true);
    EXPECT_TRUE(w.NeedEnvirRefresh);
    EXPECT_FALSE(w.SSPanel1->isVisibleTo(&w));
    clock_.Advance(1600);
    EXPECT_FALSE(w.SSPanel1->isVisibleTo(&w));

    // Entering the environment view shows the stored need.
    w.TheWhereAmIStringValue = QStringLiteral("E");
    w.Form_Resize();
    w.SetNeedEnvirRefresh(w.NeedEnvirRefresh);
    ASSERT_TRUE(w.SSPanel1->isVisibleTo(&w));
    const QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_EQ(w.SSPanel1->geometry(),
              PosteGeometry::ToPixels(QRect(0, 320, 2800, 420), screen->logicalDotsPerInchX(),
                                      screen->logicalDotsPerInchY()));
    EXPECT_TRUE(w.Blinker->Enabled());
    const bool shown = !w.Label6->isHidden();
    clock_.Advance(799);
    EXPECT_EQ(!w.Label6->isHidden(), shown);
    clock_.Advance(1);
    EXPECT_EQ(!w.Label6->isHidden(), !shown);
    clock_.Advance(800);
    EXPECT_EQ(!w.Label6->isHidden(), shown);
    // Hidden meanwhile, it comes back at the next tick while the need holds.
    w.SSPanel1->setVisible(false);
    clock_.Advance(800);
    EXPECT_TRUE(w.SSPanel1->isVisibleTo(&w));

    w.State().CommandJournal.clear();
    w.SSPanel1_Click();
    EXPECT_FALSE(w.SSPanel1->isVisibleTo(&w));
    EXPECT_FALSE(w.NeedEnvirRefresh);
    EXPECT_NE(
        std::find(w.CommandJournal().begin(), w.CommandJournal().end(), QStringLiteral("CalculPartiel()")),
        w.CommandJournal().end());
    clock_.Advance(1600);
    EXPECT_FALSE(w.SSPanel1->isVisibleTo(&w));

    // In the environment view the argument is not used: the stored flag, False, keeps it hidden.
    w.SetNeedEnvirRefresh(true);
    EXPECT_FALSE(w.SSPanel1->isVisibleTo(&w));
    EXPECT_FALSE(w.Blinker->Enabled());

    // Back in view A the panel goes at the next tick.
    w.NeedEnvirRefresh = true;
    w.SetNeedEnvirRefresh(true);
    ASSERT_TRUE(w.SSPanel1->isVisibleTo(&w));
    w.TheWhereAmIStringValue = QStringLiteral("A");
    w.Form_Resize();
    w.SSPanel1->setVisible(true);
    clock_.Advance(800);
    EXPECT_FALSE(w.SSPanel1->isVisibleTo(&w));
}

// A click on the bill's banner explains where to type when it shows the cell's text, and says
// nothing when it reads that the cell cannot be edited; the environment's banner says so in red.
TEST_F(PosteShellTest, TheBannersMessagesAndTexts) {
    Poste w;
    w.TheWhereAmIStringValue = QStringLiteral("B");
    w.Label4->SetCaption(QStringLiteral("Maçonnerie"));
    w.Label4->SetForeColor(QApplication::palette().color(QPalette::Highlight));
    ui::TestScript::Answer(ui::vbOK);
    w.Bill().Label4_Click();
    EXPECT_TRUE(testsupport::MessageShown(
        QStringLiteral("Saisissez directement vos données dans la cellule plutôt qu'ici !\r\n"
                       "Ou encore, pressez la touche F2 pour activer le mode 'Edition'.")));
    ASSERT_FALSE(ui::TestScript::Log().empty());
    EXPECT_EQ(ui::TestScript::Log().back().icon, ui::vbInformation);
    EXPECT_EQ(ui::TestScript::Log().back().titleKind(), ui::TitleKind::Empty);

    ui::TestScript::ClearLog();
    w.Label4->SetCaption(QStringLiteral("EDITION IMPOSSIBLE ICI"));
    w.Label4->SetForeColor(Qt::red);
    w.Bill().Frame10_Click();
    w.Bill().Label4_Click();
    EXPECT_TRUE(testsupport::NoMessageShown());

    EXPECT_TRUE(w.Frame6->isHidden());
    w.ShowEditImpossibleBanner();
    EXPECT_FALSE(w.Frame6->isHidden());
    EXPECT_EQ(w.Label5->Caption(), QStringLiteral("EDITION IMPOSSIBLE ICI"));
    EXPECT_EQ(w.Label5->palette().color(QPalette::WindowText), QColor(Qt::red));
}

// The window takes the rectangles of its view; while the layout is suspended or the window
// closes, nothing moves.
TEST_F(PosteShellTest, TheWidgetsTakeTheLayoutOfTheViewExceptWhileSuspended) {
    Poste w;
    w.resize(1000, 700);
    w.TheWhereAmIStringValue = QStringLiteral("B");
    w.State().BillBook->SetSheet(2);
    w.BordereauTreeWidth = 0;
    w.Form_Resize();
    EXPECT_EQ(w.F1Book1(0)->x(), 0);
    EXPECT_EQ(w.Frame5->x(), 0);
    EXPECT_TRUE(w.Frame5->isVisibleTo(&w));
    EXPECT_FALSE(w.Frame1->isVisibleTo(&w));
    EXPECT_GT(w.F1Book1(0)->width(), 900);
    EXPECT_TRUE(w.Frame10->isVisibleTo(&w));

    w.BordereauTreeWidth = 5000;
    w.Form_Resize();
    EXPECT_EQ(w.BordereauTreeWidth, 3500);
    const QRect tree = w.Catalog()->geometry();
    EXPECT_GT(w.F1Book1(0)->x(), tree.right());

    for (int which = 0; which < 2; ++which) {
        w.NoResize = which == 0;
        w.State().Quitting = which == 1;
        w.TheWhereAmIStringValue = QStringLiteral("M");
        w.Form_Resize();
        EXPECT_EQ(w.Catalog()->geometry(), tree) << which;
        EXPECT_FALSE(w.SSPanel2->isVisibleTo(&w)) << which;
    }
}

} // namespace
