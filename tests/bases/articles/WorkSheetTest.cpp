// The calculation sheet window on real bases: its opening in both modes, the load and the
// recording of an article's sheet with its counts, the sheet created from the template, destroyed
// and reset, the recording rules, insertion and deletion, the locked cells, the swatches, the
// format bar, the size, the outside files, the copy into other articles and the sheets a shared
// base may hold that cannot be trusted.
#include "tests/bases/articles/SideWindowFixture.h"

#include "bases/articles/ArticleSheetFile.h"
#include "bases/articles/ListArtMatrixSelection.h"
#include "bases/articles/ModifAuto.h"
#include "bases/articles/PasteName.h"
#include "bases/articles/SheetSize.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using ui::TestScript;
using namespace testsupport;
using Counts = WorkSheetRules::Counts;

// Common ground of the tests: they open a window, act on it, make it lose the focus so that it
// records, and then compare what the base holds with what the window shows. Tests which need
// articles of their own fill path and w themselves instead of calling OpenSheet, since OpenSheet
// makes the base on its own.
class WorkSheetTest : public SideWindowTest {
protected:
    // Null until a test opens the article window; LeaveForTheGrid dereferences it, so it must be
    // set before that call.
    ListArtMatrix* w = nullptr;
    // StoredSheet and the tests' own reads go through this path, while the window is opened by the
    // name Annexes.zxb: both must designate the same base.
    QString path;

    // The base of attachments, the window on an article, the calculation sheet open.
    WorkSheet* OpenSheet(const QString& description, bool edit) {
        path = MakeAttachmentBase();
        w = OpenOnArticle(QStringLiteral("Annexes.zxb"), description, edit);
        // A fatal assertion cannot stand in a function that returns a value, so the failure goes
        // out as a null pointer and the tests assert on it.
        if (!w)
            return nullptr;
        Press(*w, "ID_Calcul");
        // The sheet must hold the focus here, otherwise LeaveForTheGrid would later cause no
        // deactivation and hence no recording.
        Activate(Sheet());
        // Emptied last, so that the checks on messages made by the tests count only what follows
        // the opening.
        TestScript::ClearLog();
        return Sheet();
    }
    // Gives the book behind the control. A value written through it does not come from the
    // keyboard, unlike one given by TypeInto.
    static sheet::Workbook& Book(WorkSheet& s) { return s.F1Book1->Book(); }
    // The user types into a cell of the sheet and presses Enter.
    static void TypeInto(WorkSheet& s, int row, int col, const QString& text) {
        // The keys below go to whichever widget has the focus, so the window is activated and the
        // control focused before the cell is chosen.
        Activate(&s);
        s.F1Book1->setFocus();
        s.F1Book1->SetActiveCell(row, col);
        QTest::keyClicks(QApplication::focusWidget(), text);
        // The focus widget is asked for again instead of being kept from the line above, so that
        // the Return key follows if the typing moved the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        Settle();
    }
    // The focus goes back to the article window, as a click on its grid gives it.
    void LeaveForTheGrid() { Activate(w->window()); }
    // Looks the action up by its object name. The result is null when no action bears that name,
    // and the tests trigger it directly, so an entry renamed in the window must be renamed in the
    // tests too.
    static QAction* Entry(WorkSheet& s, const char* name) {
        return s.findChild<QAction*>(QString::fromLatin1(name));
    }
    // The sheet of an article as the base holds it now.
    std::unique_ptr<sheet::Workbook> StoredSheet(const QString& description) {
        // A new book is filled from the stored bytes at each call, so edits still pending in the
        // window do not show in it.
        auto book = std::make_unique<sheet::Workbook>();
        book->FromBytes(Stored(path, description, QStringLiteral("SpreadSheet")).toByteArray());
        return book;
    }
};

TEST_F(WorkSheetTest, ItOpensInEitherModeWhereTheSettingsSayAndShowsTheArticlesSheetWithItsNames) {
    WorkSheet* s = OpenSheet(QStringLiteral("Calcule"), false);
    ASSERT_NE(s, nullptr) << ScriptLog();
    EXPECT_EQ(s->windowTitle(), QStringLiteral("CONSULTATION : Calcule"));
    // Never remembered: the defaults, which the window's deactivation then keeps.
    EXPECT_EQ(s->WindowTwips(), QRect(30, 30, 8350, 2795));
    EXPECT_TRUE(s->SheetPresent());
    EXPECT_TRUE(s->F1Book1->isVisible());
    EXPECT_FALSE(s->Picture1->isVisible());
    EXPECT_FALSE(s->MenuBar->isVisible());
    EXPECT_EQ(Book(*s).TextRC(1, 1), QStringLiteral("Px unitaire"));
    EXPECT_EQ(Book(*s).TextRC(1, 2), QStringLiteral("Remise (%)"));
    EXPECT_EQ(Book(*s).TextRC(1, 3), QStringLiteral("Tps unitaire"));
    // The stored counts, and the sheet calculating with the article's own names.
    EXPECT_EQ(Book(*s).MaxRow(), 4);
    EXPECT_EQ(Book(*s).MaxCol(), 8);
    EXPECT_EQ(Book(*s).NumberRC(2, 1), 25.0);
    EXPECT_EQ(Book(*s).NumberRC(2, 3), 1.5);
    // The mode decides both settings: in consultation the cells are protected and cannot be edited
    // in place, and the edit part further down expects the opposite of each.
    EXPECT_TRUE(Book(*s).Protection().Protected());
    EXPECT_FALSE(Book(*s).Protection().AllowInCellEditing());
    EXPECT_FALSE(s->ChangeFlag());
    LeaveForTheGrid();
    // The third and fourth numbers of the rectangle above, its width and height, are found in the
    // shared variables once the window has lost the focus.
    EXPECT_EQ(ArticleSheetWindowWidth, 8350);
    EXPECT_EQ(ArticleSheetWindowHeight, 2795);
    // The same tool closes the window when it is open. It has to be closed here, because the
    // remembered place is read at an opening.
    Press(*w, "ID_Calcul");
    ASSERT_EQ(Sheet(), nullptr);

    // In edit mode, at the place remembered.
    ArticleSheetWindowTop = 600;
    ArticleSheetWindowLeft = 900;
    ArticleSheetWindowWidth = 9000;
    ArticleSheetWindowHeight = 4005;
    ClickTool(*w, QStringLiteral("ID_EditMode"));
    ASSERT_EQ(w->SharedModeEdit, 1);
    GoTo(*w, QStringLiteral("Calcule"));
    Press(*w, "ID_Calcul");
    s = Sheet();
    ASSERT_NE(s, nullptr) << ScriptLog();
    EXPECT_EQ(s->windowTitle(), QStringLiteral("EDITION : Calcule"));
    // The rectangle takes the left before the top: a left of 900 and a top of 600 give QRect(900,
    // 600, ...).
    EXPECT_EQ(s->WindowTwips(), QRect(900, 600, 9000, 4005));
    EXPECT_TRUE(s->Picture1->isVisible());
    EXPECT_TRUE(s->MenuBar->isVisible());
    EXPECT_TRUE(s->Command2[3]->isVisible());
    EXPECT_TRUE(s->Command2[4]->isVisible());
    // Command1 creates a sheet, so it stays hidden for an article which already has one.
    EXPECT_FALSE(s->Command1->isVisible());
    EXPECT_FALSE(Book(*s).Protection().Protected());
    EXPECT_TRUE(Book(*s).Protection().AllowInCellEditing());
    EXPECT_EQ(s->CurrentTextColorIndex, 3);
    EXPECT_EQ(s->CurrentFillColorIndex, 15);
    // The sheet's names never include the quotation's file: the buffer book's do.
    EXPECT_FALSE(Book(*s).DefinedNames().HasName(QStringLiteral("ENV_NomDeFichier")));
    EXPECT_TRUE(Book(*s).DefinedNames().HasName(QStringLiteral("ART_PrixUnit")));
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

TEST_F(WorkSheetTest, AnArticleWithoutSheetGetsOneFromTheTemplateRecordedWithTheSmallestCounts) {
    WorkSheet* s = OpenSheet(QStringLiteral("Nu"), true);
    ASSERT_NE(s, nullptr) << ScriptLog();
    EXPECT_TRUE(s->Label1->isVisible());
    EXPECT_EQ(s->Label1->text(), QStringLiteral("Données non disponibles"));
    EXPECT_FALSE(s->F1Book1->isVisible());
    EXPECT_FALSE(s->SheetPresent());
    EXPECT_TRUE(s->Command1->isVisible());
    EXPECT_EQ(s->Command1->text(), QStringLiteral("Créer nouveau calcul..."));
    EXPECT_FALSE(s->Command2[3]->isVisible());
    EXPECT_FALSE(s->mnuEdit->isEnabled());
    // Read before anything is recorded, to show further down that recording a sheet leaves the
    // article's date of alteration as it was.
    const QVariant altered = Stored(path, QStringLiteral("Nu"), QStringLiteral("AlterDate"));

    // The creation fills the window and the temporary file; the base is looked at only after the
    // focus has left.
    s->Command1->click();
    EXPECT_TRUE(s->SheetPresent());
    EXPECT_TRUE(s->F1Book1->isVisible());
    EXPECT_FALSE(s->Label1->isVisible());
    EXPECT_TRUE(s->mnuEdit->isEnabled());
    EXPECT_EQ(Book(*s).MaxRow(), 2);
    EXPECT_EQ(Book(*s).MaxCol(), 6);
    // The template starts from the article's own figures.
    EXPECT_EQ(Book(*s).FormulaRC(2, 1), QStringLiteral("ART_PrixUnit"));
    // The cell holds a formula, and 5 is its result: the name ART_PrixUnit is worked out with the
    // price of this article.
    EXPECT_EQ(Book(*s).NumberRC(2, 1), 5.0);
    EXPECT_TRUE(fs::FileExists(TempFolder + QStringLiteral("ArtSheet.TMP")));
    // Recorded when the window loses the focus.
    LeaveForTheGrid();
    EXPECT_FALSE(Stored(path, QStringLiteral("Nu"), QStringLiteral("SpreadSheet")).toByteArray().isEmpty());
    EXPECT_EQ(Stored(path, QStringLiteral("Nu"), QStringLiteral("NbRow")).toInt(), 2);
    EXPECT_EQ(Stored(path, QStringLiteral("Nu"), QStringLiteral("NbCol")).toInt(), 6);
    EXPECT_EQ(Stored(path, QStringLiteral("Nu"), QStringLiteral("AlterDate")), altered);
    EXPECT_EQ(StoredSheet(QStringLiteral("Nu"))->TextRC(1, 1), QStringLiteral("Px unitaire"));
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

TEST_F(WorkSheetTest, WithoutTheTemplateNoSheetIsCreated) {
    WorkSheet* s = OpenSheet(QStringLiteral("Nu"), true);
    ASSERT_NE(s, nullptr) << ScriptLog();
    // The template is removed after the opening and before the click, so the creation itself has
    // to meet its absence.
    fs::Kill(ProgramFolder + QStringLiteral("DefSheet.VTS"));
    // Answers are queued ahead of the action, because the message is shown and answered during the
    // click.
    TestScript::Answer(ui::vbOK);
    s->Command1->click();
    EXPECT_TRUE(MessageShown(QStringLiteral("Le fichier ") + ProgramFolder +
                             QStringLiteral("DefSheet.VTS ne peut être trouvé. Réinstallez Zexora.")));
    EXPECT_EQ(TestScript::Messages().front().icon, ui::vbCritical);
    EXPECT_FALSE(s->SheetPresent());
    LeaveForTheGrid();
    // With no sheet in the window, losing the focus must not put an empty book into the record.
    EXPECT_TRUE(Stored(path, QStringLiteral("Nu"), QStringLiteral("SpreadSheet")).toByteArray().isEmpty());
}

TEST_F(WorkSheetTest, DestroyingAndResettingAskFirstAndWriteTheRecordOnce) {
    WorkSheet* s = OpenSheet(QStringLiteral("Calcule"), true);
    ASSERT_NE(s, nullptr) << ScriptLog();
    const QString destroy = QStringLiteral("Le tableau sera totalement supprimé de la base.\r\n\r\nSouhaitez-vous continuer ?");
    const QVariant altered = Stored(path, QStringLiteral("Calcule"), QStringLiteral("AlterDate"));
    // A refusal comes first: both the window and the base must keep the sheet.
    TestScript::Answer(ui::vbNo);
    s->Command2[3]->click();
    EXPECT_TRUE(MessageShown(destroy));
    EXPECT_TRUE(s->SheetPresent());
    EXPECT_FALSE(Stored(path, QStringLiteral("Calcule"), QStringLiteral("SpreadSheet")).toByteArray().isEmpty());

    // Reset: the template again, two rows and six columns.
    TestScript::Answer(ui::vbYes);
    s->Command2[4]->click();
    EXPECT_TRUE(MessageShown(
        QStringLiteral("Toutes les données du calcul courant seront perdues.\r\n\r\nSouhaitez-vous continuer ?")));
    EXPECT_EQ(Book(*s).MaxRow(), 2);
    EXPECT_EQ(Book(*s).MaxCol(), 6);
    // The third result of the template is a formula again, which shows that the content was
    // replaced and not just cut down to the smaller size.
    EXPECT_EQ(Book(*s).FormulaRC(2, 3), QStringLiteral("ART_TempsUnit"));

    TestScript::Answer(ui::vbYes);
    s->Command2[3]->click();
    EXPECT_FALSE(s->SheetPresent());
    EXPECT_TRUE(s->Label1->isVisible());
    EXPECT_TRUE(s->Command1->isVisible());
    // The temporary copy goes with the sheet, as a later read of it would bring the destroyed
    // content back.
    EXPECT_FALSE(fs::FileExists(TempFolder + QStringLiteral("ArtSheet.TMP")));
    // The base is checked before the focus leaves: a destruction is written at once and does not
    // wait for the deactivation.
    EXPECT_TRUE(Stored(path, QStringLiteral("Calcule"), QStringLiteral("SpreadSheet")).toByteArray().isEmpty());
    EXPECT_EQ(Stored(path, QStringLiteral("Calcule"), QStringLiteral("NbRow")).toInt(), 0);
    EXPECT_EQ(Stored(path, QStringLiteral("Calcule"), QStringLiteral("NbCol")).toInt(), 0);
    EXPECT_EQ(Stored(path, QStringLiteral("Calcule"), QStringLiteral("AlterDate")), altered);
    // Nothing is pending after a destruction: leaving writes nothing back.
    LeaveForTheGrid();
    EXPECT_TRUE(Stored(path, QStringLiteral("Calcule"), QStringLiteral("SpreadSheet")).toByteArray().isEmpty());
    // The next sheet of the article starts at two rows and six columns.
    s->Command1->click();
    // The article had 4 rows and 8 columns before the destruction, so these counts show that the
    // old ones are not taken up again.
    EXPECT_EQ(Book(*s).MaxRow(), 2);
    EXPECT_EQ(Book(*s).MaxCol(), 6);
}

TEST_F(WorkSheetTest, TheSheetIsRecordedWhenTheFocusLeavesForTheGridNeverInConsultationNorByAReload) {
    WorkSheet* s = OpenSheet(QStringLiteral("Calcule"), true);
    ASSERT_NE(s, nullptr) << ScriptLog();
    TypeInto(*s, 3, 4, QStringLiteral("42"));
    // Row 1 holds the headings. One is overwritten on purpose, to follow what becomes of it at the
    // recording and at the next load.
    TypeInto(*s, 1, 1, QStringLiteral("Ecrase"));
    EXPECT_TRUE(s->ChangeFlag());
    // The follow-up's reload before any deactivation records nothing.
    w->Panel().Timer3_Timer();
    // The first check reads the base, where 42 never arrived; the second reads the window, where
    // the reload has replaced it by the stored value.
    EXPECT_EQ(StoredSheet(QStringLiteral("Calcule"))->NumberRC(3, 4), 0.0);
    EXPECT_EQ(Book(*s).NumberRC(3, 4), 0.0) << "the reload shows the stored sheet again";

    // Typed a second time because the reload has just discarded the first entry.
    TypeInto(*s, 3, 4, QStringLiteral("42"));
    TypeInto(*s, 1, 1, QStringLiteral("Ecrase"));
    LeaveForTheGrid();
    EXPECT_FALSE(s->ChangeFlag());
    auto stored = StoredSheet(QStringLiteral("Calcule"));
    EXPECT_EQ(stored->NumberRC(3, 4), 42.0);
    // What the user typed in row 1 is written back at the next load.
    EXPECT_EQ(stored->TextRC(1, 1), QStringLiteral("Ecrase"));
    w->Panel().Timer3_Timer();
    EXPECT_EQ(Book(*s).TextRC(1, 1), QStringLiteral("Px unitaire"));
    EXPECT_EQ(Book(*s).NumberRC(3, 4), 42.0);
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();

    // In consultation nothing is ever written.
    ClickTool(*w, QStringLiteral("ID_Large"));
    ASSERT_EQ(Sheet(), nullptr) << "a change of layout closes the side windows";
    GoTo(*w, QStringLiteral("Calcule"));
    Press(*w, "ID_Calcul");
    s = Sheet();
    ASSERT_NE(s, nullptr);
    Activate(s);
    // The cells are protected in consultation, so the value goes straight into the book and
    // Modified is then called by hand to stand for an edit. The base must keep 42 and not take 7.
    Book(*s).SetNumberRC(3, 4, 7);
    s->F1Book1->Modified(0);
    LeaveForTheGrid();
    EXPECT_EQ(StoredSheet(QStringLiteral("Calcule"))->NumberRC(3, 4), 42.0);
}

TEST_F(WorkSheetTest, TheNextArticleButtonRecordsThePreviousSheetAndKeepsTheViewWhenItFits) {
    const QString base = MakeAttachmentBase();
    // The second article has 10 rows against 4 for the first, so that a cell can exist in one
    // sheet and not in the other.
    AddArticle(base, With(Keys(QStringLiteral("Calcule 2")),
                          {{QStringLiteral("HardPrice"), 1.0}, {QStringLiteral("SpreadSheet"), PricingSheet()},
                           {QStringLiteral("NbRow"), 10}, {QStringLiteral("NbCol"), 8}}));
    path = base;
    w = OpenOnArticle(QStringLiteral("Annexes.zxb"), QStringLiteral("Calcule"), true);
    ASSERT_NE(w, nullptr);
    Press(*w, "ID_Calcul");
    WorkSheet* s = Sheet();
    ASSERT_NE(s, nullptr);
    TypeInto(*s, 4, 5, QStringLiteral("9"));
    // Row 3, column 7 lies inside both the 4 by 8 sheet and the 10 by 8 one, so the active cell
    // must survive the change of article.
    s->F1Book1->SetActiveCell(3, 7);
    s->Command2[1]->click();
    Wait(300);
    EXPECT_EQ(StoredSheet(QStringLiteral("Calcule"))->NumberRC(4, 5), 9.0);
    // After a move from one article to another the title carries the word ARTICLE, which it does
    // not have when the window opens.
    EXPECT_EQ(s->windowTitle(), QStringLiteral("EDITION ARTICLE : Calcule 2"));
    EXPECT_EQ(Book(*s).MaxRow(), 10);
    EXPECT_EQ(Book(*s).Row(), 3);
    EXPECT_EQ(Book(*s).Col(), 7);
    // Back to an article whose sheet is too small for the view: the view starts over at A2.
    s->F1Book1->SetActiveCell(9, 2);
    // Row 9 is active in the sheet of 10 rows and does not exist in the one of 4 rows, which is
    // what sends the view back to its start.
    s->Command2[0]->click();
    Wait(300);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("EDITION ARTICLE : Calcule"));
    EXPECT_EQ(Book(*s).Row(), 2);
    EXPECT_EQ(Book(*s).Col(), 1);
}

TEST_F(WorkSheetTest, StoredCountsBelowTheSmallestSheetAreRaisedAtTheLoadAndTheRecording) {
    const QString base = MakeAttachmentBase();
    // Counts of 1 and 4 are both under the smallest sheet of 2 rows and 6 columns, so both have to
    // be raised.
    AddArticle(base, With(Keys(QStringLiteral("Petit")),
                          {{QStringLiteral("SpreadSheet"), PricingSheet()}, {QStringLiteral("NbRow"), 1},
                           {QStringLiteral("NbCol"), 4}}));
    path = base;
    w = OpenOnArticle(QStringLiteral("Annexes.zxb"), QStringLiteral("Petit"), true);
    ASSERT_NE(w, nullptr);
    Press(*w, "ID_Calcul");
    WorkSheet* s = Sheet();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Book(*s).MaxRow(), 2);
    EXPECT_EQ(Book(*s).MaxCol(), 6);
    // A change is made so that there is something to record: the base then passes from 1 and 4 to
    // 2 and 6.
    TypeInto(*s, 2, 5, QStringLiteral("1"));
    LeaveForTheGrid();
    EXPECT_EQ(Stored(path, QStringLiteral("Petit"), QStringLiteral("NbRow")).toInt(), 2);
    EXPECT_EQ(Stored(path, QStringLiteral("Petit"), QStringLiteral("NbCol")).toInt(), 6);
}

TEST_F(WorkSheetTest, InsertionAndDeletionKeepOffTheBlockOfResultsAndFollowTheSelection) {
    WorkSheet* s = OpenSheet(QStringLiteral("Calcule"), true);
    ASSERT_NE(s, nullptr) << ScriptLog();
    using WorkSheetRules::Block;
    // One selection, the operation asked for, and the kind of block expected. A range is given as
    // first row, first column, last row, last column.
    struct Case {
        sheet::Range selection;
        bool insertion;
        Block block;
    };
    // On a sheet of 4 rows and 8 columns.
    const Case cases[] = {{{2, 2, 5, 4}, true, Block::Refused},  {{1, 4, 4, 5}, true, Block::Columns},
                          {{1, 4, 3, 5}, false, Block::Cells},   {{3, 1, 3, 8}, true, Block::Rows},
                          {{3, 2, 4, 3}, true, Block::Cells},    {{1, 1, 4, 8}, true, Block::Refused},
                          {{3, 1, 10, 8}, true, Block::WholeSheet}, {{3, 1, 10, 8}, false, Block::Columns}};
    // The results take A1:C2, so B2:D5 and the whole sheet are refused. D1:E4 covers the 4 rows
    // and moves columns, while D1:E3 covers only 3 of them and moves cells. A3:H3 covers the 8
    // columns and moves rows; B3:C4 covers neither and moves cells. A3:H10 runs past row 4: an
    // insertion then takes the whole sheet, and a deletion takes columns.
    for (const Case& c : cases)
        EXPECT_EQ(WorkSheetRules::BlockOf(c.selection, 4, 8, c.insertion), c.block)
            << c.selection.row1 << "," << c.selection.col1 << " " << c.insertion;

    // The corners are given bottom right first. The range is still B2:D5, the first refused case
    // above, so the order of the corners must not matter.
    s->F1Book1->SetSelection(5, 4, 2, 2);
    TestScript::Answers({ui::vbOK, ui::vbOK});
    Entry(*s, "mnuInsert")->trigger();
    Entry(*s, "mnuDelete")->trigger();
    EXPECT_EQ(TestScript::MessageTexts(),
              (QStringList{QStringLiteral("Il est impossible d'insèrer dans\r\ncette zone."),
                           QStringLiteral("Il est impossible de détruire\r\ncette zone.")}));
    EXPECT_EQ(TestScript::Messages().front().icon, ui::vbExclamation);

    // D1:E3 is accepted: the cells shift right, and back.
    Book(*s).SetNumberRC(1, 4, 11);
    s->F1Book1->SetSelection(1, 4, 3, 5);
    Entry(*s, "mnuInsert")->trigger();
    // The selection is two columns wide, so the 11 of column 4 moves to column 6; the deletion of
    // the same range brings it back.
    EXPECT_EQ(Book(*s).NumberRC(1, 6), 11.0);
    Entry(*s, "mnuDelete")->trigger();
    EXPECT_EQ(Book(*s).NumberRC(1, 4), 11.0);
    // Whole rows below the block.
    Book(*s).SetNumberRC(3, 2, 3);
    s->F1Book1->SetSelection(3, 1, 3, 8);
    Entry(*s, "mnuInsert")->trigger();
    // One row inserted at row 3 pushes the value from row 3 to row 4, in the same column.
    EXPECT_EQ(Book(*s).NumberRC(4, 2), 3.0);
    // Still the two refusals from the start of the test: the accepted operations showed no
    // message.
    EXPECT_EQ(TestScript::Messages().size(), 2u) << ScriptLog();
}

TEST_F(WorkSheetTest, LockedCellsRefuseClearingCuttingPastingAndANameWithTheirMessages) {
    WorkSheet* s = OpenSheet(QStringLiteral("Calcule"), false);
    ASSERT_NE(s, nullptr) << ScriptLog();
    // Put into the book directly, so that the list of names has at least one entry to choose from.
    Book(*s).DefinedNames().SetDefinedName(QStringLiteral("Taux"), QStringLiteral("0.2"));
    s->F1Book1->SetSelection(3, 1, 3, 2);
    // A copy is allowed on locked cells and comes first, so that the paste has something to bring
    // and is refused for the lock alone.
    s->C_Copy();
    // One answer each for the clearing, the cutting and the pasting. The fourth message appears
    // from within the form, so its answer is queued there.
    TestScript::Answers({ui::vbOK, ui::vbOK, ui::vbOK});
    s->C_Clear();
    s->C_Cut();
    s->C_Paste();
    // The handler is set before PasteNameMenu is called, since it acts on the form while that call
    // is still running.
    TestScript::AnswerFormAs<PasteName>([](PasteName& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Coller un nom"));
        f.List1->setCurrentRow(f.List1->count() - 1);
        TestScript::Answer(ui::vbOK);
        f.Command1->click();
    });
    s->PasteNameMenu();
    EXPECT_EQ(TestScript::MessageTexts(),
              (QStringList{QStringLiteral("Il est impossible d'effacer des\r\ncellules verrouillées."),
                           QStringLiteral("Vous ne pouvez couper les données\r\nde cellules verrouillées."),
                           QStringLiteral("Vous ne pouvez coller des données\r\ndans des cellules verrouillées."),
                           QStringLiteral("Vous ne pouvez coller un nom dans des cellules verrouillées.")}));
    // The refused name must not stay behind in the variable shared between the dialogs.
    EXPECT_TRUE(DialogText9.isEmpty());
    EXPECT_EQ(Book(*s).NumberRC(3, 1), 0.0);
}

TEST_F(WorkSheetTest, TheSwatchesColourTheSelectedCellsOrTheSelectedObjects) {
    WorkSheet* s = OpenSheet(QStringLiteral("Calcule"), true);
    ASSERT_NE(s, nullptr) << ScriptLog();
    sheet::Workbook& book = Book(*s);
    s->F1Book1->SetSelection(3, 1, 4, 2);
    s->lblTextColor->click();
    s->lblFillColor->click();
    // These are the entries for the colour indexes 3 and 15, which the window has as its current
    // text and fill colours when it opens.
    const int32_t text = book.Formats().PaletteEntry(3), fill = book.Formats().PaletteEntry(15);
    for (int r = 3; r <= 4; ++r)
        for (int c = 1; c <= 2; ++c) {
            // The stored colour is resolved before it is compared, so that both sides are actual
            // colours of the palette.
            EXPECT_EQ(book.Formats().Resolve(book.Formats().FormatSRC(0, r, c).font.color), text);
            EXPECT_EQ(book.Formats().FormatSRC(0, r, c).fill.pattern, 1);
            EXPECT_EQ(book.Formats().Resolve(book.Formats().FormatSRC(0, r, c).fill.foreground), fill);
        }
    // Row 5 is just below the selection A3:B4 and must have received no fill.
    EXPECT_EQ(book.Formats().FormatSRC(0, 5, 1).fill.pattern, 0);
    EXPECT_EQ(book.Row(), 3) << "the selection stays";
    EXPECT_EQ(s->TextOrFillColorFlag, 0);

    sheet::DrawingObject line, box;
    line.type = sheet::ObjectType::Line;
    box.type = sheet::ObjectType::Rectangle;
    const int lineId = book.Objects().AddObject(line), boxId = book.Objects().AddObject(box);
    book.Objects().SelectObject(lineId);
    // The second argument adds the rectangle to the selection; the line has to stay selected for
    // both to be coloured by one call.
    book.Objects().SelectObject(boxId, true);
    s->SetObjectColor(7);
    // One colour goes to a different part of each object: the outline of the line and the inside
    // of the rectangle. The line's own fill keeps its -1.
    EXPECT_EQ(book.Objects().Object(lineId).lineColor, book.Formats().PaletteEntry(7));
    EXPECT_EQ(book.Objects().Object(boxId).fillColor, book.Formats().PaletteEntry(7));
    EXPECT_EQ(book.Objects().Object(lineId).fillColor, -1);
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

TEST_F(WorkSheetTest, TheFormatBarFollowsTheActiveCellAndAppliesToTheSelection) {
    WorkSheet* s = OpenSheet(QStringLiteral("Calcule"), true);
    ASSERT_NE(s, nullptr) << ScriptLog();
    sheet::Workbook& book = Book(*s);
    s->F1Book1->SetSelection(3, 2, 3, 2);
    s->imgFace[0]->click();
    EXPECT_TRUE(book.Formats().GetFont().bold);
    // A button is two widgets, one raised and one pressed, of which one is hidden. The checks use
    // isHidden because it tells the widget's own state, even when a parent is not on screen.
    EXPECT_TRUE(s->imgFace[0]->isHidden());
    EXPECT_FALSE(s->imgFaceDown[0]->isHidden());
    s->imgAlign[2]->click();
    EXPECT_EQ(book.Formats().GetAlignment().horizontal, 4);
    EXPECT_TRUE(s->imgAlign[2]->isHidden());
    EXPECT_FALSE(s->imgAlign[0]->isHidden());
    s->imgFormatPercent->click();
    EXPECT_EQ(book.Formats().NumberFormat(), sheet::PercentFormatCode());
    const int arial = s->cboFont->findText(QStringLiteral("DejaVu Sans"));
    // findText gives -1 when the font is not installed, and this step is then left out instead of
    // failing on that machine.
    if (arial >= 0) {
        s->cboFont->setCurrentIndex(arial);
        // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is emitted by hand.
        emit s->cboFont->activated(arial);
        EXPECT_EQ(book.Formats().GetFont().name, QStringLiteral("DejaVu Sans"));
    }
    s->cboSize->setEditText(QStringLiteral("13,6"));
    emit s->cboSize->lineEdit()->returnPressed();
    // The size is typed with a decimal comma and rounded to whole points, 13,6 becoming 14. The
    // book keeps it in twentieths of a point, hence 14 * 20 = 280.
    EXPECT_EQ(book.Formats().GetFont().size20, 14 * 20);
    EXPECT_TRUE(s->ChangeFlag());

    // Another cell: the bar shows its state, raised.
    Activate(s);
    s->F1Book1->setFocus();
    s->F1Book1->SetActiveCell(4, 4);
    // From row 4 the key leads to row 3 of column 4, a cell without the formats given to column 2,
    // so the bar must show its buttons raised.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(book.Row(), 3);
    EXPECT_FALSE(s->imgFace[0]->isHidden());
    EXPECT_FALSE(s->imgAlign[2]->isHidden());
    s->F1Book1->SetActiveCell(3, 2);
    EXPECT_TRUE(s->imgFace[0]->isHidden());
    // The pressed widget takes the click this time and removes the bold.
    s->imgFaceDown[0]->click();
    EXPECT_FALSE(book.Formats().GetFont().bold);
    EXPECT_FALSE(s->imgFace[0]->isHidden());
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

TEST_F(WorkSheetTest, TheSizeDialogsAnswerIsHeldWithinItsLimits) {
    const struct {
        const char* rows;
        const char* cols;
        Counts counts;
    } cases[] = {{"0", "999", {2, 255}}, {"1", "1", {2, 3}}, {"999", "", {999, 3}}, {"", "7", {2, 7}},
                 {"2000", "300", {1000, 255}}};
    // Rows are held between 2 and 1000 and columns between 3 and 255, and an empty box gives the
    // smallest value: an empty row count with 7 columns gives 2 by 7, and 2000 by 300 gives 1000
    // by 255. The smallest width is 3 here, not the 6 used for stored counts.
    for (const auto& c : cases)
        EXPECT_EQ(WorkSheetRules::FromSizeDialog(QString::fromLatin1(c.rows), QString::fromLatin1(c.cols)),
                  c.counts)
            << c.rows << " x " << c.cols;

    WorkSheet* s = OpenSheet(QStringLiteral("Calcule"), true);
    ASSERT_NE(s, nullptr) << ScriptLog();
    // The dialog hands its answer back through shared variables. A known value is put in one of
    // them, to check afterwards that the caller restores it.
    DialogText3 = QStringLiteral("keep");
    TestScript::AnswerFormAs<SheetSize>([](SheetSize& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Dimensions du tableau"));
        EXPECT_EQ(f.Text1->text(), QStringLiteral("4"));
        EXPECT_EQ(f.Text2->text(), QStringLiteral("8"));
        f.Text1->setFocus();
        f.Text1->selectAll();
        // The letter is refused and the two digits stay, giving 12. The refusal sounds the one
        // beep counted at the end.
        QTest::keyClicks(f.Text1, QStringLiteral("1a2"));
        EXPECT_EQ(f.Text1->text(), QStringLiteral("12"));
        f.Text2->clear();
        f.Command1->click();
        EXPECT_EQ(DialogText3, QStringLiteral("VALID"));
        EXPECT_EQ(DialogText5, QString());
    });
    s->SSCommand1->click();
    EXPECT_EQ(Book(*s).MaxRow(), 12);
    // The columns box was left empty, so the answer falls to the smallest width of 3.
    EXPECT_EQ(Book(*s).MaxCol(), 3);
    EXPECT_EQ(DialogText3, QStringLiteral("keep"));
    EXPECT_EQ(DialogNumber10, 0);
    int beeps = 0;
    for (const ui::DialogRecord& r : TestScript::Log())
        beeps += r.kind == ui::DialogKind::Beep ? 1 : 0;
    EXPECT_EQ(beeps, 1);

    // Both boxes empty: the message, and the dialog stays until cancelled.
    TestScript::ClearLog();
    TestScript::AnswerFormAs<SheetSize>([](SheetSize& f) {
        f.Text1->clear();
        f.Text2->clear();
        TestScript::Answer(ui::vbOK);
        f.Command1->click();
        EXPECT_TRUE(f.isVisible());
        // The form must be closed by the handler, as the refused answer leaves it open and the
        // click on SSCommand1 would not return.
        f.Command2->click();
    });
    s->SSCommand1->click();
    EXPECT_TRUE(MessageShown(QStringLiteral("Il est nécessaire d'entrer au minimum l'un des champs")));
    EXPECT_EQ(Book(*s).MaxRow(), 12);
}

TEST_F(WorkSheetTest, OutsideFilesAreOpenedSavedAndSavedAsOrTheirFailureTold) {
    WorkSheet* s = OpenSheet(QStringLiteral("Calcule"), true);
    ASSERT_NE(s, nullptr) << ScriptLog();
    sheet::Workbook outside;
    // Only column 8 is filled, over rows 1 to 9, so the file has no headings and its extent is 9
    // by 8.
    for (int r = 1; r <= 9; ++r)
        outside.SetNumberRC(r, 8, r);
    const QString file = TempFolder + QStringLiteral("Dehors.vts");
    outside.Write(file);
    s->OpenExternalFile(file);
    EXPECT_EQ(s->ExternalFile(), file);
    // The outside file has nothing in A1: the heading is put in by the loading.
    EXPECT_EQ(Book(*s).TextRC(1, 1), QStringLiteral("Px unitaire"));
    // The row count comes from the file, 9, and no longer from the article, which had 4.
    EXPECT_EQ(Book(*s).MaxRow(), 9);
    EXPECT_EQ(Book(*s).MaxCol(), 8);
    EXPECT_TRUE(Book(*s).DefinedNames().HasName(QStringLiteral("ART_PrixUnit")));
    Book(*s).SetNumberRC(5, 5, 55);
    // Saving asks for no path and writes to the file opened last, which is then read back in a
    // separate book.
    Entry(*s, "mnuSave")->trigger();
    sheet::Workbook back;
    back.Read(file);
    EXPECT_EQ(back.NumberRC(5, 5), 55.0);

    const QString other = TempFolder + QStringLiteral("Autre.vts");
    TestScript::AnswerPaths({other});
    Entry(*s, "mnuSaveAs")->trigger();
    EXPECT_TRUE(fs::FileExists(other));
    // After a save under another name, that file becomes the one later saves go to.
    EXPECT_EQ(s->ExternalFile(), other);
    // The content read becomes the article's at the next recording.
    LeaveForTheGrid();
    EXPECT_EQ(StoredSheet(QStringLiteral("Calcule"))->NumberRC(5, 5), 55.0);

    TestScript::Answer(ui::vbOK);
    s->OpenExternalFile(TempFolder + QStringLiteral("Absent.vts"));
    EXPECT_TRUE(MessageShown(QStringLiteral("Impossible de charger ") + TempFolder + QStringLiteral("Absent.vts")));
    // A cancelled choice is no failure.
    TestScript::ClearLog();
    TestScript::AnswerCancel();
    Entry(*s, "mnuOpen")->trigger();
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    // A file that cannot be written.
    fs::MkDir(TempFolder + QStringLiteral("Dossier.vts"));
    // The writing fails because a folder already has the chosen name, which makes the failure
    // independent of the rights on files.
    TestScript::AnswerPaths({TempFolder + QStringLiteral("Dossier.vts")});
    TestScript::Answer(ui::vbOK);
    Entry(*s, "mnuSaveAs")->trigger();
    EXPECT_TRUE(MessageShown(QStringLiteral("Impossible d'enregistrer ") + TempFolder + QStringLiteral("Dossier.vts")))
        << ScriptLog();
}

TEST_F(WorkSheetTest, TheSheetIsCarriedIntoTheChosenArticlesOrTheirsDestroyedInOneGo) {
    WorkSheet* s = OpenSheet(QStringLiteral("Calcule"), true);
    ASSERT_NE(s, nullptr) << ScriptLog();
    TypeInto(*s, 3, 3, QStringLiteral("77"));
    // The articles chosen in the window's selection.
    GoTo(*w, QStringLiteral("Nu"));
    w->Selection().ToggleCurrentRow();
    GoTo(*w, QStringLiteral("Texte"));
    w->Selection().ToggleCurrentRow();
    // The window returns to the article whose sheet is to be carried, since the marks were set by
    // moving through the others.
    GoTo(*w, QStringLiteral("Calcule"));
    TestScript::ClearLog();
    QStringList listed;
    TestScript::AnswerFormAs<ModifAuto>([&listed](ModifAuto& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Reporter calcul étendu sur les articles..."));
        // The list is copied while the form is alive and compared after it has closed.
        for (int i = 0; i < f.List1->count(); ++i)
            listed << f.List1->item(i)->text();
        TestScript::Answer(ui::vbYes);
        f.Command1->click();
    });
    Entry(*s, "mnuCarry")->trigger();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Nu"), QStringLiteral("Texte")}));
    EXPECT_TRUE(MessageShown(QStringLiteral("ATTENTION : Les éventuels calculs étendus présents dans les articles "
                                            "ciblés par la requête vont être remplacés.\r\nEtes-vous sûr de vouloir "
                                            "continuer ?")));
    for (const char* d : {"Nu", "Texte", "Calcule"})
        EXPECT_EQ(StoredSheet(QString::fromLatin1(d))->NumberRC(3, 3), 77.0) << d;
    // The counts are carried together with the sheet; without them the copy would not be shown at
    // its size of 4 by 8.
    EXPECT_EQ(Stored(path, QStringLiteral("Nu"), QStringLiteral("NbRow")).toInt(), 4);
    EXPECT_EQ(Stored(path, QStringLiteral("Nu"), QStringLiteral("NbCol")).toInt(), 8);
    // Writing into the other articles moves neither the window nor the grid off the current one.
    EXPECT_EQ(s->ShownBookmark(), w->ListArtArticleRecordset->Bookmark());

    TestScript::AnswerFormAs<ModifAuto>([](ModifAuto& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Détruire calcul étendu sur les articles..."));
        TestScript::Answer(ui::vbYes);
        f.Command1->click();
    });
    Entry(*s, "mnuDestroyOthers")->trigger();
    for (const char* d : {"Nu", "Texte"}) {
        EXPECT_TRUE(Stored(path, QString::fromLatin1(d), QStringLiteral("SpreadSheet")).toByteArray().isEmpty()) << d;
        EXPECT_EQ(Stored(path, QString::fromLatin1(d), QStringLiteral("NbRow")).toInt(), 0) << d;
    }
    // The destruction is for the marked articles; the current one, which is not marked, keeps its
    // sheet.
    EXPECT_FALSE(Stored(path, QStringLiteral("Calcule"), QStringLiteral("SpreadSheet")).toByteArray().isEmpty());
    EXPECT_EQ(DialogNumber9, 0);
}

TEST_F(WorkSheetTest, ASheetThatCannotBeTrustedIsToldAndLeftInTheBaseAsItIs) {
    const QString base = MakeAttachmentBase();
    sheet::Workbook huge;
    // One row more than the 1000 which the size dialog allows.
    huge.SetNumberRC(1001, 1, 1);
    const QByteArray tooLong = huge.ToBytes();
    sheet::Workbook crowded;
    crowded.SetNumSheets(17);
    const QByteArray crowdedBytes = crowded.ToBytes();
    // The first 40 bytes of a good sheet, so the content begins correctly and then stops short.
    const QByteArray cut = PricingSheet().left(40);
    AddArticle(base, With(Keys(QStringLiteral("Tronque")), {{QStringLiteral("SpreadSheet"), cut}}));
    AddArticle(base, With(Keys(QStringLiteral("Trop long")), {{QStringLiteral("SpreadSheet"), tooLong}}));
    AddArticle(base, With(Keys(QStringLiteral("Feuilles")), {{QStringLiteral("SpreadSheet"), crowdedBytes}}));
    path = base;
    // The window opens on an article without a sheet, so that the unreadable ones are met by
    // moving to them.
    w = OpenOnArticle(QStringLiteral("Annexes.zxb"), QStringLiteral("Nu"), true);
    ASSERT_NE(w, nullptr);
    Press(*w, "ID_Calcul");
    ASSERT_NE(Sheet(), nullptr);
    for (const char* d : {"Tronque", "Trop long", "Feuilles"}) {
        SCOPED_TRACE(d);
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        GoTo(*w, QString::fromLatin1(d));
        Wait(300);
        EXPECT_TRUE(MessageShown(QStringLiteral("Calcul de l'article illisible."))) << ScriptLog();
        EXPECT_FALSE(Sheet()->SheetPresent());
        EXPECT_TRUE(Sheet()->Label1->isVisible());
        // The follow-up shows its error for the sheet.
        EXPECT_EQ(Text(w->ShowTotal[0]), QStringLiteral("Erreur !"));
        // Losing the focus is the moment of recording, so it is provoked for each article: the
        // comparisons below then show that the stored bytes were not replaced.
        LeaveForTheGrid();
    }
    EXPECT_EQ(Stored(path, QStringLiteral("Tronque"), QStringLiteral("SpreadSheet")).toByteArray(), cut);
    EXPECT_EQ(Stored(path, QStringLiteral("Trop long"), QStringLiteral("SpreadSheet")).toByteArray(), tooLong);
    EXPECT_EQ(Stored(path, QStringLiteral("Feuilles"), QStringLiteral("SpreadSheet")).toByteArray(), crowdedBytes);
}

TEST_F(WorkSheetTest, AFailedRecordingIsToldAndTheUsersSheetStaysInTheWindow) {
    WorkSheet* s = OpenSheet(QStringLiteral("Calcule"), true);
    ASSERT_NE(s, nullptr) << ScriptLog();
    TypeInto(*s, 3, 2, QStringLiteral("5"));
    // Another user's write holds the base meanwhile.
    auto other = db::Engine::Instance().CreateWorkspace(QStringLiteral("other"));
    auto d = other->OpenDatabase(path);
    // The update stays uncommitted in a workspace of its own while the window tries to record. It
    // touches another article, so it is the hold on the base that makes the recording fail, not a
    // clash over the same record.
    other->BeginTrans();
    d->Execute(QStringLiteral("UPDATE Articles SET Unit = 'l' WHERE Description = 'Nu'"));
    TestScript::Answer(ui::vbOK);
    LeaveForTheGrid();
    // Ended before the checks, which read the base again; the rollback also undoes the change of
    // unit.
    other->Rollback();
    d->Close();
    other->Close();
    EXPECT_TRUE(MessageShownStartingWith(
        QStringLiteral("Impossible d'écrire dans la base. Assurez vous que vous disposez bien des droits nécessaires !\r\r")))
        << ScriptLog();
    EXPECT_EQ(StoredSheet(QStringLiteral("Calcule"))->NumberRC(3, 2), 0.0);
    EXPECT_EQ(Stored(path, QStringLiteral("Calcule"), QStringLiteral("NbRow")).toInt(), 4);
    // The 5 remains in the window and the flag stays set, so the sheet still counts as not
    // recorded and the entry is not lost.
    EXPECT_EQ(Book(*s).NumberRC(3, 2), 5.0);
    EXPECT_TRUE(s->ChangeFlag());
}

TEST_F(WorkSheetTest, ClosingTheWindowRecordsItsSheetAndItsLayoutFollowsItsSize) {
    WorkSheet* s = OpenSheet(QStringLiteral("Calcule"), true);
    ASSERT_NE(s, nullptr) << ScriptLog();
    TypeInto(*s, 4, 4, QStringLiteral("8"));
    // Closed by its tool while it has the focus.
    Press(*w, "ID_Calcul");
    EXPECT_EQ(Sheet(), nullptr);
    // The focus never went back to the grid by LeaveForTheGrid here: closing the window has to
    // record the entry by itself.
    EXPECT_EQ(StoredSheet(QStringLiteral("Calcule"))->NumberRC(4, 4), 8.0);
    EXPECT_EQ(ToolOf(*w, QStringLiteral("ID_Calcul")).State(), 0);
    EXPECT_FALSE(ArticleSheetWindowOpen);

    using WorkSheetRules::Arrange;
    const QSize bar(3000, 360), label(1500, 200);
    // In edit mode 3000 by 1000 is raised to 4000 by 1700. The sheet starts at 420, below the top
    // bar, and has a height of 1700 - 1505 = 195. The buttons go to 425, 625 and the label to
    // 1250, 600.
    const WorkSheetRules::Layout small = Arrange(QSize(3000, 1000), true, true, bar, label);
    EXPECT_EQ(small.window, QSize(4000, 1700));
    EXPECT_EQ(small.sheet, QRect(0, 420, 3900, 1700 - 1505));
    EXPECT_EQ(small.bar, QPoint((4000 - 3000) / 2 - 75, 1700 - 1075));
    EXPECT_EQ(small.label, QPoint((4000 - 1500) / 2, 850 - 100 - 150));
    // In consultation the sheet starts at the top and takes 2795 - 410 = 2385 in height. The
    // smallest height is 600 in this mode, so 500 is raised to 600 further down.
    const WorkSheetRules::Layout shown = Arrange(QSize(8350, 2795), false, true, bar, label);
    EXPECT_EQ(shown.window, QSize(8350, 2795));
    EXPECT_EQ(shown.sheet, QRect(0, 0, 8250, 2795 - 410));
    EXPECT_EQ(Arrange(QSize(3000, 500), false, true, bar, label).window, QSize(4000, 600));
    // Minimised, the size is not held.
    EXPECT_EQ(Arrange(QSize(3000, 500), true, false, bar, label).window, QSize(3000, 500));
}

TEST_F(WorkSheetTest, TheTemplateIsMadeCellByCellAndLaidOutOnlyWhereItIsMissing) {
    sheet::Workbook book;
    DefSheetTemplate::Build(book);
    EXPECT_EQ(book.NumSheets(), 1);
    EXPECT_EQ(book.MaxRow(), 2);
    EXPECT_EQ(book.MaxCol(), 6);
    const QStringList labels{QStringLiteral("Px unitaire"), QStringLiteral("Remise (%)"), QStringLiteral("Tps unitaire")};
    // The discount is divided by 100 because its cell has a percent format: a discount of 20 gives
    // 0.2, shown as 20.00%.
    const QStringList results{QStringLiteral("ART_PrixUnit"), QStringLiteral("ART_Remise/100"), QStringLiteral("ART_TempsUnit")};
    for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(book.TextRC(1, c), labels[c - 1]);
        EXPECT_TRUE(book.Formats().FormatSRC(1, 1, c).font.bold);
        EXPECT_EQ(book.FormulaRC(2, c), results[c - 1]);
    }
    EXPECT_EQ(book.Formats().NumberFormatSRC(1, 2, 2), QStringLiteral("0.00%"));
    // A file of that name already in the folder is left as it is.
    const QString file = TempFolder + DefSheetTemplate::FileName();
    // The content is not even a sheet, which shows that the presence of the file is enough for it
    // to be kept.
    fs::WriteAllBytesAtomic(file, QByteArray("autre"));
    DefSheetTemplate::LayOut(TempFolder);
    EXPECT_EQ(fs::ReadAllBytes(file), QByteArray("autre"));
    fs::Kill(file);
    DefSheetTemplate::LayOut(TempFolder);
    sheet::Workbook laid;
    // With the file gone the template is written, and reading it back proves that it is a real
    // workbook with its formulas.
    EXPECT_EQ(laid.Read(file), sheet::FileType::Workbook);
    EXPECT_EQ(laid.FormulaRC(2, 1), QStringLiteral("ART_PrixUnit"));
}

} // namespace
