/*
 * Checks that a workbook survives being saved and loaded again, in its own binary type, as an xlsx
 * spreadsheet and as delimited text. A typical test fills one workbook, turns it into bytes or a
 * file and loads that into a second one. It then compares values, or a second save byte for byte,
 * and may change an input to see that the loaded formulas still follow. The damage tests alter
 * bytes, repair the checksum where a deeper check must be reached, and expect an error that leaves
 * the receiving workbook untouched.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <zlib.h>

#include "platform/basic/TestClock.h"
#include "platform/sheet/SpreadsheetFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/WorkbookFile.h"
#include "tests/platform/sheet/SheetTestSupport.h"

using namespace sheet;
using sheettest::ErrorOf;

namespace {

// Red sits in the low byte, so Rgb(255, 255, 192) is 255 + 65280 + 12582912 = 12648447, and a
// plain 255 passed as a colour is pure red.
constexpr int32_t Rgb(int r, int g, int b) {
    return r | (g << 8) | (b << 16);
}

// googletest builds a new fixture for each test, so each one starts with an empty folder. The
// expectations "12,50" and "1,5" further down depend on the French display this class derives
// from.
class Files : public sheettest::FrenchDisplay {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }

    // A workbook that sets every property the file type must carry.
    static void Populate(Workbook& b) {
        // The third sheet is neither named nor filled, so the file must also carry a sheet that
        // holds nothing of its own.
        b.SetNumSheets(3);
        b.SetSheetName(1, "Arborescence");
        b.SetSheetName(2, "Champs Utilisateurs");
        b.SetNumberSRC(1, 1, 1, 12.5);
        b.SetTextSRC(1, 1, 2, "Maçon\n(U/temps)");
        b.SetLogicalSRC(1, 1, 3, false);
        b.SetValueSRC(1, 1, 4, CellValue::Error(ErrorValue::NA));
        b.SetFormulaSRC(1, 2, 1, "A1*2+'Champs Utilisateurs'!B2");
        b.SetNumberSRC(2, 2, 2, 1);
        // The farthest corner used here, row 65536 and column 256, checks that the file's row and
        // column fields hold the largest positions as well as small ones.
        b.SetNumberSRC(1, 65536, 256, -1);
        // The blank before the equals sign keeps this entry a text and not a formula; the round
        // trip test checks the kind after the load.
        b.SetEntrySRC(1, 3, 1, " =J3*1.2");
        // The calls below that name no sheet act on the current one, and the format calls act on
        // its selection. This line must come before them, and each SetSelection before the formats
        // meant for it.
        b.SetSheet(1);
        b.Selections().SetSelection(1, 1, 1, 4);
        // The size goes in as -165 and is expected back as size20 165, so the sign is not part of
        // the stored size.
        b.Formats().SetFont("Times New Roman", -165, 1, 1, 1, 1, 255, 1, 1);
        b.Formats().SetPattern(5, 255, 0xFFFFFF);
        b.Formats().SetNumberFormat("0.00;-0.00;\"Non forcé    \"");
        b.Formats().SetAlignment(7, 1, 2, 90);
        // On the selection A1:D1 the outline gives A1 its top edge in style 2, while A1's right
        // edge lies inside the block and so takes style 7. The round trip test reads both from
        // that one cell.
        BorderChange bc;
        bc.outline = 2;
        bc.insideVertical = 7;
        bc.color = Rgb(208, 208, 208);
        b.Formats().SetBorders(bc);
        b.Selections().SetSelection(2, 1, 2, 1);
        // A negative colour value must come back as -256, sign included, and not be cut to its
        // three colour bytes.
        b.Formats().SetPattern(1, -256, 0);
        b.Formats().SetProtection(false, true);
        // A whole column is formatted here, so the "@" format must also be found at row 60000,
        // where no cell was ever written.
        b.Selections().SetSelection(1, 5, 65536, 5);
        b.Formats().SetNumberFormat("@");
        b.Formats().SetPaletteEntry(15, Rgb(254, 255, 255));
        b.Formats().SetDefaultFont("MS Sans Serif", 165);
        b.DefinedNames().DefineNumber("MO01", 12.5);
        b.DefinedNames().DefineText("ENV_NomDeFichier", "Rue.dvz");
        b.DefinedNames().DefineReference("PxNetUtilis._X", 2, 2, 2);
        // Row 4 gets both a height and the hidden mark. The two must be kept apart, since a hidden
        // row is still expected to report its 450.
        b.Layout().SetRowHeight(3, 5, 450);
        b.Layout().SetRowHidden(4, 4, true);
        b.Layout().SetColWidth(2, 2, 11446);
        b.Layout().SetColHidden(3, 3, true);
        b.Display().SetColHeadingText(2, "Prix\nForcé");
        b.Display().SetRowHeadingText(3, "C");
        b.Display().SetHeadingSizes(510, 750);
        b.Display().SetHeadingsShown(false, true);
        b.Layout().MergeCells(Range{6, 1, 7, 3});
        b.SetMaxRow(104);
        b.SetMaxCol(11);
        b.Display().SetFrozenPanes(2, 1);
        b.Display().SetGridLines(false);
        b.Display().SetZoom(75);
        b.Display().SetTopLeft(3, 2);
        PageSetup p;
        p.leftMargin = 0.4;
        p.header = "&CDevis";
        p.printArea = "$A$1:$K$104";
        p.printTitles = "$1:$2";
        p.fitToPage = true;
        p.fitHeight = 1000;
        p.landscape = true;
        p.centerHorizontally = true;
        p.blackAndWhite = true;
        p.paperSize = 8;
        b.Print().SetPageSetup(p);
        b.Print().AddRowPageBreak(50);
        b.Print().AddColPageBreak(6);
        b.Protection().SetProtected(true);
        b.SetShowTabs(false);
        b.Calc().SetIteration(true, 100, 0.001);
        b.Protection().SetAllowInCellEditing(false);
        DrawingObject pic;
        pic.type = ObjectType::Picture;
        pic.name = "Logo";
        pic.row1 = 2;
        pic.col1 = 2;
        pic.row2 = 5;
        pic.col2 = 4;
        pic.dx1 = 30;
        // The length is given so that exactly these six raw bytes are stored. The byte above 127
        // and the line end must pass through the file without any text conversion.
        pic.picture = QByteArray("\x89PNG\r\n", 6);
        pic.printable = false;
        b.Objects().AddObject(pic);
        DrawingObject check;
        check.type = ObjectType::CheckBox;
        check.text = "Forcé";
        check.value = 1;
        check.linkedCell = "$B$2";
        b.Objects().AddObject(check);
        // Set last on this sheet because the format calls above work on the selection. Two
        // separate blocks check that the whole list is saved and not just its first range.
        b.Selections().SetSelection({Range{2, 2, 3, 3}, Range{9, 1, 9, 1}});
        // Leaving another sheet current lets the round trip test see that the current sheet is
        // saved: a load that fell back to the first sheet would fail there. It also means that
        // readers of this workbook must name sheet 1 explicitly.
        b.SetSheet(2);
        b.Selections().SetSelection(5, 5, 5, 5);
    }

    // The folder and its contents are deleted with the fixture. Tests that list the folder rely on
    // it holding nothing but what they wrote themselves.
    QTemporaryDir dir;
};

} // namespace

TEST_F(Files, OwnFileTypeRoundTripsEveryProperty) {
    Workbook a;
    Populate(a);
    a.WriteNative(Path("t.vts"));
    Workbook b;
    b.SetNumberRC(1, 1, 99); // replaced whole by the read
    EXPECT_EQ(b.ReadNative(Path("t.vts")), FileType::Workbook);
    EXPECT_FALSE(b.IsModified());
    // What is saved again must be the same bytes: nothing was lost or added.
    EXPECT_EQ(b.ToBytes(), a.ToBytes());

    // Equal bytes alone would not reveal a property that the writer leaves out both times, so the
    // properties are also checked one by one against what Populate set.
    EXPECT_EQ(b.NumSheets(), 3);
    EXPECT_EQ(b.Sheet(), 2);
    EXPECT_EQ(b.SheetName(2), "Champs Utilisateurs");
    EXPECT_EQ(b.TextSRC(1, 1, 2), "Maçon\n(U/temps)");
    EXPECT_EQ(b.TypeSRC(1, 1, 3), CellKind::Logical);
    EXPECT_EQ(b.TextSRC(1, 1, 4), "#N/A");
    EXPECT_EQ(b.FormulaSRC(1, 2, 1), "A1*2+'Champs Utilisateurs'!B2");
    // 12.5 * 2 + 1 = 26 with the stored inputs; once B2 of the second sheet becomes 3, the same
    // formula must give 28.
    EXPECT_EQ(b.NumberSRC(1, 2, 1), 26);
    b.SetNumberSRC(2, 2, 2, 3);
    EXPECT_EQ(b.NumberSRC(1, 2, 1), 28); // formulas work after the read
    EXPECT_EQ(b.NumberSRC(1, 65536, 256), -1);
    EXPECT_EQ(b.TypeSRC(1, 3, 1), CellKind::Text);
    const Font f = b.Formats().FontSRC(1, 1, 1);
    EXPECT_EQ(f.name, "Times New Roman");
    EXPECT_EQ(f.size20, 165);
    EXPECT_TRUE(f.bold && f.italic && f.underline && f.strikeout && f.outline && f.shadow);
    EXPECT_EQ(b.Formats().PatternSRC(1, 1, 1).pattern, 5);
    EXPECT_EQ(b.Formats().PatternSRC(1, 2, 1).foreground.value, -256);
    EXPECT_EQ(b.Formats().NumberFormatSRC(1, 1, 1), "0.00;-0.00;\"Non forcé    \"");
    EXPECT_EQ(b.Formats().NumberFormatSRC(1, 60000, 5), "@");
    EXPECT_EQ(b.Formats().FormatSRC(1, 1, 1).alignment, (Alignment{7, true, 2, 90}));
    EXPECT_EQ(b.Formats().BorderSRC(1, 1, 1, kTop).style, 2);
    EXPECT_EQ(b.Formats().BorderSRC(1, 1, 1, kRight).style, 7);
    EXPECT_EQ(b.Formats().BorderSRC(1, 1, 1, kRight).color.value, Rgb(208, 208, 208));
    EXPECT_FALSE(b.Formats().LockedSRC(1, 2, 1));
    EXPECT_EQ(b.Formats().PaletteEntry(15), Rgb(254, 255, 255));
    EXPECT_EQ(b.Formats().DefaultFontName(), "MS Sans Serif");
    EXPECT_EQ(b.DefinedNames().DefinedName("ENV_NomDeFichier"), "\"Rue.dvz\"");
    // The reference was defined by numbers, as sheet 2, row 2, column 2. Read back as text it has
    // the sheet's name in quotes, because that name contains a space.
    EXPECT_EQ(b.DefinedNames().DefinedName("PxNetUtilis._X"), "'Champs Utilisateurs'!$B$2");
    EXPECT_EQ(b.Layout().RowHeight(4, 1), 450);
    EXPECT_TRUE(b.Layout().RowHidden(4, 1));
    EXPECT_EQ(b.Layout().ColWidth(2, 1), 11446);
    EXPECT_TRUE(b.Layout().ColHidden(3, 1));
    EXPECT_EQ(b.Display().ColHeadingText(2, 1), "Prix\nForcé");
    EXPECT_EQ(b.Layout().Merges(1).front(), (Range{6, 1, 7, 3}));
    EXPECT_EQ(b.MaxRow(1), 104);
    EXPECT_EQ(b.MaxCol(1), 11);
    EXPECT_EQ(b.Display().View(1), a.Display().View(1));
    EXPECT_EQ(b.Display().View(1).selection.size(), 2u);
    EXPECT_EQ(b.Print().Page(1), a.Print().Page(1));
    EXPECT_EQ(b.SheetAt(1).rowBreaks, (std::set<int>{50}));
    EXPECT_TRUE(b.Protection().Protected(1));
    EXPECT_FALSE(b.ShowTabs());
    EXPECT_TRUE(b.Calc().Iteration());
    EXPECT_FALSE(b.Protection().AllowInCellEditing());
    ASSERT_EQ(b.Objects().ObjectCount(1), 2);
    EXPECT_EQ(b.Objects().Object(b.Objects().FirstObjectId(1), 1),
              a.Objects().Object(a.Objects().FirstObjectId(1), 1));
    EXPECT_EQ(b.Objects().Object(b.Objects().FirstObjectId(1), 1).picture, QByteArray("\x89PNG\r\n", 6));
    EXPECT_EQ(b.Objects().Object(b.Objects().NextObjectId(b.Objects().FirstObjectId(1), 1), 1).type,
              ObjectType::CheckBox);
    // A new object must get an id above the last one loaded, otherwise it could be confused with
    // an object that came from the file.
    EXPECT_GT(b.Objects().AddObject(DrawingObject{}, 1),
              a.Objects().NextObjectId(a.Objects().FirstObjectId(1), 1));
}

// Cells that hold the same formula text are read back sharing one compiled formula: each must
// still be registered on its own, and a change to one must leave the others as they were.
TEST_F(Files, CellsReadBackWithTheSameFormulaStayIndependent) {
    Workbook a;
    a.DefinedNames().DefineNumber("PX_A", 2);
    a.DefinedNames().DefineNumber("PX_B", 3);
    a.SetNumberRC(1, 1, 5);
    // The three cells hold the very same text, so all of them read A1: with A1 at 7 and PX_A at 2,
    // each must show 14.
    for (int r = 1; r <= 3; ++r)
        a.SetFormulaRC(r, 2, "A1*PX_A");
    Workbook b;
    b.FromBytes(a.ToBytes());
    b.SetNumberRC(1, 1, 7);
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(b.NumberRC(r, 2), 14) << r;
    // The range covers B2 alone, so the count must be 1. If the replacement were made in a formula
    // still shared with the other cells, B1 would change with it.
    EXPECT_EQ(b.Ranges().ReplaceInRange(1, Range{2, 2, 2, 2}, "PX_A", "PX_B"), 1);
    b.SetFormulaRC(3, 2, "A1+1");
    EXPECT_EQ(b.FormulaRC(1, 2), "A1*PX_A");
    EXPECT_EQ(b.FormulaRC(2, 2), "A1*PX_B");
    EXPECT_EQ(b.FormulaRC(3, 2), "A1+1");
    // One input now has to reach three different formulas: 10 * 2 = 20, 10 * 3 = 30 and 10 + 1 =
    // 11.
    b.SetNumberRC(1, 1, 10);
    EXPECT_EQ(b.NumberRC(1, 2), 20);
    EXPECT_EQ(b.NumberRC(2, 2), 30);
    EXPECT_EQ(b.NumberRC(3, 2), 11);
}

// A stored bill runs to tens of thousands of formulas: results that were up to date at the save
// are kept, and only what they cannot cover is recalculated at the load or the copy.
TEST_F(Files, ALoadOrACopyRecalculatesOnlyWhatTheStoredResultsDoNotCover) {
    // The clock stands still unless the test advances it, so the two readings of NOW() differ by
    // exactly the hour added below.
    basic::ScopedTestClock clock(QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
    Workbook current;
    current.SetNumberRC(1, 1, 3);
    current.SetFormulaRC(1, 2, "A1*2");
    Workbook loaded;
    int recalcs = 0;
    // Connected before the load, so that a recalculation started by FromBytes itself would be
    // counted.
    QObject::connect(&loaded, &Workbook::StartRecalc, [&] { ++recalcs; });
    loaded.FromBytes(current.ToBytes());
    EXPECT_EQ(recalcs, 0);
    EXPECT_EQ(loaded.NumberRC(1, 2), 6);
    // With no recalculation at the load, this change shows that the formula was still registered
    // as a reader of A1 and did not merely keep its stored 6.
    loaded.SetNumberRC(1, 1, 5);
    EXPECT_EQ(loaded.NumberRC(1, 2), 10);
    const std::unique_ptr<Workbook> copy = loaded.Clone();
    EXPECT_EQ(copy->NumberRC(1, 2), 10);
    copy->SetNumberRC(1, 1, 4);
    EXPECT_EQ(copy->NumberRC(1, 2), 8);

    // A volatile formula gives the time of the load, not of the save.
    current.SetFormulaRC(1, 3, "NOW()");
    const double savedNow = current.NumberRC(1, 3);
    const QByteArray withNow = current.ToBytes();
    // The clock advances in milliseconds while NOW() counts in days, so one hour is expected as
    // 1/24.
    clock.Advance(3600 * 1000);
    loaded.FromBytes(withNow);
    EXPECT_NEAR(loaded.NumberRC(1, 3) - savedNow, 1.0 / 24, 1e-9);
    // The load replaced the 5 set earlier with the stored 3, hence 6 again and not 10.
    EXPECT_EQ(loaded.NumberRC(1, 2), 6);

    // Saved with a change still waiting for its recalculation: everything is recalculated once
    // the workbook calculates again.
    Workbook manual;
    // Switched off before A1 goes from 3 to 4, so that the save happens while the formula is still
    // waiting. After the load 8 is expected; a result kept from the 3 would be 6.
    manual.Calc().SetAutoRecalc(false);
    manual.SetNumberRC(1, 1, 3);
    manual.SetFormulaRC(1, 2, "A1*2");
    manual.SetNumberRC(1, 1, 4);
    Workbook stale;
    stale.FromBytes(manual.ToBytes());
    stale.Calc().SetAutoRecalc(true);
    EXPECT_EQ(stale.NumberRC(1, 2), 8);
}

// The receiving workbook has one sheet and a 7 in A1, while the good bytes hold three sheets and
// 12.5 there, so even a partly applied load would show.
TEST_F(Files, DamagedBytesFailAndLeaveTheWorkbookAsItWas) {
    Workbook a;
    Populate(a);
    const QByteArray good = a.ToBytes();
    QByteArray flipped = good;
    // One bit is turned in the middle, which leaves the length right and makes the payload
    // disagree with its checksum.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x40);
    QByteArray newer = good;
    // Byte 11 is the low byte of the big-endian version field at bytes 8 to 11. The checksum
    // covers only the payload after the header, so this case has to be refused on the version
    // itself.
    newer[11] = 2; // a version this program does not know
    // Besides the flipped and newer copies these are no bytes at all, a signature with nothing
    // behind it, a file one byte short, and a long run of zeros without a signature.
    const QByteArray cases[] = {QByteArray(), QByteArray("ZX6WBK\r\n"), good.left(good.size() - 1), flipped,
                                newer,        QByteArray(20000, '\0')};
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        Workbook b;
        b.SetNumberRC(1, 1, 7);
        EXPECT_EQ(ErrorOf([&] { b.FromBytes(bytes); }), err::DamagedFile);
        EXPECT_EQ(b.NumberRC(1, 1), 7);
        EXPECT_EQ(b.NumSheets(), 1);
    }
    EXPECT_EQ(ErrorOf([&] { Workbook().ReadNative(Path("absent.vts")); }), 53);
}

// The header takes 28 bytes, with numbers in big-endian order: signature at 0, version at 8, flags
// at 12, payload length at 16 (eight bytes), CRC-32 of the payload at 24. The payload starts at
// 28, and other tests here use these same offsets to damage files.
TEST_F(Files, HeaderTellsTheVersionLengthAndChecksumOfThePayloadThatFollows) {
    for (const int rows : {1, 3000}) {
        SCOPED_TRACE(rows);
        Workbook a;
        for (int r = 1; r <= rows; ++r) {
            a.SetTextRC(r, 1, QStringLiteral("ligne %1").arg(r % 50));
            a.SetNumberRC(r, 2, r * 1.5);
            a.SetFormulaRC(r, 3, QStringLiteral("B%1*2").arg(r));
        }
        const QByteArray bytes = a.ToBytes();
        ASSERT_GT(bytes.size(), 28);
        EXPECT_EQ(bytes.left(8), QByteArray("ZX6WBK\r\n"));
        EXPECT_EQ(qFromBigEndian<quint32>(bytes.constData() + 8), WorkbookFile::kVersion);
        // The formulas were calculated as they were entered, so the save must mark its results as
        // current; this is what lets a load keep them.
        EXPECT_EQ(qFromBigEndian<quint32>(bytes.constData() + 12), WorkbookFile::kResultsCurrent);
        EXPECT_EQ(qFromBigEndian<quint64>(bytes.constData() + 16), quint64(bytes.size() - 28));
        const auto* payload = reinterpret_cast<const Bytef*>(bytes.constData() + 28);
        EXPECT_EQ(qFromBigEndian<quint32>(bytes.constData() + 24),
                  quint32(crc32(0L, payload, uInt(bytes.size() - 28))));
        Workbook b;
        b.FromBytes(bytes);
        EXPECT_EQ(b.ToBytes(), bytes) << "written again, the same bytes";
        // Column B holds rows * 1.5 and column C doubles it, so the last row gives 3 for one row
        // and 9000 for 3000.
        EXPECT_EQ(b.NumberRC(rows, 3), rows * 3.0);
    }
}

// The cells block numbers each text once, in the order the cells first bring it: texts copied
// from one cell to others, equal texts made apart, formulas shared by cells since a load and
// formulas of their own. The length and checksum pin the bytes the file type has always had for
// such a sheet, before and after a load.
TEST_F(Files, TextsAndFormulasAreNumberedAsTheFileTypeAlwaysNumberedThem) {
    Workbook a;
    a.SetNumSheets(2);
    a.DefinedNames().DefineNumber("PX_A", 2);
    const QString shared = QStringLiteral("Maçon\n(U/temps)");
    for (int r = 1; r <= 6000; ++r) {
        a.SetTextSRC(1, r, 1, shared);
        // The remainder makes 700 different texts, each built anew as a separate string. They must
        // be recognised as equal by content, unlike column A, where each cell is given the same
        // string object.
        a.SetTextSRC(1, r, 2, QStringLiteral("ligne %1").arg(r % 700));
        a.SetNumberSRC(1, r, 3, r * 0.25);
        a.SetFormulaSRC(1, r, 4, QStringLiteral("C%1*PX_A+Feuil2!A1").arg(r));
        // Each of these two texts recurs unchanged over thousands of rows, while column D has a
        // different text in each row, so both repeated and single formulas are numbered.
        a.SetFormulaSRC(1, r, 5, r % 3 == 0 ? QStringLiteral("SUM($C$1:$C$10)") : QStringLiteral("IF(D1>0,\"oui\",\"\")"));
        // The 6000 rounds go over rows 1 to 50 of the second sheet 120 times. As 50 is even, a row
        // always meets the same parity of r and is given the same text each time.
        a.SetTextSRC(2, r % 50 + 1, 1, r % 2 ? QString() : shared);
    }
    const QByteArray bytes = a.ToBytes();
    // The two figures belong to exactly the cells filled above. Changing that loop changes them
    // too, so they point to a change in the file type only while the loop stays as it is.
    EXPECT_EQ(bytes.size(), 728089);
    EXPECT_EQ(qFromBigEndian<quint32>(bytes.constData() + 24), 3304778774u);
    Workbook b;
    b.FromBytes(bytes);
    EXPECT_EQ(b.ToBytes(), bytes);
}

// A stored bill's formulas, tens of thousands of texts, are compiled on several cores: every cell
// reads back its own formula and result, and a text that does not compile, wherever it lies, fails
// the load as a damaged file and leaves the workbook as it was.
TEST_F(Files, ManyFormulasReadBackEachAsWrittenOrTheLoadFails) {
    // Each row has one formula on either sheet, 24000 texts in all, and they read across sheets in
    // both directions. A formula can therefore refer to a sheet whose cells come later in the
    // file.
    Workbook a;
    a.SetNumSheets(2);
    a.DefinedNames().DefineNumber("PX_A", 2);
    constexpr int kRows = 12000;
    for (int r = 1; r <= kRows; ++r) {
        a.SetNumberSRC(1, r, 1, r);
        // Row r should show r * 2 plus one of seven inputs worth 100 to 700. For row 8192 the
        // remainder by 7 is 2, so it reads A3 and gives 16384 + 300 = 16684.
        a.SetFormulaSRC(1, r, 2, QStringLiteral("A%1*PX_A+Feuil2!A%2").arg(r).arg(r % 7 + 1));
        a.SetFormulaSRC(2, r, 3, QStringLiteral("IF(Feuil1!B%1>%2,1,0)").arg(r).arg(r % 11));
    }
    for (int r = 1; r <= 7; ++r)
        a.SetNumberSRC(2, r, 1, r * 100);
    const QByteArray bytes = a.ToBytes();
    Workbook b;
    b.FromBytes(bytes);
    EXPECT_EQ(b.ToBytes(), bytes);
    // The first row, the last, and rows next to large powers of two. Each formula names its own
    // row, so one stored a single place off would be noticed.
    for (const int r : {1, 2, 4097, 8191, 8192, 8193, kRows}) {
        SCOPED_TRACE(r);
        EXPECT_EQ(b.FormulaSRC(1, r, 2), a.FormulaSRC(1, r, 2));
        EXPECT_EQ(b.NumberSRC(1, r, 2), r * 2.0 + (r % 7 + 1) * 100);
    }
    b.SetNumberSRC(2, 3, 1, 0); // the readings were registered: the change reaches its readers
    // Rows 2 and 9 both leave 2 when divided by 7 and so read the A3 just set to 0, which leaves 2
    // * 2 = 4 and 9 * 2 = 18.
    EXPECT_EQ(b.NumberSRC(1, 2, 2), 4);
    EXPECT_EQ(b.NumberSRC(1, 9, 2), 18);

    for (const int r : {3, 6000, kRows - 1}) {
        SCOPED_TRACE(r);
        QByteArray broken = bytes;
        // The leading letter makes the match unique: "A3*PX_A+" does not occur within "A13*PX_A+".
        const QByteArray text = QStringLiteral("A%1*PX_A+").arg(r).toUtf8();
        const qsizetype at = broken.indexOf(text);
        ASSERT_GT(at, 28);
        // The plus becomes a closing bracket with no opening one, so the text cannot compile. One
        // byte replaces another, which keeps the lengths and positions in the file valid.
        broken[at + text.size() - 1] = ')';
        // Taken only after the write above, which gave this array a buffer of its own. Until then
        // it shares the buffer of the good bytes, and an earlier pointer would sum those instead.
        const auto* payload = reinterpret_cast<const Bytef*>(broken.constData() + 28);
        // The checksum is made right again, or the load would already stop there and never reach
        // the compiling of formulas.
        qToBigEndian(quint32(crc32_z(0L, payload, z_size_t(broken.size() - 28))), broken.data() + 24);
        Workbook c;
        c.SetNumberRC(1, 1, 7);
        EXPECT_EQ(ErrorOf([&] { c.FromBytes(broken); }), err::DamagedFile);
        EXPECT_EQ(c.NumberRC(1, 1), 7);
        EXPECT_EQ(c.NumSheets(), 1);
    }
}

// A large sheet's cells are read on several cores once a first pass found its rows: a cell that
// breaks the block anywhere (its kind, its column, its flags, the text it names) fails the load as
// a damaged file, under a right checksum, and leaves the workbook as it was.
TEST_F(Files, ACellBrokenInALargeBlockFailsTheLoadWhereverItLies) {
    Workbook a;
    constexpr int kRows = 6000;
    for (int r = 1; r <= kRows; ++r) {
        a.SetTextRC(r, 1, QStringLiteral("ligne %1").arg(r % 40));
        // The added 0.125 is exact in binary and makes each value easy to find in the bytes. The
        // formula results end in .25, so a search for a cell's number cannot land on one of them.
        a.SetNumberRC(r, 2, r + 0.125);
        a.SetFormulaRC(r, 3, QStringLiteral("B%1*2").arg(r));
    }
    const QByteArray bytes = a.ToBytes();
    {
        Workbook b;
        b.FromBytes(bytes);
        EXPECT_EQ(b.ToBytes(), bytes);
        // 4321 leaves 1 when divided by 40, so a row deep in the block must show the text first
        // used in row 1.
        EXPECT_EQ(b.TextRC(4321, 1), QStringLiteral("ligne 1"));
        b.SetNumberRC(kRows, 2, 1);
        EXPECT_EQ(b.NumberRC(kRows, 3), 2);
    }
    // A number cell is its column (2 bytes), flags (1), style (4), kind (1) and value (8).
    struct Case {
        const char* what;
        int row;
        int offset; // from the cell's kind
        char value;
    };
    // Counting back from the kind, -5 is the flags byte and -6 the low byte of the column. Writing
    // 1 there turns column 2 into a second column 1 behind the row's first cell. The rows run from
    // the start of the block to its very last row.
    const Case cases[] = {
        {"an unknown kind", 2, 0, 7},
        {"a text naming no text", 3001, 0, char(CellKind::Text)},
        {"a column out of order", 4500, -6, 1},
        {"unknown flags", kRows - 1, -5, 2},
        {"a kind that leaves bytes over", kRows, 0, char(CellKind::Empty)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray broken = bytes;
        const double number = c.row + 0.125;
        char big[8];
        qToBigEndian(number, big);
        const qsizetype at = broken.indexOf(QByteArray(big, 8));
        ASSERT_GT(at, 28);
        // Confirms that the bytes found are the value of a number cell, since the offsets in the
        // table only make sense from there.
        ASSERT_EQ(broken[at - 1], char(CellKind::Number));
        broken[at - 1 + c.offset] = c.value;
        const auto* payload = reinterpret_cast<const Bytef*>(broken.constData() + 28);
        qToBigEndian(quint32(crc32_z(0L, payload, z_size_t(broken.size() - 28))), broken.data() + 24);
        Workbook d;
        d.SetNumberRC(1, 1, 7);
        EXPECT_EQ(ErrorOf([&] { d.FromBytes(broken); }), err::DamagedFile);
        EXPECT_EQ(d.NumberRC(1, 1), 7);
        EXPECT_EQ(d.NumSheets(), 1);
    }
}

// Payloads of tens of megabytes are summed in pieces: the sum is still the one of the whole.
TEST_F(Files, ALargePayloadCarriesTheChecksumOfTheWhole) {
    Workbook a;
    DrawingObject pic;
    pic.type = ObjectType::Picture;
    pic.row1 = pic.col1 = 1;
    pic.row2 = pic.col2 = 2;
    pic.picture = QByteArray(13 << 20, '\0');
    // Scattered marks tell the stretches of zeros apart, so that a piece summed twice, left out or
    // joined in the wrong order would change the checksum.
    for (qsizetype i = 0; i < pic.picture.size(); i += 4093)
        pic.picture[i] = char(i * 7);
    const int id = a.Objects().AddObject(pic);
    const QByteArray bytes = a.ToBytes();
    ASSERT_GT(bytes.size(), 13 << 20);
    const auto* payload = reinterpret_cast<const Bytef*>(bytes.constData() + 28);
    EXPECT_EQ(qFromBigEndian<quint32>(bytes.constData() + 24),
              quint32(crc32_z(0L, payload, z_size_t(bytes.size() - 28))));
    Workbook b;
    b.FromBytes(bytes);
    ASSERT_EQ(b.Objects().ObjectCount(1), 1);
    // The object is looked up by the id it was given before the save, so ids have to survive the
    // load along with the picture.
    EXPECT_EQ(b.Objects().Object(id).picture, pic.picture);
}

TEST_F(Files, WritingReplacesTheTargetInOneStep) {
    Workbook a;
    a.SetNumberRC(1, 1, 1);
    a.WriteNative(Path("w.vts"));
    a.SetNumberRC(1, 1, 2);
    a.WriteNative(Path("w.vts"));
    Workbook b;
    b.ReadNative(Path("w.vts"));
    EXPECT_EQ(b.NumberRC(1, 1), 2);
    // Only the target may remain after two writes; a leftover working file in the folder would
    // fail here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"w.vts"});
    EXPECT_EQ(ErrorOf([&] { a.WriteNative(Path("no/such/folder/w.vts")); }), err::CannotWriteFile);
}

TEST_F(Files, XlsxExportReadsBackWithValuesFormulasAndSheets) {
    // Reading and writing xlsx depend on the build, and this test needs both, so it is skipped
    // when either is absent.
    if (!SpreadsheetFile::CanWriteXlsx() || !SpreadsheetFile::CanReadXlsx())
        GTEST_SKIP() << "no spreadsheet exchange in this build";
    Workbook a;
    a.SetNumSheets(2);
    a.SetSheetName(1, "Articles");
    a.SetSheetName(2, "TreeView");
    a.SetTextSRC(1, 1, 1, "Désignation");
    a.SetNumberSRC(1, 2, 1, 12.5);
    a.SetNumberSRC(1, 3, 1, 2);
    a.SetFormulaSRC(1, 4, 1, "SUM(A2:A3)");
    a.SetLogicalSRC(1, 5, 1, true);
    a.SetTextSRC(2, 1, 1, "branche");
    a.Layout().SetColWidth(1, 1, 5120, 1);
    a.Selections().SetSelection(2, 1, 2, 1);
    a.Formats().SetFont("", 0, 1, -1, -1, -1, -1, -1, -1);
    a.Formats().SetNumberFormat("0.00");
    a.Selections().SetSelection(3, 1, 3, 1);
    a.Formats().SetPattern(1, Rgb(255, 255, 192), 0);
    // Bold is passed as -1 here and as 1 for row 2. Row 3 must come back italic and not bold, so
    // the two cells must not end up sharing a font.
    a.Formats().SetFont("", 0, -1, 1, 1, -1, 255, -1, -1);
    a.Layout().SetRowHeight(3, 3, 600);
    a.Layout().SetColHidden(4, 4, true);
    a.Layout().MergeCells(Range{7, 1, 7, 3});
    a.DefinedNames().DefineNumber("MO01", 3);
    a.Display().SetGridLines(false);
    a.WriteNative(Path("x.xlsx"), FileType::Spreadsheet);

    Workbook b;
    EXPECT_EQ(b.ReadNative(Path("x.xlsx")), FileType::Spreadsheet);
    EXPECT_EQ(b.NumSheets(), 2);
    EXPECT_EQ(b.SheetName(2), "TreeView");
    EXPECT_EQ(b.TextSRC(1, 1, 1), "Désignation");
    EXPECT_EQ(b.NumberSRC(1, 2, 1), 12.5);
    EXPECT_EQ(b.FormulaSRC(1, 4, 1), "SUM(A2:A3)");
    // 12.5 + 2 = 14.5, the sum over the two numbers above the formula.
    EXPECT_EQ(b.NumberSRC(1, 4, 1), 14.5);
    EXPECT_EQ(b.TypeSRC(1, 5, 1), CellKind::Logical);
    EXPECT_EQ(b.TextSRC(2, 1, 1), "branche");
    EXPECT_EQ(b.DefinedNames().DefinedName("MO01"), "3");
    // Formats come back through the importer's styles.
    EXPECT_TRUE(b.Formats().FontSRC(1, 2, 1).bold);
    EXPECT_EQ(b.Formats().NumberFormatSRC(1, 2, 1), "0.00");
    // The number 12.5 shown through the "0.00" format with the French decimal comma, which proves
    // that value and format arrived together.
    EXPECT_EQ(b.TextSRC(1, 2, 1), "12,50");
    const Font f3 = b.Formats().FontSRC(1, 3, 1);
    EXPECT_TRUE(f3.italic && !f3.bold);
    EXPECT_EQ(f3.color.value, 255);
    EXPECT_EQ(b.Formats().PatternSRC(1, 3, 1).pattern, 1);
    EXPECT_EQ(b.Formats().PatternSRC(1, 3, 1).foreground.value, Rgb(255, 255, 192));
    EXPECT_EQ(b.Layout().RowHeight(3, 1), 600);
    // The width may differ by up to 300 after the exchange, whereas the row height must come back
    // exactly.
    EXPECT_NEAR(b.Layout().ColWidth(1, 1), 5120, 300);
    EXPECT_TRUE(b.Layout().ColHidden(4, 1));
    EXPECT_EQ(b.Layout().Merges(1).front(), (Range{7, 1, 7, 3}));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"x.xlsx"});
}

TEST_F(Files, DelimitedTextBothWays) {
    Workbook a;
    a.SetTextRC(1, 1, "a;b");
    a.SetTextRC(1, 2, "dit \"oui\"");
    a.SetNumberRC(2, 1, 1.5);
    a.SetTextRC(2, 3, "fin");
    a.WriteNative(Path("t.csv"), FileType::Csv);
    QFile f(Path("t.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Fields are separated by commas, so 1.5 written with a decimal comma needs quotes while "a;b"
    // does not, and quotes inside a text are doubled. Row 2 reaches the third column, so row 1 is
    // filled up to the same width with an empty last field.
    EXPECT_EQ(f.readAll(), QByteArray("a;b,\"dit \"\"oui\"\"\",\r\n\"1,5\",,fin\r\n"));
    Workbook b;
    EXPECT_EQ(b.ReadNative(Path("t.csv")), FileType::Csv);
    EXPECT_EQ(b.TextRC(1, 1), "a;b");
    EXPECT_EQ(b.TextRC(1, 2), "dit \"oui\"");
    // The quoted "1,5" must be read as a number again, by the same decimal comma it was written
    // with.
    EXPECT_EQ(b.NumberRC(2, 1), 1.5);
    EXPECT_EQ(b.TextRC(2, 3), "fin");
}

TEST_F(Files, ForeignFilesThatCannotBeReadFail) {
    struct Case {
        const char* name;
        QByteArray bytes;
        // The expected error depends on the build: where a reader for the format exists the
        // content counts as damaged, otherwise the file type is unknown.
        int error;
    } cases[] = {
        {"old.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0'),
         SpreadsheetFile::CanReadXls() ? err::DamagedFile : err::UnknownFileType},
        {"broken.xlsx", QByteArray("PK\x03\x04", 4) + QByteArray(100, 'x'),
         SpreadsheetFile::CanReadXlsx() ? err::DamagedFile : err::UnknownFileType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(Path(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        // Closed before the load so that the bytes are no longer held in the file object's buffer
        // when the workbook opens the same path.
        f.close();
        Workbook b;
        b.SetNumberRC(1, 1, 7);
        EXPECT_EQ(ErrorOf([&] { b.ReadNative(Path(c.name)); }), c.error);
        EXPECT_EQ(b.NumberRC(1, 1), 7);
    }
}
