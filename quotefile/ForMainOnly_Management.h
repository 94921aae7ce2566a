#pragma once
#include "platform/db/Database.h"

// The management record of the current quotation (its rows in the two management tables).
namespace ForMainOnly {

// True when the current quotation carries a parameterised management record.
bool HasManagementData();
// The command that deletes the current quotation's management record after two confirmations.
void DeleteManagementData();

namespace SaveSteps {
// Every row of the two management tables of a quotation database, the quotation table first.
void DeleteManagementRowsIn(db::Database& database);
} // namespace SaveSteps

} // namespace ForMainOnly
