/*
 * Drives the cell format dialogs without a user. Answer registers a callback that receives the
 * open dialog, sets controls on its pages and clicks OK or Cancel; the matching Show function is
 * then called on a workbook. The callback must be registered first, because it runs inside the
 * Show call. After the return the tests read the formats back from the workbook. The Show result
 * tells whether something was applied: it is false after Cancel and also after an OK without
 * change.
 */
#include "platform/ui/sheetcontrol/dialogs/FormatCellsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/sheetcontrol/dialogs/ColorButton.h"
#include "platform/ui/sheetcontrol/dialogs/FormatPages.h"
#include "tests/support/ui/ScriptAsserts.h"

namespace {

using ui::FormatCellsDialog;

// The callback is moved into the script and runs later, so whatever it captures by reference has
// to live until the Show call has returned.
void Answer(std::function<void(FormatCellsDialog&)> act) {
    ui::TestScript::AnswerFormAs<FormatCellsDialog>(std::move(act));
}

TEST(FormatDialogs, FontChangesOnlyWhatTheUserChanged) {
    sheet::Workbook book;
    book.Selections().SetSelection(1, 1, 1, 1);
    sheet::FontChange italic;
    italic.italic = true;
    book.Formats().SetFont(italic);
    book.Selections().SetSelection(1, 1, 2, 1); // A1 italic, A2 not
    // The setup above formatted A1 in the same workbook, so the flag is cleared here; otherwise
    // the IsModified check below could pass without the dialog.
    book.SetModified(false);
    Answer([](FormatCellsDialog& d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("FontDialog"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Police"));
        ASSERT_NE(d.Font, nullptr);
        // The font dialog leaves the number page unbuilt: its pointer is null and must not be used
        // in this callback.
        EXPECT_EQ(d.Number, nullptr);
        EXPECT_TRUE(d.Font->Italic->isChecked()); // from the active cell
        d.Font->Bold->setChecked(true);
        d.Font->Size->setValue(12);
        d.Font->Color->SetValue(255);
        d.OkButton->click();
    });
    ASSERT_TRUE(ui::ShowFontDialog(book));
    EXPECT_TRUE(book.IsModified());
    const sheet::Font a2 = book.Formats().FontSRC(1, 2, 1);
    EXPECT_TRUE(a2.bold);
    // The size is stored in twentieths of a point: 12 * 20 = 240.
    EXPECT_EQ(a2.size20, 240);
    EXPECT_EQ(book.Formats().Resolve(a2.color), 255);
    EXPECT_FALSE(a2.italic) << "an unchanged attribute must not spread from the active cell";
    EXPECT_TRUE(book.Formats().FontSRC(1, 1, 1).italic);
}

// Two ways out without effect: Bold is ticked and then cancelled, and the pattern page is
// confirmed untouched. Neither may set the modified flag, so a user who just looks is not seen as
// having edited.
TEST(FormatDialogs, CancelAndUnchangedConfirmChangeNothing) {
    sheet::Workbook book;
    book.SetModified(false);
    Answer([](FormatCellsDialog& d) {
        d.Font->Bold->setChecked(true);
        d.CancelButton->click();
    });
    EXPECT_FALSE(ui::ShowFontDialog(book));
    Answer([](FormatCellsDialog& d) { d.OkButton->click(); });
    EXPECT_FALSE(ui::ShowPatternDialog(book));
    EXPECT_FALSE(book.Formats().GetFont().bold);
    EXPECT_FALSE(book.IsModified());
}

TEST(FormatDialogs, EachSinglePageDialogSetsItsPart) {
    sheet::Workbook book;
    book.SetNumberRC(2, 2, 1234.5);
    book.Selections().SetSelection(2, 2, 3, 3);
    Answer([](FormatCellsDialog& d) {
        d.Alignment->Horizontal->setCurrentIndex(2); // centre
        d.Alignment->Wrap->setChecked(true);
        d.OkButton->click();
    });
    EXPECT_TRUE(ui::ShowAlignmentDialog(book));
    // The stored value is one above the list index, so entry 2 reads back as 3. The vertical value
    // was not touched in the dialog and must survive the change.
    EXPECT_EQ(book.Formats().GetAlignment().horizontal, 3);
    EXPECT_TRUE(book.Formats().GetAlignment().wrap);
    EXPECT_EQ(book.Formats().GetAlignment().vertical, 3);

    Answer([](FormatCellsDialog& d) {
        d.Border->Outline->setCurrentIndex(3); // medium
        d.OkButton->click();
    });
    EXPECT_TRUE(ui::ShowBorderDialog(book));
    // The selection is B2:C3, so the outline gives B2 its top and C3 its right edge, while the
    // left edge of C2 lies inside the block and stays at 0.
    EXPECT_EQ(book.Formats().BorderSRC(1, 2, 2, sheet::kTop).style, 2);
    EXPECT_EQ(book.Formats().BorderSRC(1, 3, 3, sheet::kRight).style, 2);
    EXPECT_EQ(book.Formats().BorderSRC(1, 2, 3, sheet::kLeft).style, 0);

    Answer([](FormatCellsDialog& d) {
        d.Pattern->Foreground->SetValue(0xC0C0FF); // a fill colour turns "no fill" solid
        d.OkButton->click();
    });
    EXPECT_TRUE(ui::ShowPatternDialog(book));
    EXPECT_EQ(book.Formats().GetPattern().pattern, 1);
    EXPECT_EQ(book.Formats().Resolve(book.Formats().GetPattern().foreground), 0xC0C0FF);

    Answer([](FormatCellsDialog& d) {
        d.Number->Code->setText(QStringLiteral("#,##0.00"));
        d.OkButton->click();
    });
    EXPECT_TRUE(ui::ShowNumberFormatDialog(book));
    // Read at C3, the far corner of the selection, to show that the format reached more than the
    // active cell.
    EXPECT_EQ(book.Formats().NumberFormatSRC(1, 3, 3), QStringLiteral("#,##0.00"));

    Answer([](FormatCellsDialog& d) {
        d.Protection->Locked->setChecked(false);
        d.OkButton->click();
    });
    EXPECT_TRUE(ui::ShowProtectionDialog(book));
    EXPECT_FALSE(book.Formats().LockedSRC(1, 3, 3));
}

// The quote in the format text is opened and not closed, which makes the number page invalid. The
// alignment page holds a valid change at the same time, so the test can see whether a refused OK
// applies part of the dialog.
TEST(FormatDialogs, AWrongNumberFormatIsToldAndKeepsTheDialogOpen) {
    sheet::Workbook book;
    Answer([](FormatCellsDialog& d) {
        d.Alignment->Horizontal->setCurrentIndex(3);
        d.Number->Code->setText(QStringLiteral("0\"00"));
        // The message box comes up inside the click, so its answer has to be registered before it.
        ui::TestScript::Answer(ui::vbOK);
        d.OkButton->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Format de nombre incorrect")));
        // The refused OK leaves the dialog open; Cancel is what ends it, and the Show call then
        // returns false.
        d.CancelButton->click();
    });
    EXPECT_FALSE(ui::ShowFormatCellsDialog(book, ui::FormatPage::Alignment));
    EXPECT_EQ(book.Formats().GetAlignment().horizontal, 1) << "nothing applied when one page is wrong";
}

TEST(FormatDialogs, TabbedDialogOpensOnItsPageAndMerges) {
    sheet::Workbook book;
    // Rows 1 to 2 and columns 1 to 3, that is A1:C2; the merge must cover exactly this block.
    book.Selections().SetSelection(1, 1, 2, 3);
    Answer([](FormatCellsDialog& d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("FormatCellsDialog"));
        EXPECT_EQ(d.Tabs->count(), 6);
        EXPECT_EQ(d.Tabs->currentWidget(), d.Font);
        d.Alignment->Merge->setChecked(true);
        d.OkButton->click();
    });
    EXPECT_TRUE(ui::ShowFormatCellsDialog(book, ui::FormatPage::Font));
    ASSERT_EQ(book.Layout().Merges().size(), 1u);
    EXPECT_EQ(book.Layout().Merges().front(), (sheet::Range{1, 1, 2, 3}));
}

// Protecting the sheet is enough to have the change refused: no cell is locked explicitly, so
// cells count as locked from the start. The refusal comes at OK and not on opening, hence the
// message answer before the click and the Cancel after it.
TEST(FormatDialogs, LockedCellsOfAProtectedSheetAreRefused) {
    sheet::Workbook book;
    book.Protection().SetProtected(true);
    Answer([](FormatCellsDialog& d) {
        d.Font->Bold->setChecked(true);
        ui::TestScript::Answer(ui::vbOK);
        d.OkButton->click();
        d.CancelButton->click();
    });
    EXPECT_FALSE(ui::ShowFontDialog(book));
    EXPECT_TRUE(testsupport::MessageShown(sheet::ErrorDescription(sheet::err::LockedCells)));
    EXPECT_FALSE(book.Formats().GetFont().bold);
}

} // namespace
