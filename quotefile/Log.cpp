/*
 * Defines the logging category whose messages are filtered as zx6.quotefile.
 */
#include "quotefile/Log.h"

Q_LOGGING_CATEGORY(lcQuotefile, "zx6.quotefile")
