#pragma once
#include "quotewin/shell/PosteArea.h"

#include <QString>

class PosteEnvironment;

// The environment's exchanges, owned by the environment: the whole workbook of another quotation
// taken in place of this one (EnvironmentImports.cpp), and the workbook exported to the
// spreadsheet application or imported from it (EnvironmentImports_Exchange.cpp).
class EnvironmentImports : public PosteArea {
public:
    using PosteArea::PosteArea;

    // The whole workbook of another quotation of the same pricing mode, with its two option words,
    // in place of this one; the previous workbook comes back when the other one does not read.
    void ELoadFullSheetMnu_Click();
    // The trimmed workbook written as a spreadsheet-application file and opened there.
    void XportToExcel();
    // A workbook of the spreadsheet application read in place of this one, after a warning, and
    // brought back to the program's sheets, names and formulas in pricing mode 0; the previous
    // workbook comes back from its safety copy when it cannot be read.
    void ImportFromExcel();
    // The spreadsheet file last imported, where the next import's dialog starts.
    QString YPortMyFile;
    // The exported workbook and the safety copy of an import, in the private temporary folder.
    static QString ExportFile();
    static QString ImportSafetyCopy();

private:
    PosteEnvironment& Env();
};
