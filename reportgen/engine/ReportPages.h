#pragma once
#include "reportgen/engine/ReportEngine.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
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
    // The most breaks a re-application keeps; the pages past them are made anew.
    static constexpr int kMostKeptBreaks = 2000;
    // The separators of the report in order with their kinds, but for the one that opens the
    // options area (ReportPages_Edits.cpp).
    void RecordKeptBreaks();
    // "Appliquer": the report rebuilt from fresh figures, on Yes with its breaks and folds kept
    // and replayed, on No with both dropped; Cancel changes nothing.
    void ReapplyCurrentValues();
    // A manual page break before the current row of the report, with the page header under it
    // and the rest paginated anew; a beep and nothing changed where the rows around refuse it.
    void InsertManualPageBreak();
    // Why a manual break may not go before row c: 0 when it may, else the step that refuses it
    // (inside the first-page header, on or next to a separator, inside a page header or within
    // three rows after one).
    int32_t ManualBreakRefusedAt(int32_t c) const;
    // Where the free area and the options area open, as the walks down column 1 find them: the
    // last "START FREE AREA HERE" row before the first options title (kNoAreaRow when none) and
    // that title's row (0 when none).
    struct AreaMarks {
        int32_t freeRow = kNoAreaRow;
        int32_t titleRow = 0;
    };
    AreaMarks FindAreaMarks() const;
    int32_t ManualBreakRefusedAt(int32_t c, const AreaMarks& marks) const;
    bool IsSeparatorRow(int32_t row) const;
    // Column 1 of the row holds nothing, so it reads "" and no mark stands there: the walks down
    // the marks pass it without reading it.
    bool HoldsNoMark(int32_t row) const;
    // The placeholder of a manual break inserted at a row, which the next pass turns into the
    // manual separator and its header.
    void PlaceManualMark(int32_t row);
    // A manual break's mark asked of the next pass, before the row given (0: none): the pass
    // places it as PlaceManualMark would.
    int32_t PendingMarkRow = 0;
    static constexpr int kManualMarkHeight = 80;
    // The rows between which a dragged break may be dropped (strictly), from the separator above
    // it, the header sizes of the pages and the separator below it.
    struct DragLimits {
        int32_t low = 0;
        int32_t high = 0;
    };
    DragLimits DragLimitsOf(int32_t breakRow) const;
    // The separator row above a row, 0 when none.
    int32_t SeparatorAbove(int32_t row) const;
    // The break of `draggedRow` dropped on row a: a manual break there and the pages made anew;
    // false after the beep of a refused row (nothing changed) or the message of a lost mark.
    bool MovePageBreak(int32_t draggedRow, int32_t a, const DragLimits& limits);
    // The manual break of a row removed, the pass restarted after the separator above it.
    void RemoveManualPageBreak(int32_t breakRow);
    // Rows of the areas a report lacks, and the page height that makes a break due at once.
    static constexpr int32_t kNoAreaRow = 100000;
    static constexpr int64_t kPageAlreadyFull = 100000;
    static constexpr int kManualColumn = 256;
    bool ForceRebuildOnLeave = false;
    // The header sizes from the template's row limits.
    static int TemplateFirstHeaderRows(const sheet::Workbook& templ);
    void ReadHeaderSizes();
    void RemovePageHeadersFrom(int32_t FromRow);
    // The same with the area marks found on the report as it is.
    void RemovePageHeadersFrom(int32_t FromRow, const AreaMarks& marks);
    void RemoveAllPageBreaks();
    void DeleteReportGraphics();
    void ResetReportSheetOptions();
    // The build's entry of the minutes-only report.
    void PaginateMinutesOnly();
    // Rows DownPage looks ahead of the first visible row at the sheet's zoom.
    int32_t DownPageLookAhead() const;
    int32_t PaginationStopRow(int32_t ForForcedRowCur) const;
    void CheckIntegrity(int32_t fromRow, int32_t toRow, bool complete);
    // The template sheet's drawings copied rowOffset rows down; `lands` moves each row as rows
    // opened later would.
    void CopyHeaderGraphics(int templSheet, int rowOffset, int minTop, const std::function<int(int)>& lands = {});
    static QString IntegrityMessage1(int32_t row);
    static QString IntegrityMessage2(int32_t row);
    static QString OverflowMessage();

private:
    // A page break the walk decided and has not laid yet: its separator's row as the report will
    // be, the sheet's row it opens before (the mark row taken out, when there is one) as the
    // sheet is, and what the separator and its header take.
    struct GatheredBreak {
        int32_t row = 0;
        int32_t sheetRow = 0;
        int headerRows = 0;
        int headerSheet = 3;
        bool manual = false;
        bool markDeleted = false;
        bool inFreeArea = false;
    };
    // `firstHeaderRows`: the first-page header's rows, opened at the top with the breaks' rows and
    // copied from the template, when the walk read them from the template as they will be.
    void LayGatheredBreaks(const std::vector<GatheredBreak>& breaks, int32_t fill, int firstHeaderRows = 0);
    // The first-page header's rows opened at the top and copied from the template.
    void LayFirstHeader(int rows);
};
