#include "tests/quotewin/buildup/BuildUpFixture.h"
#include "tests/quotewin/editing/EditingFixture.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/basic/Error.h"
#include "platform/basic/Regional.h"
#include "platform/basic/Strings.h"
#include "platform/db/DbError.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/BillTemplate.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QScrollBar>
#include <QTest>
#include <functional>

namespace {

using namespace BuildUpFields;
using testsupport::Keyboard;

const QString kNotALine = QStringLiteral("Cette fontion n'est pas applicable à la sélection !\r\rPlacez le curseur sur "
                                         "une ligne de 'minute' valide et non pas sur une entête de minute.");

// The cursor of the build-up sheet in the real window: the line under it, the task whose block it
// enters, the two bars beside the sheet, bookmarks and the header panel. Task 1 has lines 1 and
// 2, task 2 line 1, task 3 line 1.
class BuildUpCursorTest : public testsupport::BuildUpFixture {
protected:
    void SetUp() override {
        BuildUpFixture::SetUp();
        Keyboard::Show(*main_);
    }
    Poste* Opened(const std::vector<testsupport::QuotationTask>& extra = {}) {
        testsupport::QuotationContent content;
        content.tasks = Tasks(3);
        content.tasks.insert(content.tasks.end(), extra.begin(), extra.end());
        content.lines = {Line(1, 0), Line(1, 1, QStringLiteral("Brique"), 10, 1), Line(1, 2, QStringLiteral("Mortier"), 5, 2),
                         Line(2, 0), Line(2, 1, QStringLiteral("Dalle"), 7, 3),   Line(3, 0),
                         Line(3, 1, QStringLiteral("Enduit"), 4, 1)};
        Poste* w = OpenLines(content);
        if (w)
            ShowSheet(w, 1);
        return w;
    }
    static ui::SheetControl& Grid(Poste* w) { return *qobject_cast<ui::SheetControl*>(w->F1Book1(2)); }
    // The cursor put on a row as a click puts it: the selection-change road of the window.
    static void Click(Poste* w, int row, int col = 0) {
        Keyboard::Focus(Grid(w), row, col > 0 ? col : Col(w, Description));
        w->F1Book1_SelChange(2);
        ui::DoEvents();
    }
};

// Commands refuse rows that hold no line; the total row stands for the line above it; a line the
// sheet shows but the table has lost asks for a reindex.
TEST_F(BuildUpCursorTest, TheLineUnderTheCursor) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    PosteBuildUp& b = w->BuildUp();
    const int first = RowOf(w, 1, 1);
    for (int row : {first - 3, first - 2, first - 1}) {
        Sheet(w).SetActiveCell(row, Col(w, Description));
        ui::TestScript::ClearLog();
        ui::TestScript::Answers({ui::vbOK, ui::vbOK});
        EXPECT_FALSE(b.Cursor().SetTheMinuteRecordset()) << row;
        EXPECT_TRUE(b.Cursor().OnLineZero()) << row;
        EXPECT_EQ(ui::TestScript::MessageTexts(), (QStringList{kNotALine, kNotALine})) << row;
    }
    Sheet(w).SetActiveCell(RowOf(w, 1, 2), Col(w, Description));
    EXPECT_TRUE(b.Cursor().SetTheMinuteRecordset());
    EXPECT_EQ(b.MRecordset->Fields(LineNumber).asInt(), 2);
    EXPECT_FALSE(b.Cursor().OnLineZeroNoMessage());

    // The total row of the block: the line above it.
    Click(w, RowOf(w, 1, 2) + 1);
    EXPECT_EQ(b.MRecordset->Fields(LineNumber).asInt(), 2);
    EXPECT_EQ(TextOf(b.MRecordset->Fields(TaskIndex)), Key(1));

    // The line deleted behind the sheet, the cursor then clicked onto it.
    const auto lost = [&](int line) {
        w->State().MinuteObjectDatabase->Execute(
            QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"), {Key(1), line});
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        Click(w, first);
        EXPECT_EQ(ui::TestScript::MessageTexts(),
                  QStringList{QStringLiteral("Impossible de positionner le curseur dans la base !\r\rEssayez de "
                                             "réindexer le devis SVP.")})
            << line;
    };
    lost(1);
    EXPECT_EQ(b.MRecordset->Fields(LineNumber).asInt(), 2);
    // The line it came back to deleted as well: it is not put back on a line that is gone.
    lost(2);
    int32_t error = 0;
    try {
        b.MRecordset->Fields(LineNumber).asInt();
    } catch (const basic::Error& e) {
        error = e.Number();
    }
    EXPECT_EQ(error, db::err::NoCurrentRecord);
}

// The cursor moved into the next task's block opens that task; the bill's cursor follows it.
TEST_F(BuildUpCursorTest, MovingIntoTheNextBlockOpensItsTask) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->State().TaskCurrentlyOpen, Key(1));
    Click(w, RowOf(w, 2, 1));
    EXPECT_EQ(w->State().TaskCurrentlyOpen, Key(2));
    EXPECT_EQ(Stored(w, 2, 0, QStringLiteral("Familly")).toString(), QStringLiteral("-"));
    EXPECT_EQ(Stored(w, 1, 0, QStringLiteral("Familly")).toString(), QStringLiteral("+"));
    const sheet::Workbook& bill = *w->State().BillBook;
    const int sheet = bill.Sheet();
    const int billRow = bill.Row(sheet);
    const int keyRow = sheet == BillCells::TaskSheet ? billRow : 0;
    if (keyRow > 0)
        EXPECT_EQ(bill.TextSRC(BillCells::TaskSheet, keyRow, BillCells::kKey), Key(2));
    else
        EXPECT_GT(billRow, 0);
    // The cursor stays where it was put.
    EXPECT_EQ(Sheet(w).Row(), RowOf(w, 2, 1));

    Click(w, RowOf(w, 3, 1));
    EXPECT_EQ(w->State().TaskCurrentlyOpen, Key(3));
    EXPECT_EQ(Stored(w, 2, 0, QStringLiteral("Familly")).toString(), QStringLiteral("+"));

    // A task waiting to open: a plain arrow released waits for the timer, another key opens it
    // at once; the font tools follow either way.
    PosteBuildUp& b = w->BuildUp();
    b.Cursor().PendingTaskOpen = Key(3);
    w->Timer1->SetEnabled(false);
    const auto keyUp = [&](int key) { w->F1Book1_KeyUp(2, key, 0); };
    keyUp(40);
    EXPECT_TRUE(w->MTimer2->Enabled());
    EXPECT_TRUE(w->Timer1->Enabled());
    EXPECT_EQ(b.Cursor().PendingTaskOpen, Key(3));
    keyUp(39);
    EXPECT_FALSE(w->MTimer2->Enabled());
    EXPECT_TRUE(b.Cursor().PendingTaskOpen.isEmpty());
    EXPECT_EQ(w->State().TaskCurrentlyOpen, Key(3));
    // Nothing waits: the key opens nothing.
    keyUp(40);
    EXPECT_FALSE(w->MTimer2->Enabled());
}

// The bill's cursor follows the task opened from the sheet on whichever of its two sheets the bill
// shows: the task's own row, or the last row of its block on the edition sheet.
TEST_F(BuildUpCursorTest, TheBillFollowsOnEitherOfItsSheets) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    sheet::Workbook& bill = *w->State().BillBook;
    const auto taskRow = [&](int task) {
        for (int r = BillCells::kFirstRow; r <= bill.LastUsedRow(BillCells::TaskSheet); ++r)
            if (basic::Trim(bill.TextSRC(BillCells::TaskSheet, r, BillCells::kKey)) == Key(task))
                return r;
        return 0;
    };
    bill.SetSheet(BillTemplate::TaskSheet);
    Click(w, RowOf(w, 2, 1));
    ASSERT_EQ(w->State().TaskCurrentlyOpen, Key(2));
    ASSERT_GT(taskRow(2), 0);
    EXPECT_EQ(bill.Row(BillTemplate::TaskSheet), taskRow(2));

    bill.SetSheet(BillTemplate::EditionSheet);
    Click(w, RowOf(w, 3, 1));
    ASSERT_EQ(w->State().TaskCurrentlyOpen, Key(3));
    const int lastRow = int(bill.NumberSRC(BillCells::TaskSheet, taskRow(3), BillCells::kLastRow));
    ASSERT_GE(lastRow, 1);
    EXPECT_EQ(bill.Row(BillTemplate::EditionSheet), lastRow);
}

// The owner label of the header follows the task the cursor enters: "Tous" without an owner, red
// for the user of the shared copy, black for anyone else.
TEST_F(BuildUpCursorTest, TheOwnerLabelFollowsTheTask) {
    // The total and the chapter come first, then tasks 1 to 3.
    std::vector<testsupport::QuotationTask> tasks = Tasks(3);
    tasks[3].owner = QStringLiteral("DUPONT");
    tasks[4].owner = QStringLiteral("MARTIN  ");
    testsupport::QuotationContent content;
    content.tasks = tasks;
    content.lines = {Line(1, 0), Line(1, 1, QStringLiteral("Brique"), 10, 1),
                     Line(2, 0), Line(2, 1, QStringLiteral("Dalle"), 7, 3),
                     Line(3, 0), Line(3, 1, QStringLiteral("Enduit"), 4, 1)};
    Poste* w = OpenLines(content);
    ASSERT_NE(w, nullptr);
    ShowSheet(w, 1);
    w->SetTheGlobalSharingUSER(QStringLiteral("DUPONT"));
    ui::Label* owner = w->TheUserLabel;
    ASSERT_NE(owner, nullptr);
    Click(w, RowOf(w, 1, 1));
    EXPECT_EQ(owner->text(), QStringLiteral("Tous"));
    EXPECT_EQ(owner->palette().color(QPalette::WindowText), QColor(Qt::black));
    Click(w, RowOf(w, 2, 1));
    ASSERT_EQ(w->State().TaskCurrentlyOpen, Key(2));
    EXPECT_EQ(owner->text(), QStringLiteral("DUPONT"));
    EXPECT_EQ(owner->palette().color(QPalette::WindowText), QColor(Qt::red));
    Click(w, RowOf(w, 3, 1));
    EXPECT_EQ(owner->text(), QStringLiteral("MARTIN"));
    EXPECT_EQ(owner->palette().color(QPalette::WindowText), QColor(Qt::black));
}

// The line bar runs over the cursor's block, from its separator row to its total row, and moves
// the cursor; the page bar pages and rests at 50; the block's rows are selected whole.
TEST_F(BuildUpCursorTest, TheTwoBarsAndTheBlocksSelection) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    PosteBuildUp& b = w->BuildUp();
    const int first = RowOf(w, 1, 1), last = RowOf(w, 1, 2);
    struct Case {
        const char* name;
        int row;
        int minimum, maximum;
    };
    // Rows of task 1's block: separator 1, bill rows 2 and 3, lines, total; task 2 follows.
    const int total = last + 1;
    const Case cases[] = {
        {"a line row", first, 1, total},
        {"the total row", total, 1, total},
        {"the next separator", total + 1, total + 1, RowOf(w, 2, 1) + 1},
        {"the first row", 1, 1, total},
    };
    for (const Case& c : cases) {
        Sheet(w).SetActiveCell(c.row, Col(w, Description));
        b.Cursor().SetMinuteScrollRange();
        EXPECT_EQ(w->VScroll1->minimum(), b.Cursor().ScrollMinimum) << c.name;
        EXPECT_EQ(w->VScroll1->maximum(), b.Cursor().ScrollMaximum) << c.name;
        EXPECT_EQ(w->VScroll1->value(), c.row) << c.name;
        EXPECT_EQ(b.Cursor().ScrollMinimum, c.minimum) << c.name;
        EXPECT_EQ(b.Cursor().ScrollMaximum, c.maximum) << c.name;
    }
    // The bar moves the cursor.
    Sheet(w).SetActiveCell(first, Col(w, Description));
    b.Cursor().SetMinuteScrollRange();
    w->VScroll1->setValue(last);
    EXPECT_EQ(Sheet(w).Row(), last);

    // The page bar: down, then a value of 50 that pages nothing.
    Sheet(w).SetActiveCell(1, Col(w, Description));
    w->VScroll2->setValue(60);
    EXPECT_EQ(w->VScroll2->value(), 50);
    const int paged = Sheet(w).Row();
    EXPECT_GT(paged, 1);
    w->VScroll2->setValue(50);
    EXPECT_EQ(Sheet(w).Row(), paged);
    w->VScroll2->setValue(40);
    EXPECT_LT(Sheet(w).Row(), paged);
    EXPECT_EQ(w->VScroll2->value(), 50);

    // The whole rows of the block.
    Sheet(w).SetActiveCell(first, Col(w, Description));
    b.Cursor().SelectAllMinute();
    const sheet::Range sel = Sheet(w).Selections().Selection().front();
    EXPECT_EQ(sel.row1, first);
    EXPECT_EQ(sel.row2, last);
    EXPECT_EQ(sel.col1, 1);
    EXPECT_EQ(sel.col2, 256);
    EXPECT_EQ(Sheet(w).Row(), first);
}

// A bookmark jumps to its line, opening its task; a lost one is said and removed from the list.
TEST_F(BuildUpCursorTest, BookmarksJumpToTheirLine) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    PosteBuildUp& b = w->BuildUp();
    w->State().MinuteObjectDatabase->Execute(
        QStringLiteral("UPDATE Minute SET FreeUSERNumField60 = 3.5 WHERE TaskIndex = ? AND LineNumber = 1"), {Key(3)});
    w->WriteSignetsDeCetteForme(0, QStringLiteral("3,5|Enduit du fond"));
    w->WriteSignetsDeCetteForme(1, QStringLiteral("9|Perdu"));
    w->WriteSignetsDeCetteForme(2, QStringLiteral("sans barre"));
    b.Cursor().TheBMKToReach = 0;
    ui::TestScript::ClearLog();
    b.Cursor().Timer12_Timer();
    EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty());
    EXPECT_EQ(Sheet(w).Row(), RowOf(w, 3, 1));
    EXPECT_EQ(w->State().TaskCurrentlyOpen, Key(3));

    for (int16_t lost : {int16_t(1), int16_t(1), int16_t(30)}) {
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        b.Cursor().TheBMKToReach = lost;
        b.Cursor().Timer12_Timer();
        EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{
                                  {QStringLiteral("Le signet spécifié n'existe plus dans le devis. La ligne a "
                                                  "probablement été supprimée."),
                                   QStringLiteral("Signet introuvable")}}))
            << lost;
    }
    // The lost one went and the list closed up; the one without "|" went the second time.
    EXPECT_EQ(w->ReadSignetsDeCetteForme(0), QStringLiteral("3,5|Enduit du fond"));
    EXPECT_TRUE(w->ReadSignetsDeCetteForme(1).isEmpty());
    // The main window's list shows the label of the one left, in proper case.
    ui::ToolRegistry* tools = Poste::MainTools();
    ASSERT_NE(tools, nullptr);
    const ui::Tool& box = tools->Tools(QStringLiteral("ID_Bookmark"));
    EXPECT_EQ(box.List(), QStringList{QStringLiteral("Enduit Du Fond")});
    EXPECT_EQ(box.ListIndex(), 0);
    EXPECT_TRUE(box.Enabled());
}

// The header panel: the totals or "Recalcul requis !", the line's fields, the font tools after a
// move, and the layout's twip rules.
TEST_F(BuildUpCursorTest, TheHeaderPanelFollowsTheSheet) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    PosteBuildUp& b = w->BuildUp();
    b.PxTotalFo = 1234567.5;
    b.NbHrsTotal = 3;
    b.PxTotalMo = 90;
    b.PRtotal = 1234657.5;
    b.MinuteInErrorCalc = false;
    w->State().MinuteObjectDatabase->Execute(
        QStringLiteral("UPDATE Minute SET FreeField = ?, Reference = 'R-1' WHERE TaskIndex = ? AND LineNumber = 2"),
        {QStringLiteral("     X X  "), Key(1)});
    ForMainOnly::ReloadMinuteGrid(*w, RowOf(w, 1, 2), Col(w, Description), false, 0, 0, QString());
    Click(w, RowOf(w, 1, 2));
    b.View().ShowMinuteTotals();
    const QString money = QLatin1Char(' ') + w->MasterMoney;
    EXPECT_EQ(w->ShowTotal[0]->text().trimmed(), QStringLiteral("1 234 567.50") + money);
    EXPECT_EQ(w->ShowTotal[1]->text().trimmed(), QStringLiteral("3.00 HRS"));
    EXPECT_EQ(w->ShowTotal[3]->text().trimmed(), QStringLiteral("1 234 657.50") + money);
    EXPECT_EQ(w->ShowInfo1[4]->text(), QStringLiteral("Mortier"));
    EXPECT_EQ(w->ShowInfo1[7]->text(), QStringLiteral("2"));
    b.MinuteInErrorCalc = true;
    b.View().ShowMinuteTotals();
    for (size_t i = 0; i <= 3; ++i) {
        EXPECT_EQ(w->ShowTotal[i]->text(), QStringLiteral("Recalcul requis !"));
        EXPECT_EQ(w->ShowTotal[i]->palette().color(QPalette::WindowText), QColor(Qt::red));
    }
    // The font tools follow characters 6 and 8 of the line's attributes: bold and underlined.
    b.View().Timer1_Timer();
    ui::ToolRegistry* tools = Poste::MainTools();
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->Tools(QStringLiteral("ID_Italic_Minutes")).State(), 0);
    EXPECT_EQ(tools->Tools(QStringLiteral("ID_Bold_Minutes")).State(), 1);
    EXPECT_EQ(tools->Tools(QStringLiteral("ID_Underline_Minutes")).State(), 0);

    // The layout: the description takes the frame less 4500 twips, at least 500; the narrow fields
    // keep their width on a frame of 8060 twips or less.
    struct Case {
        int width;
        int description;
        std::optional<int> narrow;
    };
    for (const Case& c : {Case{5070, 500, std::nullopt}, Case{8130, 3560, std::nullopt}, Case{12070, 7500, 3950}}) {
        const PosteBuildUpView::MinuteViewLayout l = PosteBuildUpView::LayMinuteView(6000, c.width, 1560, true, false);
        EXPECT_EQ(l.frameWidth, c.width - 70);
        EXPECT_EQ(l.descriptionWidth, c.description) << c.width;
        EXPECT_EQ(l.narrowWidth, c.narrow) << c.width;
        EXPECT_EQ(l.sheetWidth, c.width - 320);
        EXPECT_EQ(l.sheetHeight, 6000 - 420 - 1560 + 80);
        EXPECT_EQ(l.bar1Height, l.sheetHeight - 718);
        EXPECT_TRUE(l.barsShown);
    }
    const PosteBuildUpView::MinuteViewLayout n = PosteBuildUpView::LayMinuteView(6000, 12000, 1560, false, true);
    EXPECT_FALSE(n.barsShown);
    EXPECT_FALSE(n.frameShown);
    EXPECT_EQ(n.sheetWidth, 11900);
    EXPECT_EQ(n.sheetHeight, 6000 - 410);
    EXPECT_EQ(n.checkLeft, 11900 - 190);
}

// The header's totals are the figures formatted under the separators of numbers in force: a
// showing after a change of either, even back to earlier figures or settings, shows them anew.
TEST_F(BuildUpCursorTest, TheHeaderTotalsFollowTheFiguresAndTheSeparatorsOfNumbers) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    PosteBuildUp& b = w->BuildUp();
    b.MinuteInErrorCalc = false;
    basic::RegionalSettings point = basic::Regional();
    point.decimalSeparator = QLatin1Char('.');
    basic::RegionalSettings comma = point;
    comma.decimalSeparator = QLatin1Char(',');
    const struct {
        double supply;
        const basic::RegionalSettings* settings;
        const char* shown;
    } steps[] = {
        {1234567.5, &point, "1 234 567.50"}, {1234567.5, &comma, "1 234 567,50"},
        {1234567.5, &comma, "1 234 567,50"}, {12.25, &comma, "12,25"},
        {1234567.5, &point, "1 234 567.50"}, {-0.0, &point, "0.00"},
        {0.0, &point, "0.00"},
    };
    const QString money = QLatin1Char(' ') + w->MasterMoney;
    for (const auto& step : steps) {
        const basic::ScopedRegional settings(*step.settings);
        b.PxTotalFo = step.supply;
        b.NbHrsTotal = 3;
        b.View().ShowMinuteTotals();
        EXPECT_EQ(w->ShowTotal[0]->text().trimmed(), QLatin1String(step.shown) + money) << step.shown;
        EXPECT_EQ(w->ShowTotal[1]->text().trimmed(),
                  (step.settings == &comma ? QStringLiteral("3,00") : QStringLiteral("3.00")) + QStringLiteral(" HRS"))
            << step.shown;
    }
}

// The labels of the header take the colours the view gives them whatever was done to them since
// it last did: another colour set, their palette replaced, their parent's palette changed.
TEST_F(BuildUpCursorTest, TheHeaderLabelsTakeTheirColoursWhateverChangedThemMeanwhile) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    PosteBuildUp& b = w->BuildUp();
    ui::Label* total = w->ShowTotal[0];
    ui::Label* field = w->ShowInfo1[4];
    ASSERT_TRUE(total && field);
    const auto colourOf = [](const QWidget* l) {
        const QPalette& p = l->palette();
        QColor c = p.color(QPalette::Active, QPalette::WindowText);
        for (QPalette::ColorGroup g : {QPalette::Inactive, QPalette::Disabled})
            if (p.color(g, QPalette::WindowText) != c)
                c = Qt::transparent; // groups apart: no colour the view gives
        return c;
    };
    const std::function<void()> none = [] {};
    const struct {
        const char* change;
        std::function<void()> meanwhile;
        bool wrong;
        bool layout;
        QColor shown;
    } steps[] = {
        {"first showing", none, false, false, Qt::black},
        {"figures to recalculate", none, true, false, Qt::red},
        {"figures right again", none, false, false, Qt::black},
        {"the same again", none, false, false, Qt::black},
        {"another colour set", [&] { total->SetForeColor(Qt::blue); }, false, false, Qt::black},
        {"palette replaced", [&] { total->setPalette(QPalette(Qt::green)); }, false, false, Qt::black},
        {"a layout after a palette replaced", [&] { field->setPalette(QPalette(Qt::green)); }, false, true, Qt::black},
        {"a layout after a colour set", [&] { field->SetForeColor(Qt::blue); }, false, true, Qt::black},
        {"the parent's palette changed", [&] {
             QPalette p = total->parentWidget()->palette();
             p.setColor(QPalette::WindowText, Qt::yellow);
             total->parentWidget()->setPalette(p);
         }, false, true, Qt::black},
        {"to recalculate after a layout", none, true, false, Qt::red},
        {"a layout after the red", none, false, true, Qt::black},
    };
    for (const auto& step : steps) {
        step.meanwhile();
        b.MinuteInErrorCalc = step.wrong;
        if (step.layout)
            b.View().ReEvaluateMinuteSize();
        b.View().ShowMinuteTotals();
        EXPECT_EQ(colourOf(total), step.shown) << step.change;
        if (step.layout) {
            EXPECT_EQ(colourOf(field), QColor(Qt::black)) << step.change;
        }
    }
}

// The right button on the panel's box asks for the debugging display of all lines while kinds are
// shown as columns.
TEST_F(BuildUpCursorTest, TheDebuggingDisplayIsAskedWithTheRightButton) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    PosteBuildUp& b = w->BuildUp();
    w->State().ThereAreRowInColsShown = true;
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbYes);
    b.View().SSCheck1_MouseDown(2);
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{
                              {QStringLiteral("Activer le mode 'Visualisation de toutes les lignes' pour debugging ?"),
                               QStringLiteral("Debug ?")}}));
    EXPECT_TRUE(b.ShowAllLinesDebug);
    b.View().ShowMinuteTotals();
    EXPECT_EQ(w->ShowInfo1[7]->text(), QStringLiteral("DEBUG MODE ACTIVATED"));
    // Without kinds as columns the display ends at the next button.
    w->State().ThereAreRowInColsShown = false;
    b.View().SSCheck1_MouseDown(1);
    EXPECT_FALSE(b.ShowAllLinesDebug);
}

} // namespace

namespace {

// The summary panel of the build-up view: the quantity, supplies, hours, labour and cost of the
// task the cursor is in, whichever way the cursor went there. Task 1 and task 2 have quantities,
// lines and totals of their own.
class BuildUpPanelTest : public testsupport::BuildUpFixture {
protected:
    void SetUp() override {
        BuildUpFixture::SetUp();
        Keyboard::Show(*main_);
    }
    struct Totals {
        double quantity, supplies, hours, labour;
    };
    static constexpr Totals kTask1{3, 15, 3, 126};
    static constexpr Totals kTask2{7, 7, 2.5, 105};
    Poste* Opened() {
        testsupport::QuotationContent content;
        content.tasks = Tasks(2);
        content.tasks[2].quantity = kTask1.quantity;
        content.tasks[3].quantity = kTask2.quantity;
        content.lines = {Line(1, 0), Line(1, 1, QStringLiteral("Brique"), 10, 1),
                         Line(1, 2, QStringLiteral("Mortier"), 5, 2), Line(2, 0),
                         Line(2, 1, QStringLiteral("Dalle"), 7, 2.5)};
        const auto header = [](const Totals& t) {
            return Fields{{QStringLiteral("TotalSupply"), t.supplies},
                          {QStringLiteral("TotalTime"), t.hours},
                          {QStringLiteral("TotalAmountForTime"), t.labour}};
        };
        Poste* w = OpenLines(content, {{1, 0, header(kTask1)}, {2, 0, header(kTask2)}});
        if (w)
            ShowSheet(w, 1);
        return w;
    }
    static ui::SheetControl& Grid(Poste* w) { return *qobject_cast<ui::SheetControl*>(w->F1Book1(2)); }
    // What the panel shows: quantity, supplies, hours, labour, cost.
    static QStringList Panel(Poste* w) {
        QStringList shown;
        for (size_t i : {4, 0, 1, 2, 3})
            shown << w->ShowTotal[i]->text().trimmed();
        return shown;
    }
    // The panel of each task: its quantity, its supplies, hours and labour, and its cost.
    static QStringList Expected(Poste* w, const Totals& t) {
        const QString money = QLatin1Char(' ') + w->MasterMoney;
        if (t.quantity == kTask1.quantity)
            return {"3.00", "15.00" + money, "3.00 HRS", "126.00" + money, "141.00" + money};
        return {"7.00", "7.00" + money, "2.50 HRS", "105.00" + money, "112.00" + money};
    }
    // A click of the left button on a cell of the sheet.
    static void ClickCell(Poste* w, int row, int col) {
        ui::SheetControl& grid = Grid(w);
        // The cells are drawn by the control's own child, the one that takes its focus.
        grid.setFocus(Qt::MouseFocusReason);
        QWidget* cells = QApplication::focusWidget();
        ASSERT_NE(cells, nullptr);
        const QPoint at = cells->mapFrom(&grid, ui::ToPixels(grid.View().CellRectangle(row, col)).center());
        QTest::mouseClick(cells, Qt::LeftButton, {}, at);
        ui::LetTimePass(600);
    }
    static void ClickNode(Poste* w, const QString& key) {
        ui::TreeView& tree = *w->Tree().CatalogTree;
        tree.EnsureVisible(key);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.NodeRect(key).center());
        ui::LetTimePass(600);
    }
};

TEST_F(BuildUpPanelTest, ThePanelShowsTheTotalsOfTheTaskInView) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->State().TaskCurrentlyOpen, Key(1));
    EXPECT_EQ(Panel(w), Expected(w, kTask1));
    struct Road {
        const char* name;
        std::function<void()> go;
        QString task;
        Totals totals;
    };
    const int col = Col(w, Description);
    const std::vector<Road> roads = {
        {"down the keys into the next block",
         [&] {
             Keyboard::Focus(Grid(w), RowOf(w, 1, 2), col);
             for (int row = RowOf(w, 1, 2); row < RowOf(w, 2, 1); ++row)
                 Keyboard::Key(Qt::Key_Down);
             ui::LetTimePass(600);
         },
         Key(2), kTask2},
        {"up the keys back",
         [&] {
             for (int row = RowOf(w, 2, 1); row > RowOf(w, 1, 2); --row)
                 Keyboard::Key(Qt::Key_Up);
             ui::LetTimePass(600);
         },
         Key(1), kTask1},
        {"a click on the next block", [&] { ClickCell(w, RowOf(w, 2, 1), col); }, Key(2), kTask2},
        {"a click back", [&] { ClickCell(w, RowOf(w, 1, 1), col); }, Key(1), kTask1},
        {"the next task in the tree", [&] { ClickNode(w, PosteTree::NodeKey(3)); }, Key(2), kTask2},
        {"the first task in the tree", [&] { ClickNode(w, PosteTree::NodeKey(2)); }, Key(1), kTask1},
        {"the page bar down",
         [&] {
             w->VScroll2->triggerAction(QAbstractSlider::SliderSingleStepAdd);
             ui::LetTimePass(600);
         },
         Key(2), kTask2},
    };
    for (const Road& r : roads) {
        SCOPED_TRACE(r.name);
        r.go();
        EXPECT_EQ(w->State().TaskCurrentlyOpen, r.task);
        EXPECT_EQ(Panel(w), Expected(w, r.totals));
    }
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
}

} // namespace
