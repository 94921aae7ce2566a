/*
 * Defines the lcCore logging category, whose messages carry the name "zx6.core".
 */
#include "core/Log.h"

Q_LOGGING_CATEGORY(lcCore, "zx6.core")
