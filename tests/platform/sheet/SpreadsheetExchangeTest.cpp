#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/sheet/SpreadsheetFile.h"
#include "platform/sheet/Workbook.h"
#include "tests/platform/sheet/SheetTestSupport.h"
#include "tests/platform/sheet/StoredZip.h"

using namespace sheet;

namespace {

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
    return sheettest::StoredZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                 {"content.xml", content},
                                 {"styles.xml", styles},
                                 {"META-INF/manifest.xml", manifest}});
}

class Exchange : public sheettest::FrenchDisplay {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    void Save(const QString& name, const QByteArray& bytes) const {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // One member of an archive we wrote, through the system's unzip; empty when there is none.
    static QByteArray Member(const QString& archive, const QString& member) {
        const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
        if (unzip.isEmpty())
            return {};
        QProcess p;
        p.start(unzip, {QStringLiteral("-p"), archive, member});
        p.waitForFinished(5000);
        return p.readAllStandardOutput();
    }
    static bool HaveUnzip() { return !QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty(); }
    QTemporaryDir dir;
};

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
    EXPECT_EQ(book.TypeSRC(1, 9, 9), CellKind::Empty);
    EXPECT_FALSE(book.IsModified());
    // Formulas come in our grammar, so they recalculate here.
    EXPECT_EQ(book.FormulaSRC(1, 1, 3), "SUM(A1,Articles!B2)*2");
    EXPECT_EQ(book.FormulaSRC(1, 2, 1), "IF(A1>10,\"grand;\",\"petit\")");
    book.SetNumberSRC(2, 2, 2, 7.5);
    book.Recalc();
    EXPECT_EQ(book.NumberSRC(1, 1, 3), 40);
    EXPECT_EQ(book.TextSRC(1, 2, 1), "grand;");
}

TEST_F(Exchange, OdsWithoutItsContentIsDamaged) {
    if (!SpreadsheetFile::CanReadXlsx())
        GTEST_SKIP() << "no spreadsheet reader in this build";
    Save("vide.ods", sheettest::StoredZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                           {"content.xml", QByteArray(kContentHead) + "<table:table"}}));
    Workbook book;
    book.SetNumberRC(1, 1, 3);
    EXPECT_EQ(sheettest::ErrorOf([&] { book.ReadNative(Path("vide.ods")); }), err::DamagedFile);
    EXPECT_EQ(book.NumberRC(1, 1), 3);
}

TEST_F(Exchange, XlsxCarriesEveryRangeOfThePrintAreaAndTheTitles) {
    if (!SpreadsheetFile::CanWriteXlsx() || !HaveUnzip())
        GTEST_SKIP() << "no spreadsheet writer or no unzip";
    Workbook book;
    book.SetSheetName(1, "Etat 1");
    book.SetNumberRC(1, 1, 1);
    book.SetPrintArea("$A$1:$L$40;$A$41:$L$80");
    book.SetPrintTitles("$1:$2");
    book.WriteNative(Path("deux.xlsx"), FileType::Spreadsheet);
    const QString workbookXml = QString::fromUtf8(Member(Path("deux.xlsx"), "xl/workbook.xml"));
    EXPECT_TRUE(workbookXml.contains("'Etat 1'!$A$1:$L$40,'Etat 1'!$A$41:$L$80"))
        << workbookXml.toStdString();
    EXPECT_TRUE(workbookXml.contains("'Etat 1'!$1:$2")) << workbookXml.toStdString();

    // Too many ranges for a name: the bounding range, with a break in front of each range.
    QStringList pages;
    for (int p = 0; p < 20; ++p)
        pages << QStringLiteral("$A$%1:$L$%2").arg(p * 40 + 1).arg(p * 40 + 40);
    book.SetPrintArea(pages.join(u';'));
    book.WriteNative(Path("vingt.xlsx"), FileType::Spreadsheet);
    const QString many = QString::fromUtf8(Member(Path("vingt.xlsx"), "xl/workbook.xml"));
    EXPECT_TRUE(many.contains("'Etat 1'!$A$1:$L$800")) << many.toStdString();
    const QString sheetXml = QString::fromUtf8(Member(Path("vingt.xlsx"), "xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(sheetXml.contains("<rowBreaks count=\"19\"")) << sheetXml.toStdString();
}

TEST_F(Exchange, XlsxCarriesPicturesAndLeavesOutNamesTooLongForIt) {
    if (!SpreadsheetFile::CanWriteXlsx() || !HaveUnzip())
        GTEST_SKIP() << "no spreadsheet writer or no unzip";
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    Workbook book;
    DrawingObject picture;
    picture.type = ObjectType::Picture;
    picture.name = "Logo";
    picture.row1 = 2, picture.col1 = 2, picture.row2 = 4, picture.col2 = 3;
    picture.picture = bmp;
    book.AddObject(picture);
    DrawingObject hidden = picture;
    hidden.visible = false;
    book.AddObject(hidden);
    book.DefineText("GES_Court", "oui");
    book.DefineText("GES_Long", QString(200, u'x'));
    book.WriteNative(Path("image.xlsx"), FileType::Spreadsheet);
    const QString drawing = QString::fromUtf8(Member(Path("image.xlsx"), "xl/drawings/drawing1.xml"));
    EXPECT_EQ(drawing.count("<xdr:pic>"), 1) << drawing.toStdString();
    EXPECT_TRUE(drawing.contains("<xdr:col>1</xdr:col>"));
    EXPECT_FALSE(Member(Path("image.xlsx"), "xl/media/image1.bmp").isEmpty());
    const QString workbookXml = QString::fromUtf8(Member(Path("image.xlsx"), "xl/workbook.xml"));
    EXPECT_TRUE(workbookXml.contains("GES_Court"));
    EXPECT_FALSE(workbookXml.contains("GES_Long"));
}

} // namespace
