#pragma once
#include "platform/db/DBEngine.h"

#include <QLoggingCategory>

// The debug log of this library: failures that its callers ignore on purpose still leave a line.
Q_DECLARE_LOGGING_CATEGORY(lcQuotewin)

namespace quotewin {

// Closes and lets go of a cursor or a connection of a window whose failure to close changes
// nothing for the user: the failure is only logged.
void CloseQuietly(db::RecordsetPtr& recordset);
void CloseQuietly(db::DatabasePtr& database);

} // namespace quotewin
