// The bill's format and display commands on a real quotation window, driven through the main
// window's dispatcher: the gates, the designation column and its memos, the format bar, the
// setting cells, the panes, and the sharing and scenario columns of the task sheet.
#include "tests/quotewin/bill/BillFixture.h"

#include "mainwin/ForMainOnly_Launchers.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/ui/clipboard/Clipboard.h"
#include "platform/ui/sheetcontrol/dialogs/FormatCellsDialog.h"
#include "platform/ui/sheetcontrol/dialogs/ColorButton.h"
#include "platform/ui/sheetcontrol/dialogs/FormatPages.h"
#include "printing/Simulations.h"
#include "quotefile/forms/Sharing.h"
#include "quotewin/bill/BillFormatCommands.h"
#include "quotewin/bill/BillShareSimColumns.h"

#include <QComboBox>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>

namespace {

using testsupport::kBill;
using testsupport::kEdition;
using testsupport::kTaskSheet;
using ui::TestScript;
using Gate = BillFormatCommands::Gate;

const QString kR1 = QStringLiteral("Cette fonction n'est pas applicable à la zone sélectionnée !");
const QString kR2 = QStringLiteral("La protection des cellules de cette zone n'est pas accessible à l'utilisateur !\r\r"
                                   "Seule la zone libre se trouvant à partir de la colonne AA et la zone de "
                                   "commentaires peuvent être affectées par cette fonction.");

// ---- The gates, by selection and zone answer.
TEST(BillFormatGates, EveryRangeMustLieWhereTheGateAllowsIt) {
    using R = sheet::Range;
    struct Case {
        const char* what;
        std::vector<R> selection;
        int zone;
        bool g1, g2, g3;
    } cases[] = {
        {"free columns", {R{5, 27, 9, 30}}, 0, true, true, true},
        {"reaching into the computed columns from AB (active cell in AB)", {R{5, 28, 5, 3}}, 0, false, false, false},
        {"the designation column", {R{5, 2, 14, 2}}, 0, false, false, true},
        {"B and C", {R{5, 2, 5, 3}}, 0, false, false, false},
        {"a computed column", {R{5, 5, 9, 5}}, 0, false, false, false},
        {"the comment zone", {R{40, 1, 41, 9}}, 1, true, true, true},
        {"across the grand total", {R{30, 1, 31, 9}}, 2, false, true, false},
        {"two free ranges", {R{3, 27, 3, 27}, R{8, 30, 9, 31}}, 0, true, true, true},
        {"a free range and a computed one", {R{3, 27, 3, 27}, R{8, 4, 9, 4}}, 0, false, false, false},
        {"nothing selected", {}, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BillFormatCommands::GatePasses(Gate::G1, c.selection, c.zone), c.g1);
        EXPECT_EQ(BillFormatCommands::GatePasses(Gate::G2, c.selection, c.zone), c.g2);
        EXPECT_EQ(BillFormatCommands::GatePasses(Gate::G3, c.selection, c.zone), c.g3);
    }
    // Each gated command with its gate and refusal.
    QStringList table;
    for (const auto& c : BillFormatCommands::GatedCommands())
        table << QStringLiteral("%1:%2:%3").arg(QString::fromLatin1(c.name)).arg(int(c.gate)).arg(int(c.refusal));
    EXPECT_EQ(table, (QStringList{"FontMnu_Click:2:0", "AlignMnu_Click:2:0", "BorderMnu_Click:0:0",
                                  "FillMnu_Click:1:0", "FmnNumberMnu_Click:0:0", "ProtectMnu_Click:0:1"}));
}

class BillFormatTest : public testsupport::BillFixture {
protected:
    void SetUp() override {
        BillFixture::SetUp();
        w_->MenuStrip(QStringLiteral("B"));
        TestScript::ClearLog();
    }
    sheet::Workbook& Bill() { return Book(kBill); }
    void Dispatch(const char* id) { main_->SSToolBarsMDIZX_ToolClick(Tool(QString::fromUtf8(id))); }
    // A selection as the user makes it; the active cell is given.
    void Select(int row1, int col1, int row2, int col2, int activeRow, int activeCol) {
        Bill().SetSheet(kEdition);
        Bill().Selections().SetSelection(row1, col1, row2, col2, kEdition);
        Bill().SetActiveCell(activeRow, activeCol, kEdition);
    }
    int HeadingOf(int taskRow) { return int(Bill().NumberSRC(kTaskSheet, taskRow, 13)); }
    QString KeyOf(int taskRow) { return Bill().TextSRC(kTaskSheet, taskRow, 10).trimmed(); }
    QString MemoOf(int taskRow) { return TaskField(KeyOf(taskRow), QStringLiteral("WPRDataMemo")).toString(); }
    bool BoldAt(int row, int col) { return Bill().Formats().FontSRC(kEdition, row, col).bold; }
    static QStringList Forms() { return testsupport::FormsShown(); }
    // The bill filled again from the task records, as every rebuild does.
    void Rebuild() { w_->Bill().ReindexCurrentFile(-1); }
};

// The refusals leave the sheet as it was; the fill passes where the others refuse.
TEST_F(BillFormatTest, EachGatedCommandRefusesOutsideItsZoneAndChangesNothing) {
    // C5:AB5 with its active cell in AB: the selection reaches computed cells, so it is refused.
    Select(5, 3, 5, 28, 5, 28);
    const std::vector<std::pair<const char*, QString>> refused = {
        {"ID_Bordure", kR1}, {"ID_Formatnombre", kR1}, {"ID_Protectiondescellules...", kR2},
        {"ID_Remplissage", kR1}, {"ID_Police", kR1}, {"ID_Alignement", kR1}};
    const sheet::CellFormat before = Bill().Formats().FormatSRC(kEdition, 5, 5);
    for (const auto& [tool, message] : refused) {
        SCOPED_TRACE(tool);
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        Dispatch(tool);
        EXPECT_EQ(TestScript::MessageTexts(), QStringList{message});
        EXPECT_EQ(Forms(), QStringList{});
    }
    ASSERT_EQ(TestScript::Messages().size(), 1u);
    EXPECT_EQ(Bill().Formats().FormatSRC(kEdition, 5, 5), before);
    // R2 carries its title.
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    Dispatch("ID_Protectiondescellules...");
    ASSERT_EQ(TestScript::Messages().size(), 1u);
    EXPECT_EQ(TestScript::Messages().front().title, QStringLiteral("Zone protègée"));

    // In the free columns each opens its dialog, the protection back on after it.
    Select(5, 27, 6, 29, 5, 27);
    const std::vector<std::pair<const char*, const char*>> shown = {
        {"ID_Bordure", "BorderDialog"}, {"ID_Remplissage", "PatternDialog"},
        {"ID_Formatnombre", "NumberFormatDialog"}, {"ID_Protectiondescellules...", "ProtectionDialog"}};
    for (const auto& [tool, form] : shown) {
        SCOPED_TRACE(tool);
        TestScript::ClearLog();
        TestScript::AnswerForm(QString::fromUtf8(form), [](QWidget& d) { d.close(); });
        Dispatch(tool);
        EXPECT_EQ(Forms(), QStringList{QString::fromUtf8(form)});
        EXPECT_EQ(TestScript::MessageTexts(), QStringList{});
        EXPECT_TRUE(Bill().Protection().Protected(kEdition));
    }
    // The border dialog's choice lands on the free cells.
    TestScript::AnswerFormAs<ui::FormatCellsDialog>([](ui::FormatCellsDialog& d) {
        d.Border->Outline->setCurrentIndex(3);
        d.OkButton->click();
    });
    Dispatch("ID_Bordure");
    EXPECT_EQ(Bill().Formats().BorderSRC(kEdition, 5, 27, sheet::kTop).style, 2);
}

// Pasting a name in the task and bill views is refused: the names are the environment's, and no
// dialog opens.
TEST_F(BillFormatTest, ThePasteNameCommandIsRefusedInTheTaskAndBillViews) {
    for (const char* view : {"A", "B"}) {
        SCOPED_TRACE(view);
        w_->MenuStrip(QString::fromLatin1(view));
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        Dispatch("ID_Collerunnom...");
        EXPECT_EQ(TestScript::MessageTexts(), QStringList{kR1});
        EXPECT_EQ(Forms(), QStringList{});
    }
}

// Bold over B from the last description row of one task to the heading of the next: both blocks'
// unlocked cells change, every other attribute of each cell kept, and exactly those two memos
// are written again, so the look comes back after a rebuild.
TEST_F(BillFormatTest, BoldOnTheDesignationsCrossingTwoBlocksRewritesExactlyTheirMemos) {
    const int first = HeadingOf(5), second = HeadingOf(6);
    ASSERT_GT(second, first + 2);
    const QString chapterMemo = MemoOf(4), thirdMemo = MemoOf(7);
    const QString firstMemo = MemoOf(5), secondMemo = MemoOf(6);
    // One cell given its own size and colour, which the bold must keep.
    Bill().Formats().FormatRange(kEdition, sheet::Range{first + 2, 2, first + 2, 2}, [&](sheet::CellFormat& f) {
        f.font.size20 = 240;
        f.font.color = Bill().Formats().MakeColor(0xFF);
    });
    Select(first + 1, 2, second, 2, first + 1, 2);
    Tool(QStringLiteral("ID_Bold")).SetState(1);
    Dispatch("ID_Bold");
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{});
    for (int row = first + 1; row <= second; ++row) {
        SCOPED_TRACE(row);
        if (!Bill().Formats().LockedSRC(kEdition, row, 2)) {
            EXPECT_TRUE(BoldAt(row, 2));
        }
    }
    EXPECT_FALSE(BoldAt(first, 2)) << "above the selection";
    EXPECT_EQ(Bill().Formats().FontSRC(kEdition, first + 2, 2).size20, 240);
    EXPECT_EQ(Bill().Formats().Resolve(Bill().Formats().FontSRC(kEdition, first + 2, 2).color), 0xFF);
    EXPECT_NE(MemoOf(5), firstMemo);
    EXPECT_NE(MemoOf(6), secondMemo);
    EXPECT_EQ(MemoOf(4), chapterMemo);
    EXPECT_EQ(MemoOf(7), thirdMemo);
    EXPECT_FALSE(w_->State().RunningRecall);
    EXPECT_TRUE(ToolEventsEnabled);
    // The selection is where the user left it.
    EXPECT_EQ(Bill().Selections().Selection(kEdition).front(), (sheet::Range{first + 1, 2, second, 2}));

    Rebuild();
    const int h5 = HeadingOf(5), h6 = HeadingOf(6);
    EXPECT_TRUE(BoldAt(h5 + 1, 2));
    EXPECT_TRUE(BoldAt(h5 + 2, 2));
    EXPECT_TRUE(BoldAt(h6, 2));
    EXPECT_FALSE(BoldAt(h5, 2));
}

// Where the bold goes: straight onto free cells, nowhere in a computed column; an edit in
// progress stops it at once.
TEST_F(BillFormatTest, TheBoldToolTakesTheDirectPathOnlyWhereTheSelectionIsFree) {
    const int h = HeadingOf(5);
    const QString memo = MemoOf(5);
    Select(h, 29, h + 1, 29, h, 29);
    Tool(QStringLiteral("ID_Bold")).SetState(1);
    Dispatch("ID_Bold");
    EXPECT_TRUE(BoldAt(h, 29));
    EXPECT_TRUE(BoldAt(h + 1, 29));
    EXPECT_EQ(MemoOf(5), memo);
    Tool(QStringLiteral("ID_Bold")).SetState(0);
    Dispatch("ID_Bold");
    EXPECT_FALSE(BoldAt(h, 29));

    // Column E: nothing, and no message.
    Select(h, 5, h + 1, 5, h, 5);
    const bool was = BoldAt(h, 5);
    Tool(QStringLiteral("ID_Bold")).SetState(was ? 0 : 1);
    Dispatch("ID_Bold");
    EXPECT_EQ(BoldAt(h, 5), was);
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{});

    // Italic and underline follow their own tools.
    Select(h, 30, h, 30, h, 30);
    Tool(QStringLiteral("ID_Italic")).SetState(1);
    Dispatch("ID_Italic");
    Tool(QStringLiteral("ID_Underline")).SetState(1);
    Dispatch("ID_Underline");
    EXPECT_TRUE(Bill().Formats().FontSRC(kEdition, h, 30).italic);
    EXPECT_TRUE(Bill().Formats().FontSRC(kEdition, h, 30).underline);
    EXPECT_FALSE(Bill().Formats().FontSRC(kEdition, h, 30).bold);
}

// The alignment tools and the number formats, in the free columns and on the designations.
TEST_F(BillFormatTest, AlignmentAndNumberFormatToolsActWhereTheyMay) {
    const int h = HeadingOf(5);
    struct Align {
        const char* tool;
        int horizontal;
    } aligns[] = {{"ID_AlignLeft", 2}, {"ID_AlignRight", 4}, {"ID_Center", 3}, {"ID_Fusionneretcentrer", 7}};
    for (const Align& a : aligns) {
        SCOPED_TRACE(a.tool);
        Select(h, 27, h, 28, h, 27);
        Dispatch(a.tool);
        EXPECT_EQ(Bill().Formats().FormatSRC(kEdition, h, 28).alignment.horizontal, a.horizontal);
        EXPECT_EQ(Tool(QString::fromUtf8(a.tool)).State(), 1);
    }
    // On the designations, through the memo.
    const QString memo = MemoOf(5);
    Select(h + 1, 2, h + 2, 2, h + 1, 2);
    Dispatch("ID_Center");
    EXPECT_EQ(Bill().Formats().FormatSRC(kEdition, h + 1, 2).alignment.horizontal, 3);
    EXPECT_NE(MemoOf(5), memo);
    Rebuild();
    EXPECT_EQ(Bill().Formats().FormatSRC(kEdition, HeadingOf(5) + 2, 2).alignment.horizontal, 3);

    struct Number {
        const char* tool;
        QString code;
    } numbers[] = {{"ID_Currency", sheet::CurrencyFormatCode()},
                   {"ID_Percent", sheet::PercentFormatCode()},
                   {"ID_Virgule", sheet::CommaFormatCode()},
                   {"ID_Date", sheet::DateFormatCode()}};
    for (const Number& n : numbers) {
        SCOPED_TRACE(n.tool);
        Select(h, 27, h, 27, h, 27);
        Dispatch(n.tool);
        EXPECT_EQ(Bill().Formats().NumberFormatSRC(kEdition, h, 27), n.code);
        EXPECT_TRUE(Bill().Protection().Protected(kEdition));
    }
    // Outside the free area: R1 and no change.
    Select(h, 5, h, 5, h, 5);
    const QString code = Bill().Formats().NumberFormatSRC(kEdition, h, 5);
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    Dispatch("ID_Currency");
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{kR1});
    EXPECT_EQ(Bill().Formats().NumberFormatSRC(kEdition, h, 5), code);
}

// The font dialog on the designations: it shows the first unlocked cell, its choice goes to every
// unlocked designation; confirmed without a change it writes nothing.
TEST_F(BillFormatTest, TheFontDialogOnTheDesignationsSpreadsItsChoiceOrNothing) {
    const int h = HeadingOf(5);
    const QString memo = MemoOf(5);
    Select(h + 1, 2, h + 2, 2, h + 1, 2);
    TestScript::AnswerFormAs<ui::FormatCellsDialog>([](ui::FormatCellsDialog& d) { d.OkButton->click(); });
    Dispatch("ID_Police");
    EXPECT_EQ(Forms(), QStringList{QStringLiteral("FontDialog")});
    EXPECT_EQ(MemoOf(5), memo);
    EXPECT_EQ(Bill().Selections().Selection(kEdition).front(), (sheet::Range{h + 1, 2, h + 2, 2}));

    TestScript::AnswerFormAs<ui::FormatCellsDialog>([](ui::FormatCellsDialog& d) {
        d.Font->Italic->setChecked(true);
        d.Font->Size->setValue(14);
        d.OkButton->click();
    });
    Dispatch("ID_Police");
    for (int row : {h + 1, h + 2}) {
        EXPECT_TRUE(Bill().Formats().FontSRC(kEdition, row, 2).italic);
        EXPECT_EQ(Bill().Formats().FontSRC(kEdition, row, 2).size20, 280);
    }
    EXPECT_NE(MemoOf(5), memo);
    EXPECT_TRUE(Bill().Protection().Protected(kEdition));
    EXPECT_FALSE(w_->State().RunningRecall);

    // The alignment dialog forces word wrap on the designations.
    Bill().Formats().FormatRange(kEdition, sheet::Range{h + 1, 2, h + 2, 2}, [](sheet::CellFormat& f) { f.alignment.wrap = false; });
    Select(h + 1, 2, h + 2, 2, h + 1, 2);
    TestScript::AnswerFormAs<ui::FormatCellsDialog>([](ui::FormatCellsDialog& d) {
        d.Alignment->Horizontal->setCurrentIndex(3);
        d.Alignment->Wrap->setChecked(false);
        d.OkButton->click();
    });
    Dispatch("ID_Alignement");
    EXPECT_TRUE(Bill().Formats().FormatSRC(kEdition, h + 2, 2).alignment.wrap);
    EXPECT_EQ(Bill().Formats().FormatSRC(kEdition, h + 2, 2).alignment.horizontal,
              Bill().Formats().FormatSRC(kEdition, h + 1, 2).alignment.horizontal);

    // A designation block all locked: no dialog.
    Bill().Formats().FormatRange(kEdition, sheet::Range{h + 1, 2, h + 2, 2}, [](sheet::CellFormat& f) { f.locked = true; });
    Select(h + 1, 2, h + 2, 2, h + 1, 2);
    TestScript::ClearLog();
    Dispatch("ID_Police");
    EXPECT_EQ(Forms(), QStringList{});
}

// The font boxes and the whole column: every change kind, the size kept for 0 to 3; locked cells
// never change; the windows locked for a long selection come back unlocked.
TEST_F(BillFormatTest, EveryChangeKindOfTheFontReachesTheUnlockedDesignations) {
    const int h = HeadingOf(5);
    BillFormatCommands& format = w_->Bill().FormatCommands();
    const auto cell = [&] { return Bill().Formats().FontSRC(kEdition, h + 1, 2); };
    Bill().Formats().FormatRange(kEdition, sheet::Range{h + 1, 2, h + 1, 2}, [](sheet::CellFormat& f) { f.font.size20 = 230; });
    struct Case {
        int kind;
        std::function<bool(const sheet::Font&)> holds;
    } cases[] = {
        {0, [](const sheet::Font& f) { return f.bold && f.size20 == 240; }},
        {1, [](const sheet::Font& f) { return f.italic && f.size20 == 240; }},
        {2, [](const sheet::Font& f) { return f.underline; }},
        {3, [](const sheet::Font& f) { return f.name == QStringLiteral("Courier New"); }},
        {4, [](const sheet::Font& f) { return f.size20 == 360; }},
        {5, [](const sheet::Font& f) { return f.name == QStringLiteral("Times") && f.size20 == 200 && !f.bold && f.strikeout; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Select(h + 1, 2, h + 1, 2, h + 1, 2);
        format.AssignFonts(c.kind == 5 ? QStringLiteral("Times") : QStringLiteral("Courier New"), c.kind == 5 ? 10 : 18,
                           true, true, true, c.kind == 5, 0, false, false, c.kind);
        if (c.kind == 5)
            format.AssignFonts(QStringLiteral("Times"), 10, false, false, false, true, 0, false, false, 5);
        EXPECT_TRUE(c.holds(cell()));
    }
    // The whole column B: rows 3 to the last used row, locked cells untouched, windows unlocked.
    const int locked = h;
    Bill().Formats().FormatRange(kEdition, sheet::Range{locked, 2, locked, 2}, [](sheet::CellFormat& f) { f.locked = true; });
    const sheet::Font lockedBefore = Bill().Formats().FontSRC(kEdition, locked, 2);
    Select(1, 2, sheet::kMaxRows, 2, 1, 2);
    format.AssignFonts(QStringLiteral("Arial"), 9, false, false, false, false, 0, false, false, 4);
    EXPECT_EQ(Bill().Selections().Selection(kEdition).front().row1, 3);
    EXPECT_EQ(Bill().Formats().FontSRC(kEdition, locked, 2), lockedBefore);
    EXPECT_EQ(Bill().Formats().FontSRC(kEdition, h + 1, 2).size20, 180);
    EXPECT_FALSE(WindowsLocked);
    EXPECT_TRUE(main_->isEnabled());
    // A lock the call did not take stays.
    WindowsLocked = true;
    Select(1, 2, sheet::kMaxRows, 2, 1, 2);
    format.AssignFonts(QStringLiteral("Arial"), 10, false, false, false, false, 0, false, false, 4);
    EXPECT_TRUE(WindowsLocked);
    WindowsLocked = false;
}

// The colours: text and fill on cells (no fill becoming solid).
TEST_F(BillFormatTest, TheColoursGoToTheSelectedCellsAndObjects) {
    BillFormatCommands& format = w_->Bill().FormatCommands();
    Select(4, 27, 5, 28, 4, 27);
    format.CurrentTextColorIndex = 3;
    format.lblTextColor_Click();
    EXPECT_EQ(Bill().Formats().Resolve(Bill().Formats().FontSRC(kEdition, 5, 28).color), Bill().Formats().PaletteEntry(3));
    format.CurrentFillColorIndex = 4;
    format.lblFillColor_Click();
    EXPECT_EQ(Bill().Formats().PatternSRC(kEdition, 5, 28).pattern, 1);
    EXPECT_EQ(Bill().Formats().Resolve(Bill().Formats().PatternSRC(kEdition, 5, 28).foreground), Bill().Formats().PaletteEntry(4));
    EXPECT_TRUE(Bill().RepaintOn());

    sheet::DrawingObject line;
    line.type = sheet::ObjectType::Line;
    sheet::DrawingObject oval;
    oval.type = sheet::ObjectType::Oval;
    oval.fillPattern = 3;
    const int lineId = Bill().Objects().AddObject(line, kEdition);
    const int ovalId = Bill().Objects().AddObject(oval, kEdition);
    Bill().Objects().SelectObject(lineId, false, kEdition);
    Bill().Objects().SelectObject(ovalId, true, kEdition);
    format.lblFillColor_Click();
    EXPECT_EQ(Bill().Objects().Object(lineId, kEdition).lineColor, Bill().Formats().PaletteEntry(4));
    EXPECT_EQ(Bill().Objects().Object(ovalId, kEdition).fillColor, Bill().Formats().PaletteEntry(4));
    EXPECT_EQ(Bill().Objects().Object(ovalId, kEdition).fillPattern, 3);
}

// ---- Display.

TEST_F(BillFormatTest, TheSettingCellsTravelWithTheQuotation) {
    Dispatch("ID_Ajustementmanuel");
    EXPECT_EQ(Bill().NumberSRC(kEdition, 1, 20), -1);
    EXPECT_TRUE(w_->Bill().SetRowManual);
    const int h = HeadingOf(5);
    Bill().Layout().SetRowHeight(h + 1, h + 1, 1500, kEdition);
    Dispatch("ID_Ajustementautomatique");
    EXPECT_EQ(Bill().NumberSRC(kEdition, 1, 20), 0);
    EXPECT_FALSE(w_->Bill().SetRowManual);
    EXPECT_NE(Bill().Layout().RowHeight(h + 1, kEdition), 1500);

    // Grid lines hidden on the bill, shown on the task sheet.
    Tool(QStringLiteral("ID_Afficherlagrille")).SetState(0);
    Dispatch("ID_Afficherlagrille");
    EXPECT_EQ(Bill().NumberSRC(kEdition, 1, 23), 0);
    EXPECT_FALSE(Bill().Display().View(kEdition).gridLines);
    w_->MenuStrip(QStringLiteral("A"));
    Tool(QStringLiteral("ID_Afficherlagrille")).SetState(1);
    Dispatch("ID_Afficherlagrille");
    EXPECT_EQ(Bill().NumberSRC(kEdition, 1, 24), -1);
    w_->MenuStrip(QStringLiteral("B"));
    EXPECT_FALSE(Bill().Display().View(kEdition).gridLines);
}

// The bill's panes: frozen with the cursor moved under the headings, freed with the print titles
// and the top row; the tool shown is the one that applies.
TEST_F(BillFormatTest, FreezingAndFreeingTheBillHeadings) {
    Bill().Display().SetFrozenPanes(0, 0, kEdition);
    Select(1, 2, 1, 2, 1, 2);
    Dispatch("ID_Figerlesvolets");
    EXPECT_EQ(Bill().Display().View(kEdition).frozenRows, 2);
    EXPECT_EQ(Bill().Row(kEdition), 3);
    EXPECT_TRUE(Tool(QStringLiteral("ID_Libérerlesvolets")).Visible());
    EXPECT_FALSE(Tool(QStringLiteral("ID_Figerlesvolets")).Visible());
    Dispatch("ID_Libérerlesvolets");
    EXPECT_EQ(Bill().Display().View(kEdition).frozenRows, 0);
    EXPECT_EQ(Bill().Print().Page(kEdition).printTitles, QStringLiteral("$A$1:$IV$2"));
    EXPECT_TRUE(Tool(QStringLiteral("ID_Figerlesvolets")).Visible());
    EXPECT_FALSE(w_->State().RunningRecall);

    // The column-width dialog leaves the working columns hidden.
    Select(3, 10, 3, 12, 3, 10);
    TestScript::AnswerForm(QStringLiteral("ColumnWidthDialog"), [](QWidget& d) { d.close(); });
    Dispatch("ID_Largeurdecolonne");
    EXPECT_TRUE(Bill().Layout().ColHidden(11, kEdition));
    EXPECT_TRUE(Bill().Protection().Protected(kEdition));

    // The zoom.
    w_->Bill().Display().SetViewScale(150);
    EXPECT_EQ(Grid(kBill).Display().ViewScale(), 150);
}

// The row style dialogs start from the style in force, and the task rows end in black.
TEST_F(BillFormatTest, TheRowStyleDialogsStartFromTheStyleInForce) {
    Bill().Formats().FormatRange(kEdition, sheet::Range{1, 19, 1, 19}, [](sheet::CellFormat& f) { f.fill.pattern = 0; });
    w_->NTp.Size = 11;
    TestScript::AnswerFormAs<ui::FormatCellsDialog>([](ui::FormatCellsDialog& d) {
        EXPECT_EQ(d.Font->Size->value(), 11);
        d.Font->Color->SetValue(255);
        d.OkButton->click();
    });
    Dispatch("ID_Policesdespostessimples");
    EXPECT_EQ(Bill().Formats().PatternSRC(kEdition, 1, 19).pattern, 5);
    EXPECT_EQ(w_->NTp.CrColor, 0);
    EXPECT_FALSE(w_->State().RunningRecall);
}

// ---- The sharing and scenario columns of the task sheet.
TEST_F(BillFormatTest, TheSharingAndScenarioColumnsFollowTheFlags) {
    w_->MenuStrip(QStringLiteral("A"));
    ui::Clipboard::SetText(QStringLiteral("le presse-papiers de l'utilisateur"));
    struct Case {
        bool share, simulation;
        int used;
        bool owner, scenarios;
    } cases[] = {{true, false, 41, true, false},
                 {false, true, 46, false, true},
                 {true, true, 46, true, true},
                 {false, false, 9, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.used);
        w_->TheShareColsAreShown = c.share;
        w_->TheSimColsAreShown = c.simulation;
        Bill().SetActiveCell(5, 60, kTaskSheet);
        ForMainOnly::ShowShareAndSimColumns();
        EXPECT_EQ(Bill().MaxCol(kTaskSheet), c.used);
        EXPECT_EQ(Bill().Col(kTaskSheet), c.used);
        if (c.used == 9)
            continue;
        EXPECT_EQ(!Bill().Layout().ColHidden(41, kTaskSheet), c.owner);
        for (int col = 42; col <= 46; ++col)
            EXPECT_EQ(!Bill().Layout().ColHidden(col, kTaskSheet), c.scenarios);
        EXPECT_TRUE(Bill().Layout().ColHidden(20, kTaskSheet));
    }
    EXPECT_EQ(ui::Clipboard::Text(), QStringLiteral("le presse-papiers de l'utilisateur"));
    EXPECT_EQ(Bill().Layout().ColWidthTwips(41, kTaskSheet), 5500);
    EXPECT_EQ(Bill().Layout().ColWidthTwips(44, kTaskSheet), Bill().Layout().ColWidthTwips(4, kTaskSheet));
    EXPECT_EQ(Bill().TextSRC(kTaskSheet, 1, 41), QStringLiteral("Noms des utilisateurs"));
    EXPECT_EQ(Bill().TextSRC(kTaskSheet, 2, 41), QStringLiteral("pour le partage des tâches"));
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(Bill().TextSRC(kTaskSheet, 2, 41 + n), QStringLiteral("simulée #%1").arg(n));
    EXPECT_EQ(Bill().TextSRC(kTaskSheet, 1, 43), Bill().TextSRC(kTaskSheet, 1, 4));
    EXPECT_EQ(Bill().Formats().BorderSRC(kTaskSheet, 5, 41, sheet::kLeft).style, 1);
    EXPECT_EQ(Bill().Formats().FormatSRC(kTaskSheet, 5, 41).alignment.horizontal, 3);
    // Locked on parents (rows 3, 4, 8) and below the tasks; open on the leaves.
    EXPECT_TRUE(Bill().Formats().LockedSRC(kTaskSheet, 3, 41));
    EXPECT_TRUE(Bill().Formats().LockedSRC(kTaskSheet, 4, 41));
    EXPECT_FALSE(Bill().Formats().LockedSRC(kTaskSheet, 5, 41));
    EXPECT_TRUE(Bill().Formats().LockedSRC(kTaskSheet, 8, 41));
    EXPECT_FALSE(Bill().Formats().LockedSRC(kTaskSheet, 11, 42));
    EXPECT_TRUE(Bill().Formats().LockedSRC(kTaskSheet, 1, 41));
    EXPECT_TRUE(Bill().Protection().Protected(kTaskSheet));

    // A reindex lays the sheet out again for the flags.
    w_->ReindexCurrentFile(true);
    EXPECT_EQ(Bill().MaxCol(kTaskSheet), 9);
}

// The scenario launcher shows its dialog and gives the focus back.
TEST_F(BillFormatTest, TheScenarioLauncherShowsItsDialogAndGivesTheFocusBack) {
    w_->MenuStrip(QStringLiteral("A"));
    int shown = 0;
    ui::TestScript::AnswerFormAs<Simulations>([&](Simulations& d) {
        ++shown;
        d.reject();
    });
    Dispatch("ID_Simulation");
    EXPECT_EQ(shown, 1);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(w_->isAncestorOf(QApplication::focusWidget()));
}

} // namespace
