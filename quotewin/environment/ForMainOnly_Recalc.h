#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

class Poste;
struct QuotationParameters;

// The recalculation of the open quotation's build-up sheets: the engine that prices them, task by
// task, from the rate tables and coefficients of the quotation, and the commands that run it in
// the progress window. All of it acts on the quotation of CurrentQuotationSlot.
namespace ForMainOnly {

// The engine. The request is in the dialog strings: DialogText5 the mode ("RECALCUL", "DISP-PV",
// "UPDATE"), DialogText6 "CALCALLTASKS" for every task, else DialogText8 the one task. Non-zero
// `silent` shows nothing and forces the mode "RECALCUL"; otherwise the shown progress window's two
// labels follow the run. The sheet's totals come back in DialogNumber2 to DialogNumber5 and
// DialogNumber6 is -1 when it was priced to the end, 0 after a failure or a stop. A call made while
// a run is on returns at once.
void RecalcMinutes(int16_t silent);
// The same on the quotation of this window.
void RecalcMinutes(Poste& window, int16_t silent);
// A run is on: the commands and timers that could start another wait.
bool RecalcRunning();
// The page cache, in KiB, the run over every task gives the file: enough for the lines of a large
// quotation, so that the changed pages stay in memory until the commit instead of spilling into
// the file.
inline constexpr int RunCacheKiB = 256 * 1024;
// Every sheet through the progress window, then the bill recalculated (recall 0) or the internal
// quantities recalled (recall not 0), unless a global or cost recalculation failed meanwhile; or
// nothing after the sheets (recall WalkOnly), for a caller whose next step recalls the quantities.
inline constexpr int16_t WalkOnly = -2;
void RunRecalculation(int16_t recall);
// The lines an update run changed.
inline int32_t UpdatedLineCount = 0;

// The computed free columns of every build-up line of the window's quotation evaluated again
// from the other columns of the line, as the line's pricing computes them. The walk stops, with
// its warning, after WalkBound records of the table (header lines included); a test lowers it to
// meet the bound without half a million lines.
inline int64_t WalkBound = 500000;
void WriteSpecialColumns(Poste& window);

// The decimals of build-up quantities from the quotation's rounding code.
int16_t GetNbDecRoundedQtyInMinutes(const QuotationParameters& parameters);
// The decimals of selling prices from the build-up rounding code: 2, 1, 0, then tens and
// hundreds (-1, -2).
int16_t MinutePriceDecimals(int16_t sharedRoundedMinute);

} // namespace ForMainOnly
