#pragma once
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QStringList>
#include <memory>

class QPainter;
class QPrinter;

namespace ui {

// Units of ScaleX/ScaleY, numbered as the callers store them.
namespace scale {
inline constexpr int Twips = 1;
inline constexpr int Points = 2;
inline constexpr int Pixels = 3;
inline constexpr int Inches = 5;
inline constexpr int Millimeters = 6;
inline constexpr int Centimeters = 7;
} // namespace scale

inline constexpr int vbPRORPortrait = 1;
inline constexpr int vbPRORLandscape = 2;
inline constexpr int vbPRCMMonochrome = 1;
inline constexpr int vbPRCMColor = 2;

// The printer the program draws on directly, in twips (1440 per inch) with the origin at the
// top-left of the printable area. A document starts with the first drawing call and ends with
// EndDoc (or is dropped with KillDoc); NewPage starts the next page of the same document.
//
// Besides the printers of the system there is always the printer "PDF": it writes each document
// into a PDF file, by default in the folder PDF of the installation root (PdfFolder). On a machine
// without printers it is the default, and tests always print on it.
//
// With recording on, every drawing call is also written into Recorded() as one readable line
// ("Print 100,200 Arial 10 B: text"), so that a printout can be checked without reading a PDF.
class Printer {
public:
    static inline const QString PdfPrinterName = QStringLiteral("PDF");

    Printer();
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // --- Choice of printer
    // The printers of the system, then "PDF".
    static QStringList PrinterNames();
    // The system's default printer, "PDF" when the system has none (or when SetPdfIsDefault made
    // it the default, as tests do so that nothing reaches a real queue).
    static QString DefaultPrinterName();
    // The Windows paper code of the default printer's paper, 0 when it cannot be told: "PDF"
    // prints on A4 wherever its folder can be made and written.
    static int DefaultPaperSize();
    // True when not even the default printer gives a paper size: no system printer, and no PDF
    // either since its folder cannot be written.
    static bool NoPrinterInstalled();
    static void SetPdfIsDefault(bool pdfIsDefault);
    // Selects the system's default printer (settings of the page are kept).
    void FollowDefault();
    // Selects a printer by name (without regard to case); an unknown name raises 380.
    void Select(const QString& name);
    // The printer's name: the callers copy it as device name, driver name and port alike.
    QString DeviceName() const { return name_; }
    QString DriverName() const { return name_; }
    QString Port() const { return name_; }
    bool IsPdf() const;

    // --- PDF output
    // Native folder where PDF documents go when no file was set (created when missing).
    static QString PdfFolder();
    // The native file of the next PDF document; empty = a new file in PdfFolder.
    void SetOutputFile(const QString& nativePath) { nextOutput_ = nativePath; }
    QString NextOutputFile() const { return nextOutput_; }
    // The file of the document being printed, else of the last one ended.
    QString OutputFile() const { return output_; }
    QString DocumentName() const { return docName_; }
    void SetDocumentName(const QString& name) { docName_ = name; }

    // --- Page
    // Windows paper code. Setting a code without a paper size, or one the printer cannot take,
    // leaves the paper as it was and returns false (the callers go on with the printer's own).
    int PaperSize() const { return paperCode_; }
    bool SetPaperSize(int code);
    int Orientation() const { return orientation_; }
    void SetOrientation(int orientation);
    int Copies() const { return copies_; }
    void SetCopies(int copies) { copies_ = copies < 1 ? 1 : copies; }
    int ColorMode() const { return colorMode_; }
    void SetColorMode(int mode) { colorMode_ = mode == vbPRCMMonochrome ? mode : vbPRCMColor; }
    // Full page in twips, in the current orientation.
    double Width() const;
    double Height() const;
    // Printable area in twips (what the drawing origin and the page's content cover).
    double ScaleWidth() const;
    double ScaleHeight() const;
    // Converts a horizontal / vertical measure between the units of `scale`; pixels are the
    // printer's own device pixels.
    double ScaleX(double value, int fromUnit, int toUnit) const;
    double ScaleY(double value, int fromUnit, int toUnit) const;

    // --- Drawing state
    double CurrentX = 0;
    double CurrentY = 0;
    QString FontName = QStringLiteral("Arial");
    double FontSize = 10;
    bool FontBold = false;
    bool FontItalic = false;
    bool FontUnderline = false;
    bool FontStrikethru = false;
    // False: text is printed over a white background box.
    bool FontTransparent = true;
    QColor ForeColor = Qt::black;

    // The current font in twips units (its pixel size is the size in twips), as drawn.
    QFont CurrentFont() const;
    // Measures on the printer's metrics, in twips; several lines add up in height, the widest
    // line gives the width.
    double TextWidth(const QString& text) const;
    double TextHeight(const QString& text) const;

    // Prints at CurrentX/CurrentY with the top of the text there. With newLine, CurrentX goes back
    // to 0 and CurrentY down by the text's height; without, CurrentX moves past the text. CR LF,
    // CR or LF inside the text start new lines.
    void Print(const QString& text, bool newLine = true);
    enum class LineKind { Line, Box, FilledBox };
    // A line, a box or a filled box between two corners; CurrentX/CurrentY end at (x2, y2).
    void Line(double x1, double y1, double x2, double y2, const QColor& color = Qt::black,
              LineKind kind = LineKind::Line);
    void NewPage();
    // Ends the document: the pages go to the printer or the PDF file.
    void EndDoc();
    // Drops the document being printed: nothing reaches the printer, no PDF file stays.
    void KillDoc();
    bool DocumentOpen() const;
    // 1-based number of the page being drawn, 0 outside a document.
    int Page() const { return page_; }

    // The painter of the open document (opened on the first call), in twips from the top-left of
    // the printable area: for drawings the calls above do not cover (reports, rich text).
    QPainter& Painter();
    // The device with the current settings applied (for measuring and for dialogs).
    QPrinter& Device();

    // --- Test double
    void SetRecording(bool on) { recording_ = on; }
    const QStringList& Recorded() const { return recorded_; }
    void ClearRecorded() { recorded_.clear(); }

private:
    void ApplySettings();
    void BeginDoc();
    // The metrics of the current font on the device, kept while the font stays the same: a
    // printout measures and prints thousands of texts in a handful of fonts.
    const QFontMetricsF& Metrics() const;
    void Record(const QString& line);
    double DeviceToTwips() const;

    QString name_;
    QString nextOutput_;
    QString output_;
    QString docName_ = QStringLiteral("ZX6");
    int paperCode_ = 9;
    int orientation_ = vbPRORPortrait;
    int copies_ = 1;
    int colorMode_ = vbPRCMColor;
    int page_ = 0;
    bool recording_ = false;
    QStringList recorded_;
    std::unique_ptr<QPrinter> device_;
    std::unique_ptr<QPainter> painter_;
    mutable std::unique_ptr<QFontMetricsF> metrics_;
    mutable QFont metricsFont_;
    mutable const QPaintDevice* metricsDevice_ = nullptr;
};

// The program's one printer object.
Printer& ThePrinter();

} // namespace ui
