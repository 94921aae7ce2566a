// The switch between the report and a header page of its template: the tools each view allows,
// the template page laid out as the report is, and the widths taken back into the report when
// the page is left, with the rebuild that a changed page needs.
#include "reportgen/window/headers/ReportHeaders.h"

#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "reportgen/Log.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ReportGen.h"

#include <QLabel>
#include <QScopedValueRollback>
#include <QScrollBar>

namespace {

// The report's tools that a header page has no use for: while it is open the user edits the
// template and nothing else.
const QStringList& ToolsClosedOnOpening() {
    static const QStringList ids = QStringLiteral(
        "ID_Fermer ID_Export ID_SendMail ID_Word ID_Macro ID_Supprimertouslessauts ID_MatchTree ID_Conformer "
        "ID_ShowHideBord ID_Showgrouped ID_NSZero ID_Reinit ID_InsertPageBreak ID_CalcPV ID_Imprimer ID_PrintPreview "
        "ID_Photo ID_ApplyCurrentValues ID_Album ID_Letters ID_LoadProfil ID_DisplayRef ID_Percent ID_MaskDetail "
        "ID_NoGroup ID_RecordProfil ID_ConfPrinter ID_Type ID_PVPR ID_Formatnombre ID_FormatMinutes")
                                        .split(u' ');
    return ids;
}

// The widest template a report can be printed from: narrower, its columns could not hold the
// designations.
constexpr int kLeastTotalWidth = 10000;
constexpr int kHeaderColumns = 50;

// A failure of the control while the page is laid out leaves the page as it is; the switch goes on.
template <typename F> void Tolerated(const char* what, F&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        qCDebug(lcReportgen) << "headers:" << what << "failed:" << e.what();
    }
}

} // namespace

BookRepaintOff::BookRepaintOff(sheet::Workbook& book) : book_(book), before_(book.RepaintOn()) {
    book_.SetRepaint(false);
}

BookRepaintOff::~BookRepaintOff() {
    book_.SetRepaint(before_);
}

int ReportHeaders::SheetOfPage(int page) {
    switch (page) {
    case 1:
        return 1;
    case 0:
        return 3;
    case 3:
        return 4;
    default:
        return 0;
    }
}

void ReportHeaders::LeaveOpenPage() {
    if (!TemplateViewShown)
        return;
    const int sheet = w_.Book[2]->Sheet();
    const int page = sheet == 1 ? 1 : sheet == 3 ? 0 : 3;
    {
        QScopedValueRollback<bool> muted(w_.ToolEventsMuted, true);
        for (const char* id : {"ID_FirstPage", "ID_CommonPage", "ID_OptionPage"})
            w_.SSActiveToolBars1->SetState(QString::fromUtf8(id), 0);
    }
    ToggleHeaderEditing(true, page);
}

void ReportHeaders::ApplyToolList(const QStringList& ids, bool enabled) {
    for (const QString& id : ids)
        w_.SSActiveToolBars1->SetEnabled(id, enabled);
}

void ReportHeaders::SetToolVisible(const char* id, bool on) {
    w_.SSActiveToolBars1->SetVisible(QString::fromUtf8(id), on);
}

void ReportHeaders::ToggleHeaderEditing(bool leave, int page) {
    if (!w_.SSActiveToolBars1 || !w_.ReportView)
        return;
    // The tool states of a switch are set as one list: no click lands half-way, and the toolbar
    // redraws once, whatever fails meanwhile.
    ui::RepaintSuspension quiet(*w_.SSActiveToolBars1);
    if (leave)
        LeavePage(page);
    else
        OpenPage(page);
    w_.SSActiveToolBars1->SetEnabled(QStringLiteral("ID_ZoomAvant"), true);
    w_.SSActiveToolBars1->SetEnabled(QStringLiteral("ID_ZoomArrière"), true);
    w_.SSActiveToolBars1->SetEnabled(QStringLiteral("ID_DisplayColumn"), true);
}

void ReportHeaders::OpenPage(int page) {
    QScopedValueRollback<bool> muted(w_.ToolEventsMuted, true);
    ui::ToolBarsControl& bars = *w_.SSActiveToolBars1;
    sheet::Workbook& templ = *w_.Book[2];
    const sheet::Workbook& report = *w_.Book[1];
    w_.ReportView->hide();
    w_.SSPanel1->show();
    w_.SSPanel1->setFocus();
    w_.VScroll1->hide();
    w_.ReportSheetShown = false;
    ui::DoEventsExceptUserInput();
    ui::DoEventsExceptUserInput();

    bars.ToolbarSetVisible(QStringLiteral("Exporter"), true);
    bars.ToolbarSetVisible(QStringLiteral("Edition"), true);
    ApplyToolList(ToolsClosedOnOpening(), false);
    bars.SetEnabled(QStringLiteral("ID_Help"), true);
    if (w_.ID_PVPR)
        w_.ID_PVPR->setCurrentIndex(2);
    const int sheet = SheetOfPage(page);
    if (sheet != 0) {
        // A template that came without its last pages gets them empty: the page opens on a sheet of
        // its own instead of failing half-way through the switch.
        if (const int had = templ.NumSheets(); sheet > had) {
            templ.SetNumSheets(sheet);
            for (int s = had + 1; s <= sheet; ++s)
                templ.SetMaxRow(1, s);
        }
        templ.SetSheet(sheet);
        for (const char* id : {"ID_FirstPage", "ID_CommonPage", "ID_OptionPage", "ID_LastPage"})
            bars.SetEnabled(QString::fromUtf8(id), false);
        // The page's own tool stays: releasing it leaves the page.
        bars.SetEnabled(page == 1 ? QStringLiteral("ID_FirstPage")
                        : page == 0 ? QStringLiteral("ID_CommonPage")
                                    : QStringLiteral("ID_OptionPage"),
                        true);
    }
    const int active = templ.Sheet();
    Book2->Display().SetRowHeadingsShown(true);
    Book2->Display().SetColHeadingsShown(true);
    templ.SetMaxCol(kHeaderColumns, active);
    templ.SetActiveCell(1, 1, active);
    templ.Display().SetTopLeft(1, 1, active);
    templ.Display().SetZoom(report.Display().View(1).zoom, active);
    templ.Display().SetGridLines(false, active);
    templ.Layout().CopyColumnsFrom(report, 1, 1, kHeaderColumns, active);

    w_.HeaderEditingShown = true;
    TemplateViewShown = !w_.KeepMasked;
    if (active == 1 && templ.MaxRow(1) > 4)
        templ.Selections().SetSelection(5, 1, 5, 1, 1);
    // The zone rules of the handlers guard the template's definition rows in place of the
    // locked cells.
    templ.Protection().SetProtected(false, active);
    templ.Protection().SetAllowInCellEditing(true);
    templ.Protection().SetAllowResize(true);
    templ.Protection().SetAllowDragFill(true);
    for (const char* id : {"ID_SpecialData", "ID_FormatSpecial", "ID_AddTotal"})
        bars.SetEnabled(QString::fromUtf8(id), false);
    w_.ArrangeControls();
    const bool costsOnly = templ.NumberSRC(2, 25, 1) != 0;
    bars.SetState(costsOnly ? QStringLiteral("ID_PRValid") : QStringLiteral("ID_PVValid"), 1);

    const bool minutes = w_.ShowOnlyTheMinutes;
    const auto takeReportColumns = [&] {
        templ.Layout().CopyColumnsFrom(report, 1, 1, sheet::kMaxCols, active);
        templ.Layout().SetColHidden(1, 3, true, active);
        templ.SetMaxCol(report.MaxCol(1), active);
    };
    if (active == 1) {
        Tolerated("laying out the special columns", [&] {
            const BookRepaintOff still(templ);
            for (int row : {2, 3, 5}) {
                templ.Selections().SetSelection(row, 10, row, kHeaderColumns, 1);
                templ.Formats().SetAlignment(3, 1, 2, -1);
            }
            templ.Selections().SetSelection(7, 1, 7, 1, 1);
        });
        bars.SetEnabled(QStringLiteral("ID_KillColumn"), true);
        bars.SetEnabled(QStringLiteral("ID_AddColumn"), true);
        const int last = std::max(1, templ.MaxRow(1));
        if (minutes) {
            templ.Layout().SetRowHidden(1, 6, true, 1);
            if (last >= 7)
                templ.Layout().SetRowHidden(7, last, false, 1);
            for (const char* id : {"ID_SeeAllCols", "ID_KillColumn", "ID_AddColumn"})
                SetToolVisible(id, false);
            takeReportColumns();
        } else {
            templ.Layout().SetRowHidden(1, last, false, 1);
            for (const char* id : {"ID_KillColumn", "ID_AddColumn", "ID_SeeAllCols"}) {
                bars.SetEnabled(QString::fromUtf8(id), true);
                SetToolVisible(id, true);
            }
        }
    } else if (active == 3 || active == 4) {
        bars.SetEnabled(QStringLiteral("ID_KillColumn"), false);
        bars.SetEnabled(QStringLiteral("ID_AddColumn"), false);
        bars.SetEnabled(QStringLiteral("ID_SeeAllCols"), true);
        for (const char* id : {"ID_SeeAllCols", "ID_KillColumn", "ID_AddColumn"})
            SetToolVisible(id, !minutes);
        if (minutes)
            takeReportColumns();
    }
    if (!w_.KeepMasked) {
        w_.SSPanel1->hide();
        TemplateViewShown = true;
        w_.ArrangeControls();
    }
    Tolerated("giving the template the focus", [&] {
        if (Book2->isVisible())
            Book2->setFocus();
    });
    RefreshFormatButtons();
    HeaderBookChanged = false;
}

void ReportHeaders::LeavePage(int page) {
    ui::ToolBarsControl& bars = *w_.SSActiveToolBars1;
    sheet::Workbook& templ = *w_.Book[2];
    sheet::Workbook& report = *w_.Book[1];
    // A rebuild that keeps the books hidden keeps them so, and a build running shows the report
    // itself at its end.
    const bool keptMasked = w_.KeepMasked;
    const bool masked = keptMasked || w_.BuildInProgress;
    TemplateViewShown = false;
    Book2->hide();
    w_.SSPanel1->show();
    w_.SSPanel1->setFocus();
    w_.VScroll1->hide();
    ui::DoEventsExceptUserInput();

    // The height of the page just edited, measured as the pagination measures it.
    if (const int sheet = SheetOfPage(page); sheet != 0 && sheet <= templ.NumSheets()) {
        templ.SetSheet(sheet);
        w_.Pages().ReadHeaderSizes();
    }
    try {
        bars.ToolbarSetVisible(QStringLiteral("Exporter"), true);
        bars.ToolbarSetVisible(QStringLiteral("Edition"), false);
        w_.UnlockMainBar();
        bars.SetEnabled(QStringLiteral("ID_FormatMinutes"), true);

        if (w_.HeaderEditingShown) {
            const int active = templ.Sheet();
            const int lastCol = w_.ShowOnlyTheMinutes ? templ.MaxCol(active) : kHeaderColumns;
            int total = 0;
            for (int c = 1; c <= lastCol; ++c)
                if (!templ.Layout().ColHidden(c, active))
                    total += templ.Layout().ColWidthTwips(c, active);
            if (total < kLeastTotalWidth) {
                ui::MsgBox(QStringLiteral("Largeur totale trop faible !"), ui::vbCritical);
                templ.Layout().SetColWidthTwips(2, 2, kLeastTotalWidth, active);
            }
            // The three header pages and the report share one column layout.
            report.Layout().CopyColumnsFrom(templ, active, 1, kHeaderColumns, 1);
            report.Display().SetZoom(templ.Display().View(active).zoom, 1);
            for (int s : {1, 3, 4}) {
                if (s > templ.NumSheets())
                    continue;
                templ.Layout().CopyColumnsFrom(report, 1, 1, kHeaderColumns, s);
                templ.Display().SetZoom(report.Display().View(1).zoom, s);
            }
            report.Protection().SetProtected(true, 1);
            report.SetMaxRow(std::max(1, report.LastDataRow(1)), 1);
            templ.SetSheet(1);
            if (!w_.ShowOnlyTheMinutes && templ.Layout().ColWidthTwips(2, 1) > 3000)
                report.Layout().SetColWidthTwips(2, 2, templ.Layout().ColWidthTwips(2, 1), 1);
            if (HeaderBookChanged || w_.Pages().ForceRebuildOnLeave || w_.ShouldRepaginate) {
                if (w_.ShowOnlyTheMinutes) {
                    w_.TheReportGenIsLoaded = false;
                    w_.Timer5->SetEnabled(false);
                }
                HeaderBookChanged = false;
                w_.Pages().RemoveAllPageBreaks();
            } else {
                ui::DoEventsExceptUserInput();
                w_.ReportSheetShown = !masked;
                w_.ArrangeControls();
                w_.UpdatePVPRCombo();
            }
            w_.RepaginateAfterZoom = false;
        } else if (!w_.ShowOnlyTheMinutes) {
            Tolerated("fitting the report's rows", [&] {
                const int last = report.LastDataRow(1);
                if (last >= 3)
                    report.Layout().SetRowHeightAuto(3, 2, last, 2, true, 1);
            });
        }
    } catch (const std::exception& e) {
        // Whatever failed, the window ends in report view with the report in front.
        qCWarning(lcReportgen) << "headers: leaving the page failed:" << e.what();
    }
    Book2->hide();
    Book2->Display().SetRowHeadingsShown(false);
    Book2->Display().SetColHeadingsShown(false);
    w_.ReportView->Display().SetRowHeadingsShown(false);
    w_.ReportView->Display().SetColHeadingsShown(false);
    for (const char* id : {"ID_SpecialData", "ID_FormatSpecial", "ID_AddTotal"})
        bars.SetEnabled(QString::fromUtf8(id), false);
    if (!masked) {
        w_.SSPanel1->hide();
        w_.ReportSheetShown = true;
        w_.ArrangeControls();
        Tolerated("giving the report the focus", [&] { w_.ReportView->setFocus(); });
    }
    w_.KeepMasked = keptMasked;
}
