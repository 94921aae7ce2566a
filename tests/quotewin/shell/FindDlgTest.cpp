// "Rechercher" over the sheets of a quotation window: by rows and by columns, round the sheet,
// past hidden rows and columns, texts and numbers, the stop, the failures; and the callers'
// follow-up in the bill, the environment and the nomenclature.
#include "tests/quotewin/shell/QuotationWindowFixture.h"

#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Modal.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TextBox.h"
#include "quotewin/shell/FindDlg.h"
#include "quotewin/shell/FindTextInMinute.h"

#include <QApplication>
#include <QTimer>

namespace {

using ui::TestScript;

// Sheet of the environment workbook that the fixture fills and searches. The failure test relies
// on its number being above 10, because cutting the workbook to 10 sheets then removes it.
constexpr int kFree = 20;

// Each test starts from the same small sheet in view E and drives the dialog through the window's
// own tool. Tests on the bill or the nomenclature change view first and write their own cells.
class FindDlgTest : public testsupport::QuotationWindowFixture {
protected:
    void SetUp() override {
        QuotationWindowFixture::SetUp();
        // The dialog keeps its last text in a static member, which outlives the window, so without
        // this a text searched in one test would still be there in the next.
        FindDlg::FindDialogText.clear();
        w_->MenuStrip(QStringLiteral("E"));
        w_->SecondEnvirWord = int16_t(w_->SecondEnvirWord | 32);
        w_->Environment().FillTheSheetBar();
        Grid(1).SetActiveSheet(kFree);
        sheet::Workbook& b = Env();
        // The texts are placed so that each option gives a different answer for "abc": inside a
        // longer text in row 1, alone in rows 2 and 6, in capitals in row 5, and once each in a
        // hidden row and a hidden column.
        b.SetTextSRC(kFree, 1, 1, QStringLiteral("xABCy"));
        b.SetTextSRC(kFree, 2, 3, QStringLiteral("abc"));
        b.SetTextSRC(kFree, 4, 1, QStringLiteral("abc"));
        b.Layout().SetRowHidden(4, 4, true, kFree);
        // Going by rows from cell (1, 1), this would be the first match, ahead of row 2, if the
        // hidden column were not passed over.
        b.SetTextSRC(kFree, 1, 5, QStringLiteral("abc"));
        b.Layout().SetColHidden(5, 5, true, kFree);
        b.SetTextSRC(kFree, 5, 4, QStringLiteral("ABC"));
        b.SetTextSRC(kFree, 6, 1, QStringLiteral("abc"));
        // The numbers surround 12.5 to show the rounding down to the hundredth: 12.51 stays 12.51,
        // 12.495 gives 12.49 and 12.504 gives 12.50, so only row 9 answers to 12.5. Below zero it
        // goes the other way: -12.495 gives -12.50, while -12.504 gives -12.51.
        b.SetNumberSRC(kFree, 3, 2, 12.51);
        b.SetNumberSRC(kFree, 8, 2, 12.495);
        b.SetNumberSRC(kFree, 9, 2, 12.504);
        b.SetNumberSRC(kFree, 9, 3, -12.495);
        // A formula, so that the search has to compare a computed value and not only typed
        // numbers.
        b.SetFormulaSRC(kFree, 10, 3, QStringLiteral("-12.504*1"));
        b.SetTextSRC(kFree, 12, 6, QStringLiteral("seul"));
        TestScript::ClearLog();
    }
    sheet::Workbook& Env() { return Grid(1).Book(); }
    // The defaults are the widest search: by columns, among texts, either case, any part of the
    // cell. A case of the table names only what it changes.
    struct Search {
        QString text;
        int mode = FindDlg::ByColumns;
        int look = FindDlg::Texts;
        bool matchCase = false;
        bool entireCell = false;
    };
    // Searches from a cell as the user does: the tool, the dialog filled, "&Suivant". A search
    // without a match is told and the dialog closed with "&Fermer". Returns the active cell after.
    QPoint Find(const Search& s, int row, int col, bool noMatch = false) {
        Grid(1).SetActiveCell(row, col);
        TestScript::ClearLog();
        // The answer is registered before the click, because the dialog is modal and the click
        // returns only once it has closed.
        TestScript::AnswerFormAs<FindDlg>([&](FindDlg& d) {
            d.FindText->SetText(s.text);
            d.SearchCombo->SetListIndex(s.mode);
            d.LookCombo->SetListIndex(s.look);
            d.MatchCase->SetValue(s.matchCase ? 1 : 0);
            d.EntireCell->SetValue(s.entireCell ? 1 : 0);
            // The message opens inside the press of the button, so its answer has to be waiting
            // beforehand. It is queued only when a message is expected.
            if (noMatch)
                TestScript::Answer(ui::vbOK);
            d.FindButton->Press();
            // A match closes the dialog by itself; without one it stays open for another text, and
            // has to be closed here or the click would not return.
            EXPECT_EQ(d.isVisible(), noMatch);
            if (d.isVisible()) {
                // The flag must already be down while the dialog is still open, not only after it
                // has closed.
                EXPECT_FALSE(w_->State().RunningRecall);
                d.CloseButton->Press();
            }
        });
        Click(QStringLiteral("ID_Rechercher"));
        // A QPoint is x then y, hence column first and row second, the reverse of the arguments of
        // SetActiveCell. The expected points of the tests follow the same order.
        return {Env().Col(), Env().Row()};
    }
    // The window's focus is on the control or inside it.
    static bool FocusIn(QWidget& control) {
        // The window's focusWidget is asked rather than the application's, as it remembers the
        // focused child even when the window is not the active one. A composite control may give
        // the focus to an inner widget, so descendants count too.
        QWidget* focus = control.window()->focusWidget();
        return focus && (focus == &control || control.isAncestorOf(focus));
    }
    bool NoMatchTold() const {
        return TestScript::FindMessage(QStringLiteral("Pas de données correspondantes.")) != nullptr;
    }
};

// Every case names its own start cell, so the searches do not depend on where the previous one
// ended. With "abc" by columns from (1, 1), the scan goes down column 1, skips hidden row 4 and
// stops at row 6; by rows it skips hidden column 5 and stops at (2, 3).
TEST_F(FindDlgTest, EachSearchFindsTheNextCellRoundTheSheet) {
    struct Case {
        const char* name;
        Search search;
        int row, col;           // start
        int foundRow, foundCol; // 0: no match
    } cases[] = {
        {"by columns, past the hidden row", {"abc"}, 1, 1, 6, 1},
        {"by rows, past the hidden column", {"abc", FindDlg::ByRows}, 1, 1, 2, 3},
        {"by rows, round to the first row", {"abc", FindDlg::ByRows}, 6, 1, 1, 1},
        {"with the case", {"abc", FindDlg::ByRows, FindDlg::Texts, true}, 2, 3, 6, 1},
        {"entire cells", {"abc", FindDlg::ByRows, FindDlg::Texts, false, true}, 2, 3, 5, 4},
        {"entire cells with the case", {"abc", FindDlg::ByRows, FindDlg::Texts, true, true}, 2, 3, 6, 1},
        {"a start cell in a hidden row", {"abc", FindDlg::ByRows}, 4, 1, 5, 4},
        {"a start cell beyond the last one", {"xabc", FindDlg::ByColumns}, 200, 1, 1, 1},
        {"a start cell beyond its row's last",
         {"xabcy", FindDlg::ByRows, FindDlg::Texts, false, true},
         1,
         40,
         1,
         1},
        {"the only match is the start cell", {"seul"}, 12, 6, 0, 0},
        {"a number to the hundredth", {"12.5", FindDlg::ByColumns, FindDlg::Numbers}, 1, 1, 9, 2},
        {"a negative number, rounded down", {"-12.5", FindDlg::ByColumns, FindDlg::Numbers}, 1, 1, 9, 3},
        {"a computed number", {"-12.504", FindDlg::ByColumns, FindDlg::Numbers}, 1, 1, 10, 3},
        {"a number in the other separator", {"12,5", FindDlg::ByColumns, FindDlg::Numbers}, 1, 1, 0, 0},
        {"letters as a number", {"douze", FindDlg::ByColumns, FindDlg::Numbers}, 1, 1, 0, 0},
        {"a number among texts", {"12.51", FindDlg::ByColumns, FindDlg::Texts}, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint at = Find(c.search, c.row, c.col, c.foundRow == 0);
        // Rows count from 1, so 0 is free to mean that nothing is found.
        if (c.foundRow == 0) {
            EXPECT_TRUE(NoMatchTold());
            // "&Fermer" puts the active cell back where it was.
            EXPECT_EQ(at, QPoint(c.col, c.row));
        } else {
            EXPECT_FALSE(NoMatchTold()) << testsupport::ScriptLog();
            EXPECT_EQ(at, QPoint(c.foundCol, c.foundRow));
        }
        EXPECT_FALSE(w_->State().RunningRecall);
    }
    // The text searched last comes back at the next opening; a text of 100 characters at most.
    TestScript::AnswerFormAs<FindDlg>([](FindDlg& d) {
        // This is the text of the last case in the table; a case added after it changes the text
        // expected here.
        EXPECT_EQ(d.FindText->Text(), QStringLiteral("12.51"));
        d.FindText->SetText(QString(120, u'a'));
        EXPECT_EQ(d.FindText->Text().size(), 100);
        d.CloseButton->Press();
    });
    Click(QStringLiteral("ID_Rechercher"));
    // The follow-up of view E: the grid has the focus.
    EXPECT_TRUE(FocusIn(Grid(1)));
}

TEST_F(FindDlgTest, AMatchOutOfViewIsScrolledToAndAnEmptySheetSaysSo) {
    Env().SetTextSRC(kFree, 5000, 40, QStringLiteral("loin"));
    const QPoint at = Find({"loin"}, 1, 1);
    EXPECT_EQ(at, QPoint(40, 5000));
    // The view is placed one row and one column before the match: 4999 and 39 for a cell at row
    // 5000, column 40.
    EXPECT_EQ(Grid(1).View().TopRow(), 4999);
    EXPECT_EQ(Grid(1).View().LeftColumn(), 39);
    // Only the contents go, which is enough for the sheet to count as empty. The message then
    // differs from that of a failed search, and the dialog closes itself instead of staying open.
    Env().Ranges().ClearCells(kFree, sheet::Range::All(), sheet::ClearKind::Contents);
    Grid(1).SetActiveCell(3, 3);
    TestScript::ClearLog();
    TestScript::AnswerFormAs<FindDlg>([](FindDlg& d) {
        d.FindText->SetText(QStringLiteral("x"));
        TestScript::Answer(ui::vbOK);
        d.FindButton->Press();
        EXPECT_FALSE(d.isVisible());
    });
    Click(QStringLiteral("ID_Rechercher"));
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{QStringLiteral("Pas de données dans le bordereau")});
    EXPECT_EQ(TestScript::Messages()[0].icon, 0);
    EXPECT_FALSE(w_->State().RunningRecall);
}

TEST_F(FindDlgTest, TheStopEndsALongSearchAndAFailureLeavesTheEventsAlive) {
    // Enough filled rows for the scan to let events run before it ends; on a short sheet the stop
    // button might never get its turn.
    for (int r = 1; r <= 20000; ++r)
        Env().SetTextSRC(kFree, r, 7, QStringLiteral("ligne"));
    Grid(1).SetActiveCell(2, 2);
    bool wasQuiet = false;
    TestScript::AnswerFormAs<FindDlg>([&](FindDlg& d) {
        d.FindText->SetText(QStringLiteral("introuvable"));
        d.SearchCombo->SetListIndex(FindDlg::ByRows);
        // "&Stopper" pressed as soon as the search lets events run.
        QTimer::singleShot(0, &d, [&] {
            // Noted inside the timer and checked after the dialog has closed. It also proves that
            // the timer fired: had the scan never let events run, it would still be false.
            wasQuiet = w_->State().RunningRecall;
            EXPECT_TRUE(d.Command1->isVisible());
            EXPECT_TRUE(d.Label1->isVisible());
            EXPECT_FALSE(d.FindButton->isVisible());
            d.Command1->Press();
        });
        d.FindButton->Press();
        EXPECT_FALSE(d.isVisible());
    });
    Click(QStringLiteral("ID_Rechercher"));
    EXPECT_TRUE(wasQuiet);
    EXPECT_FALSE(w_->State().RunningRecall);
    // A stopped search leaves the active cell at its start and shows no message, unlike a search
    // that reaches its end without a match.
    EXPECT_EQ(QPoint(Env().Col(), Env().Row()), QPoint(2, 2));
    EXPECT_TRUE(TestScript::MessageTexts().isEmpty());

    // The sheet taken away during the scan: the failure is told, the window's events come back.
    TestScript::ClearLog();
    TestScript::AnswerFormAs<FindDlg>([&](FindDlg& d) {
        d.FindText->SetText(QStringLiteral("introuvable"));
        // Taken away once the scan has begun: the first chance to run events is the dialog's own.
        QTimer::singleShot(0, &d, [&] { QTimer::singleShot(0, &d, [&] { Env().SetNumSheets(10); }); });
        TestScript::Answer(ui::vbOK);
        d.FindButton->Press();
        EXPECT_FALSE(w_->State().RunningRecall);
        // After a failure the dialog stays open with its search button back in place of the stop
        // button, so it has to be closed by hand.
        EXPECT_TRUE(d.FindButton->isVisible());
        d.CloseButton->Press();
    });
    Click(QStringLiteral("ID_Rechercher"));
    ASSERT_EQ(TestScript::Messages().size(), 1u);
    EXPECT_EQ(TestScript::Messages()[0].icon, ui::vbExclamation);
    EXPECT_FALSE(w_->State().RunningRecall);
}

TEST_F(FindDlgTest, TheBillIsSearchedUpToItsNinthColumnAndTheTreeFollows) {
    sheet::Workbook& bill = Grid(0).Book();
    w_->MenuStrip(QStringLiteral("A"));
    // A task whose row shows, its branch unfolded, given a label of its own.
    int taskRow = 6;
    // Hidden rows are passed over by the search, so the label must go on a visible one. The last
    // data row bounds the loop.
    while (taskRow < bill.LastDataRow(1) && !bill.Layout().IsRowVisible(taskRow, 1))
        ++taskRow;
    const QString label = QStringLiteral("Terrassement en pleine masse");
    bill.SetTextSRC(1, taskRow, 2, label);
    // Column 12 lies beyond the ninth, so this text exists in the sheet and must still not be
    // found.
    bill.SetTextSRC(1, 5, 12, QStringLiteral("caché"));
    Grid(0).SetActiveCell(4, 3);
    TestScript::ClearLog();
    // Both searches run in one opening of the dialog: the first fails and leaves it open, the
    // second matches and closes it. That is why exactly one message is expected afterwards.
    TestScript::AnswerFormAs<FindDlg>([&](FindDlg& d) {
        EXPECT_EQ(d.Grid(), &Grid(0));
        d.FindText->SetText(QStringLiteral("caché"));
        TestScript::Answer(ui::vbOK);
        d.FindButton->Press();
        EXPECT_TRUE(d.isVisible());
        d.FindText->SetText(label);
        d.EntireCell->SetValue(1);
        d.MatchCase->SetValue(1);
        d.FindButton->Press();
    });
    Click(QStringLiteral("ID_Rechercher"));
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{QStringLiteral("Pas de données correspondantes.")});
    EXPECT_EQ(bill.Row(), taskRow);
    EXPECT_EQ(bill.Col(), 2);
    // The tree is on the task found, and the bill has the focus.
    EXPECT_EQ(w_->State().TaskSheetRow, taskRow);
    EXPECT_TRUE(FocusIn(Grid(0)));
    EXPECT_FALSE(w_->State().RunningRecall);
}

TEST_F(FindDlgTest, TheNomenclatureIsTheSheetOfViewN) {
    w_->MenuStrip(QStringLiteral("N"));
    ASSERT_EQ(w_->TheWhereAmIStringValue, QStringLiteral("N"));
    sheet::Workbook& nomenclature = Grid(2).Book();
    // The search skips hidden columns, so the text goes in the first visible one from column 3 on,
    // with 60 as a limit. The row after the last data row keeps it clear of existing cells.
    int col = 3;
    while (col < 60 && !nomenclature.Layout().IsColumnVisible(col))
        ++col;
    const int row = nomenclature.LastDataRow() + 1;
    nomenclature.SetTextSRC(0, row, col, QStringLiteral("Vis inox"));
    Grid(2).SetActiveCell(1, 1);
    TestScript::AnswerFormAs<FindDlg>([&](FindDlg& d) {
        EXPECT_EQ(d.Grid(), &Grid(2));
        // Typed in small letters against "Vis inox": the whole cell has to match, but not its
        // case.
        d.FindText->SetText(QStringLiteral("vis inox"));
        d.EntireCell->SetValue(1);
        d.FindButton->Press();
    });
    Click(QStringLiteral("ID_Rechercher"));
    EXPECT_EQ(nomenclature.Row(), row);
    EXPECT_EQ(nomenclature.Col(), col);
}

TEST_F(FindDlgTest, TheBuildUpSearchDialogKeepsItsTextAndItsBoxes) {
    // One box, two boxes spread over the range, all of them and none. Turning every box over must
    // give the complement within 511: 1 gives 510, 66 gives 445, 511 gives 0 and 0 gives 511.
    for (const int bits : {1, 2 | 64, 511, 0}) {
        SCOPED_TRACE(bits);
        FindInMinuteColumns = int16_t(bits);
        w_->State().SharedTextToFind = QStringLiteral("ancien");
        // A value the dialog never answers with, so that the "OK" or the empty text read
        // afterwards must come from the dialog itself.
        DialogText1 = QStringLiteral("x");
        TestScript::AnswerFormAs<FindTextInMinute>([&](FindTextInMinute& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Rechercher dans les minutes..."));
            EXPECT_EQ(d.Text1->Text(), QStringLiteral("ancien"));
            for (size_t i = 0; i < FindTextInMinute::kBits.size(); ++i) {
                // The bits run on across two arrays of boxes: the first six belong to SSCheck1,
                // and index 6 is the first of SSCheck2.
                const ui::CheckBox* box = i < 6 ? d.SSCheck1[i] : d.SSCheck2[i - 6];
                EXPECT_EQ(box->Value() != 0, (bits & FindTextInMinute::kBits[i]) != 0) << i;
            }
            // A text of 50 characters at most; the boxes turned over.
            d.Text1->SetText(QString(60, u'n'));
            for (ui::CheckBox* box : d.SSCheck1)
                box->SetValue(box->Value() ? 0 : 1);
            for (ui::CheckBox* box : d.SSCheck2)
                box->SetValue(box->Value() ? 0 : 1);
            d.Command1[0]->Press();
        });
        FindTextInMinute dialog(*w_);
        ui::ShowModal(dialog);
        EXPECT_EQ(DialogText1, QStringLiteral("OK"));
        EXPECT_EQ(FindInMinuteColumns, 511 & ~bits);
        EXPECT_EQ(w_->State().SharedTextToFind, QString(50, u'n'));
    }
    // "&Annuler" and the close box answer nothing and keep the boxes.
    for (const bool closeBox : {false, true}) {
        FindInMinuteColumns = 1;
        DialogText1 = QStringLiteral("x");
        TestScript::AnswerFormAs<FindTextInMinute>([&](FindTextInMinute& d) {
            // Both a box and the text are changed before leaving, so that the checks below would
            // notice if either were kept.
            d.SSCheck1[1]->SetValue(1);
            d.Text1->SetText(QStringLiteral("autre"));
            if (closeBox)
                d.close();
            else
                d.Command1[1]->Press();
        });
        FindTextInMinute dialog(*w_);
        ui::ShowModal(dialog);
        EXPECT_TRUE(DialogText1.isEmpty());
        EXPECT_EQ(FindInMinuteColumns, 1);
        // Still the text validated in the last round of the loop above, cut to 50 characters;
        // "autre" is dropped.
        EXPECT_EQ(w_->State().SharedTextToFind, QString(50, u'n'));
    }
}

} // namespace
