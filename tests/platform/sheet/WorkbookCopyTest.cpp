#include <QString>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "platform/sheet/CellFormat.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"
#include "tests/platform/sheet/SheetTestSupport.h"

// A block copy writes each target row in one run; it must leave exactly the records, pools and
// formats that copying the cells one at a time leaves, whatever the source and target share.
using namespace sheet;

namespace {

class WorkbookCopy : public sheettest::FrenchDisplay {};

// Numbers, texts, formulas (relative, absolute, into another sheet), formats alone, a gap row, a
// column format and a row format, row heights.
void FillSource(Workbook& b) {
    b.SetNumSheets(2);
    b.SetSheetName(1, QStringLiteral("Devis"));
    b.SetSheetName(2, QStringLiteral("Taux"));
    b.SetNumberSRC(2, 1, 1, 1.5);
    b.Selections().SetSelection(1, 8, kMaxRows, 8, 1);
    b.Formats().SetPattern(1, 0xFF00, 0xFFFFFF);
    b.Selections().SetSelection(20, 1, 20, kMaxCols, 1);
    b.Formats().SetNumberFormat(QStringLiteral("0.000"));
    for (int r = 1; r <= 12; ++r) {
        if (r == 7)
            continue;
        b.SetNumberSRC(1, r, 1, r * 1.25);
        b.SetTextSRC(1, r, 2, QStringLiteral("Article %1").arg(r));
        b.SetFormulaSRC(1, r, 3, QStringLiteral("A%1*2+Taux!A1").arg(r));
        b.SetFormulaSRC(1, r, 4, QStringLiteral("$A$1+C%1").arg(r));
        if (r % 2 == 0) {
            b.Selections().SetSelection(r, 5, r, 5, 1);
            b.Formats().SetPattern(5, 255, 0xFFFFFF);
        }
        if (r % 3 == 0) {
            b.Selections().SetSelection(r, 1, r, 2, 1);
            b.Formats().SetNumberFormat(QStringLiteral("0.00"));
            b.SetTextSRC(1, r, 6, QStringLiteral("Note %1").arg(r));
        }
    }
    // Readers of the blocks the cases copy over.
    b.SetFormulaSRC(1, 40, 1, QStringLiteral("SUM(A1:O16)"));
    b.SetFormulaSRC(1, 41, 1, QStringLiteral("C5+D5"));
    b.SetFormulaSRC(1, 42, 1, QStringLiteral("SUM(A20:L37)"));
    b.Layout().SetRowHeight(3, 4, 700, 1);
    b.Layout().SetRowHidden(5, 5, true, 1);
    b.Selections().SetSelection(1, 1, 1, 1, 1);
}

// The copy done the plain way: the target cleared as the copy clears it, then each source record
// copied on its own from a copy of the source taken before anything changed, and for whole rows
// their heights and formats.
void CellByCell(Workbook& to, const Range& dst, const Workbook& src, const Range& from, CopyKind kind) {
    const std::unique_ptr<Workbook> before = src.Clone();
    const Worksheet& sws = before->SheetAt(1);
    const int tilesR = dst.Rows() % from.Rows() == 0 ? dst.Rows() / from.Rows() : 1;
    const int tilesC = dst.Cols() % from.Cols() == 0 ? dst.Cols() / from.Cols() : 1;
    const Range target{dst.row1, dst.col1, std::min(kMaxRows, dst.row1 + tilesR * from.Rows() - 1),
                       std::min(kMaxCols, dst.col1 + tilesC * from.Cols() - 1)};
    to.Ranges().ClearCells(1, target,
                           kind == CopyKind::All       ? ClearKind::All
                           : kind == CopyKind::Formats ? ClearKind::Formats
                                                       : ClearKind::Contents);
    const bool rowFormats = from.IsWholeRows() && (kind == CopyKind::All || kind == CopyKind::Formats);
    for (int tr = 0; tr < tilesR; ++tr)
        for (int tc = 0; tc < tilesC; ++tc)
            for (int r = from.row1; r <= from.row2; ++r) {
                const int toRow = dst.row1 + tr * from.Rows() + r - from.row1;
                if (toRow > kMaxRows)
                    break;
                if (rowFormats) {
                    RowRec& a = to.SheetAt(1).TouchRow(toRow);
                    const RowRec* b = sws.RowAt(r);
                    a.height = b ? b->height : -1;
                    a.hidden = b && b->hidden;
                    a.hasStyle = b && b->hasStyle;
                    a.style = 0;
                    if (b) {
                        // Formats of another book are found again, or added, in this one's table.
                        CellFormat f = before->Styles().At(b->style);
                        f.numberFormat = to.Styles().InternCode(before->Styles().Code(f.numberFormat));
                        a.style = to.Styles().Intern(f);
                    }
                }
                const RowRec* row = sws.RowAt(r);
                if (!row)
                    continue;
                for (const CellRec& c : row->cells) {
                    const int toCol = dst.col1 + tc * from.Cols() + c.col - from.col1;
                    if (c.col >= from.col1 && c.col <= from.col2 && toCol <= kMaxCols)
                        to.Ranges().CopyCells(1, Range::Cell(toRow, toCol), *before, 1, Range::Cell(r, c.col),
                                              kind);
                }
            }
}

// Every record of the first sheet with what it shows, every row's attributes, and the size of
// the pools and of the style table.
std::vector<QString> Records(const Workbook& b) {
    const Worksheet& ws = b.SheetAt(1);
    std::vector<QString> out{QStringLiteral("rows %1 formulas %2 styles %3")
                                 .arg(ws.RowCount())
                                 .arg(ws.FormulaCount())
                                 .arg(b.Styles().Count())};
    for (int r = 1; r <= ws.RowCount(); ++r) {
        const RowRec& row = *ws.RowAt(r);
        out.push_back(QStringLiteral("R%1 h%2 %3 s%4 %5")
                          .arg(r)
                          .arg(row.height)
                          .arg(row.hidden)
                          .arg(row.style)
                          .arg(row.hasStyle));
        for (const CellRec& c : row.cells) {
            const CellValue v = ws.Value(c);
            out.push_back(QStringLiteral("R%1C%2 k%3 f%4 s%5 [%6] %7 %8")
                              .arg(r)
                              .arg(c.col)
                              .arg(c.kind)
                              .arg(c.flags)
                              .arg(c.style)
                              .arg(ws.Formula(c) ? b.FormulaSRC(1, r, c.col) : QString())
                              .arg(v.number)
                              .arg(v.text));
        }
    }
    return out;
}

} // namespace

TEST_F(WorkbookCopy, BlockCopiesLeaveWhatCellByCellCopiesLeave) {
    struct Case {
        const char* what;
        bool otherBook;
        Range from, dst;
        CopyKind kind;
    };
    const Case cases[] = {
        {"beside the source", false, {1, 1, 12, 6}, {1, 10, 12, 15}, CopyKind::All},
        {"three rows down over itself", false, {1, 1, 12, 6}, {4, 1, 15, 6}, CopyKind::All},
        {"up and left over itself", false, {3, 2, 12, 6}, {1, 1, 10, 5}, CopyKind::All},
        {"onto itself", false, {1, 1, 12, 6}, {1, 1, 12, 6}, CopyKind::All},
        {"values one column right over itself", false, {1, 1, 12, 6}, {1, 2, 12, 7}, CopyKind::Values},
        {"formats over the source's contents", false, {1, 1, 12, 6}, {2, 3, 13, 8}, CopyKind::Formats},
        {"repeated over a larger target", false, {2, 1, 3, 4}, {20, 1, 25, 8}, CopyKind::Formulas},
        {"repeated over itself", false, {2, 1, 3, 4}, {1, 1, 6, 8}, CopyKind::All},
        {"cut at the sheet's edges", false, {1, 1, 12, 6}, {65530, 252, 65536, 256}, CopyKind::All},
        {"whole rows down over themselves", false, Range::Rows(2, 5), Range::Rows(4, 7), CopyKind::All},
        {"from another book over cells", true, {1, 1, 12, 6}, {5, 2, 16, 7}, CopyKind::All},
        {"from another book repeated", true, {1, 1, 4, 6}, {30, 1, 37, 12}, CopyKind::FormulasAndValues},
        {"from another book into formats", true, {1, 1, 12, 6}, {1, 5, 12, 10}, CopyKind::Formats},
        {"whole rows from another book", true, Range::Rows(18, 21), Range::Rows(2, 5), CopyKind::All},
        // Every target cell written whole over cells holding formats only (column E's fill on
        // even rows, column H's and row 20's formats).
        {"full cells over formatted cells", false, {8, 1, 12, 1}, {8, 5, 12, 5}, CopyKind::All},
        {"full cells repeated over row and column formats",
         false,
         {8, 1, 9, 3},
         {14, 8, 23, 10},
         CopyKind::All},
        {"full cells from another book over formatted cells",
         true,
         {8, 3, 12, 4},
         {8, 7, 12, 8},
         CopyKind::All},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workbook source;
        FillSource(source);
        // The target of a copy between books holds cells and formats of its own.
        Workbook other;
        FillSource(other);
        other.Selections().SetSelection(1, 1, 1, 1, 1);
        other.Formats().SetFont(QStringLiteral("Courier"), 14, 1, -1, -1, -1, -1, -1, -1);
        Workbook& into = c.otherBook ? other : source;
        std::unique_ptr<Workbook> expected = into.Clone();
        CellByCell(*expected, c.dst, source, c.from, c.kind);
        into.Ranges().CopyCells(1, c.dst, source, 1, c.from, c.kind);
        EXPECT_EQ(Records(into), Records(*expected));
        // The formulas written and those reading the target follow a change of their inputs
        // without a full recalculation, as they would after a recalculation.
        for (Workbook* b : {&into, expected.get()}) {
            b->SetNumberSRC(1, 1, 1, 100);
            b->SetNumberSRC(2, 1, 1, 4);
        }
        const std::vector<QString> followed = Records(into);
        EXPECT_EQ(followed, Records(*expected));
        into.Calc().Recalc();
        EXPECT_EQ(Records(into), followed);
    }
}

// A row said to look like another must be one that copying the other's formats onto would not
// change: the report skips that copy on the word of this test.
TEST_F(WorkbookCopy, ARowLooksLikeAnotherOnlyWhenCopyingItsFormatsChangesNothing) {
    const auto bold = [](CellFormat& f) { f.font.bold = true; };
    const auto italic = [](CellFormat& f) { f.font.italic = true; };
    struct Case {
        const char* what;
        std::function<void(Workbook&)> row3; // what row 3 gets under the model, row 2
        bool alike;
    };
    const std::vector<Case> cases = {
        {"blank under the model's look",
         [&](Workbook& b) { b.Formats().FormatRange(1, Range::Cell(3, 2), bold); }, true},
        {"values, the same look",
         [&](Workbook& b) {
             b.SetNumberSRC(1, 3, 1, 7);
             b.SetTextSRC(1, 3, 4, QStringLiteral("x"));
             b.Formats().FormatRange(1, Range::Cell(3, 2), bold);
         },
         true},
        // The copy clears the value's format to the default where the model's cell is blank.
        {"a value in the column's format",
         [&](Workbook& b) {
             b.Formats().FormatRange(1, Range::Cell(3, 2), bold);
             b.SetNumberSRC(1, 3, 5, 1);
         },
         false},
        {"the model's bold missing", [](Workbook&) {}, false},
        {"another font on one cell",
         [&](Workbook& b) {
             b.Formats().FormatRange(1, Range::Cell(3, 2), bold);
             b.Formats().FormatRange(1, Range::Cell(3, 3), italic);
         },
         false},
        {"a cell over the column's format",
         [&](Workbook& b) {
             b.Formats().FormatRange(1, Range::Cell(3, 2), bold);
             b.Formats().FormatRange(1, Range::Cell(3, 5), italic);
         },
         false},
        {"taller",
         [&](Workbook& b) {
             b.Formats().FormatRange(1, Range::Cell(3, 2), bold);
             b.Layout().SetRowHeight(3, 3, 600, 1);
         },
         false},
        {"hidden",
         [&](Workbook& b) {
             b.Formats().FormatRange(1, Range::Cell(3, 2), bold);
             b.Layout().SetRowHidden(3, 3, true, 1);
         },
         false},
        {"a format of its own as a row",
         [&](Workbook& b) {
             b.Formats().FormatRange(1, Range::Cell(3, 2), bold);
             b.Formats().FormatRange(1, Range::Rows(3, 3), italic);
         },
         false},
    };
    for (const Case& c : cases) {
        Workbook b;
        b.Formats().FormatRange(1, Range{1, 5, kMaxRows, 5}, [](CellFormat& f) { f.font.underline = true; });
        b.SetNumberSRC(1, 2, 1, 3);
        b.SetTextSRC(1, 2, 2, QStringLiteral("Famille"));
        b.Formats().FormatRange(1, Range::Cell(2, 2), bold);
        c.row3(b);
        const bool alike = b.Ranges().RowLooksLike(1, 3, 2);
        EXPECT_EQ(alike, c.alike) << c.what;
        const auto look = [](const Workbook& w) {
            std::vector<QString> out{
                QStringLiteral("h%1 %2").arg(w.Layout().RowHeight(3, 1)).arg(w.Layout().RowHidden(3, 1))};
            for (int col = 1; col <= 8; ++col) {
                const CellFormat& f = w.Formats().FormatSRC(1, 3, col);
                out.push_back(QStringLiteral("%1 %2 %3 %4")
                                  .arg(col)
                                  .arg(f.font.bold)
                                  .arg(f.font.italic)
                                  .arg(f.font.underline));
            }
            return out;
        };
        const std::vector<QString> before = look(b);
        b.Ranges().CopyCells(1, Range::Rows(3, 3), b, 1, Range::Rows(2, 2), CopyKind::Formats);
        if (alike)
            EXPECT_EQ(look(b), before) << c.what;
        else
            EXPECT_NE(look(b), before) << c.what;
    }
}
