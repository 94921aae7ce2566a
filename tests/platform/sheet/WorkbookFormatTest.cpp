/*
 * Checks how a workbook stores and reports the look of its cells: fonts, fills, palette, borders,
 * alignment, locking, row and column sizes, headings, page setup, and the undo of a change of
 * look. A typical test selects a range, applies a change, then reads single cells back, some
 * inside the range and some beside it. Calls such as SetFont and SetPattern act on the current
 * selection, so SetSelection has to come before the call it is meant for; FormatRange and the
 * calls ending in SRC name their sheet and cells instead. The tests of keys, blocks, heading runs
 * and undo drive two workbooks to the same state by different routes and compare them cell by cell
 * or record by record.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/sheet/Workbook.h"
#include "tests/platform/sheet/SheetTestSupport.h"

using namespace sheet;
using sheettest::ErrorOf;

namespace {

// Red goes in the low byte and blue in the third, so Rgb(255, 255, 0) is 65535 and Rgb(0, 0, 255)
// is 16711680. Each part has to lie in 0 to 255: nothing is masked, and a larger value would spill
// into the next colour.
constexpr int32_t Rgb(int r, int g, int b) {
    return r | (g << 8) | (b << 16);
}

// Googletest builds a new fixture object for each TEST_F, so the book starts out new every time
// and no test depends on what another left in it.
class Formats : public sheettest::FrenchDisplay {
protected:
    Workbook book;
};

} // namespace

TEST_F(Formats, FontChangesApplyOnlyWhatIsGiven) {
    book.Selections().SetSelection(1, 1, 2, 2);
    // A positive size is in points and is kept in twentieths, so 12 reads back as size20 240.
    book.Formats().SetFont("Times New Roman", 12, 1, 0, 1, 0, 255, 0, 1);
    book.Selections().SetSelection(2, 2, 3, 3);
    book.Formats().SetFont("", -165, -1, 1, -1, -1, -1, -1, -1); // size in twentieths, the rest kept
    book.Selections().SetSelection(1, 1, 1, 1);
    Font a = book.Formats().GetFont();
    EXPECT_EQ(a.name, "Times New Roman");
    EXPECT_EQ(a.size20, 240);
    EXPECT_TRUE(a.bold);
    EXPECT_TRUE(a.underline);
    EXPECT_TRUE(a.shadow);
    EXPECT_EQ(a.color.value, 255);
    // Cell (2, 2) lies in both selections, so it shows the two changes merged: name and bold from
    // the first call, size and italic from the second. Sheet 0 in these reads is the sheet that
    // the selection calls wrote to.
    Font b = book.Formats().FontSRC(0, 2, 2);
    EXPECT_EQ(b.name, "Times New Roman");
    EXPECT_EQ(b.size20, 165);
    EXPECT_TRUE(b.bold);
    EXPECT_TRUE(b.italic);
    Font c = book.Formats().FontSRC(0, 5, 5); // never formatted: the workbook's default font
    EXPECT_EQ(c.name, "Arial");
    EXPECT_EQ(c.size20, 200);
    EXPECT_FALSE(c.bold);
    // A cell without a format of its own follows the default font at the time it is read, so the
    // change reaches (5, 5) but not (1, 1), which was given a font name.
    book.Formats().SetDefaultFont("MS Sans Serif", 160);
    EXPECT_EQ(book.Formats().FontSRC(0, 5, 5).name, "MS Sans Serif");
    EXPECT_EQ(book.Formats().FontSRC(0, 1, 1).name, "Times New Roman");
}

TEST_F(Formats, FillsKeepPatternsAndSpecialValues) {
    struct Case {
        // Each case is written and read back unchanged, including the negative foreground -256,
        // which has to come back as that same number and not be turned into a plain colour.
        int pattern;
        int32_t fg, bg;
    } cases[] = {{1, 0, 0},        {2, 65535, Rgb(255, 255, 255)}, {5, 255, 0xFFFFFF}, {1, -256, 0},
                 {0, 0xFFFFFF, 0}, {18, 12640511, 16776960}};
    // Every case gets its own row of column 1, so that all six fills stand side by side when they
    // are read and no case overwrites another.
    int row = 1;
    for (const Case& c : cases) {
        book.Selections().SetSelection(row, 1, row, 1);
        book.Formats().SetPattern(c.pattern, c.fg, c.bg);
        ++row;
    }
    row = 1;
    for (const Case& c : cases) {
        // The trace takes the row before row++ below moves on, so a failure is reported with the
        // row it belongs to.
        SCOPED_TRACE(row);
        const Fill f = book.Formats().PatternSRC(0, row++, 1);
        EXPECT_EQ(f.pattern, c.pattern);
        EXPECT_EQ(f.foreground.value, c.fg);
        EXPECT_EQ(f.background.value, c.bg);
    }
    // A cell never filled reads pattern 0 and colours 0, unlike a solid black fill.
    const Fill never = book.Formats().PatternSRC(0, 40, 40);
    EXPECT_EQ(never.pattern, 0);
    EXPECT_EQ(never.foreground.value, 0);
    EXPECT_EQ(never.background.value, 0);
    // Pattern 18 is accepted by the last case above, so 19 is the first value past the upper end
    // and has to be refused.
    EXPECT_EQ(ErrorOf([&] { book.Formats().SetPattern(19, 0, 0); }), err::InvalidArgument);
}

TEST_F(Formats, ColoursEqualToPaletteEntriesFollowThePalette) {
    EXPECT_EQ(book.Formats().PaletteEntry(15), Rgb(192, 192, 192));
    EXPECT_EQ(book.Formats().PaletteEntry(3), Rgb(255, 0, 0));
    book.Selections().SetSelection(1, 1, 1, 1);
    // This colour equals palette entry 15 when the fill is made, while the fill of row 2 matches
    // no entry. That difference decides what the change of the palette below does to each.
    book.Formats().SetPattern(1, Rgb(192, 192, 192), 0);
    book.Selections().SetSelection(2, 1, 2, 1);
    book.Formats().SetPattern(1, Rgb(1, 2, 3), 0);
    // Changing the entry recolours the fill already made from it: row 1 now reads (254, 255, 255).
    // Row 2 has a colour of its own and stays at (1, 2, 3).
    book.Formats().SetPaletteEntry(15, Rgb(254, 255, 255));
    EXPECT_EQ(book.Formats().PatternSRC(0, 1, 1).foreground.value, Rgb(254, 255, 255));
    EXPECT_EQ(book.Formats().PatternSRC(0, 2, 1).foreground.value, Rgb(1, 2, 3));
    EXPECT_EQ(book.Formats().PaletteIndexOf(Rgb(254, 255, 255)), 15);
    // Index 0 is the answer for a colour that the palette does not hold, so a caller has to test
    // for it before using the result as an entry.
    EXPECT_EQ(book.Formats().PaletteIndexOf(Rgb(1, 2, 3)), 0);
    Workbook other;
    other.Formats().CopyPaletteFrom(book);
    EXPECT_EQ(other.Formats().PaletteEntry(15), Rgb(254, 255, 255));
    EXPECT_EQ(ErrorOf([&] { book.Formats().PaletteEntry(57); }), err::InvalidArgument);
}

TEST_F(Formats, BordersKeepSidesNotNamed) {
    book.Selections().SetSelection(2, 2, 4, 4);
    // The first field is the outline style, and -1 leaves a side alone. Style 5 therefore goes
    // only on the outer edges of rows 2 to 4, columns 2 to 4: cell (2, 2) gets a top and a left
    // line, while (2, 3) gets no left line.
    book.Formats().SetBorders(BorderChange{5, -1, -1, -1, -1, -1, -1, 0});
    book.Selections().SetSelection(3, 2, 3, 4);
    // A default BorderChange changes nothing until a field is set, which is why the left line of
    // (3, 2) is still style 5 after this change of the bottom only.
    BorderChange bottomOnly;
    bottomOnly.bottom = 1;
    bottomOnly.color = Rgb(208, 208, 208);
    book.Formats().SetBorders(bottomOnly);
    EXPECT_EQ(book.Formats().BorderSRC(0, 2, 2, kTop).style, 5);
    EXPECT_EQ(book.Formats().BorderSRC(0, 2, 2, kLeft).style, 5);
    EXPECT_EQ(book.Formats().BorderSRC(0, 2, 3, kLeft).style, 0); // inside the outline
    EXPECT_EQ(book.Formats().BorderSRC(0, 3, 2, kLeft).style, 5); // kept under the later change
    EXPECT_EQ(book.Formats().BorderSRC(0, 3, 3, kBottom).style, 1);
    EXPECT_EQ(book.Formats().BorderSRC(0, 3, 3, kBottom).color.value, Rgb(208, 208, 208));
    EXPECT_EQ(book.Formats().BorderSRC(0, 4, 4, kBottom).style, 5);
    EXPECT_EQ(book.Formats().BorderSRC(0, 4, 4, kRight).style, 5);
    // Inside lines only between the cells of the range.
    book.Selections().SetSelection(10, 1, 11, 2);
    BorderChange grid;
    grid.insideVertical = 7;
    grid.insideHorizontal = 2;
    book.Formats().SetBorders(grid);
    // The 2 by 2 range has one inner line each way: the vertical one is read on the right of
    // column 1, the horizontal one under row 10. The outer edges, left of column 1 and under row
    // 11, stay empty.
    EXPECT_EQ(book.Formats().BorderSRC(0, 10, 1, kRight).style, 7);
    EXPECT_EQ(book.Formats().BorderSRC(0, 10, 1, kLeft).style, 0);
    EXPECT_EQ(book.Formats().BorderSRC(0, 10, 1, kBottom).style, 2);
    EXPECT_EQ(book.Formats().BorderSRC(0, 11, 1, kBottom).style, 0);
}

TEST_F(Formats, AlignmentProtectionAndWholeColumns) {
    // Rows 1 to 65536 are the whole column, so the format has to hold for rows without any
    // content, such as row 60000 read below.
    book.Selections().SetSelection(1, 2, 65536, 2);
    book.Formats().SetAlignment(7, 1, 2, 90);
    book.Formats().SetProtection(false, true);
    book.Selections().SetSelection(3, 2, 3, 2);
    // Here -1 keeps a setting and 0 switches wrapping off, so (3, 2) loses only its wrap and still
    // has horizontal 7 from the column.
    book.Formats().SetAlignment(-1, 0, -1, -1);
    const Alignment a = book.Formats().FormatSRC(0, 60000, 2).alignment;
    EXPECT_EQ(a.horizontal, 7);
    EXPECT_TRUE(a.wrap);
    EXPECT_EQ(a.vertical, 2);
    EXPECT_EQ(a.orientation, 90);
    EXPECT_FALSE(book.Formats().FormatSRC(0, 3, 2).alignment.wrap);
    EXPECT_EQ(book.Formats().FormatSRC(0, 3, 2).alignment.horizontal, 7);
    EXPECT_FALSE(book.Formats().LockedSRC(0, 65536, 2));
    EXPECT_TRUE(book.Formats().LockedSRC(0, 1, 1)); // new cells are locked
    // Both start as the opposite of what is expected, so an output that GetProtection left
    // unwritten would make the test fail.
    bool locked = true, hidden = false;
    book.Selections().SetSelection(100, 2, 100, 2);
    book.Formats().GetProtection(locked, hidden);
    EXPECT_FALSE(locked);
    EXPECT_TRUE(hidden);
    // Horizontal 7 was accepted above, so 8 is the first value past the range.
    EXPECT_EQ(ErrorOf([&] { book.Formats().SetAlignment(8, 0, 1, 0); }), err::InvalidArgument);
}

TEST_F(Formats, ProtectionRefusesUserActionsOnLockedCellsOnly) {
    // Only rows 1 to 100 of column 1 are unlocked. Column 2 keeps the locked state of new cells,
    // which gives the test one cell of each kind in row 5.
    book.Selections().SetSelection(1, 1, 100, 1);
    book.Formats().SetProtection(false, false);
    book.Protection().SetProtected(true);
    // The last argument marks the write as a user's action, and it is such actions that protection
    // checks. The unlocked cell takes the entry.
    book.SetEntryRC(5, 1, "12", true);
    EXPECT_EQ(book.NumberRC(5, 1), 12);
    EXPECT_EQ(ErrorOf([&] { book.SetEntryRC(5, 2, "12", true); }), err::LockedCells);
    // The range mixes unlocked column 1 with locked column 2. One locked cell refuses the whole
    // command, and the check of (5, 1) below shows that nothing was cleared before the refusal.
    EXPECT_EQ(ErrorOf([&] { book.Ranges().ClearRange(1, 1, 5, 2, ClearKind::Contents, true); }),
              err::LockedCells);
    EXPECT_EQ(book.NumberRC(5, 1), 12);
    book.Ranges().ClearRange(1, 1, 5, 1, ClearKind::Contents, true);
    EXPECT_EQ(book.TypeRC(5, 1), CellKind::Empty);
    EXPECT_EQ(ErrorOf([&] {
                  book.Ranges().Sort(0, Range{1, 1, 10, 2}, true, {{1, true}}, true);
              }),
              err::LockedCells);
    // Program writes are not blocked.
    book.SetNumberRC(5, 2, 3);
    EXPECT_EQ(book.NumberRC(5, 2), 3);
    book.Protection().SetProtected(false);
    // The same user entry that was refused above goes through once protection is off: the cell is
    // still locked, but the flag has effect only on a protected sheet.
    book.SetEntryRC(5, 2, "4", true);
    EXPECT_EQ(book.NumberRC(5, 2), 4);
    // The message itself is compared here and not the error code, so the exception is caught by
    // hand. FAIL covers the case where the call returns without throwing.
    try {
        book.Protection().SetProtected(true);
        book.Ranges().ClearRange(5, 2, 5, 2, ClearKind::Contents, true);
        FAIL();
    } catch (const basic::Error& e) {
        EXPECT_EQ(e.Description(), "Il est impossible d'effacer des cellules verrouillées.");
    }
}

TEST_F(Formats, RowHeightsAndColumnWidthsInTheirUnits) {
    EXPECT_EQ(book.Layout().RowHeight(1), WorkbookLayout::kStandardRowHeight);
    // The arguments are first row, last row and height, so this sets everything from row 3 down.
    // The calls for rows 7 and 9 come after it because it would overwrite the height of 0.
    book.Layout().SetRowHeight(3, 65536, 240);
    book.Layout().SetRowHeight(7, 7, 0);
    book.Layout().SetRowHidden(9, 9, true);
    EXPECT_EQ(book.Layout().RowHeight(65536), 240);
    EXPECT_FALSE(book.Layout().RowHidden(7));
    EXPECT_FALSE(book.Layout().IsRowVisible(7)); // height 0 hides without the flag
    EXPECT_TRUE(book.Layout().RowHidden(9));
    EXPECT_FALSE(book.Layout().IsRowVisible(9));
    EXPECT_TRUE(book.Layout().IsRowVisible(8));

    // The default width is the same in both units, 2560 against 960 twips, a ratio of 8 to 3.
    EXPECT_EQ(book.Layout().ColWidth(1), 2560);
    EXPECT_EQ(book.Layout().ColWidthTwips(1), 960);
    // Each width has to come back exactly in the unit it was set in. Some do not convert evenly:
    // at 3 twips to 8 units, 1500 would be 562.5 twips.
    for (int w : {2560, 10000, 15000, 11446, 4644, 3584, 1500}) {
        book.Layout().SetColWidth(2, 2, w);
        EXPECT_EQ(book.Layout().ColWidth(2), w);
    }
    // The same holds for widths given in twips, where 4291 would be about 11442.67 units. The list
    // ends with 300, and the copy of the columns below relies on that being the last width of
    // column 3.
    for (int t : {200, 750, 2000, 4291, 10000, 15000, 25000, 300}) {
        book.Layout().SetColWidthTwips(3, 3, t);
        EXPECT_EQ(book.Layout().ColWidthTwips(3), t);
    }
    book.Layout().SetColWidth(4, 4, 0);
    book.Layout().SetColHidden(5, 5, true);
    // A width of 0 makes the column invisible without setting its hidden flag, as a height of 0
    // does for rows.
    EXPECT_FALSE(book.Layout().IsColumnVisible(4));
    EXPECT_FALSE(book.Layout().ColHidden(4));
    EXPECT_FALSE(book.Layout().IsColumnVisible(5));

    Workbook other;
    // The copy has to bring over the hidden flag as well as the width, since the two are kept
    // apart.
    other.Layout().CopyColumnsFrom(book, 1, 1, 10);
    EXPECT_EQ(other.Layout().ColWidthTwips(3), 300);
    EXPECT_TRUE(other.Layout().ColHidden(5));
}

TEST_F(Formats, AutomaticRowHeightFitsWrappedTextOfTheGivenColumns) {
    book.Layout().SetColWidthTwips(1, 1, 960);
    book.Selections().SetSelection(1, 1, 3, 1);
    book.Formats().SetAlignment(-1, 1, -1, -1);
    book.SetTextRC(1, 1, QString(40, u'x')); // about four lines in 960 twips
    book.SetTextRC(2, 1, "court");
    book.SetTextRC(3, 2, QString(200, u'y')); // outside the measured columns
    // Rows 2 and 3 start taller than they need to be, so the fit has to lower a row too and not
    // only raise it.
    book.Layout().SetRowHeight(2, 3, 900);
    // The arguments run first row, first column, last row, last column: rows 1 to 3 are fitted,
    // looking at column 1 only. The long text of row 3 stands in column 2 and must not count.
    book.Layout().SetRowHeightAuto(1, 1, 3, 1);
    // The exact height depends on how the font measures, so the test asks only for more than three
    // standard rows.
    EXPECT_GT(book.Layout().RowHeight(1), 3 * WorkbookLayout::kStandardRowHeight);
    EXPECT_EQ(book.Layout().RowHeight(2), WorkbookLayout::kStandardRowHeight);
    EXPECT_EQ(book.Layout().RowHeight(3), WorkbookLayout::kStandardRowHeight);
}

// Only the cells of the columns measured count, wherever the row has cells on either side.
TEST_F(Formats, AutomaticRowHeightMeasuresOnlyTheGivenColumnsOfARow) {
    struct Case {
        int col1, col2;
        bool tall;
    };
    // Long wrapped texts in columns 2 and 5, short ones in 1, 3, 4 and 6.
    const Case cases[] = {{1, 1, false}, {2, 2, true}, {3, 4, false}, {3, 5, true},
                          {4, 4, false}, {6, 6, false}, {1, 6, true},  {6, 9, false}};
    for (const Case& c : cases) {
        // A new workbook for each case keeps the height fitted by one case from showing up in the
        // next.
        Workbook b;
        b.Layout().SetColWidthTwips(1, 6, 960);
        b.Selections().SetSelection(1, 1, 1, 6);
        b.Formats().SetAlignment(-1, 1, -1, -1);
        for (int col = 1; col <= 6; ++col)
            b.SetTextRC(1, col, col == 2 || col == 5 ? QString(40, u'x') : QStringLiteral("court"));
        b.Layout().SetRowHeightAuto(1, c.col1, 1, c.col2);
        if (c.tall)
            EXPECT_GT(b.Layout().RowHeight(1), 3 * WorkbookLayout::kStandardRowHeight) << c.col1 << '-' << c.col2;
        else
            EXPECT_EQ(b.Layout().RowHeight(1), WorkbookLayout::kStandardRowHeight) << c.col1 << '-' << c.col2;
    }
}

// A change named by a key formats every cell as the same change without a key would, whether
// the formats it makes are new, remembered from an earlier call, or gone with an emptied book;
// over whole columns, cells of several styles, cells with no record and a range of many cells.
TEST_F(Formats, AChangeNamedByAKeyFormatsAsTheSameChangeWithoutOne) {
    // Gives both books the same mixed start: a bold column 2, an aligned and wrapped row 3 that
    // crosses it, and two cells with content but no format set here. One change then has to
    // produce several different formats.
    const auto paint = [](Workbook& b) {
        b.Selections().SetSelection(1, 2, 300, 2);
        b.Formats().SetFont("", -1, 1, -1, -1, -1, -1, -1, -1);
        b.Selections().SetSelection(3, 1, 3, 4);
        b.Formats().SetAlignment(4, 1, -1, -1);
        b.SetTextRC(2, 3, QStringLiteral("texte"));
        b.SetNumberRC(5, 1, 12);
    };
    const auto sides = [](CellFormat& f) {
        f.borders[kLeft].style = 1;
        f.borders[kRight].style = 1;
    };
    // The colour is captured by value because the returned function is stored in the steps and
    // runs long after this call has ended.
    const auto filled = [](int32_t colour) {
        return [colour](CellFormat& f) {
            f.fill.pattern = 1;
            f.fill.foreground.value = colour;
            f.locked = true;
        };
    };
    // A key has to name one change exactly, so the two fills carry their colour in theirs: 255 is
    // red, and 16711680 is Rgb(0, 0, 255).
    const QByteArray sidesKey = "sides", redKey = "fill 255", blueKey = "fill 16711680";
    struct Step {
        const char* what;
        Range range;
        std::function<void(CellFormat&)> change;
        const QByteArray* key;
    };
    // The order matters, because each step works on what the earlier ones left. When the sides
    // come round again, their key meets cells that it has already formatted as well as the red
    // ones, whose format is new to it.
    const Step steps[] = {
        {"sides over many cells", Range{1, 1, 300, 4}, sides, &sidesKey},
        {"a red zone", Range{2, 1, 3, 4}, filled(255), &redKey},
        {"the sides again, remembered", Range{1, 1, 300, 4}, sides, &sidesKey},
        {"a blue zone over the red", Range{3, 1, 4, 4}, filled(Rgb(0, 0, 255)), &blueKey},
        {"the red zone again", Range{2, 1, 6, 4}, filled(255), &redKey},
        {"a whole column", Range::Cols(3, 3), filled(255), &redKey},
    };
    Workbook keyed, plain;
    for (int round = 0; round < 2; ++round) {
        // The second round runs on emptied books: what the keys remembered is gone with them.
        for (Workbook* b : {&keyed, &plain}) {
            if (round == 1)
                b->ClearWorkbook(false);
            paint(*b);
        }
        for (const Step& step : steps) {
            // Both books get the same range and the same change, and the key is the only
            // difference, so any cell that differs comes from what was remembered under it.
            keyed.Formats().FormatRange(1, step.range, step.change, step.key);
            plain.Formats().FormatRange(1, step.range, step.change);
            // Reading rows up to 302 and columns up to 5 goes past the 300 by 4 cells of the
            // largest block, so a format that spilled over its edge would be seen. ASSERT stops at
            // the first difference, as each step compares 1510 cells.
            for (int r = 1; r <= 302; ++r)
                for (int c = 1; c <= 5; ++c)
                    ASSERT_TRUE(keyed.Formats().FormatSRC(1, r, c) == plain.Formats().FormatSRC(1, r, c))
                        << step.what << " round " << round << " at " << r << ',' << c;
        }
    }
}

// A format kept by its index compares by index only while the table's numbering stands: every
// change of numbering is one an index may then name another format under.
TEST_F(Formats, AnIndexNamesOneFormatWhileTheNumberingOfFormatsStands) {
    CellFormat bold, red, wrapped;
    bold.font.bold = true;
    red.font.color.value = 255;
    wrapped.alignment.wrap = true;
    struct Case {
        const char* what;
        std::function<void(StyleTable&)> change;
        // Tells whether an index taken before the change may still be used after it.
        bool sameNumbering;
    };
    const Case cases[] = {
        {"another format interned", [&](StyleTable& t) { t.Intern(wrapped); }, true},
        {"the same format interned", [&](StyleTable& t) { t.Intern(red); }, true},
        {"emptied", [&](StyleTable& t) { t.Clear(); t.Intern(wrapped); }, false},
        {"given another table", [&](StyleTable& t) {
             StyleTable other;
             other.Intern(wrapped);
             t = other;
         }, false},
        {"given its own copy", [&](StyleTable& t) {
             // The copy is made before wrapped is added, so assigning it back drops wrapped, and
             // its index may later go to another format. The numbering has to change even though
             // the table gets its own earlier contents again.
             const StyleTable copy = t;
             t.Intern(wrapped);
             t = copy;
         }, false},
        {"moved from another", [&](StyleTable& t) {
             StyleTable other;
             other.Intern(wrapped);
             t = std::move(other);
         }, false},
    };
    for (const Case& c : cases) {
        StyleTable table;
        table.Intern(bold);
        const uint32_t index = table.Intern(red);
        const uint64_t numbering = table.Numbering();
        c.change(table);
        EXPECT_EQ(table.Numbering() == numbering, c.sameNumbering) << c.what;
        // The index is looked up only while the numbering stands. After a change of numbering it
        // may name another format or none at all, so reading it would prove nothing.
        if (table.Numbering() == numbering)
            EXPECT_TRUE(table.At(index) == red) << c.what;
    }
    // A copy numbers its own formats from then on.
    StyleTable first;
    first.Intern(bold);
    StyleTable second = first;
    EXPECT_NE(first.Numbering(), second.Numbering());
    // Two tables with equal contents hand out the same next index, here for two different formats.
    // That is why an index alone cannot tell formats of different tables apart, and why their
    // numberings have to differ.
    EXPECT_EQ(first.Intern(red), second.Intern(wrapped));
}

// The height follows the text a cell shows, whether it is typed, a formula's result, held as
// text by its format or lengthened by its format's text section; cells of several styles in turn.
TEST_F(Formats, AutomaticRowHeightFitsTheTextEachCellShows) {
    const QString longText(40, u'x');
    book.Layout().SetColWidthTwips(1, 1, 960);
    book.Selections().SetSelection(1, 1, 6, 1);
    book.Formats().SetAlignment(-1, 1, -1, -1);
    book.SetTextRC(1, 1, longText);
    // The formula shows the text of A1, so row 2 has to come out exactly as tall as row 1.
    book.SetFormulaRC(2, 1, QStringLiteral("A1"));
    book.SetTextRC(3, 1, longText);
    book.SetTextRC(4, 1, QStringLiteral("Lot"));
    book.SetNumberRC(5, 1, 123);
    book.SetTextRC(6, 1, QStringLiteral("Lot"));
    book.Selections().SetSelection(3, 1, 3, 1);
    book.Formats().SetNumberFormat(QStringLiteral("@"));
    book.Selections().SetSelection(4, 1, 5, 1);
    // The fourth section applies to text and the first to positive numbers. "Lot" in row 4 is
    // shown with the long ending, 45 characters in all, and needs several lines; 123 in row 5 is
    // shown as "123" and fits on one. Row 6 holds the same "Lot" without this format and stays at
    // one line.
    book.Formats().SetNumberFormat(QStringLiteral("0;-0;0;@\" et tout le reste de sa longue description\""));
    // All six rows start at 900, so the heights checked below come from the fit, and the short
    // rows have to shrink to reach theirs.
    book.Layout().SetRowHeight(1, 6, 900);
    book.Layout().SetRowHeightAuto(1, 1, 6, 1);
    const int tall = book.Layout().RowHeight(1);
    EXPECT_GT(tall, 3 * WorkbookLayout::kStandardRowHeight);
    EXPECT_EQ(book.Layout().RowHeight(2), tall);
    EXPECT_EQ(book.Layout().RowHeight(3), tall);
    EXPECT_GT(book.Layout().RowHeight(4), 2 * WorkbookLayout::kStandardRowHeight);
    EXPECT_EQ(book.Layout().RowHeight(5), WorkbookLayout::kStandardRowHeight);
    EXPECT_EQ(book.Layout().RowHeight(6), WorkbookLayout::kStandardRowHeight);
}

TEST_F(Formats, AutomaticRowHeightWithoutDefaultsKeepsTheHeightsOfRowsWithNothingToFit) {
    struct Case {
        // Says what happens to a row with nothing to fit in the measured columns: true puts it
        // back to the standard height, false leaves the height it had.
        bool defaults;
        int emptyRow; // height of row 2 after the fit
        int shortRow; // row 3: one short line
    };
    // Only row 2 differs between the two cases. Row 3 has a short text to fit, so it drops from
    // 900 to the standard height whatever the flag.
    const Case cases[] = {{true, WorkbookLayout::kStandardRowHeight, WorkbookLayout::kStandardRowHeight},
                          {false, 900, WorkbookLayout::kStandardRowHeight}};
    for (const Case& c : cases) {
        Workbook b;
        b.Layout().SetColWidthTwips(1, 1, 960);
        b.Selections().SetSelection(1, 1, 3, 1);
        b.Formats().SetAlignment(-1, 1, -1, -1);
        b.SetTextRC(1, 1, QString(40, u'x'));
        b.SetTextRC(2, 2, QString(200, u'y')); // outside the measured column
        b.SetTextRC(3, 1, "court");
        b.Layout().SetRowHeight(2, 3, 900);
        b.Layout().SetRowHidden(2, 2, true);
        b.Layout().SetRowHeightAuto(1, 1, 3, 1, c.defaults);
        EXPECT_GT(b.Layout().RowHeight(1), 3 * WorkbookLayout::kStandardRowHeight) << c.defaults;
        EXPECT_EQ(b.Layout().RowHeight(2), c.emptyRow) << c.defaults;
        EXPECT_EQ(b.Layout().RowHeight(3), c.shortRow) << c.defaults;
        EXPECT_TRUE(b.Layout().RowHidden(2)) << c.defaults; // the hidden flag is no height
    }
    // The sheet argument follows the flag.
    Workbook b;
    // The heights are set and fitted on sheet 2, with the sheet given last. Its row 1 is empty, so
    // with the flag true it falls back from 900 to the standard height.
    b.SetNumSheets(2);
    b.Layout().SetRowHeight(1, 1, 900, 2);
    b.Layout().SetRowHeightAuto(1, 1, 1, 1, true, 2);
    EXPECT_EQ(b.Layout().RowHeight(1, 2), WorkbookLayout::kStandardRowHeight);
}

TEST_F(Formats, HeadingsAndView) {
    book.Display().SetColHeadingText(3, "Prix de vente\nForcé");
    book.Display().SetRowHeadingText(2, "C");
    EXPECT_EQ(book.Display().ColHeadingText(3), "Prix de vente\nForcé");
    book.Display().ClearRowHeadings();
    EXPECT_EQ(book.Display().RowHeadingText(2), "");
    book.Display().SetFrozenPanes(2, 1);
    book.Display().SetGridLines(false);
    book.Display().SetZoom(50);
    // Row headings come first here and column headings second, so this hides the row headings. In
    // the next call the second size, 1600, is the width of the row headings.
    book.Display().SetHeadingsShown(false, true);
    book.Display().SetHeadingSizes(510, 1600);
    const SheetView& v = book.Display().View();
    EXPECT_EQ(v.frozenRows, 2);
    EXPECT_FALSE(v.gridLines);
    EXPECT_EQ(v.zoom, 50);
    EXPECT_FALSE(v.rowHeadings);
    EXPECT_EQ(v.rowHeadingWidth, 1600);
}

// A run of headings set together leaves every column headed as the same headings set one by one
// would, over headings that differ, match, are missing or lie on either side of the run.
TEST_F(Formats, ARunOfHeadingsSetTogetherEqualsTheSameSetOneByOne) {
    // Puts the column number before each heading, so that a failed comparison shows which column
    // differs.
    const auto headed = [](Workbook& b, int from, int to) {
        QStringList shown;
        for (int c = from; c <= to; ++c)
            shown << QStringLiteral("%1:%2").arg(c).arg(b.Display().ColHeadingText(c));
        return shown;
    };
    // Each case gives the headings set beforehand, the first column of the run and its texts. In
    // the third case five texts from column 4 cover columns 4 to 8: column 7 is given the "d" it
    // already shows, while the headings of columns 2 and 9 lie outside and have to survive.
    const struct {
        const char* name;
        std::vector<std::pair<int, QString>> before;
        int first;
        std::vector<QString> texts;
    } cases[] = {
        {"onto no heading", {}, 4, {"a\n", "", "c\n"}},
        {"the same again", {{4, "a\n"}, {6, "c\n"}}, 4, {"a\n", "", "c\n"}},
        {"changed, removed, added, with headings outside the run",
         {{2, "x"}, {4, "a\n"}, {5, "b\n"}, {7, "d"}, {9, "y"}}, 4, {"A\n", "", "c\n", "d", "\n"}},
        {"the sheet's last columns", {{kMaxCols, "z"}}, kMaxCols - 1, {"\n", ""}},
    };
    for (const auto& c : cases) {
        Workbook together, oneByOne;
        for (Workbook* b : {&together, &oneByOne})
            for (const auto& [col, text] : c.before)
                b->Display().SetColHeadingText(col, text);
        together.Display().SetColHeadingTexts(c.first, c.texts);
        for (size_t i = 0; i < c.texts.size(); ++i)
            oneByOne.Display().SetColHeadingText(c.first + int(i), c.texts[i]);
        // Every column of the sheet is compared, not just the run, so a heading lost or written
        // beside it would be noticed.
        EXPECT_EQ(headed(together, 1, kMaxCols), headed(oneByOne, 1, kMaxCols)) << c.name;
    }
    // Two texts from the last column would need one column more than the sheet has, so the call
    // has to raise an error. Which one is left open.
    EXPECT_NE(ErrorOf([&] { book.Display().SetColHeadingTexts(kMaxCols, {"a", "b"}); }), 0);
}

// Headings set to what they show already are not written: a holder of the sheet's headings
// still shares them; any change to them, and only a change, parts the two.
TEST_F(Formats, HeadingsSetAsTheyAreStayShared) {
    struct Case {
        const char* name;
        std::vector<QString> texts;
        bool shared;
    };
    // The second case sets a run of one column only. Columns 5 and 6 are outside it and keep their
    // headings, so nothing is written and the map stays shared.
    const Case cases[] = {
        {"the same", {"Prix", "", "Temps"}, true},
        {"the same, fewer", {"Prix"}, true},
        {"one changed", {"Prix", "", "Durée"}, false},
        {"one added", {"Prix", "Quantité", "Temps"}, false},
        {"one removed", {"Prix", "", ""}, false},
    };
    for (const Case& c : cases) {
        Workbook b;
        b.Display().SetColHeadingTexts(4, {"Prix", "", "Temps"});
        // Copying a QMap shares its data until one side is modified, so this copy tells whether
        // the sheet's map was opened for writing. Setting an equal value through a non-const
        // access would already part the two.
        const QMap<int, QString> held = b.SheetAt(1).colHeadings;
        b.Display().SetColHeadingTexts(4, c.texts);
        EXPECT_EQ(held.isSharedWith(b.SheetAt(1).colHeadings), c.shared) << c.name;
        for (size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ(b.Display().ColHeadingText(4 + int(i)), c.texts[i]) << c.name;
        // The run starts at column 4, so column 6 holds its third text. The copy keeps the old one
        // even in the cases that change or remove it in the book.
        EXPECT_EQ(held.value(6), QStringLiteral("Temps")) << c.name;
    }
}

TEST_F(Formats, PageSetupValidatesAreasAndMargins) {
    // The two areas are given with a semicolon between them and are kept with a comma.
    book.Print().SetPrintArea("$A$1:$D$20;$A$30:$D$40");
    EXPECT_EQ(book.Print().Page().printArea, "$A$1:$D$20,$A$30:$D$40");
    book.Print().SetPrintTitles("$1:$2");
    EXPECT_EQ(book.Print().Page().printTitles, "$1:$2");
    EXPECT_EQ(ErrorOf([&] { book.Print().SetPrintArea("pas une zone"); }), err::InvalidPrintArea);
    // The refused text has not replaced the area set before it.
    EXPECT_EQ(book.Print().Page().printArea, "$A$1:$D$20,$A$30:$D$40");
    PageSetup p = book.Print().Page();
    p.leftMargin = -1;
    EXPECT_EQ(ErrorOf([&] { book.Print().SetPageSetup(p); }), err::BadPageMargins);
    book.Print().AddRowPageBreak(30);
    book.Print().AddColPageBreak(5);
    // Inserts two full rows, 10 and 11, above the page break at row 30, which moves down to 32.
    // Columns do not move, so the column break stays at 5.
    book.Ranges().InsertRange(10, 1, 11, 256, Shift::Down);
    EXPECT_EQ(book.SheetAt(0).rowBreaks, (std::set<int>{32}));
    EXPECT_EQ(book.SheetAt(0).colBreaks, (std::set<int>{5}));
}

// A block formatted at once ends as it would one cell at a time: the same records, each cell with
// the look it showed changed, whatever the cells, rows and columns held before.
TEST_F(Formats, ABlockEndsAsItsCellsFormattedOneByOne) {
    // Leaves records of several kinds on the sheet: scattered contents, three bold cells in row 3,
    // a fully formatted row 5 and a fully formatted column 7. The blocks then meet cells whose
    // look comes from themselves, from their row or from their column.
    const auto prepare = [](Workbook& b) {
        b.SetTextSRC(1, 2, 3, QStringLiteral("texte"));
        b.SetNumberSRC(1, 2, 9, 4.5);
        b.SetNumberSRC(1, 4, 1, 1);
        b.SetNumberSRC(1, 4, 5, 2);
        b.Formats().FormatRange(1, Range{3, 4, 3, 6}, [](CellFormat& f) { f.font.bold = true; });
        b.Formats().FormatRange(1, Range{5, 1, 5, kMaxCols}, [](CellFormat& f) { f.locked = false; });
        b.Formats().FormatRange(1, Range{1, 7, kMaxRows, 7}, [](CellFormat& f) { f.alignment.horizontal = 3; });
    };
    // The blocks overlap on purpose. Cell (4, 5) lies in the first, second and fifth, so its
    // italic is switched three times and ends opposite to where it began, and its fill ends with
    // the colour of step 5.
    const std::vector<Range> blocks = {Range{1, 2, 6, 8}, Range{4, 5, 4, 5}, Range{2, 1, 2, 12},
                                       Range{1, 3, 8, 3}, Range{3, 5, 5, 7}};
    int step = 0;
    // Reads step by reference, so each block has its own colour and both books use the same one.
    // Switching italic, unlike setting it, also shows a cell that was changed twice or missed
    // within one block.
    const auto change = [&](CellFormat& f) {
        f.fill.pattern = 1;
        f.fill.foreground = Color{int32_t(0x102030 + step), 0};
        f.font.italic = !f.font.italic;
    };
    Workbook alone;
    prepare(book);
    prepare(alone);
    for (const Range& r : blocks) {
        ++step;
        book.Formats().FormatRange(1, r, change);
        for (int row = r.row1; row <= r.row2; ++row)
            for (int col = r.col1; col <= r.col2; ++col)
                alone.Formats().FormatRange(1, Range::Cell(row, col), change);
    }
    // The stored records are compared as well as the looks, so formatting a block may not leave
    // more or fewer cell records than formatting its cells singly. Index 0 is row 1, hence the r +
    // 1 below.
    const auto& rows = book.SheetAt(1).Rows();
    const auto& others = alone.SheetAt(1).Rows();
    ASSERT_EQ(rows.size(), others.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r + 1);
        ASSERT_EQ(rows[r].cells.size(), others[r].cells.size());
        EXPECT_EQ(rows[r].hasStyle, others[r].hasStyle);
        for (size_t i = 0; i < rows[r].cells.size(); ++i) {
            const int col = rows[r].cells[i].col;
            EXPECT_EQ(col, others[r].cells[i].col);
            EXPECT_EQ(book.Formats().FormatSRC(1, int(r) + 1, col), alone.Formats().FormatSRC(1, int(r) + 1, col));
            EXPECT_EQ(book.EntrySRC(1, int(r) + 1, col), alone.EntrySRC(1, int(r) + 1, col));
        }
    }
    // Row 9 lies below every block, so this reads what column 7 itself holds and shows that the
    // blocks did not change the rest of the column.
    EXPECT_EQ(book.Formats().FormatSRC(1, 9, 7), alone.Formats().FormatSRC(1, 9, 7));
}

namespace {

// Everything a look can change, and the contents beside it, record by record.
void ExpectSameSheet(const Workbook& got, const Workbook& want) {
    ASSERT_EQ(got.NumSheets(), want.NumSheets());
    EXPECT_EQ(got.Sheet(), want.Sheet());
    // The number of formats and of number format codes has to match too, so an undo may not leave
    // behind the entries that the undone command added.
    EXPECT_EQ(got.Styles().Count(), want.Styles().Count());
    EXPECT_EQ(got.Styles().CodeCount(), want.Styles().CodeCount());
    for (int s = 1; s <= got.NumSheets(); ++s) {
        SCOPED_TRACE(s);
        const Worksheet& a = got.SheetAt(s);
        const Worksheet& b = want.SheetAt(s);
        ASSERT_EQ(a.RowCount(), b.RowCount());
        for (int r = 1; r <= a.RowCount(); ++r) {
            SCOPED_TRACE(r);
            const RowRec& x = a.Rows()[size_t(r) - 1];
            const RowRec& y = b.Rows()[size_t(r) - 1];
            EXPECT_EQ(x.height, y.height);
            EXPECT_EQ(x.hasStyle, y.hasStyle);
            // The style of a row means something only when hasStyle is set. Otherwise both sides
            // count as 0, so a leftover value does not matter.
            EXPECT_EQ(x.hasStyle ? x.style : 0u, y.hasStyle ? y.style : 0u);
            EXPECT_EQ(x.hidden, y.hidden);
            ASSERT_EQ(x.cells.size(), y.cells.size());
            for (size_t c = 0; c < x.cells.size(); ++c) {
                EXPECT_EQ(x.cells[c].col, y.cells[c].col);
                EXPECT_EQ(x.cells[c].style, y.cells[c].style);
                EXPECT_EQ(got.EntrySRC(s, r, x.cells[c].col), want.EntrySRC(s, r, y.cells[c].col));
            }
        }
        EXPECT_TRUE(a.Cols() == b.Cols());
        EXPECT_EQ(a.merges, b.merges);
        EXPECT_EQ(a.view, b.view);
    }
}

} // namespace

// The undo point of a command that changes only the look of the selection gives back the sheet
// record for record, as the copy of the whole workbook did, whatever the selection's shape.
TEST_F(Formats, ALookUndoneIsTheSheetAsItWasForEverySelection) {
    struct Case {
        // The selection is what the undo point keeps, so each command stays within the rows and
        // columns of its own selection.
        const char* what;
        std::vector<Range> selection;
        std::function<void(Workbook&)> command;
    };
    const auto bold = [](Workbook& b) {
        FontChange change;
        change.bold = true;
        b.Formats().SetFont(change);
    };
    const auto fill = [](Workbook& b) { b.Formats().SetPattern(1, Rgb(255, 255, 0), Rgb(255, 255, 0)); };
    const auto border = [](Workbook& b) {
        BorderChange change;
        change.outline = 2;
        change.insideHorizontal = 1;
        b.Formats().SetBorders(change);
    };
    const Case cases[] = {
        {"bold on a range", {Range{2, 2, 4, 3}}, bold},
        {"a fill on a range reaching empty cells", {Range{3, 1, 8, 5}}, fill},
        {"borders on a range", {Range{1, 1, 5, 4}}, border},
        {"bold on two ranges", {Range{1, 1, 2, 2}, Range{4, 3, 5, 4}}, bold},
        {"a fill on whole rows", {Range::Rows(2, 3)}, fill},
        {"bold on whole columns", {Range::Cols(2, 3)}, bold},
        {"a fill past the last row", {Range{5, 2, 12, 3}}, fill},
        {"a number format", {Range{1, 1, 6, 2}}, [](Workbook& b) { b.Formats().SetNumberFormat("0.000"); }},
        {"merged and aligned",
         {Range{2, 2, 3, 4}},
         [](Workbook& b) {
             b.Layout().MergeCells(Range{2, 2, 3, 4});
             b.Formats().SetAlignment(7, 1, -1, -1);
         }},
        {"row heights and column widths",
         {Range{2, 2, 7, 3}},
         [](Workbook& b) {
             b.Layout().SetRowHeight(2, 7, 600);
             b.Layout().SetColWidth(2, 3, 5000);
             b.Layout().SetRowHidden(3, 3, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workbook b;
        // The second sheet is never touched, and the comparison confirms that the undo leaves it
        // alone.
        b.SetNumSheets(2);
        // Skips the cells whose row and column add up to a multiple of 3, such as (1, 2) and (3,
        // 3), so the selections cover cells with and without content.
        for (int r = 1; r <= 5; ++r)
            for (int col = 1; col <= 4; ++col)
                if ((r + col) % 3 != 0)
                    b.SetEntrySRC(1, r, col, QStringLiteral("L%1C%2").arg(r).arg(col));
        b.SetFormulaSRC(1, 6, 1, QStringLiteral("SUM(A1:A5)"));
        b.Selections().SetSelection(1, 2, 5, 2);
        b.Formats().SetPattern(1, Rgb(0, 0, 255), Rgb(0, 0, 255));
        b.Layout().SetRowHeight(4, 4, 400);
        // The selection has to stand before both the clone and the undo point: the clone must hold
        // the same state, and the point takes its cells from the selection.
        b.Selections().SetSelection(c.selection);
        const std::unique_ptr<Workbook> before = b.Clone();
        b.SetFormatUndoPoint();
        EXPECT_TRUE(b.HasUndoPoint());
        c.command(b);
        EXPECT_TRUE(b.Undo());
        ExpectSameSheet(b, *before);
        // An undo uses the point up, so a second one has nothing to do and returns false.
        EXPECT_FALSE(b.HasUndoPoint());
        EXPECT_FALSE(b.Undo());
    }
}

// A full undo point taken after a look's replaces it, and the other way round.
TEST_F(Formats, TheLastUndoPointIsTheOneUndone) {
    book.SetEntrySRC(1, 1, 1, QStringLiteral("un"));
    book.Selections().SetSelection(1, 1, 1, 1);
    book.SetFormatUndoPoint();
    book.Formats().SetPattern(1, Rgb(255, 0, 0), Rgb(255, 0, 0));
    // The full point is taken after the fill and replaces the point of the look. The undo
    // therefore brings back the text "un" but leaves pattern 1, and no older point remains behind
    // it.
    book.SetUndoPoint();
    book.SetEntrySRC(1, 1, 1, QStringLiteral("deux"));
    EXPECT_TRUE(book.Undo());
    EXPECT_EQ(book.TextSRC(1, 1, 1), QStringLiteral("un"));
    EXPECT_EQ(book.Formats().PatternSRC(1, 1, 1).pattern, 1);
    EXPECT_FALSE(book.Undo());

    book.SetUndoPoint();
    // Now the look's point comes last and replaces the full one. Undoing it restores pattern 1,
    // and the second undo again finds nothing.
    book.SetFormatUndoPoint();
    book.Formats().SetPattern(0, 0, 0);
    EXPECT_TRUE(book.Undo());
    EXPECT_EQ(book.Formats().PatternSRC(1, 1, 1).pattern, 1);
    EXPECT_FALSE(book.Undo());
}

// A look undone takes back only the cells it kept: cells formatted since then outside them keep
// their new formats, which the table must still hold.
TEST_F(Formats, AnUndoneLookLeavesTheFormatsMadeSinceForOtherCells) {
    book.SetNumSheets(2);
    book.SetEntrySRC(1, 1, 1, QStringLiteral("un"));
    book.SetEntrySRC(1, 5, 2, QStringLiteral("deux"));
    book.SetEntrySRC(2, 3, 3, QStringLiteral("trois"));
    book.Selections().SetSelection(1, 1, 1, 1);
    book.SetFormatUndoPoint();
    book.Formats().SetPattern(1, Rgb(255, 0, 0), Rgb(255, 0, 0));
    // Formats made after the point, for cells it does not reach, on this sheet and another.
    book.Formats().FormatRange(1, Range::Cell(5, 2), [](CellFormat& f) { f.font.italic = true; });
    // Nothing else in this book has size 333, so this cell needs a format that was not in the
    // table when the point was taken. An undo that simply cut the table back to its earlier length
    // would lose it.
    book.Formats().FormatRange(2, Range::Cell(3, 3), [](CellFormat& f) { f.font.size20 = 333; });
    book.Formats().FormatRange(1, Range::Cols(7, 7), [](CellFormat& f) { f.font.underline = true; });
    ASSERT_TRUE(book.Undo());
    EXPECT_NE(book.Formats().PatternSRC(1, 1, 1).pattern, 1);
    EXPECT_TRUE(book.Formats().FormatSRC(1, 5, 2).font.italic);
    EXPECT_EQ(book.Formats().FormatSRC(2, 3, 3).font.size20, 333);
    // Cell (9, 7) was never written itself, so this checks the format held by the whole of column
    // 7.
    EXPECT_TRUE(book.Formats().FormatSRC(1, 9, 7).font.underline);
}

// A look kept of cells that have since moved or gone is not put back on others.
TEST_F(Formats, ALookIsForgottenWhenTheCellsMoveOrTheWorkbookIsReplaced) {
    // Takes a point and changes the look straight after it. It is called again before each step
    // because the step before has made the book forget its point.
    const auto keep = [](Workbook& b) {
        b.Selections().SetSelection(1, 1, 3, 2);
        b.SetFormatUndoPoint();
        b.Formats().SetPattern(1, Rgb(255, 0, 0), Rgb(255, 0, 0));
    };
    keep(book);
    // Inserts two full rows above and through the kept cells. Putting the old look back by
    // position would then paint cells that did not have it, so the point is dropped.
    book.Ranges().InsertRange(1, 1, 2, kMaxCols, Shift::Down, false);
    EXPECT_FALSE(book.HasUndoPoint());
    keep(book);
    book.Ranges().DeleteRange(1, 1, 1, kMaxCols, Shift::Up, false);
    EXPECT_FALSE(book.HasUndoPoint());
    keep(book);
    book.ClearWorkbook();
    EXPECT_FALSE(book.HasUndoPoint());
    keep(book);
    Workbook other;
    book.RestoreFrom(other);
    EXPECT_FALSE(book.Undo());
}

// A look given again finds the formats it made before, for as long as the workbook holds them:
// once an undo has taken them back and other formats have taken their places, the look makes its
// formats afresh, as in a workbook that never had them.
TEST_F(Formats, ALookGivenAgainAfterAnUndoMakesItsFormatsAfresh) {
    // Each of the four rows gets a fill of its own, with red 10, 20, 30 and 40, so one change of
    // font over all of them has to make several formats.
    const auto setUp = [](Workbook& b) {
        for (int r = 1; r <= 4; ++r) {
            b.SetEntrySRC(1, r, 1, QStringLiteral("L%1").arg(r));
            b.Selections().SetSelection(r, 1, r, 3);
            b.Formats().SetPattern(1, Rgb(10 * r, 0, 0), Rgb(10 * r, 0, 0));
        }
    };
    FontChange bold;
    bold.bold = true;
    bold.size20 = 240;
    // The order counts: the green fill adds new formats first, which may take the places that the
    // undo freed, and only then is the bold look given again. An index remembered from before the
    // undo could by now name a green format.
    const auto finish = [&](Workbook& b) {
        b.Selections().SetSelection(1, 1, 2, 3);
        b.Formats().SetPattern(1, Rgb(0, 200, 0), Rgb(0, 200, 0));
        b.Selections().SetSelection(1, 1, 4, kMaxCols);
        b.Formats().SetFont(bold);
        b.Selections().SetSelection(2, 2, 3, 2);
        b.Formats().SetAlignment(3, 1, -1, -1);
    };
    Workbook fresh;
    setUp(fresh);
    finish(fresh);
    setUp(book);
    // Gives the bold look to rows 1 and 2 and undoes it, which is the one thing that the fresh
    // book never goes through. After the same finish, both books have to look alike.
    book.Selections().SetSelection(1, 1, 2, kMaxCols);
    book.SetFormatUndoPoint();
    book.Formats().SetFont(bold);
    ASSERT_TRUE(book.Undo());
    finish(book);
    // Row 5 and column 4 reach past the filled cells, so cells with no fill or no format at all
    // are compared too.
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 4; ++c) {
            SCOPED_TRACE(QStringLiteral("%1,%2").arg(r).arg(c).toStdString());
            EXPECT_EQ(book.Formats().FormatSRC(1, r, c), fresh.Formats().FormatSRC(1, r, c));
        }
    // These two checks look at fixed values, as two books that were wrong in the same way would
    // still agree with each other.
    EXPECT_TRUE(book.Formats().FontSRC(1, 4, 2).bold);
    EXPECT_EQ(book.Formats().FormatSRC(1, 1, 1).fill.foreground.value, Rgb(0, 200, 0));
}
