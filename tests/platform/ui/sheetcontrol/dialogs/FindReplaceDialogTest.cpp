/*
 * Checks searching and replacing in a small workbook of two sheets, first through the plain
 * functions and then through the dialog. A successful search has no result object: it moves the
 * workbook's own sheet and active cell, which the tests read back as the position found. The
 * dialog tests queue their answers beforehand, and these run once the dialog or message opens.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/sheetcontrol/dialogs/FindReplaceDialog.h"
#include "tests/support/ui/ScriptAsserts.h"

namespace {

using ui::FindOptions;
using ui::TestScript;

// Two sheets: "Prix" in B2 and D1 of sheet 1 (D1 a formula naming it), "prix" in A3 of sheet 2.
class FindReplace : public ::testing::Test {
protected:
    // The name Prix is 4, so the formula in D1 shows 8, the same as the plain number in A5. That
    // lets a search for 8 tell results from entries. Sheet 1 is made current last, as the searches
    // begin there.
    void SetUp() override {
        book.SetNumSheets(2);
        book.SetTextSRC(1, 2, 2, QStringLiteral("Prix unitaire"));
        book.DefinedNames().DefineNumber(QStringLiteral("Prix"), 4);
        book.SetFormulaSRC(1, 1, 4, QStringLiteral("Prix*2"));
        book.SetNumberSRC(1, 5, 1, 8);
        book.SetTextSRC(2, 3, 1, QStringLiteral("prix"));
        book.SetSheet(1);
    }
    QString Where() const {
        return QStringLiteral("%1:%2,%3").arg(book.Sheet()).arg(book.Row()).arg(book.Col());
    }
    sheet::Workbook book;
};

TEST_F(FindReplace, FindNextWalksInOrderAndGoesRound) {
    struct Case {
        const char* what;
        FindOptions options;
        QStringList stops;
    };
    FindOptions byCols;
    byCols.byColumns = true;
    FindOptions values;
    values.inFormulas = false;
    FindOptions workbook;
    workbook.wholeWorkbook = true;
    FindOptions exact;
    exact.matchCase = true;
    FindOptions whole;
    whole.wholeCell = true;
    whole.wholeWorkbook = true;
    // By rows D1 comes before B2, by columns B2 before D1, and after the last match the search
    // starts over. For PRIX as a whole cell just A3 of sheet 2 fits, so the second search returns
    // to the same place.
    const Case cases[] = {
        {"prix", {}, {"1:1,4", "1:2,2", "1:1,4"}},
        {"prix", byCols, {"1:2,2", "1:1,4", "1:2,2"}},
        {"prix", values, {"1:2,2", "1:2,2"}},       // D1 shows 8, not its formula
        {"8", values, {"1:1,4", "1:5,1", "1:1,4"}}, // the result of D1 counts
        {"prix", workbook, {"1:1,4", "1:2,2", "2:3,1", "1:1,4"}},
        {"prix", exact, {}}, // only sheet 2 has it in lower case
        {"PRIX", whole, {"2:3,1", "2:3,1"}},
    };
    for (const Case& c : cases) {
        // A search goes on from the active cell, and one through the workbook may end on sheet 2,
        // so each case is put back to A1 of sheet 1.
        book.SetSheet(1);
        book.Selections().SetSelection(1, 1, 1, 1);
        QStringList stops;
        for (int i = 0; i < c.stops.size(); ++i) {
            if (!ui::FindNext(book, QString::fromUtf8(c.what), c.options))
                break;
            stops << Where();
        }
        EXPECT_EQ(stops, c.stops) << c.what;
        // With no stops expected the loop above makes no search at all, so the failure needs a
        // call of its own.
        if (c.stops.isEmpty()) {
            EXPECT_FALSE(ui::FindNext(book, QString::fromUtf8(c.what), c.options)) << c.what;
        }
    }
}

TEST_F(FindReplace, ReplaceAllWorksInTheEntriesAndSparesLockedCells) {
    FindOptions o;
    o.wholeWorkbook = true;
    book.Protection().SetProtected(true, 2); // its cells are locked by default
    // B2 and D1 make the 2; the match in A3 is left out because its sheet is protected.
    EXPECT_EQ(ui::ReplaceAll(book, QStringLiteral("Prix"), QStringLiteral("Tarif"), o), 2);
    EXPECT_EQ(book.TextSRC(1, 2, 2), QStringLiteral("Tarif unitaire"));
    // The formula's name follows: the formula is entered again with the new text.
    EXPECT_EQ(book.FormulaSRC(1, 1, 4).toUpper(), QStringLiteral("TARIF*2"));
    EXPECT_EQ(book.TextSRC(2, 3, 1), QStringLiteral("prix"));
    EXPECT_EQ(ui::ReplaceAll(book, QString(), QStringLiteral("x"), o), 0);
}

TEST_F(FindReplace, ReplaceActiveOnlyWhenTheActiveCellMatches) {
    FindOptions whole;
    whole.wholeCell = true;
    book.Selections().SetSelection(2, 2, 2, 2);
    EXPECT_FALSE(ui::ReplaceActive(book, QStringLiteral("Prix"), QStringLiteral("x"), whole));
    EXPECT_TRUE(ui::ReplaceActive(book, QStringLiteral("prix UNITAIRE"), QStringLiteral("12"), whole));
    EXPECT_EQ(book.NumberSRC(1, 2, 2), 12.0) << "a whole-cell replacement is entered as typed";
}

TEST_F(FindReplace, DialogFindsReplacesAndReportsWhatChanged) {
    TestScript::AnswerFormAs<ui::FindReplaceDialog>([](ui::FindReplaceDialog& d) {
        d.What->setText(QStringLiteral("unitaire"));
        d.ReplaceWith->setText(QStringLiteral("HT"));
        d.ReplaceButton->click(); // finds B2
        d.ReplaceButton->click(); // replaces it; nothing more to find
        d.CloseButton->click();
    });
    // Answers the message that the second click on Replace brings up when no further match is
    // found.
    TestScript::Answer(ui::vbOK);
    EXPECT_TRUE(ui::ShowFindReplaceDialog(book));
    EXPECT_EQ(book.TextSRC(1, 2, 2), QStringLiteral("Prix HT"));
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Impossible de trouver les données recherchées.")));

    // Looking at the texts shown, nothing can be replaced; closing reports no change.
    TestScript::AnswerFormAs<ui::FindReplaceDialog>([](ui::FindReplaceDialog& d) {
        d.LookIn->setCurrentIndex(1);
        EXPECT_FALSE(d.ReplaceAllButton->isEnabled());
        d.What->setText(QStringLiteral("Prix"));
        // D1 shows 8 here, so the search comes round to B2 again, which the row check after
        // closing confirms.
        EXPECT_TRUE(d.DoFindNext());
        d.CloseButton->click();
    });
    EXPECT_FALSE(ui::ShowFindReplaceDialog(book));
    EXPECT_EQ(book.Row(), 2);
}

} // namespace
