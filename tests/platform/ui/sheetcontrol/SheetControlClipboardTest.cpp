/*
 * Drives copy, cut and paste of a sheet control, partly by real key presses on its grid and partly
 * by direct calls to its clipboard commands. Cells travel as formulas and values inside the
 * program and as tab-separated text on the system clipboard; drawing objects travel through a
 * buffer of their own. Those stores are shared by all controls, so the fixture empties them before
 * each test. The tests then look at the workbook, the selection and the change signals.
 */
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/clipboard/Clipboard.h"
#include "platform/ui/sheetcontrol/CellClipboard.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/sheetcontrol/objects/ObjectCommands.h"
#include "platform/ui/sheetcontrol/objects/ObjectGeometry.h"

namespace {

using ui::SheetControl;

class SheetControlClipboard : public ::testing::Test {
protected:
    // The stores are emptied first, as a copy left by an earlier test could otherwise be pasted
    // here. The signal is connected last, so nothing done during setup is counted.
    void SetUp() override {
        ui::CellClipboard::Shared().Clear();
        ui::ObjectBuffer::Shared().Clear();
        ui::Clipboard::Clear();
        book.SetShowTabs(false);
        control.SetWorkbook(&book);
        control.resize(500, 300);
        control.show();
        control.setFocus();
        QApplication::processEvents();
        QObject::connect(&control, &SheetControl::Modified, [this](int) { ++modified; });
    }
    // The control hands its focus to an inner widget, and key events have to be sent to that one.
    QWidget* Grid() { return control.focusProxy(); }
    void Ctrl(Qt::Key key) { QTest::keyClick(Grid(), key, Qt::ControlModifier); }

    // Declared before the control, so it is destroyed after the control that was given its
    // address.
    sheet::Workbook book;
    SheetControl control;
    int modified = 0;
};

TEST_F(SheetControlClipboard, CopyAndPasteKeepFormulasWithTheEnginesShiftAndGiveOthersTheText) {
    // The block is A1:B3 with 2 and 3 in column A and the formula in B3, which gives 5.
    book.SetNumberRC(1, 1, 2);
    book.SetNumberRC(2, 1, 3);
    book.SetFormulaSRC(0, 3, 2, QStringLiteral("A1+A2"));
    control.SetSelection(1, 1, 3, 2);
    Ctrl(Qt::Key_C);
    // An empty cell leaves an empty field, and each row ends in CR LF, the last one too.
    EXPECT_EQ(ui::Clipboard::Text(), QStringLiteral("2\t\r\n3\t\r\n\t5\r\n"));
    // The source changes after the copy: the paste brings what was copied.
    book.SetNumberRC(1, 1, 100);
    control.SetSelection(5, 3, 5, 3);
    Ctrl(Qt::Key_V);
    EXPECT_EQ(book.NumberRC(5, 3), 2.0);
    // The block moves from A1 to C5, four rows down and two columns right. B3 lands in D7, and its
    // references A1 and A2 shift by the same amount.
    EXPECT_EQ(book.FormulaSRC(0, 7, 4), QStringLiteral("C5+C6"));
    EXPECT_EQ(book.NumberRC(7, 4), 5.0);
    EXPECT_EQ(control.SelectionRange(), QStringLiteral("$C$5:$D$7")) << "the pasted cells are selected";
    // Only the paste counts: neither the copy nor the direct writes to the workbook raise the
    // signal.
    EXPECT_EQ(modified, 1);

    // A range twice the block's height repeats it; values only leave the formula behind.
    control.SetSelection(10, 1, 15, 1);
    // The six selected rows take the three-row block twice, so rows 12 and 15 both hold the copy
    // of B3. Column B is filled although only column A is selected.
    control.Clipboard().EditPasteSpecial(sheet::CopyKind::Values);
    EXPECT_EQ(book.NumberRC(15, 2), 5.0);
    EXPECT_EQ(book.FormulaSRC(0, 15, 2), QString());
    EXPECT_EQ(book.NumberRC(13, 1), 2.0);

    // Another program's text on the system clipboard wins over our older copy.
    ui::Clipboard::SetText(QStringLiteral("7\tdeux\r\n=1+1\r\n"));
    control.SetSelection(20, 1, 20, 1);
    control.Clipboard().EditPaste();
    EXPECT_EQ(book.NumberRC(20, 1), 7.0);
    EXPECT_EQ(book.TextRC(20, 2), QStringLiteral("deux"));
    // The line was typed with an equals sign, but the workbook gives its formula back without it.
    EXPECT_EQ(book.FormulaSRC(0, 21, 1), QStringLiteral("1+1"));
    EXPECT_EQ(control.SelectionRange(), QStringLiteral("$A$20:$B$21"));
}

TEST_F(SheetControlClipboard, CutClearsTheSourceAndLockedCellsRefuse) {
    book.SetTextRC(1, 1, QStringLiteral("déplacé"));
    control.SetSelection(1, 1, 1, 1);
    Ctrl(Qt::Key_X);
    EXPECT_EQ(book.TextRC(1, 1), QString());
    control.SetSelection(4, 4, 4, 4);
    Ctrl(Qt::Key_V);
    EXPECT_EQ(book.TextRC(4, 4), QStringLiteral("déplacé"));
    // One for the cut and one for the paste.
    EXPECT_EQ(modified, 2);

    // A protected sheet: cells are locked unless unlocked.
    book.Protection().SetProtected(true);
    control.SetSelection(4, 4, 4, 4);
    // The direct call raises an error, whereas the key press below turns the refusal into a
    // message box.
    EXPECT_THROW(control.Clipboard().EditCut(), basic::Error);
    EXPECT_EQ(book.TextRC(4, 4), QStringLiteral("déplacé"));
    // Queued before the key press, because the message box opens while the key is being handled.
    ui::TestScript::Answer(ui::vbOK);
    Ctrl(Qt::Key_V);
    EXPECT_EQ(ui::TestScript::MessageTexts().back(),
              QStringLiteral("Impossible de coller dans des cellules verrouillées"));
    EXPECT_EQ(modified, 2);

    // A handler that consumes the key keeps the built-in command from running.
    book.Protection().SetProtected(false);
    // The key code arrives by reference, so setting it to 0 here is seen by the control once the
    // signal returns.
    QObject::connect(&control, &SheetControl::KeyDown, [](int, int& key, int) {
        if (key == 'V')
            key = 0;
    });
    control.SetSelection(8, 1, 8, 1);
    Ctrl(Qt::Key_V);
    // The sheet is unprotected again, so only the handler can have held the paste back.
    EXPECT_EQ(book.TextRC(8, 1), QString());
}

TEST_F(SheetControlClipboard, SelectedObjectsCopyAndPasteIntoAnotherControl) {
    const int id = ui::AddObjectAt(book, sheet::ObjectType::Oval, {2, 2, 4, 5});
    // Adding the object leaves it selected, which is why Ctrl+C below takes the object and not the
    // cells.
    ASSERT_EQ(book.Objects().SelectedObjectId(1), id);
    Ctrl(Qt::Key_C);
    sheet::Workbook other;
    SheetControl second;
    // This control is neither shown nor focused, so its commands are called directly instead of
    // through keys.
    second.SetWorkbook(&other);
    QStringList events;
    QObject::connect(&second, &SheetControl::ObjectEvent,
                     [&](int, int kind, int oid) { events << QStringLiteral("%1 %2").arg(kind).arg(oid); });
    ASSERT_TRUE(second.Clipboard().CanPaste());
    second.Clipboard().EditPaste();
    ASSERT_EQ(other.Objects().ObjectCount(), 1);
    const int pasted = other.Objects().SelectedObjectId(1);
    EXPECT_EQ(other.Objects().Object(pasted).type, sheet::ObjectType::Oval);
    EXPECT_EQ(ui::GetObjectPosition(other, pasted), ui::GetObjectPosition(book, id));
    EXPECT_EQ(events, QStringList({QStringLiteral("2 %1").arg(pasted)}));
    // With an object selected there is no cell range to report.
    EXPECT_EQ(second.SelectionRange(), QString());
}

} // namespace
