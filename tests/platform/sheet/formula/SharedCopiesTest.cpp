#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <vector>

#include "platform/sheet/Workbook.h"
#include "platform/sheet/WorkbookFile.h"
#include "platform/sheet/WorkbookRanges.h"
#include "platform/sheet/formula/Reference.h"

// A formula copied within a workbook shares the compiled formula of the cell it was copied from,
// each copy keeping only its offset. Every answer about a copy (its result, what it reads, what
// reads it, its text, the file) must be the one a formula of its own written in each cell gives.
using namespace sheet;

namespace {

// Every formula cell's text and result, and every value, sheet by sheet.
std::vector<QString> Cells(const Workbook& book) {
    std::vector<QString> out;
    for (int s = 1; s <= book.NumSheets(); ++s)
        for (int r = 1; r <= book.LastDataRow(s); ++r)
            for (int c = 1; c <= book.LastDataColumn(s); ++c) {
                const CellValue v = book.ValueSRC(s, r, c);
                if (v.kind == CellKind::Empty && !book.HasFormulaSRC(s, r, c))
                    continue;
                out.push_back(QStringLiteral("%1!R%2C%3=%4 %5 %6")
                                  .arg(s)
                                  .arg(r)
                                  .arg(c)
                                  .arg(book.FormulaSRC(s, r, c))
                                  .arg(int(v.kind))
                                  .arg(v.kind == CellKind::Number ? QString::number(v.number, 'g', 17)
                                                                  : book.TextSRC(s, r, c)));
            }
    return out;
}

constexpr int kFirst = 2;
constexpr int kLast = 30;

// The formulas of row 2, each copied down to row 30 in its column, as each row's copy reads:
// relative and absolute parts, a range growing with the row, the cell above in the same column (a
// chain), a function of the row, another sheet.
const std::vector<std::pair<int, std::function<QString(int)>>>& RowFormulas() {
    static const std::vector<std::pair<int, std::function<QString(int)>>> formulas = {
        {4, [](int r) { return QStringLiteral("A%1+B%1*$C$1").arg(r); }},
        {5, [](int r) { return QStringLiteral("D%1+E%2").arg(r).arg(r - 1); }},
        {6, [](int r) { return QStringLiteral("SUM($A$2:A%1)").arg(r); }},
        {7, [](int r) { return QStringLiteral("IF(D%1>20,D%1,-A%1)+ROW()").arg(r); }},
        {8, [](int r) { return QStringLiteral("Taux!A%1*A%1").arg(r); }},
    };
    return formulas;
}

// The same sheet twice: the formulas of row 2 copied down (shared), or each cell given the text
// of its copy (each its own).
void Fill(Workbook& book, bool copied) {
    book.SetNumSheets(2);
    book.SetSheetName(1, QStringLiteral("Devis"));
    book.SetSheetName(2, QStringLiteral("Taux"));
    book.SetNumberSRC(1, 1, 3, 2);
    book.SetNumberSRC(1, 1, 5, 0.5);
    for (int r = kFirst; r <= kLast; ++r) {
        book.SetNumberSRC(1, r, 1, r * 1.5);
        book.SetNumberSRC(1, r, 2, 40 - r);
        book.SetNumberSRC(2, r, 1, r % 7);
    }
    for (const auto& [col, text] : RowFormulas()) {
        book.SetFormulaSRC(1, kFirst, col, text(kFirst));
        if (copied)
            book.Ranges().CopyCells(1, Range{kFirst + 1, col, kLast, col}, book, 1, Range::Cell(kFirst, col),
                                    CopyKind::All);
        else
            for (int r = kFirst + 1; r <= kLast; ++r)
                book.SetFormulaSRC(1, r, col, text(r));
    }
    // Readers of the run from outside it.
    book.SetFormulaSRC(1, 35, 4, QStringLiteral("SUM(D2:D30)"));
    book.SetFormulaSRC(1, 36, 4, QStringLiteral("E30*2"));
}

struct Case {
    const char* name;
    std::function<void(Workbook&)> change;
    // What the book of formulas of their own does instead, when it differs.
    std::function<void(Workbook&)> ownChange = nullptr;
};

// A formula of another workbook reading its own sheet, a sheet both books have and one only the
// other has.
void FillOther(Workbook& other) {
    other.SetNumSheets(2);
    other.SetSheetName(1, QStringLiteral("Modele"));
    other.SetSheetName(2, QStringLiteral("Taux"));
    other.SetFormulaSRC(1, 3, 2, QStringLiteral("A3*2+Taux!A3+Modele!$A$1"));
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"a figure one copy reads", [](Workbook& b) { b.SetNumberSRC(1, 10, 1, 99); }},
        {"the absolute cell every copy reads", [](Workbook& b) { b.SetNumberSRC(1, 1, 3, 7); }},
        {"another sheet's cell", [](Workbook& b) { b.SetNumberSRC(2, 12, 1, 100); }},
        {"the head of the chain", [](Workbook& b) { b.SetNumberSRC(1, 1, 5, -3); }},
        {"a copy overwritten", [](Workbook& b) { b.SetFormulaSRC(1, 15, 4, QStringLiteral("A15*100")); }},
        {"a copy given a figure", [](Workbook& b) { b.SetNumberSRC(1, 16, 5, 1000); }},
        {"a copy cleared", [](Workbook& b) { b.Ranges().ClearCells(1, Range{20, 4, 21, 5}, ClearKind::Contents); }},
        {"a circular reference through a copy",
         [](Workbook& b) { b.SetFormulaSRC(1, 12, 1, QStringLiteral("D12+1")); }},
        {"rows inserted inside the run",
         [](Workbook& b) { b.Ranges().InsertCells(1, Range::Rows(10, 11), Shift::Down); }},
        {"rows inserted above the run", [](Workbook& b) { b.Ranges().InsertCells(1, Range::Rows(1, 1), Shift::Down); }},
        {"rows deleted inside the run", [](Workbook& b) { b.Ranges().DeleteCells(1, Range::Rows(5, 7), Shift::Up); }},
        {"the source row deleted", [](Workbook& b) { b.Ranges().DeleteCells(1, Range::Rows(2, 2), Shift::Up); }},
        {"a column inserted", [](Workbook& b) { b.Ranges().InsertCells(1, Range::Cols(2, 2), Shift::Right); }},
        {"a column read deleted", [](Workbook& b) { b.Ranges().DeleteCells(1, Range::Cols(1, 1), Shift::Left); }},
        {"cells of the run shifted down",
         [](Workbook& b) { b.Ranges().InsertCells(1, Range{8, 4, 9, 4}, Shift::Down); }},
        {"the rows sorted",
         [](Workbook& b) { b.Ranges().Sort(1, Range{kFirst, 1, kLast, 8}, true, {SortKey{2, true}}); }},
        {"the run copied on (copies of copies)",
         [](Workbook& b) {
             b.Ranges().CopyCells(1, Range{40, 10, 68, 14}, b, 1, Range{kFirst, 4, kLast, 8}, CopyKind::All);
         }},
        {"a copy copied where its references leave the sheet",
         [](Workbook& b) { b.Ranges().CopyCells(1, Range{1, 1, 1, 1}, b, 1, Range::Cell(5, 4), CopyKind::All); }},
        {"a formula of another book copied down (rebound once)",
         [](Workbook& b) {
             Workbook other;
             FillOther(other);
             b.Ranges().CopyCells(1, Range{40, 12, 60, 12}, other, 1, Range::Cell(3, 2), CopyKind::All);
         },
         [](Workbook& b) {
             Workbook other;
             FillOther(other);
             for (int r = 40; r <= 60; ++r)
                 b.Ranges().CopyCells(1, Range::Cell(r, 12), other, 1, Range::Cell(3, 2), CopyKind::All);
         }},
        {"the run moved", [](Workbook& b) {
             b.Ranges().MoveCells(1, Range{kFirst, 4, kLast, 8}, 3, 8);
         }},
    };
    return cases;
}

// What the two books show after `change`, in automatic and in manual mode, and once saved and
// read back.
void ExpectTheSame(const Case& c) {
    for (const bool automatic : {true, false}) {
        SCOPED_TRACE(testing::Message() << c.name << (automatic ? ", automatic" : ", manual"));
        Workbook shared, own;
        Fill(shared, true);
        Fill(own, false);
        ASSERT_EQ(Cells(shared), Cells(own));
        for (Workbook* b : {&shared, &own}) {
            b->Calc().SetAutoRecalc(automatic);
            (b == &own && c.ownChange ? c.ownChange : c.change)(*b);
            if (!automatic)
                b->Calc().Recalc();
        }
        EXPECT_EQ(Cells(shared), Cells(own));
        // A change of a figure after the structure change reaches the same readers in both.
        for (Workbook* b : {&shared, &own}) {
            b->SetNumberSRC(1, 9, 1, -12.5);
            b->SetNumberSRC(1, 1, 3, 4);
            if (!automatic)
                b->Calc().Recalc();
        }
        EXPECT_EQ(Cells(shared), Cells(own));
        Workbook sharedRead, ownRead;
        WorkbookFile::Load(sharedRead, WorkbookFile::Save(shared));
        WorkbookFile::Load(ownRead, WorkbookFile::Save(own));
        EXPECT_EQ(Cells(sharedRead), Cells(own));
        EXPECT_EQ(Cells(ownRead), Cells(own));
    }
}

TEST(SharedCopies, CopiesWithinABookShareTheirSourcesCompiledFormula) {
    Workbook book;
    Fill(book, true);
    for (const auto& [col, text] : RowFormulas()) {
        const FormulaSlot* source = book.FormulaSlotSRC(1, kFirst, col);
        ASSERT_NE(source, nullptr);
        for (int r = kFirst + 1; r <= kLast; ++r) {
            const FormulaSlot* copy = book.FormulaSlotSRC(1, r, col);
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->compiled, source->compiled) << r << ' ' << col;
            EXPECT_EQ(copy->offset, (formula::Offset{r - kFirst, 0}));
        }
    }
    // Copied from another book: rebound once, shared by the copies.
    Workbook other;
    FillOther(other);
    book.Ranges().CopyCells(1, Range{40, 12, 60, 12}, other, 1, Range::Cell(3, 2), CopyKind::All);
    const FormulaSlot* first = book.FormulaSlotSRC(1, 40, 12);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->compiled, other.FormulaSlotSRC(1, 3, 2)->compiled);
    for (int r = 40; r <= 60; ++r) {
        EXPECT_EQ(book.FormulaSlotSRC(1, r, 12)->compiled, first->compiled) << r;
        EXPECT_EQ(book.FormulaSlotSRC(1, r, 12)->offset, (formula::Offset{r - 3, 10}));
    }
}

TEST(SharedCopies, EveryQuestionAboutACopyGetsTheAnswerOfAFormulaOfItsOwn) {
    for (const Case& c : Cases())
        ExpectTheSame(c);
}

} // namespace
