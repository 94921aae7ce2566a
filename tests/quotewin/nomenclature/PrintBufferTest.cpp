// The print buffer of the main window filled from the build-up sheet (the block of the task under
// the cursor) and from the nomenclature (all of it), read back from the main window's workbook.
#include "tests/quotewin/nomenclature/NomenclatureFixture.h"

#include "quotewin/layouts/ForMainOnly_PrintBuffer.h"

using namespace testsupport;
using namespace BuildUpFields;

namespace {

class PrintBufferTest : public NomenclatureFixture {
protected:
    static sheet::Workbook& Buffer() { return *Poste::ScratchBook(); }
    // The columns of the view that the buffer keeps, in order: shown, 100 twips wide or more, not
    // the technical ones.
    static std::vector<int> KeptColumns(const sheet::Workbook& view) {
        std::vector<int> kept;
        for (int c = 4; c <= view.MaxCol(1); ++c)
            if (!view.Layout().ColHidden(c, 1) && view.Layout().ColWidthTwips(c, 1) >= 100)
                kept.push_back(c);
        return kept;
    }
    // The buffer holds the headings of the kept columns, then rows s..e of the view, cell by cell,
    // as they show, a hidden row hidden and empty.
    static void ExpectBufferHolds(const sheet::Workbook& view, int s, int e, const std::string& name) {
        const sheet::Workbook& buffer = Buffer();
        const std::vector<int> kept = KeptColumns(view);
        ASSERT_EQ(buffer.LastUsedColumn(1), int(kept.size())) << name;
        for (size_t k = 0; k < kept.size(); ++k) {
            const int c = int(k) + 1;
            EXPECT_EQ(buffer.TextSRC(1, 1, c), view.Display().ColHeadingText(kept[k], 1))
                << name << " column " << c;
            EXPECT_EQ(buffer.Layout().ColWidthTwips(c, 1), view.Layout().ColWidthTwips(kept[k], 1))
                << name << " column " << c;
        }
        for (int r = s; r <= e; ++r) {
            const int to = r - s + 2;
            EXPECT_EQ(buffer.Layout().RowHidden(to, 1), view.Layout().RowHidden(r, 1))
                << name << " row " << r;
            for (size_t k = 0; k < kept.size(); ++k) {
                const QString expected =
                    view.Layout().RowHidden(r, 1) ? QString() : view.TextSRC(1, r, kept[k]);
                EXPECT_EQ(buffer.TextSRC(1, to, int(k) + 1), expected) << name << " row " << r << " column " << kept[k];
            }
        }
        EXPECT_EQ(buffer.LastUsedRow(1), e - s + 2) << name;
    }
};

TEST_F(PrintBufferTest, InTheBuildUpViewTheBlockOfTheTaskUnderTheCursorIsCopied) {
    Poste* w = OpenDerived();
    ASSERT_NE(w, nullptr);
    ShowSheet(w, 1);
    const sheet::Workbook& view = Nom(w);
    // The blocks of the tasks laid on the sheet: each ends on its total row.
    std::vector<std::pair<int, int>> blocks;
    int start = 1;
    for (int r = 1; r <= view.MaxRow(1); ++r)
        if (view.TextSRC(1, r, 2).isEmpty() &&
            view.TextSRC(1, r, Col(w, Description)) == QLatin1String("Total du poste :")) {
            blocks.emplace_back(start, r);
            start = r + 1;
        }
    ASSERT_GE(blocks.size(), 3u);
    for (size_t b = 0; b < blocks.size(); ++b) {
        const auto [s, e] = blocks[b];
        const std::string name = "block " + std::to_string(b);
        // The cursor on a line of the block, as the user leaves it.
        Nom(w).SetActiveCell(b == 0 ? s : e - 1, Col(w, Description));
        bool failed = true;
        ForMainOnly::CopySheetToBuffer(*w, failed);
        ASSERT_FALSE(failed) << name;
        ExpectBufferHolds(view, s, e, name);
        EXPECT_EQ(Buffer().TextSRC(1, e - s + 2, 2), QStringLiteral("Total du poste :")) << name;
    }
    EXPECT_EQ(blocks[0].first, 1);
    EXPECT_EQ(testsupport::ScriptLog(), std::string("  (empty)"));

    // Below the last task's total: refused, the windows enabled and the focus back on the sheet.
    Buffer().SetTextSRC(1, 1, 1, QStringLiteral("avant"));
    ForMainOnly::EnableAllWindows(false);
    Nom(w).SetActiveCell(view.MaxRow(1), Col(w, Description));
    ASSERT_GT(view.MaxRow(1), blocks.back().second);
    w->State().CommandJournal.clear();
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    bool failed = false;
    ForMainOnly::CopySheetToBuffer(*w, failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{
                              {QStringLiteral("La fonction n'est pas applicable à la sélection !"), QString()}}));
    EXPECT_TRUE(testsupport::ScriptLog().find("icon=Exclamation") != std::string::npos) << testsupport::ScriptLog();
    EXPECT_EQ(Buffer().TextSRC(1, 1, 1), QStringLiteral("avant"));
    EXPECT_EQ(w->CommandJournal(), std::vector<QString>{QStringLiteral("GiveFocusTOActiveControl()")});
    ExpectWindowsBack(w);
}

TEST_F(PrintBufferTest, InTheNomenclatureTheWholeSheetIsCopiedWithItsHiddenRowsEmpty) {
    Poste* w = OpenDerived();
    ASSERT_NE(w, nullptr);
    w->NomGroupTheRows = 1;
    ui::TestScript::Answer(ui::vbOK);
    EnterNomenclature(w);
    sheet::Workbook& view = Nom(w);
    // A column hidden and one narrower than 100 twips are not printed; the others keep their
    // order and widths.
    view.Layout().SetColHidden(Col(w, Reference), Col(w, Reference), true, 1);
    view.Layout().SetColWidthTwips(Col(w, Familly), Col(w, Familly), 50, 1);
    view.Layout().SetColWidthTwips(Col(w, Unit), Col(w, Unit), 100, 1);
    view.SetActiveCell(3, Col(w, Description));
    bool failed = true;
    ForMainOnly::CopySheetToBuffer(*w, failed);
    ASSERT_FALSE(failed);
    ExpectBufferHolds(view, 1, view.MaxRow(1), "nomenclature");
    const sheet::Workbook& buffer = Buffer();
    const std::vector<int> kept = KeptColumns(view);
    ASSERT_TRUE(std::find(kept.begin(), kept.end(), Col(w, Unit)) != kept.end());
    ASSERT_TRUE(std::find(kept.begin(), kept.end(), Col(w, Reference)) == kept.end());
    ASSERT_TRUE(std::find(kept.begin(), kept.end(), Col(w, Familly)) == kept.end());
    // The lines of grouping 1 are hidden, empty rows; an article's row keeps its values, not its
    // formulas.
    EXPECT_TRUE(buffer.Layout().RowHidden(2, 1));
    EXPECT_EQ(buffer.TextSRC(1, 3, 2), QStringLiteral("Coude"));
    EXPECT_EQ(buffer.FormulaSRC(1, 3, 2), QString());
    const int cols = int(kept.size()), last = buffer.LastUsedRow(1);
    // The heading row: centred, wrapped, framed thick with thin lines between its cells.
    for (int c = 1; c <= cols; ++c) {
        const sheet::CellFormat& f = buffer.Formats().FormatSRC(1, 1, c);
        EXPECT_EQ(f.alignment.horizontal, 3) << c;
        EXPECT_TRUE(f.alignment.wrap) << c;
        EXPECT_EQ(f.alignment.vertical, 2) << c;
        EXPECT_EQ(int(buffer.Formats().BorderSRC(1, 1, c, sheet::kTop).style), 5) << c;
        EXPECT_EQ(int(buffer.Formats().BorderSRC(1, 1, c, sheet::kBottom).style), 5) << c;
    }
    EXPECT_EQ(int(buffer.Formats().BorderSRC(1, 1, 1, sheet::kLeft).style), 5);
    EXPECT_EQ(int(buffer.Formats().BorderSRC(1, 1, 1, sheet::kRight).style), 1);
    // The rows: framed thick, without fills, in black letters.
    EXPECT_EQ(int(buffer.Formats().BorderSRC(1, last, 1, sheet::kBottom).style), 5);
    EXPECT_EQ(int(buffer.Formats().BorderSRC(1, 5, cols, sheet::kRight).style), 5);
    const int subtotal = 5;
    ASSERT_TRUE(buffer.TextSRC(1, subtotal + 1, 2).startsWith(QStringLiteral("Total fabricant")));
    EXPECT_EQ(buffer.Formats().PatternSRC(1, subtotal + 1, 2).pattern, 0);
    EXPECT_EQ(buffer.Formats().FontSRC(1, subtotal + 1, 2).color.value, 0);
    EXPECT_TRUE(buffer.Formats().FontSRC(1, subtotal + 1, 2).bold);
    // Printed from A1 to the last cell, the heading row on every page, without grid nor headings.
    EXPECT_EQ(buffer.Print().Page(1).printArea,
              QStringLiteral("A1:") + Wendrix::GetColumnLetters(cols) + QString::number(last));
    EXPECT_EQ(buffer.Print().Page(1).printTitles, QStringLiteral("A1:IV1"));
    EXPECT_FALSE(buffer.Print().Page(1).printGridLines);
    EXPECT_FALSE(buffer.Print().Page(1).printHeadings);
    // The view sheet's cursor and selection are left alone.
    EXPECT_EQ(view.Row(), 3);
    EXPECT_EQ(view.Col(), Col(w, Description));
    // Only the derived quotation's line of a task the tree lacks was told, once, by the build.
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{
                              {QStringLiteral("Erreur, impossible de trouver la quantité dans l'arborescence !"),
                               QStringLiteral("ERREUR")}}));
}

} // namespace
