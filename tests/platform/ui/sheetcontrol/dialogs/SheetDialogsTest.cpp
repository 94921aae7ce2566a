/*
 * Exercises the dialogs for column width, row height, defined names, going to a reference and page
 * setup. Each test registers a callback for the dialog, calls its Show function and compares the
 * workbook afterwards. Much of what is checked is conversion between the units shown to the user
 * and those the workbook stores, and the rule that refused input is told in a message and leaves
 * the dialog open. A message answer is registered before the action that raises the message.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/sheetcontrol/dialogs/NameDialogs.h"
#include "platform/ui/sheetcontrol/dialogs/PageSetupDialog.h"
#include "platform/ui/sheetcontrol/dialogs/SizeDialogs.h"
#include "tests/support/ui/ScriptAsserts.h"

namespace {

using ui::TestScript;

// The selection is B1:D1, so columns 2 to 4 change and column 1 keeps its width. Widths are stored
// in 1/256 of the displayed unit: 10.0 is 2560 and 15.5 is 3968.
TEST(SizeDialogs, ColumnWidthAndHidingOverTheSelection) {
    sheet::Workbook book;
    book.Selections().SetSelection(1, 2, 1, 4);
    TestScript::AnswerFormAs<ui::ColumnWidthDialog>([](ui::ColumnWidthDialog& d) {
        EXPECT_DOUBLE_EQ(d.Width->value(), 10.0);
        d.Width->setValue(15.5);
        d.OkButton->click();
    });
    ASSERT_TRUE(ui::ShowColumnWidthDialog(book));
    for (int c = 2; c <= 4; ++c)
        EXPECT_EQ(book.Layout().ColWidth(c), int(15.5 * 256)) << c;
    EXPECT_EQ(book.Layout().ColWidth(1), 2560);

    // Hiding is a change by itself, so the second run returns true with the width untouched. The
    // width has to be kept for the column to come back at its old size.
    TestScript::AnswerFormAs<ui::ColumnWidthDialog>([](ui::ColumnWidthDialog& d) {
        d.Hide->setChecked(true);
        d.OkButton->click();
    });
    ASSERT_TRUE(ui::ShowColumnWidthDialog(book));
    EXPECT_TRUE(book.Layout().ColHidden(3));
    EXPECT_EQ(book.Layout().ColWidth(3), int(15.5 * 256)) << "hiding keeps the width";
}

// Heights are shown in points and stored in twentieths: 30 points give 600 for rows 5 and 6.
TEST(SizeDialogs, RowHeightInPointsStandardAndCancel) {
    sheet::Workbook book;
    book.Selections().SetSelection(5, 1, 6, 1);
    TestScript::AnswerFormAs<ui::RowHeightDialog>([](ui::RowHeightDialog& d) {
        d.Height->setValue(30);
        d.OkButton->click();
    });
    ASSERT_TRUE(ui::ShowRowHeightDialog(book));
    EXPECT_EQ(book.Layout().RowHeight(5), 600);
    EXPECT_EQ(book.Layout().RowHeight(6), 600);
    TestScript::AnswerFormAs<ui::RowHeightDialog>([](ui::RowHeightDialog& d) {
        // The button just fills the field with the standard height, 12.75 points; nothing is
        // written until OK, so after Cancel row 5 still has 600.
        d.StandardButton->click();
        EXPECT_DOUBLE_EQ(d.Height->value(), 12.75);
        d.CancelButton->click();
    });
    EXPECT_FALSE(ui::ShowRowHeightDialog(book));
    EXPECT_EQ(book.Layout().RowHeight(5), 600);
}

// The first run adds names and meets a refused one, the second deletes them. The dialog stays open
// between the steps, so the fields keep what was typed earlier: the =12.5 entered beside the
// refused A1 is still there when MO01 is confirmed.
TEST(NameDialogs, DefineChangeAndDeleteWithTheWorkbooksRefusals) {
    sheet::Workbook book;
    book.SetSheetName(1, QStringLiteral("Quantités"));
    book.Selections().SetSelection(3, 2, 3, 2);
    TestScript::AnswerFormAs<ui::DefineNameDialog>([](ui::DefineNameDialog& d) {
        // Row 3, column 2 is proposed as an absolute reference with the sheet name, so the name
        // keeps its target whichever sheet is active later.
        EXPECT_EQ(d.RefersTo->text(), QStringLiteral("=Quantités!$B$3"));
        d.Name->setText(QStringLiteral("Taux"));
        d.AddButton->click();
        EXPECT_EQ(d.Names->count(), 1);
        d.Name->setText(QStringLiteral("A1")); // a cell reference is no name
        d.RefersTo->setText(QStringLiteral("=12.5"));
        TestScript::Answer(ui::vbOK);
        d.AddButton->click();
        EXPECT_EQ(d.Names->count(), 1);
        d.Name->setText(QStringLiteral("MO01"));
        d.OkButton->click(); // OK defines what is typed
    });
    ASSERT_TRUE(ui::ShowDefineNameDialog(book));
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Nom incorrect")));
    // Definitions are typed with an equals sign but stored without it.
    EXPECT_EQ(book.DefinedNames().DefinedName(QStringLiteral("Taux")), QStringLiteral("Quantités!$B$3"));
    // MO01 also consists of letters followed by digits, yet it is accepted as a name where A1 is
    // not.
    EXPECT_EQ(book.DefinedNames().DefinedName(QStringLiteral("MO01")), QStringLiteral("12.5"));

    // Gives Taux a user, so that the workbook has a reason to refuse its deletion; MO01 has none
    // and can go.
    book.SetFormulaRC(1, 1, QStringLiteral("Taux*2"));
    TestScript::AnswerFormAs<ui::DefineNameDialog>([](ui::DefineNameDialog& d) {
        d.Name->setText(QStringLiteral("Taux"));
        // DeleteName is called directly to see its result; the refusal still shows a message,
        // which needs its answer first.
        TestScript::Answer(ui::vbOK);
        EXPECT_FALSE(d.DeleteName()); // used by A1
        d.Name->setText(QStringLiteral("MO01"));
        EXPECT_TRUE(d.DeleteName());
        d.CloseButton->click();
    });
    // The dialog is left by Close and not by OK, yet the result is true, as a name has been
    // deleted.
    EXPECT_TRUE(ui::ShowDefineNameDialog(book));
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Ce nom est utilisé par une formule")));
    EXPECT_TRUE(book.DefinedNames().HasName(QStringLiteral("Taux")));
    EXPECT_FALSE(book.DefinedNames().HasName(QStringLiteral("MO01")));
}

// The numbers in a case are the sheet and the range expected afterwards. Marque is defined as
// sheet 2, row 7, column 4, so going there changes the sheet as well. For the two refused texts
// the expected values are the starting point, sheet 1 and A1: a failed jump must not move
// anything.
TEST(NameDialogs, GotoReferencesNamesAndOtherSheets) {
    sheet::Workbook book;
    book.SetNumSheets(2);
    book.SetSheetName(2, QStringLiteral("Fabricants"));
    book.DefinedNames().DefineReference(QStringLiteral("Marque"), 2, 7, 4);
    struct Case {
        QString text;
        bool ok;
        int sheet, row1, col1, row2, col2;
    };
    const Case cases[] = {
        {QStringLiteral("B5"), true, 1, 5, 2, 5, 2},
        {QStringLiteral("$C$3:$E$9"), true, 1, 3, 3, 9, 5},
        {QStringLiteral("Marque"), true, 2, 7, 4, 7, 4},
        {QStringLiteral("Fabricants!A10"), true, 2, 10, 1, 10, 1},
        {QStringLiteral("Inconnu!A1"), false, 1, 1, 1, 1, 1},
        {QStringLiteral("pas une référence"), false, 1, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        // Each case starts again from A1 on sheet 1; otherwise the sheet left by the previous jump
        // would decide where B5 lies.
        book.SetSheet(1);
        book.Selections().SetSelection(1, 1, 1, 1);
        EXPECT_EQ(ui::GotoReference(book, c.text), c.ok) << c.text.toStdString();
        EXPECT_EQ(book.Sheet(), c.sheet) << c.text.toStdString();
        EXPECT_EQ(book.Selections().Selection().front(), (sheet::Range{c.row1, c.col1, c.row2, c.col2}))
            << c.text.toStdString();
        EXPECT_EQ(book.Row(), c.row1);
    }
    book.SetSheet(1);
    TestScript::AnswerFormAs<ui::GotoDialog>([](ui::GotoDialog& d) {
        // ZZZ is neither a cell nor a defined name, so the dialog refuses it and stays open for
        // the corrected D4, which is row 4 and column 4.
        d.Reference->setText(QStringLiteral("ZZZ"));
        TestScript::Answer(ui::vbOK);
        d.OkButton->click();
        EXPECT_TRUE(d.isVisible());
        d.Reference->setText(QStringLiteral("D4"));
        d.OkButton->click();
    });
    EXPECT_TRUE(ui::ShowGotoDialog(book));
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Référence incorrecte.")));
    EXPECT_EQ(book.Row(), 4);
    EXPECT_EQ(book.Col(), 4);
}

// Margins are shown in centimetres and stored in inches, so the default of 1 inch appears as 2.54.
// The header, footer and range texts are plain strings that have to come back unaltered, codes
// included.
TEST(PageSetupDialogTest, EditsTheWholeBlockInCentimetres) {
    sheet::Workbook book;
    TestScript::AnswerFormAs<ui::PageSetupDialog>([](ui::PageSetupDialog& d) {
        EXPECT_NEAR(d.Top->value(), 2.54, 0.001);
        d.Landscape->setChecked(true);
        // The paper is looked up by the value attached to the entry, not by its place in the list,
        // so reordering the list does not break this.
        d.Paper->setCurrentIndex(d.Paper->findData(8));
        d.Fit->setChecked(true);
        d.FitWidth->setValue(1);
        // Zero is a valid page count here and must come back as 0 rather than being raised to 1.
        d.FitHeight->setValue(0);
        d.Bottom->setValue(2.54 * 1.1);
        d.Header->setText(QStringLiteral("&\"Arial\"&8Devis"));
        d.Footer->setText(QStringLiteral("Page &P/&N"));
        d.PrintArea->setText(QStringLiteral("A1:H121"));
        d.PrintTitles->setText(QStringLiteral("A1:IV2"));
        d.GridLines->setChecked(true);
        d.BlackAndWhite->setChecked(true);
        d.OkButton->click();
    });
    ASSERT_TRUE(ui::ShowPageSetupDialog(book));
    const sheet::PageSetup& ps = book.Print().Page();
    EXPECT_TRUE(ps.landscape);
    EXPECT_EQ(ps.paperSize, 8);
    EXPECT_TRUE(ps.fitToPage);
    EXPECT_EQ(ps.fitHeight, 0);
    // Compared exactly: converting an unedited margin to two decimals and back could otherwise
    // shift it a little each time the dialog is confirmed.
    EXPECT_DOUBLE_EQ(ps.topMargin, 1.0) << "an untouched margin keeps its inches";
    // 2.54 * 1.1 is 2.794, which the field holds as 2.79; divided by 2.54 that gives about 1.098,
    // within the tolerance.
    EXPECT_NEAR(ps.bottomMargin, 1.1, 0.005); // two decimals of centimetres
    EXPECT_EQ(ps.header, QStringLiteral("&\"Arial\"&8Devis"));
    EXPECT_EQ(ps.printArea, QStringLiteral("A1:H121"));
    EXPECT_EQ(ps.printTitles, QStringLiteral("A1:IV2"));
    EXPECT_TRUE(ps.printGridLines);
    EXPECT_TRUE(ps.blackAndWhite);
}

// The first part of the print area is a proper range and the second is not, so the whole text is
// refused. Landscape is ticked as well to show that the valid fields are held back too.
TEST(PageSetupDialogTest, ARefusedPrintAreaIsToldAndNothingChanges) {
    sheet::Workbook book;
    TestScript::AnswerFormAs<ui::PageSetupDialog>([](ui::PageSetupDialog& d) {
        d.PrintArea->setText(QStringLiteral("A1:B2;n'importe quoi"));
        d.Landscape->setChecked(true);
        TestScript::Answer(ui::vbOK);
        d.OkButton->click();
        EXPECT_TRUE(d.isVisible());
        d.CancelButton->click();
    });
    EXPECT_FALSE(ui::ShowPageSetupDialog(book));
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Zone d'impression incorrecte")));
    EXPECT_FALSE(book.Print().Page().landscape);
}

} // namespace
