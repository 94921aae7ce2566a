// The settings of an .xlsx package that the cell importer does not hand over: each sheet's view
// (grid lines, zeros, zoom), page setup, margins, centring, header and footer, print area, page
// breaks and protection, and the workbook's palette. Read from the package's own parts after the
// cells; a setting the engine refuses is left as the fresh sheet has it.
#include "platform/sheet/SpreadsheetFileImpl.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"
#include "platform/zip/Archive.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <map>
#include <set>

namespace sheet::SpreadsheetFile {

namespace {

// Pulls single XML parts out of an .xlsx package and turns them into calls on a workbook whose
// sheets already exist. ReadPackageSettings resolves the relationship ids in the workbook part to
// part paths, gathers print areas and titles by sheet position, then hands each sheet's XML to
// ReadSheetPart and the styles part to ReadPalette. PackageParts fetches the parts and gives empty
// bytes for an absent one, which its callers take as nothing to read. ReadSheetPart collects a
// sheet's settings in local copies and applies them only after the whole XML has parsed.
class PackageParts {
public:
    explicit PackageParts(const QString& nativePath) : archive_(nativePath) {
        for (const zip::Item& item : zip::ListNative(nativePath))
            names_.insert(item.name);
    }
    QByteArray Get(const QString& name) {
        if (!names_.count(name) || !dir_.isValid())
            return {};
        // Part names contain slashes, so each extraction goes to a flat numbered file (part0,
        // part1) in the temporary directory, which is deleted with this object.
        const QString file = dir_.filePath(QStringLiteral("part%1").arg(serial_++));
        zip::ExtractByNameNative(archive_, name, file);
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QString archive_;
    QTemporaryDir dir_;
    std::set<QString> names_;
    int serial_ = 0;
};

// An absent or empty attribute gives the fallback; a present one counts as true only when it is
// exactly 1 or true.
bool On(const QXmlStreamAttributes& a, const char* name, bool otherwise) {
    const QStringView v = a.value(QLatin1String(name));
    if (v.isEmpty())
        return otherwise;
    return v == u"1" || v == u"true";
}

// Text that is absent or does not parse as a number gives the fallback. Callers wanting a whole
// number cast the result, which drops the fraction.
double Number(const QXmlStreamAttributes& a, const char* name, double otherwise) {
    bool ok = false;
    const double v = a.value(QLatin1String(name)).toDouble(&ok);
    return ok ? v : otherwise;
}

// "'Devis'!$A$1:$H$40,'Devis'!$A$41:$H$80" → "$A$1:$H$40,$A$41:$H$80".
QString WithoutSheetNames(const QString& refs) {
    // The quoted form is tried first so that a comma or exclamation mark inside a quoted name goes
    // with it; a doubled quote is part of the name. 'L''an, 2'!$A$1 becomes $A$1.
    static const QRegularExpression prefix(QStringLiteral("(?:'(?:[^']|'')*'|[^'!,]+)!"));
    return QString(refs).remove(prefix);
}

struct SheetPart {
    QString name;
    QString path;
};

// Kept apart from SheetPart because these come from the workbook part's defined names, which refer
// to a sheet by position rather than by name.
struct SheetNames {
    QString printArea;
    QString printTitles;
};

void ReadSheetPart(Workbook& book, int sheet, const QByteArray& xml, const SheetNames& names) {
    // Starting from the sheet's present view and page keeps the values of elements the file leaves
    // out.
    SheetView view = book.Display().View(sheet);
    PageSetup page = book.Print().Page(sheet);
    bool protectedOn = false;
    std::set<int> rowBreaks, colBreaks;
    // Row and column breaks both use brk elements, so the enclosing element has to be remembered
    // until its end tag.
    enum class Breaks { None, Rows, Cols } breaks = Breaks::None;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement) {
            if (r.isEndElement() && (r.name() == u"rowBreaks" || r.name() == u"colBreaks"))
                breaks = Breaks::None;
            continue;
        }
        const QStringView n = r.name();
        const QXmlStreamAttributes a = r.attributes();
        if (n == u"sheetData") {
            // The cells are passed over in one step; nothing inside them is needed here.
            r.skipCurrentElement();
        } else if (n == u"sheetView") {
            view.gridLines = On(a, "showGridLines", true);
            view.zerosShown = On(a, "showZeros", true);
            // A missing zoom means 100, and the result is held to 10 to 400: a zoomScale of 5
            // becomes 10.
            view.zoom = std::clamp(int(Number(a, "zoomScale", 100)), 10, 400);
        } else if (n == u"pageSetUpPr") {
            page.fitToPage = On(a, "fitToPage", false);
        } else if (n == u"sheetProtection") {
            protectedOn = On(a, "sheet", false);
        } else if (n == u"printOptions") {
            page.centerHorizontally = On(a, "horizontalCentered", false);
            page.centerVertically = On(a, "verticalCentered", false);
            page.printGridLines = On(a, "gridLines", false);
            page.printHeadings = On(a, "headings", false);
        } else if (n == u"pageMargins") {
            // A margin the element does not give falls back to the sheet's own value, not to a
            // fixed one.
            page.leftMargin = Number(a, "left", page.leftMargin);
            page.rightMargin = Number(a, "right", page.rightMargin);
            page.topMargin = Number(a, "top", page.topMargin);
            page.bottomMargin = Number(a, "bottom", page.bottomMargin);
            page.headerMargin = Number(a, "header", page.headerMargin);
            page.footerMargin = Number(a, "footer", page.footerMargin);
        } else if (n == u"pageSetup") {
            page.paperSize = int(Number(a, "paperSize", page.paperSize));
            page.scale = std::clamp(int(Number(a, "scale", 100)), 10, 400);
            page.fitWidth = int(Number(a, "fitToWidth", 1));
            page.fitHeight = int(Number(a, "fitToHeight", 1));
            // Anything but landscape, a missing attribute included, is portrait.
            page.landscape = a.value(QLatin1String("orientation")) == u"landscape";
            page.leftToRight = a.value(QLatin1String("pageOrder")) == u"overThenDown";
            // The number counts only when the flag is set; otherwise the sheet's present first
            // page number stays.
            if (On(a, "useFirstPageNumber", false))
                page.firstPageNumber = int(Number(a, "firstPageNumber", 1));
        } else if (n == u"oddHeader") {
            // readElementText moves the reader on, so n must not be used after this.
            page.header = r.readElementText();
        } else if (n == u"oddFooter") {
            page.footer = r.readElementText();
        } else if (n == u"rowBreaks") {
            breaks = Breaks::Rows;
        } else if (n == u"colBreaks") {
            breaks = Breaks::Cols;
        } else if (n == u"brk" && breaks != Breaks::None) {
            // The file numbers the row or column before the break from 1.
            const int at = int(Number(a, "id", 0)) + 1;
            // An id of 40 is kept as 41, the row or column the break stands before. A missing or
            // zero id gives 1, which has nothing before it, and is dropped.
            if (at > 1)
                (breaks == Breaks::Rows ? rowBreaks : colBreaks).insert(at);
        }
    }
    // Nothing has been set on the workbook yet, so a malformed part leaves the sheet untouched.
    if (r.hasError())
        return;
    page.printArea = names.printArea;
    page.printTitles = names.printTitles;
    try {
        book.Print().SetPageSetup(page, sheet);
    } catch (const std::exception&) {
        // The print area and titles are free text from the file; when the setup is refused it is
        // tried once more without them, so that margins, scale and the rest can still go in.
        page.printArea.clear();
        page.printTitles.clear();
        try {
            book.Print().SetPageSetup(page, sheet);
        } catch (const std::exception&) {
        }
    }
    try {
        book.Display().SetView(view, sheet);
        book.Protection().SetProtected(protectedOn, sheet);
        // Existing breaks go first, so that the sheet ends up with the file's breaks alone. A
        // refusal at any step of this block skips the steps after it.
        book.Print().ClearPageBreaks(sheet);
        for (int row : rowBreaks)
            book.Print().AddRowPageBreak(row, sheet);
        for (int col : colBreaks)
            book.Print().AddColPageBreak(col, sheet);
    } catch (const std::exception&) {
    }
}

// The file numbers its colours from 0: eight fixed ones, then the 56 entries of the palette.
void ReadPalette(Workbook& book, const QByteArray& styles) {
    QXmlStreamReader r(styles);
    int index = -1;
    bool inIndexed = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isEndElement() && r.name() == u"indexedColors")
            return;
        if (!r.isStartElement())
            continue;
        if (r.name() == u"indexedColors") {
            inIndexed = true;
        } else if (inIndexed && r.name() == u"rgbColor") {
            // Counted even when the colour cannot be read, so that the entries after it keep their
            // places.
            ++index;
            bool ok = false;
            const uint argb = r.attributes().value(QLatin1String("rgb")).toUInt(&ok, 16);
            // Index 8 sets palette entry 1 and index 63 sets entry 56; the rest are passed over.
            if (ok && index >= 8 && index < 8 + 56) {
                // The alpha byte is dropped and red and blue change places: FFFF8000 becomes
                // 0x0080FF.
                const int32_t bgr = int32_t(((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF));
                book.Formats().SetPaletteEntry(index - 7, bgr);
            }
        }
    }
}

} // namespace

void ReadPackageSettings(Workbook& book, const QString& nativePath) {
    try {
        PackageParts parts(nativePath);
        const QByteArray workbookXml = parts.Get(QStringLiteral("xl/workbook.xml"));
        if (workbookXml.isEmpty())
            return;
        std::map<QString, QString> targets;
        QXmlStreamReader rels(parts.Get(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!rels.atEnd())
            if (rels.readNext() == QXmlStreamReader::StartElement && rels.name() == u"Relationship") {
                QString target = rels.attributes().value(QLatin1String("Target")).toString();
                // A target with a leading slash counts from the package root, any other from xl/.
                // Both /xl/worksheets/sheet1.xml and worksheets/sheet1.xml end as
                // xl/worksheets/sheet1.xml.
                target = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
                targets[rels.attributes().value(QLatin1String("Id")).toString()] = target;
            }
        std::vector<SheetPart> sheets;
        std::map<int, SheetNames> names; // by sheet position from 0
        QXmlStreamReader w(workbookXml);
        while (!w.atEnd()) {
            if (w.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = w.attributes();
            if (w.name() == u"sheet") {
                QString id;
                // The relationship id carries a namespace prefix; comparing the local name finds
                // it whatever the prefix, and does not confuse it with sheetId.
                for (const QXmlStreamAttribute& at : a)
                    if (at.name() == u"id")
                        id = at.value().toString();
                // A sheet whose id has no relationship is still added, with an empty path, because
                // localSheetId counts positions in this list.
                sheets.push_back({a.value(QLatin1String("name")).toString(), targets[id]});
            } else if (w.name() == u"definedName") {
                const QStringView name = a.value(QLatin1String("name"));
                const bool area = name == u"_xlnm.Print_Area", titles = name == u"_xlnm.Print_Titles";
                bool ok = false;
                const int local = a.value(QLatin1String("localSheetId")).toInt(&ok);
                // Without a localSheetId the name belongs to no single sheet and is skipped.
                if (ok && (area || titles))
                    (area ? names[local].printArea : names[local].printTitles) =
                        WithoutSheetNames(w.readElementText());
            }
        }
        for (size_t i = 0; i < sheets.size(); ++i) {
            // The position in the file and the index in the workbook may differ, so the sheet is
            // found by name, while names is still looked up by file position.
            const int sheet = book.SheetIndex(sheets[i].name);
            if (sheet < 1 || sheets[i].path.isEmpty())
                continue;
            const QByteArray xml = parts.Get(sheets[i].path);
            if (!xml.isEmpty())
                ReadSheetPart(book, sheet, xml, names[int(i)]);
        }
        ReadPalette(book, parts.Get(QStringLiteral("xl/styles.xml")));
    } catch (const std::exception&) {
        // The cells are what matters; a package whose settings cannot be read keeps the defaults.
    }
}

} // namespace sheet::SpreadsheetFile
