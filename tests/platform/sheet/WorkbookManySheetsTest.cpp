/*
 * Builds workbooks in memory and checks that sheet names needing quotes still resolve after a
 * write and a read, that a sheet copied between workbooks brings its cells, formats, sizes and
 * protection, and that a circular reference converges. The SRC calls take sheet, row and column in
 * that order, while the layout and extent calls take the sheet last. Formulas are followed by a
 * Recalc before their values are checked. The file is read into a second workbook, so no result
 * there can come from the first one's memory.
 */
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/formula/Reference.h"
#include "tests/platform/sheet/SheetTestSupport.h"

#include <QTemporaryDir>

namespace {

// A workbook of many sheets whose names hold blanks, "°", accents and quotes, read back from its
// file; whole sheets copied from another workbook with their locks, protection and extents.

TEST(ManySheets, NamesThatNeedQuotesAreQuotedAndSurviveTheFile) {
    sheet::Workbook book;
    book.SetNumSheets(37);
    const QString names[] = {QStringLiteral("Champs Utilisateurs"), QStringLiteral("Feuille libre N°18"),
                             QStringLiteral("Champs personnalisés"), QStringLiteral("L'été")};
    const int sheets[] = {7, 37, 9, 20};
    for (int i = 0; i < 4; ++i) {
        book.SetSheetName(sheets[i], names[i]);
        // Row 4, column 2 is the $B$4 of the formulas below. The values 10, 20, 30 and 40 differ
        // by sheet, so a name resolved to the wrong sheet shows up as a wrong number.
        book.SetNumberSRC(sheets[i], 4, 2, 10 * (i + 1));
    }
    EXPECT_EQ(sheet::formula::SheetPrefix(names[0]), QStringLiteral("'Champs Utilisateurs'!"));
    // A quote inside the name is doubled within the outer quotes, otherwise it would end the name
    // after the L.
    EXPECT_EQ(sheet::formula::SheetPrefix(names[3]), QStringLiteral("'L''été'!"));
    EXPECT_EQ(sheet::formula::SheetPrefix(QStringLiteral("Fournitures")), QStringLiteral("Fournitures!"));
    // Sheet 1 gets one formula a row in A1:A4. For i = 2 it is 'Champs personnalisés'!$B$4*2,
    // which gives 60.
    for (int i = 0; i < 4; ++i)
        book.SetFormulaSRC(1, i + 1, 1, sheet::formula::SheetPrefix(names[i]) + QStringLiteral("$B$4*2"));
    book.Calc().Recalc();

    // The directory and the file in it are removed when dir goes out of scope, so it has to
    // outlive the read.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = fs::ToWindows(dir.path() + QStringLiteral("/many.vts"), false);
    book.Write(path, sheet::FileType::Workbook);
    sheet::Workbook read;
    ASSERT_EQ(read.Read(path), sheet::FileType::Workbook);
    // An ASSERT, since the loop below addresses sheet 37.
    ASSERT_EQ(read.NumSheets(), 37);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(read.SheetName(sheets[i]), names[i]);
        EXPECT_DOUBLE_EQ(read.NumberSRC(1, i + 1, 1), 20.0 * (i + 1)) << i;
    }
    // A renamed sheet carries its references along.
    read.SetSheetName(7, QStringLiteral("Champs du client"));
    EXPECT_EQ(read.FormulaSRC(1, 1, 1), QStringLiteral("'Champs du client'!$B$4*2"));
}

TEST(ManySheets, AWholeSheetCopiedFromAnotherWorkbookKeepsItsLocksProtectionAndExtents) {
    sheet::Workbook from;
    from.SetNumSheets(8);
    from.SetTextSRC(8, 1, 1, QStringLiteral("LISTE DES MONNAIES"));
    // C4:C103 is still empty in the source, so the total checked later can only come from values
    // written into the copy.
    from.SetFormulaSRC(8, 104, 3, QStringLiteral("SUM(C4:C103)"));
    from.Formats().FormatRange(8, sheet::Range{4, 3, 103, 3}, [](sheet::CellFormat& f) { f.locked = false; });
    from.Formats().FormatRange(8, sheet::Range{4, 6, 103, 6}, [](sheet::CellFormat& f) { f.hidden = true; });
    from.SetMaxRow(104, 8);
    // The extent stops short of column 6, formatted just above, and must arrive in the copy as 5,
    // not widened to take that column in.
    from.SetMaxCol(5, 8);
    from.Layout().SetColWidth(2, 2, 10000, 8);
    from.Layout().SetRowHeight(3, 3, 600, 8);
    from.Protection().SetProtected(true, 8);

    sheet::Workbook to;
    to.SetNumSheets(7);
    // The book has 7 sheets, so this adds an eighth at the end as the target of the copy.
    to.InsertSheets(8, 1);
    to.Ranges().CopySheetFrom(from, 8, 8);
    // Written after the copy, to prove that the copied formula reads its own new sheet: 2.5 + 4 =
    // 6.5 in C104.
    to.SetNumberSRC(8, 4, 3, 2.5);
    to.SetNumberSRC(8, 5, 3, 4);
    to.Calc().Recalc();
    EXPECT_EQ(to.TextSRC(8, 1, 1), QStringLiteral("LISTE DES MONNAIES"));
    EXPECT_DOUBLE_EQ(to.NumberSRC(8, 104, 3), 6.5);
    EXPECT_FALSE(to.Formats().LockedSRC(8, 50, 3));
    EXPECT_TRUE(to.Formats().LockedSRC(8, 50, 2));
    EXPECT_TRUE(to.Formats().FormatSRC(8, 50, 6).hidden);
    EXPECT_TRUE(to.Protection().Protected(8));
    EXPECT_EQ(to.MaxRow(8), 104);
    EXPECT_EQ(to.MaxCol(8), 5);
    EXPECT_EQ(to.Layout().ColWidth(2, 8), 10000);
    EXPECT_EQ(to.Layout().RowHeight(3, 8), 600);
    // The source is left as it was.
    EXPECT_TRUE(from.Formats().LockedSRC(8, 50, 2));
    EXPECT_EQ(from.NumSheets(), 8);
}

TEST(ManySheets, ACircularReferenceSettlesUnderIterations) {
    sheet::Workbook book;
    book.Calc().SetIteration(true, 100, 0.0001);
    // A margin taken on the price it gives: x = 100 + 0.5 x settles at 200.
    book.SetFormulaSRC(1, 1, 1, QStringLiteral("100+A2"));
    // With A2 starting at 0, A1 goes 100, 150, 175: each round halves the distance to 200.
    // Fourteen halvings bring the first gap of 100 under the 0.01 allowed below.
    book.SetFormulaSRC(1, 2, 1, QStringLiteral("A1*0.5"));
    book.Calc().Recalc();
    EXPECT_NEAR(book.NumberSRC(1, 1, 1), 200.0, 0.01);
}

} // namespace
