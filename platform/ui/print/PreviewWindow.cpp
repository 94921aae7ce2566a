/*
 * Shows the pages of a painting function on screen and sends the same function to a printer on
 * request. The window owns a QPrinter that serves as the layout device of the Qt preview widget;
 * when the widget asks for its pages, the function runs on a painter scaled to twips. Printing
 * does not reuse those pages: it runs the function again on the Printer it is given. Page moves go
 * through SetCurrentPage, which keeps the number in range and refreshes the status line.
 */
#include "platform/ui/print/PreviewWindow.h"

#include "platform/ui/print/PaperSizes.h"
#include "platform/ui/print/Printer.h"

#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

namespace ui {

PreviewWindow::PreviewWindow(PaintPages paint, const QString& title, int paperCode, int orientation,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), paint_(std::move(paint)),
      device_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(title);
    device_->setOutputFormat(QPrinter::PdfFormat);
    device_->setFullPage(false);
    if (auto size = PageSizeOfPaperCode(paperCode))
        device_->setPageSize(*size);
    device_->setPageOrientation(orientation == vbPRORLandscape ? QPageLayout::Landscape
                                                               : QPageLayout::Portrait);
    // With no margins the printable area is the whole sheet, so the painter's origin is the corner
    // of the paper, as on the PDF printer.
    device_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("PreviewBar"));
    layout->addWidget(bar);
    view_ = new QPrintPreviewWidget(device_.get(), this);
    view_->setObjectName(QStringLiteral("PreviewPages"));
    layout->addWidget(view_, 1);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("PreviewStatus"));
    layout->addWidget(status_);

    bar->addAction(QStringLiteral("|<"), this, [this] { SetCurrentPage(1); })
        ->setToolTip(QStringLiteral("Première page"));
    bar->addAction(QStringLiteral("<"), this, [this] { PreviousPage(); })
        ->setToolTip(QStringLiteral("Page précédente"));
    bar->addAction(QStringLiteral(">"), this, [this] { NextPage(); })
        ->setToolTip(QStringLiteral("Page suivante"));
    bar->addAction(QStringLiteral(">|"), this, [this] { SetCurrentPage(PageCount()); })
        ->setToolTip(QStringLiteral("Dernière page"));
    bar->addSeparator();
    bar->addAction(QStringLiteral("+"), this, [this] { view_->zoomIn(); })
        ->setToolTip(QStringLiteral("Zoom avant"));
    bar->addAction(QStringLiteral("-"), this, [this] { view_->zoomOut(); })
        ->setToolTip(QStringLiteral("Zoom arrière"));
    bar->addAction(QStringLiteral("Largeur"), this, [this] { FitWidth(); })
        ->setToolTip(QStringLiteral("Pleine largeur"));
    bar->addSeparator();
    // Prints one copy on the program's shared printer; the preview's own device is not involved.
    bar->addAction(QStringLiteral("Imprimer"), this, [this] { Print(ThePrinter()); });
    bar->addAction(QStringLiteral("Fermer"), this, [this] { close(); });

    connect(view_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        QPainter painter(printer);
        // The function draws in twips, so the painter is scaled by device dots per twip: at 1200
        // dpi, 1200 / 1440 = 0.833, and 1440 twips cover 1200 dots, one inch.
        const double f = printer->resolution() / 1440.0;
        painter.scale(f, f);
        paint_(painter, [printer] { printer->newPage(); });
    });
    connect(view_, &QPrintPreviewWidget::previewChanged, this, [this] { UpdateStatus(); });
    resize(800, 1000);
    // Pages are known before the window shows, for the callers that ask for the count at once.
    view_->updatePreview();
    UpdateStatus();
}

// Defined here because the header only forward-declares QPrinter, and the unique_ptr needs the
// complete type to delete it.
PreviewWindow::~PreviewWindow() = default;

int PreviewWindow::PageCount() const {
    return view_->pageCount();
}

int PreviewWindow::CurrentPage() const {
    return view_->currentPage();
}

void PreviewWindow::SetCurrentPage(int page) {
    // The inner max keeps the upper bound at 1 or more when there are no pages yet; std::clamp is
    // undefined when its bounds are reversed.
    view_->setCurrentPage(std::clamp(page, 1, std::max(1, PageCount())));
    UpdateStatus();
}

void PreviewWindow::NextPage() {
    SetCurrentPage(CurrentPage() + 1);
}

void PreviewWindow::PreviousPage() {
    SetCurrentPage(CurrentPage() - 1);
}

void PreviewWindow::SetZoom(int percent) {
    view_->setZoomFactor(std::clamp(percent, 10, 500) / 100.0);
}

int PreviewWindow::Zoom() const {
    // Adding 0.5 rounds to the nearest percent: a factor of 0.29 times 100 comes out just below 29
    // and would otherwise be cut to 28.
    return static_cast<int>(view_->zoomFactor() * 100.0 + 0.5);
}

void PreviewWindow::FitWidth() {
    view_->fitToWidth();
}

void PreviewWindow::Print(Printer& printer, int copies) {
    // A PDF file holds every copy itself; a real printer is told the count.
    const int passes = printer.IsPdf() ? std::max(1, copies) : 1;
    // Set before the first Painter() call, because the device receives its copy count when the
    // document opens.
    printer.SetCopies(printer.IsPdf() ? 1 : copies);
    try {
        for (int pass = 0; pass < passes; ++pass) {
            // A pass leaves off on its last page, so the next one needs a fresh sheet: three
            // copies of a two-page document make six PDF pages.
            if (pass > 0)
                printer.NewPage();
            paint_(printer.Painter(), [&printer] { printer.NewPage(); });
        }
        printer.EndDoc();
    } catch (...) {
        // Drops the half-drawn document so that the printer is free for the next one. If EndDoc
        // was what failed, the document is already closed and KillDoc does nothing.
        printer.KillDoc();
        throw;
    }
}

void PreviewWindow::UpdateStatus() {
    status_->setText(QStringLiteral("Page %1 / %2").arg(CurrentPage()).arg(PageCount()));
}

} // namespace ui
