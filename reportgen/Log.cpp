/*
 * Defines the report generator's logging category, once for all its users.
 */
#include "reportgen/Log.h"

Q_LOGGING_CATEGORY(lcReportgen, "zx6.reportgen")
