// The cell commands of view E through the main window's tools: the zones the program maintains and
// the locks of the rate sheets, the clipboard with its paste-special dialog, the clear of the
// coefficients in pricing mode 1, the sort, and the insertions and deletions.
#include "tests/quotewin/environment/EnvironCommandsFixture.h"

#include "core/PasteSpecial.h"
#include "platform/sheet/DrawingObject.h"
#include "platform/ui/clipboard/Clipboard.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/sheetcontrol/CellClipboard.h"
#include "platform/ui/sheetcontrol/objects/ObjectCommands.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

using testsupport::EnvironCommandsFixture;
using Command = EnvironmentCommands::CellCommand;
using Verdict = EnvironmentCommands::CommandVerdict;
using ui::TestScript;

// An empty subclass gives these tests a suite name of their own; the window, the books and the
// helpers for choosing a sheet, selecting and clicking come from the fixture.
class EnvironCellCommandsTest : public EnvironCommandsFixture {};

// The refusal texts are shared by the verdict table and the tests that click the tools, so the
// text decided and the text displayed are held to the same string.
const QString kCutRefused = QStringLiteral("Impossible de couper directement dans cette colonne !");
const QString kPasteRefused = QStringLiteral("Impossible de coller directement dans cette colonne !");
const QString kProtectRefused =
    QStringLiteral("Il est impossible de modifier les protections des cellules selectionnées.");
const QString kLabourLocked =
    QStringLiteral("L'accès aux types de main d'oeuvre a été verrouillé sur ce devis !");

// Each row of the zones and each lock, as the one verdict every command asks gives it.
TEST(EnvironZonesTest, EveryZoneAndLockHasItsVerdict) {
    // The three flags are positional: labour, supply, currency. Swapping two of them would still
    // compile and would test the wrong sheet's lock.
    const EnvironmentCommands::RateLocks none{}, labour{true, false, false}, supply{false, true, false},
        currency{false, false, true};
    // Cell takes the row first and the column second, so C7 is (7, 3).
    const sheet::Range a1 = sheet::Range::Cell(1, 1), c7 = sheet::Range::Cell(7, 3);
    // Rows come in pairs around an edge. On sheet 2, {11, 8, 20, 9} is refused because it touches
    // the summary at row 11, column 8, while a selection starting at row 12 or at column 9 is
    // allowed.
    struct Case {
        const char* name;
        int sheet;
        sheet::Range selection;
        // The active column is passed apart from the selection; in this table it equals the
        // selection's first column. The mode matters too: C7 of sheet 2 may change its protection
        // in modes 0 and 1 but not in mode 2.
        int activeCol, mode;
        Command command;
        EnvironmentCommands::RateLocks locks;
        Verdict::Kind kind;
        // Empty for the verdicts that show no message: Allowed, Nothing and Beep.
        QString text;
    } cases[] = {
        {"sheet 2 summary insert",
         2,
         {3, 2, 5, 4},
         2,
         0,
         Command::Insert,
         none,
         Verdict::Refused,
         QStringLiteral("Il est impossible d'insèrer dans\rcette zone.")},
        {"sheet 2 summary delete",
         2,
         {11, 8, 20, 9},
         8,
         0,
         Command::Delete,
         none,
         Verdict::Refused,
         QStringLiteral("Il est impossible de détruire\rcette zone.")},
        {"sheet 2 below the summary", 2, {12, 1, 12, 1}, 1, 0, Command::Insert, none, Verdict::Allowed, {}},
        {"sheet 2 right of the summary", 2, {1, 9, 1, 9}, 9, 0, Command::Delete, none, Verdict::Allowed, {}},
        {"sheet 2 protection above row 6",
         2,
         {3, 1, 5, 1},
         1,
         2,
         Command::Protect,
         none,
         Verdict::Allowed,
         {}},
        {"sheet 2 protection in the summary",
         2,
         {4, 1, 8, 2},
         1,
         0,
         Command::Protect,
         none,
         Verdict::Refused,
         kProtectRefused},
        {"sheet 2 C7 mode 0", 2, c7, 3, 0, Command::Protect, none, Verdict::Allowed, {}},
        {"sheet 2 C7 mode 1", 2, c7, 3, 1, Command::Protect, none, Verdict::Allowed, {}},
        {"sheet 2 C7 mode 2", 2, c7, 3, 2, Command::Protect, none, Verdict::Refused, kProtectRefused},
        {"sheet 3 paste in K",
         3,
         {5, 11, 5, 11},
         11,
         1,
         Command::Paste,
         none,
         Verdict::Refused,
         kPasteRefused},
        {"sheet 3 paste in I", 3, {5, 9, 8, 9}, 9, 1, Command::Paste, none, Verdict::Allowed, {}},
        {"sheet 3 cut in J", 3, {5, 10, 5, 10}, 10, 1, Command::Cut, none, Verdict::Allowed, {}},
        {"sheet 3 cut in B", 3, {5, 2, 5, 2}, 2, 1, Command::Cut, none, Verdict::Refused, kCutRefused},
        {"sheet 4 paste in H", 4, {5, 8, 5, 8}, 8, 2, Command::Paste, none, Verdict::Allowed, {}},
        {"sheet 4 cut in I", 4, {5, 9, 5, 9}, 9, 2, Command::Cut, none, Verdict::Refused, kCutRefused},
        {"sheet 3 protection in I", 3, {4, 9, 103, 9}, 9, 0, Command::Protect, none, Verdict::Allowed, {}},
        {"sheet 3 protection over I and J",
         3,
         {4, 9, 10, 10},
         9,
         0,
         Command::Protect,
         none,
         Verdict::Refused,
         kProtectRefused},
        {"sheet 3 protection below row 103",
         3,
         {100, 9, 104, 9},
         9,
         0,
         Command::Protect,
         none,
         Verdict::Refused,
         kProtectRefused},
        {"sheet 4 protection in G", 4, {4, 7, 50, 7}, 7, 0, Command::Protect, none, Verdict::Allowed, {}},
        {"sheet 4 protection in H",
         4,
         {4, 8, 50, 8},
         8,
         0,
         Command::Protect,
         none,
         Verdict::Refused,
         kProtectRefused},
        {"sheet 8 insert", 8, a1, 1, 0, Command::Insert, none, Verdict::Refused,
         QStringLiteral("Il est impossible d'insèrer dans\rcette feuille.")},
        {"sheet 19 delete", 19, a1, 1, 0, Command::Delete, none, Verdict::Refused,
         QStringLiteral("Il est impossible de détruire\rcette feuille.")},
        {"sheet 5 protection", 5, a1, 1, 0, Command::Protect, none, Verdict::Refused, kProtectRefused},
        {"sheet 5 paste", 5, a1, 1, 0, Command::Paste, none, Verdict::Nothing, {}},
        {"sheet 4 paste a name", 4, a1, 1, 0, Command::PasteName, none, Verdict::Beep, {}},
        {"sheet 2 paste a name", 2, a1, 1, 0, Command::PasteName, none, Verdict::Allowed, {}},
        {"sheet 1 anything", 1, a1, 1, 2, Command::Delete, none, Verdict::Allowed, {}},
        {"sheet 37 protection", 37, a1, 1, 2, Command::Protect, none, Verdict::Allowed, {}},
        {"sheet 20 paste", 20, a1, 1, 1, Command::Paste, none, Verdict::Allowed, {}},
        // The locks refuse every change of their sheet, and only of their sheet; a copy changes none.
        {"labour locked, paste in I",
         3,
         {5, 9, 5, 9},
         9,
         1,
         Command::Paste,
         labour,
         Verdict::Refused,
         kLabourLocked},
        {"labour locked, clear", 3, a1, 1, 1, Command::Clear, labour, Verdict::Refused, kLabourLocked},
        {"labour locked, copy", 3, a1, 1, 1, Command::Copy, labour, Verdict::Allowed, {}},
        {"supply locked, sort", 4, a1, 1, 1, Command::Sort, supply, Verdict::Refused,
         QStringLiteral("L'accès aux types de fournitures a été verrouillé sur ce devis !")},
        {"currency locked, cut", 8, a1, 1, 0, Command::Cut, currency, Verdict::Refused,
         QStringLiteral("L'accès à la définition des monnaies a été verrouillé sur ce devis !")},
        {"currency locked, sheet 3", 3, {5, 9, 5, 9}, 9, 1, Command::Paste, currency, Verdict::Allowed, {}},
    };
    for (const Case& c : cases) {
        // The verdict is a static function of its arguments, so the table runs without a window or
        // a workbook.
        const Verdict v = EnvironmentCommands::CellCommandVerdict(c.sheet, c.selection, c.activeCol, c.mode,
                                                               c.command, c.locks);
        EXPECT_EQ(v.kind, c.kind) << c.name;
        EXPECT_EQ(v.text, c.text) << c.name;
        // Icon and title are compared for refusals alone, and are derived from the row's expected
        // text and command instead of being spelled out in each row.
        if (v.kind == Verdict::Refused) {
            // The prefix tells the two kinds of refusal apart: the lock texts of the table begin
            // with it and the zone texts do not.
            const bool lock = c.text.startsWith(QStringLiteral("L'accès"));
            EXPECT_EQ(v.icon, lock ? ui::vbCritical : ui::vbExclamation) << c.name;
            // The lock is tested before the command. The cut on the locked currency sheet
            // therefore expects the lock's title, whereas a cut refused by its column carries the
            // same title as a refused paste.
            const QString title = lock ? QStringLiteral("Accès interdit")
                                  : c.command == Command::Cut || c.command == Command::Paste
                                      ? QStringLiteral("Impossible de coller")
                                      : QString();
            EXPECT_EQ(v.title, title) << c.name;
        }
    }
}

// Through the tools: a refusal shows its message once and leaves the sheet as it was, cell by
// cell; the protection tool follows the guard of the selection.
TEST_F(EnvironCellCommandsTest, ARefusalTellsOnceAndLeavesTheSheetAsItWas) {
    // The tool is named by its identifier in UTF-8, accents included, and is converted with
    // fromUtf8 before the click.
    struct Case {
        const char* tool;
        int sheet, row1, col1, row2, col2;
        QString text;
    } cases[] = {
        {"ID_Cut", kLabour, 6, 11, 6, 11, kCutRefused},
        {"ID_Paste", kSupply, 6, 3, 6, 3, kPasteRefused},
        {"ID_Insérer", kCurrencies, 6, 2, 7, 2,
         QStringLiteral("Il est impossible d'insèrer dans\rcette feuille.")},
        {"ID_KillCLC", 2, 2, 2, 4, 3, QStringLiteral("Il est impossible de détruire\rcette zone.")},
        {"ID_Effacer", kLabour, 6, 2, 6, 2, kLabourLocked},
    };
    w_->WFKindIsLocked = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        // The lock is set for the row that expects its message and is off for the others; the
        // first row is on the labour sheet too and must be refused for its column, not for the
        // lock.
        w_->WFKindIsLocked = c.text == kLabourLocked;
        OnSheet(c.sheet);
        Select(c.row1, c.col1, c.row2, c.col2);
        // Taken after the selection and just before the click, so that any difference found
        // afterwards comes from the command.
        const QStringList before = Cells(c.sheet);
        const bool protectedBefore = Env1().Protection().Protected(c.sheet);
        TestScript::ClearLog();
        // The answer has to be queued before the click, because the message box opens and closes
        // inside it.
        TestScript::Answer(ui::vbOK);
        Click(QString::fromUtf8(c.tool));
        // Comparing the whole list catches a message shown twice as well as a missing or wrong
        // one.
        EXPECT_EQ(TestScript::MessageTexts(), QStringList{c.text});
        EXPECT_EQ(Cells(c.sheet), before);
        // A sheet the command refuses outright is protected again; a refused zone stays as it was.
        EXPECT_EQ(Env1().Protection().Protected(c.sheet), protectedBefore || c.sheet == kCurrencies);
    }
    w_->WFKindIsLocked = false;

    // The protection tool is usable exactly where the guard lets the protection change.
    const struct {
        // The selections sit on both sides of an edge: column 9 of the labour sheet may change its
        // protection and column 10 may not; on sheet 2, C7 may and A8:B9 may not.
        int sheet, row1, col1, row2, col2;
        bool enabled;
    } tool[] = {{kLabour, 5, 9, 9, 9, true}, {kLabour, 5, 10, 5, 10, false},
                {2, 7, 3, 7, 3, true},       {2, 8, 1, 9, 2, false},
                {kFree, 3, 3, 4, 4, true},   {kCurrencies, 5, 2, 5, 2, false}};
    for (const auto& t : tool) {
        OnSheet(t.sheet);
        Select(t.row1, t.col1, t.row2, t.col2);
        // The handler is called directly, so the tool's state is read after it has been worked out
        // for the selection just made.
        w_->F1Book1_SelChange(kEnv);
        EXPECT_EQ(Tool(QStringLiteral("ID_Protectiondescellules...")).Enabled(), t.enabled)
            << t.sheet << " " << t.row1 << " " << t.col1;
    }
    // A locked rate sheet tells once per attempt; the quiet calls tell nothing.
    w_->CurrencyIsLocked = true;
    OnSheet(kCurrencies);
    // The counts below start from an empty log; messages left by the earlier cases would spoil
    // them.
    TestScript::ClearLog();
    // With true the check reports the lock through its return value and shows nothing.
    EXPECT_TRUE(Env().CheckRateSheetLocked(true));
    EXPECT_TRUE(TestScript::MessageTexts().isEmpty());
    // The log is not cleared between the attempts, so its size must be 1 after the first click and
    // 2 after the second: one message each time, with no memory of having told already.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        TestScript::Answer(ui::vbOK);
        Click(QStringLiteral("ID_Cut"));
        EXPECT_EQ(TestScript::MessageTexts().size(), attempt);
    }
    EXPECT_EQ(Titles().value(0), QStringLiteral("Accès interdit"));
}

namespace {

// A block on the free sheet: a number, a formula on the labour sheet, a bold text; and a formula
// elsewhere that names a sheet between quotes.
void FillBlock(sheet::Workbook& book, int sheet) {
    // The copied block is A1:B2, with 5 in A1, the formula in B1, the bold text in A2 and 7 in B2.
    // E10 lies outside it and serves as a witness.
    book.SetNumberSRC(sheet, 1, 1, 5);
    // The reference is relative: pasted three columns to the right, from B1 to E1, Personnel!C5
    // becomes Personnel!F5.
    book.SetFormulaSRC(sheet, 1, 2, QStringLiteral("Personnel!C5"));
    book.SetTextSRC(sheet, 2, 1, QStringLiteral("libellé"));
    // Bold marks whether a paste brought formats along; A2 lands in D2, where the tests look for
    // it.
    book.Formats().FormatRange(sheet, sheet::Range::Cell(2, 1),
                               [](sheet::CellFormat& f) { f.font.bold = true; });
    book.SetNumberSRC(sheet, 2, 2, 7);
    // The text part of the formula repeats the apostrophe and exclamation mark that end the quoted
    // sheet name. A rewrite that took the formula for plain text would alter it and be seen.
    book.SetFormulaSRC(sheet, 10, 5, QStringLiteral("'Champs Utilisateurs'!A1&\"'!\""));
}

} // namespace

// One block is pasted once for each answer of the dialog, onto the same target, which is wiped
// between the cases.
TEST_F(EnvironCellCommandsTest, EachAnswerOfThePasteSpecialDialogIsPerformed) {
    OnSheet(kFree);
    sheet::Workbook& book = Env1();
    FillBlock(book, kFree);
    // The formula is read back from the book, so the later comparison does not depend on how the
    // book writes what it was given.
    const QString quoted = book.FormulaSRC(kFree, 10, 5);
    struct Case {
        int option;     // -1 cancel
        // These are entries, not displayed values: a pasted formula shows its text with the equals
        // sign, a pasted value shows the bare number, and an untouched cell is empty.
        const char* d1; // entry of D1 afterwards
        const char* e1; // entry of E1
        bool boldD2;
    } cases[] = {
        {PasteSpecial::All, "5", "=Personnel!F5", true},
        {PasteSpecial::Formulas, "5", "=Personnel!F5", false},
        // The value the formula gave, the labour sheet's C5 being empty.
        {PasteSpecial::Values, "5", "0", false},
        {PasteSpecial::Format, "", "", true},
        {-1, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // The free sheets' cells are the user's: unlocked under the sheet's protection.
        book.Ranges().ClearCells(kFree, {1, 4, 2, 5}, sheet::ClearKind::All);
        // The unlocking must follow the clear, which takes the formats away as well. Without that
        // clear, the bold left in D2 by the first case would make the formulas case fail.
        book.Formats().FormatRange(kFree, {1, 4, 2, 5}, [](sheet::CellFormat& f) { f.locked = false; });
        Select(1, 1, 2, 2);
        // The copy must be made while the source is still selected; the next selection is the
        // target, given by its top left cell alone.
        Click(QStringLiteral("ID_Copy"));
        Select(1, 4, 1, 4);
        // Reset after the copy, so that the marks checked below come from the paste.
        ClearFlags();
        // The function is registered now and runs when the dialog opens, during the click on the
        // paste tool. It plays the user: it checks the choices offered, picks one and presses a
        // button.
        TestScript::AnswerFormAs<PasteSpecial>([&](PasteSpecial& d) {
            EXPECT_TRUE(d.Option1[PasteSpecial::All]->isEnabled());
            EXPECT_TRUE(d.Option1[PasteSpecial::GeneralClip]->isEnabled());
            // Command2 gives the dialog up and Command1 accepts the chosen option.
            if (c.option < 0) {
                d.Command2->Press();
                return;
            }
            d.Options->SetValue(c.option, true);
            d.Command1->Press();
        });
        Click(QStringLiteral("ID_Paste"));
        // D1 receives A1 and E1 receives B1. A paste of formats leaves both without an entry, as
        // does a cancelled dialog.
        EXPECT_EQ(book.EntrySRC(kFree, 1, 4), QString::fromUtf8(c.d1));
        EXPECT_EQ(book.EntrySRC(kFree, 1, 5), QString::fromUtf8(c.e1));
        EXPECT_EQ(book.Formats().FontSRC(kFree, 2, 4).bold, c.boldD2);
        // The pasted cells are the user's; the protection is on again; the other formulas, those
        // naming a sheet between quotes too, are as they were.
        if (c.option >= 0) {
            EXPECT_FALSE(book.Formats().LockedSRC(kFree, 2, 5));
        }
        // Checked in every case, the cancelled one included: whatever the answer, the command must
        // leave the sheet protected.
        EXPECT_TRUE(book.Protection().Protected(kFree));
        EXPECT_EQ(book.FormulaSRC(kFree, 10, 5), quoted);
        // This holds for the cancelled row too: going through the paste command marks the book
        // even when nothing was pasted.
        EXPECT_TRUE(Marked());
        EXPECT_TRUE(TestScript::MessageTexts().isEmpty()) << testsupport::ScriptLog();
    }
    // The formula brought in refers to the labour sheet of this workbook and reads it.
    Select(1, 1, 2, 2);
    // The last case of the loop was cancelled and left D1:E2 empty, so the block is copied and
    // pasted once more. No option is set this time: the dialog's own choice is accepted.
    Click(QStringLiteral("ID_Copy"));
    Select(1, 4, 1, 4);
    TestScript::AnswerFormAs<PasteSpecial>([](PasteSpecial& d) { d.Command1->Press(); });
    Click(QStringLiteral("ID_Paste"));
    // Row 5, column 6 is F5, the cell the shifted formula names. It is filled after the paste, so
    // E1 can match it only by being recalculated.
    book.SetNumberSRC(kLabour, 5, 6, 0);
    book.SetTextSRC(kLabour, 5, 6, QStringLiteral("Heure"));
    EXPECT_EQ(book.TextSRC(kFree, 1, 5), book.TextSRC(kLabour, 5, 6));

    // The system clipboard holds the text of another program: it is pasted as typed entries.
    QGuiApplication::clipboard()->setText(QStringLiteral("12\tdouze\r\n"));
    // The tab separates columns and the line end closes the row, so one selected cell receives
    // two: 12 goes to A20 as a number and the word to B20 as text.
    Select(20, 1, 20, 1);
    TestScript::AnswerFormAs<PasteSpecial>([](PasteSpecial& d) {
        // The option for the system clipboard has to be chosen explicitly; the cells copied
        // earlier are another source.
        d.Options->SetValue(PasteSpecial::GeneralClip, true);
        d.Command1->Press();
    });
    Click(QStringLiteral("ID_Paste"));
    EXPECT_EQ(book.NumberSRC(kFree, 20, 1), 12);
    EXPECT_EQ(book.TextSRC(kFree, 20, 2), QStringLiteral("douze"));
}

// The dialog is opened and cancelled for each sheet and mode to see what it offers; the refusals
// of a real paste come afterwards.
TEST_F(EnvironCellCommandsTest, ThePasteRequestFollowsTheSheetAndTheModeAndFailuresAreTold) {
    struct Case {
        int sheet, mode, col;
        // True for the two rate sheets in modes 1 and 2, where a paste may not bring formats. In
        // mode 0, and on the other sheets of the table whatever the mode, the full choice stays
        // open.
        bool formulasOnly;
    } cases[] = {{kLabour, 0, 9, false}, {kLabour, 1, 9, true}, {kSupply, 2, 7, true},
                 {kSupply, 0, 8, false}, {kFree, 1, 3, false},  {1, 2, 3, false}};
    for (const Case& c : cases) {
        // Sheet and mode are packed into one number for the trace: sheet 1 in mode 2 reads 12.
        SCOPED_TRACE(c.sheet * 10 + c.mode);
        // Set before the click, since the command needs the mode to decide which options to offer.
        // The columns of the table are ones where a paste is allowed in that mode.
        w_->PVMode = int16_t(c.mode);
        OnSheet(c.sheet);
        Select(30, c.col, 30, c.col);
        TestScript::AnswerFormAs<PasteSpecial>([&](PasteSpecial& d) {
            EXPECT_EQ(d.Option1[PasteSpecial::All]->isEnabled(), !c.formulasOnly);
            EXPECT_EQ(d.Option1[PasteSpecial::Format]->isEnabled(), !c.formulasOnly);
            // Read while the dialog is open; the value is the same whether or not the choice is
            // restricted to formulas.
            EXPECT_EQ(DialogText3, QStringLiteral("ALLOW"));
            d.Command2->Press();
        });
        Click(QStringLiteral("ID_Paste"));
    }
    // A data sheet of lists takes nothing: no dialog.
    w_->PVMode = 0;
    // No answer is queued for a dialog here. The message count checked further down starts from
    // the beginning of the test, so a message shown by this paste would be noticed as well.
    OnSheet(5);
    Select(6, 2, 6, 2);
    Click(QStringLiteral("ID_Paste"));
    // A locked cell refuses the paste, with the component's reason.
    OnSheet(kFree);
    Select(1, 1, 1, 1);
    // A cell is really copied first, so the refusal that follows is due to the locked target and
    // not to an empty clipboard.
    Env1().SetNumberSRC(kFree, 1, 1, 3);
    Click(QStringLiteral("ID_Copy"));
    Env1().Formats().FormatRange(kFree, sheet::Range::Cell(40, 1),
                                 [](sheet::CellFormat& f) { f.locked = true; });
    Select(40, 1, 40, 1);
    TestScript::AnswerFormAs<PasteSpecial>([](PasteSpecial& d) { d.Command1->Press(); });
    TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Paste"));
    // An assertion that stops the test, because the lines below read the first message and would
    // run past an empty list.
    ASSERT_EQ(TestScript::Messages().size(), 1u);
    // Only the beginning is compared: the reason after the two carriage returns is worded by the
    // component.
    EXPECT_TRUE(
        TestScript::Messages()[0].text.startsWith(QStringLiteral("Impossible de coller des données.\r\r")));
    EXPECT_EQ(TestScript::Messages()[0].icon, ui::vbExclamation);
    EXPECT_TRUE(Env1().EntrySRC(kFree, 40, 1).isEmpty());
    // Nothing copied: the paste says so.
    ui::CellClipboard::Shared().Clear();
    Select(41, 2, 41, 2);
    TestScript::ClearLog();
    TestScript::AnswerFormAs<PasteSpecial>([](PasteSpecial& d) {
        // An option that works on copied cells is chosen, and there are none left after the clear.
        d.Options->SetValue(PasteSpecial::Values, true);
        d.Command1->Press();
    });
    TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Paste"));
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Impossible de coller des données.\r\rRien à coller")});
}

// Copy and cut run in turn on the same selection, with the marks reset once before both: they must
// still be clear after the copy and set after the cut.
TEST_F(EnvironCellCommandsTest, ACopyMarksNothingAndACutUnlocksWhatItEmptied) {
    OnSheet(kFree);
    sheet::Workbook& book = Env1();
    FillBlock(book, kFree);
    Select(1, 1, 2, 2);
    // Filling the block may itself mark the book, so the flags are cleared after it and just
    // before the copy.
    ClearFlags();
    Click(QStringLiteral("ID_Copy"));
    EXPECT_EQ(w_->State().NeedToSave, 0);
    EXPECT_FALSE(w_->State().RecordEnvironSheet);
    Click(QStringLiteral("ID_Cut"));
    EXPECT_TRUE(Marked());
    EXPECT_TRUE(book.EntrySRC(kFree, 1, 1).isEmpty());
    // The cut takes the content away but must leave the cell unlocked; otherwise the user could
    // not type there again under the sheet's protection.
    EXPECT_FALSE(book.Formats().LockedSRC(kFree, 2, 2));
    EXPECT_TRUE(book.Protection().Protected(kFree));
    // Cut cells of a locked zone are refused by the component.
    book.Formats().FormatRange(kFree, sheet::Range::Cell(5, 5),
                               [](sheet::CellFormat& f) { f.locked = true; });
    // The number is written through the book after the cell was locked: the lock stops the user's
    // commands, not the program's own writing.
    book.SetNumberSRC(kFree, 5, 5, 1);
    Select(5, 5, 5, 5);
    TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Cut"));
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Vous ne pouvez couper les données\rde cellules verrouillées.")});
    EXPECT_EQ(book.NumberSRC(kFree, 5, 5), 1);
}

} // namespace

namespace {

// In pricing mode 1 clearing coefficients gives them back to the calculation, on both kind sheets.
TEST_F(EnvironCellCommandsTest, ClearingCoefficientsInModeOneRestoresTheirFormulas) {
    // The mode decides what a clear of this column does, so it is set before the first click.
    w_->PVMode = 1;
    sheet::Workbook& book = Env1();
    const QString s2 = book.SheetName(2);
    struct Case {
        int sheet;
        // Column numbers of the same row, matched by the letters below: for labour 9, 10, 11 and
        // 12 are I, J, K and L. The forced column has no letter, as no formula names it.
        int margin, coeff, forced, price, amount;
        const char* letters; // margin, coeff, price, amount columns
    } cases[] = {{kLabour, 9, 10, 15, 11, 12, "IJKL"}, {kSupply, 7, 8, 13, 9, 10, "GHIJ"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        OnSheet(c.sheet);
        // Two rows are prepared, so that a clear treating just the first row of the selection
        // would fail.
        for (int r = 12; r <= 13; ++r) {
            book.SetNumberSRC(c.sheet, r, c.coeff, 1.5);
            // The 1 stands beside a coefficient entered by hand; the clear must set it back to 0
            // along with restoring the formula.
            book.SetNumberSRC(c.sheet, r, c.forced, 1);
        }
        // Just the coefficient column is selected, yet the command must also rewrite the margin,
        // forced, price and amount cells of these rows.
        Select(12, c.coeff, 13, c.coeff);
        ClearFlags();
        Click(QStringLiteral("ID_Effacer"));
        const QString L(QString::fromLatin1(c.letters));
        for (int r = 12; r <= 13; ++r) {
            const QString n = QString::number(r);
            EXPECT_EQ(book.NumberSRC(c.sheet, r, c.margin), 100);
            // For labour, row 12, this gives IF(C12<>0,K12/C12,...!C10): price over cost column,
            // or the general coefficient of sheet 2 when C12 is zero. The arguments are replaced
            // in one pass, so a percent sign in the sheet's name would do no harm.
            EXPECT_EQ(book.FormulaSRC(c.sheet, r, c.coeff),
                      QStringLiteral("IF(C%1<>0,%2%1/C%1,%3!C10)").arg(n, L.mid(2, 1), s2));
            EXPECT_EQ(book.NumberSRC(c.sheet, r, c.forced), 0);
            // For labour, row 12: (L12*$L$111)+C12. The row is relative, while row 111 of the
            // amount column stays fixed for all the rows.
            EXPECT_EQ(book.FormulaSRC(c.sheet, r, c.price),
                      QStringLiteral("(%2%1*$%2$111)+C%1").arg(n, L.mid(3, 1)));
            // For labour, row 12: I12*C12*(...!$C$10-1.0000001). The restored cells form a chain:
            // margin feeds amount, amount feeds price, and price feeds the coefficient.
            EXPECT_EQ(book.FormulaSRC(c.sheet, r, c.amount),
                      QStringLiteral("%2%1*C%1*(%3!$C$10-1.0000001)").arg(n, L.left(1), s2));
            // The appearance is restored with the formula: a light green fill and black Arial.
            // Colours go through Resolve, since the format stores them in its own form.
            const sheet::CellFormat& f = book.Formats().FormatSRC(c.sheet, r, c.coeff);
            EXPECT_EQ(f.fill.pattern, 1);
            EXPECT_EQ(book.Formats().Resolve(f.fill.foreground), 0xC0FFC0);
            EXPECT_EQ(book.Formats().FontSRC(c.sheet, r, c.coeff).name, QStringLiteral("Arial"));
            EXPECT_EQ(book.Formats().FontSRC(c.sheet, r, c.coeff).size20, 200);
            EXPECT_EQ(book.Formats().Resolve(book.Formats().FontSRC(c.sheet, r, c.coeff).color), 0);
        }
        EXPECT_TRUE(Marked());
    }
    // Another column of the same sheet is cleared as any other cell.
    OnSheet(kLabour);
    // Column 9 is the labour margin. Cleared by itself it must end up empty, and not be put back
    // to 100 as it was when the coefficient was cleared.
    book.SetNumberSRC(kLabour, 12, 9, 40);
    Select(12, 9, 12, 9);
    Click(QStringLiteral("ID_Effacer"));
    EXPECT_TRUE(book.EntrySRC(kLabour, 12, 9).isEmpty());
}

// Three cases follow one another on the free sheet: plain cells, a selected object, and a locked
// cell.
TEST_F(EnvironCellCommandsTest, OutsideModeOneAClearEmptiesAndASelectedObjectIsDeleted) {
    sheet::Workbook& book = Env1();
    OnSheet(kFree);
    book.SetNumberSRC(kFree, 3, 3, 8);
    book.SetFormulaSRC(kFree, 3, 4, QStringLiteral("C3*2"));
    Select(3, 3, 3, 4);
    Click(QStringLiteral("ID_Effacer"));
    EXPECT_TRUE(book.EntrySRC(kFree, 3, 3).isEmpty());
    EXPECT_TRUE(book.EntrySRC(kFree, 3, 4).isEmpty());
    // An object selected instead of cells: the clear deletes it, the protection as it was.
    Select(2, 2, 4, 4);
    // The new check box takes the place of the cells as the selection, which is what sends the
    // next clear to the object.
    const int id = ui::InsertCheckBox(book);
    // If nothing were selected, the clear would act on cells and the checks below would prove
    // nothing.
    ASSERT_EQ(book.Objects().SelectedObjectCount(), 1);
    Click(QStringLiteral("ID_Effacer"));
    EXPECT_FALSE(book.Objects().HasObject(id, kFree));
    EXPECT_TRUE(book.Protection().Protected(kFree));
    // The same through the delete command.
    ui::InsertDropDown(book);
    Click(QStringLiteral("ID_Détruire"));
    // The count reaches zero only if both objects are gone, the check box and the drop-down list.
    EXPECT_EQ(book.Objects().ObjectCount(kFree), 0);
    // A locked cell refuses.
    book.Formats().FormatRange(kFree, sheet::Range::Cell(9, 9),
                               [](sheet::CellFormat& f) { f.locked = true; });
    book.SetNumberSRC(kFree, 9, 9, 4);
    Select(9, 9, 9, 9);
    TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Effacer"));
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Il est impossible d'effacer des\rcellules verrouillées.")});
    // The value must survive the refusal; the message alone would not show that nothing was
    // cleared.
    EXPECT_EQ(book.NumberSRC(kFree, 9, 9), 4);
}

// The sort is called directly with its direction, -1 for ascending and 0 for descending, instead
// of through a tool.
TEST_F(EnvironCellCommandsTest, TheSortUsesUpToThreeKeysBothWaysAndStopsAtALockedCell) {
    sheet::Workbook& book = Env1();
    OnSheet(kFree);
    // Rows (A, B, C): sorted on A, then B, then C.
    const double rows[][3] = {{2, 1, 9}, {1, 5, 0}, {2, 1, 3}, {1, 2, 7}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            book.SetNumberSRC(kFree, r + 1, c + 1, rows[r][c]);
    // Joins the four displayed values of a column from top to bottom, so that one comparison shows
    // the whole order.
    const auto column = [&](int c) {
        QStringList values;
        for (int r = 1; r <= 4; ++r)
            values << book.TextSRC(kFree, r, c);
        return values.join(u',');
    };
    // Selected from the bottom right corner up to A1: the sort must put the corners in order
    // before it takes its keys.
    Select(4, 3, 1, 1);
    ClearFlags();
    Env().Commands().EC_Sort(-1);
    // Ascending, the rows become (1,2,7), (1,5,0), (2,1,3), (2,1,9). B decides between the rows
    // with 1 in A, and C between the two rows starting 2,1.
    EXPECT_EQ(column(1), QStringLiteral("1,1,2,2"));
    EXPECT_EQ(column(2), QStringLiteral("2,5,1,1"));
    EXPECT_EQ(column(3), QStringLiteral("7,0,3,9"));
    EXPECT_TRUE(Marked());
    Select(1, 1, 4, 3);
    Env().Commands().EC_Sort(0);
    // Descending on the same three keys gives (2,1,9), (2,1,3), (1,5,0), (1,2,7), hence 9,3,0,7 in
    // the third column.
    EXPECT_EQ(column(3), QStringLiteral("9,3,0,7"));
    // One column wide: its single key, repeated.
    Select(1, 2, 4, 2);
    // Only column B is selected, so its values move without their rows: 1,1,5,2 becomes 1,1,2,5
    // while A and C stay.
    Env().Commands().EC_Sort(-1);
    EXPECT_EQ(column(2), QStringLiteral("1,1,2,5"));
    // A locked cell among the selection: nothing moves.
    book.Formats().FormatRange(kFree, sheet::Range::Cell(2, 3),
                               [](sheet::CellFormat& f) { f.locked = true; });
    Select(1, 1, 4, 3);
    // The data is out of order at this point, A still running downwards from 2 to 1, so an
    // ascending sort that went through would change this string.
    const QString before = column(1) + column(2) + column(3);
    TestScript::Answer(ui::vbOK);
    Env().Commands().EC_Sort(-1);
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral(
                  "Parmi les cellules sélectionnées,\ril en est qui sont verrouillées.\rLe tri "
                  "est impossible.")});
    EXPECT_EQ(column(1) + column(2) + column(3), before);
}

// The shape of the selection decides the direction: wider than tall moves cells sideways, taller
// than wide moves them up or down, and a square is refused with a message.
TEST_F(EnvironCellCommandsTest, InsertAndDeleteChooseWhatMovesFromTheSelection) {
    sheet::Workbook& book = Env1();
    OnSheet(kFree);
    // Each cell of A1:F6 is filled with its own address, so a label read after the command tells
    // where that cell came from. The rest of the sheet is emptied first.
    const auto fill = [&] {
        book.Ranges().ClearCells(kFree, sheet::Range::All(), sheet::ClearKind::Contents);
        for (int r = 1; r <= 6; ++r)
            for (int c = 1; c <= 6; ++c)
                book.SetTextSRC(kFree, r, c, QStringLiteral("%1%2").arg(QChar(u'A' + c - 1)).arg(r));
    };
    struct Case {
        const char* name;
        const char* tool;
        sheet::Range selection;
        const char* message;
        // What then stands at C3, and at G1 or A7 (beyond the block).
        const char* c3;
        // Tells the direction taken. Inserting over C2:D6, five rows by two columns, sends C2 down
        // to row 7; inserting over B3:D4, two rows by three, sends B3 right to column 5. In the
        // first deletion B5 stays put, whereas a move upwards would have shifted it.
        const char* beyond;
        int beyondRow, beyondCol;
    } cases[] = {
        {"2 rows by 5 columns deleted: cells to the left",
         "ID_KillCLC",
         {3, 2, 4, 6},
         nullptr,
         "",
         "B5",
         5,
         2},
        {"5 rows by 2 columns inserted: cells down", "ID_InsererCLC", {2, 3, 6, 4}, nullptr, "", "C2", 7, 3},
        {"2 rows by 3 columns inserted: cells to the right",
         "ID_Insérer",
         {3, 2, 4, 4},
         nullptr,
         "",
         "B3",
         3,
         5},
        {"a square",
         "ID_KillCLC",
         {1, 1, 3, 3},
         "Spéficiez, en sélectionnant des valeurs différentes de colonnes "
         "et de lignes, le sens de glissement des cellules SVP.",
         "C3",
         "F1",
         1,
         6},
        {"whole columns deleted", "ID_Détruire", sheet::Range::Cols(2, 3), nullptr, "E3", "", 1, 6},
        {"whole rows inserted", "ID_Insérer", sheet::Range::Rows(2, 2), nullptr, "C2", "A6", 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refilled for each case, since the previous command moved the labels.
        fill();
        // The corners are given in reverse, so the command must order them before it measures the
        // height and the width.
        Select(c.selection.row2, c.selection.col2, c.selection.row1, c.selection.col1);
        TestScript::ClearLog();
        if (c.message)
            TestScript::Answer(ui::vbOK);
        Click(QString::fromUtf8(c.tool));
        // A null message means that the command must run silently, hence the comparison with an
        // empty list.
        EXPECT_EQ(TestScript::MessageTexts(),
                  c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        EXPECT_EQ(book.TextSRC(kFree, 3, 3), QString::fromUtf8(c.c3));
        EXPECT_EQ(book.TextSRC(kFree, c.beyondRow, c.beyondCol), QString::fromUtf8(c.beyond));
        EXPECT_TRUE(book.Protection().Protected(kFree));
    }
    // Columns pushed off the sheet that hold something: the workbook refuses, nothing moves.
    fill();
    book.SetTextSRC(kFree, 1, 255, QStringLiteral("bord"));
    // One row by three columns pushes the cells right by three: the text in column 255 would need
    // column 258, which the sheet does not have.
    Select(1, 3, 1, 5);
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Insérer"));
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Des cellules non vides sortiraient de la feuille")});
    // This message comes without an icon, unlike the refusals of the zones and the locks.
    EXPECT_EQ(TestScript::Messages()[0].icon, 0);
    EXPECT_EQ(book.TextSRC(kFree, 1, 3), QStringLiteral("C1"));
    EXPECT_EQ(book.TextSRC(kFree, 1, 255), QStringLiteral("bord"));
    // Empty columns at the edge make room: nothing of the sheet is deleted first.
    book.SetTextSRC(kFree, 1, 255, QString());
    // Moved by three, column 250 ends at 253 and still fits, so the same insertion now goes
    // through.
    book.SetTextSRC(kFree, 1, 250, QStringLiteral("garde"));
    Select(1, 3, 1, 5);
    Click(QStringLiteral("ID_Insérer"));
    EXPECT_EQ(book.TextSRC(kFree, 1, 6), QStringLiteral("C1"));
    EXPECT_EQ(book.TextSRC(kFree, 1, 253), QStringLiteral("garde"));
    // The entire sheet: told in English, then whole columns, refused here since the sheet holds data.
    Select(1, 1, sheet::kMaxRows, sheet::kMaxCols);
    TestScript::ClearLog();
    // Two answers, one for each message: the notice about the entire sheet, then the refusal of
    // the insertion of whole columns.
    TestScript::Answers({ui::vbOK, ui::vbOK});
    Click(QStringLiteral("ID_Insérer"));
    ASSERT_EQ(TestScript::Messages().size(), 2u);
    EXPECT_EQ(TestScript::Messages()[0].text,
              QStringLiteral("Unable to insert when entire sheet is selected"));
    EXPECT_EQ(TestScript::Messages()[0].icon, 0);
    // A1 still in place shows that nothing moved, although the command went on after its first
    // message.
    EXPECT_EQ(book.TextSRC(kFree, 1, 1), QStringLiteral("A1"));
}

} // namespace
