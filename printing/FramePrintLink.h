#pragma once
#include "platform/db/DBEngine.h"

#include <QString>
#include <cstdint>

class QWidget;
struct QuotationParameters;

// What the print dialog, its report files, the price breakdown and the decomposition settings need
// of the quotation window they print: its parameters and connections, the bill printouts, the
// price flags it keeps and its undo point. The quotation window implements it, so that the
// printing code never depends on the window's library above it.
class FramePrintLink {
public:
    virtual ~FramePrintLink() = default;

    virtual QWidget* PrintWindow() = 0;
    // The view letter: A, T, B, M, N or E.
    virtual QString PrintView() const = 0;
    // The quotation's parameters (price flags and modes, currency words, print word).
    virtual QuotationParameters& PrintParameters() = 0;
    // The window's connections to its working copy: the build-up lines and option rows, and the
    // task table.
    virtual db::DatabasePtr LinesDatabase() const = 0;
    virtual db::DatabasePtr TasksDatabase() const = 0;
    virtual db::WorkspacePtr PrintWorkspace() const = 0;

    // The bill workbook's active sheet.
    virtual int BillActiveSheet() const = 0;
    virtual void SetBillActiveSheet(int sheet) = 0;
    // The bill printout of the layout in DialogNumber10.
    virtual void PrintSpreadSheet() = 0;
    // The page setup dialog of the bill, its protection off meanwhile.
    virtual void BillPageSetupDialog() = 0;

    // The flags the price work of a printout reads and clears.
    virtual bool& RedispatchPVFlag() = 0;
    virtual bool& ForcePVVentilationFlag() = 0;
    virtual void SetForPrintProcess(bool on) = 0;
    // The check of the quotation's totals against the environment's (SilentPriceCheck keeps its
    // messages back); true when they differ.
    virtual bool CheckEnvironmentTotals() = 0;
    // A selling-price column of the build-up sheets has a width.
    virtual bool PVColsAreShown() = 0;
    // The task at that screen position has no sub-task in the tree.
    virtual bool TaskIsLeaf(int position) = 0;

    // The .dcp file last loaded or saved through the decomposition settings of this window.
    virtual QString& SharedDCPFile() = 0;

    // Commits the window's undo point, so that another reader of the file sees what was written.
    virtual void CommitPrintWrites() = 0;
    // The management window.
    virtual void ShowManagementForm() = 0;
    // Gives the focus to the control of the current view.
    virtual void FocusViewAfterPrint() = 0;
};

// The link of the current quotation's window, nullptr when there is none.
FramePrintLink* CurrentPrintLink();
