/*
 * Checks what a workbook keeps when it goes through spreadsheet packages. The reading tests build
 * an .ods in memory, save it to a temporary folder and compare the workbook read from it. The
 * writing tests fill a workbook, write an .xlsx, then either extract XML members from the package
 * and search their text, or read the file into a second workbook. Each test first asks
 * SpreadsheetFile whether this build can read or write the format, and skips itself if it cannot.
 * The fixture owns the folder, and the French separators are set for the length of each test.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <set>

#include "platform/sheet/SpreadsheetFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/zip/Archive.h"
#include "tests/platform/sheet/SheetTestSupport.h"
#include "tests/platform/sheet/StoredZip.h"

using namespace sheet;

namespace {

// Leaves office:body and office:spreadsheet open on purpose: the caller appends its tables and
// then kContentTail, which closes them. The damaged file below is made from this head without the
// tail.
const char* kContentHead = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content
 xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2">
<office:automatic-styles>
 <style:style style:name="ce1" style:family="table-cell">
  <style:text-properties fo:font-weight="bold" fo:font-style="italic"/>
 </style:style>
</office:automatic-styles>
<office:body><office:spreadsheet>
)xml";

const char* kContentTail = "</office:spreadsheet></office:body></office:document-content>\n";

// A small .ods as the office suite writes one: two sheets, numbers, texts, a formula over both
// sheets with ";" between arguments, a cell with an automatic style (the importer does not hand
// those styles over to cells, so only the values are checked).
QByteArray SmallOds() {
    QByteArray content = kContentHead;
    // Each formula carries the result an office suite would have stored with it: (12.5 + 4) * 2 =
    // 33 for the first, and "grand;" for the second because 12.5 > 10. The ";" inside that text is
    // there to be told apart from the ";" between arguments. Articles has an empty first row and
    // an empty first cell, so its 4 lands in B2, the cell the formula points to.
    content += R"xml(<table:table table:name="Quantités">
 <table:table-row>
  <table:table-cell office:value-type="float" office:value="12.5"><text:p>12,5</text:p></table:table-cell>
  <table:table-cell office:value-type="string" table:style-name="ce1"><text:p>Béton armé</text:p></table:table-cell>
  <table:table-cell table:formula="of:=SUM([.A1];[Articles.B2])*2" office:value-type="float" office:value="33">
   <text:p>33</text:p></table:table-cell>
 </table:table-row>
 <table:table-row>
  <table:table-cell table:formula="of:=IF([.A1]&gt;10;&quot;grand;&quot;;&quot;petit&quot;)"
   office:value-type="string" office:string-value="grand;"><text:p>grand;</text:p></table:table-cell>
 </table:table-row>
</table:table>
<table:table table:name="Articles">
 <table:table-row><table:table-cell/></table:table-row>
 <table:table-row>
  <table:table-cell/>
  <table:table-cell office:value-type="float" office:value="4"><text:p>4</text:p></table:table-cell>
 </table:table-row>
</table:table>
)xml";
    content += kContentTail;
    const QByteArray styles = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<office:document-styles xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 office:version="1.2"/>
)xml";
    const QByteArray manifest = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">
 <manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>
 <manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
 <manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>
</manifest:manifest>
)xml";
    // The mimetype member goes first, as the OpenDocument format asks of its packages.
    return sheettest::StoredZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                 {"content.xml", content},
                                 {"styles.xml", styles},
                                 {"META-INF/manifest.xml", manifest}});
}

// Gives each test its own temporary folder, with helpers that write a file there and look inside
// an archive. GoogleTest builds a new fixture per test, so two tests can use the same file name
// without meeting.
class Exchange : public sheettest::FrenchDisplay {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    // The assertion ends only this helper, not the test that called it. The file is closed when f
    // goes out of scope, so the bytes are on disk before the caller reads them.
    void Save(const QString& name, const QByteArray& bytes) const {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // One member of an archive we wrote; empty when there is none.
    QByteArray Member(const QString& archive, const QString& member) const {
        // All extractions share this one output file. Removing it first keeps the bytes of an
        // earlier member from being returned when the next extraction produces nothing.
        const QString out = Path(QStringLiteral("member.out"));
        QFile::remove(out);
        // Only basic::Error is turned into an empty result; any other exception still fails the
        // test. An empty return can therefore mean a member that could not be extracted as well as
        // one without content.
        try {
            zip::ExtractByNameNative(archive, member, out);
        } catch (const basic::Error&) {
            return {};
        }
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    std::set<QString> Members(const QString& archive) const {
        std::set<QString> names;
        for (const zip::Item& item : zip::ListNative(archive))
            names.insert(item.name);
        return names;
    }
    QTemporaryDir dir;
};

// Covers the whole way in: the file type reported, sheet names and order, values, formula text,
// and a recalculation after an input has changed.
TEST_F(Exchange, OdsMadeByHandReadsValuesFormulasAndSheets) {
    if (!SpreadsheetFile::CanReadXlsx())
        GTEST_SKIP() << "no spreadsheet reader in this build";
    Save("petit.ods", SmallOds());
    Workbook book;
    book.SetNumberRC(9, 9, 1); // replaced by the read
    EXPECT_EQ(book.ReadNative(Path("petit.ods")), FileType::Spreadsheet);
    ASSERT_EQ(book.NumSheets(), 2);
    EXPECT_EQ(book.SheetName(1), "Quantités");
    EXPECT_EQ(book.SheetName(2), "Articles");
    EXPECT_EQ(book.NumberSRC(1, 1, 1), 12.5);
    EXPECT_EQ(book.TextSRC(1, 1, 2), "Béton armé");
    // The 1 put at row 9, column 9 before the read must be gone: a read replaces the content
    // rather than merging into it.
    EXPECT_EQ(book.TypeSRC(1, 9, 9), CellKind::Empty);
    // The workbook was changed by SetNumberRC before the read, so this also shows that reading
    // resets the modified state.
    EXPECT_FALSE(book.IsModified());
    // Formulas come in our grammar, so they recalculate here.
    EXPECT_EQ(book.FormulaSRC(1, 1, 3), "SUM(A1,Articles!B2)*2");
    // The separators between arguments become commas while the ";" inside the quoted text stays. A
    // plain replacement over the whole formula would spoil "grand;".
    EXPECT_EQ(book.FormulaSRC(1, 2, 1), "IF(A1>10,\"grand;\",\"petit\")");
    // Changing Articles!B2 from 4 to 7.5 makes the stored 33 out of date. Only a real
    // recalculation across the two sheets gives (12.5 + 7.5) * 2 = 40.
    book.SetNumberSRC(2, 2, 2, 7.5);
    book.Calc().Recalc();
    EXPECT_EQ(book.NumberSRC(1, 1, 3), 40);
    EXPECT_EQ(book.TextSRC(1, 2, 1), "grand;");
}

TEST_F(Exchange, OdsWithoutItsContentIsDamaged) {
    if (!SpreadsheetFile::CanReadXlsx())
        GTEST_SKIP() << "no spreadsheet reader in this build";
    // The content breaks off in the middle of a table:table tag, so the archive itself opens but
    // its XML cannot be parsed.
    Save("vide.ods", sheettest::StoredZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                           {"content.xml", QByteArray(kContentHead) + "<table:table"}}));
    Workbook book;
    // A value to find again afterwards: a read that fails must leave the workbook as it was, not
    // half replaced.
    book.SetNumberRC(1, 1, 3);
    EXPECT_EQ(sheettest::ErrorOf([&] { book.ReadNative(Path("vide.ods")); }), err::DamagedFile);
    EXPECT_EQ(book.NumberRC(1, 1), 3);
}

TEST_F(Exchange, XlsxCarriesEveryRangeOfThePrintAreaAndTheTitles) {
    if (!SpreadsheetFile::CanWriteXlsx())
        GTEST_SKIP() << "no spreadsheet writer in this build";
    Workbook book;
    // The space in the name matters: a reference to this sheet has to be written with quotes, as
    // 'Etat 1'!$A$1.
    book.SetSheetName(1, "Etat 1");
    book.SetNumberRC(1, 1, 1);
    book.Print().SetPrintArea("$A$1:$L$40;$A$41:$L$80");
    book.Print().SetPrintTitles("$1:$2");
    book.WriteNative(Path("deux.xlsx"), FileType::Spreadsheet);
    const QString workbookXml = QString::fromUtf8(Member(Path("deux.xlsx"), "xl/workbook.xml"));
    // The ranges go in separated by ";" and come out separated by ",", each with the sheet name in
    // front.
    EXPECT_TRUE(workbookXml.contains("'Etat 1'!$A$1:$L$40,'Etat 1'!$A$41:$L$80"))
        << workbookXml.toStdString();
    EXPECT_TRUE(workbookXml.contains("'Etat 1'!$1:$2")) << workbookXml.toStdString();

    // Too many ranges for a name: the bounding range, with a break in front of each range.
    QStringList pages;
    // Twenty ranges of forty rows, one below the other: p = 0 gives $A$1:$L$40 and p = 19 gives
    // $A$761:$L$800. Their bounding range is thus $A$1:$L$800.
    for (int p = 0; p < 20; ++p)
        pages << QStringLiteral("$A$%1:$L$%2").arg(p * 40 + 1).arg(p * 40 + 40);
    book.Print().SetPrintArea(pages.join(u';'));
    book.WriteNative(Path("vingt.xlsx"), FileType::Spreadsheet);
    const QString many = QString::fromUtf8(Member(Path("vingt.xlsx"), "xl/workbook.xml"));
    EXPECT_TRUE(many.contains("'Etat 1'!$A$1:$L$800")) << many.toStdString();
    const QString sheetXml = QString::fromUtf8(Member(Path("vingt.xlsx"), "xl/worksheets/sheet1.xml"));
    // The first range starts at the top of the area and needs no break, which leaves 19 breaks for
    // 20 ranges.
    EXPECT_TRUE(sheetXml.contains("<rowBreaks count=\"19\"")) << sheetXml.toStdString();
}

// Nearly every setting is given a value of its own, the six margins above all, so that two
// settings swapped by the writer or the reader would show. A second pass over the same two
// workbooks then checks that settings can be taken back.
TEST_F(Exchange, XlsxSettingsAreReadBackAsWritten) {
    if (!SpreadsheetFile::CanWriteXlsx())
        GTEST_SKIP() << "no spreadsheet writer in this build";
    Workbook book;
    book.SetSheetName(1, "Etat 1");
    book.SetNumberRC(1, 1, 0);
    // Fills H40, the far corner of the second print range set below.
    book.SetTextRC(40, 8, "fin");
    PageSetup page = book.Print().Page(1);
    page.landscape = true;
    page.paperSize = 8;
    page.leftMargin = 0.5;
    page.rightMargin = 0.25;
    page.topMargin = 0.75;
    page.bottomMargin = 1.25;
    page.headerMargin = 0.2;
    page.footerMargin = 0.3;
    page.centerHorizontally = true;
    page.centerVertically = true;
    page.scale = 63;
    page.header = "&F";
    page.footer = "Page &P";
    page.printArea = "$A$1:$H$20;$A$21:$H$40";
    page.printTitles = "$1:$2";
    book.Print().SetPageSetup(page, 1);
    book.Display().SetGridLines(false, 1);
    book.Display().SetZerosShown(false, 1);
    book.Display().SetZoom(50, 1);
    // Row 21 is where the second print range starts, and column 9 is the first one to the right of
    // column H.
    book.Print().AddRowPageBreak(21, 1);
    book.Print().AddColPageBreak(9, 1);
    book.Formats().SetPaletteEntry(15, 0x123456);
    book.Protection().SetProtected(true, 1);
    book.WriteNative(Path("reglages.xlsx"), FileType::SpreadsheetV5);

    Workbook back;
    back.ReadNative(Path("reglages.xlsx"));
    const PageSetup& p = back.Print().Page(1);
    EXPECT_TRUE(p.landscape);
    EXPECT_EQ(p.paperSize, 8);
    EXPECT_DOUBLE_EQ(p.leftMargin, 0.5);
    EXPECT_DOUBLE_EQ(p.rightMargin, 0.25);
    EXPECT_DOUBLE_EQ(p.topMargin, 0.75);
    EXPECT_DOUBLE_EQ(p.bottomMargin, 1.25);
    EXPECT_DOUBLE_EQ(p.headerMargin, 0.2);
    EXPECT_DOUBLE_EQ(p.footerMargin, 0.3);
    EXPECT_TRUE(p.centerHorizontally && p.centerVertically);
    EXPECT_EQ(p.scale, 63);
    EXPECT_FALSE(p.fitToPage);
    EXPECT_EQ(p.header, "&F");
    EXPECT_EQ(p.footer, "Page &P");
    // Set with ";" between the ranges, but read back with ",".
    EXPECT_EQ(p.printArea, "$A$1:$H$20,$A$21:$H$40");
    EXPECT_EQ(p.printTitles, "$1:$2");
    EXPECT_FALSE(back.Display().View(1).gridLines);
    EXPECT_FALSE(back.Display().View(1).zerosShown);
    EXPECT_EQ(back.Display().View(1).zoom, 50);
    EXPECT_EQ(back.SheetAt(1).rowBreaks, (std::set<int>{21}));
    EXPECT_EQ(back.SheetAt(1).colBreaks, (std::set<int>{9}));
    EXPECT_EQ(back.Formats().PaletteEntry(15), 0x123456);
    EXPECT_TRUE(back.Protection().Protected(1));
    // Excel files keep the print area and titles as built-in names starting with _xlnm. The reader
    // must turn them into page settings and not leave them among the workbook's defined names.
    for (const auto& [key, e] : back.DefinedNames().Names())
        EXPECT_FALSE(e.name.startsWith("_xlnm")) << e.name.toStdString() << ": the print area is no name of ours";

    // Fitted to pages, zeros and grid lines shown, nothing protected: the defaults come back.
    page = PageSetup{};
    page.fitToPage = true;
    page.fitWidth = 1;
    page.fitHeight = 2;
    book.Print().SetPageSetup(page, 1);
    book.Display().SetGridLines(true, 1);
    book.Display().SetZerosShown(true, 1);
    book.Protection().SetProtected(false, 1);
    book.WriteNative(Path("ajuste.xlsx"), FileType::SpreadsheetV5);
    // Read into the same workbook on purpose: it still holds landscape, hidden grid lines and
    // protection from the first file, so the checks below fail if a read leaves old settings
    // standing.
    back.ReadNative(Path("ajuste.xlsx"));
    EXPECT_TRUE(back.Print().Page(1).fitToPage);
    EXPECT_EQ(back.Print().Page(1).fitWidth, 1);
    EXPECT_EQ(back.Print().Page(1).fitHeight, 2);
    EXPECT_FALSE(back.Print().Page(1).landscape);
    EXPECT_TRUE(back.Display().View(1).gridLines);
    EXPECT_TRUE(back.Display().View(1).zerosShown);
    EXPECT_FALSE(back.Protection().Protected(1));
}

TEST_F(Exchange, XlsxCarriesPicturesAndLeavesOutNamesTooLongForIt) {
    if (!SpreadsheetFile::CanWriteXlsx())
        GTEST_SKIP() << "no spreadsheet writer in this build";
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bmp;
    // The buffer writes straight into bmp, so the picture is encoded in memory without a file.
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    Workbook book;
    DrawingObject picture;
    picture.type = ObjectType::Picture;
    picture.name = "Logo";
    // Rows and columns count from 1 here and from 0 in the drawing XML, so column 2 is looked for
    // below as <xdr:col>1</xdr:col>.
    picture.row1 = 2, picture.col1 = 2, picture.row2 = 4, picture.col2 = 3;
    picture.picture = bmp;
    book.Objects().AddObject(picture);
    // A copy with the same image and place that differs only in being invisible. The single
    // xdr:pic expected below shows that hidden pictures are not written.
    DrawingObject hidden = picture;
    hidden.visible = false;
    book.Objects().AddObject(hidden);
    book.DefinedNames().DefineText("GES_Court", "oui");
    // It is the text behind the name that is long, 200 characters, not the name. The writer drops
    // the whole entry instead of cutting the text.
    book.DefinedNames().DefineText("GES_Long", QString(200, u'x'));
    book.WriteNative(Path("image.xlsx"), FileType::Spreadsheet);
    const QString drawing = QString::fromUtf8(Member(Path("image.xlsx"), "xl/drawings/drawing1.xml"));
    EXPECT_EQ(drawing.count("<xdr:pic>"), 1) << drawing.toStdString();
    EXPECT_TRUE(drawing.contains("<xdr:col>1</xdr:col>"));
    EXPECT_FALSE(Member(Path("image.xlsx"), "xl/media/image1.bmp").isEmpty());
    const QString workbookXml = QString::fromUtf8(Member(Path("image.xlsx"), "xl/workbook.xml"));
    EXPECT_TRUE(workbookXml.contains("GES_Court"));
    EXPECT_FALSE(workbookXml.contains("GES_Long"));
}

// The loop also ends at the first error, because atEnd() turns true then. Empty input counts as an
// error too, so a member that could not be extracted fails this check.
bool WellFormed(const QByteArray& xml) {
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        r.readNext();
    return !r.hasError();
}

QByteArray Bmp() {
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bmp;
}

// Sets the type and the corner cells, counted from 1; everything else keeps the defaults of
// DrawingObject until the caller changes it.
DrawingObject Shape(ObjectType type, int row1, int col1, int row2, int col2) {
    DrawingObject o;
    o.type = type;
    o.row1 = row1, o.col1 = col1, o.row2 = row2, o.col2 = col2;
    return o;
}

// The two sheets take different ways through the writer: sheet 1 already gets a drawing part for
// its picture and the shapes must join it, while sheet 2 has shapes only and needs a part made for
// them.
TEST_F(Exchange, XlsxCarriesThePaletteTheBlackAndWhiteSwitchAndTheShapes) {
    if (!SpreadsheetFile::CanWriteXlsx())
        GTEST_SKIP() << "no spreadsheet writer in this build";
    Workbook book;
    book.SetNumSheets(2);
    book.SetNumberSRC(1, 1, 1, 12.5);
    book.SetTextSRC(2, 1, 1, "Bordereau");
    book.Formats().SetPaletteEntry(52, 0x00C0E0FF);
    book.Formats().SetPaletteEntry(1, 0x00102030);

    // Sheet 1: a picture, so the shapes join the drawing the writer makes for it.
    DrawingObject picture = Shape(ObjectType::Picture, 1, 1, 2, 2);
    picture.picture = Bmp();
    book.Objects().AddObject(picture, 1);
    DrawingObject note = Shape(ObjectType::Rectangle, 3, 2, 5, 4);
    // Offsets inside the corner cells, in twips. The file counts in EMU, 635 to a twip, so 100
    // becomes 63500 and 20 becomes 12700 in the anchor checked below.
    note.dx1 = 100, note.dy1 = 20, note.dx2 = 300, note.dy2 = 40;
    note.fillColor = 255, note.fillPattern = 1;
    note.text = "Note & <remarque>\nà revoir";
    note.name = "Stabilo 7";
    book.Objects().AddObject(note, 1);
    DrawingObject line = Shape(ObjectType::Line, 6, 1, 8, 3);
    line.lineStyle = 2, line.lineColor = 0x00FF0000, line.lineWeight = 2;
    // Unlike a hidden picture, a hidden shape is still written, marked hidden="1".
    line.visible = false;
    book.Objects().AddObject(line, 1);

    // Sheet 2: shapes only, printed in black and white.
    DrawingObject oval = Shape(ObjectType::Oval, 2, 2, 4, 4);
    oval.printable = false;
    oval.fillColor = 65535, oval.fillPattern = 2;
    book.Objects().AddObject(oval, 2);
    book.Objects().AddObject(Shape(ObjectType::Arc, 5, 1, 6, 2), 2);
    DrawingObject chart = Shape(ObjectType::Chart, 1, 1, 3, 3);
    book.Objects().AddObject(chart, 2); // no shape of its own in the file
    PageSetup page = book.Print().Page(2);
    page.blackAndWhite = true;
    book.Print().SetPageSetup(page, 2);

    const QString file = Path("formes.xlsx");
    book.WriteNative(file, FileType::Spreadsheet);
    // No temporary file with this ending may stay beside the finished package.
    EXPECT_FALSE(QFile::exists(file + ".zx6tmp"));

    const QByteArray styles = Member(file, "xl/styles.xml");
    ASSERT_TRUE(WellFormed(styles)) << styles.toStdString();
    const QString colours = QString::fromUtf8(styles);
    static const QRegularExpression rgb("<rgbColor rgb=\"([0-9A-F]{8})\"/>");
    QStringList entries;
    for (auto it = rgb.globalMatch(colours); it.hasNext();)
        entries << it.next().captured(1);
    // Eight fixed colours followed by the 56 palette entries. Entry n therefore stands at index 8
    // + n - 1, which puts entry 52 at 8 + 51.
    ASSERT_EQ(entries.size(), 64);
    EXPECT_EQ(entries[0], "FF000000"); // the fixed colours come first
    EXPECT_EQ(entries[8], "FF302010"); // entry 1, red in the low byte of ours
    EXPECT_EQ(entries[8 + 51], "FFFFE0C0");
    EXPECT_EQ(entries[8 + 2], "FFFF0000"); // entry 3 keeps the default red

    const QByteArray sheet1 = Member(file, "xl/worksheets/sheet1.xml");
    const QByteArray sheet2 = Member(file, "xl/worksheets/sheet2.xml");
    ASSERT_TRUE(WellFormed(sheet1) && WellFormed(sheet2));
    EXPECT_FALSE(sheet1.contains("blackAndWhite"));
    EXPECT_TRUE(sheet2.contains("blackAndWhite=\"1\"")) << sheet2.toStdString();
    EXPECT_EQ(sheet1.count("<drawing "), 1);
    EXPECT_EQ(sheet2.count("<drawing "), 1);
    // The drawing element stays where the schema puts it: after the page setup.
    EXPECT_GT(sheet2.indexOf("<drawing "), sheet2.indexOf("<pageSetup"));

    const QByteArray drawing1 = Member(file, "xl/drawings/drawing1.xml");
    ASSERT_TRUE(WellFormed(drawing1)) << drawing1.toStdString();
    EXPECT_EQ(drawing1.count("<xdr:pic>"), 1);
    // The space after the tag name matters: without it the count would also take in xdr:spPr, the
    // properties element inside the shapes. The line is counted apart, as the connector xdr:cxnSp.
    EXPECT_EQ(drawing1.count("<xdr:sp "), 1);
    EXPECT_EQ(drawing1.count("<xdr:cxnSp "), 1);
    EXPECT_TRUE(drawing1.contains("txBox=\"1\""));
    // The markup characters of the note are escaped, and its line break splits the text into two
    // separate a:t elements.
    EXPECT_TRUE(drawing1.contains("<a:t>Note &amp; &lt;remarque&gt;</a:t>"));
    EXPECT_TRUE(drawing1.contains("<a:t>à revoir</a:t>"));
    EXPECT_TRUE(drawing1.contains("name=\"Stabilo 7\""));
    // Colours change byte order on the way out: the fill 255 has only its low byte set, which is
    // red, so it becomes FF0000. The line's 0x00FF0000 becomes 0000FF, blue, in the same way.
    EXPECT_TRUE(drawing1.contains("<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"));
    EXPECT_TRUE(drawing1.contains("<a:srgbClr val=\"0000FF\"/></a:solidFill><a:prstDash val=\"dash\"/>"));
    EXPECT_TRUE(drawing1.contains("hidden=\"1\""));
    // The rectangle's anchor: column C (from 0: 1) 100 twips in, row 3 (2) 20 twips down.
    EXPECT_TRUE(drawing1.contains("<xdr:from><xdr:col>1</xdr:col><xdr:colOff>63500</xdr:colOff>"
                                  "<xdr:row>2</xdr:row><xdr:rowOff>12700</xdr:rowOff></xdr:from>"));
    static const QRegularExpression idRe("<xdr:cNvPr id=\"([0-9]+)\"");
    std::set<int> ids;
    int count = 0;
    for (auto it = idRe.globalMatch(QString::fromUtf8(drawing1)); it.hasNext(); ++count)
        ids.insert(it.next().captured(1).toInt());
    // Ids must be unique within a drawing, including between the picture and the shapes added
    // after it. A repeated id would make the set smaller than the number of matches.
    EXPECT_EQ(int(ids.size()), count);

    // Sheet 2's drawing is a new part, tied to the sheet and declared in the package.
    const QString rels2 = QString::fromUtf8(Member(file, "xl/worksheets/_rels/sheet2.xml.rels"));
    static const QRegularExpression target("Target=\"../drawings/(drawing[0-9]+\\.xml)\"");
    const auto m = target.match(rels2);
    ASSERT_TRUE(m.hasMatch()) << rels2.toStdString();
    // The name drawing1.xml belongs to sheet 1, so the new part has to take a free one. The test
    // reads that name from the relationships of sheet 2 instead of assuming a number.
    EXPECT_NE(m.captured(1), "drawing1.xml");
    const QByteArray drawing2 = Member(file, "xl/drawings/" + m.captured(1));
    ASSERT_TRUE(WellFormed(drawing2)) << drawing2.toStdString();
    // The oval and the arc; the chart placed on the same sheet adds nothing.
    EXPECT_EQ(drawing2.count("<xdr:sp "), 2);
    EXPECT_TRUE(drawing2.contains("prst=\"ellipse\""));
    EXPECT_TRUE(drawing2.contains("<a:pattFill prst=\"pct50\"><a:fgClr><a:srgbClr val=\"FFFF00\"/>"));
    EXPECT_TRUE(drawing2.contains("<a:custGeom>"));
    EXPECT_TRUE(drawing2.contains("fPrintsWithSheet=\"0\""));
    const QByteArray types = Member(file, "[Content_Types].xml");
    EXPECT_TRUE(WellFormed(types));
    // A part has to be listed in [Content_Types].xml as well as linked from its sheet, or the
    // package is not valid.
    EXPECT_TRUE(types.contains("PartName=\"/xl/drawings/" + m.captured(1).toUtf8() + "\""));

    // The package still reads back.
    if (SpreadsheetFile::CanReadXlsx()) {
        Workbook back;
        EXPECT_EQ(back.ReadNative(file), FileType::Spreadsheet);
        EXPECT_EQ(back.NumberSRC(1, 1, 1), 12.5);
        EXPECT_EQ(back.TextSRC(2, 1, 1), "Bordereau");
    }
}

// The counterpart of the test above: with the palette untouched and only a check box on the sheet,
// the writer adds no colour table, no drawing element and no drawing part.
TEST_F(Exchange, XlsxOfAPlainWorkbookHasNoPaletteNorShapes) {
    if (!SpreadsheetFile::CanWriteXlsx())
        GTEST_SKIP() << "no spreadsheet writer in this build";
    Workbook book;
    book.SetNumberRC(1, 1, 1);
    book.Objects().AddObject(Shape(ObjectType::CheckBox, 1, 1, 1, 2));
    book.WriteNative(Path("simple.xlsx"), FileType::Spreadsheet);
    EXPECT_FALSE(Member(Path("simple.xlsx"), "xl/styles.xml").contains("indexedColors"));
    EXPECT_FALSE(Member(Path("simple.xlsx"), "xl/worksheets/sheet1.xml").contains("<drawing"));
    for (const QString& name : Members(Path("simple.xlsx")))
        EXPECT_FALSE(name.startsWith("xl/drawings/")) << name.toStdString();
}

} // namespace
