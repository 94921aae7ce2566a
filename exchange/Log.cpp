/*
 * Defines the lcExchange logging category under the name zx6.exchange.
 */
#include "exchange/Log.h"

Q_LOGGING_CATEGORY(lcExchange, "zx6.exchange")
