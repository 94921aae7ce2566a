/*
 * Checks how a workbook signals selection moves, shows and parses numbers under different
 * separators, and fits row heights and column widths to text. The RC calls name no sheet, while
 * the SRC ones take it first. Number formats, fonts and alignment are applied to the current
 * selection, so a test selects the cells before it formats them. Separators are set by free
 * functions outside any one workbook, so a test that sets them must go back to the regional ones
 * before it ends.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/basic/Regional.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/Workbook.h"
#include "tests/platform/sheet/SheetTestSupport.h"

using namespace sheet;

namespace {

TEST(WorkbookSelection, ModelSideChangesAreSignalledOncePerRealMove) {
    Workbook book;
    book.SetNumSheets(2);
    std::vector<int> sheets;
    QObject::connect(&book, &Workbook::SelectionChanged, [&](int s) { sheets.push_back(s); });

    book.Selections().SetSelection(2, 2, 5, 3);
    book.Selections().SetSelection(5, 3, 2, 2); // the same range, given the other way round
    // The selected range stays but the active cell moves, which is signalled too. The same call
    // repeated below changes nothing and is silent.
    book.SetActiveCell(4, 2);      // inside the selection: it stays
    EXPECT_EQ(book.Selections().SelectedRangeCount(), 1);
    book.SetActiveCell(4, 2);
    book.Selections().SetSelection(3, 3, 3, 3, 2);
    book.Selections().SetSelection(1, 1, 1, 1, 2);
    book.Selections().SetSelection(1, 1, 1, 1, 2);
    book.Layout().MergeCells(Range{1, 1, 3, 1});
    // Row 2 lies inside the merged A1:A3, so extending grows the selection to rows 1 to 3 and
    // signals. The second extension finds it already grown.
    book.Selections().SetSelection(2, 1, 2, 1);
    book.Selections().ExtendSelectionToMergedCells();
    book.Selections().ExtendSelectionToMergedCells();
    EXPECT_EQ(book.Selections().SelStartRow(), 1);
    EXPECT_EQ(book.Selections().SelEndRow(), 3);
    SheetView view = book.Display().View();
    book.Display().SetView(view); // nothing moved
    view.activeRow = 3;
    book.Display().SetView(view);
    // In order: the first range and the active cell on sheet 1, two selections on sheet 2, then on
    // sheet 1 the cell in the merge, its extension and the view with another active row. The merge
    // itself adds no entry.
    EXPECT_EQ(sheets, (std::vector<int>{1, 1, 2, 2, 1, 1, 1}));
}

TEST(Separators, FollowTheRegionalSettingsUnlessSetAndAfterwardsAgain) {
    // Drops separators an earlier test may have set, since they outlive any workbook.
    FollowRegionalSeparators();
    Workbook book;
    book.SetNumberRC(1, 1, 1234.5);
    // The code is written with comma and point whatever the region; only the shown text follows
    // the separators.
    book.Formats().SetNumberFormat("#,##0.00");
    {
        basic::ScopedRegional fr(basic::RegionalSettings::French());
        EXPECT_EQ(book.TextRC(1, 1), u'1' + QString(basic::Regional().thousandsSeparator) + "234,50");
        // An entry is parsed like typed text, with the decimal sign in force: "12,25" gives 12.25
        // here, and "12.75" gives 12.75 in the English block.
        book.SetEntryRC(2, 1, "12,25");
        EXPECT_EQ(book.NumberRC(2, 1), 12.25);
    }
    {
        basic::ScopedRegional us(basic::RegionalSettings::English());
        EXPECT_EQ(book.TextRC(1, 1), "1,234.50");
        book.SetEntryRC(2, 1, "12.75");
        EXPECT_EQ(book.NumberRC(2, 1), 12.75);
        // Explicit separators win over the English settings still in force, and the cell shows
        // them without being written again.
        SetSeparators(DisplaySeparators{QChar(u','), QChar(u' '), QStringLiteral("€")});
        EXPECT_EQ(book.TextRC(1, 1), "1 234,50");
        FollowRegionalSeparators();
        EXPECT_EQ(book.TextRC(1, 1), "1,234.50");
    }
}

class Model : public sheettest::FrenchDisplay {
protected:
    Workbook book;
};

TEST_F(Model, GeneralFormatReadsBackAsTyped) {
    struct Case {
        const char* code;
    } cases[] = {{"General"}, {"general"}, {"GENERAL"}};
    for (const Case& c : cases) {
        book.Selections().SetSelection(1, 1, 1, 1);
        book.Formats().SetNumberFormat(c.code);
        book.SetNumberRC(1, 1, 0.5);
        EXPECT_EQ(book.Formats().NumberFormat(), c.code);
        EXPECT_EQ(book.TextRC(1, 1), "0,5") << c.code;
        Workbook copy;
        // The spelling of the code must survive the byte form too, not just the reading from the
        // same book.
        copy.FromBytes(book.ToBytes());
        EXPECT_EQ(copy.Formats().NumberFormatSRC(1, 1, 1), c.code);
    }
    EXPECT_EQ(book.Formats().NumberFormatSRC(1, 2, 2), "General"); // never formatted
}

TEST_F(Model, AutomaticSizesUseTheMetricsOfEachCellsFont) {
    // Same number of characters, very different advances in any proportional font.
    book.SetTextRC(1, 1, QString(12, u'M'));
    book.SetTextRC(1, 2, QString(12, u'i'));
    book.Layout().SetColWidthAuto(1, 1, 1, 2);
    // The factor of 2 rules out a width reckoned from the number of characters, which would make
    // both columns equal.
    EXPECT_GT(book.Layout().ColWidthTwips(1), 2 * book.Layout().ColWidthTwips(2));

    // A larger font makes a taller row; a single line of the default font keeps the standard one.
    book.SetTextRC(2, 1, "Titre");
    book.SetTextRC(3, 1, "Ligne");
    book.Selections().SetSelection(2, 1, 2, 1);
    book.Formats().SetFont("Arial", 20, -1, -1, -1, -1, -1, -1, -1);
    // Row 3 starts too high on purpose: the automatic height must bring it back down, not merely
    // leave a standard row alone.
    book.Layout().SetRowHeight(3, 3, 900);
    book.Layout().SetRowHeightAuto(2, 1, 3, 1);
    EXPECT_GT(book.Layout().RowHeight(2), WorkbookLayout::kStandardRowHeight * 3 / 2);
    EXPECT_EQ(book.Layout().RowHeight(3), WorkbookLayout::kStandardRowHeight);

    // Wrapped text: the bold one, wider, needs at least as many lines in the same width.
    book.Layout().SetColWidthTwips(3, 4, 1200);
    const QString text = "Fourniture et pose de menuiseries extérieures en aluminium laqué";
    book.SetTextRC(4, 3, text);
    // The same text sits in another row and another column of equal width, so each row's height
    // depends on one cell alone.
    book.SetTextRC(5, 4, text);
    book.Selections().SetSelection(4, 3, 5, 4);
    book.Formats().SetAlignment(-1, 1, -1, -1);
    // Narrows the selection to the second cell, so the bold goes there while the wrapping set
    // above stays on both.
    book.Selections().SetSelection(5, 4, 5, 4);
    book.Formats().SetFont("", 0, 1, -1, -1, -1, -1, -1, -1);
    book.Layout().SetRowHeightAuto(4, 3, 5, 4);
    EXPECT_GT(book.Layout().RowHeight(4), 3 * WorkbookLayout::kStandardRowHeight);
    EXPECT_GE(book.Layout().RowHeight(5), book.Layout().RowHeight(4));
    // A wider column takes fewer lines.
    book.Layout().SetColWidthTwips(3, 3, 6000);
    // Read after the widening but before the refit: this is still the height fitted to 1200 twips,
    // because a new column width alone does not refit the row.
    const int narrow = book.Layout().RowHeight(4);
    book.Layout().SetRowHeightAuto(4, 3, 4, 3);
    EXPECT_LT(book.Layout().RowHeight(4), narrow);
}

} // namespace
