/*
 * Defines the Qt logging category for printing messages, filterable as zx6.printing.
 */
#include "printing/Log.h"

Q_LOGGING_CATEGORY(lcPrinting, "zx6.printing")
