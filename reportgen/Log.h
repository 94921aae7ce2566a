#pragma once
#include <QLoggingCategory>

// The debug log of the report generator: failures that it ignores on purpose still leave a line.
Q_DECLARE_LOGGING_CATEGORY(lcReportgen)
