/*
 * Rolls back the workspace's transactions, innermost first, down to and including the held level;
 * a failure is logged, not raised.
 */
#include "quotewin/bill/BillArithmetic.h"

#include "quotewin/Log.h"

void BillArithmetic::Transaction::Rollback() noexcept {
    try {
        while (level_ > 0 && workspace_->TransactionLevel() >= level_ && workspace_->InTransaction())
            workspace_->Rollback();
    } catch (const std::exception& e) {
        qCWarning(lcQuotewin) << "bill: a transaction was not rolled back:" << e.what();
    }
    level_ = 0;
}
