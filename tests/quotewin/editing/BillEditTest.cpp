#include "tests/quotewin/editing/EditingFixture.h"

#include "platform/ui/Timer.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "printing/KBordereau.h"
#include "quotewin/tree/PosteTree.h"

namespace {

constexpr int kBill = 0;

// Typing into the bill: which cells of the task sheet (view A) and of the bill of quantities
// (view B) open their editor and with what text, what each stored entry becomes in its task, and
// the banner and hint that follow the cursor. On the bill of quantities the first chapter's first
// task is row 7 (row 6 blank above it, row 8 under it) and the chapter's sub-total row 13; on the
// task sheet the total is row 3 and that task row 5.
class BillEditTest : public testsupport::EditingFixture {
protected:
    // Handler: the start of the edit run as a key that reached it would run it; a key itself
    // switches the protection back on first, so that a locked cell takes no typing at all.
    enum class Start { Typed, F2, NoKey, Handler };
    void StartOn(int row, int col, Start how, const QString& typed) {
        Focus(kBill, row, col);
        if (how == Start::Typed) {
            Keys(typed);
        } else if (how == Start::F2) {
            Key(Qt::Key_F2);
        } else if (how == Start::Handler) {
            QString text = typed;
            bool cancel = false;
            w_->BordereauKeyIsDown = true;
            w_->F1Book1_StartEdit(kBill, text, cancel);
            EXPECT_TRUE(cancel) << row << "," << col;
        } else {
            Grid(kBill).Editing().StartCellEdit();
        }
    }
    void Leave() {
        if (Grid(kBill).Editing().EditInProgress())
            Key(Qt::Key_Escape);
        ui::TestScript::ClearLog();
    }
    QString TaskKeyOfTaskRow(int row) { return Book(kBill).TextSRC(1, row, 10); }
    // The cursor brought onto a cell of the task sheet from its left, as the arrow key brings it,
    // which takes the tree to the row's task; the first move also configures the sheet.
    void ArriveFromTheLeft(int row, int col) {
        if (w_->BordereauSheetShown != 1) {
            Focus(kBill, row, 3);
            Key(Qt::Key_Right);
        }
        Focus(kBill, row, col - 1);
        Key(Qt::Key_Right);
    }
};

TEST_F(BillEditTest, TheStartOfAnEditAcceptsOrRefusesEachCellOfTheBill) {
    struct Case {
        const char* name;
        const char* view;
        int row, col;
        Start how;
        const char* typed;
        // The editor's text when the edit opens; nullptr when it is refused.
        const char* editor;
        const char* message;
        bool unprotected;
    };
    const Case cases[] = {
        {"a task's number, typed", "B", 7, 1, Start::Typed, "X", "X", nullptr, false},
        {"a task's unit, with the mouse", "B", 7, 3, Start::NoKey, "", nullptr, nullptr, false},
        {"a designation, with the mouse", "B", 7, 2, Start::NoKey, "", "", nullptr, false},
        {"a quantity with F2 shows what the cell reads", "B", 7, 4, Start::F2, "", "11", nullptr, false},
        // The cells the bill locks refuse typing first; with the protection off (as the formatting
        // commands leave it) the start of the edit refuses them itself.
        {"a unit under a task's first row", "B", 8, 3, Start::Handler, "m", nullptr,
         "L'unité doit impérativement se trouver sur la première ligne d'un poste !", true},
        {"a number beside a sub-total", "B", 13, 1, Start::Handler, "X", nullptr,
         "Il est impossible d'inscrire un nom de poste face à récaptitulatif. !", true},
        {"a sub-total's label", "B", 13, 2, Start::Handler, "X", nullptr,
         "Ce libellé correspond à un récaptitulatif. Il est impossible de le modifier !", true},
        {"the blank row above a task", "B", 6, 2, Start::Handler, "X", nullptr,
         "Il est impératif de laisser une ligne blanche entre chaque poste !", true},
        {"a locked cell typed into with the protection off", "B", 13, 2, Start::Typed, "X", nullptr,
         "Les cellules verrouillées ne peuvent être modifiées", true},
        {"a released unit price, typed", "A", 5, 5, Start::Typed, "5", "5", nullptr, false},
        // F2 edits the task sheet's columns A to D and AO to AT only.
        {"F2 on a released unit price", "A", 5, 5, Start::F2, "", nullptr, nullptr, false},
        {"a zero typed stays", "A", 5, 5, Start::Typed, "0", "0", nullptr, false},
        {"a selling price, the protection off", "A", 5, 8, Start::Handler, "1", nullptr,
         "Cette cellule est calculée par Zexora. Vous ne pouvez la modifier !", true},
    };
    for (const Case& c : cases) {
        w_->MenuStrip(QString::fromLatin1(c.view));
        Book(kBill).Protection().SetProtected(!c.unprotected);
        ui::TestScript::ClearLog();
        if (c.message)
            ui::TestScript::Answer(ui::vbOK);
        StartOn(c.row, c.col, c.how, QString::fromUtf8(c.typed));
        EXPECT_EQ(Grid(kBill).Editing().EditInProgress(), c.editor != nullptr) << c.name;
        if (c.editor) {
            EXPECT_EQ(Grid(kBill).Editing().EditText(), QString::fromUtf8(c.editor)) << c.name;
        }
        EXPECT_EQ(ui::TestScript::MessageTexts(),
                  c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{})
            << c.name;
        Leave();
    }
}

// The unit belongs to a task's first row: the refusal takes the cursor up to it.
TEST_F(BillEditTest, AUnitTypedUnderATaskGoesBackToItsFirstRow) {
    w_->MenuStrip(QStringLiteral("B"));
    Book(kBill).Protection().SetProtected(false);
    ui::TestScript::Answer(ui::vbOK);
    StartOn(8, 3, Start::Handler, QStringLiteral("m"));
    EXPECT_EQ(Book(kBill).Row(), 7);
    EXPECT_EQ(Book(kBill).Col(), 3);
    EXPECT_FALSE(Grid(kBill).Editing().EditInProgress());
}

// With coefficients applied directly, the prices are forced in the build-up sheets and the
// coefficient opens the task's coefficient dialog instead of an edit.
TEST_F(BillEditTest, DirectCoefficientsRefuseThePricesAndOpenTheCoefficientDialog) {
    w_->MenuStrip(QStringLiteral("A"));
    w_->EnvirWord |= 0x800;
    ui::TestScript::Answer(ui::vbOK);
    StartOn(5, 5, Start::Typed, QStringLiteral("5"));
    EXPECT_FALSE(Grid(kBill).Editing().EditInProgress());
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
    EXPECT_EQ(
        ui::TestScript::Messages()[0].text,
        QStringLiteral("En mode 'Application directe de coefficients', il n'est pas possible de forcer des "
                       "prix à ce niveau. Forcez vos prix dans les minutes !"));
    EXPECT_EQ(ui::TestScript::Messages()[0].icon, ui::vbCritical);
    Leave();

    // The dialog opens on the task of the row, and a cancel leaves its coefficients as they were.
    const QString key = TaskKeyOfTaskRow(5);
    w_->State().WPRObject->Execute(
        QStringLiteral(
            "UPDATE WordProc SET WPRBordText01 = 'Transport', WPRBordValue01 = 1.1 WHERE WPRIndex = ?"),
        {key});
    bool opened = false;
    ui::TestScript::AnswerFormAs<KBordereau>([&](KBordereau& d) {
        opened = true;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Coefficients (marchés au bordereau)"));
        EXPECT_EQ(d.F1Book1->Book().TextRC(2, 2), QStringLiteral("Transport"));
        d.F1Book1->Book().SetEntryRC(2, 3, QStringLiteral("2"), true);
        d.Command1_Click(1);
    });
    ArriveFromTheLeft(5, 7);
    Keys(QStringLiteral("2"));
    EXPECT_TRUE(opened);
    EXPECT_FALSE(Grid(kBill).Editing().EditInProgress());
    EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty());
    EXPECT_EQ(TaskField(key, QStringLiteral("WPRBordValue01")).toDouble(), 1.1);
}

// An option's quantity stays at zero; a quantity set on an option marks it when accepted.
TEST_F(BillEditTest, AnOptionKeepsItsZeroQuantityAndAnAcceptedOneMarksIt) {
    w_->MenuStrip(QStringLiteral("A"));
    const QString key = TaskKeyOfTaskRow(5);
    w_->State().WPRObject->Execute(
        QStringLiteral("UPDATE WordProc SET WPRIsAnOption = 1, WPRQuantity = 0 WHERE WPRIndex = ?"), {key});
    ui::TestScript::Answer(ui::vbOK);
    StartOn(5, 4, Start::Typed, QStringLiteral("3"));
    EXPECT_FALSE(Grid(kBill).Editing().EditInProgress());
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Ce poste est en option, sa quantité doit rester à zéro !")});
    Leave();

    w_->State().WPRObject->Execute(QStringLiteral("UPDATE WordProc SET WPRQuantity = 2 WHERE WPRIndex = ?"),
                                   {key});
    Type(kBill, 5, 4, QStringLiteral("3"));
    EXPECT_EQ(TaskField(key, QStringLiteral("WPRIsAnOption")).toInt(), 2);
    EXPECT_EQ(TaskField(key, QStringLiteral("WPRQuantity")).toDouble(), 3);
}

// What an accepted entry becomes in the task and in the cells of both sheets.
TEST_F(BillEditTest, TheLabelTheUnitAndTheQuantityReachTheTaskAndTheCell) {
    struct Case {
        const char* name;
        const char* view;
        int row, col;
        const char* typed;
        const char* field;
        QVariant stored;
        // What the typed cell shows afterwards, and its formula (empty for a plain entry).
        const char* shown;
        const char* formula;
        const char* message;
    };
    const Case cases[] = {
        {"a quantity", "A", 5, 4, "7", "WPRQuantity", 7.0, "7", "", nullptr},
        {"a negative quantity", "A", 5, 4, "-3", "WPRQuantity", 7.0, "7", "",
         "Pour éviter les multiplications de chiffres négatifs. Zexora ne permet leur saisie que dans la "
         "colonne "
         "quantité des minutes, pas dans le bordereau !"},
        // Emptied, the quantity shows its former number again.
        {"a quantity that is no number", "A", 5, 4, "abc", "WPRQuantity", 7.0, "7", "7",
         "abc n'est pas un nombre !"},
        {"the total's quantity", "A", 3, 4, "2", "WPRQuantity", 1.0, "1", "",
         "Le poste récapitulatif d'un devis ne peut recevoir qu'une quantité de 1 !"},
        {"a unit too long", "A", 5, 3, "abcdefghijkl", "WPRUnit", QStringLiteral("abcdefghij"), "abcdefghij",
         "", "Ce texte est trop long pour une 'unité' (maxi 10 caractères) !"},
        // Texts that a spreadsheet would read as a number or a date stay as typed.
        {"a unit that reads as a date", "A", 5, 3, "1/2", "WPRUnit", QStringLiteral("1/2"), "1/2", "",
         nullptr},
        {"a label that reads as a number", "A", 5, 1, "0123", "WPRLabel", QStringLiteral("0123"), "0123", "",
         nullptr},
        {"a number label", "A", 5, 1, "P\"1", "WPRLabel", QStringLiteral("P\"1"), "P\"1", "", nullptr},
        {"a quantity on the bill of quantities", "B", 7, 4, "5", "WPRQuantity", 5.0, "5", "Arborescence!D5",
         nullptr},
    };
    for (const Case& c : cases) {
        w_->MenuStrip(QString::fromLatin1(c.view));
        const int taskRow = *c.view == 'A' ? c.row : int(Book(kBill).NumberSRC(2, c.row, 12));
        const QString key = TaskKeyOfTaskRow(taskRow);
        ui::TestScript::ClearLog();
        if (c.message)
            ui::TestScript::Answer(ui::vbOK);
        Type(kBill, c.row, c.col, QString::fromUtf8(c.typed));
        EXPECT_FALSE(Grid(kBill).Editing().EditInProgress()) << c.name;
        EXPECT_EQ(TaskField(key, QString::fromLatin1(c.field)), c.stored) << c.name;
        const int sheet = *c.view == 'A' ? 1 : 2;
        EXPECT_EQ(Book(kBill).TextSRC(sheet, c.row, c.col), QString::fromUtf8(c.shown)) << c.name;
        EXPECT_EQ(Book(kBill).FormulaSRC(sheet, c.row, c.col), QString::fromLatin1(c.formula)) << c.name;
        EXPECT_EQ(ui::TestScript::MessageTexts(),
                  c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{})
            << c.name;
        Leave();
    }
    // The label shows in the tree and in the header line of the task's build-up sheet.
    const QString key = TaskKeyOfTaskRow(5);
    EXPECT_EQ(w_->Tree().CatalogTree->Text(PosteTree::NodeKey(2)), QStringLiteral("P\"1"));
    EXPECT_TRUE(
        LineField(key, 0, QStringLiteral("Description")).toString().startsWith(QStringLiteral("P\"1 - ")));
}

// Over 250 characters nothing is stored and the cell stays in its edit.
TEST_F(BillEditTest, ATextOverTwoHundredFiftyCharactersIsRefusedAndTheEditGoesOn) {
    w_->MenuStrip(QStringLiteral("A"));
    const QString key = TaskKeyOfTaskRow(5);
    ui::TestScript::Answer(ui::vbOK);
    Type(kBill, 5, 3, QString(251, u'u'));
    EXPECT_TRUE(Grid(kBill).Editing().EditInProgress());
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral(
                  "Les textes saisis ne doivent en aucun cas excèder 250 caractères de longueur."
                  "\r\rUtilisez des cellules superposées si vous devez entrer des textes plus "
                  "longs.")});
    EXPECT_EQ(TaskField(key, QStringLiteral("WPRUnit")).toString(), QStringLiteral("m2"));
    Leave();
}

// The comment zone under the totals, and the selections that run across its ends.
TEST_F(BillEditTest, TheZoneTestFindsTheCommentZoneUnderTheTotals) {
    w_->MenuStrip(QStringLiteral("B"));
    // The grand total is row 25; three rows kept under it, none of them a tax line.
    w_->FreeBottomLines = 3;
    w_->Bill().MaxiTotalLine = 0;
    struct Case {
        int row1, col1, row2, col2;
        int zone;
    };
    const Case cases[] = {
        {26, 1, 28, 2, 1}, {27, 3, 27, 3, 1},   {25, 1, 26, 1, 2}, {28, 1, 29, 1, 2},
        {10, 1, 12, 4, 0}, {26, 27, 28, 30, 0}, {24, 1, 24, 1, 0},
    };
    for (const Case& c : cases) {
        Book(kBill).Selections().SetSelection(c.row1, c.col1, c.row2, c.col2);
        EXPECT_EQ(w_->Bill().InFreeArea(), c.zone)
            << c.row1 << "," << c.col1 << "-" << c.row2 << "," << c.col2;
    }
    // Two tax lines leave one row to the comments; without more rows than tax lines there is none.
    w_->Bill().MaxiTotalLine = 2;
    Book(kBill).Selections().SetSelection(28, 1, 28, 1);
    EXPECT_EQ(w_->Bill().InFreeArea(), 1);
    Book(kBill).Selections().SetSelection(27, 1, 27, 1);
    EXPECT_EQ(w_->Bill().InFreeArea(), 0);
    w_->FreeBottomLines = 2;
    Book(kBill).Selections().SetSelection(26, 1, 26, 1);
    EXPECT_EQ(w_->Bill().InFreeArea(), 0);

    // Typed in the comment zone, a text stays as typed and stores nothing.
    w_->FreeBottomLines = 3;
    w_->Bill().MaxiTotalLine = 0;
    // The comment rows are left open to typing.
    Book(kBill).Formats().FormatRange(2, sheet::Range{26, 1, 28, 26},
                                      [](sheet::CellFormat& f) { f.locked = false; });
    Type(kBill, 27, 1, QStringLiteral("Remarque"));
    EXPECT_EQ(Book(kBill).TextSRC(2, 27, 1), QStringLiteral("Remarque"));
    EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty());
}

// The banner over the bill of quantities follows the cursor once the keys move it.
TEST_F(BillEditTest, TheBannerSaysWhereTypingIsRefused) {
    w_->MenuStrip(QStringLiteral("B"));
    struct Case {
        int col;
        bool shown;
        const char* text;
    };
    // From column C of the first task's row, one step right at a time: D holds the quantity, E the
    // unit price, F the locked total; column B is left to the designations.
    const Case cases[] = {{4, true, "11"}, {5, true, "0.00"}, {6, true, "EDITION IMPOSSIBLE ICI"}};
    Focus(kBill, 7, 3);
    for (const Case& c : cases) {
        Key(Qt::Key_Right);
        ASSERT_EQ(Book(kBill).Col(), c.col);
        EXPECT_EQ(w_->Frame10->isVisibleTo(w_), c.shown) << c.col;
        EXPECT_EQ(w_->Label4->text(), QString::fromUtf8(c.text)) << c.col;
    }
    EXPECT_EQ(w_->Label4->palette().color(QPalette::WindowText), QColor(Qt::red));
    Focus(kBill, 7, 3);
    Key(Qt::Key_Left);
    ASSERT_EQ(Book(kBill).Col(), 2);
    EXPECT_FALSE(w_->Frame10->isVisibleTo(w_));
}

// On a forced price of the task sheet the hint waits, then shows the unforced amount.
TEST_F(BillEditTest, TheHintShowsTheUnforcedAmountOfAForcedPrice) {
    w_->MenuStrip(QStringLiteral("A"));
    const QString key = TaskKeyOfTaskRow(5);
    w_->State().WPRObject->Execute(QStringLiteral("UPDATE WordProc SET WPRForcedMode = -1, WPRPricePerUnit = "
                                                  "3.25, WPRtotalPrice = 35.75, WPRCoeff = 1.2 "
                                                  "WHERE "
                                                  "WPRIndex = ?"),
                                   {key});
    Book(kBill).SetNumberSRC(1, 5, 15, -1);
    struct Case {
        int col;
        bool pricesOutOfDate;
        const char* text;
    };
    // The coefficient is not known while the selling prices are out of date.
    const Case cases[] = {{5, true, "PU non forcé\r\n3.25"},
                          {7, false, "K non forcé\r\n1.200000"},
                          {7, true, "K non forcé\r\n#N/A"}};
    for (const Case& c : cases) {
        w_->GlobalPVIsWrong = c.pricesOutOfDate;
        ArriveFromTheLeft(5, c.col);
        ASSERT_TRUE(w_->Timer3->Enabled()) << c.col;
        w_->Bill().ForcedPrices().Timer3_Timer();
        EXPECT_FALSE(w_->Timer3->Enabled());
        EXPECT_TRUE(w_->Text2->isVisibleTo(w_)) << c.col;
        EXPECT_EQ(w_->Text2->text(), QString::fromUtf8(c.text)) << c.col;
        EXPECT_EQ(w_->Text2->width(), 1700 / 15);
        EXPECT_TRUE(w_->Timer4->Enabled());
        w_->Bill().ForcedPrices().Timer4_Timer();
        EXPECT_FALSE(w_->Text2->isVisibleTo(w_));
    }
    // Elsewhere the hint stops.
    Key(Qt::Key_Right);
    EXPECT_FALSE(w_->Timer3->Enabled());
}

} // namespace
