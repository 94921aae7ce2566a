#include "quotewin/Log.h"

Q_LOGGING_CATEGORY(lcQuotewin, "zx6.quotewin")
