/*
 * Patches a finished .xlsx archive by searching and inserting text in its XML members, without an
 * XML parser. Amend opens one Package, which hands out members as bytes and keeps changed ones in
 * memory; the helpers build markup and splice it into those bytes, and a single Commit at the end
 * writes the changed members back. Reads return the pending version of a member first, so edits
 * made for several sheets to a shared member add up.
 */
#include "platform/sheet/XlsxPackage.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <set>

#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/zip/Archive.h"

namespace sheet::XlsxPackage {

namespace {

// 914,400 EMU to the inch over 1,440 twips to the inch gives 635.
constexpr int kEmuPerTwip = 635;
// Line weights count the steps the sheet control draws them in: 15 twips each.
constexpr int kEmuPerLineStep = 15 * kEmuPerTwip;
// Shapes carry their text in the look the sheet control shows it in.
constexpr int kShapeTextSize100 = 800;

// Both the decision to amend and the writing of shapes go through this test, so the two agree on
// which objects count; the rest are passed over.
bool IsShape(const DrawingObject& o) {
    switch (o.type) {
    case ObjectType::Line:
    case ObjectType::Rectangle:
    case ObjectType::Oval:
    case ObjectType::Arc:
        return true;
    default:
        return false;
    }
}

// The members of the package that are read, changed and written back in one rewrite.
class Package {
public:
    // The scratch directory sits next to the archive, under a unique name that replaces the
    // XXXXXX. The member names are read once here and are not updated by Put.
    explicit Package(const QString& archive)
        : archive_(archive), dir_(archive + QStringLiteral(".parts-XXXXXX")) {
        if (!dir_.isValid())
            Fail(err::CannotWriteFile,
                 ErrorDescription(err::CannotWriteFile) + QStringLiteral(" : ") + archive);
        for (const zip::Item& item : zip::ListNative(archive))
            names_.insert(item.name);
    }

    bool Has(const QString& name) const { return changed_.count(name) || names_.count(name); }
    const std::set<QString>& Names() const { return names_; }

    // A pending change wins over the archived bytes. A name found in neither place gives an empty
    // array, which callers read as "no such member".
    QByteArray Get(const QString& name) {
        if (auto it = changed_.find(name); it != changed_.end())
            return it->second;
        if (!names_.count(name))
            return {};
        // Members are extracted through a scratch file; the running number keeps each file name
        // distinct even when the same member is read twice.
        const QString file = dir_.filePath(QStringLiteral("in%1").arg(serial_++));
        zip::ExtractByNameNative(archive_, name, file);
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            Fail(err::CannotWriteFile,
                 ErrorDescription(err::CannotWriteFile) + QStringLiteral(" : ") + archive_);
        return f.readAll();
    }

    // Replaces any earlier pending version. The archive itself does not change until Commit.
    void Put(const QString& name, const QByteArray& bytes) { changed_[name] = bytes; }

    // Writes each pending member to a scratch file, then hands them all to the archive in one
    // call. With nothing pending the archive is not touched.
    void Commit() {
        if (changed_.empty())
            return;
        std::vector<zip::Source> sources;
        for (const auto& [name, bytes] : changed_) {
            const QString file = dir_.filePath(QStringLiteral("out%1").arg(serial_++));
            // `f` closes at the end of each pass, which flushes it before AddFilesNative reads the
            // files.
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                Fail(err::CannotWriteFile,
                     ErrorDescription(err::CannotWriteFile) + QStringLiteral(" : ") + archive_);
            sources.push_back({file, name});
        }
        zip::AddFilesNative(archive_, sources);
    }

private:
    QString archive_;
    // Removes itself and the scratch files in it when the Package is destroyed, also when an
    // exception unwinds.
    QTemporaryDir dir_;
    std::set<QString> names_;
    std::map<QString, QByteArray> changed_;
    int serial_ = 0;
};

// Position of the element `<name` (not of a longer name that starts the same), or -1.
qsizetype FindElement(const QByteArray& xml, const QByteArray& name, qsizetype from = 0) {
    const QByteArray open = '<' + name;
    for (qsizetype at = xml.indexOf(open, from); at >= 0; at = xml.indexOf(open, at + 1)) {
        const qsizetype next = at + open.size();
        // The character after the name decides: a search for "legacyDrawing" passes over
        // "<legacyDrawingHF" and goes on to the next candidate.
        if (next < xml.size() && (xml[next] == ' ' || xml[next] == '/' || xml[next] == '>'))
            return at;
    }
    return -1;
}

// Puts `fragment` in front of the first of `followers` the document has (the elements the
// schema wants after it), else in front of the root's end tag.
void InsertBefore(QByteArray& xml, const std::vector<QByteArray>& followers, const QByteArray& rootEnd,
                  const QByteArray& fragment) {
    qsizetype at = -1;
    // Takes the earliest follower in the document, so the order of the list does not matter.
    for (const QByteArray& f : followers) {
        const qsizetype p = FindElement(xml, f);
        if (p >= 0 && (at < 0 || p < at))
            at = p;
    }
    if (at < 0)
        at = xml.lastIndexOf(rootEnd);
    if (at < 0)
        Fail(err::CannotWriteFile);
    xml.insert(at, fragment);
}

// Returns 0 when nothing matches, so callers can add 1 for the next free number. `re` must have
// the number as its first capture group.
int HighestNumber(const QString& text, const QRegularExpression& re) {
    int highest = 0;
    for (auto it = re.globalMatch(text); it.hasNext();)
        highest = std::max(highest, it.next().captured(1).toInt());
    return highest;
}

// Turns a colour with red in its low byte into RRGGBB text: 0x0000FF becomes FF0000. The padding
// keeps leading zeros, so 0x00FF00 gives 00FF00 and not FF00. Bits above the low 24 are dropped.
QByteArray Hex(int32_t bgr) {
    const int rgb = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
    return QByteArray::number(rgb, 16).rightJustified(6, '0').toUpper();
}

// Replaces <, >, & and the double quote, so the result fits both element text and attributes in
// double quotes.
QByteArray Escaped(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
}

// ---- palette ----------------------------------------------------------------------------------

// The file numbers its colours from 0: eight fixed ones, then the 56 entries of the palette.
void AddPalette(const Workbook& book, QByteArray& styles) {
    // Red is in the low byte here too, as Hex expects: the third entry, 0x0000FF, is red. With
    // these eight in front, palette entry 1 gets file index 8 and entry 56 gets index 63.
    static const int32_t fixed[8] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00,
                                     0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00};
    QByteArray colors = "<indexedColors>";
    for (int32_t c : fixed)
        colors += "<rgbColor rgb=\"FF" + Hex(c) + "\"/>";
    for (int i = 1; i <= 56; ++i)
        colors += "<rgbColor rgb=\"FF" + Hex(book.Formats().PaletteEntry(i) & 0xFFFFFF) + "\"/>";
    colors += "</indexedColors>";
    const qsizetype existing = FindElement(styles, "colors");
    if (existing >= 0) {
        // The indexed colours go in as the first child, because the schema wants them ahead of the
        // recently used colours that <colors> may also hold.
        styles.insert(styles.indexOf('>', existing) + 1, colors);
        return;
    }
    InsertBefore(styles, {"extLst"}, "</styleSheet>", "<colors>" + colors + "</colors>");
}

// ---- page setup -------------------------------------------------------------------------------

void AddBlackAndWhite(QByteArray& sheetXml) {
    const qsizetype setup = FindElement(sheetXml, "pageSetup");
    if (setup >= 0) {
        // The attribute goes right behind the tag name, with its own leading space, so the
        // attributes already there and the way the tag ends stay as they are.
        sheetXml.insert(setup + qsizetype(sizeof("<pageSetup") - 1), " blackAndWhite=\"1\"");
        return;
    }
    // The schema fixes the order of a worksheet's children; these are the ones that may follow
    // pageSetup.
    InsertBefore(sheetXml,
                 {"headerFooter", "rowBreaks", "colBreaks", "customProperties", "cellWatches",
                  "ignoredErrors", "smartTags", "drawing", "legacyDrawing", "legacyDrawingHF", "picture",
                  "oleObjects", "controls", "webPublishItems", "tableParts", "extLst"},
                 "</worksheet>", "<pageSetup blackAndWhite=\"1\"/>");
}

// ---- shapes -----------------------------------------------------------------------------------

QByteArray Marker(const char* tag, int col, int colOffsetTwips, int row, int rowOffsetTwips) {
    // Objects count columns and rows from 1, markers from 0, so column 3 is written as 2. Offsets
    // are widened to 64 bits before the multiplication; 100 twips become 63500 EMU.
    return QByteArray("<xdr:") + tag + "><xdr:col>" + QByteArray::number(col - 1) + "</xdr:col><xdr:colOff>" +
           QByteArray::number(qint64(colOffsetTwips) * kEmuPerTwip) + "</xdr:colOff><xdr:row>" +
           QByteArray::number(row - 1) + "</xdr:row><xdr:rowOff>" +
           QByteArray::number(qint64(rowOffsetTwips) * kEmuPerTwip) + "</xdr:rowOff></xdr:" + tag + ">";
}

QByteArray Fill(const DrawingObject& o) {
    // A negative colour means no fill, whatever the pattern says.
    if (o.fillColor < 0 || o.fillPattern == 0)
        return "<a:noFill/>";
    const QByteArray colour = "<a:srgbClr val=\"" + Hex(o.fillColor) + "\"/>";
    if (o.fillPattern == 1)
        return "<a:solidFill>" + colour + "</a:solidFill>";
    static const std::map<int, const char*> hatches = {{2, "pct50"},  {3, "pct75"}, {4, "pct25"},
                                                       {5, "horz"},   {6, "vert"},  {7, "dnDiag"},
                                                       {8, "upDiag"}, {9, "cross"}, {10, "diagCross"}};
    const auto it = hatches.find(o.fillPattern);
    // A pattern number not in the table falls back to the 50 percent hatch. The object's colour
    // draws the hatch, over white.
    return QByteArray("<a:pattFill prst=\"") + (it != hatches.end() ? it->second : "pct50") + "\"><a:fgClr>" +
           colour + "</a:fgClr><a:bgClr><a:srgbClr val=\"FFFFFF\"/></a:bgClr></a:pattFill>";
}

QByteArray Outline(const DrawingObject& o) {
    // The missing line is stated outright, since a shape without an outline element leaves the
    // choice to the reader's defaults.
    if (o.lineStyle == 0)
        return "<a:ln><a:noFill/></a:ln>";
    static const std::map<int, const char*> dashes = {
        {2, "dash"}, {3, "sysDot"}, {4, "dashDot"}, {5, "sysDashDotDot"}};
    // Styles not in the table, such as 1, get no dash element and so come out as a solid line.
    const auto it = dashes.find(o.lineStyle);
    // A weight below 1 counts as 1. Weight 3 gives 3 * 9525 = 28575 EMU. A negative line colour is
    // drawn black.
    return "<a:ln w=\"" + QByteArray::number(std::max(1, o.lineWeight) * kEmuPerLineStep) +
           "\"><a:solidFill><a:srgbClr val=\"" + Hex(o.lineColor < 0 ? 0 : o.lineColor) +
           "\"/></a:solidFill>" +
           (it != dashes.end() ? QByteArray("<a:prstDash val=\"") + it->second + "\"/>" : QByteArray()) +
           "</a:ln>";
}

QByteArray Geometry(const DrawingObject& o) {
    switch (o.type) {
    case ObjectType::Line:
        return "<a:prstGeom prst=\"line\"><a:avLst/></a:prstGeom>";
    case ObjectType::Oval:
        return "<a:prstGeom prst=\"ellipse\"><a:avLst/></a:prstGeom>";
    case ObjectType::Arc:
        // A quarter of the ellipse centred on the frame's bottom-left corner, from its top-left
        // to its bottom-right corner: filled as a pie, outlined along the curve only.
        return "<a:custGeom><a:avLst/><a:gdLst/><a:ahLst/><a:cxnLst/><a:rect l=\"0\" t=\"0\" r=\"r\" "
               "b=\"b\"/><a:pathLst>"
               "<a:path w=\"21600\" h=\"21600\" stroke=\"0\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo>"
               "<a:arcTo wR=\"21600\" hR=\"21600\" stAng=\"16200000\" swAng=\"5400000\"/>"
               "<a:lnTo><a:pt x=\"0\" y=\"21600\"/></a:lnTo><a:close/></a:path>"
               "<a:path w=\"21600\" h=\"21600\" fill=\"none\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo>"
               "<a:arcTo wR=\"21600\" hR=\"21600\" stAng=\"16200000\" swAng=\"5400000\"/></a:path>"
               "</a:pathLst></a:custGeom>";
    default:
        return "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>";
    }
}

QByteArray TextBody(const QString& text) {
    QByteArray body =
        "<xdr:txBody><a:bodyPr vertOverflow=\"clip\" wrap=\"square\" anchor=\"t\"/><a:lstStyle/>";
    // The size is in hundredths of a point, so 800 is 8 points.
    const QByteArray look = "lang=\"fr-FR\" sz=\"" + QByteArray::number(kShapeTextSize100) + "\"";
    // Each line becomes a paragraph. Splitting at the line feed leaves the carriage return of a CR
    // LF pair at the end of the line, where it is cut off.
    for (const QString& line : text.split(u'\n')) {
        QString l = line;
        if (l.endsWith(u'\r'))
            l.chop(1);
        // An empty line still needs its paragraph, or the lines below would move up; the end mark
        // carries the text size so the blank line has the right height.
        if (l.isEmpty())
            body += "<a:p><a:endParaRPr " + look + "/></a:p>";
        else
            body += "<a:p><a:r><a:rPr " + look + "><a:latin typeface=\"Arial\"/></a:rPr><a:t>" + Escaped(l) +
                    "</a:t></a:r></a:p>";
    }
    return body + "</xdr:txBody>";
}

// One shape in a two-cell anchor, so that it moves and sizes with the cells under it as on the
// sheet; the frame in absolute units is what readers use when they ignore the anchor.
QByteArray Anchor(const Workbook& book, int sheet, const DrawingObject& o, int id) {
    // Distance from the sheet's left edge to the left edge of column `upTo`; hidden columns add
    // nothing. The row version below works the same way.
    auto columnsTwips = [&](int upTo) {
        qint64 t = 0;
        for (int c = 1; c < upTo; ++c)
            t += book.Layout().IsColumnVisible(c, sheet) ? book.Layout().ColWidthTwips(c, sheet) : 0;
        return t;
    };
    auto rowsTwips = [&](int upTo) {
        qint64 t = 0;
        for (int r = 1; r < upTo; ++r)
            t += book.Layout().IsRowVisible(r, sheet) ? book.Layout().RowHeight(r, sheet) : 0;
        return t;
    };
    const qint64 x1 = columnsTwips(o.col1) + o.dx1, y1 = rowsTwips(o.row1) + o.dy1;
    const qint64 x2 = columnsTwips(o.col2) + o.dx2, y2 = rowsTwips(o.row2) + o.dy2;
    // The extents are held at 0 or more, as the format does not allow negative sizes.
    const QByteArray frame = "<a:xfrm><a:off x=\"" + QByteArray::number(x1 * kEmuPerTwip) + "\" y=\"" +
                             QByteArray::number(y1 * kEmuPerTwip) + "\"/><a:ext cx=\"" +
                             QByteArray::number(std::max<qint64>(0, x2 - x1) * kEmuPerTwip) + "\" cy=\"" +
                             QByteArray::number(std::max<qint64>(0, y2 - y1) * kEmuPerTwip) + "\"/></a:xfrm>";
    // The fallback name uses the object's own number, while the `id` attribute takes the number
    // that AddShapes made unique within the drawing.
    QString name = o.name;
    if (name.isEmpty())
        name = QStringLiteral("Forme %1").arg(o.id);
    const QByteArray properties = "<xdr:cNvPr id=\"" + QByteArray::number(id) + "\" name=\"" + Escaped(name) +
                                  "\"" + (o.visible ? "" : " hidden=\"1\"") + "/>";
    QByteArray out = "<xdr:twoCellAnchor>" + Marker("from", o.col1, o.dx1, o.row1, o.dy1) +
                     Marker("to", o.col2, o.dx2, o.row2, o.dy2);
    // A line is written as a connector, which has no text body; it gets no fill either.
    if (o.type == ObjectType::Line) {
        out += "<xdr:cxnSp macro=\"\"><xdr:nvCxnSpPr>" + properties + "<xdr:cNvCxnSpPr/></xdr:nvCxnSpPr>" +
               "<xdr:spPr>" + frame + Geometry(o) + Outline(o) + "</xdr:spPr></xdr:cxnSp>";
    } else {
        // Only a rectangle with text is marked as a text box. Ovals and arcs keep their text as
        // ordinary shapes.
        const bool textBox = o.type == ObjectType::Rectangle && !o.text.isEmpty();
        out += "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr>" + properties +
               (textBox ? "<xdr:cNvSpPr txBox=\"1\"/>" : "<xdr:cNvSpPr/>") + "</xdr:nvSpPr><xdr:spPr>" +
               frame + Geometry(o) + Fill(o) + Outline(o) + "</xdr:spPr>" +
               (o.text.isEmpty() ? QByteArray() : TextBody(o.text)) + "</xdr:sp>";
    }
    // Printing with the sheet is the format's default, so only the exception is written out.
    out += o.printable ? "<xdr:clientData/>" : "<xdr:clientData fPrintsWithSheet=\"0\"/>";
    return out + "</xdr:twoCellAnchor>";
}

const char* kDrawingType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";

// Puts the drawing and the parts that refer to it into `pkg`, but changes `sheetXml` only in
// place: the caller has to Put it afterwards.
void AddShapes(const Workbook& book, int sheet, int fileNumber, Package& pkg, QByteArray& sheetXml) {
    const QString relsName = QStringLiteral("xl/worksheets/_rels/sheet%1.xml.rels").arg(fileNumber);
    QByteArray rels = pkg.Get(relsName);
    // The writer made a drawing for the sheet's pictures: the shapes join it.
    static const QRegularExpression drawingRel(
        QStringLiteral("<Relationship [^>]*Type=\"[^\"]*/drawing\"[^>]*Target=\"../drawings/([^\"]+)\""));
    const auto m = drawingRel.match(QString::fromUtf8(rels));
    QString drawingName;
    QByteArray drawing;
    if (m.hasMatch()) {
        drawingName = QStringLiteral("xl/drawings/") + m.captured(1);
        drawing = pkg.Get(drawingName);
    }
    const bool fresh = drawing.isEmpty();
    if (fresh) {
        static const QRegularExpression numbered(QStringLiteral("^xl/drawings/drawing([0-9]+)\\.xml$"));
        int next = 1;
        // Names() holds only what the archive had at the start, so the loop after this one also
        // steps over drawings added for earlier sheets. With drawing1 and drawing3 in the archive
        // the number is 4, or 5 if an earlier sheet has just taken 4.
        for (const QString& n : pkg.Names())
            if (const auto d = numbered.match(n); d.hasMatch())
                next = std::max(next, d.captured(1).toInt() + 1);
        while (pkg.Has(QStringLiteral("xl/drawings/drawing%1.xml").arg(next)))
            ++next;
        drawingName = QStringLiteral("xl/drawings/drawing%1.xml").arg(next);
        drawing =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"></xdr:wsDr>";
    }
    static const QRegularExpression ids(QStringLiteral("<xdr:cNvPr id=\"([0-9]+)\""));
    // Shape numbers go on from the highest in the drawing: after pictures 2 and 3 the first shape
    // gets 4. In a new drawing the first one gets 2.
    int id = std::max(1, HighestNumber(QString::fromUtf8(drawing), ids));
    QByteArray anchors;
    // Shapes are added in the order of the sheet's object list and after the anchors already
    // there. Later anchors are drawn on top.
    for (const DrawingObject& o : book.SheetAt(sheet).objects)
        if (IsShape(o))
            anchors += Anchor(book, sheet, o, ++id);
    const qsizetype end = drawing.lastIndexOf("</xdr:wsDr>");
    if (end < 0)
        Fail(err::CannotWriteFile);
    drawing.insert(end, anchors);
    pkg.Put(drawingName, drawing);
    // A drawing that was already there has its relationship, its reference in the sheet and its
    // content type; adding them again would duplicate them.
    if (!fresh)
        return;

    if (rels.isEmpty())
        rels = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
               "</Relationships>";
    static const QRegularExpression relIds(QStringLiteral("Id=\"rId([0-9]+)\""));
    // One above the highest number in use: with rId1 and rId2 present the new one is rId3.
    const QByteArray rId = "rId" + QByteArray::number(HighestNumber(QString::fromUtf8(rels), relIds) + 1);
    // Targets are relative to the folder of the worksheet, so xl/drawings/drawing4.xml becomes
    // ../drawings/drawing4.xml.
    const QByteArray target = "../drawings/" + drawingName.mid(int(sizeof("xl/drawings/") - 1)).toUtf8();
    const qsizetype relsEnd = rels.lastIndexOf("</Relationships>");
    if (relsEnd < 0)
        Fail(err::CannotWriteFile);
    rels.insert(relsEnd,
                "<Relationship Id=\"" + rId + "\" Type=\"" + kDrawingType + "\" Target=\"" + target + "\"/>");
    pkg.Put(relsName, rels);

    InsertBefore(sheetXml,
                 {"legacyDrawing", "legacyDrawingHF", "picture", "oleObjects", "controls", "webPublishItems",
                  "tableParts", "extLst"},
                 "</worksheet>", "<drawing r:id=\"" + rId + "\"/>");
    // The reference just inserted uses the r: prefix, which has to be declared on the root element
    // or the sheet is not well-formed for namespace-aware readers.
    if (!sheetXml.contains("xmlns:r=")) {
        const qsizetype root = FindElement(sheetXml, "worksheet");
        sheetXml.insert(root + qsizetype(sizeof("<worksheet") - 1),
                        " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"");
    }

    // Read through the package each time, so the entries added for earlier sheets are kept.
    QByteArray types = pkg.Get(QStringLiteral("[Content_Types].xml"));
    const qsizetype typesEnd = types.lastIndexOf("</Types>");
    if (typesEnd < 0)
        Fail(err::CannotWriteFile);
    types.insert(typesEnd,
                 "<Override PartName=\"/" + drawingName.toUtf8() +
                     "\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>");
    pkg.Put(QStringLiteral("[Content_Types].xml"), types);
}

bool HasShapes(const Worksheet& ws) {
    return std::any_of(ws.objects.begin(), ws.objects.end(), IsShape);
}

} // namespace

// Applies the same three tests as Amend, but over all sheets of the workbook and stopping at the
// first hit.
bool NeedsAmending(const Workbook& book) {
    const auto defaults = WorkbookFormats::DefaultPalette();
    // Palette entries count from 1, the default table from 0.
    for (int i = 1; i <= 56; ++i)
        if (book.Formats().PaletteEntry(i) != defaults[size_t(i - 1)])
            return true;
    for (int s = 1; s <= book.NumSheets(); ++s)
        if (book.SheetAt(s).page.blackAndWhite || HasShapes(book.SheetAt(s)))
            return true;
    return false;
}

void Amend(const Workbook& book, const QString& nativePath, const std::vector<int>& fileSheets) {
    try {
        Package pkg(nativePath);
        const auto defaults = WorkbookFormats::DefaultPalette();
        bool customPalette = false;
        for (int i = 1; i <= 56; ++i)
            customPalette = customPalette || book.Formats().PaletteEntry(i) != defaults[size_t(i - 1)];
        if (customPalette) {
            QByteArray styles = pkg.Get(QStringLiteral("xl/styles.xml"));
            AddPalette(book, styles);
            pkg.Put(QStringLiteral("xl/styles.xml"), styles);
        }
        for (size_t k = 0; k < fileSheets.size(); ++k) {
            // With `fileSheets` holding 1 and 3, workbook sheet 3 is found in sheet2.xml: the
            // position gives the file number, the value the workbook sheet.
            const int s = fileSheets[k];
            const Worksheet& ws = book.SheetAt(s);
            const bool shapes = HasShapes(ws);
            if (!ws.page.blackAndWhite && !shapes)
                continue;
            const int fileNumber = int(k) + 1;
            const QString name = QStringLiteral("xl/worksheets/sheet%1.xml").arg(fileNumber);
            QByteArray xml = pkg.Get(name);
            // Covers a missing worksheet member too, since Get returns nothing for it.
            if (xml.isEmpty())
                Fail(err::CannotWriteFile);
            if (ws.page.blackAndWhite)
                AddBlackAndWhite(xml);
            if (shapes)
                AddShapes(book, s, fileNumber, pkg, xml);
            pkg.Put(name, xml);
        }
        // The only write to the archive, so an error raised while the members are being edited
        // comes before any of them is replaced.
        pkg.Commit();
    } catch (const basic::Error& e) {
        // Errors that already have the promised number pass unchanged; others are raised again
        // under it, with the path and the first description in the text.
        if (e.Number() == err::CannotWriteFile)
            throw;
        Fail(err::CannotWriteFile,
             QStringLiteral("%1 : %2 (%3)")
                 .arg(ErrorDescription(err::CannotWriteFile), nativePath, e.Description()));
    }
}

} // namespace sheet::XlsxPackage
