// The special columns of the report's template in the real report window: inserted, deleted and
// moved with their formulas, formatted, and defined through the special-data dialog.
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/db/Database.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/Timer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/sheetcontrol/dialogs/FormatCellsDialog.h"
#include "platform/ui/sheetcontrol/dialogs/FormatPages.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/clipboard/Clipboard.h"
#include "platform/ui/sheetcontrol/objects/ObjectGeometry.h"
#include "quotefile/forms/ScriptInHeader.h"
#include "tests/platform/ui/picture/WmfBuilder.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/PasteNameGen.h"
#include "reportgen/window/ReportGen.h"
#include "reportgen/window/ReportPageBreakBar.h"
#include "tests/reportgen/HeaderEditingFixture.h"
#include "tests/support/TypeInto.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace PassThroughReportGen;
using testsupport::HeaderEditingTest;
using testsupport::kCannotEdit;

// Each command runs against the real template, and the cells it should have moved are then read
// back. Clicking ID_FirstPage opens the page for editing, and clicking it again at the end leaves
// it.
TEST_F(HeaderEditingTest, ASpecialColumnInsertedOrDeletedMovesTheOthersAndTheirFormulasReferences) {
    Click("ID_FirstPage");
    sheet::Workbook& t = Templ();
    ui::SheetControl& book = *g_->Headers().Book2;
    // One selection per refusal: a single cell instead of a whole column, two columns at once (10
    // and 11), and a whole column 5, which lies left of the special columns.
    const struct {
        int row1, col1, row2, col2;
        const char* message;
    } refusals[] = {
        {3, 10, 3, 10, "Il est nécessaire de sélectionner une colonne entière pour cette fonction"},
        {1, 10, sheet::kMaxRows, 11, "Les colonnes doivent être insérées une a une"},
        {1, 5, sheet::kMaxRows, 5, "Vous n'êtes pas dans la zone de colonnes spéciales. Insertion impossible."},
    };
    for (const auto& r : refusals) {
        ui::TestScript::ClearLog();
        book.SetSelection(r.row1, r.col1, r.row2, r.col2);
        // The answer is queued before the click because the message is shown while the command is
        // still running, so nothing could reply to it afterwards.
        ui::TestScript::Answer(ui::vbOK);
        Click("ID_AddColumn");
        EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{QString::fromUtf8(r.message)});
    }
    // The log is emptied so that the check after the insertion sees just what that insertion
    // showed.
    ui::TestScript::ClearLog();

    // Column 12 computes from column 10; column 11 is a data column.
    t.SetTextSRC(1, 2, 12, QStringLiteral("FORMULE"));
    // The leading blank makes this a text and not a live formula. J is column 10, so the text
    // points at the column about to be pushed right.
    t.SetTextSRC(1, 3, 12, QStringLiteral(" =J8*2"));
    t.SetTextSRC(1, 2, 11, QStringLiteral("+F001"));
    // "Libre" marks column 50 as free, which lets the insertion drop it without a question. The
    // text in column 55 lies past the last special column and must be gone afterwards.
    t.SetTextSRC(1, 2, 50, QStringLiteral("Libre"));
    t.SetTextSRC(1, 4, 55, QStringLiteral("au-delà"));
    book.SetSelection(1, 10, sheet::kMaxRows, 10);
    Click("ID_AddColumn");
    EXPECT_TRUE(ui::TestScript::Log().empty()) << testsupport::ScriptLog();
    EXPECT_EQ(t.TextSRC(1, 2, 12), QStringLiteral("+F001"));
    EXPECT_EQ(t.TextSRC(1, 2, 13), QStringLiteral("FORMULE"));
    // The cell went from column 12 to 13, and what it refers to went from column 10 (J) to 11 (K),
    // so J8 has to read K8.
    EXPECT_EQ(t.TextSRC(1, 3, 13), QStringLiteral(" =K8*2")) << "the reference followed the move";
    // The rewritten reference must still be held as text, so that the template does not start
    // computing it.
    EXPECT_FALSE(t.HasFormulaSRC(1, 3, 13));
    // Rows 2 to 5 of a free column, in order, so row r is found at blank[r - 2]. Row 3, where a
    // formula or a list of types would stand, is empty.
    const QString blank[] = {QStringLiteral("Libre"), QString(), QStringLiteral("cf COL. H"), QStringLiteral("Totaux NON")};
    for (int r = 2; r <= 5; ++r)
        EXPECT_EQ(t.TextSRC(1, r, 10), blank[r - 2]) << r;
    // The insertion is made on sheets 1, 3 and 4 together, and the new column must have the same
    // width and be visible on all three.
    for (int s : {1, 3, 4}) {
        EXPECT_EQ(t.Layout().ColWidthTwips(10, s), 5000) << s;
        EXPECT_FALSE(t.Layout().ColHidden(10, s)) << s;
    }
    // Column 30 is far from the insertion, so this checks that the grey fill still covers the
    // special columns after the shift.
    EXPECT_EQ(t.Formats().FormatSRC(1, 6, 30).fill.pattern, 1);
    EXPECT_EQ(t.Formats().Resolve(t.Formats().FormatSRC(1, 6, 30).fill.foreground), 0xC0C0C0);
    // Row 4 is read from 51 to 60 because the text planted in column 55 would now stand there, at
    // 55 or shifted to 56, had it not been cleared.
    for (int c = 51; c <= 60; ++c)
        EXPECT_EQ(t.TextSRC(1, 4, c), QString()) << c;

    // A defined last column is not dropped without the user's word.
    t.SetTextSRC(1, 2, 50, QStringLiteral("+H002"));
    // Column 50 now holds a definition that one more insertion would push out. The selection of
    // column 10 is still in place, so the click alone repeats the command.
    ui::TestScript::Answer(ui::vbNo);
    Click("ID_AddColumn");
    ASSERT_EQ(ui::TestScript::Log().size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(ui::TestScript::Log().front().title, QStringLiteral("Insertion d'une colonne"));
    EXPECT_EQ(t.TextSRC(1, 2, 50), QStringLiteral("+H002"));
    // "FORMULE" still in column 13 shows that answering No stopped the whole shift, and not just
    // the loss of column 50.
    EXPECT_EQ(t.TextSRC(1, 2, 13), QStringLiteral("FORMULE"));
    ui::TestScript::ClearLog();

    // Deleting the new column brings everything back, a free column coming in last.
    book.SetSelection(1, 10, sheet::kMaxRows, 10);
    // The way back: 12 returns to 11, 13 to 12 with K8 read as J8 again, and 50 to 49. The column
    // deleted is a free one, and no question is expected.
    Click("ID_KillColumn");
    EXPECT_EQ(t.TextSRC(1, 2, 11), QStringLiteral("+F001"));
    EXPECT_EQ(t.TextSRC(1, 3, 12), QStringLiteral(" =J8*2"));
    EXPECT_EQ(t.TextSRC(1, 2, 49), QStringLiteral("+H002"));
    for (int r = 2; r <= 5; ++r)
        EXPECT_EQ(t.TextSRC(1, r, 50), blank[r - 2]) << r;
    EXPECT_TRUE(ui::TestScript::Log().empty()) << testsupport::ScriptLog();
    EXPECT_TRUE(g_->Headers().HeaderBookChanged);
    // The page left, the formula column reaches the report's build.
    t.SetTextSRC(1, 2, 12, QStringLiteral("Libre"));
    // The columns defined here are freed before the page is left. Row 3 of column 12 is cleared as
    // well, since the formula text would otherwise remain under a column marked free.
    t.Ranges().ClearCells(1, sheet::Range::Cell(3, 12), sheet::ClearKind::Contents);
    t.SetTextSRC(1, 2, 11, QStringLiteral("Libre"));
    t.SetTextSRC(1, 2, 49, QStringLiteral("Libre"));
    Click("ID_FirstPage");
    EXPECT_TRUE(ui::TestScript::Log().empty()) << testsupport::ScriptLog();
}

// What the engine makes of the same formulas held live in a book of the template's sheets when
// column 10 of the three pages is inserted or deleted: the formula columns' texts must read alike.
QString AsTheEngineMovesIt(const sheet::Workbook& templ, const QString& text, int col, bool insert) {
    // The texts are put in a scratch workbook as real formulas, so the sheet engine itself adjusts
    // the references and its answer serves as the expected value.
    sheet::Workbook book;
    book.SetNumSheets(templ.NumSheets());
    // Names are given in two passes. Going through tmp1, tmp2 and so on first keeps a final name
    // from clashing with one that a later sheet still carries.
    for (int s = 1; s <= templ.NumSheets(); ++s)
        book.SetSheetName(s, QStringLiteral("tmp%1").arg(s));
    for (int s = 1; s <= templ.NumSheets(); ++s)
        book.SetSheetName(s, templ.SheetName(s));
    // The formula goes in after the sheets have their names, because one of the formulas refers to
    // the third sheet by name.
    book.SetFormulaSRC(1, 3, col, text);
    // The same three sheets as in the command. Sheet 3 has to move too, or the references to it
    // would be compared with unmoved ones.
    for (int s : {1, 3, 4}) {
        if (insert)
            book.Ranges().InsertCells(s, sheet::Range::Cols(10, 10), sheet::Shift::Right);
        else
            book.Ranges().DeleteCells(s, sheet::Range::Cols(10, 10), sheet::Shift::Left);
    }
    // The formula cell stands right of column 10, so it moves by one itself: from 12 it is read at
    // 13 after an insertion, and from 13 at 12 after a deletion. The " =" restores the form the
    // template keeps.
    return QStringLiteral(" =") + book.FormulaSRC(1, 3, insert ? col + 1 : col - 1);
}

TEST_F(HeaderEditingTest, FormulaColumnsReadTheirCellsAfterAnInsertionOrADeletionAsALiveFormulaWould) {
    Click("ID_FirstPage");
    sheet::Workbook& t = Templ();
    ui::SheetControl& book = *g_->Headers().Book2;
    // The sheet name is put between apostrophes, as a reference to another sheet needs when the
    // name holds blanks or other special characters.
    const QString common = QStringLiteral("'") + t.SheetName(3) + QStringLiteral("'!");
    // Between them the formulas hold relative and absolute references, a range spanning column 10,
    // cells left of it, cells of another sheet, a quoted "K8" that is a text and no reference, and
    // IV8, which is in column 256.
    const QStringList formulas = {
        QStringLiteral("J8*2"),
        QStringLiteral("$J$8+$I$8"),
        QStringLiteral("SUM(I8:L8)/COUNT(J8:J9)"),
        QStringLiteral("A8+B8"),
        common + QStringLiteral("K2+") + common + QStringLiteral("B2"),
        QStringLiteral("IF(M8>0,ROUND(M8/3,2),\"K8\")"),
        QStringLiteral("IV8+1"),
    };
    // The seven formulas fill columns 11 to 17 and the unreadable one takes column 18, all right
    // of the column that is inserted or deleted.
    const int first = 11;
    for (int i = 0; i < formulas.size(); ++i) {
        t.SetTextSRC(1, 2, first + i, QStringLiteral("FORMULE"));
        t.SetTextSRC(1, 3, first + i, QStringLiteral(" =") + formulas[i]);
    }
    // A text the engine cannot read moves with its column as it was.
    const int unread = first + int(formulas.size());
    t.SetTextSRC(1, 2, unread, QStringLiteral("FORMULE"));
    // The unclosed parentheses keep this from being a formula, so there is no reference to adjust
    // and the text must come through both moves letter for letter.
    t.SetTextSRC(1, 3, unread, QStringLiteral(" =SUM((J8"));
    t.SetTextSRC(1, 2, 50, QStringLiteral("Libre"));

    book.SetSelection(1, 10, sheet::kMaxRows, 10);
    Click("ID_AddColumn");
    EXPECT_TRUE(ui::TestScript::Log().empty()) << testsupport::ScriptLog();
    // The texts read after the insertion are kept because they are what the deletion starts from.
    QStringList inserted;
    for (int i = 0; i < formulas.size(); ++i) {
        inserted << t.TextSRC(1, 3, first + i + 1);
        EXPECT_EQ(inserted.back(), AsTheEngineMovesIt(t, formulas[i], first + i, true)) << qPrintable(formulas[i]);
        EXPECT_FALSE(t.HasFormulaSRC(1, 3, first + i + 1)) << qPrintable(formulas[i]);
    }
    // One result is also compared with a written value, so the test does not rest wholly on two
    // computations agreeing with each other.
    EXPECT_EQ(inserted.front(), QStringLiteral(" =K8*2"));
    EXPECT_EQ(t.TextSRC(1, 3, unread + 1), QStringLiteral(" =SUM((J8"));

    book.SetSelection(1, 10, sheet::kMaxRows, 10);
    Click("ID_KillColumn");
    EXPECT_TRUE(ui::TestScript::Log().empty()) << testsupport::ScriptLog();
    for (int i = 0; i < formulas.size(); ++i) {
        // Dropping the two characters " =" gives the bare formula that the helper expects: "
        // =K8*2" becomes "K8*2".
        const QString body = inserted[i].mid(2);
        // The deletion is compared with the engine's own deletion and not with the starting
        // formula, because a reference near the sheet's edge may not come back from the round trip
        // as it was.
        EXPECT_EQ(t.TextSRC(1, 3, first + i), AsTheEngineMovesIt(t, body, first + i + 1, false)) << qPrintable(formulas[i]);
        EXPECT_FALSE(t.HasFormulaSRC(1, 3, first + i)) << qPrintable(formulas[i]);
    }
    EXPECT_EQ(t.TextSRC(1, 3, first), QStringLiteral(" =J8*2"));
    EXPECT_EQ(t.TextSRC(1, 3, unread), QStringLiteral(" =SUM((J8"));
}

// A column moves on sheets 1, 3 and 4 together. If one of them cannot follow, none may have moved,
// or the pages would no longer line up column for column.
TEST_F(HeaderEditingTest, AColumnThatCannotMoveOnEveryPageLeavesTheTemplateAsItWas) {
    Click("ID_FirstPage");
    sheet::Workbook& t = Templ();
    ui::SheetControl& book = *g_->Headers().Book2;
    t.SetTextSRC(1, 2, 12, QStringLiteral("FORMULE"));
    t.SetTextSRC(1, 3, 12, QStringLiteral(" =J8*2"));
    t.SetTextSRC(1, 2, 11, QStringLiteral("+F001"));
    t.SetTextSRC(1, 2, 50, QStringLiteral("Libre"));
    t.SetTextSRC(3, 1, 12, QStringLiteral("titre"));
    // A text in the sheet's last column has nowhere to go when columns shift right, so it would
    // betray a move made on this page even if that move was undone afterwards.
    t.SetTextSRC(3, 2, sheet::kMaxCols, QStringLiteral("bord"));
    // A profile's template without the options page: the third page has no column to move.
    t.DeleteSheets(4);
    ASSERT_EQ(t.NumSheets(), 3);
    // The flag is lowered first, so finding it still down after each command shows that the
    // refused move did not count as a change.
    g_->Headers().HeaderBookChanged = false;
    for (const char* id : {"ID_AddColumn", "ID_KillColumn"}) {
        // The selection is set again for each command, so that the deletion does not depend on
        // what the insertion left selected.
        book.SetSelection(1, 10, sheet::kMaxRows, 10);
        Click(id);
        EXPECT_TRUE(ui::TestScript::Log().empty()) << id << testsupport::ScriptLog();
        EXPECT_EQ(t.NumSheets(), 3) << id;
        EXPECT_EQ(t.TextSRC(1, 2, 11), QStringLiteral("+F001")) << id;
        EXPECT_EQ(t.TextSRC(1, 2, 12), QStringLiteral("FORMULE")) << id;
        EXPECT_EQ(t.TextSRC(1, 3, 12), QStringLiteral(" =J8*2")) << id;
        EXPECT_EQ(t.TextSRC(3, 1, 12), QStringLiteral("titre")) << id;
        EXPECT_EQ(t.TextSRC(3, 2, sheet::kMaxCols), QStringLiteral("bord")) << id;
        // The current sheet is checked as well, since working through the pages could leave
        // another one in front.
        EXPECT_EQ(t.Sheet(), 1) << id;
        EXPECT_FALSE(g_->Headers().HeaderBookChanged) << id;
    }
    // The book shown is still the one the build reads.
    EXPECT_EQ(&book.Book(), &t);
}

TEST_F(HeaderEditingTest, TheSpecialFormatWritesTheSampleOnlyWhenTheFormatChanged) {
    Click("ID_FirstPage");
    sheet::Workbook& t = Templ();
    for (int c = 10; c <= 12; ++c)
        t.SetTextSRC(1, 4, c, QStringLiteral("cf COL. H"));
    g_->Headers().Book2->SetSelection(4, 10, 4, 12);
    // Pending events are handled first, so that the window has taken in the new selection before
    // the command reads it.
    QApplication::processEvents();
    // Unchanged: the cells keep their text.
    ui::TestScript::AnswerFormAs<ui::FormatCellsDialog>([](ui::FormatCellsDialog& f) {
        EXPECT_NE(f.Number, nullptr);
        EXPECT_NE(f.Alignment, nullptr);
        // The dialog is opened with its number and alignment pages, while the font page is not
        // created and its pointer stays null.
        EXPECT_EQ(f.Font, nullptr);
        f.OkButton->click();
    });
    Click("ID_FormatSpecial");
    EXPECT_EQ(t.TextSRC(1, 4, 11), QStringLiteral("cf COL. H"));
    ui::TestScript::AnswerFormAs<ui::FormatCellsDialog>([](ui::FormatCellsDialog& f) {
        // Typing another number format is the change that makes the command write its sample into
        // the cells.
        f.Number->Code->setText(QStringLiteral("# ##0.00"));
        f.OkButton->click();
    });
    Click("ID_FormatSpecial");
    // The three selected cells now hold the number 1234.56789 in place of their text, a value with
    // enough digits to show what the format does.
    for (int c = 10; c <= 12; ++c)
        EXPECT_EQ(t.NumberSRC(1, 4, c), 1234.56789) << c;
    // Two entries are expected, one for each opening of the dialog, so no message came with
    // either.
    EXPECT_TRUE(ui::TestScript::Log().size() == 2u) << testsupport::ScriptLog();
    // The usual text is put back before the page is left, so that the sample numbers do not stay
    // in the template.
    for (int c = 10; c <= 12; ++c)
        t.SetTextSRC(1, 4, c, QStringLiteral("cf COL. H"));
    Click("ID_FirstPage");
}

TEST_F(HeaderEditingTest, TheSpecialDataDialogReadsAndWritesTheColumnsCodeAndTypes) {
    Click("ID_FirstPage");
    sheet::Workbook& t = Templ();
    // These names live outside the template, so they are kept here and put back at the end for the
    // tests that follow.
    const QString keptSupply = HandOver.SupplyKindNames[5], keptLabour = HandOver.HourlyRateNames[2];
    // The blanks around the name are deliberate: the dialog's list must show "Fo 05 (PR) Cuivre"
    // without them.
    HandOver.SupplyKindNames[5] = QStringLiteral("  Cuivre ");
    HandOver.HourlyRateNames[2] = QStringLiteral("Plombier");
    enum class Act { Validate, TickThenValidate, ChooseTwelveAndThree, Close, EmptyThenValidate };
    // Row 2 holds the code and row 3 the types, two digits each after "ID:". A minus in the code
    // ticks the box and a plus leaves it clear. Small letters are accepted and written back as
    // capitals, "ID:051" loses its odd last digit, and types 12 and 03 are written in rising order
    // as "ID:0312". Closing the dialog, or validating with no type chosen, keeps both cells.
    const struct {
        const char* code;
        const char* types;
        int option;
        bool ticked;
        QStringList chosen;
        Act act;
        const char* codeAfter;
        const char* typesAfter;
    } cases[] = {
        {"FO-PR", "ID:0005", 0, true, {"Fo 00 (PR) Type non spécifié", "Fo 05 (PR) Cuivre"}, Act::Validate, "FO-PR",
         "ID:0005"},
        {"MO+HR", "ID:02", 6, false, {"Mo 02 (HR) Plombier"}, Act::Validate, "MO+HR", "ID:02"},
        {"mo+hr", "ID:02", 6, false, {"Mo 02 (HR) Plombier"}, Act::TickThenValidate, "MO-HR", "ID:02"},
        {"FORMULE", " =F8*2", 0, false, {}, Act::ChooseTwelveAndThree, "FO+PR", "ID:0312"},
        {"FO-PV", "ID:051", 1, true, {"Fo 05 (PV) Cuivre"}, Act::Validate, "FO-PV", "ID:05"},
        {"XX-PR", "ID:05", 0, true, {}, Act::Close, "XX-PR", "ID:05"},
        {"FO-PR", "ID:0005", 0, true, {"Fo 00 (PR) Type non spécifié", "Fo 05 (PR) Cuivre"}, Act::EmptyThenValidate,
         "FO-PR", "ID:0005"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << ' ' << c.types << ' ' << int(c.act));
        t.SetTextSRC(1, 2, 10, QString::fromUtf8(c.code));
        t.SetTextSRC(1, 3, 10, QString::fromUtf8(c.types));
        g_->Headers().Book2->SetSelection(3, 10, 3, 10);
        QApplication::processEvents();
        // The checks inside the dialog run only if it opens, so without this flag a command that
        // opened nothing would pass them all.
        bool shown = false;
        ui::TestScript::AnswerFormAs<ScriptInHeader>([&](ScriptInHeader& d) {
            shown = true;
            EXPECT_TRUE(d.Check1->isVisibleTo(&d));
            EXPECT_TRUE(d.Option1[size_t(c.option)]->isChecked());
            EXPECT_EQ(d.Check1->isChecked(), c.ticked);
            QStringList chosen;
            for (int i = 0; i < d.List2->count(); ++i)
                chosen << d.List2->item(i)->text();
            EXPECT_EQ(chosen, c.chosen);
            // The types are shared between the two lists, so their counts add up to 100 however
            // many are chosen: 98 and 2 in the first case, 100 and 0 when none is.
            EXPECT_EQ(d.List1->count() + d.List2->count(), 100);
            switch (c.act) {
            case Act::TickThenValidate:
                d.Check1->setChecked(true);
                break;
            case Act::ChooseTwelveAndThree:
                for (int i = 0; i < d.List1->count(); ++i) {
                    const QString text = d.List1->item(i)->text();
                    // The blank after the number makes the whole number count, and both rows are
                    // selected before the single click that moves them.
                    d.List1->item(i)->setSelected(text.startsWith(QStringLiteral("Fo 12 ")) ||
                                                  text.startsWith(QStringLiteral("Fo 03 ")));
                }
                d.MoveRight->click();
                break;
            case Act::EmptyThenValidate:
                // All the chosen types are sent back to the left-hand list, so the dialog is
                // validated with nothing chosen.
                d.List2->selectAll();
                d.MoveLeft->click();
                break;
            case Act::Close:
                d.Close->click();
                // Returning here skips the click on Validate below, which would act on a dialog
                // that has already been closed.
                return;
            case Act::Validate:
                break;
            }
            d.Validate->click();
        });
        Click("ID_SpecialData");
        EXPECT_TRUE(shown);
        EXPECT_EQ(t.TextSRC(1, 2, 10), QString::fromUtf8(c.codeAfter));
        EXPECT_EQ(t.TextSRC(1, 3, 10), QString::fromUtf8(c.typesAfter));
    }
    // A double click on the data cell opens the same dialog; outside row 3 the command only beeps.
    ui::TestScript::ClearLog();
    g_->Headers().Book2->SetSelection(3, 11, 3, 11);
    QApplication::processEvents();
    bool shown = false;
    ui::TestScript::AnswerFormAs<ScriptInHeader>([&](ScriptInHeader& d) {
        shown = true;
        d.Close->click();
    });
    // The cell's rectangle is measured from the control, while mouse events count from the grid
    // widget inside it. The centre is therefore turned into pixels and the grid's own position
    // taken off.
    const QRect cell = g_->Headers().Book2->View().CellRectangle(3, 11);
    QWidget* grid = g_->Headers().Book2->focusProxy();
    const QPoint at = ui::ToPixels(cell.center()) - grid->pos();
    QTest::mouseClick(grid, Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_TRUE(shown);
    // Row 4 holds the sample and not the types, so calling the command directly must beep. The log
    // then has two entries, the dialog of the double click first and the beep last.
    g_->Headers().Book2->SetSelection(4, 10, 4, 10);
    g_->Headers().EditSpecialDataCell();
    ASSERT_EQ(ui::TestScript::Log().size(), 2u) << testsupport::ScriptLog();
    EXPECT_EQ(ui::TestScript::Log().back().kind, ui::DialogKind::Beep);
    HandOver.SupplyKindNames[5] = keptSupply;
    HandOver.HourlyRateNames[2] = keptLabour;
    t.SetTextSRC(1, 2, 10, QStringLiteral("Libre"));
    t.Ranges().ClearCells(1, sheet::Range::Cell(3, 10), sheet::ClearKind::Contents);
    Click("ID_FirstPage");
}

// A data column defined through the dialog on the first page, the page left: the rebuild shows on
// each task row the sum of its lines of the chosen supply kind, at the decimals of the sample cell.
TEST_F(HeaderEditingTest, ADataColumnDefinedThroughTheDialogShowsItsValuesOnTheRebuild) {
    Click("ID_FirstPage");
    sheet::Workbook& t = Templ();
    // Column 10 is made visible with a width on the first page, so that the rebuild has a special
    // column to show.
    t.Layout().SetColHidden(10, 10, false, 1);
    t.Layout().SetColWidthTwips(10, 10, 1200, 1);
    t.SetNumberSRC(1, 4, 10, 1.5);
    // The number format applies to the current selection, so the sample cell in row 4 is selected
    // first. Its "0.0" sets the single decimal expected in the report.
    t.Selections().SetSelection(4, 10, 4, 10);
    t.Formats().SetNumberFormat(QStringLiteral("0.0"));
    g_->Headers().Book2->SetSelection(3, 10, 3, 10);
    QApplication::processEvents();
    bool shown = false;
    ui::TestScript::AnswerFormAs<ScriptInHeader>([&](ScriptInHeader& d) {
        shown = true;
        d.Option1[0]->click();
        // Selecting by the full prefix picks type 00 alone, the same supply kind as the query
        // further down.
        for (int i = 0; i < d.List1->count(); ++i)
            d.List1->item(i)->setSelected(d.List1->item(i)->text().startsWith(QStringLiteral("Fo 00 ")));
        d.MoveRight->click();
        d.Validate->click();
    });
    // The report is marked before the column is defined, so that Rebuilt() can tell afterwards
    // whether leaving the page produced a new one.
    MarkReport();
    Click("ID_SpecialData");
    ASSERT_TRUE(shown);
    // The box was left clear, hence the plus in the code, and the one type chosen gives "ID:00".
    EXPECT_EQ(t.TextSRC(1, 2, 10), QStringLiteral("FO+PR"));
    EXPECT_EQ(t.TextSRC(1, 3, 10), QStringLiteral("ID:00"));
    Click("ID_FirstPage");
    ASSERT_TRUE(Rebuilt());
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_TRUE(g_->SpecialColumnsShown);
    // The last column shown is now 10, the one special column defined here.
    EXPECT_EQ(g_->LastColumn, 10);

    // The sums the quotation's lines give, task by task.
    std::map<QString, double> sums;
    // The expected sums are read straight from the quotation's lines and do not go through the
    // report. The keys are put in capitals because the rows' task indexes are compared the same
    // way.
    g_->QuotationDatabase->ReadRows(
        QStringLiteral("SELECT TaskIndex, SUM(TotalSupply) FROM Minute "
                       "WHERE LineNumber > 0 AND SupplyKind = 0 GROUP BY TaskIndex"),
        {}, [&](const db::RowView& row) { sums[row.Text(0).toUpper()] = row.Number(1); });
    // With no sum at all the loop below would compare nothing and still pass.
    ASSERT_FALSE(sums.empty());
    const sheet::Workbook& r = Report();
    int tasks = 0;
    for (int row = 3; row <= r.LastDataRow(1); ++row) {
        // Column 110 of the report carries the row's task index, which ties the row to its sum.
        const QString task = r.TextSRC(1, row, 110).trimmed().toUpper();
        // Looking the key up with count() matters: sums[task] would add an empty entry for each
        // unknown row and spoil the size compared after the loop.
        if (!sums.count(task))
            continue;
        ++tasks;
        // The sum is rounded to one decimal, as the "0.0" sample asks, so 12.34 would be expected
        // as 12.3. The tolerance only absorbs floating-point noise.
        EXPECT_NEAR(r.NumberSRC(1, row, 10), Wendrix::RoundValue(sums[task], 1), 1e-9) << "row " << row;
        EXPECT_EQ(r.Formats().NumberFormatSRC(1, row, 10), QStringLiteral("0.0")) << "row " << row;
    }
    // As many rows must have matched as there are tasks with a sum, so a task missing from the
    // report does not go unnoticed.
    EXPECT_EQ(tasks, int(sums.size()));
    t.SetTextSRC(1, 2, 10, QStringLiteral("Libre"));
    t.Ranges().ClearCells(1, sheet::Range::Cell(3, 10), sheet::ClearKind::Contents);
}


} // namespace
