#pragma once
#include "platform/db/DBEngine.h"

#include <cstdint>

namespace sheet {
class Workbook;
}

// What the quotation-file routines need of a quotation window: its build-up connection, the state
// of its stored sheets and the bill workbook. The quotation window implements it beside
// QuotationWindowLink, so the file code never depends on the window's library above it.
class QuotationFileLink {
public:
    virtual ~QuotationFileLink() = default;

    // The window's connection to its working copy for build-up lines, rate tables and options
    // (may be null or closed).
    virtual db::DatabasePtr MinuteObject() const = 0;
    virtual void SetMinuteObject(db::DatabasePtr database) = 0;
    // The window's private workspace, whose transaction is its undo point.
    virtual db::WorkspacePtr MyWorkspace() const = 0;

    // Active sheet of the environment workbook.
    virtual int16_t GetCurrentTabVCI() const = 0;
    virtual void SetCurrentTabVCI(int16_t sheet) = 0;
    // True when the environment workbook changed and must be stored at the next save.
    virtual bool GetRecordEnvironSheet() const = 0;
    virtual void SetRecordEnvironSheet(bool due) = 0;

    // The bill workbook (grid 0) and the environment workbook (grid 1).
    virtual sheet::Workbook& BillWorkbook() = 0;
    virtual sheet::Workbook& EnvironmentWorkbook() = 0;
    // Redefines the names of the environment workbook: the file's name and folder, the
    // environment variables and the quotation's management data.
    virtual void LoadENVVar() = 0;
    // Turns the conditional function's name in the bill formulas into the program's language.
    virtual void SetSI(int mode) = 0;
    // Trims the empty bottom rows and right columns of every sheet of the bill workbook.
    virtual void RemoveBottomLinesRightCols(int mode) = 0;
    // The end of a bill load on the window's side: the grid tidied, the task tree, the bill grid
    // and the window's frames shown.
    virtual void ShowBordereauAfterLoad() = 0;
};

// The window held by the current slot as a quotation file, also while the opening loads it;
// nullptr when the slot holds no window or its window does not offer the link.
QuotationFileLink* CurrentQuotationFile();
