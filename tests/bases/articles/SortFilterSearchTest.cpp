// Sort keys, the filter with its history, and the search typed in the box of the article window.
#include "tests/bases/articles/ArticleWindowFixture.h"

#include "bases/files/DatabaseWindowFiles.h"
#include "platform/fs/FileSystem.h"

#include <QPushButton>
#include <sqlite3.h>

namespace {

using ui::TestScript;
using namespace testsupport;

// Also the text the combo goes back to when no filter is in force, so the tests compare against it
// after a filter is dropped.
const QString kAll = QStringLiteral("Tous les articles");

// Filters are driven through the combo's key handler and the result is read back from three
// places: the combo's list, the history file on disk and the window's recordset. The helpers use
// w, so a test has to open a window before it calls them.
class SortFilterSearchTest : public ThousandArticlesTest {
protected:
    // Setting the text alone filters nothing; the Return key handed to the handler applies it. The
    // handler is called directly, so the keyboard focus plays no part.
    void Filter(const QString& text) {
        w->Combo1->SetText(text);
        int key = VkReturn;
        w->Grid().Combo1_KeyDown(key, 0);
    }
    // The name is derived from the full name of the base open in w, so it follows the window and
    // not the test's path member. QFile needs the native form of it.
    QString HistoryFile() const {
        return fs::ToNative(DatabaseWindowFiles::HistoryFilePath(w->ZeFullBaseName, 3, QStringLiteral(".FLT")));
    }
    // A file that cannot be opened gives an empty list, the same result as a file without
    // patterns. Skipping empty parts drops the piece left after the last line break; without that,
    // a file ending in a line break would give one entry too many.
    QStringList HistoryLines() const {
        QFile f(HistoryFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    }
    QStringList ComboItems() const {
        QStringList items;
        // The order of the list is kept because the tests check where the "all" entry and the
        // newest pattern stand.
        for (int i = 0; i < w->Combo1->ListCount(); ++i)
            items << w->Combo1->List(i);
        return items;
    }
};

TEST_F(SortFilterSearchTest, TheFirstCallShowsTheArticleAskedForWithTheSortKeyOfItsFirstText) {
    path = MakeFilledBase(3, QStringLiteral("Mille.zxb"), 1000);
    struct Case {
        // Five texts in the order of the sort keys: description, reference, family, user field,
        // supplier. The place of the first non-empty one is the expected sort key.
        QStringList keys;
        int sortKey;
        QString current; // text of the sort-key column of the current row
    };
    // The third case gives two texts: the description at place 0 wins over the "R" at place 1, so
    // the sort key is 0. In the first case place 0 is empty and "R777" at place 1 gives sort key
    // 1.
    const Case cases[] = {
        {{QString(), QStringLiteral("R777"), QString(), QString(), QString()}, 1, QStringLiteral("R777")},
        {{QString(), QString(), QStringLiteral("F12"), QString(), QString()}, 2, QStringLiteral("F12")},
        {{QStringLiteral("Article numéro 321"), QStringLiteral("R"), QString(), QString(), QString()},
         0,
         QStringLiteral("Article numéro 321")},
        {{QString(), QString(), QString(), QString(), QStringLiteral("S7")}, 4, QStringLiteral("S7")},
        // Nothing asked: the sort key of the state file, and the first article.
        {QStringList(5, QString()), 0, QStringLiteral("Article numéro 0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.join(QLatin1Char('|')).toStdString());
        ListArtMatrix* window = OpenOn(3, QStringLiteral("Mille.zxb"), c.keys);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->ActiveIndexArticles, c.sortKey);
        EXPECT_EQ(CurrentKey(*window), c.current);
        EXPECT_EQ(window->Command2->text(),
                  QStringList({"Libellé", "Référence", "Famille", "Champ util.", "Fabricant"})[c.sortKey]);
        // Column 1 holds the selection mark, so sort key 0 is shown in column 2 and sort key 4 in
        // column 6. The four characters compared are the blank, the two arrows and the line feed
        // that ends the heading.
        EXPECT_EQ(window->F1BookART->Book().Display().ColHeadingText(c.sortKey + 2).right(4),
                  QStringLiteral(" >>\n"));
        // The keys are the window's own from now on: its state file keeps the key for later.
        window->ActiveIndexArticles = 0;
        // The case before the last leaves with sort key 4. Had the window closed with it, the last
        // case, which asks for nothing and takes the key of the state file, would not find 0.
        window->close();
        Settle();
    }
    // Without the retrieval mode the keys choose the sort key but the view starts at the first.
    DialogText5 = QStringLiteral("R777");
    w = OpenByChooser(3, QStringLiteral("Mille.zxb"));
    // Cleared before the assertions, because a failed ASSERT leaves the test at once and the
    // global would keep its text for the tests that follow.
    DialogText5.clear();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ActiveIndexArticles, 1);
    EXPECT_EQ(Row(*w), 1);
    // The expected text is read from the base in reference order and not written out here, so the
    // check holds whatever reference sorts first.
    EXPECT_EQ(KeyOf(*w, 1), OrderOf(path, 1).keys.first());
    EXPECT_TRUE(NoMessageShown());
}

TEST_F(SortFilterSearchTest, ChangingTheSortKeyKeepsTheArticleAndDropsTheFilter) {
    OpenThousand();
    Filter(QStringLiteral("Article numéro 4*"));
    ASSERT_EQ(w->ThePattern, QStringLiteral("Article numéro 4*"));
    w->F1BookART->SetActiveCell(7, 2);
    // The bookmark is taken before the click. The rebuild puts the article on another row, so a
    // row number would no longer tell which article it was.
    const QString article = w->Grid().RowBookmark(7);

    w->Command2->click();
    EXPECT_EQ(w->ActiveIndexArticles, 1);
    EXPECT_EQ(w->ThePattern, QString());
    // A filtered view reads from a dynaset, the full view from the table through an index. The
    // type and the index name together show that the filter is gone and that the new order is in
    // use.
    EXPECT_EQ(w->ListArtArticleRecordset->Type(), db::dbOpenTable);
    EXPECT_EQ(w->ListArtArticleRecordset->Index(), QStringLiteral("IndexOnReference"));
    EXPECT_EQ(w->Combo1->Text(), kAll);
    EXPECT_EQ(w->Grid().RowBookmark(Row(*w)), article);
    EXPECT_EQ(w->Command2->text(), QStringLiteral("Référence"));
    sheet::Workbook& book = w->F1BookART->Book();
    EXPECT_EQ(book.Display().ColHeadingText(2), QStringLiteral("Libellé\n"));
    EXPECT_EQ(book.Display().ColHeadingText(3), QStringLiteral("Référence >>\n"));
    // The current column follows the sort key: key 1 plus 2 gives column 3.
    EXPECT_EQ(w->F1BookART->CurrentColumn(), 3);

    // The button goes round the five keys. Each rebuild reads under a read transaction of its
    // own, ended with it: another user's write between two changes is never kept waiting.
    sqlite3* base = w->ListArtArticleObject->Conn()->Handle();
    // The first click has already led to key 1, so the round goes on with 2 and comes back to 0
    // after 4. The same article has to be current at each stop, although its row differs from one
    // order to the next.
    for (int expected : {2, 3, 4, 0}) {
        w->Command2->click();
        EXPECT_EQ(w->ActiveIndexArticles, expected);
        EXPECT_EQ(w->Grid().RowBookmark(Row(*w)), article);
        // SQLite returns zero here as long as a transaction begun on this connection is open, so a
        // read transaction left behind by the rebuild fails the check.
        EXPECT_TRUE(sqlite3_get_autocommit(base)) << expected;
    }
    auto other = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
    // The row id is the part of the bookmark after the first colon: "x:42" would give 42. The
    // write goes through a second connection, as another user's would.
    other->Execute(QStringLiteral("UPDATE Articles SET Description = 'Écrit ailleurs' WHERE _rid = ?1"),
                   {article.section(QLatin1Char(':'), 1).toLongLong()});
    other->Close();
    // This click goes from key 0 to key 1. The article is found again although its description has
    // changed, and column 2 shows the new text, so the rebuild has read the base afresh.
    w->Command2->click();
    EXPECT_EQ(w->Grid().RowBookmark(Row(*w)), article);
    EXPECT_EQ(w->F1BookART->Book().TextRC(Row(*w), 2), QStringLiteral("Écrit ailleurs"));
    EXPECT_TRUE(NoMessageShown());
}

TEST_F(SortFilterSearchTest, AFilterWithoutMatchIsDroppedWithTheTailOfTheSortKey) {
    OpenThousand();
    // Indexed by sort key, so the order has to match the five keys. The user field has a wording
    // of its own, without the column's heading.
    const char* const tails[] = {
        " pour le champ Description. Tous les articles vont être affichés.",
        " pour le champ Référence. Tous les articles vont être affichés.",
        " pour le champ Famille. Tous les articles vont être affichés.",
        " pour le champ défini par l'utilisateur. Tous les articles vont être affichés.",
        " pour le champ Fabricant. Tous les articles vont être affichés."};
    for (int key = 0; key < 5; ++key) {
        SCOPED_TRACE(key);
        // The key is set directly instead of clicking the button, so each pass starts at the
        // wanted key without going through the round.
        w->ActiveIndexArticles = key;
        w->Grid().SizeColumns();
        // An unclosed bracket is no pattern the engine can use: the same message.
        for (const QString& pattern : {QStringLiteral("zz*"), QStringLiteral("[A-C*")}) {
            // The log is emptied and the reply queued before each filter, so a message found
            // afterwards belongs to this pattern, and the message box has its answer when it
            // opens.
            TestScript::ClearLog();
            TestScript::Answer(ui::vbOK);
            Filter(pattern);
            const QString text = QStringLiteral("Aucun article ne répond à la requète : ") + pattern +
                                 QString::fromUtf8(tails[key]);
            ASSERT_TRUE(MessageShown(text)) << ScriptLog();
            const ui::DialogRecord* m = TestScript::FindMessage(text);
            EXPECT_EQ(m->title, QStringLiteral("Pas d'article"));
            EXPECT_EQ(m->icon, ui::vbExclamation);
            EXPECT_EQ(w->ThePattern, QString());
            EXPECT_EQ(w->ListArtArticleRecordset->Type(), db::dbOpenTable);
            EXPECT_EQ(w->Combo1->Text(), kAll);
            // The full view is back with its page of 50 rows. The two checks below show that the
            // window is usable again after the failed attempt.
            EXPECT_EQ(Rows(*w), 50);
            EXPECT_FALSE(w->Busy);
            EXPECT_TRUE(w->F1BookART->isEnabled());
        }
    }
}

TEST_F(SortFilterSearchTest, AFilterKeepsItsMatchesInTheSortOrderAndItsHistory) {
    OpenThousand();
    // The # stands for exactly one digit: 10 to 19 match, while 1 has no digit left for it and 100
    // has one too many.
    Filter(QStringLiteral("Article numéro 1#"));
    EXPECT_EQ(w->ListArtArticleRecordset->Type(), db::dbOpenDynaset);
    EXPECT_EQ(Shown(*w), QStringList({"Article numéro 10", "Article numéro 11", "Article numéro 12",
                                      "Article numéro 13", "Article numéro 14", "Article numéro 15",
                                      "Article numéro 16", "Article numéro 17", "Article numéro 18",
                                      "Article numéro 19"}));
    // The scroll bar counts the matches, ten here, and no longer the thousand articles of the
    // base.
    EXPECT_EQ(w->VScroll1->Max(), 10);
    EXPECT_EQ(w->Combo1->Text(), QStringLiteral("Article numéro 1#"));
    EXPECT_EQ(HistoryLines(), QStringList{QStringLiteral("Article numéro 1#")});

    // The same pattern again, in other letters and blanks: nothing is rebuilt.
    const db::Recordset* filtered = w->ListArtArticleRecordset.get();
    // Return in the grid selects the current article. A filter really applied would first ask
    // about losing that selection, so the selection still in place and the absence of a message
    // both show that nothing was done.
    Key(*w, VkReturn);
    ASSERT_EQ(w->Selection().SelectionCount(), 1);
    Filter(QStringLiteral("  ARTICLE NUMÉRO 1#  "));
    EXPECT_EQ(w->ListArtArticleRecordset.get(), filtered);
    EXPECT_EQ(w->Selection().SelectionCount(), 1);
    EXPECT_TRUE(NoMessageShown());

    // The history is written from its last pattern back to its first, the new one at the end, and
    // read back without the "all" entry.
    w->Selection().DeselectAllBmks();
    Filter(QStringLiteral("*9"));
    Filter(QStringLiteral("*8"));
    // Traced: after "*9" the file holds "Article numéro 1#", "*9". Adding "*8" writes those two
    // backwards, "*9" then "Article numéro 1#", and puts "*8" last.
    EXPECT_EQ(HistoryLines(), QStringList({"*9", "Article numéro 1#", "*8"}));
    EXPECT_EQ(ComboItems(), QStringList({kAll, "*9", "Article numéro 1#", "*8"}));
    EXPECT_EQ(w->Grid().FilterHistory(), QStringList({"*9", "Article numéro 1#", "*8"}));

    // "Tous les articles" in any case and with blanks removes the filter; an empty text leaves it.
    Filter(QString());
    // The empty text has no effect on the filter in force, so "*8" remains until the "all" text
    // removes it.
    EXPECT_EQ(w->ThePattern, QStringLiteral("*8"));
    Filter(QStringLiteral("  tous LES articles "));
    EXPECT_EQ(w->ThePattern, QString());
    EXPECT_EQ(w->ListArtArticleRecordset->Type(), db::dbOpenTable);
    EXPECT_EQ(w->Combo1->Text(), kAll);
    EXPECT_EQ(Rows(*w), 50);

    // Escape in the combo puts the filter in force back.
    w->Combo1->SetText(QStringLiteral("abc"));
    int escape = VkEscape;
    w->Grid().Combo1_KeyDown(escape, 0);
    EXPECT_EQ(w->Combo1->Text(), kAll);
    EXPECT_TRUE(NoMessageShown());
}

TEST_F(SortFilterSearchTest, TheSelectionIsLostOnlyWhenTheUserAgrees) {
    OpenThousand();
    Key(*w, VkReturn);
    ASSERT_EQ(w->Selection().SelectionCount(), 1);
    const QString question =
        QStringLiteral("La sélection effectuée préalablement à la mise en oeuvre du filtre va être perdue.\r\r"
                       "Souhaitez vous néanmoins continuer ?");
    TestScript::Answer(ui::vbNo);
    // Taken before the refused filter, so that the rows can be compared with it afterwards.
    const QStringList before = Shown(*w);
    Filter(QStringLiteral("*7"));
    ASSERT_TRUE(MessageShown(question));
    const ui::DialogRecord* m = TestScript::FindMessage(question);
    EXPECT_EQ(m->title, QStringLiteral("Ignorer la sélection antérieure ?"));
    EXPECT_EQ(m->icon, ui::vbQuestion);
    EXPECT_EQ(m->buttons, ui::vbYesNo);
    // A refusal leaves everything as it was: no pattern, the selection kept, the same rows and the
    // mark "1" still in column 1.
    EXPECT_EQ(w->ThePattern, QString());
    EXPECT_EQ(w->Selection().SelectionCount(), 1);
    EXPECT_EQ(Shown(*w), before);
    EXPECT_EQ(Cell(*w, 1, 1), QStringLiteral("1"));

    // The same pattern is asked again. The refused attempt must not count as the pattern in force,
    // or this one would be taken for a repetition and skipped.
    TestScript::Answer(ui::vbYes);
    Filter(QStringLiteral("*7"));
    EXPECT_EQ(w->ThePattern, QStringLiteral("*7"));
    EXPECT_EQ(w->Selection().SelectionCount(), 0);
    EXPECT_EQ(Cell(*w, 1, 1), QString());
}

TEST_F(SortFilterSearchTest, QuotesAreMatchedLiterallyAndNeverRewrittenOnDisplay) {
    path = MakeFilledBase(3, QStringLiteral("Quotes.zxb"), 0);
    // The base starts empty, so these three articles are the whole result. The third holds a quote
    // followed by a condition that is true for any row.
    AddKeyed(path, {{QStringLiteral("Vis \"inox\" 4x40"), QStringLiteral("V\"1"), QStringLiteral("F\"A"),
                     QString(), QStringLiteral("S")},
                    {QStringLiteral("Vis inox 5x50"), QStringLiteral("V2"), QStringLiteral("F"), QString(),
                     QStringLiteral("S")},
                    {QStringLiteral("Vis \" OR 1=1 --"), QStringLiteral("V3"), QStringLiteral("F"), QString(),
                     QStringLiteral("S")}});
    // The rights have to be on disk before the window opens, since the next lines expect it to
    // have taken them up.
    WriteRights(3, QStringLiteral("RW"));
    w = Open(3, QStringLiteral("Quotes.zxb"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->BaseRights(), QStringLiteral("RW"));
    // The order is that of the descriptions and not of insertion: after "Vis " a quote sorts
    // before the letter i, and after the quote a blank does too.
    EXPECT_EQ(Shown(*w), QStringList({"Vis \" OR 1=1 --", "Vis \"inox\" 4x40", "Vis inox 5x50"}));
    Filter(QStringLiteral("*\"inox\"*"));
    EXPECT_EQ(Shown(*w), QStringList{QStringLiteral("Vis \"inox\" 4x40")});
    // If the quote ended the text inside the query, the condition behind it would let all three
    // articles through. A single row shows that it was matched as plain text.
    Filter(QStringLiteral("*\" OR 1=1*"));
    EXPECT_EQ(Shown(*w), QStringList{QStringLiteral("Vis \" OR 1=1 --")});
    EXPECT_EQ(Cell(*w, 1, 2), QStringLiteral("Vis \" OR 1=1 --"));
    EXPECT_TRUE(NoMessageShown());
    w->close();
    Settle();
    // Read from the file after the window has closed, in reference order; V"1 comes first because
    // a quote sorts before a digit.
    EXPECT_EQ(OrderOf(path, 1).keys, QStringList({"V\"1", "V2", "V3"})) << "the base keeps its texts";
}

TEST_F(SortFilterSearchTest, TheTypedSearchFindsPrefixesAndGoesToTheEndsOutsideTheKeys) {
    OpenThousand();
    const Order order = OrderOf(path, 0);
    struct Case {
        QString typed;
        // -1 means the place is not checked, because the row on which the article is shown is not
        // fixed for that case.
        int firstPlace; // place in the order of the article on row 1
        QString current;
    };
    // The order is that of text, so 999 is the last article. "zz" lies beyond it: place 975 on row
    // 1 leaves the 25 articles up to place 999. "0" sorts before "Article" and leads to the first
    // one. "Article numéro 9995" matches nothing and sorts after 999, so it ends there too.
    const Case cases[] = {
        {QStringLiteral("0"), 0, QStringLiteral("Article numéro 0")},
        {QStringLiteral("zz"), 975, QStringLiteral("Article numéro 999")},
        {QStringLiteral("article numéro 5"), -1, QStringLiteral("Article numéro 5")},
        {QStringLiteral("Article numéro 77"), -1, QStringLiteral("Article numéro 77")},
        {QStringLiteral("Article numéro 9995"), -1, QStringLiteral("Article numéro 999")},
        {QString(), 0, QStringLiteral("Article numéro 0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        w->Text1->SetText(c.typed);
        EXPECT_EQ(CurrentKey(*w), c.current);
        if (c.firstPlace >= 0) {
            EXPECT_EQ(PlaceOf(order, *w, 1), c.firstPlace);
        }
        // The recordset has to stand on the article of the current row, or work done through it
        // would touch another article than the one shown.
        EXPECT_EQ(w->ListArtArticleRecordset->Bookmark(), w->Grid().RowBookmark(Row(*w)));
        EXPECT_EQ(w->Text1->Text(), c.typed) << "the box keeps what the user typed";
    }
    // The last case, the empty text, has brought back the first page, which is full again after
    // the short one at the end.
    EXPECT_EQ(Rows(*w), 50);

    // In a filtered set the search runs on the matches only.
    Filter(QStringLiteral("*3"));
    w->Text1->SetText(QStringLiteral("Article numéro 5"));
    // Among the numbers ending in 3, the first in text order that begins with 5 is 503. The
    // unfiltered search above gave 5 itself, which is not in this set.
    EXPECT_EQ(CurrentKey(*w), QStringLiteral("Article numéro 503"));
    w->Text1->SetText(QStringLiteral("A"));
    // The prefix "A" fits all the matches, so the first of them is current: 103, which sorts
    // before 113 and 13.
    EXPECT_EQ(CurrentKey(*w), QStringLiteral("Article numéro 103"));
    EXPECT_TRUE(NoMessageShown());
}

TEST_F(SortFilterSearchTest, ErrorsWhileFillingReportADamagedBaseAndGiveTheWindowBack) {
    OpenThousand();
    // Another program breaks the file under the window.
    QProcess other;
    // The table is dropped by a separate process, so the window's own connection takes no part in
    // it. The test needs the sqlite3 command-line program in the search path and stops at the
    // assertions below without it.
    other.start(QStringLiteral("sqlite3"), {fs::ToNative(path), QStringLiteral("DROP TABLE Articles;")});
    ASSERT_TRUE(other.waitForFinished(10000));
    ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
    TestScript::Answer(ui::vbOK);
    // Changing the sort key makes the window read the articles again, which is where the missing
    // table comes to light.
    w->Command2->click();
    const QString text = QStringLiteral(
        "La base est probablement endommagée. Essayez de la récupèrer avec la fonction 'Réparer un devis ou une "
        "base'.");
    ASSERT_TRUE(MessageShown(text)) << ScriptLog();
    EXPECT_EQ(TestScript::FindMessage(text)->title, QStringLiteral("Base endommagée"));
    EXPECT_EQ(TestScript::FindMessage(text)->icon, ui::vbCritical);
    // The error path has to undo what the filling had set: a window still busy, or with its grid
    // or button disabled, could not be used any more.
    EXPECT_FALSE(w->Busy);
    EXPECT_TRUE(w->F1BookART->isEnabled());
    EXPECT_TRUE(w->Command2->isEnabled());
}

} // namespace
