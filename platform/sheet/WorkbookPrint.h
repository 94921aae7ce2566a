#pragma once
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/sheet/CellFormat.h"
#include "platform/sheet/DrawingObject.h"
#include "platform/sheet/SheetTypes.h"
#include "platform/sheet/Worksheet.h"
#include "platform/sheet/formula/Formula.h"
#include "platform/sheet/formula/RecalcManager.h"

// The page setup of the sheets of a workbook: margins and options, print area, print titles and
// page breaks.
namespace sheet {

class Workbook;

class WorkbookPrint {
public:
    explicit WorkbookPrint(Workbook& book);
    WorkbookPrint(const WorkbookPrint&) = delete;
    WorkbookPrint& operator=(const WorkbookPrint&) = delete;

    const PageSetup& Page(int sheet = 0) const;
    // Raises BadPageMargins on negative margins and InvalidPrintArea on an area that is no
    // reference list (";" and "," both separate ranges).
    void SetPageSetup(const PageSetup& page, int sheet = 0);
    void SetPrintArea(const QString& area, int sheet = 0);
    void SetPrintTitles(const QString& titles, int sheet = 0);
    void AddRowPageBreak(int row, int sheet = 0);
    void AddColPageBreak(int col, int sheet = 0);
    void RemoveRowPageBreak(int row, int sheet = 0);
    void RemoveColPageBreak(int col, int sheet = 0);
    void ClearPageBreaks(int sheet = 0);

private:
    friend class Workbook;
    Workbook& wb() { return wb_; }
    const Workbook& wb() const { return wb_; }
    Workbook& wb_;
};

} // namespace sheet
