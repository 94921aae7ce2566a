#pragma once
#include "platform/basic/Clock.h"
#include <QDateTime>
#include <QRectF>
#include <QString>

#include "platform/ui/sheetcontrol/print/Pagination.h"

class QPainter;
class QWidget;

namespace sheet {
class Workbook;
}

namespace ui {

class Printer;

// Prints one sheet of a workbook as its page setup says: the pages of PlanPrint, each with its
// header and footer, repeated titles, headings and grid lines when asked, the cells through the
// cell painter and the printable objects on top; hidden rows and columns are left out.
class SheetPrinter {
public:
    explicit SheetPrinter(const sheet::Workbook& book, int sheet = 0);

    const PrintPlan& Plan() const { return plan_; }
    int PageCount() const { return plan_.PageCount(); }

    // What "&F" prints (the workbook keeps no name of its own) and the moment of "&D" and "&T".
    void SetFileName(const QString& name) { fileName_ = name; }
    void SetTimestamp(const QDateTime& now) { now_ = now; }

    // Paints page `index` (0-based) on a painter in twips whose origin is the paper's top-left.
    void PaintPage(QPainter& painter, int index) const;
    // Paints page `index` into a rectangle of the painter's own units (pixels of a preview),
    // keeping the paper's proportions and centring it there.
    void RenderPage(QPainter& painter, int index, const QRectF& target) const;

    // Prints pages from..to (1-based; 0 for the first or the last) on the printer, after giving it
    // the sheet's paper and orientation. Returns the number of pages printed.
    int Print(Printer& printer, int fromPage = 0, int toPage = 0) const;
    // The same into a PDF file (a native path), whatever the current printer is.
    int PrintToPdf(const QString& nativePath, int fromPage = 0, int toPage = 0) const;

private:
    const sheet::Workbook& book_;
    int sheet_;
    PrintPlan plan_;
    QString fileName_;
    QDateTime now_ = basic::Clock::Current().Now();
};

// The print command with the print dialog (printer, copies, page range); false when the user
// cancelled. Errors of the printer reach the caller.
bool PrintSheetWithDialog(const sheet::Workbook& book, int sheet, Printer& printer,
                          const QString& fileName = {});
// The print command without any dialog, on the printer as it is.
int PrintSheet(const sheet::Workbook& book, int sheet, Printer& printer, const QString& fileName = {});
// The printer set-up dialog: the chosen paper and orientation go into the sheet's page setup too.
bool PrinterSetupForSheet(sheet::Workbook& book, int sheet, Printer& printer);
// The print preview window of the sheet, modal, with page browsing and printing.
void ShowPrintPreview(const sheet::Workbook& book, int sheet, QWidget* parent = nullptr,
                      const QString& fileName = {});

} // namespace ui
