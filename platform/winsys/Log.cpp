/*
 * Defines the logging category whose messages carry the name zx6.winsys.
 */
#include "platform/winsys/Log.h"

Q_LOGGING_CATEGORY(lcWinsys, "zx6.winsys")
