#pragma once
#include <QWidget>
#include <functional>

class QLabel;
class QPrintPreviewWidget;
class QPainter;
class QPrinter;

namespace ui {

class Printer;

// The print preview window: the pages a painting function draws, with page browsing, zoom and
// printing. The function draws every page on a painter in twips whose origin is the top-left of
// the printable area, calling newPage() between pages, exactly as it draws when printing.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    using PaintPages = std::function<void(QPainter& painter, const std::function<void()>& newPage)>;
    // `paperCode` and `orientation` as ui::Printer takes them.
    PreviewWindow(PaintPages paint, const QString& title, int paperCode = 9, int orientation = 1,
                  QWidget* parent = nullptr);
    ~PreviewWindow() override;

    int PageCount() const;
    int CurrentPage() const;
    void SetCurrentPage(int page);
    void NextPage();
    void PreviousPage();
    // Percent of the page's real size.
    void SetZoom(int percent);
    int Zoom() const;
    void FitWidth();
    // Prints every page on `printer`, `copies` times.
    void Print(Printer& printer, int copies = 1);

private:
    void UpdateStatus();

    PaintPages paint_;
    std::unique_ptr<QPrinter> device_;
    QPrintPreviewWidget* view_ = nullptr;
    QLabel* status_ = nullptr;
};

} // namespace ui
