#pragma once
#include <cstdint>

namespace ForMainOnly {

// Bit of EnvirWord: build-up groups priced as one line, quantities stored rounded; the totals
// check is tolerant to 1 % instead of 0.1 %.
inline constexpr int16_t MinuteModeBit = 0x2000;

// The current quotation's unforced selling and cost totals against C7 and H7 of the environment's
// price summary (what can be read of them), and its cost total against the bill's (AA3 of the
// bill's first sheet). True when a difference was found; the selling prices are then marked out
// of date. In pricing mode 2 with coefficients typed by hand nothing is compared. A bill that
// disagrees is told to the user unless SilentPriceCheck, and sets DialogNumber6 to 0.
bool CheckEnvironmentTotals();

} // namespace ForMainOnly
