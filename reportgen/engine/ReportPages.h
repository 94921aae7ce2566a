#pragma once
#include "reportgen/engine/ReportEngine.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace sheet {
class Workbook;
}

// The pages of the report sheet: the pagination walk that cuts the report into pages (a separator
// at each page end, the page header copied from the template under it, the first-page header and
// the options area), the page breaks kept and replayed, the removal of page headers and breaks,
// the integrity check of a pass and the paging on demand as the report scrolls (DownPage).
class ReportPages : public ReportArea {
public:
    using ReportArea::ReportArea;

    // Walks the report from the top (StartFilling) or from the last row made, down to `upToRow`
    // (0: the rows of the first screen), expanding bill rows on its way.
    void PositionPageBreaks(bool StartFilling, int32_t ForForcedRowCur = 0, bool IgnoreRowCurSpec = false,
                            bool PaginateWithTheArray = false, int32_t upToRow = 0);
    // Paginates on until the rows visible on screen, plus ten, are done.
    void DownPage();

    // The page less its margins, in twips.
    int32_t PrintableWidth = 0;
    int32_t PrintableHeight = 0;
    double FitScalePercent = 100;
    int64_t PageHeightSoFar = 0;
    int32_t LastHeaderRow = 0;
    int32_t OptionsAreaRow = 0;
    int32_t OptionsTitleRow = 0;
    int PagedFirstHeaderRows = 0;
    int PagedCommonHeaderRows = 0;
    int PagedOptionHeaderRows = 0;
    // Kept page breaks replayed by the next pass (set by the page-break edits).
    bool NoAutoBreaks = false;
    int32_t SavedPrintableHeight = 0;
    std::vector<int32_t> KeptBreakRows;
    std::vector<bool> KeptBreakManual;
    int KeptBreakIndex = 0;
    bool ForceRebuildOnLeave = false;
    // The header sizes from the template's row limits.
    static int TemplateFirstHeaderRows(const sheet::Workbook& templ);
    void ReadHeaderSizes();
    void RemovePageHeadersFrom(int32_t FromRow);
    void RemoveAllPageBreaks();
    void DeleteReportGraphics();
    void ResetReportSheetOptions();
    // The build's entry of the minutes-only report.
    void PaginateMinutesOnly();
    // Rows DownPage looks ahead of the first visible row at the sheet's zoom.
    int32_t DownPageLookAhead() const;
    int32_t PaginationStopRow(int32_t ForForcedRowCur) const;
    void CheckIntegrity(int32_t fromRow, int32_t toRow, bool complete);
    void CopyHeaderGraphics(int templSheet, int rowOffset, int minTop);
    static QString IntegrityMessage1(int32_t row);
    static QString IntegrityMessage2(int32_t row);
    static QString OverflowMessage();
};
