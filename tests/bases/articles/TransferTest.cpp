// Articles leaving the article window for the open build-up sheet of a real quotation: the
// transfer file written through its codec, the insertion through the quotation window inside its
// undo point, the cases of an empty base, a vanished article, a discount file and a calculation
// sheet, the closing option; and the drag of rows over another article window.
#include "tests/bases/articles/TransferFixture.h"

#include "platform/fs/FileLock.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>

namespace {

using ui::TestScript;
using namespace testsupport;

// Follows one insertion from the toolbar click to the undo label. Both articles must arrive in a
// single step, in the order they were chosen, and the sheet and the transfer file are then checked
// separately.
TEST_F(TransferTest, TheChosenArticlesGoIntoTheOpenBuildUpSheetInsideTheirUndoPoint) {
    MakePricedBase(3, QStringLiteral("Chantier.zxb"));
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    ListArtMatrix* w = Open(3, QStringLiteral("Chantier.zxb"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    // The tool's state is looked at after this pause. The tests below that call InsertFromMinute()
    // directly go round the tool and do without the wait.
    Wait(1100);
    ASSERT_TRUE(ToolOf(*w, QStringLiteral("ID_InsertSelection")).Enabled());
    Choose(*w, QStringLiteral("Ciment"), QStringLiteral("3"));
    // A lone decimal comma holds no number. The article must still go in, with quantity 1 rather
    // than 0.
    Choose(*w, QStringLiteral("Sable"), QStringLiteral(","));
    ClickTool(*w, QStringLiteral("ID_InsertSelection"));
    EXPECT_TRUE(NoMessageShown());
    // Before the line under the cursor.
    EXPECT_EQ(LinesOf(q), (QStringList{QStringLiteral("Ciment"), QStringLiteral("Sable"), QStringLiteral("Brique"),
                                       QStringLiteral("Mortier")}));
    EXPECT_EQ(LineField(q, QStringLiteral("Ciment"), QStringLiteral("Quantity")).toDouble(), 3.0);
    EXPECT_EQ(LineField(q, QStringLiteral("Sable"), QStringLiteral("Quantity")).toDouble(), 1.0);
    EXPECT_EQ(LineField(q, QStringLiteral("Ciment"), QStringLiteral("PricePerUnit")).toDouble(), 100.0);
    // Price and discount travel as separate figures here, because ImportWithNoPriceOff is left as
    // it was. With quantity 3 they give the total checked below: 3 x 100 x 0.8 = 240.
    EXPECT_EQ(LineField(q, QStringLiteral("Ciment"), QStringLiteral("PriceOff")).toDouble(), 20.0);
    // The source is recorded as the two-digit number of the data path, a dash and the file name
    // without its folder.
    EXPECT_EQ(LineField(q, QStringLiteral("Ciment"), QStringLiteral("DatabaseSource")).toString(),
              QStringLiteral("03 - ") + Wendrix::GetFileNameOfPath(w->ZeFullBaseName));
    // The sheet was recalculated: the line's total follows its quantity and net price.
    EXPECT_DOUBLE_EQ(LineField(q, QStringLiteral("Ciment"), QStringLiteral("TotalSupply")).toDouble(), 240.0);
    EXPECT_EQ(Undo(main_).Name(), QStringLiteral("&Annuler Importer article(s)"));
    // A completed insertion empties the selection; the tests of failed insertions below expect it
    // to be kept.
    EXPECT_EQ(w->Selection().SelectionCount(), 0);
    // The file stays, written by the one codec.
    const QStringList file = FileLines();
    EXPECT_EQ(file.value(0), TransferFile::kHeader);
    EXPECT_EQ(file.value(1), QStringLiteral("2"));
    EXPECT_EQ(file.value(2 + 16 + 14), QStringLiteral("1"));
    EXPECT_TRUE(w->isVisible());
}

// The counterpart of the test above: a single article without a selection, replacing a line
// instead of going before it, priced net, with the window closing afterwards.
TEST_F(TransferTest, TheCurrentArticleAloneReplacesTheLineUnderTheCursorAndTheOptionClosesTheWindow) {
    MakePricedBase(3, QStringLiteral("Chantier.zxb"));
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    // With this flag the discount is worked into the price, so the line gets 80 and 0 % instead of
    // 100 and 20 %.
    q->ImportWithNoPriceOff = true;
    // The bit is added with |= so that the other options in the word keep their values. Its effect
    // is what the last check of the test looks at.
    q->EnvirWord |= 8;
    ListArtMatrix* w = Open(3, QStringLiteral("Chantier.zxb"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    Wait(1100);
    sheet::Workbook& sheet = *q->State().BuildUpBook;
    // The cursor on "Mortier".
    for (int r = 1; r <= sheet.LastUsedRow(); ++r)
        if (sheet.TextSRC(1, r, q->BuildUp().GetTheColFromField(2)) == QStringLiteral("Mortier"))
            sheet.SetActiveCell(r, q->BuildUp().GetTheColFromField(2));
    // The article is made current but not added to the selection, as ID_InsertOneOnly works on the
    // current row.
    GoTo(*w, QStringLiteral("Ciment"));
    // The click is expected to destroy the window. A QPointer turns null when its object is
    // deleted, whereas w would be left dangling, so nothing after the click may go through w.
    QPointer<ListArtMatrix> alive(w);
    ClickTool(*w, QStringLiteral("ID_InsertOneOnly"));
    // The window's end is checked after pending work has settled, not straight after the click.
    Settle();
    // Two lines, not three: Ciment has taken the place of Mortier, and Brique before it is
    // untouched.
    EXPECT_EQ(LinesOf(q), (QStringList{QStringLiteral("Brique"), QStringLiteral("Ciment")}));
    // At net price: 100 less 20 %, without a discount.
    EXPECT_EQ(LineField(q, QStringLiteral("Ciment"), QStringLiteral("PricePerUnit")).toDouble(), 80.0);
    EXPECT_EQ(LineField(q, QStringLiteral("Ciment"), QStringLiteral("PriceOff")).toDouble(), 0.0);
    EXPECT_EQ(LineField(q, QStringLiteral("Ciment"), QStringLiteral("Quantity")).toDouble(), 1.0);
    EXPECT_TRUE(alive.isNull());
}

// Three failures in a row on one quotation. The line counts build on one another, so the order of
// the steps matters: two lines at first, five after the vanished articles, and still five after
// the broken sheet.
TEST_F(TransferTest, AnEmptyBaseAndAVanishedArticleAreToldAndAFailedSheetInsertsNothing) {
    MakeBase(3, QStringLiteral("Vide.zxb"), Temporary::ArticleKind::Standard, 0);
    const QString path = MakePricedBase(3, QStringLiteral("Chantier.zxb"));
    // The only cell of this calculation sheet holds the text "x", which gives no price. The stored
    // HardPrice of 1 must not be used in its place.
    AddArticle(path, With(Keys(QStringLiteral("Faux calcul")),
                          {{QStringLiteral("HardPrice"), 1.0}, {QStringLiteral("SpreadSheet"), SheetFile({QStringLiteral("x")})}}));
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    // Closing a build-up sheet leaves its task's keys behind for the next base opened.
    DialogText4.clear();
    DialogText5.clear();
    DialogText6.clear();
    DialogText7.clear();
    DialogText8.clear();
    ListArtMatrix* empty = Open(3, QStringLiteral("Vide.zxb"));
    ASSERT_NE(empty, nullptr);
    // Answers are queued before the call that raises the message, because the call does not return
    // until the message has been answered.
    TestScript::Answer(ui::vbOK);
    empty->Transfer().InsertFromMinute();
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{QStringLiteral("Aucun article dans la base !")});
    // The empty base's window is closed before the next one opens, so that one article window at a
    // time faces the quotation.
    empty->close();
    Settle();

    ListArtMatrix* w = Open(3, QStringLiteral("Chantier.zxb"));
    ASSERT_NE(w, nullptr);
    // MessageTexts() returns what has gathered since the last clearing, so the log is emptied
    // before a step whose messages are compared as a whole list.
    TestScript::ClearLog();
    Choose(*w, QStringLiteral("Ciment"));
    Choose(*w, QStringLiteral("Gravier"));
    Choose(*w, QStringLiteral("Sable"));
    // The rows are deleted after they were chosen, so the selection still holds bookmarks of
    // articles that no longer exist. Gravier is left in place to show that the others do not take
    // it down with them.
    auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
    d->Execute(QStringLiteral("DELETE FROM Articles WHERE Description IN ('Ciment', 'Sable')"));
    d->Close();
    TestScript::Answer(ui::vbOK);
    w->Transfer().InsertFromMinute();
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Certains articles sélectionnés ont été\rdétruits par un autre utilisateur.\r"
                                         "Ils seront représentés par des lignes\rblanches.")});
    // Each vanished article keeps its place as a blank line: three chosen give three inserted
    // lines around the readable Gravier, and with Brique and Mortier that makes five.
    EXPECT_EQ(LinesOf(q), (QStringList{QString(), QStringLiteral("Gravier"), QString(), QStringLiteral("Brique"),
                                       QStringLiteral("Mortier")}));

    TestScript::ClearLog();
    Choose(*w, QStringLiteral("Faux calcul"));
    TestScript::Answer(ui::vbOK);
    w->Transfer().InsertFromMinute();
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("L'article (Faux calcul) comporte un calcul étendu qui ne peut être évalué "
                                         "correctement. Editez le calcul pour corriger")});
    // Unlike a vanished article, a sheet that cannot be evaluated stops the insertion, so not even
    // a blank line is added.
    EXPECT_EQ(LinesOf(q).size(), 5);
    EXPECT_EQ(w->Selection().SelectionCount(), 1);
    // The failing path must also hand the window back: the grid enabled again and Busy cleared,
    // with the selection kept, so the article can be corrected and sent again.
    EXPECT_TRUE(w->F1BookART->isEnabled());
    EXPECT_FALSE(w->Busy);
}

// Three articles of a discount base show the order of precedence: the family's discount replaces
// the article's own, a family discount that is too high counts as none, and a calculation sheet
// overrides both.
TEST_F(TransferTest, ADiscountCodedBaseWritesTheFamilyDiscountAndASheetItsOwnFigures) {
    const QString file = QStringLiteral("BATIMENT [0305].ZXB");
    // F1 has an ordinary discount of 15 %. F2's 99.5 % is there to be turned down: the line of "B
    // trop" is expected to carry 0.
    const QString path = MakeDiscountBase(
        file, {{QStringLiteral("FAB1"), QStringLiteral("F1"), QStringLiteral("Famille 1"), {}, 15.0, {}},
               {QStringLiteral("FAB1"), QStringLiteral("F2"), QStringLiteral("Famille 2"), {}, 99.5, {}}});
    // The article's own 50 % conflicts with the 15 % of its family on purpose; 15 is what must
    // reach the file and the sheet.
    AddArticle(path, With(Keys(QStringLiteral("A remise")), {{QStringLiteral("HardPrice"), 100.0},
                                                             {QStringLiteral("PriceOff"), 50.0},
                                                             {QStringLiteral("Currencies"), QStringLiteral("EUR")}}));
    AddArticle(path, With(Keys(QStringLiteral("B trop"), QStringLiteral("F2")),
                          {{QStringLiteral("HardPrice"), 100.0}, {QStringLiteral("Currencies"), QStringLiteral("EUR")}}));
    // The sheet's cells are read as price, discount and time. The formula takes the article's own
    // price, 10 x 3 = 30, the discount is a fraction, 0.25 for 25 %, and the time is 1.5.
    AddArticle(path, With(Keys(QStringLiteral("C calcul")),
                          {{QStringLiteral("HardPrice"), 10.0},
                           {QStringLiteral("Currencies"), QStringLiteral("EUR")},
                           {QStringLiteral("SpreadSheet"), SheetFile({QStringLiteral("=ART_PrixUnit*3"), 0.25, 1.5})}}));
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    ListArtMatrix* w = Open(9, file);
    ASSERT_NE(w, nullptr) << ScriptLog();
    Choose(*w, QStringLiteral("A remise"));
    Choose(*w, QStringLiteral("B trop"));
    Choose(*w, QStringLiteral("C calcul"));
    w->Transfer().InsertFromMinute();
    EXPECT_TRUE(NoMessageShown());
    const QStringList lines = FileLines();
    EXPECT_EQ(lines.value(2 + 11), QStringLiteral("15"));
    EXPECT_EQ(lines.value(2 + 16 + 11), QStringLiteral("0"));
    EXPECT_EQ(LineField(q, QStringLiteral("A remise"), QStringLiteral("PriceOff")).toDouble(), 15.0);
    EXPECT_EQ(LineField(q, QStringLiteral("B trop"), QStringLiteral("PriceOff")).toDouble(), 0.0);
    EXPECT_EQ(LineField(q, QStringLiteral("C calcul"), QStringLiteral("PricePerUnit")).toDouble(), 30.0);
    EXPECT_EQ(LineField(q, QStringLiteral("C calcul"), QStringLiteral("PriceOff")).toDouble(), 25.0);
    EXPECT_EQ(LineField(q, QStringLiteral("C calcul"), QStringLiteral("TimePerUnit")).toDouble(), 1.5);
}

// A transfer file written by another program, or damaged: a line that holds no number the
// program can read counts as an empty one, and a file that cannot be read at all is told.
TEST_F(TransferTest, UnreadableNumbersReadAsZeroAndAnUnreadableFileIsTold) {
    struct Case {
        QString line;
        double read;
    };
    // Spaces around a number and a decimal comma are accepted. 1e309 and the run of 70000 nines
    // exceed the largest double, about 1.8e308, and must come out as 0 rather than infinity.
    const std::vector<Case> cases = {
        {QStringLiteral(" 12,5 "), 12.5}, {QString(), 0},
        {QStringLiteral("abc"), 0},       {QStringLiteral("1e309"), 0},
        {QStringLiteral("-1e309"), 0},    {QString(70000, QLatin1Char('9')), 0},
    };
    // The label is cut to 20 characters so that a failure on the 70000-digit line stays readable.
    for (const Case& c : cases)
        EXPECT_EQ(TransferFile::ReadNumber(c.line), c.read) << c.line.left(20).toStdString();

    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    // The file is made here by hand, without an article window, so that the reading side is tested
    // on values the writing side would not produce.
    TransferFile::ArticleValues v;
    v.description = QStringLiteral("Hors norme");
    v.currencies = QStringLiteral("EUR");
    // The codec first builds a well-formed block, then single lines are overwritten. The block
    // keeps its shape, and just the fields named below are out of the ordinary.
    TransferFile::Block block = TransferFile::ArticleBlock(v);
    block[7] = QStringLiteral("1e309");           // supply kind
    block[9] = QStringLiteral("250");             // labour kind beyond the rate table
    block[10] = QString(70000, QLatin1Char('7')); // price
    block[14] = QStringLiteral("2");              // quantity
    TransferFile::Write(TransferFile::Path(), {block});
    // Fresh variables for each call, so the second insertion takes over nothing the first may have
    // changed. The outcome comes back through succeeded.
    const auto insert = [&] {
        bool group = false, noPriceOff = true, replace = false, vdb = false, succeeded = false;
        QString one, bookmark, base = QStringLiteral("\"03 - AUTRE.ZXB\""), file = TransferFile::kFileName;
        int32_t current = 0;
        q->BuildUp().MinuteInsertArticles(group, noPriceOff, one, bookmark, current, replace, base, file, vdb,
                                          succeeded);
        return succeeded;
    };
    // Bad numbers do not reject the line: it is inserted, and no message appears.
    EXPECT_TRUE(insert());
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    EXPECT_EQ(LineField(q, QStringLiteral("Hors norme"), QStringLiteral("PricePerUnit")).toDouble(), 0.0);
    EXPECT_EQ(LineField(q, QStringLiteral("Hors norme"), QStringLiteral("SupplyKind")).toInt(), 0);
    // The test asks for a kind of at most 99 and leaves open which value the 250 is turned into.
    EXPECT_LE(LineField(q, QStringLiteral("Hors norme"), QStringLiteral("TimeKind")).toInt(), 99);
    EXPECT_EQ(LineField(q, QStringLiteral("Hors norme"), QStringLiteral("Quantity")).toDouble(), 2.0);

    // A file that cannot be read (another program holds it) inserts nothing, and says so.
    const fs::FileLock held =
        fs::FileLock::Acquire(TransferFile::Path(), fs::Access::Read, fs::Share::LockRead);
    // The lock above is held by a named variable until the end of the test, so the next insertion
    // meets it. An unnamed lock would be destroyed within its own statement.
    TestScript::Answer(ui::vbOK);
    EXPECT_FALSE(insert());
    EXPECT_TRUE(
        MessageShown(QStringLiteral("Le fichier de transfert des articles ") + TransferFile::Path() +
                     QStringLiteral(" n'a pas pu être lu : aucune ligne n'a été insérée dans la minute.")))
        << ScriptLog();
}

// Writing the file and inserting it are separate steps: without a sheet to receive them the first
// still happens, and the second does nothing and says nothing.
TEST_F(TransferTest, WithoutAnOpenBuildUpSheetNothingIsInsertedAndTheSelectionStays) {
    MakePricedBase(3, QStringLiteral("Chantier.zxb"));
    // Opened in another view than "M", the one OpenQuotation selects, so a quotation is there but
    // its build-up sheet is not.
    Poste* q = OpenIn(QStringLiteral("A"));
    ASSERT_NE(q, nullptr);
    ListArtMatrix* w = Open(3, QStringLiteral("Chantier.zxb"));
    ASSERT_NE(w, nullptr);
    Choose(*w, QStringLiteral("Gravier"));
    TestScript::ClearLog();
    w->Transfer().InsertFromMinute();
    EXPECT_TRUE(NoMessageShown());
    // The article stays chosen because it did not reach a sheet, the same rule as after a
    // calculation that fails.
    EXPECT_EQ(w->Selection().SelectionCount(), 1);
    EXPECT_TRUE(w->F1BookART->isEnabled());
    // The file was written all the same.
    EXPECT_EQ(FileLines().value(2), QStringLiteral("Gravier"));
}

// Calls the drag handlers directly with a drag source filled in by hand, over a virtual base, an
// ordinary base and the source's own grid in turn.
TEST_F(TransferTest, RowsDraggedOverAnotherWindowShowTheDropLineOnlyOverAVirtualBase) {
    MakePricedBase(3, QStringLiteral("Source.zxb"));
    MakeBase(3, QStringLiteral("Cible.zxb"));
    MakeBase(4, QStringLiteral("Virtuelle.vdb"), Temporary::ArticleKind::Virtual, 0);
    // The virtual base needs one article, or there would be no row 1 to point at.
    AddArticle(Path(4, QStringLiteral("Virtuelle.vdb")), Keys(QStringLiteral("V1")));
    ListArtMatrix* source = Open(3, QStringLiteral("Source.zxb"));
    ListArtMatrix* plain = Open(3, QStringLiteral("Cible.zxb"));
    ListArtMatrix* virt = Open(4, QStringLiteral("Virtuelle.vdb"));
    ASSERT_TRUE(source && plain && virt) << ScriptLog();
    ui::DragSource drag;
    drag.controlName = QStringLiteral("F1BookART");
    drag.formName = QStringLiteral("ListArtMatrix");
    // The handlers find the window a drag comes from by this number, as the check of
    // DragSourceSlot() shows.
    drag.myId = source->MyID;
    drag.control = source->F1BookART;
    // The centre of a cell in row 1 keeps the point clear of the row's edges, so the expected drop
    // row is 1.
    const QRect row1 = virt->F1BookART->View().CellRectangle(1, 2);
    virt->Transfer().F1BookART_DragOver(drag, row1.center().x(), row1.center().y(), ui::DropOver);
    EXPECT_TRUE(virt->Frame2->isVisibleTo(virt));
    EXPECT_EQ(virt->Transfer().DropRow(), 1);
    EXPECT_EQ(virt->Transfer().DragSourceSlot(), source->MyID);
    // Copies of one Qt picture share their cacheKey, so equal keys show that the drag now carries
    // that cursor. Index 4 goes with a target that accepts the drop, index 5 with one that does
    // not.
    EXPECT_EQ(source->DragIcon.cacheKey(), source->Cursors[4].cacheKey());
    // Nothing is chosen in the source, so no article is added. The drop must still tidy up: line
    // hidden, drop row back to -1, grid enabled.
    virt->Transfer().F1BookART_DragDrop(drag, row1.center().x(), row1.center().y());
    EXPECT_FALSE(virt->Frame2->isVisibleTo(virt));
    EXPECT_EQ(virt->Transfer().DropRow(), -1);
    EXPECT_TRUE(virt->F1BookART->isEnabled());

    const QRect p1 = plain->F1BookART->View().CellRectangle(1, 2);
    plain->Transfer().F1BookART_DragOver(drag, p1.center().x(), p1.center().y(), ui::DropOver);
    EXPECT_FALSE(plain->Frame2->isVisibleTo(plain));
    EXPECT_EQ(plain->Transfer().DropRow(), -1);
    EXPECT_EQ(source->DragIcon.cacheKey(), source->Cursors[5].cacheKey());
    // Over its own grid nothing happens.
    source->Transfer().F1BookART_DragOver(drag, p1.center().x(), p1.center().y(), ui::DropOver);
    EXPECT_FALSE(source->Frame2->isVisibleTo(source));
    // A drop on the grid it came from must neither select nor report anything.
    source->Transfer().F1BookART_DragDrop(drag, p1.center().x(), p1.center().y());
    EXPECT_EQ(source->Selection().SelectionCount(), 0);
    EXPECT_TRUE(NoMessageShown());
}

// Articles dragged from the article window onto a line of the build-up sheet go in there, though the
// article window, the active one, has left the quotation's sheets disabled; over the header line
// nothing would drop.
TEST_F(TransferTest, ArticlesDraggedOntoABuildUpLineGoInThere) {
    MakePricedBase(3, QStringLiteral("Chantier.zxb"));
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    ListArtMatrix* w = Open(3, QStringLiteral("Chantier.zxb"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    Wait(1100);
    auto* grid = qobject_cast<ui::SheetControl*>(q->F1Book1(2));
    // A widget is visible only when all its ancestors are, so the whole chain is shown. Without
    // that the cell positions and the visibility checks below would mean nothing.
    for (QWidget* p = grid; p; p = p->parentWidget())
        p->show();
    grid->resize(900, 600);
    ui::DoEvents();
    const sheet::Workbook& sheet = grid->Book();
    const int desc = q->BuildUp().GetTheColFromField(2);
    // Sheet rows count from 1, so 0 can stand for "not found" and is caught by the assertion after
    // the loop.
    int mortier = 0;
    for (int r = 1; r <= sheet.LastUsedRow(); ++r)
        if (sheet.TextSRC(1, r, desc) == QStringLiteral("Mortier"))
            mortier = r;
    ASSERT_GT(mortier, 0);
    // The cell's rectangle is converted to pixels and then shifted by the position of the focus
    // proxy, the inner widget that receives the drag events. It is worked out at the time of the
    // call, so it follows a later resize of the grid.
    const auto pointOf = [&](int row) {
        return ui::ToPixels(grid->View().CellRectangle(row, desc).center()) - grid->focusProxy()->pos();
    };
    // Choosing makes the article window the active one, and this leaves the quotation's grid
    // disabled, the state the drop has to cope with.
    Choose(*w, QStringLiteral("Gravier"));
    EXPECT_FALSE(grid->isEnabled());
    // The sheet big enough for its lines, whatever the windows' layout left it.
    grid->resize(900, 600);
    // Both values are noted between the enter event and the drop, because the drop hides the line
    // again and they could not be read afterwards.
    int seenSource = 0;
    bool seenLine = false;
    const auto dragOnto = [&](int row) {
        // Stands in for the mouse loop of a real drag: StartDrag hands over its data, and the
        // runner plays an enter and a drop at the given row. The row is captured by value, the
        // rest by reference.
        ui::SetDragRunner([&, row](QWidget&, QMimeData* data, const QPixmap&) {
            QWidget* view = grid->focusProxy();
            QDragEnterEvent enter(pointOf(row), Qt::MoveAction, data, Qt::LeftButton, {});
            // sendEvent runs the handler before it returns, so the effects of the enter event can
            // be read on the next lines.
            QApplication::sendEvent(view, &enter);
            seenSource = q->DropSourceId;
            seenLine = q->Frame7->isVisibleTo(q);
            QDropEvent drop(QPointF(pointOf(row)), Qt::MoveAction, data, Qt::LeftButton, {});
            QApplication::sendEvent(view, &drop);
            return Qt::MoveAction;
        });
        // The drag the article window starts from its grid.
        ui::DragSource source;
        source.controlName = w->F1BookART->objectName();
        source.formName = w->objectName();
        source.myId = w->MyID;
        source.control = w->F1BookART;
        ui::StartDrag(*w->F1BookART, source, w->Cursors[5]);
        // The runner refers to local variables of this test and must not outlive them.
        ui::SetDragRunner({});
    };
    // Over the header of the task's sheet: no line, no drop.
    dragOnto(mortier - 3);
    // Three rows above Mortier lies the sheet's header, not an article line. The drop there leaves
    // both the lines and the drag's cursor as they were.
    EXPECT_FALSE(seenLine);
    EXPECT_EQ(LinesOf(q), (QStringList{QStringLiteral("Brique"), QStringLiteral("Mortier")}));
    EXPECT_EQ(w->DragIcon.cacheKey(), w->Cursors[5].cacheKey());
    // Onto Mortier: before it.
    dragOnto(mortier);
    // The quotation notes an article window as its MyID plus 1000, so a window numbered 2 appears
    // as 1002.
    EXPECT_EQ(seenSource, w->MyID + 1000);
    EXPECT_TRUE(seenLine);
    EXPECT_FALSE(q->Frame7->isVisibleTo(q));
    EXPECT_EQ(LinesOf(q),
              (QStringList{QStringLiteral("Brique"), QStringLiteral("Gravier"), QStringLiteral("Mortier")}));
    EXPECT_EQ(Undo(main_).Name(), QStringLiteral("&Annuler Importer article(s)"));
    // Whatever the transfer disabled or locked must be released by the time the drop is over.
    EXPECT_TRUE(q->isEnabled());
    EXPECT_FALSE(WindowsLocked);
}

// One click on Command3 moves Combo2 one entry on, and after the last entry it starts again at 0.
TEST_F(TransferTest, UtiliserStepsTheFieldUseOfAVirtualBaseRound) {
    MakeBase(4, QStringLiteral("Virtuelle.vdb"), Temporary::ArticleKind::Virtual, 0);
    AddArticle(Path(4, QStringLiteral("Virtuelle.vdb")), Keys(QStringLiteral("V1")));
    ListArtMatrix* w = Open(4, QStringLiteral("Virtuelle.vdb"));
    ASSERT_NE(w, nullptr) << ScriptLog();
    EXPECT_EQ(w->Command3->text(), QStringLiteral("Utiliser"));
    // No quotation is open in this test, so there is nothing to insert into.
    EXPECT_FALSE(ToolOf(*w, QStringLiteral("ID_InsertSelection")).Enabled());
    QList<int> seen;
    // Nine clicks for eight entries: the eighth shows the return to 0, the ninth that the round
    // goes on from there.
    for (int i = 0; i < 9; ++i) {
        w->Command3->click();
        seen << w->Combo2->ListIndex();
    }
    EXPECT_EQ(seen, (QList<int>{1, 2, 3, 4, 5, 6, 7, 0, 1}));
}

} // namespace
