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
using Command = PosteEnvironment::CellCommand;
using Verdict = PosteEnvironment::CommandVerdict;
using ui::TestScript;

class EnvironCellCommandsTest : public EnvironCommandsFixture {};

const QString kCutRefused = QStringLiteral("Impossible de couper directement dans cette colonne !");
const QString kPasteRefused = QStringLiteral("Impossible de coller directement dans cette colonne !");
const QString kProtectRefused =
    QStringLiteral("Il est impossible de modifier les protections des cellules selectionnées.");
const QString kLabourLocked = QStringLiteral("L'accès aux types de main d'oeuvre a été verrouillé sur ce devis !");

// Each row of the zones and each lock, as the one verdict every command asks gives it.
TEST(EnvironZonesTest, EveryZoneAndLockHasItsVerdict) {
    const PosteEnvironment::RateLocks none{}, labour{true, false, false}, supply{false, true, false},
        currency{false, false, true};
    const sheet::Range a1 = sheet::Range::Cell(1, 1), c7 = sheet::Range::Cell(7, 3);
    struct Case {
        const char* name;
        int sheet;
        sheet::Range selection;
        int activeCol, mode;
        Command command;
        PosteEnvironment::RateLocks locks;
        Verdict::Kind kind;
        QString text;
    } cases[] = {
        {"sheet 2 summary insert", 2, {3, 2, 5, 4}, 2, 0, Command::Insert, none, Verdict::Refused,
         QStringLiteral("Il est impossible d'insèrer dans\rcette zone.")},
        {"sheet 2 summary delete", 2, {11, 8, 20, 9}, 8, 0, Command::Delete, none, Verdict::Refused,
         QStringLiteral("Il est impossible de détruire\rcette zone.")},
        {"sheet 2 below the summary", 2, {12, 1, 12, 1}, 1, 0, Command::Insert, none, Verdict::Allowed, {}},
        {"sheet 2 right of the summary", 2, {1, 9, 1, 9}, 9, 0, Command::Delete, none, Verdict::Allowed, {}},
        {"sheet 2 protection above row 6", 2, {3, 1, 5, 1}, 1, 2, Command::Protect, none, Verdict::Allowed, {}},
        {"sheet 2 protection in the summary", 2, {4, 1, 8, 2}, 1, 0, Command::Protect, none, Verdict::Refused,
         kProtectRefused},
        {"sheet 2 C7 mode 0", 2, c7, 3, 0, Command::Protect, none, Verdict::Allowed, {}},
        {"sheet 2 C7 mode 1", 2, c7, 3, 1, Command::Protect, none, Verdict::Allowed, {}},
        {"sheet 2 C7 mode 2", 2, c7, 3, 2, Command::Protect, none, Verdict::Refused, kProtectRefused},
        {"sheet 3 paste in K", 3, {5, 11, 5, 11}, 11, 1, Command::Paste, none, Verdict::Refused, kPasteRefused},
        {"sheet 3 paste in I", 3, {5, 9, 8, 9}, 9, 1, Command::Paste, none, Verdict::Allowed, {}},
        {"sheet 3 cut in J", 3, {5, 10, 5, 10}, 10, 1, Command::Cut, none, Verdict::Allowed, {}},
        {"sheet 3 cut in B", 3, {5, 2, 5, 2}, 2, 1, Command::Cut, none, Verdict::Refused, kCutRefused},
        {"sheet 4 paste in H", 4, {5, 8, 5, 8}, 8, 2, Command::Paste, none, Verdict::Allowed, {}},
        {"sheet 4 cut in I", 4, {5, 9, 5, 9}, 9, 2, Command::Cut, none, Verdict::Refused, kCutRefused},
        {"sheet 3 protection in I", 3, {4, 9, 103, 9}, 9, 0, Command::Protect, none, Verdict::Allowed, {}},
        {"sheet 3 protection over I and J", 3, {4, 9, 10, 10}, 9, 0, Command::Protect, none, Verdict::Refused,
         kProtectRefused},
        {"sheet 3 protection below row 103", 3, {100, 9, 104, 9}, 9, 0, Command::Protect, none, Verdict::Refused,
         kProtectRefused},
        {"sheet 4 protection in G", 4, {4, 7, 50, 7}, 7, 0, Command::Protect, none, Verdict::Allowed, {}},
        {"sheet 4 protection in H", 4, {4, 8, 50, 8}, 8, 0, Command::Protect, none, Verdict::Refused,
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
        {"labour locked, paste in I", 3, {5, 9, 5, 9}, 9, 1, Command::Paste, labour, Verdict::Refused,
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
        const Verdict v =
            PosteEnvironment::CellCommandVerdict(c.sheet, c.selection, c.activeCol, c.mode, c.command, c.locks);
        EXPECT_EQ(v.kind, c.kind) << c.name;
        EXPECT_EQ(v.text, c.text) << c.name;
        if (v.kind == Verdict::Refused) {
            const bool lock = c.text.startsWith(QStringLiteral("L'accès"));
            EXPECT_EQ(v.icon, lock ? ui::vbCritical : ui::vbExclamation) << c.name;
            const QString title = lock                                ? QStringLiteral("Accès interdit")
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
    struct Case {
        const char* tool;
        int sheet, row1, col1, row2, col2;
        QString text;
    } cases[] = {
        {"ID_Cut", kLabour, 6, 11, 6, 11, kCutRefused},
        {"ID_Paste", kSupply, 6, 3, 6, 3, kPasteRefused},
        {"ID_Insérer", kCurrencies, 6, 2, 7, 2, QStringLiteral("Il est impossible d'insèrer dans\rcette feuille.")},
        {"ID_KillCLC", 2, 2, 2, 4, 3, QStringLiteral("Il est impossible de détruire\rcette zone.")},
        {"ID_Effacer", kLabour, 6, 2, 6, 2, kLabourLocked},
    };
    w_->WFKindIsLocked = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        w_->WFKindIsLocked = c.text == kLabourLocked;
        OnSheet(c.sheet);
        Select(c.row1, c.col1, c.row2, c.col2);
        const QStringList before = Cells(c.sheet);
        const bool protectedBefore = Env1().Protected(c.sheet);
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        Click(QString::fromUtf8(c.tool));
        EXPECT_EQ(TestScript::MessageTexts(), QStringList{c.text});
        EXPECT_EQ(Cells(c.sheet), before);
        // A sheet the command refuses outright is protected again; a refused zone stays as it was.
        EXPECT_EQ(Env1().Protected(c.sheet), protectedBefore || c.sheet == kCurrencies);
    }
    w_->WFKindIsLocked = false;

    // The protection tool is usable exactly where the guard lets the protection change.
    const struct {
        int sheet, row1, col1, row2, col2;
        bool enabled;
    } tool[] = {{kLabour, 5, 9, 9, 9, true}, {kLabour, 5, 10, 5, 10, false}, {2, 7, 3, 7, 3, true},
                {2, 8, 1, 9, 2, false},       {kFree, 3, 3, 4, 4, true},     {kCurrencies, 5, 2, 5, 2, false}};
    for (const auto& t : tool) {
        OnSheet(t.sheet);
        Select(t.row1, t.col1, t.row2, t.col2);
        w_->F1Book1_SelChange(kEnv);
        EXPECT_EQ(Tool(QStringLiteral("ID_Protectiondescellules...")).Enabled(), t.enabled)
            << t.sheet << " " << t.row1 << " " << t.col1;
    }
    // A locked rate sheet tells once per attempt; the quiet calls tell nothing.
    w_->CurrencyIsLocked = true;
    OnSheet(kCurrencies);
    TestScript::ClearLog();
    EXPECT_TRUE(Env().CheckRateSheetLocked(true));
    EXPECT_TRUE(TestScript::MessageTexts().isEmpty());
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
    book.SetNumberSRC(sheet, 1, 1, 5);
    book.SetFormulaSRC(sheet, 1, 2, QStringLiteral("Personnel!C5"));
    book.SetTextSRC(sheet, 2, 1, QStringLiteral("libellé"));
    book.FormatRange(sheet, sheet::Range::Cell(2, 1), [](sheet::CellFormat& f) { f.font.bold = true; });
    book.SetNumberSRC(sheet, 2, 2, 7);
    book.SetFormulaSRC(sheet, 10, 5, QStringLiteral("'Champs Utilisateurs'!A1&\"'!\""));
}

} // namespace

TEST_F(EnvironCellCommandsTest, EachAnswerOfThePasteSpecialDialogIsPerformed) {
    OnSheet(kFree);
    sheet::Workbook& book = Env1();
    FillBlock(book, kFree);
    const QString quoted = book.FormulaSRC(kFree, 10, 5);
    struct Case {
        int option; // -1 cancel
        const char* d1;       // entry of D1 afterwards
        const char* e1;       // entry of E1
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
        book.ClearCells(kFree, {1, 4, 2, 5}, sheet::ClearKind::All);
        book.FormatRange(kFree, {1, 4, 2, 5}, [](sheet::CellFormat& f) { f.locked = false; });
        Select(1, 1, 2, 2);
        Click(QStringLiteral("ID_Copy"));
        Select(1, 4, 1, 4);
        ClearFlags();
        TestScript::AnswerFormAs<PasteSpecial>([&](PasteSpecial& d) {
            EXPECT_TRUE(d.Option1[PasteSpecial::All]->isEnabled());
            EXPECT_TRUE(d.Option1[PasteSpecial::GeneralClip]->isEnabled());
            if (c.option < 0) {
                d.Command2->Press();
                return;
            }
            d.Options->SetValue(c.option, true);
            d.Command1->Press();
        });
        Click(QStringLiteral("ID_Paste"));
        EXPECT_EQ(book.EntrySRC(kFree, 1, 4), QString::fromUtf8(c.d1));
        EXPECT_EQ(book.EntrySRC(kFree, 1, 5), QString::fromUtf8(c.e1));
        EXPECT_EQ(book.FontSRC(kFree, 2, 4).bold, c.boldD2);
        // The pasted cells are the user's; the protection is on again; the other formulas, those
        // naming a sheet between quotes too, are as they were.
        if (c.option >= 0) {
            EXPECT_FALSE(book.LockedSRC(kFree, 2, 5));
        }
        EXPECT_TRUE(book.Protected(kFree));
        EXPECT_EQ(book.FormulaSRC(kFree, 10, 5), quoted);
        EXPECT_TRUE(Marked());
        EXPECT_TRUE(TestScript::MessageTexts().isEmpty()) << testsupport::ScriptLog();
    }
    // The formula brought in refers to the labour sheet of this workbook and reads it.
    Select(1, 1, 2, 2);
    Click(QStringLiteral("ID_Copy"));
    Select(1, 4, 1, 4);
    TestScript::AnswerFormAs<PasteSpecial>([](PasteSpecial& d) { d.Command1->Press(); });
    Click(QStringLiteral("ID_Paste"));
    book.SetNumberSRC(kLabour, 5, 6, 0);
    book.SetTextSRC(kLabour, 5, 6, QStringLiteral("Heure"));
    EXPECT_EQ(book.TextSRC(kFree, 1, 5), book.TextSRC(kLabour, 5, 6));

    // The system clipboard holds the text of another program: it is pasted as typed entries.
    QGuiApplication::clipboard()->setText(QStringLiteral("12\tdouze\r\n"));
    Select(20, 1, 20, 1);
    TestScript::AnswerFormAs<PasteSpecial>([](PasteSpecial& d) {
        d.Options->SetValue(PasteSpecial::GeneralClip, true);
        d.Command1->Press();
    });
    Click(QStringLiteral("ID_Paste"));
    EXPECT_EQ(book.NumberSRC(kFree, 20, 1), 12);
    EXPECT_EQ(book.TextSRC(kFree, 20, 2), QStringLiteral("douze"));
}

TEST_F(EnvironCellCommandsTest, ThePasteRequestFollowsTheSheetAndTheModeAndFailuresAreTold) {
    struct Case {
        int sheet, mode, col;
        bool formulasOnly;
    } cases[] = {{kLabour, 0, 9, false}, {kLabour, 1, 9, true}, {kSupply, 2, 7, true}, {kSupply, 0, 8, false},
                 {kFree, 1, 3, false},   {1, 2, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet * 10 + c.mode);
        w_->PVMode = int16_t(c.mode);
        OnSheet(c.sheet);
        Select(30, c.col, 30, c.col);
        TestScript::AnswerFormAs<PasteSpecial>([&](PasteSpecial& d) {
            EXPECT_EQ(d.Option1[PasteSpecial::All]->isEnabled(), !c.formulasOnly);
            EXPECT_EQ(d.Option1[PasteSpecial::Format]->isEnabled(), !c.formulasOnly);
            EXPECT_EQ(DialogText3, QStringLiteral("ALLOW"));
            d.Command2->Press();
        });
        Click(QStringLiteral("ID_Paste"));
    }
    // A data sheet of lists takes nothing: no dialog.
    w_->PVMode = 0;
    OnSheet(5);
    Select(6, 2, 6, 2);
    Click(QStringLiteral("ID_Paste"));
    // A locked cell refuses the paste, with the component's reason.
    OnSheet(kFree);
    Select(1, 1, 1, 1);
    Env1().SetNumberSRC(kFree, 1, 1, 3);
    Click(QStringLiteral("ID_Copy"));
    Env1().FormatRange(kFree, sheet::Range::Cell(40, 1), [](sheet::CellFormat& f) { f.locked = true; });
    Select(40, 1, 40, 1);
    TestScript::AnswerFormAs<PasteSpecial>([](PasteSpecial& d) { d.Command1->Press(); });
    TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Paste"));
    ASSERT_EQ(TestScript::Messages().size(), 1u);
    EXPECT_TRUE(TestScript::Messages()[0].text.startsWith(QStringLiteral("Impossible de coller des données.\r\r")));
    EXPECT_EQ(TestScript::Messages()[0].icon, ui::vbExclamation);
    EXPECT_TRUE(Env1().EntrySRC(kFree, 40, 1).isEmpty());
    // Nothing copied: the paste says so.
    ui::CellClipboard::Shared().Clear();
    Select(41, 2, 41, 2);
    TestScript::ClearLog();
    TestScript::AnswerFormAs<PasteSpecial>([](PasteSpecial& d) {
        d.Options->SetValue(PasteSpecial::Values, true);
        d.Command1->Press();
    });
    TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Paste"));
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{QStringLiteral("Impossible de coller des données.\r\rRien à coller")});
}

TEST_F(EnvironCellCommandsTest, ACopyMarksNothingAndACutUnlocksWhatItEmptied) {
    OnSheet(kFree);
    sheet::Workbook& book = Env1();
    FillBlock(book, kFree);
    Select(1, 1, 2, 2);
    ClearFlags();
    Click(QStringLiteral("ID_Copy"));
    EXPECT_EQ(w_->State().NeedToSave, 0);
    EXPECT_FALSE(w_->State().RecordEnvironSheet);
    Click(QStringLiteral("ID_Cut"));
    EXPECT_TRUE(Marked());
    EXPECT_TRUE(book.EntrySRC(kFree, 1, 1).isEmpty());
    EXPECT_FALSE(book.LockedSRC(kFree, 2, 2));
    EXPECT_TRUE(book.Protected(kFree));
    // Cut cells of a locked zone are refused by the component.
    book.FormatRange(kFree, sheet::Range::Cell(5, 5), [](sheet::CellFormat& f) { f.locked = true; });
    book.SetNumberSRC(kFree, 5, 5, 1);
    Select(5, 5, 5, 5);
    TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Cut"));
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Vous ne pouvez couper les données\rde cellules verrouillées.")});
    EXPECT_EQ(book.NumberSRC(kFree, 5, 5), 1);
}

} // namespace
