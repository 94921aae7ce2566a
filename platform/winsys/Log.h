#pragma once
#include <QLoggingCategory>

// Failures that the callers do not hear of (registry writes, launches, profile writes) are logged
// here, so they never go unnoticed.
Q_DECLARE_LOGGING_CATEGORY(lcWinsys)
