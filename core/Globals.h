#pragma once
#include <QString>

// Process-wide values that no single module owns.

// Decimal separator of the regional settings, "." or ",", read at start-up.
inline QString DecimalSeparator = QStringLiteral(".");
