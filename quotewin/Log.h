#pragma once
#include "platform/db/DBEngine.h"

#include <QLoggingCategory>

// The debug log of this library: failures that its callers ignore on purpose still leave a line.
Q_DECLARE_LOGGING_CATEGORY(lcQuotewin)

#include <exception>

// Runs a step whose failure must not stop the work around it: the failure leaves its line in the
// log, naming what was left out.
template <class Step> void LogFailureOf(const char* what, Step&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        qCWarning(lcQuotewin) << what << "left out:" << e.what();
    }
}
namespace quotewin {

// Closes and lets go of a cursor or a connection of a window whose failure to close changes
// nothing for the user: the failure is only logged.
void CloseQuietly(db::RecordsetPtr& recordset);
void CloseQuietly(db::DatabasePtr& database);

} // namespace quotewin
