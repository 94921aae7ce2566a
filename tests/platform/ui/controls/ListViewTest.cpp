// The report-mode list view and the flat outline, through real mouse and key events.
#include "platform/ui/controls/ListView.h"
#include "platform/basic/Error.h"
#include "platform/ui/controls/Outline.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Drives a list view and an outline with setters, mouse clicks and key presses, then checks their
// contents, their selection and the signals they raise. Two fixtures supply small filled controls,
// while the dialog and the volume test build their own. List view rows and columns count from 1,
// with 0 for "not found", whereas outline items count from 0. Label editing is followed from the
// request, through the handler that may refuse it, to the handler that may change or reject the
// typed text.
struct Rows : ::testing::Test {
    ui::ListView list;
    void SetUp() override {
        list.AddColumn(QStringLiteral("Nom"), 1500);
        list.AddColumn(QStringLiteral("id"), 0);
        list.AddItem({QStringLiteral("Béton"), QStringLiteral("7")}, QStringLiteral("k7"));
        list.AddItem({QStringLiteral("Plâtre"), QStringLiteral("9")}, QStringLiteral("k9"));
        list.resize(300, 200);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    // Takes a row number from 1 and gives a point in viewport coordinates, which is what the mouse
    // calls on list.viewport() expect.
    QPoint CentreOf(int index) { return list.visualItemRect(list.topLevelItem(index - 1)).center(); }
};

TEST_F(Rows, ColumnsRowsKeysAndTheHiddenIdColumn) {
    EXPECT_EQ(list.ColumnWidthTwips(1), 1500);
    // A width of 0 hides the column, yet its text can still be read, as the next check shows.
    EXPECT_EQ(list.ColumnWidthTwips(2), 0);
    EXPECT_EQ(list.Text(2, 2), QStringLiteral("9"));
    EXPECT_EQ(list.IndexOf(QStringLiteral("k9")), 2);
    EXPECT_EQ(list.IndexOf(QStringLiteral("nope")), 0);
    list.SetBold(1, true);
    list.SetGhosted(2, true);
    EXPECT_TRUE(list.Bold(1));
    EXPECT_TRUE(list.Ghosted(2));
    // The second row moves up to place 1 and keeps its key, while the removed row's key is no
    // longer found.
    list.RemoveItem(1);
    EXPECT_EQ(list.Key(1), QStringLiteral("k9"));
    EXPECT_EQ(list.IndexOf(QStringLiteral("k7")), 0);
    try {
        // One row is left, so row 5 does not exist. If Text returned normally, the next line would
        // record the failure, as the catch block alone would pass silently.
        list.Text(5);
        ADD_FAILURE() << "no error for a missing row";
    } catch (const basic::Error& e) {
        EXPECT_EQ(e.Number(), 35600);
    }
}

TEST_F(Rows, ClickSelectsAndExtendedSelectionTakesRanges) {
    QSignalSpy clicks(&list, &ui::ListView::ItemClick);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CentreOf(2));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 2);
    EXPECT_EQ(list.SelectedItem(), 2);
    // Switched on after the plain click, which leaves row 2 as the start of the range. The Shift
    // click on row 1 then selects both, and the indexes come back in ascending order.
    list.SetMultiSelect(true);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ShiftModifier, CentreOf(1));
    EXPECT_EQ(list.SelectedIndexes(), (QList<int>{1, 2}));
}

TEST_F(Rows, LabelEditingAsksBeforeAndAfterAndHonoursCancel) {
    list.SetSelectedItem(1);
    int refuse = 1;
    // The handler reads refuse by reference, so changing the variable later changes its answer
    // without a new connection.
    QObject::connect(&list, &ui::ListView::BeforeLabelEdit, &list,
                     [&refuse](int& cancel) { cancel = refuse; });
    list.StartLabelEdit();
    // A nonzero cancel stops the edit before an editor is created.
    EXPECT_EQ(list.findChild<QLineEdit*>(), nullptr);

    refuse = 0;
    int keepOld = 0;
    QString seen;
    // Both arguments are references and can be answered: cancel decides whether the new text is
    // taken, and text may be replaced. Here "Enduit" is seen as typed and stored as "ENDUIT".
    QObject::connect(&list, &ui::ListView::AfterLabelEdit, &list, [&](int& cancel, QString& text) {
        seen = text;
        cancel = keepOld;
        text = text.toUpper();
    });
    list.StartLabelEdit();
    // The editor is looked up anew for each edit, because it exists only while a label is being
    // edited.
    auto* editor = list.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // With the old label selected, the typed keys replace it instead of being added to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Enduit"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the view commits an edit from its queue
    EXPECT_EQ(seen, QStringLiteral("Enduit"));
    EXPECT_EQ(list.Text(1), QStringLiteral("ENDUIT"));

    // The handler still changes the text to upper case, but with cancel at 1 the result is dropped
    // and the former label stays.
    keepOld = 1;
    list.StartLabelEdit();
    editor = list.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Autre"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the view commits an edit from its queue
    EXPECT_EQ(list.Text(1), QStringLiteral("ENDUIT"));
}

// In a dialog, the Enter that ends a label edit is the edit's alone: the new text is taken at
// once, and the dialog's default button is not pressed (it would act on the former text).
TEST(ListViewInADialog, EnterEndsTheLabelEditWithoutPressingTheDefaultButton) {
    QDialog dialog;
    auto* list = new ui::ListView(&dialog);
    list->AddColumn(QStringLiteral("Nom"), 1500);
    list->AddItem({QStringLiteral("Nouvelle Base")}, QStringLiteral("k1"));
    list->SetLabelEditAutomatic(true);
    auto* open = new QPushButton(QStringLiteral("Ouvrir"), &dialog);
    open->setDefault(true);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(open);
    // Stays empty unless the button is pressed, and otherwise keeps the label as it was at that
    // moment, so a failure shows which text the button would have acted on.
    QString textWhenPressed;
    QObject::connect(open, &QPushButton::clicked, &dialog, [&] { textWhenPressed = list->Text(1); });
    QString seen;
    QObject::connect(list, &ui::ListView::AfterLabelEdit, list, [&](int&, QString& text) { seen = text; });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    list->SetSelectedItem(1);
    list->StartLabelEdit();
    auto* editor = list->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Plomberie"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Checked before the event queue runs, which proves that the new text is taken within the key
    // press itself. The label and the button are checked after the queue has run, so a delayed
    // press would be caught too.
    EXPECT_EQ(seen, QStringLiteral("Plomberie"));
    QApplication::processEvents();
    EXPECT_EQ(list->Text(1), QStringLiteral("Plomberie"));
    EXPECT_TRUE(textWhenPressed.isEmpty())
        << "the default button was pressed on " << textWhenPressed.toStdString();
    EXPECT_TRUE(dialog.isVisible());
}

// Fills the list in one AddItems call while it is visible, then selects the last and the first
// row. Events are processed after each selection so that the view does its pending layout and
// painting at both ends.
TEST(ListViewVolume, TenThousandRowsFillAndScrollToBothEnds) {
    ui::ListView list;
    list.AddColumn(QStringLiteral("Réf"), 1200);
    list.AddColumn(QStringLiteral("Désignation"), 3000);
    list.resize(400, 300);
    list.show();
    QList<QStringList> rows;
    for (int i = 0; i < 10000; ++i)
        rows.append({QStringLiteral("R%1").arg(i), QStringLiteral("Article %1").arg(i)});
    list.AddItems(rows);
    list.SetSelectedItem(10000);
    QApplication::processEvents();
    list.SetSelectedItem(1);
    QApplication::processEvents();
    EXPECT_EQ(list.Count(), 10000);
    // The texts are numbered from 0 and the rows from 1, so row 10000 holds "Article 9999".
    EXPECT_EQ(list.Text(10000, 2), QStringLiteral("Article 9999"));
}

// Total (1) > A (2) > A1 (3), B (2)
struct Tasks : ::testing::Test {
    ui::Outline outline;
    void SetUp() override {
        for (const char* t : {"Total", "A", "A1", "B"})
            outline.AddItem(QString::fromUtf8(t));
        // Indents are set from the top down, because an item may be at most one level deeper than
        // the item above it: A1 can take 3 only once A is at 2.
        outline.SetIndent(1, 2);
        outline.SetIndent(2, 3);
        outline.SetIndent(3, 2);
    }
};

TEST_F(Tasks, IndentsGiveSubItemsAndCollapsingHidesThem) {
    // An item has sub-items when the one after it is indented deeper. A1 at 3 is followed by B at
    // 2, and B is last, so neither has any.
    EXPECT_TRUE(outline.HasSubItems(0));
    EXPECT_TRUE(outline.HasSubItems(1));
    EXPECT_FALSE(outline.HasSubItems(2));
    EXPECT_FALSE(outline.HasSubItems(3));
    QSignalSpy collapses(&outline, &ui::Outline::Collapse);
    // Hides A1, which is deeper than A, but not B, which is on the same level as A and ends its
    // group.
    outline.SetExpanded(1, false);
    EXPECT_FALSE(outline.IsItemVisible(2));
    EXPECT_TRUE(outline.IsItemVisible(3));
    // Closing Total hides everything deeper than 1, including B, whose own parent is Total.
    outline.SetExpanded(0, false);
    EXPECT_FALSE(outline.IsItemVisible(1));
    EXPECT_FALSE(outline.IsItemVisible(3));
    outline.SetExpanded(0, true);
    EXPECT_TRUE(outline.IsItemVisible(1));
    EXPECT_FALSE(outline.IsItemVisible(2)) << "A stays collapsed inside an open parent";
    // The two collapses are counted and the expansion between them and this check is not. The
    // signal carries the item's index, 1 for A.
    ASSERT_EQ(collapses.count(), 2);
    EXPECT_EQ(collapses.at(0).at(0).toInt(), 1);
}

TEST_F(Tasks, AnIndentThatSkipsALevelRaises32001) {
    try {
        outline.SetIndent(1, 3);
        ADD_FAILURE() << "no error";
    } catch (const basic::Error& e) {
        EXPECT_EQ(e.Number(), 32001);
    }
    // The refused call left the former indent in place.
    EXPECT_EQ(outline.Indent(1), 2);
    // B may go from 2 to 4 because A1 above it is at 3, so no level is skipped.
    EXPECT_NO_THROW(outline.SetIndent(3, 4));
    // An indent of 0 is refused too; the top level is 1.
    EXPECT_THROW(outline.SetIndent(0, 0), basic::Error);
}

TEST_F(Tasks, EnterEscapeAndDoubleClickReachTheForm) {
    outline.resize(200, 200);
    outline.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&outline));
    outline.SetListIndex(2);
    QList<int> typed;
    QObject::connect(&outline, &ui::Outline::KeyPress, &outline, [&typed](int& k) { typed << k; });
    QSignalSpy doubles(&outline, &ui::Outline::DblClick);
    QTest::keyClick(&outline, Qt::Key_Return);
    QTest::keyClick(&outline, Qt::Key_Escape);
    QTest::mouseDClick(outline.viewport(), Qt::LeftButton, {},
                       outline.visualItemRect(outline.topLevelItem(2)).center());
    // Return and Escape arrive as the character codes 13 and 27, in the order they were typed.
    EXPECT_EQ(typed, (QList<int>{13, 27}));
    // Only the mouse raised DblClick; pressing Return did not count as one.
    EXPECT_EQ(doubles.count(), 1);
    EXPECT_EQ(outline.ListIndex(), 2);
}

} // namespace
