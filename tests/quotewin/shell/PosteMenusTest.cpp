#include "tests/quotewin/shell/QuotationWindowFixture.h"

#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/options/OptionForm.h"

#include <QDialog>
#include <QPushButton>
#include <QTabWidget>

namespace {

using testsupport::MessageShown;
using testsupport::NoMessageShown;

// The window's own menus and the format bar, on a quotation of two chapters of three tasks opened
// in its window, with the main window's tools.
class PosteMenusTest : public testsupport::QuotationWindowFixture {
protected:
    void Content(testsupport::QuotationContent& content) override {
        for (testsupport::QuotationTask& task : content.tasks)
            if (task.index == firstTask_)
                task.dataIsWrong = firstTaskWrong_;
    }

    // The calls the window made since the mark, oldest first.
    QStringList JournalSince(size_t mark) const {
        QStringList calls;
        const std::vector<QString>& journal = w_->CommandJournal();
        for (size_t i = mark; i < journal.size(); ++i)
            calls << journal[i];
        return calls;
    }
    static void CloseWithCancel(QWidget& form) { static_cast<QDialog&>(form).reject(); }

    // The format bar as the user reads it.
    struct FormatBar {
        QString font, size;
        int bold, italic, underline, left, center, right, merged;
        bool operator==(const FormatBar&) const = default;
    };
    FormatBar Bar() {
        return {Tool(QStringLiteral("ID_Font")).Text(),
                Tool(QStringLiteral("ID_Size")).Text(),
                Tool(QStringLiteral("ID_Bold")).State(),
                Tool(QStringLiteral("ID_Italic")).State(),
                Tool(QStringLiteral("ID_Underline")).State(),
                Tool(QStringLiteral("ID_AlignLeft")).State(),
                Tool(QStringLiteral("ID_Center")).State(),
                Tool(QStringLiteral("ID_AlignRight")).State(),
                Tool(QStringLiteral("ID_Fusionneretcentrer")).State()};
    }
    static sheet::Font Font(const char* name, int size20, bool bold, bool italic, bool underline) {
        sheet::Font font;
        font.name = QString::fromLatin1(name);
        font.size20 = int16_t(size20);
        font.bold = bold;
        font.italic = italic;
        font.underline = underline;
        return font;
    }
    // Cell (row, col) of the active sheet with that font and alignment, made the active cell.
    static void FormatCell(sheet::Workbook& book, int row, int col, const sheet::Font& font, int horizontal) {
        book.Formats().FormatRange(book.Sheet(), sheet::Range::Cell(row, col), [&](sheet::CellFormat& f) {
            f.font = font;
            f.alignment.horizontal = int8_t(horizontal);
        });
        book.SetActiveCell(row, col);
    }

    const QString firstTask_ = testsupport::RealisticTaskIndex(1, 0);
    bool firstTaskWrong_ = false;
};

// The view commands of the edit menu switch the window; each item ends with the focus on the view.
TEST_F(PosteMenusTest, EditMenuViewItemsSwitchTheView) {
    const std::pair<int, const char*> steps[] = {{1, "B"}, {2, "M"}, {3, "E"}, {0, "A"}, {0, "A"}};
    for (const auto& [item, view] : steps) {
        const size_t mark = w_->CommandJournal().size();
        w_->Menus().PopUpEditItem_Click(item);
        EXPECT_EQ(w_->TheWhereAmIStringValue, QString::fromLatin1(view)) << item;
        ASSERT_FALSE(JournalSince(mark).isEmpty()) << item;
        EXPECT_EQ(JournalSince(mark).last(), QStringLiteral("GiveFocusTOActiveControl()")) << item;
    }
    EXPECT_TRUE(NoMessageShown());
}

// The bill's commands of the edit menu, and its dialogs, which leave the bill's protection as it
// was; the separators and the hidden undo item do nothing but give the focus back.
TEST_F(PosteMenusTest, EditMenuBillItemsRunTheirCommands) {
    w_->MenuStrip(QStringLiteral("B"));
    struct Case {
        int item;
        const char* call;
        const char* form;
    };
    const Case cases[] = {
        {7, "CutMnu_Click()", nullptr},
        {8, "CopyMnu_Click()", nullptr},
        {9, "PasteMnu_Click()", nullptr},
        {10, "DeleteMnu_Click()", nullptr},
        {12, "InsertMnu_Click()", nullptr},
        {13, "KillMnu_Click()", nullptr},
        {15, "FontMnu_Click()", ""},
        {16, "AlignMnu_Click()", ""},
        {17, "ColumnWidth()", "ColumnWidthDialog"},
        {18, "RowHeightMnu_Click()", "RowHeightDialog"},
        {4, nullptr, nullptr},
        {5, nullptr, nullptr},
        {11, nullptr, nullptr},
        {14, nullptr, nullptr},
    };
    sheet::Workbook& bill = *w_->State().BillBook;
    const bool protectedBefore = bill.Protection().Protected();
    for (const Case& c : cases) {
        if (c.form && *c.form)
            ui::TestScript::AnswerForm(QString::fromLatin1(c.form), CloseWithCancel);
        else if (c.form)
            ui::TestScript::AnswerForm(CloseWithCancel);
        // The total's row, where the menu opens, takes no row inserted before it nor deleted.
        if (c.item == 12 || c.item == 13)
            ui::TestScript::Answer(ui::vbOK);
        const size_t mark = w_->CommandJournal().size();
        w_->Menus().PopUpEditItem_Click(c.item);
        QStringList expected;
        if (c.call)
            expected << QString::fromLatin1(c.call);
        // The dialogs mark the quotation modified and ask for the environment's refresh.
        if (c.form)
            expected << QStringLiteral("SetNeedEnvirRefresh(true)");
        expected << QStringLiteral("GiveFocusTOActiveControl()");
        QStringList calls = JournalSince(mark);
        // The dialogs give the focus back themselves before the menu does.
        calls.removeDuplicates();
        EXPECT_EQ(calls, expected) << c.item;
        EXPECT_EQ(bill.Protection().Protected(), protectedBefore) << c.item;
        testsupport::CheckScript();
    }
}

// The font and alignment tools of the bill reach the edit menu's dialogs through the dispatcher.
TEST_F(PosteMenusTest, FontAndAlignmentToolsOfTheBillOpenTheEditMenuDialogs) {
    w_->MenuStrip(QStringLiteral("B"));
    const std::pair<const char*, const char*> tools[] = {{"ID_Police", "FontMnu_Click()"},
                                                         {"ID_Alignement", "AlignMnu_Click()"}};
    for (const auto& [id, call] : tools) {
        ui::TestScript::AnswerForm(CloseWithCancel);
        const size_t mark = w_->CommandJournal().size();
        Click(QString::fromUtf8(id));
        EXPECT_TRUE(JournalSince(mark).contains(QString::fromLatin1(call))) << id;
        testsupport::CheckScript();
    }
}

class PosteMenusWrongFirstTask : public PosteMenusTest {
protected:
    PosteMenusWrongFirstTask() { firstTaskWrong_ = true; }
};

const QString RecalcFirst = QStringLiteral(
    "Lancez un recalcul des prix de vente avant de créer une base de groupe spécifique à un devis.");

// A group base is refused while the selling prices are out of date, whether the quotation says so
// or its first task does: the error alone, the pointer back, the task cursor's index kept.
void ExpectRefused(Poste& w) {
    ASSERT_TRUE(MessageShown(RecalcFirst));
    const ui::DialogRecord* message = ui::TestScript::FindMessage(RecalcFirst);
    EXPECT_EQ(message->buttons, ui::vbOKOnly);
    EXPECT_EQ(message->icon, ui::vbCritical);
    EXPECT_EQ(message->titleKind(), ui::TitleKind::Empty);
    EXPECT_EQ(ui::TestScript::Log().size(), 1u) << testsupport::ScriptLog();
    EXPECT_FALSE(ui::IsBusyCursor());
    EXPECT_EQ(w.State().WPRCloneRecordset->Index(), QStringLiteral("MasterIndex"));
}

TEST_F(PosteMenusTest, GroupBaseIsRefusedWhileSellingPricesAreOutOfDate) {
    w_->MenuStrip(QStringLiteral("B"));
    w_->State().WPRCloneRecordset->SetIndex(QStringLiteral("MasterIndex"));
    w_->GlobalPVIsWrong = true;
    ui::TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Construireunebasemarché"));
    ExpectRefused(*w_);
}

TEST_F(PosteMenusWrongFirstTask, GroupBaseIsRefusedWhileTheFirstTaskIsWrong) {
    w_->State().WPRCloneRecordset->SetIndex(QStringLiteral("MasterIndex"));
    w_->GlobalPVIsWrong = false;
    ui::TestScript::Answer(ui::vbOK);
    w_->Menus().MnuToolsItem_Click(4);
    ExpectRefused(*w_);
}

// The options command ends the in-cell edit of the view's sheet and keeps every window disabled
// while its dialog is up, opened on the page of the tool; afterwards the windows take input again.
TEST_F(PosteMenusTest, OptionsEndTheCellEditAndKeepTheWindowsLockedWhileShown) {
    w_->MenuStrip(QStringLiteral("B"));
    sheet::Workbook& bill = *w_->State().BillBook;
    bill.Protection().SetProtected(false);
    // The designation of a task's row, which an edit started without a key may change.
    bill.SetActiveCell(7, 2);
    ui::SheetControl& grid = Grid(0);
    grid.Editing().StartCellEdit();
    ASSERT_TRUE(grid.Editing().EditInProgress());
    grid.Editing().SetEditText(QStringLiteral("typed"));
    bool shown = false;
    ui::TestScript::AnswerFormAs<OptionForm>([&](OptionForm& form) {
        shown = true;
        EXPECT_FALSE(grid.Editing().EditInProgress());
        EXPECT_TRUE(WindowsLocked);
        EXPECT_FALSE(w_->isEnabled());
        EXPECT_FALSE(main_->SSToolBarsMDIZX->Tools(QStringLiteral("ID_OPTRound")).Enabled() &&
                     ToolEventsEnabled);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Options"));
        EXPECT_EQ(form.SSTab1->tabText(form.SSTab1->currentIndex()), QStringLiteral("&Arrondis"));
        form.Command2->click();
    });
    Click(QStringLiteral("ID_OPTRound"));
    EXPECT_TRUE(shown);
    EXPECT_NE(bill.EntrySRC(2, 12, 3), QStringLiteral("typed"));
    EXPECT_FALSE(WindowsLocked);
    EXPECT_TRUE(w_->isEnabled());
    EXPECT_TRUE(ToolEventsEnabled);
    EXPECT_TRUE(NoMessageShown());
}

// Every options tool opens the dialog on its own page, in each view that has a sheet; the
// reorganisation view has no options.
TEST_F(PosteMenusTest, OptionsToolsOpenTheDialogOnTheirPage) {
    struct Case {
        const char* view;
        const char* tool;
        const char* page;
    };
    const Case cases[] = {
        {"A", "ID_OPTCalcs", "&Calculs"},        {"B", "ID_OPTColors", "C&ouleurs"},
        {"E", "ID_OPTSafety", "Sé&curité"},      {"N", "ID_OPTTree", "Ar&borescence"},
        {"M", "ID_OPTData", "&Données"},         {"B", "ID_OPTUpgrade", "&Mises à jour"},
        {"A", "ID_OPTDirectory", "Répertoires"}, {"E", "ID_OPTEnv", "En&vironnement"},
        {"B", "ID_OPTMethod", "Met&hode"},       {"T", "ID_OPTCalcs", nullptr},
    };
    for (const Case& c : cases) {
        w_->MenuStrip(QString::fromLatin1(c.view));
        QString shown;
        if (c.page)
            ui::TestScript::AnswerFormAs<OptionForm>([&](OptionForm& form) {
                shown = form.SSTab1->tabText(form.SSTab1->currentIndex());
                form.Command2->click();
            });
        Click(QString::fromUtf8(c.tool));
        EXPECT_EQ(shown, c.page ? QString::fromUtf8(c.page) : QString()) << c.view << " " << c.tool;
        EXPECT_FALSE(WindowsLocked) << c.view;
        testsupport::CheckScript();
    }
}

// In views B and E the format bar shows the font, size, style and alignment of the active cell;
// every update leaves the tool events open again.
TEST_F(PosteMenusTest, FormatBarFollowsTheActiveCellOfTheBillAndOfTheEnvironment) {
    struct Case {
        const char* font;
        int size20;
        bool bold, italic, underline;
        int horizontal;
        FormatBar expected;
    };
    const Case cases[] = {
        {"Arial", 200, true, false, false, 2, {"Arial", "10", 1, 0, 0, 1, 0, 0, 0}},
        {"Times New Roman", 170, false, true, true, 3, {"Times New Roman", "8.5", 0, 1, 1, 0, 1, 0, 0}},
        {"Courier New", 240, true, true, false, 4, {"Courier New", "12", 1, 1, 0, 0, 0, 1, 0}},
        {"Arial", 160, false, false, true, 7, {"Arial", "8", 0, 0, 1, 0, 0, 0, 1}},
        // General and fill release the four alignment buttons.
        {"Arial", 200, false, false, false, 1, {"Arial", "10", 0, 0, 0, 0, 0, 0, 0}},
        {"Arial", 200, false, false, false, 5, {"Arial", "10", 0, 0, 0, 0, 0, 0, 0}},
    };
    w_->EnvironFocusedOnce = true;
    for (const char* view : {"B", "E"}) {
        w_->MenuStrip(QString::fromLatin1(view));
        const bool bill = *view == 'B';
        sheet::Workbook& book = bill ? *w_->State().BillBook : *w_->State().EnvironBook;
        int row = 20;
        for (const Case& c : cases) {
            FormatCell(book, ++row, 3, Font(c.font, c.size20, c.bold, c.italic, c.underline), c.horizontal);
            // A click on the sheet: the control's own event.
            emit Grid(bill ? 0 : 1).Click(bill ? 0 : 1);
            EXPECT_EQ(Bar(), c.expected) << view << " " << c.font << " " << c.horizontal;
            EXPECT_TRUE(ToolEventsEnabled);
        }
    }
}

// Outside B and E no cell gives the format: a blank font of 31 spaces, size 0, every button up;
// a click on the task sheet in A leaves the bar as it was.
TEST_F(PosteMenusTest, FormatBarOutsideTheBillAndEnvironmentIsBlank) {
    w_->MenuStrip(QStringLiteral("B"));
    sheet::Workbook& bill = *w_->State().BillBook;
    FormatCell(bill, 21, 3, Font("Arial", 200, true, true, true), 3);
    w_->Bill().FormatCommands().ShowNames();
    const FormatBar pressed{"Arial", "10", 1, 1, 1, 0, 1, 0, 0};
    ASSERT_EQ(Bar(), pressed);

    w_->MenuStrip(QStringLiteral("A"));
    emit Grid(0).Click(0);
    EXPECT_EQ(Bar(), pressed);

    const FormatBar blank{QString(31, u' '), "0", 0, 0, 0, 0, 0, 0, 0};
    for (const char* view : {"A", "T", "M", "N"}) {
        // Entering B lands on the selected task's row: the formatted cell is made active again.
        w_->MenuStrip(QStringLiteral("B"));
        bill.SetActiveCell(21, 3);
        w_->Bill().FormatCommands().ShowNames();
        ASSERT_EQ(Bar(), pressed) << view;
        w_->MenuStrip(QString::fromLatin1(view));
        w_->Bill().FormatCommands().UpdateCBOFontAndSize();
        w_->Bill().FormatCommands().UpdateFace();
        w_->Bill().FormatCommands().UpdateAlignButtons();
        EXPECT_EQ(Bar(), blank) << view;
    }
}

// While the pricing mode changes in E the format bar is left to the change, and before the
// environment's first focus a click changes nothing.
TEST_F(PosteMenusTest, EnvironmentFormatBarWaitsForTheModeChangeAndTheFirstFocus) {
    w_->MenuStrip(QStringLiteral("E"));
    sheet::Workbook& book = *w_->State().EnvironBook;
    FormatCell(book, 30, 3, Font("Arial", 200, true, false, false), 4);
    const FormatBar before = Bar();
    ASSERT_FALSE(w_->EnvironFocusedOnce);
    emit Grid(1).Click(1);
    EXPECT_EQ(Bar(), before);

    // The first focus of the sheet: from then on the bar follows.
    emit Grid(1).GotFocus(1);
    EXPECT_TRUE(w_->EnvironFocusedOnce);
    EXPECT_EQ(Bar(), (FormatBar{"Arial", "10", 1, 0, 0, 0, 0, 1, 0}));

    FormatCell(book, 31, 3, Font("Arial", 240, false, true, false), 3);
    w_->ModeChangeRunning = true;
    ToolEventsEnabled = false;
    emit Grid(1).Click(1);
    EXPECT_EQ(Bar(), (FormatBar{"Arial", "10", 1, 0, 0, 0, 0, 1, 0}));
    EXPECT_FALSE(ToolEventsEnabled);
    ToolEventsEnabled = true;

    w_->ModeChangeRunning = false;
    emit Grid(1).Click(1);
    EXPECT_EQ(Bar(), (FormatBar{"Arial", "12", 0, 1, 0, 0, 1, 0, 0}));
}

// The troubleshooting switch of the splitter: asked only when it shows the technical columns,
// No changes nothing, and a second double click hides them again on both sheets without asking.
TEST_F(PosteMenusTest, TroubleshootingSwitchShowsAndHidesTheTechnicalColumns) {
    w_->MenuStrip(QStringLiteral("M"));
    sheet::Workbook& bill = *w_->State().BillBook;
    // The normal state: the technical columns hidden on both sheets, the task sheet ending before
    // them.
    std::array<int, 3> last{};
    for (int s : {1, 2}) {
        last[size_t(s)] = std::max(bill.MaxCol(s), bill.LastDataColumn(s));
        ASSERT_GT(last[size_t(s)], 10) << s;
        bill.Layout().SetColHidden(10, last[size_t(s)], true, s);
    }
    bill.Display().SetHeadingsShown(false, false, 1);
    const int active = bill.Sheet();
    const auto columns = [&](int s, bool hidden) {
        for (int c = 10; c <= last[size_t(s)]; ++c)
            if (bill.Layout().ColHidden(c, s) != hidden || (!hidden && c > bill.MaxCol(s)))
                return false;
        return true;
    };
    const auto columnsShown = [&](int s) { return columns(s, false); };
    const auto columnsHidden = [&](int s) { return columns(s, true); };
    const QString question = QStringLiteral("Activer les outils de dépannage ?");

    ui::TestScript::Answer(ui::vbNo);
    w_->Bill().FormatCommands().Frame3_DblClick();
    ASSERT_TRUE(MessageShown(question));
    const ui::DialogRecord* asked = ui::TestScript::FindMessage(question);
    EXPECT_EQ(asked->buttons, ui::vbYesNo);
    EXPECT_EQ(asked->icon, 0);
    EXPECT_EQ(asked->title, QStringLiteral("Dépannage"));
    EXPECT_TRUE(columnsHidden(1) && columnsHidden(2));
    EXPECT_FALSE(bill.Display().View(1).rowHeadings);

    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbYes);
    w_->Bill().FormatCommands().Frame3_DblClick();
    EXPECT_TRUE(MessageShown(question));
    EXPECT_TRUE(columnsShown(1) && columnsShown(2));
    EXPECT_TRUE(bill.Display().View(1).rowHeadings);
    EXPECT_TRUE(bill.Display().View(1).colHeadings);
    EXPECT_EQ(bill.Sheet(), active);
    EXPECT_TRUE(w_->F1Book1(0)->isVisibleTo(w_));

    ui::TestScript::ClearLog();
    w_->Bill().FormatCommands().Frame3_DblClick();
    EXPECT_TRUE(NoMessageShown());
    EXPECT_TRUE(columnsHidden(1) && columnsHidden(2));
    EXPECT_FALSE(bill.Display().View(1).rowHeadings);
}

// The help menus pass their item on: 3 the about box, others nothing; the screen menu nothing.
TEST_F(PosteMenusTest, HelpMenusPassTheirItemToTheProgramsHelp) {
    bool about = false;
    ui::TestScript::AnswerForm(QStringLiteral("CopyRight"), [&](QWidget& form) {
        about = true;
        form.close();
    });
    w_->Menus().MMnuHelpItem_Click(3);
    EXPECT_TRUE(about);
    w_->Menus().MnuHelpItem_Click(2);
    w_->Menus().MnuScreenItem_Click(1);
    EXPECT_EQ(ui::TestScript::Log().size(), 1u) << testsupport::ScriptLog();
}

} // namespace
