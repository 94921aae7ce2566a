#pragma once
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <vector>

#include "platform/sheet/SheetTypes.h"

namespace sheet {
class Workbook;
}

namespace ui {

// One printed page of a sheet: the rows and columns of its body, and whether the repeated title
// rows and columns are printed in front of them.
struct PrintedPage {
    int area = 0; // index into PrintPlan::areas
    sheet::Range cells;
    bool withTitleRows = false;
    bool withTitleCols = false;
    int number = 1; // what "&P" prints
};

// How a sheet falls onto paper under its page setup. Sizes are twips of the paper; the body of
// each page is printed at `scale` inside `printable`.
struct PrintPlan {
    QSizeF paper;
    QRectF printable; // the paper less the four margins
    double scale = 1; // fraction; 1 = 100 %
    int headingWidth = 0;
    int headingHeight = 0;
    std::vector<sheet::Range> areas;
    // Repeated titles: 0 when none.
    int titleRow1 = 0, titleRow2 = 0;
    int titleCol1 = 0, titleCol2 = 0;
    std::vector<PrintedPage> pages;

    int PageCount() const { return int(pages.size()); }
    int ScalePercent() const;
};

// The paper of a Windows paper code in twips, turned for landscape; A4 for an unknown code.
QSizeF PaperSizeTwips(int paperCode, bool landscape);

// Where the sheet's pages fall: the print area (every range of a list on pages of its own), or
// the used cells and the printable objects when there is none; manual row and column breaks;
// repeated titles; the scale, or with "fit to pages" the largest scale up to the set one whose
// pages fit the asked count across and down (0 = any count; manual breaks then do not count).
// Pages go down then across, or across then down when the setup asks for it. Margins that leave
// no room raise BadPageMargins; a print area that names no cells raises InvalidPrintArea.
PrintPlan PlanPrint(const sheet::Workbook& book, int sheet = 0, std::optional<QSizeF> paperTwips = {});

// The printable size in twips (paper less margins) of the sheet's page setup: what the program
// paginates against itself.
QSizeF PrintableSizeTwips(const sheet::Workbook& book, int sheet = 0);

} // namespace ui
