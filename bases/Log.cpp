/*
 * Defines the Qt logging category through which the code under bases logs.
 */
#include "bases/Log.h"

Q_LOGGING_CATEGORY(lcBases, "zx6.bases")
