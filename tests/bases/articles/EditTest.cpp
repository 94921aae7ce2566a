// Editing a base in the grid's edit layout: the question of the bases better left alone, the
// columns each rights and kind of base allow, the write-back of one cell with its limits, new
// articles, the deletion of the chosen ones and the hand-over to the request dialog.
#include "tests/bases/articles/ArticlePanelFixture.h"

#include "platform/db/DbError.h"
#include "platform/ui/metrics/Twips.h"

#include <QApplication>
#include <QTest>

namespace {

using ui::TestScript;
using namespace testsupport;

// The messages are compared whole, so this tail keeps its own carriage returns: the statement and
// the advice are joined by "\r\n\r\n", but the closing question follows after "\r\r".
const QString kQuestionEnd = QStringLiteral("\r\rDésirez vous tout te même activer le mode édition ?");

// The tests act on a real window and check three things: the messages logged by the script, what
// the grid shows, and what a separate connection reads from the base file. A reply to a message is
// given with TestScript::Answer before the action that raises it.
class EditTest : public ArticlePanelTest {
protected:
    // The base of folder `n` with the rights given to JEAN, opened in the edit layout.
    ListArtMatrix* OpenForEdit(int n, const QString& name, const QString& rights = QStringLiteral("RW"),
                               const QString& virtualRights = QStringLiteral("RW")) {
        // The rights go in before the window opens, so that it opens under them.
        WriteRights(n, rights, virtualRights);
        ListArtMatrix* w = Open(n, name);
        // The ASSERT macros of GoogleTest need a function returning void, so a failed opening
        // comes back as null and each caller asserts on it.
        if (!w)
            return nullptr;
        ClickTool(*w, QStringLiteral("ID_EditMode"));
        EXPECT_EQ(w->SharedModeEdit, 1) << ScriptLog();
        // Messages of the opening are dropped here, so a test's later checks of the log see just
        // what its own steps caused.
        TestScript::ClearLog();
        return w;
    }
    // The user types `text` into a cell: the start of the edit, the text, the end; then the
    // write-back's moment passes. False when the start was refused.
    bool Type(ListArtMatrix& w, int row, int col, const QString& text) {
        // StartCellEdit works on the active cell, so the cell is made active first.
        w.F1BookART->SetActiveCell(row, col);
        w.F1BookART->Editing().StartCellEdit();
        // A refused start opens no editor, and the text must not be sent then. A write-back that
        // fails later still gives true, since the result speaks of the start alone.
        if (!w.F1BookART->Editing().EditInProgress())
            return false;
        w.F1BookART->Editing().SetEditText(text);
        w.F1BookART->Editing().FinishCellEdit();
        // FinishCellEdit does not write to the base itself: the write comes a moment later and the
        // grid stays disabled until then. Reading the base without this wait would find the old
        // value.
        Wait(60);
        return true;
    }
    // Looks through the descriptions the grid shows in column 2, not through the base. Rows count
    // from 1, so 0 means the article is not among the rows on show; with equal descriptions the
    // first row wins.
    static int RowOf(ListArtMatrix& w, const QString& description) {
        for (int r = 1; r <= ListArtMatrix::kRows; ++r)
            if (Cell(w, r, 2) == description)
                return r;
        return 0;
    }
    // Runs the statement over a connection of its own, so the window is not told of the change.
    // That is how the tests play another user of the same base.
    static void Execute(const QString& path, const QString& sql, const QVariantList& params = {}) {
        auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
        d->Execute(sql, params);
        d->Close();
    }
    // Reads the cell's format rather than trying an edit, so colour and refusal are checked apart
    // from each other.
    static bool Coloured(ListArtMatrix& w, int row, int col) {
        const sheet::CellFormat f = w.F1BookART->Book().Formats().FormatSRC(0, row, col);
        return f.fill.foreground.value == ListArtMatrix::kReadOnlyColour;
    }
    // The user clicks a cell of the grid, types `text` where the focus then is and presses Enter;
    // then the write-back's moment passes.
    void ClickAndType(ListArtMatrix& w, int row, int col, const QString& text, Qt::Key end = Qt::Key_Return) {
        // The click must reach the widget that takes the grid's input, and QTest wants a point
        // relative to that widget. The cell's centre is therefore converted to pixels and then
        // shifted by the view's position inside the grid.
        QWidget* view = w.F1BookART->focusProxy();
        const QPoint at = ui::ToPixels(w.F1BookART->View().CellRectangle(row, col).center()) - view->pos();
        QTest::mouseClick(view, Qt::LeftButton, {}, at);
        // The focus is asked for again before the end key, because the typing can open an editor
        // that takes the focus from the view.
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), end);
        Wait(60);
    }
    // The defaults are what a lookup without a match returns: empty texts and a price of 0.
    struct StoredArticle {
        QString reference, unit;
        double price = 0;
        QString supplier;
    };
    // Finds the article by its row number. New articles share one description, so a lookup by
    // description could not tell which of them was written.
    static StoredArticle StoredByRid(const QString& path, qlonglong rid) {
        auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path, false, true);
        auto rs = d->OpenRecordset(QStringLiteral("SELECT Reference, Unit, HardPrice, Supplier FROM Articles WHERE _rid = ?1"),
                                   db::dbOpenSnapshot, {rid});
        StoredArticle a;
        if (!rs->EOF_())
            a = {TextOf(rs->Fields(0).Value()), TextOf(rs->Fields(1).Value()), rs->Fields(2).Value().toDouble(),
                 TextOf(rs->Fields(3).Value())};
        rs->Close();
        d->Close();
        return a;
    }
    // A null column becomes an empty text, so a StoredArticle does not tell null from empty.
    static QString TextOf(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
};

// The three bases that raise a question are tried with No and then Yes; the plain base comes last
// and must enter without a message.
TEST_F(EditTest, TheEditLayoutIsAskedForOnBasesBetterLeftAloneAndEntersAtOnceElsewhere) {
    MakeBase(3, QStringLiteral("Simple.zxb"));
    MakeBase(3, QStringLiteral("Virtuelle.vdb"), Temporary::ArticleKind::Virtual);
    MakeBase(3, QStringLiteral("Kordanex.zxb"), Temporary::ArticleKind::PriceList);
    const QString web = QStringLiteral("BATIMENT [0305].ZXB");
    const QString path = MakeDiscountBase(web, {});
    AddArticle(path, Keys(QStringLiteral("Article")));
    // The statement and the advice are kept apart because the expected question is built from them
    // with the separator between and the common tail after.
    struct Case {
        int folder;
        QString name;
        QString statement;
        QString advice;
    };
    const Case cases[] = {
        {3, QStringLiteral("Virtuelle.vdb"),
         QStringLiteral("Vous travaillez sur une base virtuelle. Dans ce type de base, les champs sont automatiquement "
                        "hérités des bases sources à l'import, sauf si vous le mentionnez explicitement, les temps, "
                        "prix de vente forcés, types et libellé."),
         QStringLiteral("Il est donc inutile de tenter d'opérer des modifications sur d'autres champs que ceux "
                        "mentionnés.")},
        {3, QStringLiteral("Kordanex.zxb"),
         QStringLiteral("Vous travaillez sur une base Kordanex. Les montant indiqués dans ces bases sont généralement "
                        "contractuels dans beaucoup de marchés."),
         QStringLiteral("Il est, de ce fait, vivement déconseillé de modifier les données. Vos modifications "
                        "éventuelles seront écrasées à la prochaine mise à jour.")},
        {9, web, QStringLiteral("Vous travaillez sur une base Internet dont les remises figurent dans un fichier externe."),
         QStringLiteral("Il est vivement déconseillé de modifier les champs 'Référence', 'Famille' et 'Prix unitaire'. "
                        "Vos modifications éventuelles seront écrasées à la prochaine mise à jour.")},
    };
    for (const Case& c : cases) {
        ListArtMatrix* w = Open(c.folder, c.name);
        ASSERT_NE(w, nullptr) << ScriptLog();
        TestScript::ClearLog();
        // No is tried first, on the same window: it must leave the layout as it was and must not
        // stop the next click from asking again.
        TestScript::Answer(ui::vbNo);
        ClickTool(*w, QStringLiteral("ID_EditMode"));
        EXPECT_EQ(w->SharedModeEdit, 0) << c.name.toStdString();
        TestScript::Answer(ui::vbYes);
        ClickTool(*w, QStringLiteral("ID_EditMode"));
        EXPECT_EQ(w->SharedModeEdit, 1) << c.name.toStdString();
        const QString question = c.statement + QStringLiteral("\r\n\r\n") + c.advice + kQuestionEnd;
        // QStringList(2, question) is a list holding the same text twice, one for each click. It
        // also proves that no other message came between them.
        EXPECT_EQ(TestScript::MessageTexts(), QStringList(2, question)) << c.name.toStdString();
        EXPECT_EQ(TestScript::Messages().back().title, QStringLiteral("ATTENTION"));
        // The window is closed and left to settle before the next base is opened, so each case
        // starts with its own window.
        w->close();
        Settle();
    }
    ListArtMatrix* w = Open(3, QStringLiteral("Simple.zxb"));
    ASSERT_NE(w, nullptr);
    TestScript::ClearLog();
    // No reply is prepared here, since the plain base is expected to enter the layout without a
    // question.
    ClickTool(*w, QStringLiteral("ID_EditMode"));
    EXPECT_EQ(w->SharedModeEdit, 1);
    EXPECT_TRUE(NoMessageShown());
}

// For each pair of rights and kind, the test checks the colour of sample columns, that the open
// ones start an edit, and that a coloured one refuses with the right message.
TEST_F(EditTest, RightsAndKindColourTheReadOnlyColumnsAndRefuseTheirEdits) {
    MakeBase(3, QStringLiteral("Droits.zxb"));
    // The last argument is the number of articles made with the base. With 0 the base starts
    // empty, and the article added next is the one shown in row 1.
    MakeBase(4, QStringLiteral("Virtuelle.vdb"), Temporary::ArticleKind::Virtual, 0);
    AddArticle(Path(4, QStringLiteral("Virtuelle.vdb")), Keys(QStringLiteral("Article 0000")));
    const QString ro = QStringLiteral("Vous ne possédez que des droits en lecture seule sur cette base !");
    const QString prices = QStringLiteral("Vous n'avez pas les droits nécessaire pour modifier les unités, les prix, "
                                          "les remises ou les monnaies de cette base !");
    const QString virtualRw = QStringLiteral(
        "Dans une base virtuelle, seuls les libellés, les temps, les types de MO et les PV Forcés peuvent être imposés, "
        "les autres champs sont automatiquement hérités de la base source.");
    // The column lists are samples, not the full set. The refusal is tried on the first coloured
    // column, and an empty refusal means the case has nothing to refuse.
    struct Case {
        int folder;
        QString name;
        QString rights;
        std::vector<int> coloured;
        std::vector<int> open;
        QString refusal;
        QString title;
    };
    // "RWEP" splits the columns: 3, 9 and 11 are closed while 10, 12 and 13 stay open. The virtual
    // base closes the same three samples even under "RW", but with another message, so there the
    // kind of base decides and not the rights.
    const Case cases[] = {
        {3, QStringLiteral("Droits.zxb"), QStringLiteral("RO"), {3, 8, 13}, {}, ro, QStringLiteral("Ecriture interdite")},
        {3, QStringLiteral("Droits.zxb"), QStringLiteral("RWEP"), {3, 9, 11}, {10, 12, 13}, prices,
         QStringLiteral("Ecriture interdite pour les prix")},
        {3, QStringLiteral("Droits.zxb"), QStringLiteral("RW"), {}, {2, 3, 8, 11, 13}, QString(), QString()},
        {4, QStringLiteral("Virtuelle.vdb"), QStringLiteral("RW"), {3, 9, 11}, {2, 10, 12, 14}, virtualRw,
         QStringLiteral("Ecriture interdite")},
    };
    for (const Case& c : cases) {
        const bool virtualBase = c.name.endsWith(QLatin1String(".vdb"));
        // A virtual base gets "RW" as its first rights and the case's rights as its virtual ones;
        // an ordinary base gets the case's rights in both places.
        WriteRights(c.folder, virtualBase ? QStringLiteral("RW") : c.rights, c.rights);
        ListArtMatrix* w = Open(c.folder, c.name);
        ASSERT_NE(w, nullptr) << ScriptLog();
        // Entering the layout on a virtual base raises the question checked in the first test, so
        // it needs a Yes. The other base asks nothing.
        if (virtualBase)
            TestScript::Answer(ui::vbYes);
        ClickTool(*w, QStringLiteral("ID_EditMode"));
        // The layout is entered even under "RO": the rights do not bar the layout, they refuse the
        // edit of a cell.
        ASSERT_EQ(w->SharedModeEdit, 1) << ScriptLog();
        TestScript::ClearLog();
        for (int col : c.coloured)
            EXPECT_TRUE(Coloured(*w, 1, col)) << c.rights.toStdString() << " " << col;
        // With no coloured column listed, the whole run from 2 to 13 is checked, so one column
        // coloured by mistake is found.
        if (c.coloured.empty()) {
            for (int col = 2; col <= 13; ++col) {
                EXPECT_FALSE(Coloured(*w, 1, col)) << col;
            }
        }
        for (int col : c.open) {
            w->F1BookART->SetActiveCell(1, col);
            w->F1BookART->Editing().StartCellEdit();
            EXPECT_TRUE(w->F1BookART->Editing().EditInProgress()) << c.rights.toStdString() << " " << col;
            // Cancelling keeps the trial from being written back and leaves no editor open for the
            // next column.
            w->F1BookART->Editing().CancelCellEdit();
        }
        if (!c.refusal.isEmpty()) {
            // The refusal is a message box of its own, raised when the edit starts, so its reply
            // must be ready before StartCellEdit.
            TestScript::Answer(ui::vbOK);
            w->F1BookART->SetActiveCell(1, c.coloured.front());
            w->F1BookART->Editing().StartCellEdit();
            EXPECT_FALSE(w->F1BookART->Editing().EditInProgress());
            EXPECT_EQ(TestScript::MessageTexts(), QStringList{c.refusal}) << c.rights.toStdString();
            // The check before this one does not stop the test, so the log can be empty here and
            // the first message must not be read blindly.
            if (!TestScript::Messages().empty()) {
                EXPECT_EQ(TestScript::Messages()[0].title, c.title);
            }
        }
        w->close();
        Settle();
        TestScript::ClearLog();
    }
}

// Each edit is read back from the base, not from the grid, so the limits are checked on what was
// really stored.
TEST_F(EditTest, TheWriteBackAppliesTheLimitsAndWritesOnlyTheEditedField) {
    const QString path = MakeBase(3, QStringLiteral("Ecrire.zxb"), Temporary::ArticleKind::ForcedPrice, 0);
    // The price of 10 is what the window reads on opening; the later change to 77 makes a write of
    // the whole row visible.
    AddArticle(path, With(Keys(QStringLiteral("Article")), {{QStringLiteral("HardPrice"), 10.0}}));
    ListArtMatrix* w = OpenForEdit(3, QStringLiteral("Ecrire.zxb"));
    ASSERT_NE(w, nullptr);
    const int row = RowOf(*w, QStringLiteral("Article"));
    ASSERT_GT(row, 0);
    // Another user changes the price meanwhile: an edit of another cell leaves it as they left it.
    Execute(path, QStringLiteral("UPDATE Articles SET HardPrice = 77 WHERE Description = 'Article'"));
    // The double quote is stored as an apostrophe, so m"3 becomes m'3.
    ASSERT_TRUE(Type(*w, row, 7, QStringLiteral("m\"3")));
    EXPECT_EQ(Stored(path, QStringLiteral("Article"), QStringLiteral("Unit")).toString(), QStringLiteral("m'3"));
    // Had the write-back stored the whole row as the window knew it, the price would be 10 again.
    // Finding 77 shows that Unit was written without touching the price.
    EXPECT_EQ(Stored(path, QStringLiteral("Article"), QStringLiteral("HardPrice")).toDouble(), 77.0);
    // The grid is disabled while a write is pending and must be usable again afterwards.
    EXPECT_TRUE(w->F1BookART->isEnabled());

    struct Case {
        int col;
        QString typed;
        const char* field;
        QVariant stored;
    };
    // Currencies are trimmed and put in capitals, 150 is held at 99.9 and 120 at 99, a text
    // without a number gives 0, and 30 letters are cut to 20. In column 14 the value -1 is kept as
    // it is, while -2 becomes 0 like the negative price in column 8.
    const Case cases[] = {
        {9, QStringLiteral(" eur "), "Currencies", QStringLiteral("EUR")},
        {11, QStringLiteral("150"), "PriceOff", 99.9},
        {8, QStringLiteral("-5"), "HardPrice", 0.0},
        {14, QStringLiteral("-1"), "SellingPriceForced", -1.0},
        {14, QStringLiteral("-2"), "SellingPriceForced", 0.0},
        {12, QStringLiteral("abc"), "WorkTime", 0.0},
        {10, QStringLiteral("120"), "SupplyKind", 99.0},
        {4, QString(30, QLatin1Char('f')), "Familly", QString(20, QLatin1Char('f'))},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Type(*w, row, c.col, c.typed)) << c.field;
        const QVariant v = Stored(path, QStringLiteral("Article"), QString::fromLatin1(c.field));
        // The type of the expected value picks the comparison: texts are compared as texts and the
        // rest as doubles.
        if (c.stored.typeId() == QMetaType::QString) {
            EXPECT_EQ(v.toString(), c.stored.toString()) << c.field;
        } else {
            EXPECT_DOUBLE_EQ(v.toDouble(), c.stored.toDouble()) << c.field << " " << c.typed.toStdString();
        }
    }
    // This comes last because it renames the article, and Stored finds it by its description. The
    // 300 letters are cut to 254, so the lookup uses 254; finding the unit from the first edit
    // shows it is the same article.
    ASSERT_TRUE(Type(*w, row, 2, QString(300, QLatin1Char('d'))));
    EXPECT_EQ(Stored(path, QString(254, QLatin1Char('d')), QStringLiteral("Unit")).toString(), QStringLiteral("m'3"));
    EXPECT_TRUE(NoMessageShown());
}

// Two failures of the delayed write are played, each with its own message: the row no longer
// exists, or another workspace holds a lock on it. After both, the grid must be enabled again.
TEST_F(EditTest, AnArticleGoneOrLockedByAnotherUserIsReportedAndTheWindowComesBack) {
    const QString path = MakeBase(3, QStringLiteral("Partage.zxb"), Temporary::ArticleKind::Standard, 0);
    AddArticle(path, Keys(QStringLiteral("Premier")));
    AddArticle(path, Keys(QStringLiteral("Second")));
    ListArtMatrix* w = OpenForEdit(3, QStringLiteral("Partage.zxb"));
    ASSERT_NE(w, nullptr);

    // Deleted between the end of the typing and the write-back.
    int row = RowOf(*w, QStringLiteral("Premier"));
    // The steps of Type are written out here because the deletion has to fall between
    // FinishCellEdit and the wait.
    w->F1BookART->SetActiveCell(row, 7);
    w->F1BookART->Editing().StartCellEdit();
    w->F1BookART->Editing().SetEditText(QStringLiteral("kg"));
    w->F1BookART->Editing().FinishCellEdit();
    // The disabled grid shows that the write is still pending, so the deletion on the next line
    // comes in time.
    EXPECT_FALSE(w->F1BookART->isEnabled());
    Execute(path, QStringLiteral("DELETE FROM Articles WHERE Description = 'Premier'"));
    TestScript::Answer(ui::vbOK);
    Wait(60);
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{QStringLiteral("Impossible d'écrire dans la base !")});
    EXPECT_EQ(TestScript::Messages()[0].title, QStringLiteral("Ecriture impossible"));
    EXPECT_TRUE(w->F1BookART->isEnabled());
    // A failed write must release Busy as well as the grid.
    EXPECT_FALSE(w->Busy);

    // Locked by another user's pending write.
    TestScript::ClearLog();
    row = RowOf(*w, QStringLiteral("Second"));
    // A workspace of its own gives the other user a transaction apart from the window's. It stays
    // open while the cell is typed, and that is what holds the lock.
    auto other = db::Engine::Instance().CreateWorkspace(QStringLiteral("other"));
    auto d = other->OpenDatabase(path);
    other->BeginTrans();
    d->Execute(QStringLiteral("UPDATE Articles SET Unit = 'l' WHERE Description = 'Second'"));
    TestScript::Answer(ui::vbOK);
    // Type returns true although the write fails, because the edit itself was allowed to start.
    ASSERT_TRUE(Type(*w, row, 7, QStringLiteral("kg")));
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral(
                  "Impossible d'écrire dans la base. Assurez vous que vous disposez bien des droits nécessaires !")});
    if (!TestScript::Messages().empty()) {
        EXPECT_EQ(TestScript::Messages()[0].title, QStringLiteral("Ecriture imposssible"));
    }
    // The rollback discards the other user's 'l', and the window's "kg" was refused, so the check
    // below must find the unit the article had from the beginning.
    other->Rollback();
    d->Close();
    other->Close();
    EXPECT_TRUE(w->F1BookART->isEnabled());
    EXPECT_EQ(Stored(path, QStringLiteral("Second"), QStringLiteral("Unit")).toString(), QStringLiteral("m2"));
}

// The first click is answered No and must change nothing, the second Yes. The third asks nothing,
// since the selection is empty by then.
TEST_F(EditTest, ANewArticleAsksToDropTheFilterAndSelectionAndBecomesCurrentByItsOwnRow) {
    const QString path = MakeBase(3, QStringLiteral("Nouveau.zxb"));
    ListArtMatrix* w = OpenForEdit(3, QStringLiteral("Nouveau.zxb"));
    ASSERT_NE(w, nullptr);
    // One selected article is enough to raise the question; no filter is needed for it.
    w->Selection().ToggleRowSelection();
    ASSERT_EQ(w->Selection().SelectionCount(), 1);
    const QString question = QStringLiteral("Le filtre courant ainsi que la sélection d'articles vont être ignorés.\r\r"
                                            "Souhaitez vous néanmoins continuer ?");
    TestScript::Answer(ui::vbNo);
    ClickTool(*w, QStringLiteral("ID_AddArticle"));
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{question});
    EXPECT_EQ(TestScript::Messages()[0].title, QStringLiteral("Ignorer la sélection et le filtre ?"));
    EXPECT_EQ(w->Selection().SelectionCount(), 1);
    // An invalid QVariant is what Stored gives when no article has that description, so this
    // proves that nothing was added.
    EXPECT_EQ(Stored(path, QStringLiteral("Nouvel Article"), QStringLiteral("Unit")), QVariant());

    TestScript::ClearLog();
    TestScript::Answer(ui::vbYes);
    ClickTool(*w, QStringLiteral("ID_AddArticle"));
    EXPECT_EQ(w->Selection().SelectionCount(), 0);
    EXPECT_EQ(CurrentKey(*w), QStringLiteral("Nouvel Article"));
    // Both new articles have the same description, so the current key cannot tell them apart. The
    // bookmark of the first is kept to compare with that of the second.
    const QString first = w->Grid().RowBookmark(Row(*w));
    ClickTool(*w, QStringLiteral("ID_AddArticle"));
    EXPECT_EQ(CurrentKey(*w), QStringLiteral("Nouvel Article"));
    EXPECT_NE(w->Grid().RowBookmark(Row(*w)), first);
    // A greater row number shows that the current row is the article just added and not an older
    // one of equal key.
    EXPECT_GT(RidOf(w->Grid().RowBookmark(Row(*w))), RidOf(first));
    // The log was cleared before the Yes, so a count of 1 means that the last click raised no
    // question.
    EXPECT_EQ(TestScript::MessageTexts().size(), 1);
    EXPECT_EQ(Stored(path, QStringLiteral("Nouvel Article"), QStringLiteral("Currencies")).toString(),
              QStringLiteral("EUR"));
}

// Several rows carry the same five keys after additions: what is typed into a row lands in the
// article that row shows, whichever row was typed into before.
TEST_F(EditTest, TypingIntoRowsOfEqualKeysWritesEachValueIntoTheArticleOfItsRow) {
    const QString path = MakeBase(3, QStringLiteral("Saisie.zxb"), Temporary::ArticleKind::Standard, 0);
    for (const char* d : {"Ardoise", "Brique", "Tuile"})
        AddArticle(path, Keys(QString::fromLatin1(d)));
    ListArtMatrix* w = OpenForEdit(3, QStringLiteral("Saisie.zxb"));
    ASSERT_NE(w, nullptr);
    // Three clicks give three articles of equal keys; from here on the row number is what
    // identifies each of them.
    for (int i = 0; i < 3; ++i)
        ClickTool(*w, QStringLiteral("ID_AddArticle"));
    ASSERT_EQ(Shown(*w).count(QStringLiteral("Nouvel Article")), 3);
    const int rows = int(Shown(*w).size());
    // The view starts at the added articles: the three of them, then the next article of the base.
    ASSERT_EQ(rows, 4);
    // Taken before any typing, so that rids[r - 1] is the article row r showed at the start. The
    // grid counts its rows from 1 and the vector from 0, hence the shift by one.
    std::vector<qlonglong> rids;
    for (int r = 1; r <= rows; ++r)
        rids.push_back(RidOf(w->Grid().RowBookmark(r)));
    // Rows in an order that jumps between the equal ones and the others, each cell typed once.
    const int order[] = {3, 1, 4, 2};
    struct Column {
        int col;
        QString prefix;
    };
    const Column columns[] = {{3, QStringLiteral("REF")}, {7, QStringLiteral("U")}, {8, QStringLiteral("1")}};
    // Each value names its row, so a value landing in a wrong article shows where it came from.
    // Row 3 gets REF3, U3 and, with the prefix "1", the price 13.
    for (const Column& c : columns)
        for (int r : order)
            ClickAndType(*w, r, c.col, c.prefix + QString::number(r));
    // A supplier typed down the column, Down ending each cell's typing instead of Enter.
    for (int r = 1; r <= rows; ++r)
        ClickAndType(*w, r, 6, QStringLiteral("S%1").arg(r), Qt::Key_Down);
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    for (int r = 1; r <= rows; ++r) {
        SCOPED_TRACE(r);
        const StoredArticle a = StoredByRid(path, rids[size_t(r - 1)]);
        EXPECT_EQ(a.reference, QStringLiteral("REF%1").arg(r));
        EXPECT_EQ(a.unit, QStringLiteral("U%1").arg(r));
        EXPECT_DOUBLE_EQ(a.price, QStringLiteral("1%1").arg(r).toDouble());
        EXPECT_EQ(a.supplier, QStringLiteral("S%1").arg(r));
        // The rows must also have kept their places: each still shows the article it showed before
        // the typing.
        EXPECT_EQ(RidOf(w->Grid().RowBookmark(r)), rids[size_t(r - 1)]);
        EXPECT_EQ(Cell(*w, r, 3), QStringLiteral("REF%1").arg(r));
    }
}

// Every character typed into a text cell is stored as typed, signs and separators included, and
// a cell whose text starts with the decimal separator keeps it.
TEST_F(EditTest, EveryPrintableCharacterTypedIntoATextCellIsStoredAsTyped) {
    const QString path = MakeBase(3, QStringLiteral("Signes.zxb"), Temporary::ArticleKind::Standard, 0);
    AddArticle(path, Keys(QStringLiteral("Article")));
    ListArtMatrix* w = OpenForEdit(3, QStringLiteral("Signes.zxb"));
    ASSERT_NE(w, nullptr);
    const int row = RowOf(*w, QStringLiteral("Article"));
    ASSERT_GT(row, 0);
    // The point is made the decimal separator because the Unit case begins with it: ".5 m/h" must
    // keep its first character and not be taken for a number.
    DecimalSeparator = QStringLiteral(".");
    struct Case {
        int col;
        const char* field;
        QString typed;
    };
    const Case cases[] = {
        {3, "Reference", QStringLiteral("C25/30")},
        {4, "Familly", QStringLiteral("2P+T")},
        {5, "UserDefinedField", QStringLiteral("a-b*c=d;e:f!")},
        {6, "Supplier", QStringLiteral("[x],<y>.z'")},
        {7, "Unit", QStringLiteral(".5 m/h")},
    };
    // The description stays untouched in this loop, as it is the key by which Stored finds the
    // article.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ClickAndType(*w, row, c.col, c.typed);
        EXPECT_EQ(Cell(*w, row, c.col), c.typed);
        EXPECT_EQ(Stored(path, QStringLiteral("Article"), QString::fromLatin1(c.field)).toString(), c.typed);
    }
    // Typed last, since it renames the article. Reading back the reference of the first case under
    // the new name shows that the same article was renamed.
    ClickAndType(*w, row, 2, QStringLiteral("Beton C25/30 + 2%"));
    EXPECT_EQ(Stored(path, QStringLiteral("Beton C25/30 + 2%"), QStringLiteral("Reference")).toString(),
              QStringLiteral("C25/30"));
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

// What a spreadsheet would read as a number, a date, a percentage or a formula is a supplier's
// reference or a description here: the text columns store it as typed, with their own rules.
TEST_F(EditTest, TextsThatLookLikeNumbersDatesOrFormulasAreStoredAsTyped) {
    const QString path = MakeBase(3, QStringLiteral("Refs.zxb"), Temporary::ArticleKind::Standard, 0);
    AddArticle(path, Keys(QStringLiteral("Article")));
    ListArtMatrix* w = OpenForEdit(3, QStringLiteral("Refs.zxb"));
    ASSERT_NE(w, nullptr);
    const int row = RowOf(*w, QStringLiteral("Article"));
    ASSERT_GT(row, 0);
    // With the comma as separator "1,5" is a valid number, which makes it a real trial for the
    // Supplier column and gives the price column its 1.5 at the end.
    DecimalSeparator = QStringLiteral(",");
    struct Case {
        int col;
        const char* field;
        QString typed, stored;
    };
    // In the last case '007' takes 5 characters and 60 nines follow, 65 in all; the cut at 50
    // leaves 45 nines. The Unit case also matters after the loop, where "1e5" identifies the
    // renamed article.
    const Case cases[] = {
        {3, "Reference", QStringLiteral("0123"), QStringLiteral("0123")},
        {3, "Reference", QStringLiteral("12/03/2025"), QStringLiteral("12/03/2025")},
        {4, "Familly", QStringLiteral("100%"), QStringLiteral("100%")},
        {5, "UserDefinedField", QStringLiteral("=1+1"), QStringLiteral("=1+1")},
        {6, "Supplier", QStringLiteral("1,5"), QStringLiteral("1,5")},
        {7, "Unit", QStringLiteral("1e5"), QStringLiteral("1e5")},
        // The column's rules still hold: quotes become apostrophes, the length is cut.
        {3, "Reference", QStringLiteral("\"007\"") + QString(60, QLatin1Char('9')),
         (QStringLiteral("'007'") + QString(60, QLatin1Char('9'))).left(50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        ClickAndType(*w, row, c.col, c.typed);
        EXPECT_EQ(Stored(path, QStringLiteral("Article"), QString::fromLatin1(c.field)).toString(), c.stored);
        EXPECT_EQ(Cell(*w, row, c.col), c.stored);
    }
    // The description too, which names the row.
    ClickAndType(*w, row, 2, QStringLiteral("0042"));
    // The lookup is by text, so it would fail if the description had been turned into the number
    // 42.
    EXPECT_EQ(Stored(path, QStringLiteral("0042"), QStringLiteral("Unit")).toString(), QStringLiteral("1e5"));
    // A number column still reads its number.
    ClickAndType(*w, row, 8, QStringLiteral("1,5"));
    // The same "1,5" that stayed a text as a supplier is stored here as the number 1.5.
    EXPECT_EQ(Stored(path, QStringLiteral("0042"), QStringLiteral("HardPrice")).toDouble(), 1.5);
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

// In this kind of base the currency is a number, not a code such as the "EUR" a new article gets
// elsewhere.
TEST_F(EditTest, ANewArticleOfAnOlderBaseTakesTheBaseCurrencyNumber) {
    const QString path = MakeNumericCurrencyBase(3, QStringLiteral("Ancienne.zxb"));
    AddArticle(path, Keys(QStringLiteral("Tuile")));
    ListArtMatrix* w = OpenForEdit(3, QStringLiteral("Ancienne.zxb"));
    ASSERT_NE(w, nullptr);
    ClickTool(*w, QStringLiteral("ID_AddArticle"));
    const QVariant currency = Stored(path, QStringLiteral("Nouvel Article"), QStringLiteral("Currencies"));
    EXPECT_EQ(currency.toInt(), 0);
    // toInt gives 0 for a null value too, so the check above cannot prove by itself that a
    // currency was written.
    EXPECT_FALSE(currency.isNull());
}

// The six articles are named "Article 0000" to "Article 0005" and shown from row 1, so row n shows
// the article numbered n - 1.
TEST_F(EditTest, DeletionNeedsAChosenArticleAsksWithTheirCountAndIsRefusedUnderPricesReadOnly) {
    const QString path = MakeBase(3, QStringLiteral("Detruire.zxb"), Temporary::ArticleKind::Standard, 6);
    ListArtMatrix* w = OpenForEdit(3, QStringLiteral("Detruire.zxb"));
    ASSERT_NE(w, nullptr);
    // Without a selection the click gives a notice and no question, so the reply is OK.
    TestScript::Answer(ui::vbOK);
    ClickTool(*w, QStringLiteral("ID_KillArticle"));
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Sélectionnez les articles à détruire en utilisant les sélecteurs à gauche de "
                                         "la fenêtre SVP !")});
    EXPECT_EQ(TestScript::Messages()[0].title, QStringLiteral("Sélection introuvable"));

    TestScript::ClearLog();
    w->F1BookART->SetActiveCell(2, 2);
    w->Selection().ToggleRowSelection();
    // No must keep both the article and the selection; the next step counts on the selection still
    // being there.
    TestScript::Answer(ui::vbNo);
    ClickTool(*w, QStringLiteral("ID_KillArticle"));
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Etes vous sûr de vouloir détruire définitivement l'article sélectionné ?")});
    EXPECT_EQ(TestScript::Messages()[0].title, QStringLiteral("Détruire l'article ?"));
    EXPECT_EQ(Stored(path, QStringLiteral("Article 0001"), QStringLiteral("Reference")).toString(), QStringLiteral("R1"));

    TestScript::ClearLog();
    // Rows 4 and 5 join row 2, still selected from before. That makes the 3 named in the question,
    // and the articles 0001, 0003 and 0004.
    w->F1BookART->SetActiveCell(4, 2);
    w->Selection().ToggleRowSelection();
    w->F1BookART->SetActiveCell(5, 2);
    w->Selection().ToggleRowSelection();
    TestScript::Answer(ui::vbYes);
    ClickTool(*w, QStringLiteral("ID_KillArticle"));
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Etes vous sûr de vouloir détruire définitivement les 3 articlez sélectionnés ?")});
    EXPECT_EQ(TestScript::Messages()[0].title, QStringLiteral("Détruire les articles ?"));
    for (const char* gone : {"Article 0001", "Article 0003", "Article 0004"})
        EXPECT_FALSE(Stored(path, QString::fromLatin1(gone), QStringLiteral("Reference")).isValid()) << gone;
    EXPECT_EQ(w->Selection().SelectionCount(), 0);
    EXPECT_EQ(Shown(*w), (QStringList{QStringLiteral("Article 0000"), QStringLiteral("Article 0002"),
                                      QStringLiteral("Article 0005")}));
    // The first window is closed before the same base is opened again under other rights.
    w->close();
    Settle();

    // Under "RWEP" the gate refuses, once for the whole selection.
    ListArtMatrix* p = OpenForEdit(3, QStringLiteral("Detruire.zxb"), QStringLiteral("RWEP"));
    ASSERT_NE(p, nullptr);
    p->Selection().ToggleRowSelection();
    p->F1BookART->SetActiveCell(2, 2);
    p->Selection().ToggleRowSelection();
    // Two replies are needed because the confirmation comes first and the refusal after it. Two
    // messages in all for two selected articles show that the refusal is not repeated for each.
    TestScript::Answers({ui::vbYes, ui::vbOK});
    ClickTool(*p, QStringLiteral("ID_KillArticle"));
    EXPECT_EQ(TestScript::MessageTexts().size(), 2);
    EXPECT_EQ(TestScript::MessageTexts().value(1),
              QStringLiteral("Vous n'avez pas les droits nécessaire pour supprimer des articles de cette base !"));
    // The three articles left by the first deletion are all still there.
    EXPECT_EQ(Shown(*p).size(), 3);
}

TEST_F(EditTest, TheRequestDialogIsHandedThisWindowsBaseAndTheUnitPriceBarUnderPricesReadOnly) {
    MakeBase(3, QStringLiteral("Requetes.zxb"));
    MakeBase(4, QStringLiteral("Autre.zxb"));
    ListArtMatrix* w = OpenForEdit(3, QStringLiteral("Requetes.zxb"), QStringLiteral("RWEP"));
    ASSERT_NE(w, nullptr);
    // A second window is opened after the first, so the test would notice if the base handed over
    // were that of the window opened last.
    ASSERT_NE(Open(4, QStringLiteral("Autre.zxb")), nullptr);
    QString base;
    // The start value -5 differs from both expected results, so a hook that was not called cannot
    // pass for one that received 0.
    double number1 = -5, number8 = -5;
    // The values are copied inside the call because they hold just for its duration: DialogNumber1
    // is back at 0 once ShowAutoModify returns, as the last check demands.
    ListArtMatrixEditing::ShowModifAuto = [&](ListArtMatrix&) {
        base = BaseToOpen;
        number1 = DialogNumber1;
        number8 = DialogNumber8;
    };
    // The tool stays off until the dialog exists; the member is what it will call.
    EXPECT_FALSE(ToolOf(*w, QStringLiteral("ID_Request")).Enabled());
    w->Editing().ShowAutoModify();
    // The hook holds references to local variables of this test and must be cleared before they go
    // out of scope.
    ListArtMatrixEditing::ShowModifAuto = nullptr;
    // The path handed over is brought to the same letter case as ZeFullBaseName before the two are
    // compared.
    EXPECT_EQ(basic::ProperCase(base), w->ZeFullBaseName);
    EXPECT_EQ(number1, 22);
    EXPECT_EQ(number8, 0);
    EXPECT_EQ(DialogNumber1, 0);
}

// Both halves end an open edit in an unusual way: by the wheel, which also moves the active row,
// and by a normal end on an article that no longer exists.
TEST_F(EditTest, TheWheelEndsAnEditAsAMoveKeyAndAnArticleGoneMeanwhileClosesTheEditor) {
    const QString path = MakeBase(3, QStringLiteral("Roulette.zxb"), Temporary::ArticleKind::Standard, 0);
    for (const char* d : {"Premier", "Second", "Troisieme", "Quatrieme", "Cinquieme"})
        AddArticle(path, Keys(QString::fromLatin1(d)));
    ListArtMatrix* w = OpenForEdit(3, QStringLiteral("Roulette.zxb"));
    ASSERT_NE(w, nullptr);
    int row = RowOf(*w, QStringLiteral("Premier"));
    w->F1BookART->SetActiveCell(row, 7);
    w->F1BookART->Editing().StartCellEdit();
    ASSERT_TRUE(w->F1BookART->Editing().EditInProgress());
    w->F1BookART->Editing().SetEditText(QStringLiteral("kg"));
    // The wheel must end the edit before it moves. The typed "kg" is expected in "Premier", though
    // the active row is three further down by the time the write-back runs.
    w->MouseWheel_Moved(-1);
    Wait(60);
    EXPECT_FALSE(w->F1BookART->Editing().EditInProgress());
    EXPECT_EQ(Stored(path, QStringLiteral("Premier"), QStringLiteral("Unit")).toString(), QStringLiteral("kg"));
    EXPECT_EQ(Row(*w), row + 3);
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();

    // Deleted by another user while the editor is open: the end closes the editor on what the
    // cell shows, and the write-back says the article cannot be written.
    row = RowOf(*w, QStringLiteral("Second"));
    w->F1BookART->SetActiveCell(row, 7);
    w->F1BookART->Editing().StartCellEdit();
    w->F1BookART->Editing().SetEditText(QStringLiteral("l"));
    // Here the article goes before the end of the edit, not between the end and the write-back, so
    // FinishCellEdit itself meets the missing row.
    Execute(path, QStringLiteral("DELETE FROM Articles WHERE Description = 'Second'"));
    // The reply is prepared before FinishCellEdit, since the message follows from it during the
    // wait.
    TestScript::Answer(ui::vbOK);
    w->F1BookART->Editing().FinishCellEdit();
    EXPECT_FALSE(w->F1BookART->Editing().EditInProgress());
    Wait(60);
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{QStringLiteral("Impossible d'écrire dans la base !")});
    // The typed text must not stay on show, as it was not stored anywhere.
    EXPECT_NE(Cell(*w, row, 7), QStringLiteral("l"));
    EXPECT_TRUE(w->F1BookART->isEnabled());
    EXPECT_FALSE(w->Busy);
}

} // namespace
