/*
 * Draws text, lines and boxes in twips on a system printer or into a PDF file, keeping a current
 * position and settings between calls. The QPrinter is created on first need and dropped when
 * another printer is selected. A document is open exactly while painter_ exists: the first drawing
 * call opens it, and EndDoc or KillDoc closes it. Settings changed while a document is open wait
 * for the next BeginDoc. Measuring and drawing share one cached set of font metrics, so measured
 * text matches printed text.
 */
#include "platform/ui/print/Printer.h"

#include "platform/basic/Clock.h"
#include "platform/basic/Error.h"
#include "platform/fs/Path.h"
#include "platform/ui/print/PaperSizes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <cmath>

namespace ui {
namespace {

// Error of the original runtime for a printer that fails.
constexpr int32_t kPrinterError = 482;
// Millimetres rather than points: page sizes in points are rounded to whole points.
constexpr double kTwipsPerMm = 1440.0 / 25.4;

bool gPdfIsDefault = false;
// Counts up for the whole run and is not reset, so two documents started within the same second
// still get different file names.
int gPdfCounter = 0;

// The pair \r\n is tried first so that it counts as one break, not two. Empty text gives one empty
// line, so it still has the height of a line.
QStringList SplitLines(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return text.split(breaks);
}

// Gives the number of twips in one unit. Pixels depend on the device: at 1200 dpi one is 1440 /
// 1200 = 1.2 twips. An unknown unit raises an error.
double UnitInTwips(int unit, double deviceResolution) {
    switch (unit) {
    case scale::Twips:
        return 1.0;
    case scale::Points:
        return 20.0;
    case scale::Pixels:
        return 1440.0 / deviceResolution;
    case scale::Inches:
        return 1440.0;
    case scale::Millimeters:
        return 1440.0 / 25.4;
    case scale::Centimeters:
        return 1440.0 / 2.54;
    default:
        basic::Raise(basic::err::InvalidPropertyValue);
    }
}

} // namespace

Printer::Printer() : name_(DefaultPrinterName()) {}

Printer::~Printer() {
    // An open document is discarded, not printed. The catch is needed because an exception leaving
    // a destructor would end the program.
    if (DocumentOpen()) {
        try {
            KillDoc();
        } catch (...) {
            // Nothing to report to anyone while the program ends.
        }
    }
}

QStringList Printer::PrinterNames() {
    QStringList names = QPrinterInfo::availablePrinterNames();
    // A system queue of the same name could never be chosen, since the name selects the program's
    // own PDF printer: it is listed once.
    names.removeAll(PdfPrinterName);
    names.append(PdfPrinterName);
    return names;
}

QString Printer::DefaultPrinterName() {
    if (gPdfIsDefault)
        return PdfPrinterName;
    const QString name = QPrinterInfo::defaultPrinterName();
    // A system without a default printer falls back to the program's PDF printer, so the name is
    // never empty.
    return name.isEmpty() ? PdfPrinterName : name;
}

// Returns the paper code of the default printer, or 0 when that printer cannot be used;
// NoPrinterInstalled relies on this 0.
int Printer::DefaultPaperSize() {
    const QString name = DefaultPrinterName();
    if (name == PdfPrinterName) {
        // PdfFolder() has just tried to create the folder, so the test fails when that did not
        // work or when the folder cannot be written to.
        const QFileInfo folder(PdfFolder());
        if (!folder.isDir() || !folder.isWritable())
            return 0;
        return PaperA4;
    }
    const QPageSize size = QPrinterInfo::printerInfo(name).defaultPageSize();
    if (!size.isValid())
        return 0;
    // A queue whose paper has no Windows code still prints: it is taken as A4, the paper the
    // report layouts start from.
    const int code = PaperCodeOfPageSize(size);
    return code ? code : PaperA4;
}

bool Printer::NoPrinterInstalled() {
    return DefaultPaperSize() == 0;
}

void Printer::SetPdfIsDefault(bool pdfIsDefault) {
    gPdfIsDefault = pdfIsDefault;
}

void Printer::FollowDefault() {
    Select(DefaultPrinterName());
}

// Matches the name without regard to case but stores the listed spelling, because IsPdf compares
// exactly. Selecting the current printer again keeps its device and is allowed even while a
// document is open.
void Printer::Select(const QString& name) {
    QString found;
    for (const QString& candidate : PrinterNames())
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            found = candidate;
    if (found.isEmpty())
        basic::Raise(basic::err::InvalidPropertyValue, QStringLiteral("Imprimante inconnue : %1").arg(name));
    if (found == name_ && device_)
        return;
    // painter_ draws on device_, so the device cannot be replaced before the document is closed.
    if (DocumentOpen())
        basic::Raise(kPrinterError, QStringLiteral("Impression en cours"));
    name_ = found;
    device_.reset();
    // The cache recognises its device by address, and a new QPrinter could be given the address of
    // the old one; stale metrics must go with it.
    metrics_.reset();
}

bool Printer::IsPdf() const {
    return name_ == PdfPrinterName;
}

QString Printer::PdfFolder() {
    const QString folder = fs::RootNativePath() + QStringLiteral("/PDF");
    QDir().mkpath(folder);
    return folder;
}

// Creates the QPrinter on first use and gives it the stored settings. The reference holds until
// Select changes the printer, so callers should not keep it across that call.
QPrinter& Printer::Device() {
    if (!device_) {
        if (IsPdf()) {
            device_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
            device_->setOutputFormat(QPrinter::PdfFormat);
        } else {
            device_ = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(name_), QPrinter::HighResolution);
        }
        device_->setFullPage(false);
        ApplySettings();
    }
    return *device_;
}

// Copies the stored settings to the device, and does nothing without a device or during a
// document. BeginDoc calls it again, which is how changes made in the meantime take effect.
void Printer::ApplySettings() {
    if (!device_ || DocumentOpen())
        return;
    if (auto size = PageSizeOfPaperCode(paperCode_))
        device_->setPageSize(*size);
    device_->setPageOrientation(orientation_ == vbPRORLandscape ? QPageLayout::Landscape
                                                                : QPageLayout::Portrait);
    device_->setCopyCount(copies_);
    device_->setColorMode(colorMode_ == vbPRCMMonochrome ? QPrinter::GrayScale : QPrinter::Color);
    device_->setDocName(docName_);
    // A PDF page has no unprintable border; a real printer keeps its own.
    if (IsPdf())
        device_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

// Returns false, keeping the former code, for an unknown code, an open document or a size the
// device refuses. The code is stored last so that it names a paper the device accepted.
bool Printer::SetPaperSize(int code) {
    const auto size = PageSizeOfPaperCode(code);
    if (!size)
        return false;
    if (DocumentOpen())
        return false;
    if (!Device().setPageSize(*size))
        return false;
    paperCode_ = code;
    return true;
}

void Printer::SetOrientation(int orientation) {
    // Any value other than landscape becomes portrait. It is stored even during a document and
    // then reaches the device at the next BeginDoc.
    orientation_ = orientation == vbPRORLandscape ? vbPRORLandscape : vbPRORPortrait;
    if (device_ && !DocumentOpen())
        device_->setPageOrientation(orientation_ == vbPRORLandscape ? QPageLayout::Landscape
                                                                    : QPageLayout::Portrait);
}

// Width of the whole sheet in twips: A4 is 210 mm, about 11905.5. The const_cast is there because
// a measurement may be the first use, which creates the device.
double Printer::Width() const {
    auto& self = const_cast<Printer&>(*this);
    return self.Device().pageLayout().fullRect(QPageLayout::Millimeter).width() * kTwipsPerMm;
}

double Printer::Height() const {
    auto& self = const_cast<Printer&>(*this);
    return self.Device().pageLayout().fullRect(QPageLayout::Millimeter).height() * kTwipsPerMm;
}

// Measures the printable area, not the sheet. On the PDF printer, whose margins are zero, the two
// are equal.
double Printer::ScaleWidth() const {
    auto& self = const_cast<Printer&>(*this);
    return self.Device().pageLayout().paintRect(QPageLayout::Millimeter).width() * kTwipsPerMm;
}

double Printer::ScaleHeight() const {
    auto& self = const_cast<Printer&>(*this);
    return self.Device().pageLayout().paintRect(QPageLayout::Millimeter).height() * kTwipsPerMm;
}

double Printer::ScaleX(double value, int fromUnit, int toUnit) const {
    auto& self = const_cast<Printer&>(*this);
    const double dpi = self.Device().resolution();
    // Goes through twips: 2 inches to points is 2 * 1440 / 20 = 144. The resolution matters only
    // when one of the units is pixels.
    return value * UnitInTwips(fromUnit, dpi) / UnitInTwips(toUnit, dpi);
}

double Printer::ScaleY(double value, int fromUnit, int toUnit) const {
    return ScaleX(value, fromUnit, toUnit);
}

QFont Printer::CurrentFont() const {
    QFont font(FontName);
    // The painter's unit is a twip, so the pixel size is the font size in twips: 10 points give
    // 200. The minimum of 1 is there because QFont rejects a pixel size of 0.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(FontSize * 20.0))));
    font.setBold(FontBold);
    font.setItalic(FontItalic);
    font.setUnderline(FontUnderline);
    font.setStrikeOut(FontStrikethru);
    return font;
}

// Rebuilds the metrics when the font settings or the device have changed, and leaves the matching
// font in metricsFont_, which Print uses. The reference is valid until the next rebuild or change
// of printer.
const QFontMetricsF& Printer::Metrics() const {
    auto& self = const_cast<Printer&>(*this);
    const QFont font = CurrentFont();
    QPrinter& device = self.Device();
    if (!metrics_ || metricsDevice_ != &device || !(metricsFont_ == font)) {
        metrics_ = std::make_unique<QFontMetricsF>(font, &device);
        metricsFont_ = font;
        metricsDevice_ = &device;
    }
    return *metrics_;
}

// The width of the widest line, not the sum of the lines.
double Printer::TextWidth(const QString& text) const {
    const QFontMetricsF& metrics = Metrics();
    double width = 0;
    for (const QString& line : SplitLines(text))
        width = std::max(width, metrics.horizontalAdvance(line));
    return width;
}

double Printer::TextHeight(const QString& text) const {
    // Uses the same line step as Print, so the result is how far CurrentY moves when the text is
    // printed with a final line break.
    return Metrics().height() * SplitLines(text).size();
}

bool Printer::DocumentOpen() const {
    return painter_ != nullptr;
}

// Opens a document: settings first, then the output file, then the painter, since Qt does not let
// these properties change once painting has begun.
void Printer::BeginDoc() {
    QPrinter& device = Device();
    ApplySettings();
    if (IsPdf()) {
        output_ = nextOutput_;
        // A file chosen in advance serves one document; the next one gets a generated name unless
        // another is set.
        nextOutput_.clear();
        if (output_.isEmpty()) {
            QString stem = docName_;
            // Replaces whatever could trouble a file name, accented letters and spaces included:
            // "Bon n° 12" becomes "Bon_n__12".
            stem.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
            output_ = QStringLiteral("%1/%2-%3-%4.pdf")
                          .arg(PdfFolder(), stem,
                               basic::Clock::Current().Now().toString(QStringLiteral("yyyyMMdd-hhmmss")))
                          .arg(++gPdfCounter);
        }
        device.setOutputFileName(output_);
    } else {
        output_.clear();
        device.setOutputFileName(QString());
    }
    // Kept local until begin() succeeds, so a printer that fails leaves no document marked as
    // open.
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(&device))
        basic::Raise(kPrinterError, QStringLiteral("L'imprimante %1 ne répond pas").arg(name_));
    const double f = device.resolution() / 1440.0;
    painter->scale(f, f);
    painter_ = std::move(painter);
    page_ = 1;
}

QPainter& Printer::Painter() {
    if (!painter_)
        BeginDoc();
    return *painter_;
}

void Printer::Record(const QString& line) {
    if (recording_)
        recorded_.append(line);
}

void Printer::Print(const QString& text, bool newLine) {
    // Fetched before the metrics, since it may open the document and so apply settings to the
    // device.
    QPainter& painter = Painter();
    const QFontMetricsF& metrics = Metrics();
    // metricsFont_ was brought up to date by the Metrics() call just above; the order of the two
    // matters.
    painter.setFont(metricsFont_);
    painter.setPen(ForeColor);
    const QStringList lines = SplitLines(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const double width = metrics.horizontalAdvance(line);
        if (!FontTransparent)
            painter.fillRect(QRectF(CurrentX, CurrentY, width, metrics.height()), Qt::white);
        // drawText takes the baseline while CurrentY is the top of the line, hence the ascent.
        painter.drawText(QPointF(CurrentX, CurrentY + metrics.ascent()), line);
        if (recording_)
            Record(QStringLiteral("Print %1,%2 %3 %4%5%6%7: %8")
                   .arg(std::lround(CurrentX))
                   .arg(std::lround(CurrentY))
                   .arg(FontName)
                   .arg(FontSize)
                   .arg(FontBold ? QStringLiteral(" B") : QString())
                   .arg(FontItalic ? QStringLiteral(" I") : QString())
                   .arg(FontUnderline ? QStringLiteral(" U") : QString())
                   .arg(line));
        // Breaks inside the text return to the left edge; after the last line the position stays
        // at its end unless newLine is set. "a", break, "b" without newLine ends just right of
        // "b", one line down.
        if (i + 1 < lines.size() || newLine) {
            CurrentX = 0;
            CurrentY += metrics.height();
        } else {
            CurrentX += width;
        }
    }
}

void Printer::Line(double x1, double y1, double x2, double y2, const QColor& color, LineKind kind) {
    QPainter& painter = Painter();
    // Normalised so that a box may be given by any two opposite corners; a plain line uses the
    // points as given.
    const QRectF box = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
    QPen pen(color);
    pen.setWidthF(15); // one screen pixel, the thinnest line the callers expect to see
    switch (kind) {
    case LineKind::Line:
        painter.setPen(pen);
        painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
        break;
    case LineKind::Box:
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
        break;
    case LineKind::FilledBox:
        painter.fillRect(box, color);
        break;
    }
    // Indexed by the value of LineKind, so the order must follow that of the enumeration.
    static const char* const kinds[] = {"", " B", " BF"};
    if (recording_)
        Record(QStringLiteral("Line %1,%2-%3,%4 %5%6")
               .arg(std::lround(x1))
               .arg(std::lround(y1))
               .arg(std::lround(x2))
               .arg(std::lround(y2))
               .arg(color.name())
               .arg(QLatin1String(kinds[static_cast<int>(kind)])));
    // The position moves to the second point as the caller gave it, even when the box was
    // normalised.
    CurrentX = x2;
    CurrentY = y2;
}

void Printer::NewPage() {
    // Without an open document this starts one and stands on its first page, so a leading NewPage
    // leaves no blank sheet.
    if (!painter_) {
        BeginDoc();
    } else {
        if (!device_->newPage())
            basic::Raise(kPrinterError, QStringLiteral("Nouvelle page refusée par %1").arg(name_));
        ++page_;
    }
    CurrentX = 0;
    CurrentY = 0;
    Record(QStringLiteral("NewPage"));
}

void Printer::EndDoc() {
    if (!painter_)
        return;
    // The result is kept and the state cleared before any error is raised, so a failed document
    // does not block the next one.
    const bool ended = painter_->end();
    painter_.reset();
    page_ = 0;
    CurrentX = 0;
    CurrentY = 0;
    Record(QStringLiteral("EndDoc"));
    if (!ended)
        basic::Raise(kPrinterError, QStringLiteral("Le document n'a pas pu être imprimé sur %1").arg(name_));
}

void Printer::KillDoc() {
    if (!painter_)
        return;
    // The abort comes while the painter is still active; after end() there would be no print run
    // left to cancel.
    device_->abort();
    painter_->end();
    painter_.reset();
    page_ = 0;
    CurrentX = 0;
    CurrentY = 0;
    if (IsPdf() && !output_.isEmpty()) {
        // Removed once the painter has ended, because the file is in use until then.
        QFile::remove(output_);
        output_.clear();
    }
    Record(QStringLiteral("KillDoc"));
}

namespace {
std::unique_ptr<Printer> gPrinter;
// Destroying the printer also discards a document still open, through its destructor.
void DropPrinter() {
    gPrinter.reset();
}
} // namespace

// Creates the shared printer on the first call, with the default printer's name; later calls
// return the same object until the application ends.
Printer& ThePrinter() {
    if (!gPrinter) {
        gPrinter = std::make_unique<Printer>();
        // The print devices must go while the application still exists.
        if (QCoreApplication::instance())
            qAddPostRoutine(DropPrinter);
    }
    return *gPrinter;
}

} // namespace ui
