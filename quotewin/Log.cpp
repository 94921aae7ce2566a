/*
 * Closes recordsets and databases for callers that cannot act on a failure: an engine error is
 * logged as a warning instead of being passed on.
 */
#include "quotewin/Log.h"

#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"

Q_LOGGING_CATEGORY(lcQuotewin, "zx6.quotewin")

namespace quotewin {

void CloseQuietly(db::RecordsetPtr& recordset) {
    try {
        if (recordset && recordset->IsOpen())
            recordset->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "quotation window: closing a cursor:" << e.what();
    }
    // Stands outside the try, so the caller's pointer is null even after a failed close.
    recordset.reset();
}

void CloseQuietly(db::DatabasePtr& database) {
    try {
        if (database && database->IsOpen())
            database->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "quotation window: closing a connection:" << e.what();
    }
    database.reset();
}

} // namespace quotewin
