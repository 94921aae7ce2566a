// Articles of a real article window dragged over and dropped on the content sheet of a real group
// window: the drop place and its marker, the lines laid into the sheet and recorded, the
// refusals; the way back from a group line to its article; the criterion boxes.
#include "tests/bases/groups/GroupInsertFixture.h"

#include "bases/articles/ListArtMatrixGrid.h"
#include "bases/articles/ListArtMatrixSelection.h"
#include "bases/articles/ListArtMatrixTransfer.h"
#include "bases/groups/GroupWindowCalc.h"
#include "bases/groups/GroupWindowContent.h"
#include "platform/fs/FileLock.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/metrics/Twips.h"
#include "tests/support/DragPlay.h"
#include "tests/support/ui/ScriptAsserts.h"
#include "platform/ui/windows/DragDrop.h"

#include <QApplication>
#include <QTest>

namespace {

using namespace testsupport;
using ui::TestScript;
using Place = GroupWindowContent::DropPlace;

// Plays the dragging of articles from an article window onto a group window and checks the result
// on the sheet, in the window's state and in the group base. The helpers open both windows, put
// articles into the selection and emit the drag signals of the sheet by hand. An emitted drag-over
// leaves a drop row and a marker in the group window, and the drop that follows uses that recorded
// row, so the two go in that order. Further tests call the transfer and the row builder directly,
// follow a line back to its article, and click the criterion boxes.
class GroupArticleDropTest : public GroupInsertTest {
protected:
    // The base opened without the chooser, as a retrieval opens it.
    ListArtMatrix* OpenArticles(int n, const QString& name) {
        // This global is set for the one call and cleared right after it, so that a later opening
        // in the same test is not taken for a retrieval.
        DialogText10 = QStringLiteral("FORRETRIEVING");
        bool direct = true;
        ForMainOnly::OpenDatabaseWindow(Designation(n, name), direct, main_);
        DialogText10.clear();
        Settle();
        return Showing(n, name);
    }
    // Finds the window by the full path of its base, without regard to case, and gives null when
    // no slot shows that base. Callers assert on the pointer before they use it.
    static ListArtMatrix* Showing(int n, const QString& name) {
        // The test comes before the decrement, so the unsigned index runs from the last slot down
        // to 0 and an empty list gives no pass at all.
        for (size_t i = ArticleBaseSlots.size(); i-- > 0;)
            if (ListArtMatrix* w = ArticleWindow(int(i)))
                if (w->ZeFullBaseName.compare(Path(n, name), Qt::CaseInsensitive) == 0)
                    return w;
        return nullptr;
    }
    // Puts the first row whose description matches into the window's selection. It returns void
    // because ASSERT_TRUE leaves the function with a plain return; a failure here ends this helper
    // but not the test that called it.
    static void Choose(ListArtMatrix& w, const QString& description, const QString& quantity) {
        for (int r = 1; r <= ListArtMatrix::kRows; ++r)
            if (w.F1BookART->Book().TextRC(r, 2) == description) {
                w.F1BookART->SetActiveCell(r, 2);
                bool added = false;
                // The selection is keyed by the row's bookmark, not by its number on the sheet.
                // The quantity goes in as text, as a user would type it.
                w.Selection().AddToSelection(added, w.Grid().RowBookmark(r), quantity);
                ASSERT_TRUE(added) << description.toStdString();
                return;
            }
        ADD_FAILURE() << "no row shows " << description.toStdString();
    }
    // Builds by hand what the grid hands over when a drag starts. The window number tells the
    // group window which article window to ask for its selection, and the control is what marks
    // the source as an article grid.
    static ui::DragSource GridDrag(ListArtMatrix& w) {
        ui::DragSource drag;
        drag.controlName = QStringLiteral("F1BookART");
        drag.formName = QStringLiteral("ListArtMatrix");
        drag.myId = w.MyID;
        drag.control = w.F1BookART;
        return drag;
    }
    // The pointer over the content sheet at `y` twips from its top, as the sheet reports it.
    static void Over(ListGroupMatrix& w, const ui::DragSource& drag, int y, int index = 1) {
        // Index 1 is the content sheet and index 0 the list of groups. The signal is emitted
        // directly, so no mouse is needed and `y` reaches the window unchanged.
        emit w.F1BookGROUP[size_t(index)]->DragOver(index, drag, 3000, y, ui::DropOver);
    }
    // Needs an Over before it: the window inserts at the row recorded by the last drag-over. The
    // same `y` is passed here to keep the two events consistent.
    static void Drop(ListGroupMatrix& w, const ui::DragSource& drag, int y) {
        emit w.F1BookGROUP[1]->DragDrop(1, drag, 3000, y);
    }
    // The group window on the site, in edit mode, showing group `name`.
    ListGroupMatrix* OpenSiteShowing(const QString& name, bool edit = true) {
        ListGroupMatrix* w = OpenSite();
        if (!w)
            return nullptr;
        if (edit)
            ClickTool(*w, "ID_EditMode");
        // Selecting the row in the list is what brings the group's lines onto the content sheet.
        // The tests read that sheet as soon as this helper returns, hence the wait after it.
        SelectRow(*w, RowOf(*w, name));
        Pass(250);
        return w;
    }
    // Column c of rows 1..last of the article sheet.
    static QStringList Column(ListGroupMatrix& w, int c) {
        sheet::Workbook& book = Content(w);
        // Sheet and first row depend on the kind of group. A simple group has its lines on sheet 1
        // from row 1; a calculation group has them on sheet 2 from row 3, below two title rows.
        const int s = w.Content().ArticleSheet();
        QStringList out;
        for (int r = w.Content().FirstArticleRow(); r <= book.LastDataRow(s); ++r)
            out << book.TextSRC(s, r, c);
        return out;
    }
    // Gives the marker's top relative to the content sheet, in twips. Taking off the sheet's own
    // top makes the figure comparable with RowTopTwips, which counts from the top of the sheet.
    static int MarkerTop(ListGroupMatrix& w) {
        return ui::ToTwips(w.Frame2->geometry()).top() - ui::ToTwips(w.F1BookGROUP[1]->geometry()).top();
    }
};

TEST_F(GroupArticleDropTest, TheDropPlaceFollowsThePointerByKindOfGroup) {
    struct Case {
        GroupWindowContent::DropProbe probe;
        Place want;
    };
    // A probe holds the pointer's y, the row under it, that row's top and height, whether the
    // group has a calculation, and whether the article sheet is shown. Before a row the marker
    // stands 30 below its top, 512 + 30 = 542; after it, at its bottom, 512 + 255 = 767. The drop
    // row is the row to insert after, so 0 means before row 1. What decides is the pointer's
    // distance from the top of the sheet: 599 still goes before row 2, and 900 goes after it.
    const Case cases[] = {
        // A simple group: near the top of the sheet before the row, lower after it.
        {{552, 1, 512, 255, false, true}, {0, 542, 4}},
        {{700, 1, 512, 255, false, true}, {1, 767, 4}},
        {{599, 2, 767, 255, false, true}, {1, 797, 4}},
        {{900, 2, 767, 255, false, true}, {2, 1022, 4}},
        // No row under the pointer.
        {{300, 0, 0, 0, false, true}, {-1, -1, 5}},
        // A calculation group: its wider zone before the first line, nothing on the title rows,
        // nothing while the calculation sheet is shown.
        {{1200, 3, 1022, 255, true, true}, {2, 1052, 4}},
        {{1600, 3, 1022, 255, true, true}, {3, 1277, 4}},
        {{800, 2, 767, 255, true, true}, {-1, -1, 5}},
        {{1200, 3, 1022, 255, true, false}, {-1, -1, 5}},
    };
    for (const Case& c : cases) {
        // The place is computed from the probe alone, so the table needs no window. Y and row are
        // printed with each failure because together they identify the case.
        const Place got = GroupWindowContent::ArticleDropPlace(c.probe);
        EXPECT_EQ(got.dropRow, c.want.dropRow) << c.probe.y << " row " << c.probe.row;
        EXPECT_EQ(got.markerTop, c.want.markerTop) << c.probe.y << " row " << c.probe.row;
        EXPECT_EQ(got.cursor, c.want.cursor) << c.probe.y << " row " << c.probe.row;
    }
}

TEST_F(GroupArticleDropTest, DraggingOverTheSheetsShowsTheMarkerAndTheTimerTakesItBack) {
    MakePlumbing();
    // Group A already holds Tube, so Joint becomes its second row. Two rows are needed to tell a
    // drop before the first from a drop after the second.
    AddLines(MakeSite(), 1001, {Line(4, QStringLiteral("Joint"), QStringLiteral("J1"))});
    ListGroupMatrix* w = OpenSiteShowing(QStringLiteral("A"));
    ListArtMatrix* a = OpenArticles(3, QStringLiteral("Plomberie.ZXB"));
    ASSERT_TRUE(w && a) << ScriptLog();
    const ui::DragSource drag = GridDrag(*a);
    ui::SheetControl& sheet = *w->F1BookGROUP[1];
    const int top1 = sheet.View().RowTopTwips(1);
    Over(*w, drag, top1 + 40);
    EXPECT_EQ(w->State().ArticleDropRow_, 0);
    // The dragging window is recorded as its number plus 1000, and 0 stands for no drag, as the
    // checks further down show.
    EXPECT_EQ(w->State().ArticleDragWindow_, 1000 + a->MyID);
    EXPECT_TRUE(w->Frame2->isVisibleTo(w));
    EXPECT_EQ(MarkerTop(*w), top1 + 30);
    // Equal cache keys mean that both share the same icon data. Cursor 4 is the pointer for a
    // permitted drop and 5 the one for a refused drop, the same numbers as in the table of drop
    // places.
    EXPECT_EQ(a->DragIcon.cacheKey(), a->Cursors[4].cacheKey());
    // Lower on the sheet: after the row under the pointer.
    const int top2 = sheet.View().RowTopTwips(2);
    // The pointer has to be out of the upper zone, in which the place would be before the row. The
    // 620 in the next step keeps it out even if the rows are small.
    ASSERT_GE(top2 + 100, 600);
    Over(*w, drag, std::max(620, top2 + 100));
    EXPECT_EQ(w->State().ArticleDropRow_, 2) << sheet.View().HeightTwips();
    // After a row the marker stands on its lower edge, which is the row's top plus its height.
    EXPECT_EQ(MarkerTop(*w), top2 + sheet.View().RowHeightTwips(2));

    // Over the list, and a control that is no article grid: no place, no marker.
    Over(*w, drag, top1 + 40, 0);
    // Leaving the content sheet for the list must undo all three parts of the state: the drop row,
    // the marker and the recorded window.
    EXPECT_EQ(w->State().ArticleDropRow_, -1);
    EXPECT_FALSE(w->Frame2->isVisibleTo(w));
    EXPECT_EQ(w->State().ArticleDragWindow_, 0);
    ui::DragSource other = drag;
    // Name and control are changed together, so the source describes the tree of the same article
    // window consistently. Only the kind of control differs from the accepted drag.
    other.controlName = QStringLiteral("TreeView1");
    other.control = a->TreeView1;
    Over(*w, other, top1 + 40);
    EXPECT_EQ(w->State().ArticleDropRow_, -1);
    EXPECT_FALSE(w->Frame2->isVisibleTo(w));
    // A drop without a place does nothing.
    TestScript::ClearLog();
    // The height would be a good place, but the last drag-over left -1 as the drop row. The drop
    // goes by that record and leaves the two lines alone.
    Drop(*w, drag, top1 + 40);
    EXPECT_EQ(Column(*w, 2), (QStringList{QStringLiteral("Tube"), QStringLiteral("Joint")}));
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    // Below the last line there is no row to go after.
    Over(*w, drag, sheet.View().RowTopTwips(3) + 100);
    EXPECT_EQ(w->State().ArticleDropRow_, -1);
    EXPECT_FALSE(w->Frame2->isVisibleTo(w));

    // A marker left behind goes within a second, and the article grid gets its no-drop pointer.
    Over(*w, drag, top1 + 40);
    ASSERT_TRUE(w->Frame2->isVisibleTo(w));
    // No drag-over follows during this wait, as when the pointer has left the window without a
    // last event. The window's timer then has to clear the marker by itself.
    Pass(1000);
    EXPECT_FALSE(w->Frame2->isVisibleTo(w));
    EXPECT_EQ(a->DragIcon.cacheKey(), a->Cursors[5].cacheKey());
    EXPECT_EQ(w->State().ArticleDragWindow_, 0);
}

TEST_F(GroupArticleDropTest, DroppedArticlesBecomeLinesOfTheGroupWhichIsRecorded) {
    MakePlumbing();
    const QString site = MakeSite();
    AddLines(site, 1001, {Line(4, QStringLiteral("Joint"), QStringLiteral("J1")),
                          Line(1, QStringLiteral("Raccord"), QStringLiteral("R1"))});
    ListGroupMatrix* w = OpenSiteShowing(QStringLiteral("A"));
    ListArtMatrix* a = OpenArticles(3, QStringLiteral("Plomberie.ZXB"));
    ASSERT_TRUE(w && a) << ScriptLog();
    ASSERT_EQ(Column(*w, 2), (QStringList{QStringLiteral("Tube"), QStringLiteral("Joint"), QStringLiteral("Raccord")}));
    Choose(*a, QStringLiteral("Vanne"), QStringLiteral("3"));
    // The quantity is typed with the decimal separator in force, or a point if none is set. Either
    // way it must arrive as the number 2.5 on the sheet and in the base.
    Choose(*a, QStringLiteral("Coude"), QStringLiteral("2") + (DecimalSeparator.isEmpty() ? QStringLiteral(".") : DecimalSeparator) + QStringLiteral("5"));
    const ui::DragSource drag = GridDrag(*a);
    ui::SheetControl& sheet = *w->F1BookGROUP[1];
    // Row 2 is under the pointer and 620 is beyond the upper zone, so the place is after Joint and
    // before Raccord.
    const int y = std::max(620, sheet.View().RowTopTwips(2) + 50);
    Over(*w, drag, y);
    ASSERT_EQ(w->State().ArticleDropRow_, 2);
    // Emptied here so that the check for messages covers the drop and nothing from the opening of
    // the windows.
    TestScript::ClearLog();
    Drop(*w, drag, y);
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    EXPECT_FALSE(w->Frame2->isVisibleTo(w));
    // The insertion disables the window's controls while it runs; both checks make sure that they
    // are given back at its end.
    EXPECT_TRUE(w->F1BookGROUP[1]->isEnabled());
    EXPECT_FALSE(w->State().ControlsDisabled());
    // In selection order after the row, with their quantities, base and group number.
    EXPECT_EQ(Column(*w, 2), (QStringList{QStringLiteral("Tube"), QStringLiteral("Joint"), QStringLiteral("Vanne"),
                                          QStringLiteral("Coude"), QStringLiteral("Raccord")}));
    sheet::Workbook& book = Content(*w);
    // The insertion after row 2 makes the new lines rows 3 and 4. The columns read here are 1
    // quantity, 3 reference, 7 path number, 8 base name, 10 price list and 11 group number.
    EXPECT_EQ(book.NumberSRC(1, 3, 1), 3.0);
    EXPECT_EQ(book.NumberSRC(1, 4, 1), 2.5);
    EXPECT_EQ(book.TextSRC(1, 3, 3), QStringLiteral("V1"));
    EXPECT_EQ(book.NumberSRC(1, 3, 7), 3.0);
    // Upper-cased because the spelling of the file name may differ in case from the one the base
    // was opened with.
    EXPECT_EQ(book.TextSRC(1, 3, 8).toUpper(), QStringLiteral("PLOMBERIE.ZXB"));
    EXPECT_EQ(book.TextSRC(1, 3, 9), QStringLiteral("OUI"));
    EXPECT_TRUE(book.TextSRC(1, 3, 10).isEmpty());
    EXPECT_EQ(book.NumberSRC(1, 3, 11), 1001.0);
    // A new row must carry the same heading as the rows that were there before it.
    EXPECT_EQ(book.Display().RowHeadingText(3, 1), book.Display().RowHeadingText(1, 1));
    // Recorded at once, and the article window's selection emptied.
    const QStringList lines = LinesIn(*w->State().GroupObject, 1001);
    ASSERT_EQ(lines.size(), 5) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("2|4|Joint|J1|"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("3|3|Vanne|V1|3|"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("4|2.5|Coude|C1|3|"))) << lines[3].toStdString();
    // The lines behind the insertion are renumbered: Raccord was third and is now fifth, while
    // Joint keeps position 2.
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("5|1|Raccord|R1|"))) << lines[4].toStdString();
    EXPECT_EQ(a->Selection().SelectionCount(), 0);

    // At the top of the group: before the first line.
    Choose(*a, QStringLiteral("Tube"), QStringLiteral("1"));
    Over(*w, drag, sheet.View().RowTopTwips(1) + 20);
    ASSERT_EQ(w->State().ArticleDropRow_, 0);
    Drop(*w, drag, sheet.View().RowTopTwips(1) + 20);
    EXPECT_EQ(Column(*w, 2).value(0), QStringLiteral("Tube"));
    // The first line was a Tube before this drop as well, so it is the count going from five to
    // six that shows the insertion.
    EXPECT_EQ(LinesIn(*w->State().GroupObject, 1001).size(), 6);
}

TEST_F(GroupArticleDropTest, TheArticleGridsDragReachesTheContentSheetThroughItsDropTarget) {
    MakePlumbing();
    MakeSite();
    ListGroupMatrix* w = OpenSiteShowing(QStringLiteral("A"));
    ListArtMatrix* a = OpenArticles(3, QStringLiteral("Plomberie.ZXB"));
    ASSERT_TRUE(w && a) << ScriptLog();
    Choose(*a, QStringLiteral("Vanne"), QStringLiteral("2"));
    ui::SheetControl& sheet = *w->F1BookGROUP[1];
    // The sheet control passes its focus to an inner view, and it is this view that receives the
    // drag events of the toolkit.
    QWidget* view = sheet.focusProxy();
    ASSERT_NE(view, nullptr);
    // Near the top of the first line, in the view's pixels.
    const QPoint twips(3000, sheet.View().RowTopTwips(1) + 30);
    // The row top is measured in twips from the sheet's corner. It is turned into pixels first,
    // then the view's offset inside the sheet is taken off to get a point in the view's own
    // coordinates.
    const QPoint at = ui::ToPixels(twips) - view->mapTo(&sheet, QPoint(0, 0));
    // The played drag has to be set up before StartDrag, which then runs it from the start to the
    // drop. StopPlayingDrags takes the set-up away again.
    PlayDragOnto(view, at);
    ui::DragSource source;
    source.controlName = a->F1BookART->objectName();
    source.formName = a->objectName();
    source.myId = a->MyID;
    source.control = a->F1BookART;
    TestScript::ClearLog();
    // The drag begins with the no-drop pointer; it is for the sheet under the pointer to accept
    // it.
    ui::StartDrag(*a->F1BookART, source, a->Cursors[5]);
    StopPlayingDrags();
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    // The point lies 30 twips below the top of the first row, in the upper zone, so Vanne comes
    // before Tube.
    EXPECT_EQ(Column(*w, 2), (QStringList{QStringLiteral("Vanne"), QStringLiteral("Tube")}));
    EXPECT_EQ(LinesIn(*w->State().GroupObject, 1001).size(), 2);
    EXPECT_FALSE(w->Frame2->isVisibleTo(w));
}

TEST_F(GroupArticleDropTest, ACalculationGroupTakesArticlesOnItsArticleSheetOnly) {
    MakePlumbing();
    const QString site = MakeSite();
    AddGroups(site, {{QStringLiteral("Calcul"), QStringLiteral("RK"), 2001}});
    AddLines(site, 2001, {Line(0, QStringLiteral("Tube"), QStringLiteral("T1")), Line(0, QStringLiteral("Coude"), QStringLiteral("C1"))});
    {
        // A minimal workbook with the two expected sheets. "Articles" is left empty: its titles
        // and lines are filled in from the base when the group is shown.
        sheet::Workbook calc;
        calc.SetNumSheets(2);
        calc.SetSheetName(1, QString::fromUtf8("Quantités"));
        calc.SetSheetName(2, QStringLiteral("Articles"));
        calc.SetNumberSRC(1, 2, 2, 3);
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(site);
        // Written to the base before the window opens it, so that the group is shown with its
        // calculation from the start.
        d->Execute(QStringLiteral("UPDATE Groups SET XtendedCalc = ?1 WHERE MasterGroupIndex = 2001"), {calc.ToBytes()});
        d->Close();
    }
    ListGroupMatrix* w = OpenSiteShowing(QStringLiteral("Calcul"));
    ListArtMatrix* a = OpenArticles(3, QStringLiteral("Plomberie.ZXB"));
    ASSERT_TRUE(w && a) << ScriptLog();
    ASSERT_TRUE(w->State().IntelliGroup);
    sheet::Workbook& book = Content(*w);
    ui::SheetControl& sheet = *w->F1BookGROUP[1];
    const ui::DragSource drag = GridDrag(*a);
    // "Quantités" shown: no drop.
    book.SetSheet(1);
    // This height would be in the upper zone of the first line if the article sheet were shown, so
    // the refusal comes from the sheet alone.
    Over(*w, drag, 1200);
    EXPECT_EQ(w->State().ArticleDropRow_, -1);
    EXPECT_FALSE(w->Frame2->isVisibleTo(w));
    EXPECT_EQ(a->DragIcon.cacheKey(), a->Cursors[5].cacheKey());
    // "Articles" shown: the first line, near the top, takes them before it.
    book.SetSheet(2);
    ASSERT_EQ(Column(*w, 2), (QStringList{QStringLiteral("Tube"), QStringLiteral("Coude")}));
    // Bold on row 3 alone marks the first line, so that the check after the drop can tell where
    // the new row took its look from.
    book.Formats().FormatRange(2, sheet::Range{3, 1, 3, 9}, [](sheet::CellFormat& f) { f.font.bold = true; });
    const int y = sheet.View().RowTopTwips(3) + 20;
    // The upper zone is wider in a calculation group because the title rows stand above the first
    // line. The assertion keeps the pointer inside it.
    ASSERT_LT(y, 1550);
    Over(*w, drag, y);
    // Row 2 is the last title row, so inserting after it puts the article on row 3, ahead of Tube.
    ASSERT_EQ(w->State().ArticleDropRow_, 2);
    Choose(*a, QStringLiteral("Vanne"), QStringLiteral("1"));
    // Kept to show that the drop rewrites the stored workbook as well as the lines of the group.
    const QByteArray before = w->State().GroupObject->OpenRecordset(
        QStringLiteral("SELECT XtendedCalc FROM Groups WHERE MasterGroupIndex = 2001"), db::dbOpenSnapshot)
                                  ->Fields(0).Value().toByteArray();
    TestScript::ClearLog();
    Drop(*w, drag, y);
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    EXPECT_EQ(Column(*w, 2), (QStringList{QStringLiteral("Vanne"), QStringLiteral("Tube"), QStringLiteral("Coude")}));
    // The new first line looks like the former first line.
    EXPECT_TRUE(book.Formats().FontSRC(2, 3, 2).bold);
    // The former first line moves to row 4 with its bold face, and Coude on row 5 stays plain. The
    // new row copies the format without taking it from its neighbour.
    EXPECT_TRUE(book.Formats().FontSRC(2, 4, 2).bold);
    EXPECT_FALSE(book.Formats().FontSRC(2, 5, 2).bold);
    EXPECT_EQ(LinesIn(*w->State().GroupObject, 2001).size(), 3);
    const QByteArray after = w->State().GroupObject->OpenRecordset(
        QStringLiteral("SELECT XtendedCalc FROM Groups WHERE MasterGroupIndex = 2001"), db::dbOpenSnapshot)
                                 ->Fields(0).Value().toByteArray();
    EXPECT_NE(after, before);
    // Different bytes alone would not show what was saved, so the stored workbook is read back and
    // its first line checked.
    sheet::Workbook stored;
    stored.FromBytes(after);
    EXPECT_EQ(stored.TextSRC(2, 3, 2), QStringLiteral("Vanne"));
}

TEST_F(GroupArticleDropTest, TheInsertionIsRefusedOutsideEditModeAndInAnEmptyBase) {
    MakePlumbing();
    MakeSite();
    MakeGroupBase(2, QStringLiteral("Vide.GRP"));
    ListGroupMatrix* w = OpenSiteShowing(QStringLiteral("A"), false);
    ListArtMatrix* a = OpenArticles(3, QStringLiteral("Plomberie.ZXB"));
    ASSERT_TRUE(w && a) << ScriptLog();
    Choose(*a, QStringLiteral("Vanne"), QStringLiteral("1"));
    TestScript::ClearLog();
    // The answer is queued before the call because the message box is modal: the call does not
    // return until it has been answered.
    TestScript::Answer(ui::vbOK);
    // Called directly with the group window's number and the row to insert after, so that the
    // refusal is tested without the drag in front of it.
    a->Transfer().InsertArticleInGroup(w->State().MyID, 1);
    const QString readOnly =
        QStringLiteral("Placez la base de groupes en mode 'Edition' pour pouvoir y insérer des articles SVP !");
    EXPECT_EQ(TitleOf(readOnly), QStringLiteral("Base en lecture seule")) << ScriptLog();
    EXPECT_EQ(Column(*w, 2), QStringList{QStringLiteral("Tube")});
    // A refused insertion leaves the selection as it was, and the user can repeat it once the base
    // is editable.
    EXPECT_EQ(a->Selection().SelectionCount(), 1);

    ListGroupMatrix* empty = Open(2, QStringLiteral("Vide.GRP"));
    ASSERT_NE(empty, nullptr) << ScriptLog();
    // The empty base is put into edit mode first; otherwise the read-only refusal would come in
    // place of the one tested here.
    ClickTool(*empty, "ID_EditMode");
    ASSERT_EQ(empty->State().SharedModeEdit, ListGroupMatrix::ModeEdit) << ScriptLog();
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    a->Transfer().InsertArticleInGroup(empty->State().MyID, 0);
    EXPECT_EQ(TitleOf(QStringLiteral("La base de groupe est vide. Ajoutez un groupe avant d'insérer des articles SVP !")),
              QStringLiteral("Base vide"))
        << ScriptLog();
    EXPECT_EQ(a->Selection().SelectionCount(), 1);
}

TEST_F(GroupArticleDropTest, ATransferFileThatCannotBeReadBackInsertsNothing) {
    MakePlumbing();
    MakeSite();
    ListGroupMatrix* w = OpenSiteShowing(QStringLiteral("A"));
    ListArtMatrix* a = OpenArticles(3, QStringLiteral("Plomberie.ZXB"));
    ASSERT_TRUE(w && a) << ScriptLog();
    Choose(*a, QStringLiteral("Vanne"), QStringLiteral("1"));
    // A file left by an earlier transfer, held by another program: it can be neither replaced
    // nor read back.
    TransferFile::Write(TransferFile::Path(), 2, {TransferFile::VanishedArticleBlock()});
    {
        // The lock lives as long as the inner braces, so it covers the whole insertion and is gone
        // before the results are read.
        const fs::FileLock held = fs::FileLock::Acquire(TransferFile::Path(), fs::Access::Read, fs::Share::LockRead);
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        a->Transfer().InsertArticleInGroup(w->State().MyID, 1);
    }
    EXPECT_EQ(Column(*w, 2), QStringList{QStringLiteral("Tube")});
    EXPECT_EQ(LinesIn(*w->State().GroupObject, 1001).size(), 1);
    // The failure must leave by a path that enables the controls again, or the window would stay
    // unusable.
    EXPECT_FALSE(w->State().ControlsDisabled());
}

TEST_F(GroupArticleDropTest, TheRowOfABlockTellsWhereItsArticleLives) {
    TransferFile::ArticleValues v;
    // Double quotes, a blank at the end here and one at the start of the reference: the row must
    // hold "Tube 'cuivre'" and "T1".
    v.description = QStringLiteral("Tube \"cuivre\" ");
    v.reference = QStringLiteral(" T1");
    v.familly = QStringLiteral("CU");
    v.userDefinedField = QStringLiteral("U9");
    v.supplier = QStringLiteral("Fab");
    v.quantity = 2.5;
    // A virtual article names its real base here. The leading number gives path 4, and the rest
    // gives the name, with the bracketed part replaced by [~WEB].
    v.source = QStringLiteral("04 - RÉSEAU [0125].ZXB");
    const TransferFile::Block standard = TransferFile::ArticleBlock(v);
    const TransferFile::Block virtualBlock = TransferFile::ArticleBlock(v, TransferFile::BlockKind::Virtual);
    struct Case {
        const char* what;
        // A reference, so the blocks must outlive the table; both are locals declared above it.
        const TransferFile::Block& block;
        ListArtMatrixTransfer::GroupRowOrigin origin;
        int path;
        QString name;
        QVariant priceList;
    };
    // An origin holds the virtual flag, the path, the base name, the price list flag and the group
    // number. The virtual case ignores path 5 and "Virtuelle.Vdb" in favour of the article's own
    // source. A price list repeats the quantity 2.5 in its own cell, and in the other cases that
    // cell is a null variant.
    const Case cases[] = {
        {"local", standard, {false, 3, QStringLiteral("Plomberie.Zxb"), false, 77}, 3, QStringLiteral("Plomberie.Zxb"), {}},
        {"dated web", standard, {false, 9, QStringLiteral("Fab [0305].Zxb"), false, 77}, 9,
         QStringLiteral("Fab [~WEB].Zxb"), {}},
        {"virtual", virtualBlock, {true, 5, QStringLiteral("Virtuelle.Vdb"), false, 77}, 4,
         QStringLiteral("Réseau [~WEB].zxb"), {}},
        {"price list", standard, {false, 2, QStringLiteral("Tarif.Zxb"), true, 77}, 2, QStringLiteral("Tarif.Zxb"), 2.5},
    };
    for (const Case& c : cases) {
        // Cell i belongs in column i + 1 of the content sheet: cells[6], the path, is column 7
        // there.
        const std::array<QVariant, 11> cells = ListArtMatrixTransfer::GroupContentRow(c.block, c.origin);
        EXPECT_EQ(cells[0].toDouble(), 2.5) << c.what;
        EXPECT_EQ(cells[1].toString(), QStringLiteral("Tube 'cuivre'")) << c.what;
        EXPECT_EQ(cells[2].toString(), QStringLiteral("T1")) << c.what;
        EXPECT_EQ(cells[3].toString(), QStringLiteral("CU")) << c.what;
        EXPECT_EQ(cells[4].toString(), QStringLiteral("Fab")) << c.what;
        EXPECT_EQ(cells[5].toString(), QStringLiteral("U9")) << c.what;
        EXPECT_EQ(cells[6].toInt(), c.path) << c.what;
        EXPECT_EQ(cells[7].toString(), c.name) << c.what;
        EXPECT_EQ(cells[8].toString(), QStringLiteral("OUI")) << c.what;
        EXPECT_EQ(cells[9], c.priceList) << c.what;
        EXPECT_EQ(cells[10].toInt(), 77) << c.what;
    }
}

TEST_F(GroupArticleDropTest, FromALineBackToItsArticle) {
    MakePlumbing();
    const QString site = MakeSite();
    MakeBase(9, QStringLiteral("Fab [0125].ZXB"), Temporary::ArticleKind::Standard, 0);
    MakeBase(9, QStringLiteral("Fab [0326].ZXB"), Temporary::ArticleKind::Standard, 0);
    // Only this issue contains Radiateur, so the article can be found only if the name with [~WEB]
    // leads to the right one of the two.
    AddArticleFields(Path(9, QStringLiteral("Fab [0326].ZXB")),
                     {{QStringLiteral("Description"), QStringLiteral("Radiateur")},
                      {QStringLiteral("Reference"), QStringLiteral("RAD")}});
    const auto line = [](const char* description, const char* reference, int path, const QString& base) {
        LineRow l;
        l.description = QString::fromLatin1(description);
        l.reference = QString::fromLatin1(reference);
        l.path = path;
        l.base = base;
        return l;
    };
    AddLines(site, 1003,
             {line("Hors chemin", "H1", 11, QStringLiteral("Plomberie.ZXB")),
              line("Sans base", "S1", 3, QStringLiteral(" ")),
              line("Remonte", "R1", 3, QStringLiteral("..\\Plomberie.ZXB")),
              line("Disparue", "D1", 3, QStringLiteral("Absente.ZXB")),
              line("Radiateur", "RAD", 9, QStringLiteral("Fab [~WEB].zxb"))});
    ListGroupMatrix* w = OpenSiteShowing(QStringLiteral("C"), false);
    ASSERT_NE(w, nullptr) << ScriptLog();
    sheet::Workbook& book = Content(*w);
    // Rows 1 Vanne, 2 path 11, 3 blank name, 4 a way up, 5 a missing base, 6 the dated base.
    ASSERT_EQ(Column(*w, 2).size(), 6) << Column(*w, 2).join(QLatin1Char('|')).toStdString();
    struct Refusal {
        int row;
        const char* message;
        const char* title;
    };
    // Rows 2 to 4 fail on the path or the name itself. Row 5 has a well-formed name and fails
    // later, when the file is looked for. Row 9 is below the last line.
    const Refusal refusals[] = {
        {2, "La base dont provient l'article sur lequel se trouve le curseur n'a pas un nom valide !",
         "Nom de base invalide"},
        {3, "La base dont provient l'article sur lequel se trouve le curseur n'a pas un nom valide !",
         "Nom de base invalide"},
        {4, "La base dont provient l'article sur lequel se trouve le curseur n'a pas un nom valide !",
         "Nom de base invalide"},
        {5, "La base dont provient l'article sur lequel se trouve le curseur est introuvable dans le chemin spécifié !",
         "Base introuvable"},
        {9, "Le curseur n'est pas placé sur un article !", "Mauvaise sélection"},
    };
    // The path and name cells as the user may have left them (the opening normalises them).
    book.SetNumberSRC(1, 2, 7, 11);
    book.SetTextSRC(1, 3, 8, QStringLiteral(" "));
    book.SetTextSRC(1, 4, 8, QStringLiteral("..\\Plomberie.ZXB"));
    for (const Refusal& r : refusals) {
        w->F1BookGROUP[1]->SetActiveCell(r.row, 2);
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        w->ShowSourceArticle();
        EXPECT_EQ(TitleOf(QString::fromUtf8(r.message)), QString::fromUtf8(r.title)) << r.row << ScriptLog();
        // After the message the focus must be back on the content sheet or on a widget inside it,
        // so that the keyboard goes on working there.
        EXPECT_TRUE(w->F1BookGROUP[1]->isAncestorOf(w->focusWidget()) || w->focusWidget() == w->F1BookGROUP[1])
            << r.row;
    }
    // Each refusal has to come before a window is opened.
    EXPECT_EQ(ArticleWindowsInUse(), 0);

    // A base not shown: a new window, on the newest issue, positioned on the article.
    w->F1BookGROUP[1]->SetActiveCell(6, 2);
    TestScript::ClearLog();
    w->ShowSourceArticle();
    Settle();
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    ASSERT_EQ(ArticleWindowsInUse(), 1);
    ListArtMatrix* web = Showing(9, QStringLiteral("Fab [0326].ZXB"));
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->F1BookART->Book().TextRC(web->F1BookART->Row(), 2), QStringLiteral("Radiateur"));
    // The way back opens the base as a retrieval does, and must leave this global empty for the
    // next opening.
    EXPECT_TRUE(DialogText10.isEmpty());

    // A base already shown: the same window, brought forward and positioned; no second one.
    ListArtMatrix* plumbing = OpenArticles(3, QStringLiteral("Plomberie.ZXB"));
    ASSERT_NE(plumbing, nullptr);
    // The cursor is first put on another article, so that finding it on Vanne afterwards shows
    // that the window was really positioned.
    plumbing->F1BookART->SetActiveCell(1, 2);
    ASSERT_NE(plumbing->F1BookART->Book().TextRC(1, 2), QStringLiteral("Vanne"));
    w->F1BookGROUP[1]->SetActiveCell(1, 2);
    w->ShowSourceArticle();
    Settle();
    // One window for the Fab base and one for Plomberie: the second call has reused the window
    // already open.
    EXPECT_EQ(ArticleWindowsInUse(), 2);
    EXPECT_EQ(plumbing->F1BookART->Book().TextRC(plumbing->F1BookART->Row(), 2), QStringLiteral("Vanne"));
}

TEST_F(GroupArticleDropTest, OneCriterionAtLeastStaysTickedByMouseAndByKey) {
    MakeSite();
    ListGroupMatrix* w = OpenSiteShowing(QStringLiteral("A"), false);
    ASSERT_NE(w, nullptr) << ScriptLog();
    const QString warning = QStringLiteral("Il est nécessaire de converver\rau moins un critère de recherche !");
    TestScript::ClearLog();
    // All five boxes start ticked. The first four can be cleared without a word, which leaves box
    // 4 as the last.
    for (int i = 0; i < 4; ++i)
        w->SSCheck1[size_t(i)]->click();
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    TestScript::Answer(ui::vbOK);
    w->SSCheck1[4]->click();
    EXPECT_TRUE(MessageShown(warning)) << ScriptLog();
    // The click has already cleared the box when the rule is applied, so it has to be ticked again
    // after the warning.
    EXPECT_EQ(w->SSCheck1[4]->Value(), ui::vbChecked);
    // By the space bar on the box that has the focus.
    w->SSCheck1[4]->setFocus();
    // The key goes to whatever widget has the focus, so the test stops here if the box did not get
    // it.
    ASSERT_EQ(QApplication::focusWidget(), w->SSCheck1[4]);
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(MessageShown(warning)) << ScriptLog();
    EXPECT_EQ(w->SSCheck1[4]->Value(), ui::vbChecked);
    // Another box ticked: the last one may go.
    w->SSCheck1[0]->click();
    TestScript::ClearLog();
    w->SSCheck1[4]->click();
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    EXPECT_EQ(w->SSCheck1[4]->Value(), ui::vbUnchecked);
}

} // namespace
