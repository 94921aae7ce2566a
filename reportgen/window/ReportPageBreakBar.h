#pragma once
#include "reportgen/engine/ReportPages.h"

#include <QPixmap>
#include <QString>
#include <cstdint>

class QLabel;
class ReportGen;

// The page-break bar of the report window: shown over a separator row of the report as the
// mouse passes over it, with the kind of break as its caption; dragged and dropped on another
// row it moves the break, and a right click removes a manual one. It gives the pages area rows
// only: the engine sees no widget.
class ReportPageBreakBar {
public:
    explicit ReportPageBreakBar(ReportGen& window);
    ReportPageBreakBar(const ReportPageBreakBar&) = delete;
    ReportPageBreakBar& operator=(const ReportPageBreakBar&) = delete;

    static QString AutomaticCaption();
    static QString ManualCaption();

    // The bar, hidden until the mouse passes over a separator.
    QLabel* SSFrame1 = nullptr;
    // The drag icons over an allowed (Label2) and a forbidden (Label1) drop row, and the one the
    // bar's drag shows now.
    QPixmap Label1;
    QPixmap Label2;
    QPixmap DragIcon;
    int32_t DraggedBreakRow = 0;
    ReportPages::DragLimits Limits;

    // The mouse over the report sheet at a vertical position in twips of the sheet control.
    void ReportMouseMove(int yTwips);
    // The bar dragged over the report at a vertical position in twips of the sheet control: the
    // drag shows whether a drop there would be taken.
    void ReportDragOver(int yTwips);
    // The bar dropped on the report at a vertical position in twips of the sheet control.
    void ReportDrop(int yTwips);
    // The mouse over the template at a vertical position in twips of its control: in the
    // minutes-only report its rows and columns are resized below the title band only.
    void TemplateMouseMove(int yTwips);
    // The top of the template below which its rows and columns may be resized, at a zoom.
    static int TemplateResizeTop(int zoom);
    // A mouse button pressed on the bar: 1 left (the drag), 2 right (the removal).
    void SSFrame1_MouseDown(int button);
    void Hide();

private:
    ReportGen& w_;
};
