/*
 * Drives the drag and drop of task nodes in the reorganisation view and checks what each drop does
 * to the tree. A test opens a quotation, enters the view, which builds the tree from the tables,
 * then drags one node onto another with a choice for the paste box and the replies to any
 * messages. The result is read back as an outline string, picture numbers, message texts and the
 * selected node. Moves stay in the tree until the view is left, so tests that need an untouched
 * quotation compare the tables before and after. Window, tree and scripted answers are shared
 * through the fixture, and replies have to be given before the action that asks for them.
 */
#include "tests/quotewin/tree/ReorgFixture.h"

#include "platform/ui/windows/DragDrop.h"

#include <QDropEvent>

namespace {

using testsupport::ReorgFixture;

// The quotation every drop starts from: branches with options (an option sub-task, an option
// branch with an inherited option), a forced and a by-total task, and a designation over two lines.
const QStringList kTasks = {"A",         "  A.1",     "  A.2", "B",     "  B.1", "  B.2",
                            "    B.2.1", "    B.2.2", "C",     "  C.1", "D"};
// Keys follow the order of kTasks, with 0A for the total: "B.2.1" is the seventh entry, so it is
// 7A. Parentheses hold the sub-tasks of the key before them. Adding or reordering a task in kTasks
// shifts the keys used throughout the tests below.
constexpr const char* kStartOutline = "0A(1A(2A,3A),4A(5A,6A(7A,8A)),9A(10A),11A)";
const QString kStart = QString::fromLatin1(kStartOutline);

class TreeDragTest : public ReorgFixture {
protected:
    // Marks are matched to tasks by their item code; a task without an entry, such as B.2.1, stays
    // plain. The result can be null, so callers assert on it before use.
    Poste* OpenMarkedKinds() {
        return OpenKinds(kTasks, {{"A.1", {.forced = true}},
                                  {"A.2", {.option = 1}},
                                  {"B.1", {.byTotal = true}},
                                  {"B.2.2", {.option = 1}},
                                  {"C", {.option = 1}},
                                  {"C.1", {.option = 3}},
                                  {"D", {.designation = QStringLiteral("Enduit\r\nde façade ")}}});
    }
    // What a drop leaves behind in every case: no stand-in node, no target shown, no drag.
    static void ExpectDragOver(Poste& w) {
        EXPECT_FALSE(Tree(w).Exists(QStringLiteral("SKEY")));
        EXPECT_TRUE(Tree(w).DropHighlight().isEmpty());
        EXPECT_FALSE(w.Tree().Reorganisation().DraggingNode);
        EXPECT_TRUE(w.Tree().Reorganisation().DragSourceNode.isEmpty());
        // This state belongs to no window, so a drag left open here would reach into the next
        // test.
        EXPECT_FALSE(ui::DragInProgress());
    }
};

// Entering the view shows every task with its item code and its designation on one line, each
// kind of task with its picture, and the whole tree open with the total selected.
TEST_F(TreeDragTest, TheReorganisationTreeShowsEveryTaskWithItsCodeDesignationAndPicture) {
    Poste* w = OpenMarkedKinds();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    EnterReorganisation();
    // Without the view the outline and picture checks would mean nothing, so the test stops here.
    ASSERT_EQ(w->TheWhereAmIStringValue, QStringLiteral("T"));
    EXPECT_EQ(Outline(*w), kStart);
    // The carriage return and the line feed each become a space, hence two spaces after "Enduit".
    // The space that ends the stored designation is dropped before the bracket, while the one
    // after the bracket belongs to every label.
    EXPECT_EQ(Tree(*w).Text(QStringLiteral("11A")), QStringLiteral("D [Enduit  de façade] "));
    // The total has neither code nor designation, which leaves the leading space and the empty
    // brackets.
    EXPECT_EQ(Tree(*w).Text(QStringLiteral("0A")), QStringLiteral(" [] "));
    EXPECT_EQ(Tree(*w).Text(QStringLiteral("7A")), QStringLiteral("B.2.1 [] "));
    // Read against the marks: 1/2/2 is a branch, 3/13/0 a plain task, 8/8/0 the forced one, 9/9/0
    // the by-total one, 7/7/0 an option task and 11/12/12 an option branch. 8A and 10A look alike
    // although their option values are 1 and 3.
    const std::pair<const char*, const char*> pictures[] = {
        {"0A", "1/2/2"}, {"1A", "1/2/2"},    {"2A", "8/8/0"},  {"3A", "7/7/0"},
        {"4A", "1/2/2"}, {"5A", "9/9/0"},    {"6A", "1/2/2"},  {"7A", "3/13/0"},
        {"8A", "7/7/0"}, {"9A", "11/12/12"}, {"10A", "7/7/0"}, {"11A", "3/13/0"}};
    for (const auto& [key, expected] : pictures)
        EXPECT_EQ(Pictures(*w, QString::fromLatin1(key)), QString::fromLatin1(expected)) << key;
    // These are the five keys that have sub-tasks in the starting outline.
    for (const char* branch : {"0A", "1A", "4A", "6A", "9A"})
        EXPECT_TRUE(Tree(*w).Expanded(QString::fromLatin1(branch))) << branch;
    EXPECT_EQ(Tree(*w).SelectedItem(), QStringLiteral("0A"));
    // isVisibleTo asks whether the sheet would show if its window did, so the check holds even
    // when the window itself is not on screen.
    EXPECT_FALSE(w->F1Book1(0)->isVisibleTo(w));
    EXPECT_TRUE(testsupport::NoMessageShown());
}

// Rows parked at position 20000 or more are no tasks of the tree; a table whose levels cannot be
// shown closes the window after saying so.
TEST_F(TreeDragTest, ParkedRowsAreLeftOutAndADamagedTableClosesTheWindow) {
    Poste* w = OpenKinds({"A", "  A.1", "B"});
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    db::Database& d = *w->State().WPRObject;
    // 20000 is the lowest parked position, so this row tests the limit itself.
    d.Execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel) VALUES (?, ?, ?)"),
              {QStringLiteral("FF01000000000000"), 20000, QStringLiteral("P")});
    EnterReorganisation();
    EXPECT_EQ(Outline(*w), QStringLiteral("0A(1A(2A),3A)"));
    LeaveReorganisation();

    // A task two levels below the one before it hangs under nothing.
    d.Execute(QStringLiteral("INSERT INTO WordProc (WPRIndex, WPRPosOnScreen, WPRLabel) VALUES (?, ?, ?)"),
              {QStringLiteral("0103010100000000"), 4, QStringLiteral("B.1.1")});
    // The reply is queued first because the message comes up while the view is opening, when the
    // test can no longer step in.
    ui::TestScript::Answer(ui::vbOK);
    ViewTool(QStringLiteral("ID_Reorganiser"));
    // Events posted during the first round are handled in the second, so the closing of the window
    // can finish before it is checked.
    ui::DoEvents();
    ui::DoEvents();
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral(
        "Votre fichier est endommagé. Réindexez le SVP !\r\n\r\nMauvaise mise en retrait du plan")));
    const ui::DialogRecord* box = ui::TestScript::FindMessageStartingWith(QStringLiteral("Votre fichier"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title, QStringLiteral("ERREUR"));
    // Current() is asked for only when a window is still open; with none left there is no journal
    // to read.
    EXPECT_EQ(OpenCount(), 0) << testsupport::ScriptLog()
                              << (OpenCount() ? Current()->CommandJournal().back().toStdString() : "");
}

// A table of drops, each from the same tree: where the dragged task lands, what its pictures and
// its old parent's become, the boxes it shows; the tables do not change until the view is left.
TEST_F(TreeDragTest, ADroppedTaskMovesWithItsSubTreeAfterOrUnderItsTarget) {
    Poste* w = OpenMarkedKinds();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    // Taken before any drag, this is the reference for each case, both after the drop and after
    // the view is left.
    const QStringList tables = Tables(*w);
    const QString cannot = QStringLiteral("Impossible de coller une tache à ce Niveau");
    // An empty pictures list checks no picture, whereas messages is compared whole, so an
    // unexpected box fails the case. The changed flag also decides whether leaving the view has a
    // question to answer.
    struct Case {
        const char* name;
        const char* from;
        const char* onto;
        Move where;
        std::vector<int> answers;
        const char* outline;
        std::vector<std::pair<const char*, const char*>> pictures;
        QStringList messages;
        bool changed;
        const char* selected;
    };
    const QString destroy = QStringLiteral("Voulez-vous détruire la minute : B.2.1 [] ?");
    // A move to the same level selects the dragged task, a move to the next level selects the
    // target, and a refusal keeps the dragged one selected. Pictures follow the new place: 7A
    // turns from 3/13/0 to 1/2/2 once 11A hangs under it, 9A falls from 11/12/12 to 7/7/7 when it
    // loses 10A, and 2A becomes 7/7/7 inside the option branch. Refusing to destroy a minute
    // leaves the outline alone but still sets the changed flag.
    const Case cases[] = {
        {"after a task",
         "11A",
         "2A",
         SameLevel,
         {},
         "0A(1A(2A,11A,3A),4A(5A,6A(7A,8A)),9A(10A))",
         {{"11A", "3/13/2"}, {"0A", "1/2/2"}},
         {},
         true,
         "11A"},
        {"after a branch",
         "11A",
         "4A",
         SameLevel,
         {},
         "0A(1A(2A,3A),4A(5A,6A(7A,8A)),11A,9A(10A))",
         {},
         {},
         true,
         "11A"},
        {"into an option branch",
         "2A",
         "10A",
         SameLevel,
         {},
         "0A(1A(3A),4A(5A,6A(7A,8A)),9A(10A,2A),11A)",
         {{"2A", "7/7/7"}, {"1A", "1/2/2"}},
         {},
         true,
         "2A"},
        {"the only sub-task of an option",
         "10A",
         "11A",
         SameLevel,
         {},
         "0A(1A(2A,3A),4A(5A,6A(7A,8A)),9A,11A,10A)",
         {{"9A", "7/7/7"}, {"10A", "3/13/2"}},
         {},
         true,
         "10A"},
        {"a branch with its sub-tree",
         "4A",
         "11A",
         SameLevel,
         {},
         "0A(1A(2A,3A),9A(10A),11A,4A(5A,6A(7A,8A)))",
         {{"4A", "1/2/2"}, {"6A", "1/2/2"}, {"5A", "9/9/0"}},
         {},
         true,
         "4A"},
        {"under a branch",
         "11A",
         "1A",
         NextLevel,
         {},
         "0A(1A(2A,3A,11A),4A(5A,6A(7A,8A)),9A(10A))",
         {{"1A", "1/2/2"}, {"11A", "3/13/0"}},
         {},
         true,
         "1A"},
        {"under a task, agreed",
         "11A",
         "7A",
         NextLevel,
         {ui::vbOK},
         "0A(1A(2A,3A),4A(5A,6A(7A(11A),8A)),9A(10A))",
         {{"7A", "1/2/2"}},
         {destroy},
         true,
         "7A"},
        {"under a task, refused",
         "11A",
         "7A",
         NextLevel,
         {ui::vbCancel},
         kStartOutline,
         {},
         {destroy},
         true,
         "11A"},
        {"under an option branch",
         "2A",
         "9A",
         NextLevel,
         {},
         "0A(1A(3A),4A(5A,6A(7A,8A)),9A(10A,2A),11A)",
         {{"9A", "11/12/12"}, {"2A", "7/7/7"}},
         {},
         true,
         "9A"},
        {"under an option task",
         "11A",
         "3A",
         NextLevel,
         {ui::vbOK},
         "0A(1A(2A,3A(11A)),4A(5A,6A(7A,8A)),9A(10A))",
         {{"3A", "11/12/12"}, {"11A", "7/7/7"}},
         {QStringLiteral("Voulez-vous détruire la minute : A.2 [] ?")},
         true,
         "3A"},
        {"the last sub-task away",
         "10A",
         "11A",
         NextLevel,
         {ui::vbOK},
         "0A(1A(2A,3A),4A(5A,6A(7A,8A)),9A,11A(10A))",
         {{"9A", "7/7/7"}, {"11A", "1/2/2"}, {"10A", "7/7/0"}},
         {QStringLiteral("Voulez-vous détruire la minute : D [Enduit  de façade] ?")},
         true,
         "11A"},
        {"under the total",
         "4A",
         "0A",
         NextLevel,
         {},
         "0A(1A(2A,3A),9A(10A),11A,4A(5A,6A(7A,8A)))",
         {},
         {},
         true,
         "0A"},
        {"after the total", "11A", "0A", SameLevel, {ui::vbOK}, kStartOutline, {}, {cannot}, false, "11A"},
        {"the total dragged",
         "0A",
         "11A",
         NoDialog,
         {ui::vbOK},
         kStartOutline,
         {},
         {QStringLiteral("Ne pas déplacer la tache 1 !")},
         false,
         "0A"},
        {"onto itself", "11A", "11A", NoDialog, {}, kStartOutline, {}, {}, false, "11A"},
        {"after a task of its own branch", "4A", "7A", NoDialog, {}, kStartOutline, {}, {}, false, "4A"},
        {"under a task of its own branch", "4A", "5A", NoDialog, {}, kStartOutline, {}, {}, false, "4A"},
        {"cancelled", "11A", "2A", Cancelled, {}, kStartOutline, {}, {}, false, "11A"},
        {"dialog closed", "11A", "2A", ClosedBox, {}, kStartOutline, {}, {}, false, "11A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Entering the view again rebuilds the tree from the tables, so no case inherits the moves
        // of the one before; the outline assertion stops the run if one does.
        EnterReorganisation();
        ASSERT_EQ(Outline(*w), kStart);
        DragOnto(*w, QString::fromLatin1(c.from), QString::fromLatin1(c.onto), c.where, c.answers);
        EXPECT_EQ(Outline(*w), QString::fromLatin1(c.outline));
        for (const auto& [key, expected] : c.pictures)
            EXPECT_EQ(Pictures(*w, QString::fromLatin1(key)), QString::fromLatin1(expected)) << key;
        // Texts are compared in order and in number, which also proves that the cases with an
        // empty list ask nothing.
        EXPECT_EQ(ui::TestScript::MessageTexts(), c.messages);
        EXPECT_EQ(w->ReorganisationChanged, c.changed);
        EXPECT_EQ(Tree(*w).SelectedItem(), QString::fromLatin1(c.selected));
        ExpectDragOver(*w);
        EXPECT_EQ(Tables(*w), tables);
        testsupport::CheckScript();
        // Only a changed tree asks whether to keep the moves. Answering No throws them away, which
        // is why the tables still match and the next case starts afresh.
        LeaveReorganisation(c.changed ? std::vector<int>{ui::vbNo} : std::vector<int>{});
        EXPECT_EQ(Tables(*w), tables);
    }
}

// Several moves add up before the view is left; a task added in the view moves like the others.
TEST_F(TreeDragTest, MovesAddUpAndANewNodeMovesLikeATask) {
    Poste* w = OpenMarkedKinds();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    EnterReorganisation();
    // 4A goes last under the total, then between 2A and 3A, then behind 10A in the option branch.
    // Only the end of the three moves is checked, so each has to start from the tree the one
    // before left.
    DragOnto(*w, QStringLiteral("4A"), QStringLiteral("11A"), SameLevel);
    DragOnto(*w, QStringLiteral("4A"), QStringLiteral("2A"), SameLevel);
    DragOnto(*w, QStringLiteral("4A"), QStringLiteral("9A"), NextLevel);
    EXPECT_EQ(Outline(*w), QStringLiteral("0A(1A(2A,3A),9A(10A,4A(5A,6A(7A,8A))),11A)"));
    // Moved into the option branch, the whole branch shows options.
    EXPECT_EQ(Pictures(*w, QStringLiteral("4A")), QStringLiteral("11/12/12"));
    // The option reaches down through the sub-tree: 6A was 1/2/2 and 7A was 3/13/0 before the
    // move.
    EXPECT_EQ(Pictures(*w, QStringLiteral("6A")), QStringLiteral("11/12/12"));
    EXPECT_EQ(Pictures(*w, QStringLiteral("7A")), QStringLiteral("7/7/7"));
    // No tool reaches the new task of this view (it is disabled there): the dispatcher's route.
    Tree(*w).SetSelectedItem(QStringLiteral("11A"));
    // The new task goes in after the selected 11A, at the same level. Its key takes the next
    // number but ends in an underscore instead of A, and its code follows D.
    main_->SSToolBarsMDIZX_ToolClick(main_->SSToolBarsMDIZX->Tools(QStringLiteral("ID_Nouveauposte")));
    EXPECT_EQ(Outline(*w), QStringLiteral("0A(1A(2A,3A),9A(10A,4A(5A,6A(7A,8A))),11A,12_)"));
    EXPECT_EQ(Tree(*w).Text(QStringLiteral("12_")), QStringLiteral("E [] "));
    // A move to the next level puts the node behind the existing sub-tasks, so 12_ lands after 3A.
    DragOnto(*w, QStringLiteral("12_"), QStringLiteral("1A"), NextLevel);
    EXPECT_EQ(Outline(*w), QStringLiteral("0A(1A(2A,3A,12_),9A(10A,4A(5A,6A(7A,8A))),11A)"));
    ExpectDragOver(*w);
}

// Parameter nodes neither move nor take a task; a drop away from the nodes, a drag given up with
// Escape and a drag in another view move nothing. While a task is carried, the status bar names
// its key, and gives its text back after.
TEST_F(TreeDragTest, WhatNoDropMoves) {
    Poste* w = OpenMarkedKinds();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    core::MainWindowLink* main = core::MainWindow();
    ASSERT_NE(main, nullptr);
    // A known text is set first, so that its return after the drag can be told from an empty
    // status bar.
    main->SetStatusText(1, QStringLiteral("Prêt"));
    EnterReorganisation();
    // The starting tree has no parameter node, so one is put in by hand as the last child of the
    // total.
    Tree(*w).Add(QStringLiteral("0A"), ui::tvwChild, QStringLiteral("Horaire"), QStringLiteral("Horaire"),
                 PosteTree::PicHourlyRates, PosteTree::PicHourlyRates);
    // Read after the parameter node is added, since the later comparison includes it.
    const QString outline = Outline(*w);
    DragOnto(*w, QStringLiteral("Horaire"), QStringLiteral("2A"));
    DragOnto(*w, QStringLiteral("11A"), QStringLiteral("Horaire"));
    // The added node is the last line of the tree, so 40 pixels below its bottom edge there is no
    // node to drop on.
    const int below = Tree(*w).NodeRect(QStringLiteral("Horaire")).bottom() + 40;
    DragTo(*w, QStringLiteral("11A"), QPoint(30, below));
    // 2A would take this task, so only giving up the drag keeps it in place.
    DragTo(*w, QStringLiteral("11A"), On(*w, QStringLiteral("2A")), NoDialog, {}, false);
    EXPECT_EQ(Outline(*w), outline);
    EXPECT_TRUE(testsupport::NoMessageShown());
    EXPECT_FALSE(w->ReorganisationChanged);
    ExpectDragOver(*w);

    // The status text can be read only while the paste box is open, as it is put back once the
    // drag ends; the callback therefore copies it out before it closes the box.
    QString shownDuringTheDrag;
    ui::TestScript::AnswerFormAs<PasteTree2>([&](PasteTree2& dialog) {
        shownDuringTheDrag = main->StatusText(1);
        dialog.Command_Click(3);
    });
    const QPoint target = On(*w, QStringLiteral("2A"));
    DragTo(*w, QStringLiteral("11A"), target);
    EXPECT_EQ(shownDuringTheDrag, QStringLiteral("11A"));
    EXPECT_EQ(main->StatusText(1), QStringLiteral("Prêt"));
    LeaveReorganisation();

    for (const char* view : {"A", "B", "M"}) {
        SCOPED_TRACE(view);
        w->MenuStrip(QString::fromLatin1(view));
        bool dragged = false;
        // The runner stands in for the real drag loop, which would wait for the user; it only
        // records that a drag was started.
        ui::SetDragRunner([&](QWidget&, QMimeData*, const QPixmap&) {
            dragged = true;
            return Qt::IgnoreAction;
        });
        QWidget* viewport = Tree(*w).viewport();
        const QPoint start = On(*w, QStringLiteral("11A"));
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        // 40 pixels is well beyond Qt's default start distance, so a view that allowed dragging
        // would begin a drag here.
        const QPoint away = start + QPoint(0, 40);
        // A move changes no button, hence NoButton, but the left one is given as held, which is
        // what sets a drag apart from plain hovering.
        QMouseEvent move(QEvent::MouseMove, away, viewport->mapToGlobal(away), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, away);
        // The runner refers to a variable of this loop pass, so it has to be removed before the
        // pass ends.
        ui::SetDragRunner({});
        EXPECT_FALSE(dragged);
        // The four are 1A, 4A, 9A and 11A; the parameter node added by hand went away with the
        // reorganisation view.
        EXPECT_EQ(Tree(*w).Children(QStringLiteral("0A")), 4);
    }
}

// A quotation of its total alone: the total does not move and leaving asks nothing.
TEST_F(TreeDragTest, AQuotationOfItsTotalAloneHasNothingToMove) {
    Poste* w = OpenKinds({"A"});
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    // Task A, needed to open the quotation, is deleted here, leaving just the total at position 0.
    w->State().WPRObject->Execute(QStringLiteral("DELETE FROM WordProc WHERE WPRPosOnScreen > 0"));
    EnterReorganisation();
    EXPECT_EQ(Outline(*w), QStringLiteral("0A"));
    // Dropping a task onto itself is silent, but the total is refused with a message even then, so
    // a reply is needed.
    DragOnto(*w, QStringLiteral("0A"), QStringLiteral("0A"), NoDialog, {ui::vbOK});
    Tree(*w).SetSelectedItem(QStringLiteral("0A"));
    ui::TestScript::Answer(ui::vbOK);
    // A new task would go beside the selected one, and nothing can stand beside the total.
    w->Tree().Creation().NewTask();
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              (QStringList{QStringLiteral("Ne pas déplacer la tache 1 !"),
                           QStringLiteral("Impossible de créer une tâche à ce Niveau")}));
    // The two expected messages are wiped, so that the check below covers only the leaving of the
    // view.
    ui::TestScript::ClearLog();
    LeaveReorganisation();
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_EQ(Outline(*w), QStringLiteral("0A"));
}

// A task has at most 254 sub-tasks: the drop that would give it one more is refused at once.
TEST_F(TreeDragTest, ADropThatWouldMakeA255thSubTaskIsRefused) {
    QStringList lines{QStringLiteral("P")};
    // P is 1A, its 254 sub-tasks are 2A to 255A, and Q comes out as 256A, outside the full branch.
    lines << testsupport::TaskLines(QStringLiteral("T"), 254, 1) << QStringLiteral("Q");
    Poste* w = OpenKinds(lines);
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    EnterReorganisation();
    const QString limit =
        QStringLiteral("Il est impossible de créer plus\rde 253 sous-postes au sein d'un poste !");
    const QString q = QStringLiteral("256A");
    // Both ways into P are tried, beside its first sub-task and directly under it; either would
    // make Q the 255th.
    DragOnto(*w, q, QStringLiteral("2A"), SameLevel, {ui::vbOK});
    DragOnto(*w, q, QStringLiteral("1A"), NextLevel, {ui::vbOK});
    EXPECT_EQ(ui::TestScript::MessageTexts(), (QStringList{limit, limit}));
    EXPECT_EQ(Tree(*w).Parent(q), QStringLiteral("0A"));
    EXPECT_EQ(Tree(*w).Children(QStringLiteral("1A")), 254);
    // Among its own sub-tasks a task moves freely.
    DragOnto(*w, QStringLiteral("255A"), QStringLiteral("2A"), SameLevel);
    // 255A moves from last to second place within P, so the count stays at 254 and the limit does
    // not apply.
    EXPECT_EQ(Tree(*w).Next(QStringLiteral("2A")), QStringLiteral("255A"));
    // Still the two refusals from above: the move inside the branch added none.
    EXPECT_EQ(ui::TestScript::MessageTexts().size(), 2);
}

} // namespace
