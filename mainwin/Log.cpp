/*
 * Defines the logging category lcMainwin, whose messages carry the name zx6.mainwin.
 */
#include "mainwin/Log.h"

Q_LOGGING_CATEGORY(lcMainwin, "zx6.mainwin")
