// The request window over a real quotation opened in its window: the modes, the pick lists and
// buttons, the validation's messages, the runs over a scope, the stop, the refresh from the
// bases, the undo point, the request file.
#include "tests/exchange/ModifAutoFixture.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "exchange/RequestFile.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/controls/Outline.h"
#include "quotewin/tree/Poste2.h"
#include "quotewin/tree/PosteTree.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/update/Transfer.h"

#include <QLabel>
#include <QTimer>

namespace {

using testsupport::TaskIndex;
using ui::TestScript;

// The subclass adds nothing to the shared fixture; it only gives these tests a suite name of their
// own. Helpers such as OpenQuotation, InQuotationWindow, Type and LineField come from the base.
class ModifAutoQuotationTest : public testsupport::ModifAutoTest {};

// One way of opening the window. The four numbers go into the globals DialogNumber8, 9, 2 and 3
// before the window is built, and the window picks its mode from their combination. The other
// members are what must be seen as soon as the constructor has returned.
struct ModeCase {
    double n8, n9, n2, n3;
    const char* caption;
    const char* firstField;
    const char* request;
    bool verbs;
    bool scopeButton;
};

// Runs the window's constructor once for each combination of the mode globals and compares the
// result with the table. The order of steps matters: the globals must be set before the
// constructor runs, since that is the moment the mode is taken.
TEST_F(ModifAutoQuotationTest, EachModeOpensWithItsCaptionCatalogueRequestAndButtons) {
    const QString base = MakeBase(1, QStringLiteral("Tarif.ZXB"));
    // The case with DialogNumber8 and DialogNumber9 both at zero shows this base in its scope box.
    // The file is made as Tarif.ZXB and read back as "Tarif.zxb ; ", so the name is not shown
    // letter for letter as it was given.
    BaseToOpen = base;
    // The cases differ by very little: the third and fourth are told apart by DialogNumber3 alone,
    // and the fifth differs from the third by DialogNumber2. The last three start from a condition
    // already filled in and have the verbs button disabled, since what they do with the lines is
    // fixed by the mode.
    const std::vector<ModeCase> cases = {
        {-1, 0, 0, 0, "Modifications automatiques", " [Numéro_de_ligne] ", "SI ;", true, true},
        {0, 0, 0, 0, "Modifications automatiques", " [Description] ", "SI ;", true, true},
        {0, -1, -1, 0, "Reporter calcul étendu sur les articles...", " [Description] ", "SI [Description] <> \"\";",
         false, true},
        {0, -1, -1, -1, "Détruire calcul étendu sur les articles...", " [Description] ",
         "SI [Description] <> \"\";", false, true},
        {0, -1, 0, 0, "Générer base spécifique...", " [Numéro_de_ligne] ",
         "SI [Description] <> \"\" ET [Quantité] <> 0;", false, true},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.caption);
        DialogNumber8 = c.n8, DialogNumber9 = c.n9, DialogNumber2 = c.n2, DialogNumber3 = c.n3;
        // DialogText4 is a global through which windows hand text to each other. It is emptied
        // before each construction so that nothing left by an earlier case can reach the window
        // under test.
        DialogText4.clear();
        ModifAuto f;
        EXPECT_EQ(f.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(f.FieldsList->item(0)->text(), QString::fromUtf8(c.firstField));
        EXPECT_EQ(f.Text2->toPlainText(), QString::fromUtf8(c.request));
        // The caret waits just before the final semicolon, so that what is typed or picked lands
        // inside the request. For "SI ;", four characters long, the position is 3.
        EXPECT_EQ(f.Text2->textCursor().position(), f.Text2->toPlainText().size() - 1);
        EXPECT_EQ(f.Button[3]->isEnabled(), c.verbs);
        EXPECT_EQ(f.Button[0]->isEnabled(), c.scopeButton);
        // The button array has a hole at index 4, so a loop over it must test for null before
        // using an element.
        EXPECT_EQ(f.Button[4], nullptr);
        EXPECT_EQ(f.ConditionsList->count(), 11);
        EXPECT_EQ(f.VerbsList->count(), 2);
        EXPECT_EQ(f.Label2->text(), QStringLiteral("Sans_Nom.REQ"));
        // Only the second case of the table meets this condition; it works on the base named
        // above, and its scope box and field count are checked against that base.
        if (c.n8 == 0 && c.n9 == 0) {
            EXPECT_EQ(f.Text1->toPlainText(), QStringLiteral("Tarif.zxb ; "));
            EXPECT_EQ(f.FieldsList->count(), 15);
        }
    }
    // The mode globals outlive the test. Left at the values of the last case, they would choose
    // the mode of a window opened by a later test.
    DialogNumber8 = DialogNumber9 = DialogNumber2 = DialogNumber3 = 0;
}

// Drives the window through real key presses and clicks while it is open from the quotation's
// menu. No run is started, so the closing checks also show that opening, editing and leaving the
// window does not count as an applied change.
TEST_F(ModifAutoQuotationTest, TheBuildUpSelectionGivesTheRequestAndTheListsInsertAtTheCaret) {
    Poste* w = OpenQuotation();
    ASSERT_NE(w, nullptr);
    // The menu command passes its context through three globals: DialogText5 comes back as the
    // scope's task index and DialogText6 as the scope's text, while DialogText4 carries the
    // request. They must be set before the menu call at the end of the test.
    DialogText4 = QStringLiteral("SI [Numéro_de_ligne] > 1 ET [Numéro_de_ligne] < 4 ALORS ;");
    DialogText5 = TaskIndex({1, 1, 1});
    DialogText6 = QStringLiteral("1.1 [Minute]");
    // The handler is registered before the menu call because it runs while that call has the
    // window open. It therefore has to end by pressing Button[8], and the checks on the globals
    // can only follow the menu call.
    TestScript::AnswerFormAs<ModifAuto>([&](ModifAuto& f) {
        EXPECT_EQ(f.Text1->toPlainText(), QStringLiteral("1.1 [Minute]"));
        EXPECT_EQ(f.ScopeDefinition(), TaskIndex({1, 1, 1}));
        EXPECT_EQ(f.Text2->textCursor().position(), f.Text2->toPlainText().size() - 1);
        EXPECT_TRUE(f.Label6->isVisibleTo(&f) || !f.SSFrame3->isVisible());
        // The fields list: arrows move without inserting, Enter inserts with the blanks.
        f.Button[2]->click();
        EXPECT_TRUE(f.FieldsList->isVisible());
        // While a pick list is open, the run button and the operators are disabled; they come back
        // once the list closes. Otherwise a run or an insertion could start in the middle of a
        // choice.
        EXPECT_FALSE(f.Button[5]->isEnabled());
        EXPECT_FALSE(f.Opers[0]->isEnabled());
        const QString before = f.Text2->toPlainText();
        // The keys go to whatever widget has the focus, not to the list by name, so the test also
        // proves that opening the list moved the focus there. Three steps down reach [Quantité],
        // the field that Enter inserts below.
        for (int k = 0; k < 3; ++k)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(f.Text2->toPlainText(), before);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(f.FieldsList->isVisible());
        EXPECT_TRUE(f.Button[5]->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), f.Text2);
        // The inserted field brings a blank on both sides and goes in before the semicolon. A text
        // ending in "ALORS ;" thus ends in "ALORS  [Quantité] ;", with two blanks between the
        // words; the doubled blank is expected.
        EXPECT_EQ(f.Text2->toPlainText(), before.left(before.size() - 1) + QStringLiteral(" [Quantité] ;"));
        // Escape closes a list without inserting.
        f.Button[1]->click();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(f.ConditionsList->isVisible());
        EXPECT_EQ(f.Text2->toPlainText(), before.left(before.size() - 1) + QStringLiteral(" [Quantité] ;"));
        // The operator buttons: "x" inserts the "*" of the language.
        f.Opers[4]->click();
        f.Opers[2]->click();
        // Each operator also brings its own two blanks. After " [Quantité] " come " = " and " * ",
        // which gives the doubled blanks in the expected ending. The semicolon is still last, so
        // the caret has stayed in front of it through three insertions.
        EXPECT_TRUE(f.Text2->toPlainText().endsWith(QStringLiteral(" [Quantité]  =  * ;")));
        // The forced price's notice.
        f.Button[2]->click();
        f.FieldsList->setCurrentRow(24);
        // The answer must be queued before the key press, because the notice opens while the key
        // is being handled and the call does not return until the message is answered.
        TestScript::Answer(ui::vbOK);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        const ui::DialogRecord* notice = TestScript::FindMessageStartingWith(QStringLiteral("Si vous assignez"));
        // A failed ASSERT inside the lambda leaves the lambda only, not the test, so the
        // statements after the menu call would still run.
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->text,
                  QStringLiteral("Si vous assignez la valeur zéro (0) à ce champ, il sera considéré comme 'Non forcé'.\r\n"
                                 "Pour le forcer à la valeur zéro, placez y la valeur moins un (-1)\r\n\r\n"
                                 "Cette remarque est également valable pour faire des tests sur ce champ."));
        EXPECT_EQ(notice->title, QStringLiteral("ATTENTION : Champ à gestion spéciale"));
        EXPECT_EQ(notice->icon, ui::vbInformation);
        // The notice informs and does not refuse: once it is answered, the field is inserted like
        // the others.
        EXPECT_TRUE(f.Text2->toPlainText().contains(QStringLiteral(" [Prix_Unit_Forcé] ")));
        f.Button[8]->click();
    });
    w->Menus().ModifAutomatique();
    EXPECT_FALSE(ModifAutoApplied);
    // The request passed in must not stay in the global after the window has closed, or the next
    // window to read it would take it for its own.
    EXPECT_TRUE(DialogText4.isEmpty());
}

// A list of requests that must be refused, the scope it is launched over, and the expected message
// with the part of the text the window should select.
struct WindowFault {
    const char* request;
    const char* scope;
    QString message;
    const char* selected; // nullptr: nothing selected
};

// The three cases cover a type error inside one request, a missing scope and a missing final
// semicolon. In each, the list is checked as a whole before the first write, and the user is put
// back where the correction has to be made.
TEST_F(ModifAutoQuotationTest, AFaultyListIsToldWithItsRequestSelectedAndNothingWritten) {
    Poste* w = OpenQuotation();
    ASSERT_NE(w, nullptr);
    // These messages break their lines with a bare carriage return, not with a line feed, and the
    // comparison is made on the full text, so the expected strings have to be built the same way.
    const QString CR = QStringLiteral("\r");
    // In the first case request 1 is valid and request 2 gives a text to a numeric field. The
    // expected selection starts right after the first semicolon, leading blank included, and stops
    // before the second. The quantity 1,5 is written with the decimal comma that the message
    // itself recalls.
    const std::vector<WindowFault> cases = {
        {"SI [Quantité] > 0 ALORS [Remise] = 5 ; SI [Quantité] > 1,5 ALORS [Remise] = \"a\" ;", "Total [Devis complet]",
         QStringLiteral("Erreur dans requête N° 2") + CR + QStringLiteral("Un champ numérique ou date ne peut") + CR +
             QStringLiteral("se voir assigner qu'une valeur numérique, un champ") + CR +
             QStringLiteral("numérique, une date valide représentée dans le") + CR +
             QStringLiteral("format de votre système ou un champ date.") + CR +
             QStringLiteral("Rappel : le séparateur décimal de votre") + CR + QStringLiteral("système est : ,"),
         " SI [Quantité] > 1,5 ALORS [Remise] = \"a\" "},
        {"SI [Quantité] > 0 ALORS [Remise] = 5 ;", "",
         QStringLiteral("Vous devez spécifier la portée de") + CR + QStringLiteral("la requête !"), nullptr},
        {"SI [Quantité] > 0 ALORS [Remise] = 5", "Total [Devis complet]",
         QStringLiteral("Toutes les requêtes doivent se terminer") + CR + QStringLiteral("par un point virgule !") + CR +
             QStringLiteral("Vérifiez la dernière requête de la liste."),
         nullptr},
    };
    for (const WindowFault& c : cases) {
        SCOPED_TRACE(c.request);
        // The icon is read from the first message in the log, so the messages of the previous case
        // must be gone.
        TestScript::ClearLog();
        // The selection is copied out of the handler because the window exists only while the
        // handler runs; it is compared after the message has been checked.
        QString selected;
        QWidget* focus = nullptr;
        InQuotationWindow(*w, TaskIndex({1}), QString::fromUtf8(c.scope), [&](ModifAuto& f) {
            Type(f, QString::fromUtf8(c.request));
            TestScript::Answer(ui::vbOK);
            f.Button[5]->click();
            selected = f.Text2->textCursor().selectedText();
            focus = QApplication::focusWidget();
            EXPECT_FALSE(f.SSFrame3->isVisible());
            // The place the focus returns to depends on the fault: an empty scope leads to the
            // scope button, a fault in the text leads to the request box. Only the second case has
            // an empty scope.
            if (!c.selected && QString::fromUtf8(c.scope).isEmpty()) {
                EXPECT_EQ(focus, f.Button[0]);
            } else {
                EXPECT_EQ(focus, f.Text2);
            }
        });
        ASSERT_TRUE(testsupport::MessageShown(c.message)) << testsupport::ScriptLog();
        EXPECT_EQ(TestScript::Messages().front().icon, ui::vbExclamation);
        if (c.selected) {
            EXPECT_EQ(selected, QString::fromUtf8(c.selected));
        }
        EXPECT_EQ(LineField(*w, {1, 1, 1}, 2, QStringLiteral("PriceOff")).toDouble(), 0.0);
        EXPECT_EQ(LineField(*w, {1, 1, 1}, 2, QStringLiteral("Description")).toString(), QStringLiteral("Cloison"));
    }
}

// Launches three requests over branch 1.1 and checks the panel's figures, the lines themselves,
// the tasks marked and the flags left on the quotation. Values seen in the window are copied out
// inside the handler and compared after it.
TEST_F(ModifAutoQuotationTest, ARunChangesTheLinesOfItsBranchAndMarksItsTasks) {
    Poste* w = OpenQuotation();
    ASSERT_NE(w, nullptr);
    // Reset before the run so that the nonzero value checked at the end can only come from what
    // follows.
    w->State().NeedToSave = 0;
    QStringList counters;
    QString status, counter;
    std::vector<bool> marks;
    InQuotationWindow(*w, TaskIndex({1, 1}), QStringLiteral("1 [ ] [Branche]"), [&](ModifAuto& f) {
        // The requests depend on each other's results: the second looks for the discount of 10
        // that the first has just written, so it finds lines only if each request sees the changes
        // made before it. The third is typed in lower case and still matches the stored "Mur
        // porteur", so the comparison of texts ignores case.
        Type(f, QStringLiteral("SI [Quantité] > 4 ALORS [Remise] = 10 ;\nSI [Remise] = 10 ALORS [K_négociation] = 9 ;\n"
                               "SI [Description] = \"mur porteur\" ALORS EFFACER_LIGNE ;"));
        f.Button[5]->click();
        // The run's own marks, before the window's closing marks everything for recalculation.
        for (auto task : {TaskIndex({1, 1}), TaskIndex({1, 1, 1}), TaskIndex({1, 1, 2}), TaskIndex({1, 2, 1}),
                          TaskIndex({1})})
            marks.push_back(TaskWrongAt(*w, task));
        // The run panel, SSFrame3, takes the place of the editing panel, SSFrame1, and stays after
        // the run to show its results until Command1 is pressed.
        EXPECT_TRUE(f.SSFrame3->isVisible());
        EXPECT_FALSE(f.SSFrame1->isVisible());
        EXPECT_FALSE(f.Button[0]->isEnabled());
        for (int k = 0; k < 3; ++k)
            counters << f.Label4[size_t(k)]->text();
        status = f.Label3->text();
        counter = f.Label5->text();
        // Command1 has two roles. During a run it stops the run; once the run has ended it carries
        // this caption and leads back to the requests.
        EXPECT_EQ(f.Command1->text(), QStringLiteral("&Retour aux requètes"));
        f.Command1->click();
        EXPECT_TRUE(f.SSFrame1->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), f.Text2);
    });
    // One counter for each request, giving the lines it changed. The first two agree at 3 because
    // the second request picks exactly the lines the first one discounted; one line was blanked.
    EXPECT_EQ(counters, (QStringList{QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("1")}));
    EXPECT_EQ(status, QStringLiteral("Terminé"));
    // This counter is about lines gone through, not lines changed: the branch has five, of which
    // three met the first condition.
    EXPECT_EQ(counter, QStringLiteral("5"));
    // Lines of 1.1 and 1.2 with a quantity above 4; the coefficient held at 5.
    EXPECT_EQ(LineField(*w, {1, 1, 1}, 2, QStringLiteral("PriceOff")).toDouble(), 10.0);
    // The request asked for 9 and the stored value is 5, so an assignment beyond the coefficient's
    // limit is held at that limit and is not refused.
    EXPECT_EQ(LineField(*w, {1, 1, 1}, 2, QStringLiteral("CoeffOnPrice")).toDouble(), 5.0);
    EXPECT_EQ(LineField(*w, {1, 1, 2}, 1, QStringLiteral("PriceOff")).toDouble(), 10.0);
    EXPECT_EQ(LineField(*w, {1, 1, 1}, 3, QStringLiteral("PriceOff")).toDouble(), 0.0);
    // The line blanked keeps its task and number.
    EXPECT_EQ(LineField(*w, {1, 1, 1}, 1, QStringLiteral("Description")).toString(), QString());
    // Blanking a line keeps its row and puts the fields back to neutral values, which are 1 for
    // the coefficient and 0 for the discount. A coefficient of 0 would not be neutral, since it
    // multiplies.
    EXPECT_EQ(LineField(*w, {1, 1, 1}, 1, QStringLiteral("CoeffOnPrice")).toDouble(), 1.0);
    EXPECT_EQ(LineField(*w, {1, 1, 1}, 1, QStringLiteral("PriceOff")).toDouble(), 0.0);
    // Outside the branch nothing changed.
    EXPECT_EQ(LineField(*w, {1, 2, 1}, 1, QStringLiteral("PriceOff")).toDouble(), 0.0);
    // This line of task 1.2.1 carries the very text the third request looks for. It survives
    // because the scope is applied as well as the condition.
    EXPECT_EQ(LineField(*w, {1, 2, 1}, 2, QStringLiteral("Description")).toString(), QStringLiteral("Mur porteur"));
    // In the order sampled: 1.1, 1.1.1 and 1.1.2 are marked, 1.2.1 and the root are not. The
    // marking during the run therefore covers the scope and what lies under it, but does not climb
    // to the parent.
    EXPECT_EQ(marks, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_TRUE(ModifAutoApplied);
    EXPECT_NE(w->State().NeedToSave, 0);
}

// Stops a long run from inside its own event processing and checks that the panel's counters agree
// with what the table really holds.
TEST_F(ModifAutoQuotationTest, TheStopButtonEndsTheRunAfterTheRecordUnfinished) {
    // The content has to be large, because the run must still be going when it first lets events
    // through. With a few lines it could finish before the stop is seen.
    testsupport::QuotationContent content = testsupport::RealisticPricedContent({3, 20, 3000});
    Poste* w = OpenQuotation(content);
    ASSERT_NE(w, nullptr);
    QString status;
    qint64 counted = 0;
    InQuotationWindow(*w, TaskIndex({1}), QStringLiteral("Total [Devis complet]"), [&](ModifAuto& f) {
        Type(f, QStringLiteral("SI [Quantité] > -1 ALORS [Description] = \"arrêté\" ;"));
        // The user presses the stop button as soon as the run lets the window answer.
        QTimer::singleShot(0, &f, [&f] { f.Command1->click(); });
        // This click does not return until the run is over, so the stop has to be scheduled
        // beforehand. The zero-delay timer fires the first time the run processes events, and
        // Command1 is then the stop button.
        f.Button[5]->click();
        status = f.Label3->text();
        counted = f.Label4[0]->text().toLongLong();
        // The condition holds for the lines gone through, so both counters must be equal. A
        // difference would mean that a line was counted and left half treated.
        EXPECT_EQ(f.Label5->text().toLongLong(), counted);
        // The close box during a run only beeps; after it the panel is left.
        EXPECT_EQ(f.Command1->text(), QStringLiteral("&Retour aux requètes"));
    });
    EXPECT_EQ(status, QStringLiteral("Non terminé !!!"));
    int changed = 0;
    // The table is counted directly rather than trusting the panel. It also shows that a stop
    // keeps the lines already written, whereas a failed write takes them back.
    w->State().MinuteObjectDatabase->ReadRows(
        QStringLiteral("SELECT COUNT(*) FROM \"Minute\" WHERE \"Description\" = 'arrêté'"), {},
        [&](const db::RowView& row) { changed = int(row.Number(0)); });
    EXPECT_EQ(changed, counted);
    EXPECT_LT(counted, 3000);
}

// No run is started: showing the run panel and hiding the editing panel is enough to put the
// window in that state. Closing is refused both by the close box and by Escape, and becomes
// possible once Command1 has brought the editing panel back.
TEST_F(ModifAutoQuotationTest, TheCloseBoxDuringARunOnlyBeeps) {
    DialogNumber8 = -1, DialogNumber9 = 0, DialogNumber2 = 0, DialogNumber3 = 0;
    ModifAuto f;
    f.show();
    f.SSFrame3->show();
    f.SSFrame1->hide();
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible());
    f.Command1->click();
    EXPECT_TRUE(f.SSFrame1->isVisibleTo(&f));
    EXPECT_TRUE(f.close());
}

// Checks that the refresh opens the update window wherever it stands in the list, that the
// requests beside it still run, and that a scope smaller than the quotation needs the user's
// consent first.
TEST_F(ModifAutoQuotationTest, ARefreshAllRequestRunsTheUpdateBeforeOrAfterTheRequests) {
    Poste* w = OpenQuotation();
    ASSERT_NE(w, nullptr);
    for (const char* text : {"ACTUALISER_TOUT ; SI [Quantité] > 4 ALORS [Remise] = 2 ;",
                             "SI [Quantité] > 4 ALORS [Remise] = 3 ; ACTUALISER_TOUT ;", "ACTUALISER_TOUT ;"}) {
        SCOPED_TRACE(text);
        // The journal gathers commands over the life of the quotation window. Without this, the
        // entry found in the second and third passes could be the one left by the first.
        w->State().CommandJournal.clear();
        QString during;
        bool panel = false;
        InQuotationWindow(*w, TaskIndex({1}), QStringLiteral("Total [Devis complet]"), [&](ModifAuto& f) {
            // This second handler must be in place before the run starts, since the update window
            // is opened from inside the click on Button[5]. DialogText4 is sampled while that
            // window is open because it is empty again afterwards.
            TestScript::AnswerFormAs<Transfer>([&](Transfer& t) {
                during = DialogText4;
                t.close();
            });
            Type(f, QString::fromUtf8(text));
            f.Button[5]->click();
            panel = f.SSFrame3->isVisible();
        });
        // The text tells the update window who called it. It must be present during the call and
        // gone after it, as the next check requires.
        EXPECT_EQ(during, QStringLiteral("MODIFAUTO"));
        EXPECT_TRUE(DialogText4.isEmpty());
        const auto& journal = w->CommandJournal();
        EXPECT_NE(std::find(journal.begin(), journal.end(), QStringLiteral("Transfer.Show()")), journal.end());
        // The refresh alone runs and nothing else happens.
        EXPECT_EQ(panel, QLatin1String(text) != QLatin1String("ACTUALISER_TOUT ;"));
    }
    // The three passes work on the same quotation: the first sets 2, the second 3, and the third
    // has no request to write anything. The value left is therefore 3.
    EXPECT_EQ(LineField(*w, {1, 1, 1}, 2, QStringLiteral("PriceOff")).toDouble(), 3.0);
    // Over part of the quotation the user is asked first; No runs nothing.
    TestScript::ClearLog();
    InQuotationWindow(*w, TaskIndex({1, 1}), QStringLiteral("1 [ ] [Branche]"), [&](ModifAuto& f) {
        Type(f, QStringLiteral("ACTUALISER_TOUT ; SI [Quantité] > 4 ALORS [Remise] = 4 ;"));
        TestScript::Answer(ui::vbNo);
        f.Button[5]->click();
        EXPECT_FALSE(f.SSFrame3->isVisible());
    });
    const ui::DialogRecord* asked = TestScript::FindMessageStartingWith(QStringLiteral("ATTENTION : La requête"));
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->buttons, ui::vbYesNo);
    // The second button, No, is the default, so pressing Enter without reading does not launch a
    // refresh that reaches beyond the chosen scope.
    EXPECT_EQ(asked->defaultButton, ui::vbDefaultButton2);
    // A refusal drops the whole list and not just the refresh: the discount stays at 3 and the
    // request for 4 is not run.
    EXPECT_EQ(LineField(*w, {1, 1, 1}, 2, QStringLiteral("PriceOff")).toDouble(), 3.0);
}

// Makes the second request fail on a line after the first request has already written to it and to
// the line before. What is expected is a full return to the earlier state, with the window back on
// its requests.
TEST_F(ModifAutoQuotationTest, AFailedWriteStopsTheRunAndTakesBackWhatItWrote) {
    Poste* w = OpenQuotation();
    ASSERT_NE(w, nullptr);
    // The lines' discount cannot be changed on this handle.
    db::WriteFilter filter;
    filter.table = QStringLiteral("Minute");
    // Only the discount is protected, so changes of description go through and the failure comes
    // in the middle of the run, once there is something to take back.
    filter.protectedFields = {QStringLiteral("PriceOff")};
    w->State().MinuteObjectDatabase->SetWriteFilter(filter);
    TestScript::ClearLog();
    InQuotationWindow(*w, TaskIndex({1}), QStringLiteral("Total [Devis complet]"), [&](ModifAuto& f) {
        Type(f, QStringLiteral("SI [Quantité] >= 0 OU [Quantité] < 1 ALORS [Description] = \"vu\" ; "
                               "SI [Quantité] > 10 ALORS [Remise] = 1 ;"));
        // ">=" is no operator: the list is refused first.
        TestScript::Answer(ui::vbOK);
        f.Button[5]->click();
        Type(f, QStringLiteral("SI [Quantité] > -1 ALORS [Description] = \"vu\" ; SI [Quantité] > 10 ALORS [Remise] = 1 ;"));
        TestScript::Answer(ui::vbOK);
        f.Button[5]->click();
        EXPECT_FALSE(f.SSFrame3->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), f.Text2);
        // The recalculation marks follow the data: a run that has been taken back must not leave
        // its tasks marked.
        EXPECT_FALSE(TaskWrong(*w, {1, 1, 1}));
    });
    // The filter belongs to the quotation's own database handle and would go on refusing writes,
    // so it is lifted before the test ends.
    w->State().MinuteObjectDatabase->SetWriteFilter({});
    const ui::DialogRecord* told = TestScript::FindMessageStartingWith(QStringLiteral("Le traitement s'est arrêté sur la ligne 2 de la tâche ") + TaskIndex({1, 1, 1}));
    ASSERT_NE(told, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(told->icon, ui::vbCritical);
    // Line 1 had been written before the failure: taken back.
    EXPECT_EQ(LineField(*w, {1, 1, 1}, 1, QStringLiteral("Description")).toString(), QStringLiteral("Mur porteur"));
}

// Goes through the toolbar and an open build-up sheet, because that route leaves a transaction
// open after the window closes. Rolling it back must restore the lines in a single step.
TEST_F(ModifAutoQuotationTest, TheUndoPointOfTheBuildUpViewUndoesTheWholeRun) {
    Poste* w = OpenQuotation();
    ASSERT_NE(w, nullptr);
    // The sheet of task 2.1 open in the build-up view, the tool clicked as the user clicks it.
    w->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(5));
    w->MenuStrip(QStringLiteral("M"));
    // The sheet opens in response to events, so they have to be processed before the open task can
    // be checked. The ASSERT that follows guards the test's premise: with another task open, the
    // scope would be a different one.
    ui::DoEvents();
    ASSERT_EQ(w->State().TaskCurrentlyOpen, TaskIndex({1, 2, 1}));
    TestScript::ClearLog();
    QString scope, request;
    TestScript::AnswerFormAs<ModifAuto>([&](ModifAuto& f) {
        scope = f.Text1->toPlainText();
        request = f.Text2->toPlainText();
        Type(f, QStringLiteral("SI [Quantité] > 4 ALORS [Description] = \"fait\" ;"));
        f.Button[5]->click();
        // Two steps are needed to leave: Command1 returns from the run panel to the requests, and
        // Button[8] can then close the window, which refuses to close while the run panel is
        // shown.
        f.Command1->click();
        f.Button[8]->click();
    });
    QAction* tool = main_->SSToolBarsMDIZX->Action(QStringLiteral("ID_Modificationsautomatiques"));
    ASSERT_NE(tool, nullptr);
    tool->trigger();
    EXPECT_TRUE(scope.endsWith(QStringLiteral(" [Minute]"))) << scope.toStdString();
    EXPECT_EQ(request, QStringLiteral("SI ;"));
    // The transaction outlives the window on purpose: it is the undo point. The values read next
    // are those seen inside it, before anything is confirmed.
    ASSERT_TRUE(w->TransactionOpen) << testsupport::ScriptLog();
    EXPECT_EQ(LineField(*w, {1, 2, 1}, 1, QStringLiteral("Description")).toString(), QStringLiteral("fait"));
    // This line also has a quantity above 4, but it belongs to task 1.1.1. The scope given by the
    // open sheet kept the run to that sheet.
    EXPECT_EQ(LineField(*w, {1, 1, 1}, 2, QStringLiteral("Description")).toString(), QStringLiteral("Cloison"));
    w->RollBackTheTrans();
    EXPECT_EQ(LineField(*w, {1, 2, 1}, 1, QStringLiteral("Description")).toString(), QStringLiteral("Peinture"));
}

// Writes a request file, reads it back, then tries the three ways it can go wrong: a scope unknown
// to this quotation, a damaged file, and a destination that cannot be written.
TEST_F(ModifAutoQuotationTest, RequestFilesKeepTheTextsAndTheScopeOfTheirQuotation) {
    Poste* w = OpenQuotation();
    ASSERT_NE(w, nullptr);
    const QString file = Folder + QStringLiteral("Remises.REQ");
    // The text goes in with a carriage return and line feed, but the text box keeps a plain line
    // feed, and that is what the file and the later reading show.
    const QString text = QStringLiteral("SI [Quantité] > 4\r\nALORS [Remise] = 2 ;");
    InQuotationWindow(*w, TaskIndex({1, 1}), QStringLiteral("1 [ ] [Branche]"), [&](ModifAuto& f) {
        f.Text2->setPlainText(text);
        // The name is given without an extension. The label and the shared path checked below both
        // end in .REQ, so the save adds it.
        TestScript::AnswerPaths({Folder + QStringLiteral("Remises")});
        TestScript::Answer(ui::vbYes);
        f.Button[7]->click();
        EXPECT_EQ(f.Label2->text(), QStringLiteral("Remises.REQ"));
    });
    EXPECT_EQ(w->State().SharedREQFile, file);
    const QByteArray bytes = fs::ReadAllBytes(file);
    // The bytes are compared with the encoding of three parts in this order: the scope's text, the
    // requests, the scope's task index. The text alone would not be enough to find the task again
    // on reading.
    EXPECT_EQ(bytes, RequestFile::Encode({QStringLiteral("1 [ ] [Branche]"), QStringLiteral("SI [Quantité] > 4\nALORS [Remise] = 2 ;"),
                                          TaskIndex({1, 1})}));
    // Read back in a new window: the texts and the scope, the task being there under that path.
    InQuotationWindow(*w, QString(), QString(), [&](ModifAuto& f) {
        TestScript::AnswerPaths({file});
        f.Button[6]->click();
        EXPECT_EQ(f.Text2->toPlainText(), QStringLiteral("SI [Quantité] > 4\nALORS [Remise] = 2 ;"));
        EXPECT_EQ(f.Text1->toPlainText(), QStringLiteral("1 [ ] [Branche]"));
        EXPECT_EQ(f.ScopeDefinition(), TaskIndex({1, 1}));
        // After a file is read the caret stands at the start, unlike the opening of the window,
        // where it waits before the last semicolon.
        EXPECT_EQ(f.Text2->textCursor().position(), 0);
    });
    // A scope of a task that this quotation does not have is emptied, with its message.
    fs::WriteAllBytesAtomic(file, RequestFile::Encode({QStringLiteral("9 [ ] [Branche]"), QStringLiteral("SI ;"),
                                                       TaskIndex({1, 9})}));
    TestScript::ClearLog();
    InQuotationWindow(*w, QString(), QString(), [&](ModifAuto& f) {
        TestScript::AnswerPaths({file});
        TestScript::Answer(ui::vbOK);
        f.Button[6]->click();
        // The text and the task index are emptied together. Keeping the text alone would show a
        // scope that no longer points to anything.
        EXPECT_TRUE(f.Text1->toPlainText().isEmpty());
        EXPECT_TRUE(f.ScopeDefinition().isEmpty());
    });
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("La portée définie dans cette requête\rn'est pas applicable pour "
                                                         "ce devis.\rRedéfinissez la !")));
    // A damaged file leaves the window's texts as they were.
    fs::WriteAllBytesAtomic(file, "Handling file for Zexora Request\r\nTotal\r\n");
    TestScript::ClearLog();
    InQuotationWindow(*w, TaskIndex({1}), QStringLiteral("Total [Devis complet]"), [&](ModifAuto& f) {
        f.Text2->setPlainText(QStringLiteral("SI [Remise] = 1 ALORS [Remise] = 2 ;"));
        TestScript::AnswerPaths({file});
        TestScript::Answer(ui::vbOK);
        f.Button[6]->click();
        // The file breaks off after its first lines. The texts typed before must survive, so a
        // file has to be decoded completely before anything in the window is replaced.
        EXPECT_EQ(f.Text2->toPlainText(), QStringLiteral("SI [Remise] = 1 ALORS [Remise] = 2 ;"));
        EXPECT_EQ(f.Text1->toPlainText(), QStringLiteral("Total [Devis complet]"));
    });
    EXPECT_TRUE(testsupport::MessageShownStartingWith(
        QStringLiteral("Le fichier sélectionné ne correpond pas à un fichier de requête Zexora ou est endommagé.\r"
                       "Erreur N°: 000062\r")));
    // A file that cannot be replaced.
    const QString folder = Folder + QStringLiteral("Dossier.REQ");
    // A folder bearing the file's name is a simple way to make the write fail, since a file cannot
    // take the place of a folder.
    fs::MkDir(folder);
    TestScript::ClearLog();
    InQuotationWindow(*w, TaskIndex({1}), QStringLiteral("Total [Devis complet]"), [&](ModifAuto& f) {
        TestScript::AnswerPaths({folder});
        TestScript::Answer(ui::vbYes);
        TestScript::Answer(ui::vbOK);
        f.Button[7]->click();
        // The label changes only when a save has succeeded; after this failure the requests are
        // still unnamed.
        EXPECT_EQ(f.Label2->text(), QStringLiteral("Sans_Nom.REQ"));
    });
    EXPECT_TRUE(testsupport::MessageShownStartingWith(
        QStringLiteral("Le fichier que vous souhaitez créer existe déjà et est actuellement employé par ailleurs !\r"
                       "Donnez un autre nom au nouveau fichier.\r\rErreur N°: ")))
        << testsupport::ScriptLog();
}

// The window starts without a scope, receives one from the chooser, and then runs over it, so the
// test shows that the chosen task is really used and not merely displayed.
TEST_F(ModifAutoQuotationTest, TheScopeButtonTakesTheTaskTheChooserGives) {
    Poste* w = OpenQuotation();
    ASSERT_NE(w, nullptr);
    InQuotationWindow(*w, QString(), QString(), [&](ModifAuto& f) {
        TestScript::AnswerFormAs<Poste2>([](Poste2& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Portée..."));
            // The chooser serves several callers and learns from this global which one opened it.
            // The window empties it again afterwards.
            EXPECT_EQ(DialogText4, QStringLiteral("MODIFAUTO"));
            // Entry 4 of the outline is task 1.2. Confirming it gives the index {1, 2} and the
            // text "2 [ ] [Branche]", in which the root's own number is left out.
            d.Outline->SetListIndex(4);
            d.Command1_Click();
        });
        f.Button[0]->click();
        EXPECT_EQ(f.ScopeDefinition(), TaskIndex({1, 2}));
        EXPECT_EQ(f.Text1->toPlainText(), QStringLiteral("2 [ ] [Branche]"));
        EXPECT_TRUE(DialogText4.isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), f.Text2);
        Type(f, QStringLiteral("SI [Quantité] > 4 ALORS [Remise] = 6 ;"));
        f.Button[5]->click();
    });
    EXPECT_EQ(LineField(*w, {1, 2, 1}, 1, QStringLiteral("PriceOff")).toDouble(), 6.0);
    // This line had a quantity above 4 in the branch run earlier in this file, so it meets the
    // condition; its discount of 0 shows that branch 1.1 was left alone.
    EXPECT_EQ(LineField(*w, {1, 1, 2}, 1, QStringLiteral("PriceOff")).toDouble(), 0.0);
}

} // namespace
