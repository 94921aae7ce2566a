/*
 * Drives the article window's spreadsheet export the way a user would, then reads the workbook
 * back from disk and compares its cells with the base, the filter or the selection. Each test
 * builds a base of a chosen size, opens it in a window and goes through one helper that queues the
 * dialog's script before clicking the tool. The export always lands in the same file, so an export
 * that succeeds replaces what the previous one left. Messages and program launches are captured by
 * the test support, which lets refusals be checked as closely as results.
 */
#include "tests/bases/articles/ArticleWindowFixture.h"

#include "bases/articles/ListArtMatrixGrid.h"
#include "bases/articles/ListArtMatrixSelection.h"
#include "core/SpreadsheetProgram.h"
#include "exchange/ExportArticlesXL.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "tests/support/SpreadsheetProgramStandIn.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QRadioButton>
#include <QTest>

namespace {

using namespace testsupport;
using ui::TestScript;

class ExportArticlesXLTest : public ArticleWindowTest {
protected:
    // The export is installed on top of the article window set up by the base class, so TearDown
    // removes it first and only then lets the base class clean up.
    void SetUp() override {
        ArticleWindowTest::SetUp();
        ExportArticlesXL::Install();
        // The spreadsheet application is a program of the user's, named in the paths file.
        NameSpreadsheetProgram();
    }
    void TearDown() override {
        ExportArticlesXL::Uninstall();
        ArticleWindowTest::TearDown();
    }

    // The dialog shown by the window's tool, the scope chosen, then Enter pressed, as the user
    // does; `more` runs first inside the dialog.
    void Export(ListArtMatrix& w, int scope, std::function<void(ExportArticlesXL&)> more = {}) {
        // The script must be registered before the tool is clicked, because the dialog opens and
        // closes within that click. The scope and the extra step are captured by value, the window
        // by reference.
        TestScript::AnswerFormAs<ExportArticlesXL>([&w, scope, more](ExportArticlesXL& d) {
            // DialogNumber10 holds the calling window's MyID while the dialog is up and must be
            // back to 0 once the click returns, whether the export succeeded or was refused.
            EXPECT_EQ(DialogNumber10, w.MyID);
            EXPECT_TRUE(d.Option1[0]->isChecked());
            // The index is the scope: 0 for the whole base, which is preselected, 1 for the filter
            // and 2 for the selection.
            d.Option1[size_t(scope)]->click();
            if (more)
                more(d);
            // The extra step may already have closed the dialog, in which case there is nothing
            // left to receive Enter.
            if (d.isVisible())
                QTest::keyClick(&d, Qt::Key_Return);
        });
        ClickTool(w, QStringLiteral("ID_Excel"));
        EXPECT_EQ(DialogNumber10, 0);
    }
    // Reads the file anew at each call, so the result reflects the latest export and belongs to
    // the caller.
    static std::unique_ptr<sheet::Workbook> Exported() {
        auto book = std::make_unique<sheet::Workbook>();
        book->Read(ExportArticlesXL::ExportFile());
        return book;
    }
    // Column `col` of the article rows of the export.
    static QStringList Column(const sheet::Workbook& book, int col) {
        QStringList cells;
        // Runs to the last used row and keeps empty cells, so a missing or surplus article changes
        // the list's length and fails the comparison.
        for (int r = ExportArticlesXL::kFirstRow; r <= book.LastUsedRow(1); ++r)
            cells << book.TextSRC(1, r, col);
        return cells;
    }
};

// The whole base in the window's sort order under the template's headings, the forced-price
// column empty in a base without forced prices, the file handed to the spreadsheet application.
TEST_F(ExportArticlesXLTest, TheWholeBaseIsWrittenInTheSortOrderUnderTheTemplate) {
    const QString path = MakeFilledBase(3, QStringLiteral("Douze.zxb"), 12);
    ListArtMatrix* w = Open(3, QStringLiteral("Douze.zxb"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    EXPECT_TRUE(ToolOf(*w, QStringLiteral("ID_Excel")).Enabled());
    Key(*w, VkRight);
    // The expected order below is taken from index 1, so the test stops here if the key did not
    // switch the window to it.
    ASSERT_EQ(w->ActiveIndexArticles, 1);
    TestScript::ClearLog();
    Export(*w, 0);
    // An unused script would mean the dialog never opened and the checks inside it never ran.
    EXPECT_TRUE(TestScript::Unused().isEmpty());
    const auto book = Exported();
    EXPECT_EQ(book->SheetName(1), QStringLiteral("Articles"));
    EXPECT_EQ(book->SheetName(2), QStringLiteral("TreeView"));
    EXPECT_EQ(book->TextSRC(1, 1, 2), QStringLiteral("TRAME DE CONTRUCTION AUTOMATISEE DES BASES D'ARTICLES DE ZEXORA V6"));
    EXPECT_EQ(book->TextSRC(1, 2, 1), QStringLiteral("Articles"));
    QStringList headings;
    for (int c = 1; c <= 13; ++c)
        headings << book->TextSRC(1, 3, c);
    EXPECT_EQ(headings, (QStringList{"Nom", "Référence", "Unité", "Prix public", "Remise (%)", "Monnaie (ex:FRF)",
                                     "Type de FO (0à99)", "Temps", "Type de MO (0à99)", "Prix de vente forcé",
                                     "Famille", "Fabricant", "Champ utilisateur"}));
    EXPECT_EQ(book->TextSRC(1, 4, 10), QStringLiteral("Forcé à zéro si égal à -1. Si égal à zéro, non forcé"));
    EXPECT_EQ(book->TextSRC(2, 3, 1), QStringLiteral("Arborescence"));
    EXPECT_EQ(Column(*book, 2), OrderOf(path, 1).keys);
    EXPECT_EQ(Column(*book, 3), QStringList(12, QStringLiteral("U")));
    EXPECT_EQ(Column(*book, 6), QStringList(12, QStringLiteral("EUR")));
    EXPECT_EQ(Column(*book, 10), QStringList(12, QString()));
    // Ties price to article on the first data row, row 5: the reference without its first
    // character is twice the price, so digits worth 8 require a price of 4.
    EXPECT_EQ(book->NumberSRC(1, 5, 4) * 2, QString(Column(*book, 2).front()).mid(1).toDouble());
    EXPECT_EQ(testsupport::LaunchesShown(),
              (QStringList{fs::ToNative(QStringLiteral("C:\\TABLEURS\\tableur")) + QStringLiteral(" ") +
                           fs::ToNative(ExportArticlesXL::ExportFile())}));

    // A file still open in the application (which keeps a lock beside it) is not replaced.
    fs::WriteTextLines(TempFolder + QStringLiteral(".~lock.XLHeadSh.xlsx#"), {QStringLiteral("x")});
    // Taken after the first export, so an equal size after the refused one shows the file was left
    // alone.
    const int64_t size = fs::FileLen(ExportArticlesXL::ExportFile());
    TestScript::ClearLog();
    Export(*w, 0, [](ExportArticlesXL&) { TestScript::Answer(ui::vbOK); });
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Impossible de détruire le fichier ") + ExportArticlesXL::ExportFile() +
                          QStringLiteral(" assurez vous qu'il n'est pas ouvert sous Ms Excel SVP.")});
    EXPECT_EQ(fs::FileLen(ExportArticlesXL::ExportFile()), size);
    EXPECT_TRUE(testsupport::LaunchesShown().isEmpty());
}

// The filter's rows, and the selection's articles in the order of the buffer; without a filter or
// a selection, the warnings and the dialog closed.
TEST_F(ExportArticlesXLTest, TheFilterAndTheSelectionExportTheirOwnArticles) {
    MakeFilledBase(3, QStringLiteral("Cent.zxb"), 100);
    ListArtMatrix* w = Open(3, QStringLiteral("Cent.zxb"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    TestScript::ClearLog();
    // Nothing is filtered or selected yet, so both exports must stop at their warning, and the
    // answer is queued before Enter triggers it.
    Export(*w, 1, [](ExportArticlesXL&) { TestScript::Answer(ui::vbOK); });
    Export(*w, 2, [](ExportArticlesXL&) { TestScript::Answer(ui::vbOK); });
    const auto messages = TestScript::Messages();
    ASSERT_EQ(messages.size(), 2u) << testsupport::ScriptLog();
    EXPECT_EQ(messages[0].text, QStringLiteral("Sélectionnez un filtre avant d'appeler cette fonction SVP."));
    EXPECT_EQ(messages[0].title.value_or(QString()), QStringLiteral("Pas de filtre"));
    EXPECT_EQ(messages[1].text, QStringLiteral("Sélectionnez les articles à exporter SVP !"));
    EXPECT_EQ(messages[1].title.value_or(QString()), QStringLiteral("Pas de sélection"));
    EXPECT_FALSE(fs::FileExists(ExportArticlesXL::ExportFile()));

    w->Combo1->SetText(QStringLiteral("Article numéro 4*"));
    int enter = VkReturn;
    w->Grid().Combo1_KeyDown(enter, 0);
    // Confirms that Enter put the typed text in force as the pattern; otherwise the export would
    // meet the warning again.
    ASSERT_EQ(w->ThePattern, QStringLiteral("Article numéro 4*"));
    Export(*w, 1);
    QStringList expected;
    // Of the hundred articles, the pattern keeps number 4 and 40 to 49, eleven in all; 14 or 24 do
    // not match because the 4 must follow the space.
    for (int n : {4, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49})
        expected << QStringLiteral("Article numéro %1").arg(n);
    EXPECT_EQ(Column(*Exported(), 1), expected);

    // Three articles chosen on rows 7, 4 and 9, in that order.
    QStringList chosen;
    // The rows are deliberately out of grid order, so an export sorted by position would give 4,
    // 7, 9 and fail. The name is read before Enter selects the row.
    for (int row : {7, 4, 9}) {
        w->F1BookART->SetActiveCell(row, 2);
        chosen << Cell(*w, row, 2);
        Key(*w, VkReturn);
    }
    ASSERT_EQ(w->Selection().SelectionCount(), 3);
    // Exporting the selection must leave the window's recordset on the record it was on.
    const QString current = w->ListArtArticleRecordset->Bookmark();
    Export(*w, 2);
    EXPECT_EQ(Column(*Exported(), 1), chosen);
    EXPECT_EQ(w->ListArtArticleRecordset->Bookmark(), current);
}

// One article above the limit asks; No leaves the dialog open with nothing written, Yes writes the
// first 50000 of the sort order.
TEST_F(ExportArticlesXLTest, AboveTheLimitTheFirstArticlesAreExportedOnceTheUserAgrees) {
    // One article more than the limit is the smallest base that brings up the question.
    const QString path = MakeFilledBase(3, QStringLiteral("Grande.zxb"), ExportArticlesXL::kLimit + 1);
    ListArtMatrix* w = Open(3, QStringLiteral("Grande.zxb"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    const QString question =
        QStringLiteral("La base comporte plus de 50000 articles. Si vous continuez, seuls les 50000 premiers (selon le "
                       "classement en cours) seront exportés.\r\nPour exporter toute la base, employez les filtres ou "
                       "ouvrez la directement avec Ms Access SVP\r\n\r\nSouhaitez vous exporter les 50000 premiers "
                       "articles ?");
    TestScript::ClearLog();
    // Two attempts in one dialog: the Enter sent here meets No and leaves it open without a file,
    // then Yes is queued for the Enter that the helper sends because the dialog is still visible.
    // The question is therefore logged twice.
    Export(*w, 0, [](ExportArticlesXL& d) {
        TestScript::Answer(ui::vbNo);
        QTest::keyClick(&d, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(fs::FileExists(ExportArticlesXL::ExportFile()));
        TestScript::Answer(ui::vbYes);
    });
    EXPECT_EQ(TestScript::MessageTexts(), (QStringList{question, question}));
    EXPECT_EQ(TestScript::Messages().front().title.value_or(QString()), QStringLiteral("Trop d'articles"));
    const QStringList keys = Column(*Exported(), 1);
    // Index 0 yields one key more than the limit, and cutting the list there drops just the last
    // article of the order.
    EXPECT_EQ(keys, OrderOf(path, 0).keys.mid(0, ExportArticlesXL::kLimit));

}

} // namespace
