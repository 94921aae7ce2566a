#pragma once
#include "quotewin/shell/PosteArea.h"

#include <QString>
#include <cstdint>

// The coefficients given to the tasks, owned by the bill: the environment's coefficients written
// into the quotation's tasks, the quotation's main coefficient the recalculation reads, and the
// bill coefficients of a task or of the whole quotation through their dialog.
class BillCoefficients : public PosteArea {
public:
    using PosteArea::PosteArea;

    // --- The quotation's main coefficient (BillCoefficients.cpp)
    // The quotation's main coefficient in percent, given to every task in pricing mode 0.
    double CoeffMajor = 0;
    // CoeffMajor was read from the environment since the window opened.
    bool CoeffMajorRead = false;
    // CoeffMajor from cell H10 of the environment's price summary; false, leaving it as it was,
    // when that cell holds no number or the sheet is missing (an empty cell reads as 0).
    bool ReadCoeffMajor();

    // --- Coefficients into tasks
    // The environment's coefficients into the quotation: one global coefficient for every kind
    // (pricing mode 0), or one per labour and per supply kind (the other modes); then, outside view
    // E, the bill recalculated and the refresh of the build-up sheets' selling prices offered. A
    // cell that cannot be read leaves its coefficient as it was, and the user is warned once.
    void WriteCoeffInTree();
    void WriteMultipleCoeffInTree();
    // Refreshes the selling-price columns of the build-up sheets now, when they show and the user
    // (or the settings) want it.
    void AskRefreshPriceColumns();
    // A selling-price column of the build-up sheets has a width.
    bool PVColsAreShown();
    // The global recalculation's pass prices the whole bill right after the coefficients and
    // nothing reads the bill's rows in between: they need not show the tasks' figures before it.
    bool BillPricedNext();
    // Bill coefficient p - 1 of the task under the window's task recordset, p being the row 2 to 6
    // of the coefficient dialog: an empty label reads "", an empty value 1. The write cuts the
    // trimmed label to 40 characters.
    void GetCoeffForBordereau(int16_t& p, double& value, QString& label);
    void WriteCoeffForBordereau(int16_t& p, double& value, QString& label);
    // The product k of the five coefficients into the coefficient cell of the current task, or,
    // for the whole quotation, the total's five coefficients into every task and k into the cell
    // of every task without sub-tasks.
    void WriteBordereauResult(double& k);
    // Opens the coefficient dialog on the current task, or on the total for the whole quotation;
    // a branch has no coefficients of its own.
    void Command2_Click();
};
