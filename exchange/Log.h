#pragma once
#include <QLoggingCategory>

// The debug log of this library: failures that its callers ignore on purpose still leave a line.
Q_DECLARE_LOGGING_CATEGORY(lcExchange)
