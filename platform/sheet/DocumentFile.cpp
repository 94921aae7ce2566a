/*
 * Builds a WordprocessingML package from string templates and adds spreadsheet ranges to an
 * existing one. A range is first read into an area whose cells name their formats by index, so
 * that markup is made once per distinct format and then copied per cell. An opened document keeps
 * its main part as raw UTF-8 bytes. Appending splices new markup into those bytes without parsing
 * the XML, and the package on disk changes when Save hands them back. Reading a part or the plain
 * text works from a path alone and needs no open document.
 */
#include "platform/sheet/DocumentFile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/WorkbookFormats.h"
#include "platform/sheet/WorkbookLayout.h"
#include "platform/zip/Archive.h"

namespace sheet {

namespace docxparts {

// PackageRels and ContentTypes spell this path out inside their literals, so a change here has to
// be made there too.
const QString kDocumentPart = QStringLiteral("word/document.xml");
const QString kMain = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kRels = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
// These ids tie content to the definitions in Styles. AppendTable and AppendTabText refer to the
// table and text styles by id, so an id has to be the same on both sides.
const QString kCellStyle = QStringLiteral("ZXCellule");
const QString kTextStyle = QStringLiteral("ZXTexte");
const QString kTableStyle = QStringLiteral("ZXTableau");

// It does not return, so callers can go on after a failed check without an else branch. Catch
// blocks use it to replace a package error by one that names the file being written.
[[noreturn]] void CannotWrite(const QString& path) {
    Fail(err::CannotWriteFile, ErrorDescription(err::CannotWriteFile) + QStringLiteral(" : ") + path);
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // The byte count catches a short write. The flush is tested as well because QFile buffers, so
    // a full disk may show up only when the buffer is written out.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
        CannotWrite(path);
}

// Text as XML character data: markup escaped, characters XML cannot carry dropped.
QString Escaped(const QString& text) {
    // Most text needs no change and is returned as it is. A tab or line feed also counts as not
    // plain, but the slow path below keeps both.
    bool plain = true;
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c == u'<' || c == u'>' || c == u'&' || c == u'"') {
            plain = false;
            break;
        }
    if (plain)
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '&': out += QStringLiteral("&amp;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        default:
            // Of the characters below 0x20 just tab and line feed survive. A carriage return is
            // dropped, so "a\r\nb" becomes "a\nb".
            if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n')
                out += c;
        }
    }
    return out;
}

// A Windows colour (0x00BBGGRR) as RRGGBB; "" for the automatic colours.
QString Hex(const Color& c) {
    // Special values such as -256 end here. Callers take the empty string as a sign to leave the
    // colour out or to write "auto".
    if (c.value < 0 || c.value > 0xFFFFFF)
        return QString();
    // The low byte is red, so the bytes come out in reverse order: 0x00FF8000 gives 00, then 80,
    // then FF, that is "0080FF".
    const int v = c.value;
    return QStringLiteral("%1%2%3")
        .arg(v & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((v >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((v >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString Border(const char* side, const BorderSide& b) {
    if (b.style <= 0)
        return QString();
    // Border widths are in eighths of a point: 4 is half a point, 12 is 1.5 points, 18 is 2.25
    // points and 2 is a quarter point. Styles without a case, such as 1 or those above 7, become a
    // single line of size 4.
    QString val = QStringLiteral("single");
    int size = 4;
    switch (b.style) {
    case 2: size = 12; break;
    case 3: val = QStringLiteral("dashed"); break;
    case 4: val = QStringLiteral("dotted"); break;
    case 5: size = 18; break;
    case 6: val = QStringLiteral("double"); break;
    case 7: size = 2; break;
    default: break;
    }
    const QString color = Hex(b.color);
    return QStringLiteral("<w:%1 w:val=\"%2\" w:sz=\"%3\" w:space=\"0\" w:color=\"%4\"/>")
        .arg(QLatin1String(side), val)
        .arg(size)
        .arg(color.isEmpty() ? QStringLiteral("auto") : color);
}

// General and fill alignment fall to the default case, where the content decides: numbers go right
// and text goes left. "both" is the WordprocessingML word for justified, and centring across
// columns becomes plain centring.
QString Justification(const CellFormat& format, bool number) {
    switch (format.alignment.horizontal) {
    case 2: return QStringLiteral("left");
    case 3:
    case 7: return QStringLiteral("center");
    case 4: return QStringLiteral("right");
    case 6: return QStringLiteral("both");
    default: return number ? QStringLiteral("right") : QStringLiteral("left");
    }
}

// The run properties of a format: its font.
QString RunProperties(const DocumentFile::Area& area, const CellFormat& format, const QString& documentFont,
                      int documentHalfPoints) {
    const Font& f = format.font;
    // The name is compared below in its escaped form, because documentFont was cut out of the raw
    // XML of the styles part and still carries its entities.
    const QString name = Escaped(f.name.isEmpty() ? area.defaultFontName : f.name);
    // Twentieths of a point become half-points: 220 is 11 points and gives 22. A size equal to the
    // document's own is set to 0, which leaves out w:sz so that the run inherits it.
    int half = (f.size20 > 0 ? f.size20 : area.defaultSize20) / 10;
    if (half == documentHalfPoints)
        half = 0;
    QString out = QStringLiteral("<w:rPr>");
    if (!name.isEmpty() && name.compare(documentFont, Qt::CaseInsensitive) != 0)
        out += QStringLiteral("<w:rFonts w:ascii=\"%1\" w:hAnsi=\"%1\" w:cs=\"%1\"/>").arg(name);
    if (f.bold)
        out += QStringLiteral("<w:b/>");
    if (f.italic)
        out += QStringLiteral("<w:i/>");
    if (f.strikeout)
        out += QStringLiteral("<w:strike/>");
    if (f.underline)
        out += QStringLiteral("<w:u w:val=\"single\"/>");
    if (const QString color = Hex(f.color); !color.isEmpty())
        out += QStringLiteral("<w:color w:val=\"%1\"/>").arg(color);
    if (half > 0)
        out += QStringLiteral("<w:sz w:val=\"%1\"/>").arg(half);
    out += QStringLiteral("</w:rPr>");
    return out;
}

// The cell properties of a format after its width: borders, fill, vertical alignment.
QString CellProperties(const CellFormat& format) {
    QString t;
    const auto& b = format.borders;
    // The schema fixes the order top, left, bottom, right inside w:tcBorders, which differs from
    // the order of BorderIndex. Likewise borders have to come before shading, and shading before
    // vertical alignment.
    const QString borders =
        Border("top", b[kTop]) + Border("left", b[kLeft]) + Border("bottom", b[kBottom]) + Border("right", b[kRight]);
    if (!borders.isEmpty())
        t += QStringLiteral("<w:tcBorders>") + borders + QStringLiteral("</w:tcBorders>");
    // Hatchings are flattened: pattern 1 and pattern 18 both give a plain fill in the foreground
    // colour. An automatic foreground writes no shading.
    if (format.fill.pattern > 0) {
        const QString fill = Hex(format.fill.foreground);
        if (!fill.isEmpty())
            t += QStringLiteral("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"%1\"/>").arg(fill);
    }
    // The alignment is written even for bottom, the default of a cell format, because a
    // WordprocessingML cell without it is aligned to the top.
    const int v = format.alignment.vertical;
    if (v == 1)
        t += QStringLiteral("<w:vAlign w:val=\"top\"/>");
    else if (v == 2)
        t += QStringLiteral("<w:vAlign w:val=\"center\"/>");
    else
        t += QStringLiteral("<w:vAlign w:val=\"bottom\"/>");
    return t;
}

// What each format of an area writes, made once per format, in UTF-8.
struct FormatParts {
    // The opening of a run with its properties. It is left open, and AppendRun adds the text and
    // the closing tag.
    QByteArray run;
    // The content of w:tcPr without the element itself, which AppendTable puts around it.
    QByteArray cell;
    // The opening of a paragraph, also left open. The index is the cell's number flag, since
    // general alignment depends on the content and not on the format alone.
    QByteArray paragraph[2]; // text, number
};

std::vector<FormatParts> PartsOf(const DocumentFile::Area& area, const QString& style, const QString& documentFont,
                                 int documentHalfPoints) {
    // The result runs parallel to area.formats, so the format index of a cell picks its entry here
    // directly. Keep the order and push one entry per format.
    std::vector<FormatParts> parts;
    parts.reserve(area.formats.size());
    for (const CellFormat& f : area.formats) {
        FormatParts p;
        QString run = QStringLiteral("<w:r>") + RunProperties(area, f, documentFont, documentHalfPoints);
        // A format that matches the document's defaults has empty run properties. They are removed
        // so that such cells carry no needless markup.
        run.replace(QStringLiteral("<w:r><w:rPr></w:rPr>"), QStringLiteral("<w:r>"));
        p.run = run.toUtf8();
        p.cell = CellProperties(f).toUtf8();
        // The table's own style sets the cells' paragraphs; text to the left is the default.
        for (int number = 0; number < 2; ++number) {
            const QString jc = Justification(f, number != 0);
            const QString props = (style.isEmpty() ? QString() : QStringLiteral("<w:pStyle w:val=\"") + style +
                                                                     QStringLiteral("\"/>")) +
                                  (jc == QStringLiteral("left") ? QString()
                                                                : QStringLiteral("<w:jc w:val=\"") + jc + QStringLiteral("\"/>"));
            // With no style and left alignment there are no properties, and the paragraph opens as
            // a bare "<w:p>". A right-aligned number gets "<w:p><w:pPr>" with its w:jc inside.
            p.paragraph[number] = (props.isEmpty() ? QStringLiteral("<w:p>")
                                                   : QStringLiteral("<w:p><w:pPr>") + props + QStringLiteral("</w:pPr>"))
                                      .toUtf8();
        }
        parts.push_back(std::move(p));
    }
    return parts;
}

// Text as XML character data in UTF-8, as Escaped has it.
void AppendEscaped(QByteArray& out, QStringView text) {
    // Working on bytes is sound because the bytes of a multi-byte UTF-8 character are 0x80 or
    // higher, so none of them can be mistaken for markup or a control character.
    const QByteArray utf8 = text.toUtf8();
    const char* data = utf8.constData();
    // Start of the stretch not yet copied. For "a<b" the loop copies "a" and "&lt;" and moves this
    // to 2, and the final append copies "b".
    qsizetype from = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const uchar c = uchar(data[i]);
        if (c >= 0x20 && c != '<' && c != '>' && c != '&' && c != '"')
            continue;
        const char* entity = nullptr;
        switch (c) {
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '&': entity = "&amp;"; break;
        case '"': entity = "&quot;"; break;
        case '\t':
        // This continues the for loop, not the switch: tab and line feed stay in the current
        // stretch and are copied with it.
        case '\n': continue;
        // An empty entity drops the control character: the stretch before it is copied and the
        // next one starts after it.
        default: entity = ""; break;
        }
        out.append(data + from, i - from);
        out.append(entity);
        from = i + 1;
    }
    out.append(data + from, utf8.size() - from);
}

// The run of a cell: its font and its text (line breaks kept).
void AppendRun(QByteArray& out, const FormatParts& parts, const DocumentFile::Cell& cell) {
    // An empty cell gets no run. The caller still opens and closes its paragraph, so the cell or
    // column position stays.
    if (cell.text.isEmpty())
        return;
    out += parts.run;
    const QStringView text(cell.text);
    qsizetype from = 0;
    for (;;) {
        // Every line feed ends one w:t and adds a w:br, so "a\nb" gives the text a, a break and
        // the text b. Text ending in a line feed gets a last, empty w:t after its break.
        const qsizetype nl = text.indexOf(u'\n', from);
        out += "<w:t xml:space=\"preserve\">";
        AppendEscaped(out, nl < 0 ? text.mid(from) : text.mid(from, nl - from));
        out += "</w:t>";
        if (nl < 0)
            break;
        out += "<w:br/>";
        from = nl + 1;
    }
    out += "</w:r>";
}

// The overrides have to name the parts that WriteMaster puts into the package. A new part whose
// type is not covered by a default extension needs an entry here.
QString ContentTypes() {
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/word/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
        "<Override PartName=\"/word/header1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>"
        "<Override PartName=\"/word/footer1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>"
        "</Types>");
}

// The entry point of the package: a reader finds the main document through this relationship.
QString PackageRels() {
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>");
}

// DocumentPart refers to the header as rId2 and to the footer as rId3, so these ids and the
// section settings have to change together.
QString DocumentRels() {
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
        "<Relationship Id=\"rId2\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" Target=\"header1.xml\"/>"
        "<Relationship Id=\"rId3\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" Target=\"footer1.xml\"/>"
        "</Relationships>");
}

// The constructor later finds the default font and size by searching for w:rPrDefault, w:ascii and
// w:sz as written here, so keep their spelling and attribute order. Sizes are in half-points, so
// 16 is 8 points. Spacing and margins are in twips, so 20 is one point.
QString Styles(const DocumentFile::Layout& l) {
    const QString font = Escaped(l.fontName);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<w:styles xmlns:w=\"%1\">"
                          "<w:docDefaults><w:rPrDefault><w:rPr>"
                          "<w:rFonts w:ascii=\"%2\" w:hAnsi=\"%2\" w:cs=\"%2\"/><w:sz w:val=\"%3\"/>"
                          "<w:lang w:val=\"fr-FR\"/></w:rPr></w:rPrDefault>"
                          "<w:pPrDefault><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>"
                          "</w:pPr></w:pPrDefault></w:docDefaults>"
                          "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
                          "</w:style>"
                          "<w:style w:type=\"paragraph\" w:styleId=\"Header\"><w:name w:val=\"header\"/>"
                          "<w:basedOn w:val=\"Normal\"/><w:pPr><w:jc w:val=\"center\"/></w:pPr>"
                          "<w:rPr><w:i/><w:sz w:val=\"16\"/></w:rPr></w:style>"
                          "<w:style w:type=\"paragraph\" w:styleId=\"Footer\"><w:name w:val=\"footer\"/>"
                          "<w:basedOn w:val=\"Normal\"/><w:pPr><w:jc w:val=\"right\"/></w:pPr>"
                          "<w:rPr><w:sz w:val=\"16\"/></w:rPr></w:style>"
                          "<w:style w:type=\"paragraph\" w:customStyle=\"1\" w:styleId=\"%4\">"
                          "<w:name w:val=\"ZX Cellule\"/><w:basedOn w:val=\"Normal\"/>"
                          "<w:pPr><w:spacing w:before=\"20\" w:after=\"20\"/></w:pPr></w:style>"
                          "<w:style w:type=\"paragraph\" w:customStyle=\"1\" w:styleId=\"%5\">"
                          "<w:name w:val=\"ZX Texte\"/><w:basedOn w:val=\"Normal\"/></w:style>"
                          "<w:style w:type=\"table\" w:customStyle=\"1\" w:styleId=\"%6\">"
                          "<w:name w:val=\"ZX Tableau\"/><w:pPr><w:spacing w:before=\"20\" w:after=\"20\"/></w:pPr><w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/>"
                          "<w:tblCellMar><w:left w:w=\"57\" w:type=\"dxa\"/><w:right w:w=\"57\" w:type=\"dxa\"/>"
                          "</w:tblCellMar></w:tblPr></w:style>"
                          "</w:styles>")
        .arg(kMain, font)
        .arg(l.fontSizeHalfPoints)
        .arg(kCellStyle, kTextStyle, kTableStyle);
}

QString HeaderPart(const DocumentFile::Layout& l) {
    // Both values go into a single arg call, which substitutes in one pass. A "%1" inside the
    // user's header text is therefore left as text.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<w:hdr xmlns:w=\"%1\"><w:p><w:pPr><w:pStyle w:val=\"Header\"/></w:pPr>"
                          "<w:r><w:t xml:space=\"preserve\">%2</w:t></w:r></w:p></w:hdr>")
        .arg(kMain, Escaped(l.headerText));
}

// The page number is a field: begin, instruction, separator, a stored result and end. The "1" is
// that stored result, shown until the word processor computes the real number. The footer text
// stands directly before it, with no space added.
QString FooterPart(const DocumentFile::Layout& l) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<w:ftr xmlns:w=\"%1\"><w:p><w:pPr><w:pStyle w:val=\"Footer\"/></w:pPr>"
                          "<w:r><w:t xml:space=\"preserve\">%2</w:t></w:r>"
                          "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
                          "<w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r>"
                          "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r>"
                          "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p></w:ftr>")
        .arg(kMain, Escaped(l.footerText));
}

// The body starts with nothing but its section settings, which have to stay its last child.
// InsertionPoint therefore places appended content before them. Lengths are in twips, 1440 to the
// inch, and one margin serves all four sides.
QString DocumentPart(const DocumentFile::Layout& l) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<w:document xmlns:w=\"%1\" xmlns:r=\"%2\"><w:body>"
                          "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId2\"/>"
                          "<w:footerReference w:type=\"default\" r:id=\"rId3\"/>"
                          "<w:pgSz w:w=\"%3\" w:h=\"%4\"/>"
                          "<w:pgMar w:top=\"%5\" w:right=\"%5\" w:bottom=\"%5\" w:left=\"%5\" w:header=\"%6\" "
                          "w:footer=\"%6\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>")
        .arg(kMain, kRels)
        .arg(l.pageWidthTwips)
        .arg(l.pageHeightTwips)
        .arg(l.marginTwips)
        .arg(l.headerFooterTwips);
}

// A package written from the files of a folder, in the given member order.
void WritePackage(const QString& nativePath, const QString& folder, const QStringList& members) {
    // A member name serves twice: as the path below the folder and as the name stored in the
    // package.
    std::vector<zip::Source> sources;
    sources.reserve(members.size());
    for (const QString& m : members)
        sources.push_back({QDir(folder).filePath(m), m});
    try {
        zip::CreateNative(nativePath, sources);
    } catch (const basic::Error&) {
        CannotWrite(nativePath);
    }
}

} // namespace docxparts

using namespace docxparts;

void DocumentFile::WriteMaster(const QString& nativePath, const Layout& layout) {
    // The folder is made next to the target, so a place that cannot be written to is noticed
    // before any part is made. It is removed with its contents when dir goes out of scope.
    QTemporaryDir dir(nativePath + QStringLiteral(".parts-XXXXXX"));
    if (!dir.isValid())
        CannotWrite(nativePath);
    // This order is also the member order of the package, with the content types first as is
    // customary.
    const std::vector<std::pair<QString, QString>> parts{
        {QStringLiteral("[Content_Types].xml"), ContentTypes()},
        {QStringLiteral("_rels/.rels"), PackageRels()},
        {kDocumentPart, DocumentPart(layout)},
        {QStringLiteral("word/_rels/document.xml.rels"), DocumentRels()},
        {QStringLiteral("word/styles.xml"), Styles(layout)},
        {QStringLiteral("word/header1.xml"), HeaderPart(layout)},
        {QStringLiteral("word/footer1.xml"), FooterPart(layout)},
    };
    QStringList members;
    for (const auto& [name, text] : parts) {
        const QString file = dir.filePath(name);
        // QFile does not create folders, and names such as "word/_rels/document.xml.rels" need two
        // levels of them.
        QDir().mkpath(QFileInfo(file).absolutePath());
        WriteFile(file, text.toUtf8());
        members << name;
    }
    WritePackage(nativePath, dir.path(), members);
}

DocumentFile::Area DocumentFile::ReadArea(const Workbook& book, int sheet, const Range& range) {
    Area area;
    area.defaultFontName = book.Formats().DefaultFontName();
    area.defaultSize20 = book.Formats().DefaultFontSize20();
    // A negative width is taken as 0, so the grid and the tab positions computed from these widths
    // cannot run backwards.
    for (int c = range.col1; c <= range.col2; ++c)
        area.colWidthsTwips.push_back(std::max(0, book.Layout().ColWidthTwips(c, sheet)));
    // The clamp comes before the cast, because a negative row count would turn into an enormous
    // size_t.
    area.rows.reserve(size_t(std::max(0, range.Rows())));
    // Maps a format, compared by value, to its index in area.formats. For cells with formats A, A,
    // B, A the indices are 0, 0, 1, 0: the second is settled by the comparison with the last
    // format, the fourth by this lookup.
    QHash<CellFormat, uint32_t> seen;
    const CellFormat* last = nullptr;
    uint32_t lastId = 0;
    for (int r = range.row1; r <= range.row2; ++r) {
        std::vector<Cell> row;
        row.reserve(area.colWidthsTwips.size());
        for (int c = range.col1; c <= range.col2; ++c) {
            const CellFormat& f = book.Formats().FormatSRC(sheet, r, c);
            // Neighbouring cells mostly share their format: the last one is tried first.
            if (!last || !(*last == f)) {
                auto it = seen.find(f);
                if (it == seen.end()) {
                    // The size is taken before the push, so it is the index the new format is
                    // about to get.
                    it = seen.insert(f, uint32_t(area.formats.size()));
                    area.formats.push_back(f);
                }
                // The address is kept, not a copy, so the reference given by FormatSRC has to stay
                // valid while the following cells are read.
                last = &f;
                lastId = it.value();
            }
            // Whether the cell holds a number is recorded now, since the area keeps the cell's
            // text and PartsOf aligns numbers differently.
            row.push_back({book.TextSRC(sheet, r, c), lastId, book.TryNumberSRC(sheet, r, c).has_value()});
        }
        area.rows.push_back(std::move(row));
    }
    return area;
}

DocumentFile::DocumentFile(const QString& nativePath) : path_(nativePath) {
    const auto damaged = [&] {
        Fail(err::DamagedFile, ErrorDescription(err::DamagedFile) + QStringLiteral(" : ") + nativePath);
    };
    // Every part is read through, so that a damaged package is told now rather than copied on.
    std::vector<zip::Data> parts;
    try {
        parts = zip::ReadAllNative(nativePath);
    } catch (const basic::Error&) {
        damaged();
    }
    // Returns a pointer into parts, valid while that vector lives and is not changed. The name has
    // to match exactly, including case.
    const auto part = [&](const QString& name) -> const zip::Data* {
        for (const zip::Data& d : parts)
            if (d.storedName == name)
                return &d;
        return nullptr;
    };
    const zip::Data* document = part(kDocumentPart);
    if (!document)
        damaged();
    body_ = document->bytes;
    // The searches further down rely on the literal "w:" prefix and on a closing body tag being
    // present. The opening tag is tested without its ">" because it may carry attributes.
    if (!body_.contains("<w:body") || !body_.contains("</w:body>"))
        damaged();
    if (const zip::Data* styles = part(QStringLiteral("word/styles.xml"))) {
        const QString text = QString::fromUtf8(styles->bytes);
        const qsizetype start = text.indexOf(QStringLiteral("<w:rPrDefault>"));
        // The search is limited to the document defaults, because other styles in the part carry
        // fonts and sizes of their own.
        const QString defaults = start < 0 ? QString() : text.mid(start, text.indexOf(QStringLiteral("</w:rPrDefault>"), start) - start);
        static const QRegularExpression font(QStringLiteral("<w:rFonts[^>]*w:ascii=\"([^\"]*)\""));
        static const QRegularExpression size(QStringLiteral("<w:sz w:val=\"([0-9]+)\""));
        // Without a match the font is empty and the size 0. No run then equals the defaults, so
        // RunProperties writes a font name or size wherever it has one.
        defaultFont_ = font.match(defaults).captured(1);
        defaultHalfPoints_ = size.match(defaults).captured(1).toInt();
    }
}

DocumentFile::~DocumentFile() = default;

namespace docxparts {

// Where appended content goes: before the body's own section settings, else at its end.
qsizetype InsertionPoint(const QByteArray& body) {
    // The constructor has checked that this tag exists, so the position is not negative.
    const qsizetype end = body.lastIndexOf("</w:body>");
    const qsizetype sect = body.lastIndexOf("<w:sectPr", end);
    const qsizetype lastPara = body.lastIndexOf("</w:p>", end);
    const qsizetype lastTable = body.lastIndexOf("</w:tbl>", end);
    // Section settings can also sit inside the last paragraph, at a section break; its "</w:p>"
    // then follows them and the content goes to the end of the body. In a new document there is no
    // paragraph or table, both positions are -1, and the section settings win.
    return sect > std::max(lastPara, lastTable) ? sect : end;
}

// The body with content written at its insertion point: `write` appends the content to the body's
// start, then the rest follows, so that the content is written once, in place.
template <typename Write> QByteArray WithInserted(const QByteArray& body, qsizetype estimate, Write&& write) {
    // The position is computed once, before anything is written. The body is read again after the
    // callback, so the callback may append to the output but must not touch the body.
    const qsizetype at = InsertionPoint(body);
    QByteArray out;
    out.reserve(body.size() + estimate);
    out.append(body.constData(), at);
    write(out);
    out.append(body.constData() + at, body.size() - at);
    return out;
}

} // namespace docxparts

// Repeated calls keep their order, since the insertion point lies after the table and paragraph
// added before. An area without rows or columns leaves the body as it was.
void DocumentFile::AppendTable(const Area& area) {
    if (area.rows.empty() || area.colWidthsTwips.empty())
        return;
    const std::vector<FormatParts> parts = PartsOf(area, QString(), defaultFont_, defaultHalfPoints_);
    // A guess at the bytes per cell, used just to reserve memory. If it is too low, the array
    // grows and the result is the same.
    const qsizetype estimate = qsizetype(area.rows.size() * area.colWidthsTwips.size() * 200);
    body_ = WithInserted(body_, estimate, [&](QByteArray& t) {
        // The fixed layout makes the word processor keep the column widths of the grid instead of
        // fitting them to the content.
        t += QStringLiteral("<w:tbl><w:tblPr><w:tblStyle w:val=\"%1\"/><w:tblW w:w=\"0\" w:type=\"auto\"/>"
                            "<w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid>")
                 .arg(kTableStyle)
                 .toUtf8();
        for (int w : area.colWidthsTwips)
            t += "<w:gridCol w:w=\"" + QByteArray::number(w) + "\"/>";
        t += "</w:tblGrid>";
        for (const std::vector<Cell>& row : area.rows) {
            t += "<w:tr>";
            for (const Cell& cell : row) {
                const FormatParts& p = parts[cell.format];
                if (p.cell.isEmpty()) {
                    t += "<w:tc>";
                } else {
                    t += "<w:tc><w:tcPr>";
                    t += p.cell;
                    t += "</w:tcPr>";
                }
                // The paragraph is written even for an empty cell, because a table cell has to
                // contain at least one.
                t += p.paragraph[cell.number ? 1 : 0];
                AppendRun(t, p, cell);
                t += "</w:p></w:tc>";
            }
            t += "</w:tr>";
        }
        // A table is always followed by a paragraph, or the word processor cannot type after it.
        t += "</w:tbl><w:p/>";
    });
}

void DocumentFile::AppendTabText(const Area& area) {
    // A tab stop at the end of each column but the last, so that the columns stay aligned.
    QString tabs;
    int position = 0;
    // Widths of 1000, 1500 and 800 give stops at 1000 and 2500. Writing the test as c + 1 avoids
    // the wrap that size() - 1 would have with no columns.
    for (size_t c = 0; c + 1 < area.colWidthsTwips.size(); ++c) {
        position += area.colWidthsTwips[c];
        tabs += QStringLiteral("<w:tab w:val=\"left\" w:pos=\"%1\"/>").arg(position);
    }
    const QByteArray paragraphStart =
        (QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"%1\"/>").arg(kTextStyle) +
         (tabs.isEmpty() ? QString() : QStringLiteral("<w:tabs>") + tabs + QStringLiteral("</w:tabs>")) +
         QStringLiteral("</w:pPr>"))
            .toUtf8();
    const std::vector<FormatParts> parts = PartsOf(area, QString(), defaultFont_, defaultHalfPoints_);
    const qsizetype estimate = qsizetype(area.rows.size() * area.colWidthsTwips.size() * 120);
    body_ = WithInserted(body_, estimate, [&](QByteArray& t) {
        for (const std::vector<Cell>& row : area.rows) {
            t += paragraphStart;
            for (size_t c = 0; c < row.size(); ++c) {
                // The tab is written even if the cell before or after it is empty, so "A", "", "C"
                // gives A, two tabs and C, and C stays in the third column.
                if (c > 0)
                    t += "<w:r><w:tab/></w:r>";
                // Of the prepared parts just the run is used here, so fonts carry over while
                // borders, fills and cell alignment do not.
                AppendRun(t, parts[row[c].format], row[c]);
            }
            t += "</w:p>";
        }
    });
}

void DocumentFile::Save() {
    try {
        // Just the main part is handed over. The body stays in memory, so more can be appended and
        // saved again afterwards.
        zip::AddDataNative(path_, {zip::Data{kDocumentPart, body_}});
    } catch (const basic::Error&) {
        CannotWrite(path_);
    }
}

// Names are matched without regard to case, unlike in the constructor. An unreadable package and
// an absent part both give an empty array, so a caller cannot tell them apart.
QByteArray DocumentFile::Part(const QString& nativePath, const QString& name) {
    try {
        for (zip::Data& d : zip::ReadAllNative(nativePath))
            if (d.storedName.compare(name, Qt::CaseInsensitive) == 0)
                return std::move(d.bytes);
    } catch (const basic::Error&) {
    }
    return {};
}

// A paragraph outside tables gives one line, and a table row gives one line with its cells joined
// by "|", as in "Total|12". The empty paragraph AppendTable puts after a table shows as an empty
// line. If the XML is damaged, reading stops and the text gathered so far is returned.
QString DocumentFile::BodyText(const QString& nativePath) {
    QXmlStreamReader xml(Part(nativePath, kDocumentPart));
    QString out, paragraph, cell;
    QStringList cells;
    int tableDepth = 0, cellParagraphs = 0;
    bool inBody = false, inParagraphProperties = false;
    while (!xml.atEnd()) {
        xml.readNext();
        // This is the local name without its prefix, so w:tbl is compared as "tbl".
        const QStringView n = xml.name();
        if (xml.isStartElement()) {
            if (n == u"body")
                inBody = true;
            else if (n == u"pPr")
                inParagraphProperties = true;
            else if (n == u"tbl")
                ++tableDepth;
            else if (n == u"tc") {
                cell.clear();
                cellParagraphs = 0;
            } else if (n == u"p")
                paragraph.clear();
            else if (n == u"tab" && !inParagraphProperties)
                paragraph += u'\t';
            else if (n == u"br")
                paragraph += u'\n';
            else if (n == u"t")
                paragraph += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (n == u"pPr")
                inParagraphProperties = false;
            else if (n == u"p" && inBody) {
                if (tableDepth == 0)
                    out += paragraph + u'\n';
                else
                    cell += (cellParagraphs++ > 0 ? QStringLiteral("\n") : QString()) + paragraph;
            } else if (n == u"tc")
                cells << cell;
            else if (n == u"tr") {
                out += cells.join(u'|') + u'\n';
                cells.clear();
            } else if (n == u"tbl")
                --tableDepth;
        }
    }
    return out;
}

} // namespace sheet
