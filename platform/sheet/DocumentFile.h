#pragma once
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "platform/sheet/CellFormat.h"
#include "platform/sheet/SheetTypes.h"

// Word-processing documents (Office Open XML, .docx) made from a master document: the master's
// page layout, headers, footers and styles kept, and an area of a workbook sheet appended at the
// end of its body, either as a table (texts through their number formats, fonts, bold, italic,
// underline, alignment, borders, fills, column widths) or as the same cells in paragraphs, one a
// row, separated by tabs.
namespace sheet {

class Workbook;

class DocumentFile {
public:
    // The look of a new master document.
    struct Layout {
        int pageWidthTwips = 11906; // A4 portrait
        int pageHeightTwips = 16838;
        int marginTwips = 1134; // 2 cm
        int headerFooterTwips = 567;
        QString fontName = QStringLiteral("Arial");
        int fontSizeHalfPoints = 20;
        QString headerText;
        // The footer's text, followed by the page number.
        QString footerText;
    };

    // One cell of an area as it is shown: its text and its format (a position in the area's
    // formats, which each appear once).
    struct Cell {
        QString text;
        uint32_t format = 0;
        bool number = false;
    };
    struct Area {
        std::vector<std::vector<Cell>> rows;
        std::vector<CellFormat> formats;
        std::vector<int> colWidthsTwips;
        QString defaultFontName;
        int defaultSize20 = 200;
    };

    // Writes a new master document at the native path (all or nothing).
    static void WriteMaster(const QString& nativePath, const Layout& layout);

    // The cells of `range` of a workbook sheet as they are shown.
    static Area ReadArea(const Workbook& book, int sheet, const Range& range);

    // Opens the document at the native path, every part read and checked, the body kept in
    // memory. Raises DamagedFile when it is no document.
    explicit DocumentFile(const QString& nativePath);
    ~DocumentFile();
    DocumentFile(const DocumentFile&) = delete;
    DocumentFile& operator=(const DocumentFile&) = delete;

    // The area at the end of the body, as a table or as tab-separated paragraphs.
    void AppendTable(const Area& area);
    void AppendTabText(const Area& area);
    // The document written back in place in one write of the package (all or nothing), its body
    // replaced and its other parts copied as they are stored. Raises CannotWriteFile.
    void Save();

    // The text of the document's body: its paragraphs, one a line, tabs kept, table cells
    // separated by "|" and rows by "\n" (what a reader of the file sees).
    static QString BodyText(const QString& nativePath);
    // The package part `name` of a document (or any package), as bytes; empty when absent.
    static QByteArray Part(const QString& nativePath, const QString& name);

private:
    QString path_;
    // The body part as it will be written: UTF-8, the appended content in place.
    QByteArray body_;
    // The document's own default font: runs in it need not say so.
    QString defaultFont_;
    int defaultHalfPoints_ = 0;
};

} // namespace sheet
