/*
 * Checks copying, cutting and pasting cells through a CellBuffer, within one workbook and between
 * two. The buffer is filled from a range, holds its own data from then on, and can be pasted
 * several times until it is cleared. Protection is checked on both cutting and pasting.
 */
#include <gtest/gtest.h>

#include "platform/sheet/CellBuffer.h"
#include "platform/sheet/Workbook.h"
#include "tests/platform/sheet/SheetTestSupport.h"

using namespace sheet;
using sheettest::ErrorOf;

namespace {

class Buffer : public sheettest::FrenchDisplay {};

} // namespace

TEST_F(Buffer, CopyPastesIntoAnotherWorkbookAfterTheSourceChanged) {
    Workbook src;
    src.SetNumberRC(1, 1, 2);
    src.SetFormulaRC(1, 2, "A1*3");
    src.SetTextRC(2, 1, "texte");
    CellBuffer buffer;
    buffer.Copy(src, 0, Range{1, 1, 2, 2});
    src.Ranges().ClearRange(1, 1, 2, 2, ClearKind::All);
    // The source is already cleared, so this text comes from the buffer alone: 6 is 2*3, and the
    // empty fourth cell leaves nothing after its tab.
    EXPECT_EQ(buffer.Text(), "2\t6\r\ntexte\t\r\n");

    Workbook dst;
    buffer.Paste(dst, 0, Range{5, 3, 8, 4}); // twice the copied size: pasted twice
    EXPECT_EQ(dst.NumberRC(5, 3), 2);
    // References move with the paste: A1 was one cell left of the formula, and C5 is one left of
    // D5.
    EXPECT_EQ(dst.FormulaRC(5, 4), "C5*3");
    EXPECT_EQ(dst.NumberRC(5, 4), 6);
    EXPECT_EQ(dst.TextRC(8, 3), "texte");
    EXPECT_EQ(dst.FormulaRC(7, 4), "C7*3");
    // A single target cell still receives the whole copied block, here as results without
    // formulas.
    buffer.Paste(dst, 0, Range::Cell(10, 1), CopyKind::Values);
    EXPECT_FALSE(dst.HasFormulaSRC(0, 10, 2));
    EXPECT_EQ(dst.NumberRC(10, 2), 6);
    buffer.Clear();
    EXPECT_TRUE(buffer.IsEmpty());
}

TEST_F(Buffer, CutAndPasteHonourProtection) {
    Workbook book;
    book.SetNumberRC(1, 1, 1);
    book.Protection().SetProtected(true);
    CellBuffer buffer;
    try {
        buffer.Cut(book, 0, Range::Cell(1, 1));
        FAIL();
    } catch (const basic::Error& e) {
        EXPECT_EQ(e.Number(), err::LockedCells);
        EXPECT_EQ(e.Description(), "Vous ne pouvez couper les données de cellules verrouillées.");
    }
    EXPECT_EQ(book.NumberRC(1, 1), 1);
    // Copying from a protected sheet is allowed; only the paste is refused.
    buffer.Copy(book, 0, Range::Cell(1, 1));
    EXPECT_EQ(ErrorOf([&] { buffer.Paste(book, 0, Range::Cell(3, 3)); }), err::LockedCells);
    book.Protection().SetProtected(false);
    buffer.Cut(book, 0, Range::Cell(1, 1));
    // Cutting empties the source at once, so until the paste the value exists only in the buffer.
    EXPECT_EQ(book.TypeRC(1, 1), CellKind::Empty);
    buffer.Paste(book, 0, Range::Cell(3, 3));
    EXPECT_EQ(book.NumberRC(3, 3), 1);
}
