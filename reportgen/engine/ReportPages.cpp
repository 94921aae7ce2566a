// The report sheet cut into pages: a separator row at each page end, the page header copied
// from the template under it, the first-page header at the top and the options area opening a
// page of its own. The pass stops at the window's last row; the rest is paginated on demand.
#include "reportgen/engine/ReportPages.h"

#include "core/Localize.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "reportgen/Log.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/engine/ReportGenState.h"
#include "reportgen/engine/ReportBuild.h"
#include "reportgen/engine/ReportWindowLink.h"
#include "reportgen/engine/minutes/ReportMinutes.h"

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

const QString kFreeAreaMark = QStringLiteral("START FREE AREA HERE");
const QString kManualTag = QStringLiteral("MANUAL");
constexpr int32_t kComplete = 10000000;
constexpr int kSeparatorHeight = 400;
constexpr int32_t kGreySeparator = 0xC0C0C0;
constexpr int32_t kWhiteSeparator = 0xFFFFFE;

int RowsOfSheet(const sheet::Workbook& templ, int sheetIndex) {
    return templ.LastDataRow(sheetIndex);
}

} // namespace

int ReportPages::TemplateFirstHeaderRows(const sheet::Workbook& templ) {
    // Fewer than seven rows: an empty first-page header, never a negative one.
    return std::max(0, RowsOfSheet(templ, 1) - 6);
}

void ReportPages::ReadHeaderSizes() {
    const sheet::Workbook& templ = *state_.Book[2];
    if (templ.NumSheets() < 4)
        return;
    state_.FirstHeaderRows = TemplateFirstHeaderRows(templ);
    state_.CommonHeaderRows = std::max(1, RowsOfSheet(templ, 3));
    state_.OptionHeaderRows = std::max(1, RowsOfSheet(templ, 4));
}

QString ReportPages::IntegrityMessage1(int32_t row) {
    const QString nl = QStringLiteral("\r\n");
    return T(QStringLiteral("Le contrôleur d'intégrité de l'état a révélé la disparition d'une ligne lors de la "
                            "pagination !")) +
           nl + nl + T(QStringLiteral("Supprimez tous les sauts de pages et/ou réindexez le devis SVP.")) + nl + nl +
           T(QStringLiteral("L'erreur s'est produite en ligne ")) + QString::number(row);
}

QString ReportPages::IntegrityMessage2(int32_t row) {
    const QString nl = QStringLiteral("\r\n");
    return T(QStringLiteral("Le contrôleur d'intégrité de l'état a révélé la disparition d'une ligne lors de la "
                            "pagination de la minute figurant en ligne ")) +
           QString::number(row) + QStringLiteral(" !") + nl + nl +
           T(QStringLiteral("Supprimez tous les sauts de pages et/ou réindexez le devis SVP."));
}

QString ReportPages::OverflowMessage() {
    const QString nl = QStringLiteral("\r\n");
    return T(QStringLiteral("Votre devis comporte trop de lignes pour le générateur d'états (Plus de 65536 lignes). "
                            "Vous ne pouvez éditer les minutes dans cet état.")) +
           nl + nl +
           T(QStringLiteral("utilisez un état de type Crystal Reports si vous souhaitez éditer les minutes."));
}

void ReportPages::CopyHeaderGraphics(int templSheet, int rowOffset, int minTop,
                                     const std::function<int(int)>& lands) {
    sheet::Workbook& report = *state_.Book[1];
    const sheet::Workbook& templ = *state_.Book[2];
    if (state_.DoNotDisplayGraphics)
        return;
    try {
        for (int id = templ.Objects().FirstObjectId(templSheet); id != 0;
             id = templ.Objects().NextObjectId(id, templSheet)) {
            sheet::DrawingObject o = templ.Objects().Object(id, templSheet);
            const int top = std::max(o.row1, minTop);
            o.row2 = std::max(top, o.row2) + rowOffset;
            o.row1 = top + rowOffset;
            if (lands) {
                o.row1 = lands(o.row1);
                o.row2 = lands(o.row2);
            }
            if (o.row1 < 1 || o.row2 > sheet::kMaxRows)
                continue;
            o.id = 0;
            report.Objects().AddObject(o, 1);
        }
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "pagination: a header graphic was not copied:" << e.what();
    }
}

void ReportPages::LayFirstHeader(int rows) {
    sheet::Workbook& report = *state_.Book[1];
    const sheet::Workbook& templ = *state_.Book[2];
    try {
        report.Ranges().InsertCells(1, sheet::Range::Rows(1, rows), sheet::Shift::Down);
        report.Ranges().CopyCells(1, sheet::Range::Rows(1, rows), templ, 1, sheet::Range::Rows(7, 6 + rows));
    } catch (const basic::Error& e) {
        qCWarning(lcReportgen) << "pagination: the first-page header:" << e.what();
    }
}

void ReportPages::LayGatheredBreaks(const std::vector<GatheredBreak>& breaks, int32_t fill, int firstHeaderRows) {
    sheet::Workbook& report = *state_.Book[1];
    const sheet::Workbook& templ = *state_.Book[2];
    // The mark rows out first, then every header's rows opened at once: the same rows as taking
    // out and opening them break after break, with the formulas moved twice in all.
    std::vector<std::pair<int, int>> marks;
    std::vector<std::pair<int, int>> openings;
    if (firstHeaderRows > 0)
        openings.emplace_back(1, firstHeaderRows);
    for (const GatheredBreak& b : breaks) {
        openings.emplace_back(b.sheetRow - int(marks.size()), b.headerRows + 1);
        if (b.markDeleted)
            marks.emplace_back(b.sheetRow, b.sheetRow);
    }
    if (!marks.empty())
        report.Ranges().DeleteRows(1, marks);
    {
        // The headers open rows inside the totals' ranges and bring them texts: a total keeps its
        // result over them when the recalculation runs, unless the walk moves rows otherwise first.
        const auto remembered = report.Calc().RememberRowsOpened();
        report.Ranges().InsertRows(1, openings);
    }
    if (firstHeaderRows > 0)
        report.Ranges().CopyCells(1, sheet::Range::Rows(1, firstHeaderRows), templ, 1,
                                  sheet::Range::Rows(7, 6 + firstHeaderRows));
    const QString manualMark = QStringLiteral(" ") + state_.PageSep;
    for (size_t i = 0; i < breaks.size(); ++i) {
        const GatheredBreak& b = breaks[i];
        const int32_t t = b.row;
        // The separator row.
        report.Layout().SetRowHeight(t, t, kSeparatorHeight, 1);
        report.Layout().SetRowHidden(t, t, false, 1);
        const sheet::Range sep{t, 1, t, std::max<int32_t>(1, state_.LastColumn)};
        report.Ranges().ClearCells(1, sep, sheet::ClearKind::All);
        report.Formats().FormatRange(1, sep, [fill](sheet::CellFormat& f) {
            f.fill.pattern = 1;
            f.fill.foreground = sheet::Color{fill, 0};
        });
        report.SetTextSRC(1, t, 1, b.manual ? manualMark : state_.PageSep);
        if (b.headerRows > 0)
            report.Ranges().CopyCells(1, sheet::Range::Rows(t + 1, t + b.headerRows), templ, b.headerSheet,
                                      sheet::Range::Rows(1, b.headerRows));
        // A bordered table at the page foot gets its frame closed.
        if (t > 1 && report.Formats().BorderSRC(1, t - 1, 1, sheet::kLeft).style != 0) {
            report.Formats().FormatRange(1, sheet::Range{t, 1, t, 256}, [](sheet::CellFormat& f) {
                f.borders[sheet::kTop] = sheet::BorderSide{2, sheet::Color{0, 0}};
                f.borders[sheet::kLeft] = sheet::BorderSide{};
                f.borders[sheet::kRight] = sheet::BorderSide{};
            });
        }
        // A header's drawing reaching a later page's break moves with the rows opened there, as it
        // would have had that break been made after it.
        if (!b.inFreeArea)
            CopyHeaderGraphics(b.headerSheet, t, 1, [&](int row) {
                for (size_t j = i + 1; j < breaks.size(); ++j)
                    if (row >= breaks[j].row)
                        row = std::min(sheet::kMaxRows, row + breaks[j].headerRows + 1);
                return row;
            });
    }
}

void ReportPages::DeleteReportGraphics() {
    sheet::Workbook& report = *state_.Book[1];
    const bool repaint = report.RepaintOn();
    report.SetRepaint(false);
    try {
        report.Objects().ClearObjectSelection(1);
        for (int id = report.Objects().FirstObjectId(1); id != 0; id = report.Objects().NextObjectId(id, 1))
            report.Objects().SelectObject(id, true, 1);
        if (report.Objects().SelectedObjectCount(1) > 0)
            report.Objects().DeleteSelectedObjects(1);
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "pagination: the report's graphics stay:" << e.what();
    }
    report.SetRepaint(repaint);
}

void ReportPages::ResetReportSheetOptions() {
    sheet::Workbook& report = *state_.Book[1];
    const sheet::Workbook& bill = *state_.Book[3];
    if (bill.NumSheets() < 2)
        return;
    try {
        const sheet::PageSetup& from = bill.Print().Page(2);
        sheet::PageSetup to = report.Print().Page(1);
        to.printGridLines = from.printGridLines;
        to.printHeadings = from.printHeadings;
        to.header = from.header;
        to.footer = from.footer;
        to.printTitles = from.printTitles;
        to.headerMargin = from.headerMargin;
        to.footerMargin = from.footerMargin;
        report.Print().SetPageSetup(to, 1);
        report.Display().SetGridLines(bill.Display().View(2).gridLines, 1);
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "pagination: print options of the bill not copied:" << e.what();
    }
}

void ReportPages::PaginateMinutesOnly() {
    engine_.Build().ReadFreePriceViewFlag();
    window_.SetStatusText(T(QStringLiteral("Pagination en cours...")));
    // The hourglass goes on every way out of the build.
    struct Hourglass {
        Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~Hourglass() { QApplication::restoreOverrideCursor(); }
        Hourglass(const Hourglass&) = delete;
        Hourglass& operator=(const Hourglass&) = delete;
    } hourglass;
    PassThroughReportGen::BuildMinutesReport(engine_);
}

void PassThroughReportGen::BuildMinutesReport(ReportEngine& engine) {
    engine.Minutes().BuildMinutesReport();
}

int32_t ReportPages::PaginationStopRow(int32_t ForForcedRowCur) const {
    const sheet::Workbook& report = *state_.Book[1];
    if (ForForcedRowCur != 0)
        return ForForcedRowCur;
    int32_t row = window_.ReportRowNearBottom();
    if (row <= 0)
        row = std::max<int32_t>(0, window_.ReportTopRow().value_or(1)) + window_.VisibleReportRows();
    return std::clamp<int32_t>(row, 10, std::max(10, report.MaxRow(1)));
}

void ReportPages::PositionPageBreaks(bool StartFilling, int32_t ForForcedRowCur, bool IgnoreRowCurSpec,
                                   bool PaginateWithTheArray, int32_t upToRow) {
    if (upToRow > 0)
        ForForcedRowCur = upToRow;
    // A walk to the end reads the whole report: the bill's rows not laid yet come first.
    if (ForForcedRowCur >= 65535)
        engine_.Build().LayWholeBill();
    sheet::Workbook& report = *state_.Book[1];
    sheet::Workbook& templ = *state_.Book[2];
    // A manual break asked where the walk starts: its mark row would be opened only for the walk
    // to take it out again at once, so the walk reads it where it would be. Anywhere else the mark
    // row is opened as asked.
    const int32_t markRow = std::exchange(PendingMarkRow, 0);
    bool markAhead = markRow != 0 && markRow == state_.LastLineMade && !StartFilling && !PaginateWithTheArray &&
                     !state_.PaginationBlocked && state_.TemplateReady && LastHeaderRow < markRow &&
                     markRow < report.LastUsedRow(1) && markRow <= PaginationStopRow(ForForcedRowCur);
    if (markRow != 0 && !markAhead)
        PlaceManualMark(markRow);
    // A blocked report is what the build and the walk made of it: the bill's rows come whole.
    if (state_.PaginationBlocked) {
        engine_.Build().LayWholeBill();
        return;
    }
    const bool detail = state_.WithMinutesDetail || state_.MarketBordereau;
    const bool panelShown = window_.StatusPanelShown();
    const bool sheetShown = window_.ReportShown();
    const bool muted = state_.SheetEventsMuted;
    state_.SheetEventsMuted = true;
    const sheet::SheetView savedView = report.Display().View(1);
    window_.EnableReport(false);
    if (StartFilling)
        state_.SpecialTotals.Clear();
    const auto finish = [&] {
        report.SetRepaint(true);
        window_.EnableReport(true);
        window_.ShowReport(sheetShown || state_.ReportSheetShown);
        window_.ShowStatusPanel(panelShown && !state_.ReportSheetShown);
        state_.PartPagingIsDone = true;
        report.SetActiveCell(savedView.activeRow, savedView.activeCol, 1);
        state_.SheetEventsMuted = muted;
        window_.ArrangeControls();
    };
    if ((state_.LastLineMade == kComplete && !StartFilling) || !state_.TemplateReady) {
        finish();
        return;
    }
    report.SetRepaint(false);
    // The first-page header's rows when they are laid with the first breaks (see below).
    int firstHeaderLater = 0;
    // The detail laid on the way changes the rows the special columns' formulas read: they are
    // recalculated once when the walk ends, not again after every bill line.
    const auto recalcHeld = report.Calc().DeferRecalc();

    if (StartFilling) {
        OptionsAreaRow = 0;
        PageHeightSoFar = 0;
        state_.LastLineMade = 1;
        window_.ArrangeControls();
        PagedFirstHeaderRows = state_.FirstHeaderRows;
        PagedCommonHeaderRows = state_.CommonHeaderRows;
        PagedOptionHeaderRows = state_.OptionHeaderRows;
        LastHeaderRow = 0;
        const sheet::PageSetup& page = report.Print().Page(1);
        const auto twips = [](double inches) { return basic::CLng(inches * 1440.0); };
        PrintableWidth = state_.TheGlobalPrintWidth - twips(page.leftMargin) - twips(page.rightMargin);
        PrintableHeight = state_.TheGlobalPrintHeight - twips(page.topMargin) - twips(page.bottomMargin);
        if (NoAutoBreaks)
            PrintableHeight = kComplete;

        report.Display().SetTopLeft(1, 1, 1);
        const int lastUsed = std::max(1, report.LastUsedRow(1));
        try {
            report.Print().SetPrintArea(
                QStringLiteral("$A$1:") + sheet::CellReference(lastUsed, state_.LastColumn, true), 1);
        } catch (const basic::Error& e) {
            qCDebug(lcReportgen) << "pagination: print area:" << e.what();
        }
        int64_t width = 0;
        for (int c = 1; c <= state_.LastColumn; ++c)
            if (!report.Layout().ColHidden(c, 1))
                width += report.Layout().ColWidthTwips(c, 1);
        FitScalePercent = width > 0 ? std::min(400.0, double(PrintableWidth) / double(width) * 100.0) : 100.0;
        try {
            sheet::PageSetup scaled = report.Print().Page(1);
            scaled.scale = int(std::clamp<int32_t>(basic::CLng(FitScalePercent), 10, 400));
            scaled.fitToPage = false;
            report.Print().SetPageSetup(scaled, 1);
        } catch (const basic::Error& e) {
            qCDebug(lcReportgen) << "pagination: print scale:" << e.what();
        }

        // The first-page header. A walk to a given row lays it with the first breaks: opened on
        // its own, it would move every row below once more, and the formulas of every row would
        // be brought up to date once more. The walk reads its rows from the template meanwhile.
        // Its drawings are placed where its rows are, and the window's last row shown is read
        // with its rows in place: with either, it is laid now.
        if (state_.FirstHeaderRows > 0) {
            report.SetMaxRow(std::min(sheet::kMaxRows, lastUsed + state_.FirstHeaderRows), 1);
            const bool drawings = !state_.DoNotDisplayGraphics && templ.Objects().FirstObjectId(1) != 0;
            if (ForForcedRowCur != 0 && !drawings && lastUsed + state_.FirstHeaderRows <= sheet::kMaxRows)
                firstHeaderLater = state_.FirstHeaderRows;
            else
                LayFirstHeader(state_.FirstHeaderRows);
        }
        DeleteReportGraphics();
        CopyHeaderGraphics(1, -6, 6);
    }

    int32_t freeAreaRow = 0;
    if (!StartFilling) {
        OptionsAreaRow = 0;
        OptionsTitleRow = 0;
        for (int32_t r = std::min<int32_t>(state_.LastLineMade + (markAhead ? 0 : 1), sheet::kMaxRows); r >= 1;
             --r) {
            if (HoldsNoMark(r))
                continue;
            const QString mark = report.TextSRC(1, r, 1);
            if (mark == kFreeAreaMark) {
                freeAreaRow = r;
            } else if (mark == state_.OptionsHeaderTitle) {
                freeAreaRow = 0;
                OptionsAreaRow = OptionsTitleRow = r;
                break;
            }
        }
    }
    int headerSheet = OptionsAreaRow != 0 ? 4 : 3;
    const int32_t stopRow = PaginationStopRow(ForForcedRowCur);
    const int32_t checkFrom = std::max<int32_t>(1, state_.LastLineMade - 1);
    const int32_t fill = (ForForcedRowCur != 0 && !IgnoreRowCurSpec) ? kWhiteSeparator : kGreySeparator;
    const QString manualMark = QStringLiteral(" ") + state_.PageSep;
    bool complete = false;

    // The breaks are gathered and their rows opened together when the walk ends or must see the
    // sheet as it is (a detail to lay, a row to hide inside a header): opened one by one, each
    // moved every formula below it. The walk reads the report as it will be: a row of a gathered
    // header reads the template's row it will copy, a row past it the sheet's row `net` higher.
    std::vector<GatheredBreak> gathered;
    int32_t net = firstHeaderLater;
    // A row of the first-page header not laid yet: its row in the template's first sheet, else 0.
    const auto firstHeaderRow = [&](int32_t t) { return t <= firstHeaderLater ? t + 6 : 0; };
    const auto headerOf = [&](int32_t t) -> const GatheredBreak* {
        if (gathered.empty())
            return nullptr;
        const GatheredBreak& g = gathered.back();
        return t > g.row && t <= g.row + g.headerRows ? &g : nullptr;
    };
    const auto text = [&](int32_t t, int col) {
        if (const int h = firstHeaderRow(t))
            return templ.TextSRC(1, h, col);
        const GatheredBreak* g = headerOf(t);
        return g ? templ.TextSRC(g->headerSheet, t - g->row, col) : report.TextSRC(1, t - net, col);
    };
    const auto hidden = [&](int32_t t) {
        if (const int h = firstHeaderRow(t))
            return templ.Layout().RowHidden(h, 1);
        const GatheredBreak* g = headerOf(t);
        return g ? templ.Layout().RowHidden(t - g->row, g->headerSheet) : report.Layout().RowHidden(t - net, 1);
    };
    const auto height = [&](int32_t t) {
        if (const int h = firstHeaderRow(t))
            return templ.Layout().RowHeight(h, 1);
        const GatheredBreak* g = headerOf(t);
        return g ? templ.Layout().RowHeight(t - g->row, g->headerSheet) : report.Layout().RowHeight(t - net, 1);
    };
    // The report's last used row, asked at every row: read again only once the walk has written
    // into the sheet, since each reading walks back over the rows at the sheet's end.
    int32_t lastUsedRow = -1;
    const auto lastUsed = [&] {
        if (lastUsedRow < 0)
            lastUsedRow = report.LastUsedRow(1);
        return lastUsedRow;
    };
    const auto written = [&] { lastUsedRow = -1; };
    const auto lay = [&] {
        const int header = std::exchange(firstHeaderLater, 0);
        if (gathered.empty()) {
            if (header > 0) {
                net = 0;
                written();
                LayFirstHeader(header);
            }
            return;
        }
        std::vector<GatheredBreak> breaks = std::move(gathered);
        gathered.clear();
        net = 0;
        written();
        LayGatheredBreaks(breaks, fill, header);
    };

    try {
        for (int32_t t = std::max<int32_t>(1, state_.LastLineMade);; ++t) {
            if (t >= lastUsed() + net) {
                lay();
                report.SetMaxRow(std::max(1, report.LastUsedRow(1)), 1);
                state_.LastLineMade = kComplete;
                complete = true;
                break;
            }
            if (t > stopRow) {
                lay();
                state_.LastLineMade = t;
                break;
            }
            // The bill's rows not laid yet, laid as the walk reaches them.
            if (engine_.Build().BillRowsPending() && t - net >= engine_.Build().PendingBillRow()) {
                lay();
                written();
                engine_.Build().LayMoreBillRows();
            }
            // The mark row read where it would be: a manual break, nothing else on it.
            const bool markHere = std::exchange(markAhead, false);
            // Build-up details laid as the walk reaches their bill line.
            if (detail && !markHere) {
                const QString mark = text(t, 110);
                if (mark.size() == 16 || mark.trimmed() == QLatin1String("WAS")) {
                    lay();
                    written();
                    // The task's detail ends where the next marked row of the bill begins.
                    engine_.Build().LayBillPastRow(t);
                    engine_.Build().ExpandMinuteDetails(t, t, 0);
                }
            }
            QString col1 = markHere ? manualMark : text(t, 1);
            if (col1 == kFreeAreaMark) {
                if (headerOf(t) || firstHeaderRow(t))
                    lay();
                freeAreaRow = t;
                report.Layout().SetRowHidden(t - net, t - net, true, 1);
            } else if (col1 == state_.OptionsHeaderTitle) {
                freeAreaRow = 0;
                OptionsTitleRow = t;
            }
            if (markHere)
                PageHeightSoFar += basic::CLng(kManualMarkHeight * FitScalePercent / 100.0);
            else if (!hidden(t))
                PageHeightSoFar += basic::CLng(height(t) * FitScalePercent / 100.0);

            bool forced = false;
            bool forcedManual = false;
            if (PaginateWithTheArray) {
                if (KeptBreakIndex >= int(KeptBreakRows.size()) || KeptBreakRows[size_t(KeptBreakIndex)] < 1) {
                    PaginateWithTheArray = false;
                    PrintableHeight = SavedPrintableHeight;
                } else if (t == KeptBreakRows[size_t(KeptBreakIndex)]) {
                    forcedManual =
                        KeptBreakIndex < int(KeptBreakManual.size()) && KeptBreakManual[size_t(KeptBreakIndex)];
                    ++KeptBreakIndex;
                    forced = true;
                    if (t <= LastHeaderRow) {
                        // Inside the header just made no break is due: the mark row stays.
                        lay();
                        written();
                        report.Ranges().InsertCells(1, sheet::Range::Rows(t, t), sheet::Shift::Down);
                        report.SetTextSRC(1, t, 1, forcedManual ? manualMark : state_.PageSep);
                        continue;
                    }
                }
            }
            const bool shownTitle = !forced && col1 == state_.OptionsHeaderTitle && !hidden(t);
            if (t <= LastHeaderRow)
                continue;
            if (PageHeightSoFar < PrintableHeight && col1 != manualMark && !forced && !shownTitle)
                continue;
            // A break inside the first-page header: its rows are laid first, as they would be.
            if (firstHeaderRow(t))
                lay();

            // A break before row t. A kept break is made at its row (the mark row it would open there
            // is taken out again at once); a mark row already there is taken out and keeps its kind.
            bool manual = false;
            bool markDeleted = false;
            if (forced) {
                manual = forcedManual;
            } else if (markHere) {
                manual = true;
                col1 = text(t, 1);
            } else if (col1 == manualMark) {
                manual = text(t, kManualColumn) == kManualTag || PageHeightSoFar < PrintableHeight;
                markDeleted = true;
                col1 = report.TextSRC(1, t - net + 1, 1);
            }
            // The sheet's row that comes to lie under the page's header.
            const int32_t below = t - net + (markDeleted ? 1 : 0);
            if (col1 == state_.OptionsHeaderTitle) {
                report.Layout().SetRowHidden(below, below, true, 1);
                report.Layout().SetRowHeight(below, below, 0, 1);
                freeAreaRow = 0;
                OptionsAreaRow = OptionsTitleRow = t;
                headerSheet = 4;
            } else if (col1 == kFreeAreaMark) {
                freeAreaRow = t;
            }
            report.SetMaxRow(report.MaxRow(1) >= 65500 ? sheet::kMaxRows : report.MaxRow(1) + 1, 1);
            const bool inFreeArea = freeAreaRow != 0 && OptionsAreaRow == 0;
            const int headerRows =
                inFreeArea ? 0 : OptionsAreaRow != 0 ? state_.OptionHeaderRows : state_.CommonHeaderRows;
            if (lastUsed() + net - (markDeleted ? 1 : 0) + headerRows + 1 > sheet::kMaxRows) {
                lay();
                if (markDeleted)
                    report.Ranges().DeleteCells(1, sheet::Range::Rows(t, t), sheet::Shift::Up);
                // The detail that could not be laid has told the user already.
                if (!state_.WeReGettingAnOldOne && !state_.PaginationBlocked)
                    ui::MsgBox(OverflowMessage(), ui::vbCritical, QString());
                state_.PaginationBlocked = true;
                report.SetMaxRow(std::max(1, report.LastUsedRow(1)), 1);
                state_.LastLineMade = kComplete;
                complete = true;
                break;
            }
            gathered.push_back({t, t - net, headerRows, headerSheet, manual, markDeleted, inFreeArea});
            net += headerRows + 1 - (markDeleted ? 1 : 0);
            LastHeaderRow = t + headerRows + 1;
            PageHeightSoFar = 0;
        }
    } catch (...) {
        // What the walk decided before the fault is laid, as it would have been one by one.
        try {
            lay();
        } catch (const basic::Error& e) {
            qCWarning(lcReportgen) << "pagination: the gathered breaks:" << e.what();
        }
        throw;
    }

    if (state_.PaginationBlocked)
        engine_.Build().LayWholeBill();
    report.SetActiveCell(savedView.activeRow, savedView.activeCol, 1);
    report.SetRepaint(true);
    report.SetMaxRow(report.LastUsedRow(1) > 0 ? report.LastUsedRow(1) : sheet::kMaxRows, 1);
    if (!state_.WeReGettingAnOldOne)
        CheckIntegrity(complete ? 1 : checkFrom, complete ? report.LastUsedRow(1) : state_.LastLineMade - 1, complete);
    finish();
}

void ReportPages::CheckIntegrity(int32_t fromRow, int32_t toRow, bool complete) {
    const sheet::Workbook& report = *state_.Book[1];
    const auto number = [&](int32_t r, int col) { return report.TryNumberSRC(1, r, col).value_or(0.0); };
    if (!complete) {
        int32_t r = fromRow;
        while (r > 1 && number(r, 111) == 0)
            --r;
        fromRow = number(r, 111) != 0 ? r : 1;
    }
    toRow = std::clamp<int32_t>(toRow, 3, sheet::kMaxRows);
    // The order numbers of the rows checked, read once for both walks.
    std::vector<double> orders(size_t(std::max(0, toRow - fromRow + 1)));
    for (int32_t r = fromRow; r <= toRow; ++r)
        orders[size_t(r - fromRow)] = number(r, 111);
    const auto order = [&](int32_t r) {
        return r >= fromRow && r <= toRow ? orders[size_t(r - fromRow)] : number(r, 111);
    };
    double previous = 0;
    for (int32_t r = fromRow; r <= toRow; ++r) {
        const double n = order(r);
        if (n == 0)
            continue;
        if (n < previous) {
            ui::MsgBox(IntegrityMessage1(r), ui::vbCritical, QString());
            state_.IntegrityCheckFailed = true;
            return;
        }
        previous = n;
    }
    if (!(state_.WithMinutesDetail || state_.MarketBordereau))
        return;
    const int32_t lastUsed = report.LastUsedRow(1);
    for (int32_t t = fromRow; t <= toRow; ++t) {
        const double s = order(t);
        if (s == 0)
            continue;
        const double e = number(t, 110);
        if (s == 0 || e <= 0)
            continue;
        bool whole = false;
        int k = 0;
        for (int32_t r = t + 1; r <= lastUsed; ++r) {
            const double n = order(r);
            if (n == 0)
                continue;
            ++k;
            if (n != s + k)
                break;
            if (n >= e) {
                whole = true;
                break;
            }
        }
        if (whole)
            continue;
        bool tolerated = false;
        if (state_.KeepFoldState) {
            const auto isTotal = [&](int32_t r) {
                return (report.TextSRC(1, r, 2) + QStringLiteral("              "))
                    .toUpper()
                    .startsWith(QStringLiteral("MONTANT TOTAL "));
            };
            for (int32_t d = 1; d <= 3 && !tolerated; ++d)
                tolerated = (t - d >= 3 && isTotal(t - d)) || (t + d <= lastUsed && isTotal(t + d));
        }
        if (!tolerated) {
            ui::MsgBox(IntegrityMessage2(t), ui::vbCritical, QString());
            state_.IntegrityCheckFailed = true;
            return;
        }
    }
}

int32_t ReportPages::DownPageLookAhead() const {
    const double zoom = std::clamp(state_.Book[1]->Display().View(1).zoom / 100.0, 0.1, 4.0);
    return basic::CLng(150.0 / zoom);
}

void ReportPages::DownPage() {
    if (state_.TheReportGenIsLoaded && state_.ShouldRepaginate && state_.ShowOnlyTheMinutes) {
        RemoveAllPageBreaks();
        state_.ShouldRepaginate = false;
        return;
    }
    const int32_t ahead = DownPageLookAhead();
    const int32_t first =
        std::max(1, window_.ReportTopRow().value_or(state_.Book[1]->Display().View(1).topRow));
    if (state_.LastLineMade >= first + ahead || !state_.TemplateReady)
        return;
    PositionPageBreaks(false, first + ahead + 10, true, false);
}

void ReportPages::RemovePageHeadersFrom(int32_t FromRow) {
    if (!state_.TemplateReady)
        return;
    RemovePageHeadersFrom(FromRow, FindAreaMarks());
}

void ReportPages::RemovePageHeadersFrom(int32_t FromRow, const AreaMarks& marks) {
    if (!state_.TemplateReady)
        return;
    // The headers go down to the report's end. Laying the bill's rows moves no row: the marks
    // found before stand.
    engine_.Build().LayWholeBill();
    sheet::Workbook& report = *state_.Book[1];
    report.SetRepaint(false);
    const sheet::SheetView savedView = report.Display().View(1);
    int32_t freeAreaRow = marks.freeRow;
    OptionsTitleRow = marks.titleRow;
    const int32_t titleBefore = marks.titleRow;
    const QString manualMark = QStringLiteral(" ") + state_.PageSep;
    const bool hasTitle = OptionsTitleRow != 0;
    bool titleShown = false;
    // The headers' rows are gathered and deleted together at the end: one by one, each deletion
    // moved every formula below it. The walk reads the report as it will be once the gathered
    // rows are gone: its row i is row i + gone of the sheet, every gathered row lying above it.
    std::vector<std::pair<int, int>> doomedRows;
    int32_t gone = 0;
    auto drop = [&](int32_t from, int count) {
        doomedRows.emplace_back(from + gone, from + gone + count - 1);
        gone += count;
    };
    for (int32_t i = FromRow == 0 ? 1 : FromRow; i <= report.MaxRow(1) && i <= report.LastUsedRow(1) - gone;
         ++i) {
        if (HoldsNoMark(i + gone))
            continue;
        const QString mark = report.TextSRC(1, i + gone, 1);
        if (mark == state_.OptionsHeaderTitle) {
            report.Layout().SetRowHeight(i + gone, i + gone, 0, 1);
            report.Layout().SetRowHidden(i + gone, i + gone, false, 1);
            titleShown = true;
            continue;
        }
        if (mark != state_.PageSep && mark != manualMark)
            continue;
        const bool beforeOptions = !hasTitle || i < OptionsTitleRow - PagedOptionHeaderRows - 1;
        int headerRows = 0;
        bool common = false;
        if (beforeOptions && freeAreaRow < i) {
            drop(i, 1);
            --OptionsTitleRow;
            continue;
        }
        if (beforeOptions) {
            headerRows = PagedCommonHeaderRows;
            common = true;
        } else {
            headerRows = PagedOptionHeaderRows;
        }
        if (FromRow != 0) {
            // Drawings keep their rows when rows are deleted: they are compared as they were.
            std::vector<int> doomed;
            for (int id = report.Objects().FirstObjectId(1); id != 0;
                 id = report.Objects().NextObjectId(id, 1)) {
                const sheet::DrawingObject& o = report.Objects().Object(id, 1);
                if (o.row1 > i - 2 && o.row2 <= i + headerRows + 2)
                    doomed.push_back(id);
            }
            for (int id : doomed)
                report.Objects().DeleteObject(id, 1);
        }
        const bool automatic = mark == state_.PageSep;
        const int deleted = automatic ? headerRows + 1 : headerRows;
        if (deleted > 0)
            drop(automatic ? i : i + 1, deleted);
        if (common) {
            OptionsTitleRow -= deleted;
            freeAreaRow -= deleted;
        }
    }
    // Where the first options title lands: its row less the gathered rows above it, unless it
    // went with them (then the walk down finds the next one).
    int32_t titleNow = titleBefore;
    for (const auto& [first, last] : doomedRows) {
        if (titleNow == 0 || first > titleBefore)
            break;
        titleNow = titleBefore <= last ? 0 : titleNow - (last - first + 1);
    }
    report.Ranges().DeleteRows(1, std::move(doomedRows));
    OptionsTitleRow = std::max<int32_t>(0, OptionsTitleRow);
    if (FromRow == 0 && PagedFirstHeaderRows > 0) {
        report.Ranges().DeleteCells(1, sheet::Range::Rows(1, PagedFirstHeaderRows), sheet::Shift::Up);
        titleNow = titleNow > PagedFirstHeaderRows ? titleNow - PagedFirstHeaderRows : 0;
    }
    Q_UNUSED(titleShown);
    if (titleNow == 0 || report.TextSRC(1, titleNow, 1) != state_.OptionsHeaderTitle)
        titleNow = 0;
    // Rows deleted bring no title: without one before, there is none to find.
    for (int32_t r = titleNow == 0 ? 1 : titleNow; titleBefore != 0 && r <= report.LastUsedRow(1); ++r)
        if (!HoldsNoMark(r) && report.TextSRC(1, r, 1) == state_.OptionsHeaderTitle) {
            report.Layout().SetRowHeight(r, r, 10, 1);
            report.Layout().SetRowHidden(r, r, false, 1);
            break;
        }
    report.SetRepaint(true);
    report.SetActiveCell(savedView.activeRow, savedView.activeCol, 1);
}

void ReportPages::RemoveAllPageBreaks() {
    if (state_.WheelHooked) {
        window_.HookWheel(false);
        state_.WheelHooked = false;
    }
    ForceRebuildOnLeave = false;
    window_.LockMainBar();
    DeleteReportGraphics();
    state_.KeepMasked = true;
    state_.ReportSheetShown = false;
    window_.ArrangeControls();
    engine_.Build().Timer1_Timer();
    state_.KeepMasked = false;
    window_.UnlockMainBar();
}
