// The discount manager over a real discount file of data path 9: the list of the dated bases, the
// base's data and its discount families, the save with its checks, the question before another
// base is shown, read-only rights and the printout's page set-up.
#include "tests/bases/articles/ArticlePanelFixture.h"

#include "bases/articles/RemisesManager.h"
#include "bases/files/ForMainOnly_Rights.h"
#include "platform/basic/DateTime.h"
#include "platform/ui/controls/ListView.h"

#include <QPushButton>

namespace {

using ui::TestScript;
using namespace testsupport;

// The fixture writes a discount file into data path 9, opens the manager through the main window's
// tool and lets a test work in it while it is shown. Edits go through the sheet's own cell editor,
// as a user's would, so that the manager notices them. What was really saved is read from the file
// once the manager is closed.
class RemisesManagerTest : public ArticlePanelTest {
protected:
    // Empty until WriteFile runs; the stored discounts are read back through it.
    QString file;

    // Five headers, of which three can be listed: NONDATEE has no date and [1399] names a
    // thirteenth month. The families of FAB1 cover the cases of a discount: a number, none at all
    // (F2, which has products only) and the error mark -1 (F3).
    void WriteFile() {
        file = Path(9, QStringLiteral("Remises.rem"));
        auto header = [](const char* code, const char* name) {
            DiscountHeaderRow h;
            h.codeFab = QString::fromLatin1(code);
            h.databaseName = QString::fromLatin1(name);
            return h;
        };
        DiscountHeaderRow bat = header("FAB1", "BATIMENT [0305].ZXB");
        bat.origin = QStringLiteral("Service tarifs");
        bat.numTarif = QStringLiteral("T12");
        bat.numCatalogue = QStringLiteral("C7");
        bat.supplierName = QStringLiteral("Briques et Cie");
        bat.telephone = QStringLiteral("01 02 03 04 05");
        bat.dataDate = basic::DateSerial(2005, 3, 1);
        WriteDiscountFile(file,
                          {bat, header("FAB2", "PLOMBERIE [0145].ZXB"), header("FAB3", "NONDATEE.ZXB"),
                           header("FAB4", "ELEC [1399].ZXB"), header("FAB5", "ANCIENNE [0645].ZXB")},
                          {{QStringLiteral("FAB1"), QStringLiteral("F1"), QStringLiteral("Famille 1"), QStringLiteral("Produits 1"), 10.0, 8.0},
                           {QStringLiteral("FAB1"), QStringLiteral("F2"), QString(), QStringLiteral("Produits 2"), QVariant(), {}},
                           {QStringLiteral("FAB1"), QStringLiteral("F3"), QStringLiteral("Famille 3"), {}, -1.0, {}},
                           {QStringLiteral("FAB1"), QStringLiteral("F4"), QStringLiteral("Famille 4"), {}, 4.0, {}},
                           {QStringLiteral("FAB1"), QStringLiteral("F5"), QStringLiteral("Famille 5"), {}, 5.0, {}},
                           {QStringLiteral("FAB2"), QStringLiteral("P1"), QStringLiteral("Tubes"), {}, 30.0, {}}});
        // Issues of the first base in data path 9: the newest gives its month.
        for (const char* f : {"Batiment [0106].ZXB", "Batiment [0307].ZXB"})
            MakeBase(9, QString::fromLatin1(f), Temporary::ArticleKind::Standard, 0);
    }
    // The manager opened by the main window's tool; `act` works in it, then it is closed.
    void InManager(const std::function<void(RemisesManager&)>& act) {
        TestScript::AnswerFormAs<RemisesManager>([act](RemisesManager& m) {
            // The manager loads its file after it is shown, so the wait comes before the test's
            // own steps.
            ui::LetTimePass(300);
            act(m);
            // The test may have closed the manager itself, or the manager may have hidden.
            if (m.isVisible())
                m.Command2->click();
        });
        // This returns once the manager is closed, so the script above has to be queued first.
        Dispatch(QStringLiteral("ID_GestionRemises"));
    }
    static QStringList Row(RemisesManager& m, int i) {
        return {m.ListView1->Text(i, 1), m.ListView1->Text(i, 2), m.ListView1->Text(i, 3)};
    }
    // Column 3 holds the discount and row 3 is the first family, below two heading rows. The
    // editor opens on the active cell, which is why the cell is set first. The text is typed as
    // the user writes it, with a decimal comma.
    static void Type(RemisesManager& m, int row, const QString& text) {
        ui::SheetControl& s = *m.F1Book1[0];
        s.SetActiveCell(row, 3);
        s.Editing().StartCellEdit();
        ASSERT_TRUE(s.Editing().EditInProgress()) << row;
        s.Editing().SetEditText(text);
        s.Editing().FinishCellEdit();
    }
    static QString Discounts(RemisesManager& m, int row, int col) { return m.F1Book1[0]->Book().TextRC(row, col); }
};

TEST_F(RemisesManagerTest, WithoutTheFileInDataPathNineTheManagerSaysWhereItLooked) {
    bool shown = false;
    TestScript::AnswerFormAs<RemisesManager>([&](RemisesManager& m) {
        // Without this flag the test would also pass if the manager were never opened, since the
        // check on its visibility would not run.
        shown = true;
        ui::LetTimePass(300);
        EXPECT_FALSE(m.isVisible());
    });
    TestScript::Answer(ui::vbOK);
    Dispatch(QStringLiteral("ID_GestionRemises"));
    EXPECT_TRUE(shown);
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Impossible de trouver le fichier ") + DataPaths[9] +
                          QStringLiteral("Remises.rem\n\nVérifiez que vous avez bien téléchargé le fichier dans le "
                                         "chemin N°9.")});
    EXPECT_EQ(TestScript::Messages()[0].icon, ui::vbCritical);
    // The "?" stands for a title that was not given, so this passes only when the message has a
    // title and it is empty.
    EXPECT_EQ(TestScript::Messages()[0].title.value_or(QStringLiteral("?")), QString());
}

TEST_F(RemisesManagerTest, TheListShowsTheDatedBasesWithTheirNewestIssueAndTheSheetsTheirData) {
    WriteFile();
    InManager([&](RemisesManager& m) {
        ASSERT_TRUE(m.DiscountLoaded());
        // FAB3 and FAB4 are left out, and the others are sorted by name, not by code.
        ASSERT_EQ(m.ListView1->Count(), 3);
        EXPECT_EQ(Row(m, 1), (QStringList{QStringLiteral("Ancienne"), QStringLiteral("juin 2045"), QStringLiteral("FAB5")}));
        // The header says [0305], but the newest base in data path 9 is [0307], hence March 2007.
        // The other two rows take the month of their own header.
        EXPECT_EQ(Row(m, 2), (QStringList{QStringLiteral("Batiment"), QStringLiteral("mars 2007"), QStringLiteral("FAB1")}));
        EXPECT_EQ(Row(m, 3), (QStringList{QStringLiteral("Plomberie"), QStringLiteral("janvier 2045"), QStringLiteral("FAB2")}));
        // WriteFile makes bases for Batiment and none for Plomberie, and the icons tell the two
        // apart.
        EXPECT_EQ(m.ListView1->SmallIcon(2), 1);
        EXPECT_EQ(m.ListView1->SmallIcon(3), 2);

        m.ListView1->SetSelectedItem(2);
        // Shows the row selected just before, so the order of the two calls matters.
        m.ShowSelectedBase();
        const sheet::Workbook& data = m.F1Book1[1]->Book();
        // The data sheet keeps the name written in the file, [0305], whatever newer issue the list
        // shows.
        EXPECT_EQ(data.TextRC(1, 2), QStringLiteral("BATIMENT [0305].ZXB"));
        EXPECT_EQ(data.TextRC(3, 2), QStringLiteral("Service tarifs"));
        EXPECT_EQ(data.TextRC(6, 1), QStringLiteral("Catlogue associé"));
        EXPECT_EQ(data.TextRC(6, 2), QStringLiteral("C7"));
        // A field the header leaves empty is shown as NC.
        EXPECT_EQ(data.TextRC(7, 2), QStringLiteral("NC"));
        EXPECT_EQ(data.NumberRC(10, 2), basic::DateSerial(2005, 3, 1));
        EXPECT_EQ(data.TextRC(14, 2), QStringLiteral("01 02 03 04 05"));
        EXPECT_FALSE(m.Label1->isVisibleTo(&m));
        // The discount families: the product-only row hidden, -1 shown as "Erreur".
        const sheet::Workbook& book = m.F1Book1[0]->Book();
        // Two heading rows and the five families of FAB1, so family Fn stands in row n + 2.
        EXPECT_EQ(book.MaxRow(), 7);
        EXPECT_EQ(Discounts(m, 3, 2), QStringLiteral("F1"));
        EXPECT_EQ(book.NumberRC(3, 3), 10.0);
        EXPECT_EQ(book.NumberRC(3, 4), 8.0);
        EXPECT_TRUE(book.Layout().RowHidden(4));
        EXPECT_EQ(Discounts(m, 5, 3), QStringLiteral("Erreur"));
        EXPECT_EQ(m.Command7->text(), QStringLiteral("&Voir produits"));
        // The button switches between two views: products show the row of F2 and hide the discount
        // column, and the next click brings the discounts back. Its text names the view it leads
        // to.
        m.Command7->click();
        EXPECT_TRUE(m.ShowProducts());
        EXPECT_FALSE(book.Layout().RowHidden(4));
        EXPECT_TRUE(book.Layout().ColHidden(3));
        EXPECT_EQ(m.Command7->text(), QStringLiteral("&Remises seules"));
        m.Command7->click();
        EXPECT_FALSE(book.Layout().ColHidden(3));
    });
    EXPECT_TRUE(NoMessageShown());
}

TEST_F(RemisesManagerTest, TheSaveChecksEachDiscountAndWritesTheRowsTheUserChanged) {
    WriteFile();
    InManager([&](RemisesManager& m) {
        m.ListView1->SetSelectedItem(2);
        m.ShowSelectedBase();
        // Nothing has been edited yet, so there is nothing to save.
        ASSERT_FALSE(m.Command1->isEnabled());
        // Another user adds a family before the others meanwhile: the rows are found by their keys.
        {
            auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(file);
            // F0 comes before F1, so a save that went by row position would put the 12,5 of F1
            // into F0. The 1 still stored in F0 at the end shows that it does not.
            d->Execute(QStringLiteral("INSERT INTO remises (code_fab, FamPR, CurrentMonth) VALUES ('FAB1', 'F0', 1)"));
            d->Close();
        }
        Type(m, 3, QStringLiteral("12,5"));
        EXPECT_TRUE(m.Command1->isEnabled());
        // 150 is out of range and "abc" is no number; both cells turn into "Erreur", under a
        // single message. 99,9 is accepted and brings the second message, the one about discounts
        // above 99 %.
        Type(m, 5, QStringLiteral("150"));
        Type(m, 6, QStringLiteral("abc"));
        Type(m, 7, QStringLiteral("99,9"));
        TestScript::Answers({ui::vbOK, ui::vbOK});
        m.Command1->click();
        EXPECT_EQ(TestScript::MessageTexts(),
                  (QStringList{QStringLiteral("Des erreurs ont été rencontrées.\n\nVérifiez la colonne 'remises' du code "
                                              "FAB1 SVP !"),
                               QStringLiteral("Les remises supérieures à 99 % sont conservées dans le fichier, mais les "
                                              "insertions d'articles les appliquent comme une remise nulle.")}));
        EXPECT_EQ(Discounts(m, 5, 3), QStringLiteral("Erreur"));
        EXPECT_EQ(Discounts(m, 6, 3), QStringLiteral("Erreur"));
        // The save counts as done even with faulty cells, so the button waits for the next edit.
        EXPECT_FALSE(m.Command1->isEnabled());
        TestScript::ClearLog();
        Type(m, 3, QString());
        // Slightly above the accepted 99,9, this one is refused and ends as -1 in the file.
        Type(m, 7, QStringLiteral("99,95"));
        TestScript::Answer(ui::vbOK);
        m.Command1->click();
        EXPECT_EQ(TestScript::MessageTexts().size(), 1);
    });
    EXPECT_EQ(StoredDiscount(file, QStringLiteral("FAB1"), QStringLiteral("F0")).toDouble(), 1.0);
    // An emptied cell clears the stored discount, which is not the same as storing 0.
    EXPECT_TRUE(StoredDiscount(file, QStringLiteral("FAB1"), QStringLiteral("F1")).isNull());
    // F3 was -1 from the start, so it is F4, stored as 4 before, that proves a refused entry is
    // written as -1.
    EXPECT_EQ(StoredDiscount(file, QStringLiteral("FAB1"), QStringLiteral("F3")).toDouble(), -1.0);
    EXPECT_EQ(StoredDiscount(file, QStringLiteral("FAB1"), QStringLiteral("F4")).toDouble(), -1.0);
    EXPECT_EQ(StoredDiscount(file, QStringLiteral("FAB1"), QStringLiteral("F5")).toDouble(), -1.0);
}

TEST_F(RemisesManagerTest, ShowingAnotherBaseAsksToSaveAndNoDiscardsTheChanges) {
    WriteFile();
    InManager([&](RemisesManager& m) {
        m.ListView1->SetSelectedItem(2);
        m.ShowSelectedBase();
        Type(m, 3, QStringLiteral("20"));
        TestScript::Answer(ui::vbNo);
        m.ListView1->SetSelectedItem(3);
        // The question is about the base being left, FAB1, not the one just selected. No drops the
        // 20 and still goes on to FAB2.
        m.ShowSelectedBase();
        EXPECT_EQ(TestScript::MessageTexts(),
                  QStringList{QStringLiteral("Enregistrer les modifications pour le code fab : FAB1 ?")});
        EXPECT_EQ(m.CurrentSupplierCode(), QStringLiteral("FAB2"));
        EXPECT_EQ(Discounts(m, 3, 2), QStringLiteral("P1"));
        TestScript::ClearLog();
        // The sheet now holds FAB2, so row 3 is its family P1.
        Type(m, 3, QStringLiteral("31"));
        TestScript::Answer(ui::vbYes);
        m.ListView1->SetSelectedItem(2);
        m.ShowSelectedBase();
        EXPECT_EQ(TestScript::MessageTexts(),
                  QStringList{QStringLiteral("Enregistrer les modifications pour le code fab : FAB2 ?")});
    });
    // The 20 typed here was discarded by No, while the 31 typed for FAB2 was kept by Yes.
    EXPECT_EQ(StoredDiscount(file, QStringLiteral("FAB1"), QStringLiteral("F1")).toDouble(), 10.0);
    EXPECT_EQ(StoredDiscount(file, QStringLiteral("FAB2"), QStringLiteral("P1")).toDouble(), 31.0);
}

TEST_F(RemisesManagerTest, ReadOnlyRightsRefuseEveryEdit) {
    WriteFile();
    ForMainOnly::RightsRecord r;
    r.user = QStringLiteral("JEAN");
    // Only the first entry is RO, and it alone is enough to lock the discount tables.
    r.rights = {QStringLiteral("RO"), QStringLiteral("RW"), QStringLiteral("RW"), QStringLiteral("RW"), QStringLiteral("RW")};
    // The rights have to be on disk before the manager opens.
    ForMainOnly::SaveRightsFile(DataPaths[9], {r});
    InManager([&](RemisesManager& m) {
        EXPECT_TRUE(m.DiscountReadOnly());
        EXPECT_TRUE(m.windowTitle().endsWith(QStringLiteral(" (Lecture seule)")));
        m.ListView1->SetSelectedItem(2);
        m.ShowSelectedBase();
        ui::SheetControl& s = *m.F1Book1[0];
        s.SetActiveCell(3, 3);
        s.Editing().StartCellEdit();
        // The editor does not open at all, and no message is queued for this step; the refusal is
        // told when a key is typed.
        EXPECT_FALSE(s.Editing().EditInProgress());
        int key = 'a';
        TestScript::Answer(ui::vbOK);
        // The key goes by reference, and the handler sets it to 0 to swallow it.
        emit s.KeyPress(0, key);
        EXPECT_EQ(key, 0);
        EXPECT_EQ(TestScript::MessageTexts(),
                  QStringList{QStringLiteral("Vous n'avez pas l'autorisation nécessaire pour modifier les tables de remises !")});
        EXPECT_EQ(TestScript::Messages()[0].title, QStringLiteral("LECTURE SEULE"));
        int del = 46;
        // Keys that arrive through KeyDown are swallowed the same way, or they could change a cell
        // without the editor.
        emit s.KeyDown(0, del, 0);
        EXPECT_EQ(del, 0);
        EXPECT_FALSE(m.Command1->isEnabled());
    });
    EXPECT_EQ(StoredDiscount(file, QStringLiteral("FAB1"), QStringLiteral("F1")).toDouble(), 10.0);
}

TEST_F(RemisesManagerTest, ThePrintoutHasItsAreaTitlesHeaderFooterAndOnePageAcross) {
    WriteFile();
    InManager([&](RemisesManager& m) {
        m.ListView1->SetSelectedItem(2);
        m.ShowSelectedBase();
        // The set-up is read after the command was cancelled, so it must be in the workbook before
        // the user is asked anything.
        TestScript::AnswerCancel();
        m.Command6->click();
        const sheet::PageSetup& page = m.F1Book1[0]->Book().Print().Page();
        // The area ends at the last family, row 2 + 5 = 7.
        EXPECT_EQ(page.printArea, QStringLiteral("A1:F7"));
        // The two heading rows repeat on each page, over the full width up to column IV.
        EXPECT_EQ(page.printTitles, QStringLiteral("A1:IV2"));
        EXPECT_EQ(page.header, QStringLiteral("Fabricant : BATIMENT [0305].ZXB"));
        // &P and &N stay as codes here; they become the page number and the page count when
        // printing.
        EXPECT_EQ(page.footer, QStringLiteral("Zexora pour Windows V6                    Date d'émission : ") +
                                   QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) +
                                   QStringLiteral("    Page &P/&N"));
        EXPECT_TRUE(page.fitToPage);
        EXPECT_EQ(page.fitWidth, 1);
        // One page across sets the scale; a limit of 1000 pages down is high enough not to shrink
        // a long list further.
        EXPECT_EQ(page.fitHeight, 1000);
        EXPECT_FALSE(page.printGridLines);
        EXPECT_FALSE(page.printHeadings);
        EXPECT_DOUBLE_EQ(page.leftMargin, 0.8);
    });
}

} // namespace
