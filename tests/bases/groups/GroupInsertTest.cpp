// Groups going into the open build-up sheet of a real quotation through the group window: the
// order of marking, the quantities typed, one undo point for the command, the questions that stop
// or go on, the closing option and the drop on the build-up sheet.
#include "tests/bases/groups/GroupInsertFixture.h"

#include "bases/groups/GroupWindowInsertion.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/DropLine.h"
#include "quotewin/buildup/PosteBuildUp.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QPointer>
#include "platform/fs/TextFile.h"

namespace {

using namespace testsupport;
using ui::TestScript;

TEST_F(GroupInsertTest, MarkedGroupsGoInInTheOrderTheyWereMarkedUnderOneUndoPoint) {
    MakePlumbing();
    MakeSite();
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    q->EnvirWord |= 64; // no header records: the lines alone
    ListGroupMatrix* w = OpenSite();
    ASSERT_NE(w, nullptr) << ScriptLog();
    ASSERT_TRUE(GroupTool(*w, "ID_InsertGroup").Visible());
    // The marks are made in an order that is not the list's, C, A, B against A, B, C, so the
    // result shows which of the two the insertion follows.
    Mark(*w, QStringLiteral("C"));
    Mark(*w, QStringLiteral("A"));
    Mark(*w, QStringLiteral("B"));
    // Column 1 holds the quantity typed for the group. With 3 here and 2 on the group's own line,
    // the Tube must arrive as 2 x 3 = 6.
    List(*w).SetTextSRC(1, RowOf(*w, QStringLiteral("A")), 1, QStringLiteral("3"));
    const QStringList before = MinuteLines(q);
    ClickTool(*w, "ID_InsertGroup");
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    EXPECT_EQ(MinuteLines(q).mid(0, 3),
              (QStringList{QStringLiteral("Vanne"), QStringLiteral("Tube"), QStringLiteral("Coude")}));
    // The line quantity times the group's.
    EXPECT_EQ(MinuteField(q, QStringLiteral("Tube"), QStringLiteral("Quantity")).toDouble(), 6.0);
    // The price and the discount belong to one unit and are carried over as the article base has
    // them; only the quantity is multiplied.
    EXPECT_EQ(MinuteField(q, QStringLiteral("Tube"), QStringLiteral("PricePerUnit")).toDouble(), 12.5);
    EXPECT_EQ(MinuteField(q, QStringLiteral("Tube"), QStringLiteral("PriceOff")).toDouble(), 10.0);
    EXPECT_EQ(MinuteField(q, QStringLiteral("Tube"), QStringLiteral("DatabaseSource")).toString(),
              QStringLiteral("03 - Plomberie.zxb"));
    EXPECT_EQ(MainUndo(main_).Name(), QStringLiteral("&Annuler Importer groupe(s)"));
    // The marks were consumed.
    EXPECT_EQ(List(*w).NumberRC(w->State().TotalRow(), 7), 0.0);
    EXPECT_TRUE(w->F1BookGROUP[0]->isEnabled());
    EXPECT_FALSE(w->SSPanel2->isVisible());
    // A single undo must take out all three groups. One undo point per group would leave two of
    // them in the task.
    Click(QStringLiteral("ID_Annuler"));
    EXPECT_EQ(MinuteLines(q), before);
}

TEST_F(GroupInsertTest, AnInvalidQuantityStopsTheCommandBeforeAnythingIsInserted) {
    MakePlumbing();
    MakeSite();
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    ListGroupMatrix* w = OpenSite();
    ASSERT_NE(w, nullptr) << ScriptLog();
    Mark(*w, QStringLiteral("B"));
    List(*w).SetTextSRC(1, RowOf(*w, QStringLiteral("B")), 1, QStringLiteral("2x"));
    const QStringList before = MinuteLines(q);
    const QString undo = MainUndo(main_).Name();
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    ClickTool(*w, "ID_InsertGroup");
    EXPECT_EQ((TestScript::Log().empty() ? QString() : TestScript::Log().front().text),
              QStringLiteral("Vous avez entré une quantité invalide (2x) pour le groupe :\r\n\r\nB\r\n2x."));
    EXPECT_EQ(MinuteLines(q), before);
    // The name on the undo button is unchanged, which shows that the command stopped before it
    // opened an undo point.
    EXPECT_EQ(MainUndo(main_).Name(), undo);
    EXPECT_EQ(w->F1BookGROUP[0]->Row(), RowOf(*w, QStringLiteral("B")));
    EXPECT_TRUE(w->F1BookGROUP[0]->isEnabled());
}

TEST_F(GroupInsertTest, ATrailingSeparatorReadsAsTheNumberAndNoMarkInsertsTheCurrentGroupOnce) {
    MakePlumbing();
    MakeSite();
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    q->EnvirWord |= 64;
    ListGroupMatrix* w = OpenSite();
    ASSERT_NE(w, nullptr) << ScriptLog();
    Mark(*w, QStringLiteral("A"));
    // A quantity cut short after the separator, such as 2 and a comma, reads as 2: the Tube line
    // of 2 becomes 2 x 2 = 4.
    List(*w).SetTextSRC(1, RowOf(*w, QStringLiteral("A")), 1, QStringLiteral("2") + DecimalSeparator);
    ClickTool(*w, "ID_InsertGroup");
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    EXPECT_EQ(MinuteField(q, QStringLiteral("Tube"), QStringLiteral("Quantity")).toDouble(), 4.0);

    // The first command used up its marks, so the selected row now decides: C goes in with a
    // quantity of 1, and its line of 1 stays 1.
    SelectRow(*w, RowOf(*w, QStringLiteral("C")));
    Pass(300);
    ClickTool(*w, "ID_InsertGroup");
    EXPECT_EQ(MinuteLines(q).count(QStringLiteral("Vanne")), 1);
    EXPECT_EQ(MinuteField(q, QStringLiteral("Vanne"), QStringLiteral("Quantity")).toDouble(), 1.0);
}

TEST_F(GroupInsertTest, TheHeaderRecordCarriesTheGroupAndAnEmptyGroupDoesNotStopTheSeries) {
    MakePlumbing();
    const QString path = MakeSite();
    AddGroups(path, {{QStringLiteral("D vide"), QStringLiteral("RD"), 1004}});
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    ListGroupMatrix* w = OpenSite();
    ASSERT_NE(w, nullptr) << ScriptLog();
    // The empty group is marked first, so B can only go in if the series continues after the
    // message.
    Mark(*w, QStringLiteral("D vide"));
    Mark(*w, QStringLiteral("B"));
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    ClickTool(*w, "ID_InsertGroup");
    EXPECT_EQ(TitleOf(QStringLiteral("Aucun article dans le groupe : D vide")), QStringLiteral("Pas d'article"));
    // Bit 64 of EnvirWord is left alone here, so a record named after the group precedes its
    // lines: B, then Coude. Its reference is the group's, RB.
    EXPECT_EQ(MinuteLines(q).mid(0, 2), (QStringList{QStringLiteral("B"), QStringLiteral("Coude")}));
    EXPECT_EQ(MinuteField(q, QStringLiteral("B"), QStringLiteral("Familly")).toString(), TransferFile::kGroupAmount);
    EXPECT_EQ(MinuteField(q, QStringLiteral("B"), QStringLiteral("Reference")).toString(), QStringLiteral("RB"));
    // The file of the last group, its count rewritten: the header and the line.
    const QStringList file = QString::fromLatin1(fs::ReadAllBytes(TransferFile::Path())).split(QStringLiteral("\r\n"));
    EXPECT_EQ(file.value(0), TransferFile::kHeader);
    EXPECT_EQ(file.value(1), QStringLiteral("2"));
}

TEST_F(GroupInsertTest, TheCloseOptionClosesAfterASuccessAndAFailureKeepsTheRemainingMarks) {
    MakePlumbing();
    MakeSiteWithAMissingArticle();
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    // 64 leaves out the header records and 256 is the option that closes the window after a
    // successful insertion.
    q->EnvirWord |= 64 | 256;
    ListGroupMatrix* w = OpenSite();
    ASSERT_NE(w, nullptr) << ScriptLog();
    Mark(*w, QStringLiteral("A"));
    Mark(*w, QStringLiteral("B"));
    Mark(*w, QStringLiteral("C"));
    TestScript::ClearLog();
    // The answer is for the question about group B, whose article X9 is not in its base; No
    // refuses the group and ends the series.
    TestScript::Answer(ui::vbNo);
    ClickTool(*w, "ID_InsertGroup");
    EXPECT_EQ(TestScript::Log().size(), 2u) << ScriptLog(); // the beep and the question
    EXPECT_NE(TestScript::FindMessage(QStringLiteral(
                  "Malgré l'erreur affichée, le groupe peut être importé si vous le souhaitez.\r\nVous pourrez localiser "
                  "les articles en erreur après import en vérifiant si les champs ont été importés.\r\n\r\nSouhaitez "
                  "vous continuer l'import de ce groupe ?")),
              nullptr);
    // A went in; B stopped the series and nothing of it stayed; C keeps its mark.
    EXPECT_EQ(MinuteLines(q).value(0), QStringLiteral("Tube"));
    // Coude does exist and comes before the missing article in B, yet it must not stay: a refused
    // group leaves none of its lines.
    EXPECT_FALSE(MinuteLines(q).contains(QStringLiteral("Coude")));
    EXPECT_EQ(GroupWindowsInUse(), 1);
    EXPECT_EQ(List(*w).TextSRC(1, RowOf(*w, QStringLiteral("C")), 1), QStringLiteral("1"));
    // B still reads 1 as well, but the next command does not ask about it again and goes straight
    // to C.
    EXPECT_EQ(List(*w).TextSRC(1, RowOf(*w, QStringLiteral("B")), 1), QStringLiteral("1"));
    EXPECT_TRUE(w->F1BookGROUP[0]->isEnabled());
    EXPECT_FALSE(w->SSPanel2->isVisible());

    // The next command goes on with C, the group still waiting; a success closes the window.
    QPointer<ListGroupMatrix> alive(w);
    TestScript::ClearLog();
    ClickTool(*w, "ID_InsertGroup");
    Settle();
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    EXPECT_EQ(MinuteLines(q).value(1), QStringLiteral("Vanne"));
    // The QPointer turns null when the window is destroyed; w itself must not be used from the
    // Settle on.
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(GroupWindowsInUse(), 0);
}

TEST_F(GroupInsertTest, ReplaceTakesThePlaceOfTheSelectedLinesForEveryGroup) {
    MakePlumbing();
    MakeSite();
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    q->EnvirWord |= 64;
    ListGroupMatrix* w = OpenSite();
    ASSERT_NE(w, nullptr) << ScriptLog();
    const QStringList before = MinuteLines(q);
    ASSERT_FALSE(before.isEmpty());
    Mark(*w, QStringLiteral("C"));
    ClickTool(*w, "ID_InsertGroupAndReplace");
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    // The only line replaced: its deletion left the task the empty line 1 that a task always
    // keeps, which the group's lines came before.
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(MinuteLines(q), (QStringList{QStringLiteral("Vanne"), QString()}));
}

TEST_F(GroupInsertTest, GroupsDroppedOnTheBuildUpSheetGoInAtTheDropRow) {
    MakePlumbing();
    MakeSite();
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    q->EnvirWord |= 64;
    ListGroupMatrix* w = OpenSite();
    ASSERT_NE(w, nullptr) << ScriptLog();
    Mark(*w, QStringLiteral("C"));
    // C goes in first to give the sheet a line, Vanne, on which the drop can be aimed; the groups
    // B and A are marked only afterwards.
    ClickTool(*w, "ID_InsertGroup");
    Mark(*w, QStringLiteral("B"));
    Mark(*w, QStringLiteral("A"));
    auto* grid = qobject_cast<ui::SheetControl*>(q->F1Book1(2));
    ASSERT_NE(grid, nullptr);
    // The window on screen, with room for the rows.
    for (QWidget* p = grid; p; p = p->parentWidget())
        p->show();
    grid->resize(900, 600);
    ui::DoEvents();
    sheet::Workbook& sheet = grid->Book();
    const int descriptionCol = q->BuildUp().GetTheColFromField(2);
    int dropRow = 0;
    for (int r = 1; r <= sheet.LastUsedRow(); ++r)
        if (sheet.TextSRC(1, r, descriptionCol) == QStringLiteral("Vanne"))
            dropRow = r;
    ASSERT_GT(dropRow, 0);
    const QStringList before = MinuteLines(q);
    // The list's rows dragged from the group window onto the line: the drop line shows there, the
    // source is named with its offset, and the groups go in at that row.
    const auto pointOf = [&](int row) {
        // Cell rectangles are in twips and relative to the control, while the events go to its
        // inner view: the centre is turned into pixels, then shifted by the view's position.
        return ui::ToPixels(grid->View().CellRectangle(row, descriptionCol).center()) - grid->focusProxy()->pos();
    };
    int seenSource = 0;
    bool lineShown = false;
    // This runner takes the place of the real drag loop, which would wait for the mouse. It sends
    // the enter and the drop itself, and reads the source and the drop line between the two, as
    // the line is hidden again after the drop.
    ui::SetDragRunner([&](QWidget&, QMimeData* data, const QPixmap&) {
        QWidget* view = grid->focusProxy();
        QDragEnterEvent enter(pointOf(dropRow), Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(view, &enter);
        seenSource = q->DropSourceId;
        lineShown = q->Frame7->isVisible();
        QDropEvent drop(QPointF(pointOf(dropRow)), Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(view, &drop);
        return Qt::MoveAction;
    });
    const int b = RowOf(*w, QStringLiteral("B"));
    const QRect cell = w->F1BookGROUP[0]->View().CellRectangle(b, 3);
    w->Insertion().F1BookGROUP_MouseDown(0, ui::vbLeftButton, 0, cell.center().x(), cell.center().y());
    // The drag is a press followed by a move with the button still held, and the runner above has
    // run to its end once both calls have returned.
    w->Insertion().F1BookGROUP_MouseMove(0, ui::vbLeftButton, 0, cell.center().x(), cell.center().y() + 50);
    // The runner holds references to local variables and must not outlive the test's use of them.
    ui::SetDragRunner({});
    EXPECT_EQ(seenSource, w->State().MyID + 10000);
    EXPECT_TRUE(lineShown);
    EXPECT_FALSE(q->Frame7->isVisible());
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    // The list in before already starts with Vanne, so equality means that Coude and Tube, in the
    // order of their marks, went in just above it.
    EXPECT_EQ(MinuteLines(q), (QStringList{QStringLiteral("Coude"), QStringLiteral("Tube")} + before));
    EXPECT_TRUE(q->isEnabled());
    EXPECT_FALSE(WindowsLocked);
    // An article window's drag is not a group's; nor is a drop on the line-0 header.
    ui::DragSource drag;
    // Control and number are those of the group window; only the form name differs, so it alone
    // must cause the refusal. The line count then stays at the two lines added by the real drop.
    drag.controlName = QStringLiteral("F1BookGROUP");
    drag.formName = QStringLiteral("ListArtMatrix");
    drag.myId = w->State().MyID;
    drag.control = w->F1BookGROUP[0];
    const QRect target = grid->View().CellRectangle(dropRow, descriptionCol);
    q->F1Book1_DragOver(2, drag, target.center().x(), target.center().y(), ui::DropOver);
    q->F1Book1_DragDrop(2, drag, target.center().x(), target.center().y());
    EXPECT_EQ(MinuteLines(q).size(), before.size() + 2);
    drag.formName = QStringLiteral("ListGroupMatrix");
    const QRect header = grid->View().CellRectangle(1, descriptionCol);
    q->F1Book1_DragOver(2, drag, header.center().x(), header.center().y(), ui::DropOver);
    EXPECT_EQ(q->DropRow, 0);
    EXPECT_EQ(q->DropSourceId, 0);
    EXPECT_EQ(w->F1BookGROUP[0]->property("DragIconIndex").toInt(), 5);
    // Over the bill, no drop either.
    q->F1Book1_DragOver(0, drag, 600, 600, ui::DropOver);
    EXPECT_EQ(q->DropRow, 0);
    // A drag left over a line: within a second the line goes and the icons say no drop.
    q->F1Book1_DragOver(2, drag, target.center().x(), target.center().y(), ui::DropOver);
    ASSERT_TRUE(q->Frame7->isVisibleTo(q));
    // Icon 4 goes with a place that takes the drop and icon 5 with one that refuses it.
    EXPECT_EQ(w->F1BookGROUP[0]->property("DragIconIndex").toInt(), 4);
    // The timer's handler is called directly, so the test does not wait for it; with no new
    // DragOver since, it must clear what the drag left.
    q->Timer10_Timer();
    EXPECT_FALSE(q->Frame7->isVisibleTo(q));
    EXPECT_EQ(w->F1BookGROUP[0]->property("DragIconIndex").toInt(), 5);
    EXPECT_EQ(q->DropSourceId, 0);
}

TEST_F(GroupInsertTest, AMissingDiscountFileOrAnUnwritableTransferFileInsertsNothingOfTheGroup) {
    MakePlumbing();
    const QString web = QStringLiteral("Fab [0305].ZXB");
    MakeBase(9, web, Temporary::ArticleKind::Standard, 0);
    AddArticleFields(Path(9, web), {{QStringLiteral("Description"), QStringLiteral("Joint")},
                                     {QStringLiteral("Reference"), QStringLiteral("J1")},
                                     {QStringLiteral("Familly"), QStringLiteral("CU")}});
    // This header announces discount codes, and no Remises.rem is put in folder 9, so the command
    // must stop on group W.
    WriteSupplierHeader(Path(9, web), QStringLiteral("Tarif avec CODE REMISE"), QStringLiteral("FAB1"), web);
    const QString path = MakeSite();
    AddGroups(path, {{QStringLiteral("W"), QStringLiteral("RW"), 1005}});
    AddLines(path, 1005, {Line(1, QStringLiteral("Joint"), QStringLiteral("J1"), web, 9)});
    Poste* q = OpenQuotation();
    ASSERT_NE(q, nullptr) << ScriptLog();
    q->EnvirWord |= 64;
    ListGroupMatrix* w = OpenSite();
    ASSERT_NE(w, nullptr) << ScriptLog();
    const QStringList before = MinuteLines(q);
    Mark(*w, QStringLiteral("W"));
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    ClickTool(*w, "ID_InsertGroup");
    EXPECT_NE(TestScript::FindMessage(QStringLiteral("Le fichier 'Remises.rem' n'est pas présent dans le répertoire ") +
                                      DataPaths[9] +
                                      QStringLiteral("\r\n\r\nImportez le via la fonction 'mise à jour bases WEB'")),
              nullptr)
        << ScriptLog();
    EXPECT_EQ(MinuteLines(q), before);
    EXPECT_FALSE(fs::FileExists(TransferFile::Path()));
    EXPECT_EQ(List(*w).TextSRC(1, RowOf(*w, QStringLiteral("W")), 1), QStringLiteral("1"));
    EXPECT_TRUE(w->F1BookGROUP[0]->isEnabled());

    // The transfer file cannot be written (a folder holds its name): said with its name, nothing
    // inserted.
    const QString blocked = fs::ToNative(TransferFile::Path());
    // A folder of that name, with another inside, stops the file from being created, and a plain
    // file removal cannot clear it away.
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/x")));
    Mark(*w, QStringLiteral("A"));
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    SelectRow(*w, RowOf(*w, QStringLiteral("A")));
    // W still carries its mark from the refused command. Clearing the marks makes the selected row
    // A the only group to go in, so the test meets the transfer file and not the missing discounts
    // again.
    w->Insertion().ClearGroupSelection();
    Pass(300);
    ClickTool(*w, "ID_InsertGroup");
    // The folder goes before the checks, because a failing ASSERT leaves the test at once and
    // SetUp only removes a file, not a folder: later tests could not write their transfer file.
    QDir(blocked).removeRecursively();
    ASSERT_FALSE(TestScript::Log().empty());
    EXPECT_TRUE(TestScript::Log().front().text.startsWith(QStringLiteral("Le fichier de transfert ") + TransferFile::Path() +
                                                          QStringLiteral(" ne peut pas être écrit")))
        << ScriptLog();
    EXPECT_EQ(MinuteLines(q), before);
    EXPECT_TRUE(w->F1BookGROUP[0]->isEnabled());
}

} // namespace
