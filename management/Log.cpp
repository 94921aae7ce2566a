/*
 * Defines the logging category shared by the management window and register.
 */
#include "management/Log.h"

Q_LOGGING_CATEGORY(lcManagement, "zx6.management")
