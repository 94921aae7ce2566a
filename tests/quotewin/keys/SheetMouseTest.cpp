// The mouse on the sheets of the real window: the context menu of each sheet, the specific
// columns of the bill's free area, the bands where columns are resized, the press held on a price
// that switches its task's pricing, double clicks, the widths dragged on the build-up sheet, a
// drag of lines that leaves its task, and the first click into the bill after the load, made while
// the main window was not the active window.
#include "tests/quotewin/keys/KeysFixture.h"

#include "platform/db/Recordset.h"
#include "platform/ui/Timer.h"
#include "printing/KBordereau.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotefile/forms/ScriptInHeader.h"

#include <QListWidget>
#include <QRadioButton>

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

using namespace BuildUpFields;
constexpr int kBill = 0, kEnv = 1, kBuildUp = 2;

class SheetMouseTest : public testsupport::KeysFixture {
protected:
    // Two chapters of three tasks, as the bill tests know them: on the bill of quantities the
    // first task is row 7 and the chapter's sub-total row 13; on the task sheet the total is
    // row 3 and the first task row 5.
    Poste* OpenRealistic() {
        path_ = Folder + QStringLiteral("Souris.DEV");
        testsupport::BuildQuotation(path_, testsupport::RealisticContent({2, 3, 12}));
        Open(path_);
        Poste* w = OpenCount() ? Current() : nullptr;
        ui::TestScript::ClearLog();
        return w;
    }
    static void PressAt(Poste* w, int index, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(View(w, index), button, {}, at);
        QApplication::processEvents();
    }
    static void ReleaseAt(Poste* w, int index, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseRelease(View(w, index), button, {}, at);
        QApplication::processEvents();
    }
    // A double click as the user makes it: the first press puts the cursor on the cell.
    static void DoubleClick(Poste* w, int index, int row, int col) {
        const QPoint at = CellCentre(w, index, row, col);
        QTest::mouseClick(View(w, index), Qt::LeftButton, {}, at);
        QTest::mouseDClick(View(w, index), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
    // A move with the left button held.
    static void DragTo(Poste* w, int index, QPoint at) {
        QWidget* view = View(w, index);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(view->mapToGlobal(at)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(view, &move);
        QApplication::processEvents();
    }
    static void MoveTo(Poste* w, int index, QPoint at) {
        QTest::mouseMove(View(w, index), at);
        QApplication::processEvents();
    }
    // The menu of the main window's tools that shows, closed again; empty when none shows.
    QString MenuShown() {
        for (const char* id : {"ID_PopUpEditArborescence", "ID_PopUpEditBordereau", "ID_PopUpEditMinutes",
                               "ID_PopUpEditEnvironnement"})
            if (QMenu* menu = main_->SSToolBarsMDIZX->Menu(QString::fromLatin1(id)); menu && menu->isVisible()) {
                menu->close();
                return QString::fromLatin1(id);
            }
        return {};
    }
};

// The right button opens the menu of the sheet under it; on the bill of quantities the cursor
// moves first onto a sub-total, not onto a title; below the last row the program beeps.
TEST_F(SheetMouseTest, TheRightButtonOpensTheMenuOfEachSheet) {
    Poste* w = OpenRealistic();
    ASSERT_NE(w, nullptr);
    w->MenuStrip(QStringLiteral("A"));
    PressAt(w, kBill, CellCentre(w, kBill, 5, 2), Qt::RightButton);
    EXPECT_EQ(MenuShown(), QStringLiteral("ID_PopUpEditArborescence"));

    w->MenuStrip(QStringLiteral("B"));
    sheet::Workbook& bill = *w->State().BillBook;
    Put(w, kBill, 7, 4);
    // A title row: the menu, the cursor where it was.
    PressAt(w, kBill, CellCentre(w, kBill, 6, 3), Qt::RightButton);
    EXPECT_EQ(MenuShown(), QStringLiteral("ID_PopUpEditBordereau"));
    EXPECT_EQ(bill.Row(), 7);
    // A sub-total: the cursor on the cell clicked.
    PressAt(w, kBill, CellCentre(w, kBill, 13, 4), Qt::RightButton);
    EXPECT_EQ(MenuShown(), QStringLiteral("ID_PopUpEditBordereau"));
    EXPECT_EQ(bill.Row(), 13);
    EXPECT_EQ(bill.Col(), 4);
    // Below the last row holding data.
    ui::TestScript::ClearLog();
    const int below = bill.LastUsedRow() + 1;
    Grid(w, kBill).View().SetTopRow(std::max(1, below - 3));
    PressAt(w, kBill, CellCentre(w, kBill, below, 3), Qt::RightButton);
    EXPECT_EQ(MenuShown(), QString());
    ASSERT_EQ(ui::TestScript::Log().size(), 1u);
    EXPECT_EQ(ui::TestScript::Log()[0].kind, ui::DialogKind::Beep);

    w->MenuStrip(QStringLiteral("E"));
    PressAt(w, kEnv, CellCentre(w, kEnv, 5, 3), Qt::RightButton);
    EXPECT_EQ(MenuShown(), QStringLiteral("ID_PopUpEditEnvironnement"));
    // The environment's print tools follow its sheet when it takes the focus.
    Grid(w, kEnv).SetActiveSheet(8);
    Grid(w, kBill).setFocus();
    Grid(w, kEnv).setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(MainTool(QStringLiteral("ID_Miseenpage")).Enabled());
    Grid(w, kEnv).SetActiveSheet(1);
    Grid(w, kBill).setFocus();
    Grid(w, kEnv).setFocus();
    QApplication::processEvents();
    EXPECT_EQ(MainTool(QStringLiteral("ID_Miseenpage")).Enabled(), !w->EnvironIsLocked);
}

// A right click on the title band of the free area makes the column a specific column: the
// warning the first time only, the dialog with the column's two texts, and the column's look.
TEST_F(SheetMouseTest, ARightClickOnTheFreeAreasTitlesMakesASpecificColumn) {
    Poste* w = OpenRealistic();
    ASSERT_NE(w, nullptr);
    w->MenuStrip(QStringLiteral("B"));
    sheet::Workbook& bill = *w->State().BillBook;
    constexpr int kColumn = 28; // AB
    Grid(w, kBill).View().SetLeftColumn(kColumn - 1);
    const QRect title = Grid(w, kBill).View().CellRectangle(1, kColumn);
    const QPoint at = PixelOf(w, kBill, title.center().x(), std::min(600, title.center().y()));
    ui::TestScript::Answer(ui::vbOK);
    ui::TestScript::AnswerFormAs<ScriptInHeader>([=](ScriptInHeader& d) {
        d.Option1[0]->click();
        d.List1->item(1)->setSelected(true);
        d.MoveRight->click();
        d.Validate->click();
    });
    PressAt(w, kBill, at, Qt::RightButton);
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral(
                  "L'implantation de colonnes spécifiques engendre des temps de recalculs sensiblement plus longs !")});
    EXPECT_EQ(MenuShown(), QString());
    EXPECT_EQ(bill.TextSRC(0, 1, kColumn), QStringLiteral("FO-PR"));
    EXPECT_EQ(bill.TextSRC(0, 2, kColumn), QStringLiteral("ID:01"));
    const sheet::CellFormat body = bill.Formats().FormatSRC(0, 7, kColumn);
    EXPECT_EQ(bill.Formats().Resolve(body.fill.foreground), 14737632);
    EXPECT_EQ(body.fill.pattern, 1);
    EXPECT_EQ(body.font.name, QStringLiteral("Arial"));
    EXPECT_EQ(body.font.size20, 160);
    EXPECT_FALSE(body.font.bold);
    EXPECT_FALSE(body.locked);
    EXPECT_EQ(body.alignment.horizontal, 1);
    EXPECT_EQ(body.alignment.vertical, 2);
    EXPECT_EQ(body.borders[sheet::kLeft].style, 1);
    EXPECT_EQ(body.borders[sheet::kRight].style, 1);
    EXPECT_EQ(bill.Formats().NumberFormatSRC(0, 7, kColumn), QStringLiteral("0.00"));
    const sheet::CellFormat head = bill.Formats().FormatSRC(0, 1, kColumn);
    EXPECT_EQ(bill.Formats().Resolve(head.fill.foreground), 255);
    EXPECT_TRUE(head.font.bold);
    EXPECT_TRUE(head.alignment.wrap);
    EXPECT_EQ(head.alignment.horizontal, 3);
    EXPECT_EQ(head.borders[sheet::kTop].style, 1);
    // The second time: no warning; the dialog gets the column's texts.
    ui::TestScript::ClearLog();
    bool firstOption = false;
    QString chosen;
    ui::TestScript::AnswerFormAs<ScriptInHeader>([&](ScriptInHeader& d) {
        firstOption = d.Option1[0]->isChecked();
        chosen = d.List2->count() == 1 ? d.List2->item(0)->text() : QString();
        d.Close->click();
    });
    PressAt(w, kBill, at, Qt::RightButton);
    EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty());
    EXPECT_TRUE(firstOption);
    EXPECT_TRUE(chosen.startsWith(QStringLiteral("Fo 01 (PR) "))) << chosen.toStdString();
    EXPECT_EQ(bill.TextSRC(0, 1, kColumn), QStringLiteral("FO-PR"));
}

// Columns of the bill of quantities are resized in the title band right of the corner and nowhere
// else: the protection read back either side of each limit, at two zooms.
TEST_F(SheetMouseTest, TheBillIsResizedInItsTitleBandOnly) {
    Poste* w = OpenRealistic();
    ASSERT_NE(w, nullptr);
    w->MenuStrip(QStringLiteral("B"));
    sheet::Workbook& bill = *w->State().BillBook;
    for (const int zoom : {100, 150}) {
        bill.Display().SetZoom(zoom, 2);
        const int c = 660 * zoom / 100, d = 760 * zoom / 100;
        struct Case {
            int x, y;
            bool resizable;
        };
        // Either side of each limit by more than a pixel.
        const Case cases[] = {{d + 200, 460, true},    {d + 200, 400, false}, {d + 200, c - 30, true},
                              {d + 200, c + 30, false}, {d - 30, 500, false},  {d + 200, 500, true}};
        for (const Case& k : cases) {
            MoveTo(w, kBill, PixelOf(w, kBill, k.x, k.y));
            EXPECT_EQ(!bill.Protection().Protected(), k.resizable) << zoom << " " << k.x << "," << k.y;
        }
    }
    // With row heights set by hand, the row headings below the band too.
    w->Bill().SetRowManual = true;
    bill.Display().SetZoom(100, 2);
    MoveTo(w, kBill, PixelOf(w, kBill, 100, 1500));
    EXPECT_FALSE(bill.Protection().Protected());
    w->Bill().SetRowManual = false;
    MoveTo(w, kBill, PixelOf(w, kBill, 100, 1600));
    EXPECT_TRUE(bill.Protection().Protected());
}

// A press held on a task's price arms the switch of its pricing; released over the total, the
// task goes to total price. A short press does nothing.
TEST_F(SheetMouseTest, APressHeldOnAPriceSwitchesTheTaskToTotalPrice) {
    Poste* w = OpenRealistic();
    ASSERT_NE(w, nullptr);
    w->MenuStrip(QStringLiteral("A"));
    sheet::Workbook& bill = *w->State().BillBook;
    const QString key = bill.TextSRC(1, 5, BillCells::kKey);
    const int32_t colour = bill.Formats().Resolve(bill.Formats().FormatSRC(1, 5, 5).fill.foreground);
    w->UnForcedCellsColor = colour;
    const auto byTotal = [&] {
        const db::RecordsetPtr r = w->State().WPRObject->OpenRecordset(
            QStringLiteral("SELECT WPRByTotal FROM WordProc WHERE WPRIndex = ?"), db::dbOpenSnapshot, {key});
        const bool v = r->Fields(0).Value().toBool();
        r->Close();
        return v;
    };
    ASSERT_FALSE(byTotal());
    const QPoint unit = CellCentre(w, kBill, 5, 5), total = CellCentre(w, kBill, 5, 6);
    PressAt(w, kBill, unit);
    ReleaseAt(w, kBill, total);
    EXPECT_FALSE(w->PriceToggleArmed);
    EXPECT_FALSE(byTotal());
    PressAt(w, kBill, unit);
    EXPECT_TRUE(w->Timer2->Enabled());
    ui::LetTimePass(600);
    EXPECT_TRUE(w->PriceToggleArmed);
    MoveTo(w, kBill, unit);
    EXPECT_EQ(Grid(w, kBill).Display().MousePointer(), 99);
    ReleaseAt(w, kBill, total);
    EXPECT_FALSE(w->PriceToggleArmed);
    EXPECT_TRUE(byTotal());
    EXPECT_EQ(bill.NumberSRC(1, 5, BillCells::kByTotal), -1);
    // The unit price of a total, as the bill's filling writes it: nothing without a quantity.
    EXPECT_EQ(bill.FormulaSRC(1, 5, 5), QStringLiteral("IF(D5=0,F5*0,F5/D5)"));
    EXPECT_TRUE(bill.Formats().LockedSRC(1, 5, 5));
    EXPECT_FALSE(bill.Formats().LockedSRC(1, 5, 6));
    EXPECT_TRUE(w->GlobalPVIsWrong);
    // A task with sub-tasks keeps its unit price.
    ui::TestScript::Answer(ui::vbOK);
    Put(w, kBill, 4, 5);
    w->Bill().CellCommands().ToggleUnitTotal(true);
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Un total ou sous total ne peut passer en mode total !")});
}

// A double click on a forced price opens the task's build-up sheet, on the coefficient of a
// quotation applying coefficients directly the coefficient dialog, elsewhere an edit.
TEST_F(SheetMouseTest, ADoubleClickOpensTheSheetTheCoefficientsOrAnEdit) {
    Poste* w = OpenRealistic();
    ASSERT_NE(w, nullptr);
    w->MenuStrip(QStringLiteral("A"));
    sheet::Workbook& bill = *w->State().BillBook;
    w->UnForcedCellsColor = bill.Formats().Resolve(bill.Formats().FormatSRC(1, 5, 5).fill.foreground);
    DoubleClick(w, kBill, 5, 2);
    EXPECT_TRUE(Grid(w, kBill).Editing().EditInProgress());
    QTest::keyClick(Focused(), Qt::Key_Escape);
    bool opened = false;
    w->EnvirWord |= 0x800;
    ui::TestScript::AnswerFormAs<KBordereau>([&](KBordereau& d) {
        opened = true;
        d.Command1_Click(1);
    });
    DoubleClick(w, kBill, 5, 7);
    EXPECT_TRUE(opened);
    w->EnvirWord &= ~0x800;
    DoubleClick(w, kBill, 5, 5);
    EXPECT_EQ(w->TheWhereAmIStringValue, QStringLiteral("M"));
}

// The width of a column dragged in the caption rows of the build-up sheet goes into the
// quotation's column definitions, clamped; dragged to nothing, the column is hidden.
TEST_F(SheetMouseTest, AWidthDraggedOnTheBuildUpSheetIsStoredClamped) {
    Poste* w = OpenBlocks(2, 3);
    ASSERT_NE(w, nullptr);
    const int desc = Col(w, Description);
    sheet::Workbook& book = Sheet(w);
    ui::SheetControl& grid = Grid(w, kBuildUp);
    grid.View().SetLeftColumn(std::max(1, desc - 1));
    // In the column headings, which lie within the caption rows where the columns are resized.
    constexpr int kCaption = 150;
    const auto edgeOf = [&](int col) {
        const QRect head = grid.View().RangeToTwips(1, col, 1, col);
        return PixelOf(w, kBuildUp, head.right() + 1, kCaption);
    };
    const auto drag = [&](int col, int toTwips) {
        const QPoint from = edgeOf(col);
        MoveTo(w, kBuildUp, from);
        ASSERT_FALSE(book.Protection().Protected());
        PressAt(w, kBuildUp, from);
        const QRect head = grid.View().RangeToTwips(1, col, 1, col);
        const QPoint to = PixelOf(w, kBuildUp, head.left() + toTwips, kCaption);
        DragTo(w, kBuildUp, to);
        ReleaseAt(w, kBuildUp, to);
    };
    QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
    // A width whose right edge shows in the window.
    book.Layout().SetColWidthTwips(desc, desc, 3000);
    drag(desc, 100);
    EXPECT_EQ(slot.MinuteColumns[Description].width, 200);
    EXPECT_FALSE(book.Layout().ColHidden(desc));
    const int unit = Col(w, Unit);
    ASSERT_GT(unit, 0);
    grid.View().SetLeftColumn(std::max(1, unit - 1));
    drag(unit, -300);
    EXPECT_TRUE(book.Layout().ColHidden(unit));
    // Back among the lines, the protection is on again.
    MoveTo(w, kBuildUp, CellCentre(w, kBuildUp, RowOf(w, 1, 1), desc));
    EXPECT_TRUE(book.Protection().Protected());
}

// A selection dragged from the lines of one task onto another's collapses to the cell released on.
TEST_F(SheetMouseTest, ADragOfLinesIntoAnotherTaskCollapses) {
    Poste* w = OpenBlocks(2, 3);
    ASSERT_NE(w, nullptr);
    const int desc = Col(w, Description);
    sheet::Workbook& book = Sheet(w);
    const QPoint from = CellCentre(w, kBuildUp, RowOf(w, 1, 2), desc);
    const QPoint to = CellCentre(w, kBuildUp, RowOf(w, 2, 1), desc);
    PressAt(w, kBuildUp, from);
    DragTo(w, kBuildUp, to);
    ReleaseAt(w, kBuildUp, to);
    EXPECT_EQ(book.Selections().Selection(),
              (std::vector<sheet::Range>{sheet::Range::Cell(RowOf(w, 2, 1), desc)}));
    EXPECT_EQ(w->MouseDownRow, 0);
    EXPECT_TRUE(w->MouseDownTaskKey.isEmpty());
    // Within one task's lines the selection stays the lines the selection made of it.
    PressAt(w, kBuildUp, CellCentre(w, kBuildUp, RowOf(w, 2, 1), desc));
    DragTo(w, kBuildUp, CellCentre(w, kBuildUp, RowOf(w, 2, 2), desc));
    ReleaseAt(w, kBuildUp, CellCentre(w, kBuildUp, RowOf(w, 2, 2), desc));
    EXPECT_TRUE(book.Selections().Selection().front().IsWholeRows());
    EXPECT_EQ(w->MouseDownRow, RowOf(w, 2, 2));
    EXPECT_EQ(w->MouseDownTaskKey, Key(2));
}

// The first click into the bill after the load, made while another window is active, lands on the
// cell clicked and activates the main window: what is typed next goes there.
TEST_F(SheetMouseTest, TheFirstClickIntoTheBillActivatesTheWindowAndKeepsItsCell) {
    Poste* w = OpenRealistic();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->TheWhereAmIStringValue, QStringLiteral("A"));
    sheet::Workbook& bill = *w->State().BillBook;
    const QString rootDesignation = bill.TextSRC(1, 3, 2);
    QWidget other;
    other.resize(200, 100);
    other.show();
    QApplication::setActiveWindow(&other);
    QApplication::processEvents();
    ASSERT_FALSE(main_->isActiveWindow());
    const QPoint at = CellCentre(w, kBill, 5, 3);
    QTest::mousePress(View(w, kBill), Qt::LeftButton, {}, at);
    // The press activates the main window, as the window manager does with a click.
    QApplication::setActiveWindow(main_);
    QApplication::processEvents();
    QTest::mouseRelease(View(w, kBill), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_EQ(bill.Row(), 5);
    EXPECT_EQ(bill.Col(), 3);
    testsupport::Keyboard::Keys(QStringLiteral("m3"));
    testsupport::Keyboard::Key(Qt::Key_Return);
    EXPECT_EQ(bill.TextSRC(1, 5, 3), QStringLiteral("m3"));
    EXPECT_EQ(bill.TextSRC(1, 3, 2), rootDesignation);
    other.hide();
}

} // namespace
