// View E's objects, colours, iterations, find and replace, and the table of its menus: every tool
// of the main window reaches its member, which acts as its menu says.
#include "tests/quotewin/environment/EnvironCommandsFixture.h"

#include "core/Globals.h"
#include "platform/sheet/DrawingObject.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/sheetcontrol/dialogs/FindReplaceDialog.h"
#include "platform/ui/sheetcontrol/objects/ObjectCommands.h"
#include "printing/Iterate.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

using testsupport::EnvironCommandsFixture;
using ui::TestScript;

// Drives view E's commands through tools or direct calls on Env().Commands(), then reads the
// outcome back from the workbook, the command journal and the flag behind Marked(). Dialogs and
// message boxes open inside the command under test, so their answers are handed to TestScript
// before the call that needs them. The journal, the message log and the flags build up over a
// test; they are cleared just before a step whose effect has to be told apart from earlier ones.
// Each test starts on the sheet kFree, chosen in SetUp after the base fixture is ready.
class EnvironMenusTest : public EnvironCommandsFixture {
protected:
    void SetUp() override {
        EnvironCommandsFixture::SetUp();
        OnSheet(kFree);
    }
    // Copies the journal into a QStringList, so that a test can compare, count or join it. The
    // result is a snapshot: calls made later do not show in it.
    QStringList Journal() const {
        QStringList calls;
        for (const QString& call : w_->CommandJournal())
            calls << call;
        return calls;
    }
    static QStringList Forms() { return testsupport::FormsShown(); }
};

TEST_F(EnvironMenusTest, ObjectsTakeTheirFramesWhateverTheSelectionAndComeSelected) {
    sheet::Workbook& book = Env1();
    // One cell, one row or one column feed no chart.
    for (const sheet::Range& r :
         {sheet::Range::Cell(3, 3), sheet::Range{3, 2, 3, 6}, sheet::Range{3, 2, 9, 2}}) {
        // The ranges are cell (3,3), row 3 over columns 2 to 6, and column 2 over rows 3 to 9. A
        // chart needs at least two rows and two columns, so each of them must end in the same
        // message.
        Select(r.row1, r.col1, r.row2, r.col2);
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        Click(QStringLiteral("ID_Chart"));
        EXPECT_EQ(TestScript::MessageTexts(),
                  QStringList{
                      QStringLiteral("Sélectionnez la zone de données qui doit alimenter le graphique avant "
                                     "d'appeler cette fonction SVP.")});
        EXPECT_EQ(Titles(), QStringList{QStringLiteral("Pas de données")});
        // The refusal has to come before the object is created, otherwise an empty chart would
        // stay on the sheet.
        EXPECT_EQ(book.Objects().ObjectCount(kFree), 0);
    }
    // The fields rows and cols are the distance between the frame's corners, not a number of cells
    // covered. The chart's selection runs from row 2 to row 40, yet its frame is expected to end
    // at row 2 + 15 = 17 and column 3 + 5 = 8: only the top left corner comes from the selection.
    struct Case {
        const char* tool;
        sheet::Range selection;
        sheet::ObjectType type;
        int rows, cols;
        const char* title;
        const char* first;
    } cases[] = {
        {"ID_Chart",
         {2, 3, 40, 9},
         sheet::ObjectType::Chart,
         15,
         5,
         "Edition du graphique",
         "Pour modifier votre graphique, double cliquez dessus et pressez ensuite le bouton droit de la "
         "souris.\r\r"
         "Pour le supprimer, sélectionnez le et cliquez sur la touche SUPPR."},
        {"ID_InsertCheckBox",
         {4, 2, 4, 2},
         sheet::ObjectType::CheckBox,
         5,
         5,
         "Edition de la case à cocher",
         "Cliquez à l'aide du bouton droit sur la boîte pour la paramétrer, pressez la touche SUPPR pour la "
         "supprimer.\r\rPour sélectionner une case à cocher, maintenez la touche CTRL enfoncée et cliquez "
         "dessus."},
        {"ID_InsertListBox",
         {6, 7, 30, 12},
         sheet::ObjectType::DropDown,
         5,
         5,
         "Edition de la case à cocher",
         "Cliquez à l'aide du bouton droit sur la liste déroulante pour la paramétrer, pressez la touche "
         "SUPPR pour "
         "la supprimer.\r\rPour sélectionner une liste déroulante, maintenez la touche CTRL enfoncée et "
         "cliquez "
         "dessus."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        // The corners are passed in reverse, bottom right first, as when the user drags upwards.
        // For the chart this is Select(40, 9, 2, 3), and the frame must still start at row 2,
        // column 3.
        Select(c.selection.row2, c.selection.col2, c.selection.row1, c.selection.col1);
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        ClearFlags();
        Click(QString::fromUtf8(c.tool));
        EXPECT_EQ(TestScript::MessageTexts(), QStringList{QString::fromUtf8(c.first)});
        EXPECT_EQ(TestScript::Messages()[0].icon, ui::vbInformation);
        EXPECT_EQ(Titles(), QStringList{QString::fromUtf8(c.title)});
        // The loop removes no object, so a count of 1 on the second and third rounds shows that
        // the new object takes the selection over from the previous one. The check is an ASSERT
        // because the next lines look up the selected object's id.
        ASSERT_EQ(book.Objects().SelectedObjectCount(kFree), 1);
        const sheet::DrawingObject& o =
            book.Objects().Object(book.Objects().SelectedObjectId(1, kFree), kFree);
        EXPECT_EQ(o.type, c.type);
        EXPECT_EQ(o.row1, c.selection.row1);
        EXPECT_EQ(o.col1, c.selection.col1);
        EXPECT_EQ(o.row2 - o.row1, c.rows);
        EXPECT_EQ(o.col2 - o.col1, c.cols);
        // The cells the program keeps stay closed to typing.
        EXPECT_TRUE(book.Protection().Protected(kFree));
        EXPECT_TRUE(Marked());
    }
}

TEST_F(EnvironMenusTest, TheColoursGoToCellsAndToEachKindOfObject) {
    sheet::Workbook& book = Env1();
    // The expected colours are read from the palette, entry 3 for the text and entry 15 for the
    // fill, so the test holds whatever colours those entries carry.
    const int32_t text = book.Formats().PaletteEntry(3), fill = book.Formats().PaletteEntry(15);
    Select(2, 2, 3, 3);
    // Only the cell (3,3) of the selection gets a pattern beforehand, so a single click on the
    // fill colour covers both the cell with a pattern and the cell without one.
    book.Formats().FormatRange(kFree, sheet::Range::Cell(3, 3),
                               [&](sheet::CellFormat& f) { f.fill.pattern = 4; });
    ClearFlags();
    Env().Commands().ElblFillColor_Click();
    // The flag tells which of the two colours was used last: 0 after the fill colour, 1 after the
    // text colour.
    EXPECT_EQ(Env().Commands().ETextOrFillColorFlag, 0);
    // A cell without a pattern turns solid; one with a pattern keeps it.
    EXPECT_EQ(book.Formats().PatternSRC(kFree, 2, 2).pattern, 1);
    // The stored colour goes through Resolve before it is compared, which brings it to the same
    // form as the value read from the palette.
    EXPECT_EQ(book.Formats().Resolve(book.Formats().PatternSRC(kFree, 2, 2).foreground), fill);
    EXPECT_EQ(book.Formats().PatternSRC(kFree, 3, 3).pattern, 4);
    EXPECT_EQ(book.Formats().Resolve(book.Formats().PatternSRC(kFree, 3, 3).foreground), fill);
    EXPECT_TRUE(Marked());
    Env().Commands().ElblTextColor_Click();
    EXPECT_EQ(Env().Commands().ETextOrFillColorFlag, 1);
    EXPECT_EQ(book.Formats().Resolve(book.Formats().FontSRC(kFree, 3, 2).color), text);
    // Colouring must leave the user's selection as it was and the repainting on; a view left with
    // repainting off would not show the new colours.
    EXPECT_EQ(book.Selections().Selection().front(), (sheet::Range{2, 2, 3, 3}));
    EXPECT_TRUE(book.RepaintOn());
    // Objects: a line's line, a shape's fill; a check box keeps its look.
    const int line = ui::AddObjectAt(book, sheet::ObjectType::Line, {1, 1, 3, 3});
    const int oval = ui::AddObjectAt(book, sheet::ObjectType::Oval, {5, 5, 8, 8});
    const int box = ui::AddObjectAt(book, sheet::ObjectType::CheckBox, {9, 9, 10, 10});
    // All three objects are selected before a single click, so each kind must pick its own
    // property, and the check box must be passed over without stopping the others.
    for (int id : {line, oval, box})
        book.Objects().SelectObject(id, true, kFree);
    // This has to be a copy. A reference would follow the object in the workbook, and the
    // comparison at the end would hold even if the click had changed it.
    const sheet::DrawingObject boxBefore = book.Objects().Object(box, kFree);
    Env().Commands().ElblFillColor_Click();
    EXPECT_EQ(book.Objects().Object(line, kFree).lineColor, fill);
    EXPECT_EQ(book.Objects().Object(oval, kFree).fillColor, fill);
    EXPECT_EQ(book.Objects().Object(box, kFree), boxBefore);
}

TEST_F(EnvironMenusTest, TheIterationsDialogSetsWhatTheWorkbookAccepts) {
    sheet::Workbook& book = Env1();
    // Known starting values, so that the dialog can be checked to open on the workbook's own
    // limit, 100.
    book.Calc().SetIteration(true, 100, 0.001);
    // The lambda runs only when the dialog opens during the click below. Command1 applies the two
    // texts, and Command2 leaves without applying them.
    TestScript::AnswerFormAs<Iterate>([](Iterate& d) {
        EXPECT_EQ(d.Text1->Text(), QStringLiteral("100"));
        d.Text1->SetText(QStringLiteral("250"));
        d.Text2->SetText(QStringLiteral("0.005"));
        d.Command1->Press();
    });
    Click(QStringLiteral("ID_Iteration"));
    EXPECT_TRUE(book.Calc().Iteration());
    EXPECT_EQ(book.Calc().MaxIterations(), 250);
    EXPECT_DOUBLE_EQ(book.Calc().MaxChange(), 0.005);
    // The 7 is typed and then abandoned through Command2, so the limit must remain the 250 set by
    // the round before.
    TestScript::AnswerFormAs<Iterate>([](Iterate& d) {
        d.Text1->SetText(QStringLiteral("7"));
        d.Command2->Press();
    });
    Click(QStringLiteral("ID_Iteration"));
    EXPECT_EQ(book.Calc().MaxIterations(), 250);
    TestScript::AnswerFormAs<Iterate>([](Iterate& d) {
        d.Text1->SetText(QStringLiteral("0"));
        d.Command1->Press();
    });
    // Pressing Command1 on the value 0 opens a message box on top of the dialog, so this round
    // needs two answers ready before the click: one for the form, one for the message.
    TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Iteration"));
    // The message log is not cleared in this test, so a single entry also shows that the accepted
    // and the cancelled rounds raised no message.
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{QStringLiteral("Valeurs hors limites !")});
    EXPECT_EQ(Titles(), QStringList{QStringLiteral("Erreur")});
    EXPECT_EQ(book.Calc().MaxIterations(), 250);
    // One entry for each round: the command is journalled whether its dialog is accepted,
    // cancelled or refused.
    EXPECT_EQ(Journal().count(QStringLiteral("DefineIterations()")), 3);
}

TEST_F(EnvironMenusTest, FindAndReplaceLeavesLockedCellsAndLockedRateSheetsAlone) {
    sheet::Workbook& book = Env1();
    // Four cells for one replacement: free text in B2, a formula in C2 that depends on it, the
    // same text in the locked cell B3, and again in a label of the labour sheet. Only B2 may be
    // rewritten.
    book.SetTextSRC(kFree, 2, 2, QStringLiteral("abc"));
    book.SetFormulaSRC(kFree, 2, 3, QStringLiteral("B2&\"!\""));
    book.Formats().FormatRange(kFree, sheet::Range::Cell(3, 2),
                               [](sheet::CellFormat& f) { f.locked = true; });
    book.SetTextSRC(kFree, 3, 2, QStringLiteral("abc"));
    book.SetTextSRC(kLabour, 6, 2, QStringLiteral("abc"));
    // The lock of the label is compared with its earlier state rather than with a fixed value: the
    // replacement may not leave it changed, whichever it was.
    const bool labelLocked = book.Formats().LockedSRC(kLabour, 6, 2);
    // With this flag set, the replacement has to pass over the labour sheet although its label
    // matches the text sought.
    w_->WFKindIsLocked = true;
    TestScript::AnswerForm(QStringLiteral("FindReplaceDialog"), [](QWidget& w) {
        // The cast relies on the form name given to AnswerForm, which selects the dialog this
        // lambda receives.
        auto& d = static_cast<ui::FindReplaceDialog&>(w);
        d.What->setText(QStringLiteral("abc"));
        d.ReplaceWith->setText(QStringLiteral("xyz"));
        d.Within->setCurrentIndex(1);
        d.DoReplaceAll();
        d.CloseButton->click();
    });
    Click(QStringLiteral("ID_FindReplace"));
    EXPECT_EQ(book.TextSRC(kFree, 2, 2), QStringLiteral("xyz"));
    // The formula itself does not contain "abc". Its result goes from "abc!" to "xyz!" because B2
    // changed and the cell was recalculated.
    EXPECT_EQ(book.TextSRC(kFree, 2, 3), QStringLiteral("xyz!"));
    EXPECT_EQ(book.TextSRC(kFree, 3, 2), QStringLiteral("abc"));
    EXPECT_EQ(book.TextSRC(kLabour, 6, 2), QStringLiteral("abc"));
    EXPECT_EQ(book.Formats().LockedSRC(kLabour, 6, 2), labelLocked);
    // Protection and automatic recalculation must both be on once the command ends, or later
    // typing could reach closed cells and formulas would go stale.
    EXPECT_TRUE(book.Protection().Protected(kFree));
    EXPECT_TRUE(book.Calc().AutoRecalc());
    EXPECT_TRUE(Marked());
}

TEST_F(EnvironMenusTest, EveryToolOfViewEReachesItsMember) {
    sheet::Workbook& book = Env1();
    // The dialogs are closed without any choice being made, so the rows that expect a mark expect
    // it even then.
    const auto close = [](QWidget& w) { w.close(); };
    // One row for each tool. A null call skips the journal check, while a null form is a real
    // expectation: no form may be shown.
    struct Case {
        const char* tool;
        const char* call; // the member's journal entry, or nullptr
        const char* form; // the component dialog shown, or nullptr
        bool marks;
    } cases[] = {
        {"ID_Police", nullptr, "FontDialog", true},
        {"ID_Alignement", nullptr, "AlignmentDialog", true},
        {"ID_Bordure", nullptr, "BorderDialog", true},
        {"ID_Remplissage", nullptr, "PatternDialog", true},
        {"ID_Formatnombre", nullptr, "NumberFormatDialog", true},
        {"ID_Largeurdecolonne", nullptr, "ColumnWidthDialog", true},
        {"ID_Hauteurenviron", nullptr, "RowHeightDialog", true},
        {"ID_Définirunnom...", "ENameMnu_Click()", "DefineNameDialog", true},
        {"ID_Miseenpage", nullptr, "PageSetupDialog", true},
        {"ID_Protectiondescellules...", "EProtectMnu_Click()", "ProtectionDialog", true},
        {"ID_Allerà...", "EGotoMnu_Click()", "GotoDialog", false},
        {"ID_Variablesd'environnement", "EMnuToolsItem_Click(5)", "GlobalEnvir", false},
        {"ID_Gestiondesdevis...", "EMnuToolsItem_Click(1)", "GestionForm", false},
        {"ID_Copy", "ECopyMnu_Click()", nullptr, false},
        {"ID_ButtonCopy", "ECopyMnu_Click()", nullptr, false},
        {"ID_Effacer", "EDeleteMnu_Click()", nullptr, true},
        {"ID_Collerunnom...", "EpasteNameMnu_Click()", "PasteName", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        // Each row starts from the same sheet and selection, with the flags, journal and log
        // emptied, so that it cannot pass on what an earlier tool left behind.
        OnSheet(kFree);
        Select(3, 3, 4, 4);
        ClearFlags();
        w_->State().CommandJournal.clear();
        TestScript::ClearLog();
        if (c.form)
            TestScript::AnswerForm(QString::fromUtf8(c.form), close);
        Dispatch(c.tool);
        if (c.call) {
            // Only the presence of the entry is required, since a tool may journal further calls
            // of its own. On failure the whole journal is printed.
            EXPECT_TRUE(Journal().contains(QString::fromUtf8(c.call))) << Journal().join(u' ').toStdString();
        }
        EXPECT_EQ(Forms(), c.form ? QStringList{QString::fromUtf8(c.form)} : QStringList{});
        // A false in the table means that the mark is not checked, not that it must be absent.
        if (c.marks) {
            EXPECT_TRUE(Marked());
        }
        EXPECT_TRUE(book.Protection().Protected(kFree));
    }
    // The page setup leaves the footer to the program; the print area and titles come from the
    // selection.
    EXPECT_EQ(book.Print().Page(kFree).footer, QStringLiteral("Ne pas utiliser - Affectation automatique"));
    Select(2, 1, 9, 4);
    Dispatch("ID_Zoned'impression");
    EXPECT_EQ(book.Print().Page(kFree).printArea, book.Selections().SelectionReference());
    // The selection covers rows 1 and 2 over their full width, the form that titles repeated at
    // the top of each page take.
    Select(1, 1, 2, sheet::kMaxCols);
    Env().Commands().EPrintTitleMnu_Click();
    EXPECT_EQ(book.Print().Page(kFree).printTitles, book.Selections().SelectionReference());
    TestScript::AnswerCancel();
    Dispatch("ID_Configurerl'imprimante");

    // The calculation, tools and parameters menus: the items that act, and those that do nothing.
    w_->State().CommandJournal.clear();
    // The three texts are filled first, so that finding them empty proves that the command reset
    // them.
    DialogText4 = DialogText5 = DialogText6 = QStringLiteral("x");
    Dispatch("ID_Modificationsautomatiques");
    EXPECT_TRUE(DialogText4.isEmpty() && DialogText5.isEmpty() && DialogText6.isEmpty());
    Env().Commands().EMnuCalcItem_Click(7);
    for (int item : {4, 5, 6, 7, 8}) {
        // Set again on each round, because items 4, 5, 6 and 8 bring it to 0. Item 7 must leave
        // the 3 in place.
        DialogNumber10 = 3;
        Env().Commands().EMnuVentilItem_Click(item);
        EXPECT_EQ(DialogNumber10, item == 7 ? 3 : 0) << item;
    }
    Env().Commands().EMnuToolsItem_Click(3);
    // The exact list also shows which items do nothing: calculation item 7, parameters item 7 and
    // tools item 3 leave their own entry and no other, while parameters items 4, 5, 6 and 8 go on
    // to MMnuVentilItem_Click.
    EXPECT_EQ(Journal(),
              (QStringList{"EMnuCalcItem_Click(11)", "ModifAutomatique()", "ModifAuto.Show()",
                           "EMnuCalcItem_Click(7)", "EMnuVentilItem_Click(4)", "MMnuVentilItem_Click(4)",
                           "GiveFocusTOActiveControl()", "EMnuVentilItem_Click(5)", "MMnuVentilItem_Click(5)",
                           "GiveFocusTOActiveControl()", "EMnuVentilItem_Click(6)", "MMnuVentilItem_Click(6)",
                           "GiveFocusTOActiveControl()", "EMnuVentilItem_Click(7)", "EMnuVentilItem_Click(8)",
                           "MMnuVentilItem_Click(8)", "LoadParam.Show()", "Form_Resize()",
                           "SetNeedEnvirRefresh(true)", "GiveFocusTOActiveControl()",
                           "EMnuToolsItem_Click(3)"}));
    // The management reset of a quotation without management data says so.
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    Dispatch("ID_Réinitialiserlagestion");
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Le devis courant ne comporte aucune donnée de gestion !")});
}

} // namespace
