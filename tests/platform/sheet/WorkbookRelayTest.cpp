// Rows laid again over themselves and a row's cells written in one pass end as the plain ways of
// doing the same leave them: deleting the rows before laying, writing the cells one by one.
#include <gtest/gtest.h>

#include <functional>

#include "platform/sheet/Workbook.h"
#include "tests/platform/sheet/SheetTestSupport.h"

using namespace sheet;

namespace {

class Relay : public sheettest::FrenchDisplay {
protected:
    // Every cell's entry, shown text and format, every row's height, visibility and heading, on
    // both sheets, over more rows than any case uses.
    static QStringList Shot(const Workbook& book, std::vector<CellFormat>& formats) {
        QStringList out;
        for (int s = 1; s <= book.NumSheets(); ++s) {
            out << QStringLiteral("sheet %1 data %2").arg(s).arg(book.LastDataRow(s));
            for (int r = 1; r <= 14; ++r) {
                out << QStringLiteral("%1 h %2 %3 [%4]")
                           .arg(r)
                           .arg(book.Layout().RowHeight(r, s))
                           .arg(book.Layout().IsRowVisible(r, s))
                           .arg(book.Display().RowHeadingText(r, s));
                for (int c = 1; c <= 5; ++c) {
                    out << QStringLiteral("%1,%2 %3 -> %4").arg(r).arg(c).arg(book.EntrySRC(s, r, c), book.TextSRC(s, r, c));
                    formats.push_back(book.Formats().FormatSRC(s, r, c));
                }
            }
        }
        return out;
    }
    using Cells = std::vector<std::pair<int, CellValue>>;
    using LayRows = std::function<void(Workbook&, const std::function<void(int, const Cells&)>&)>;
    // Rows 1..lastRow of an `old` sheet laid again over themselves, each row written through
    // SetLaidRowValues, end as the same rows deleted and laid with SetRowValues: a value written
    // afterwards into `changed` reaches the formula in column 1 of `formulaRow` in both.
    static void ExpectLaidOverAsAfresh(const std::function<void(Workbook&)>& old, int lastRow, const LayRows& lay,
                                       std::pair<int, int> changed, int formulaRow) {
        Workbook over, fresh;
        old(over);
        old(fresh);
        over.Ranges().LayAgainOver(1, 1, lastRow, [&] {
            lay(over, [&](int r, const Cells& cells) { over.Ranges().SetLaidRowValues(1, r, cells); });
        });
        fresh.Ranges().DeleteCells(1, Range::Rows(1, lastRow), Shift::Up);
        lay(fresh, [&](int r, const Cells& cells) { fresh.Ranges().SetRowValues(1, r, cells); });
        for (Workbook* b : {&over, &fresh})
            b->SetNumberSRC(1, changed.first, changed.second, 40);
        std::vector<CellFormat> overFormats, freshFormats;
        EXPECT_EQ(Shot(over, overFormats), Shot(fresh, freshFormats));
        EXPECT_TRUE(overFormats == freshFormats);
        EXPECT_EQ(over.TextSRC(1, formulaRow, 1), fresh.TextSRC(1, formulaRow, 1));
    }
    // An old sheet 1 of ten rows: values, a formula reading another row, a bold row, a high row,
    // a hidden one and a heading.
    static void Old(Workbook& book) {
        book.SetNumSheets(2);
        for (int r = 1; r <= 10; ++r) {
            book.SetNumberSRC(1, r, 1, r);
            book.SetTextSRC(1, r, 2, QStringLiteral("ancienne %1").arg(r));
        }
        book.SetFormulaSRC(1, 10, 3, QStringLiteral("SUM(A1:A9)"));
        book.Formats().FormatRange(1, Range{4, 1, 4, 5}, [](CellFormat& f) { f.font.bold = true; });
        book.Layout().SetRowHeight(5, 5, 600, 1);
        book.Layout().SetRowHidden(6, 6, true, 1);
        book.Display().SetRowHeadingText(7, QStringLiteral("H"), 1);
    }
    // The new rows: fewer, with their own formula, format and hidden row.
    static void Lay(Workbook& book) {
        for (int r = 1; r <= 4; ++r)
            book.SetNumberSRC(1, r, 1, 10 * r);
        book.SetFormulaSRC(1, 5, 1, QStringLiteral("SUM(A1:A4)"));
        book.Formats().FormatRange(1, Range{5, 1, 5, 5}, [](CellFormat& f) { f.font.italic = true; });
        book.Layout().SetRowHidden(2, 2, true, 1);
    }
};

} // namespace

TEST_F(Relay, RowsLaidAgainOverThemselvesEndAsDeletedAndLaidAgain) {
    struct Case {
        const char* name;
        std::function<void(Workbook&)> more; // what the old book holds besides its rows
        int lastRow;                         // the last row laid again
    };
    const Case cases[] = {
        {"nothing else", [](Workbook&) {}, 10},
        {"more rows asked than the sheet holds", [](Workbook&) {}, 30},
        {"a formula of another sheet reads the rows", [](Workbook& b) { b.SetFormulaSRC(2, 1, 1, QStringLiteral("Feuil1!A3*2")); }, 10},
        {"a name reads the rows", [](Workbook& b) { b.DefinedNames().DefineReference(QStringLiteral("Zone"), 1, 2, 1); }, 10},
        {"rows below those laid again", [](Workbook& b) { b.SetNumberSRC(1, 12, 1, 12); }, 10},
        {"a formula above those laid again", [](Workbook& b) { b.SetFormulaSRC(1, 1, 4, QStringLiteral("A3")); }, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int first = std::string_view(c.name).starts_with("a formula above") ? 2 : 1;
        Workbook over, fresh;
        for (Workbook* b : {&over, &fresh}) {
            Old(*b);
            c.more(*b);
        }
        over.Ranges().LayAgainOver(1, first, c.lastRow, [&] { Lay(over); });
        fresh.Ranges().DeleteCells(1, Range::Rows(first, c.lastRow), Shift::Up);
        Lay(fresh);
        // Values written after the lay reach the formulas that read them in both.
        for (Workbook* b : {&over, &fresh})
            b->SetNumberSRC(1, 3, 1, 7);
        std::vector<CellFormat> overFormats, freshFormats;
        EXPECT_EQ(Shot(over, overFormats), Shot(fresh, freshFormats));
        EXPECT_TRUE(overFormats == freshFormats);
    }
}

TEST_F(Relay, ARowsCellsWrittenTogetherEndAsWrittenOneByOne) {
    using Cells = std::vector<std::pair<int, CellValue>>;
    struct Case {
        const char* name;
        Cells cells;
    };
    const Case cases[] = {
        {"numbers and texts", {{1, CellValue::Number(2)}, {2, CellValue::Text(QStringLiteral("deux"))}, {5, CellValue::Number(5)}}},
        {"over a formula and an old text", {{3, CellValue::Number(9)}, {4, CellValue::Text(QStringLiteral("neuf"))}}},
        {"an empty value takes the old text away", {{2, CellValue{}}, {4, CellValue{}}, {6, CellValue::Number(1)}}},
        {"columns out of order", {{5, CellValue::Number(1)}, {1, CellValue::Number(3)}, {5, CellValue::Number(4)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workbook together, oneByOne;
        for (Workbook* b : {&together, &oneByOne}) {
            b->SetNumSheets(2);
            b->Formats().FormatRange(1, Range::Rows(2, 2), [](CellFormat& f) { f.font.bold = true; });
            b->SetFormulaSRC(1, 2, 3, QStringLiteral("A1+1"));
            b->SetTextSRC(1, 2, 4, QStringLiteral("ancien"));
            b->SetFormulaSRC(2, 1, 1, QStringLiteral("Feuil1!A2+Feuil1!C2+Feuil1!E2"));
        }
        together.Ranges().SetRowValues(1, 2, c.cells);
        for (const auto& [col, value] : c.cells)
            oneByOne.SetValueSRC(1, 2, col, value);
        std::vector<CellFormat> togetherFormats, oneByOneFormats;
        EXPECT_EQ(Shot(together, togetherFormats), Shot(oneByOne, oneByOneFormats));
        EXPECT_TRUE(togetherFormats == oneByOneFormats);
    }
}

TEST_F(Relay, RowsLaidAgainWithTheValuesTheyHeldEndAsDeletedAndLaidAgain) {
    using Cells = std::vector<std::pair<int, CellValue>>;
    // The old rows: a formatted column, values, a bold row, a high one, a hidden one, a formula.
    const auto old = [](Workbook& b) {
        b.SetNumSheets(2);
        b.Formats().FormatRange(1, Range::Cols(2, 2), [](CellFormat& f) { f.font.italic = true; });
        Old(b);
        b.SetNumberSRC(1, 8, 4, -0.0);
        b.Formats().FormatRange(1, Range{1, 1, 10, 5}, [](CellFormat& f) { f.borders[kLeft].style = 1; });
    };
    // Each old row written again: the same values, or one value, text or column other.
    const auto rowOf = [](int r) {
        Cells cells = {{1, CellValue::Number(r)}, {2, CellValue::Text(QStringLiteral("ancienne %1").arg(r))}};
        switch (r) {
        case 2: cells[1].second = CellValue::Text(QStringLiteral("Ancienne 2")); break;
        case 3: cells[0].second = CellValue::Number(3.0000001); break;
        case 5: cells.emplace_back(3, CellValue::Number(1)); break;
        case 6: cells.pop_back(); break;
        case 7: cells.emplace_back(3, CellValue{}); break;
        case 8: cells.emplace_back(4, CellValue::Number(0.0)); break;
        case 9: cells.emplace_back(4, CellValue::Text(QStringLiteral("neuf"))); break;
        default: break;
        }
        return cells;
    };
    // The old rows laid in their places, or moved down by two new rows above them, or up when
    // the first two go.
    for (const int shift : {0, 2, -2}) {
        SCOPED_TRACE(shift);
        const auto lay = [&](Workbook& b, const std::function<void(int, const Cells&)>& write) {
            b.SetFormulaSRC(1, 11, 1, QStringLiteral("SUM(A1:A10)"));
            b.SetTextSRC(1, 4 + shift, 5, QStringLiteral("avant"));
            for (int r = 1; r <= 2 && shift > 0; ++r)
                write(r, {{1, CellValue::Number(100 + r)}, {2, CellValue::Text(QStringLiteral("nouvelle"))}});
            for (int r = shift < 0 ? 1 - shift : 1; r <= 10; ++r)
                write(r + shift, rowOf(r));
            b.Formats().FormatRange(1, Range{3, 1, 3, 5}, [](CellFormat& f) { f.font.bold = true; });
            b.Layout().SetRowHeightAuto(1, 2, 12, 2, true, 1);
        };
        ExpectLaidOverAsAfresh(old, 12, lay, {4, 1}, 11);
    }
}

TEST_F(Relay, RowsMovedUpOrDownByTheLayEndAsDeletedAndLaidAgain) {
    // A line's row: its number and key in columns 1 and 5, which change when lines above it come
    // or go, its texts and quantity in between. Line 9 has no quantity, line 10 a negative zero.
    const auto lineRow = [](int line, int row) {
        Cells cells = {{1, CellValue::Number(row)},
                       {2, CellValue::Text(QStringLiteral("libellé %1").arg(line))},
                       {3, CellValue::Number(line == 10 ? -0.0 : 1.5 * line)},
                       {4, CellValue::Text(QStringLiteral("m²"))},
                       {5, CellValue::Number(1000 + row)}};
        if (line == 9)
            cells.erase(cells.begin() + 2);
        return cells;
    };
    // The old rows: twelve lines over a formatted column, bordered cells, a bold row.
    const auto old = [&](Workbook& b) {
        b.SetNumSheets(2);
        b.Formats().FormatRange(1, Range::Cols(2, 2), [](CellFormat& f) { f.font.italic = true; });
        for (int r = 1; r <= 12; ++r)
            b.Ranges().SetRowValues(1, r, lineRow(r, r));
        b.SetFormulaSRC(1, 13, 1, QStringLiteral("SUM(C1:C12)"));
        b.Formats().FormatRange(1, Range{1, 1, 12, 5}, [](CellFormat& f) { f.borders[kLeft].style = 1; });
        b.Formats().FormatRange(1, Range::Rows(8, 8), [](CellFormat& f) { f.font.bold = true; });
    };
    struct Case {
        const char* name;
        int moved; // rows the lines after line 4 move down (up when less than 0)
        std::function<void(Cells&, int)> alter; // a line's row as the lay writes it
    };
    const Case cases[] = {
        {"two lines taken out", -2, [](Cells&, int) {}},
        {"two lines put in", 2, [](Cells&, int) {}},
        {"one line taken out, quantities changed", -1,
         [](Cells& c, int line) {
             if (line == 7)
                 c[2].second = CellValue::Number(7);
             if (line == 10)
                 c[2].second = CellValue::Number(0.0);
         }},
        {"three lines taken out, cells come and go", -3,
         [](Cells& c, int line) {
             if (line == 8)
                 c[2].second = CellValue::Text(QStringLiteral("huit"));
             if (line == 9)
                 c.insert(c.begin() + 2, {3, CellValue::Number(9)});
             if (line == 10)
                 c.erase(c.begin() + 2);
             if (line == 11)
                 c[3].second = CellValue{};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lay = [&](Workbook& b, const std::function<void(int, const Cells&)>& write) {
            b.SetFormulaSRC(1, 16, 1, QStringLiteral("SUM(C1:C15)"));
            int row = 1;
            for (int line = 1; line <= 12; ++line) {
                if (line == 5)
                    for (int n = 0; n < c.moved; ++n, ++row)
                        write(row, lineRow(100 + n, row));
                if (line >= 5 && line < 5 - c.moved)
                    continue;
                Cells cells = lineRow(line, row);
                c.alter(cells, line);
                write(row++, cells);
            }
            b.Formats().FormatRange(1, Range{6, 1, 6, 5}, [](CellFormat& f) { f.font.underline = true; });
        };
        ExpectLaidOverAsAfresh(old, 13, lay, {2, 3}, 16);
    }
}
