#pragma once
#include <QString>

// The one routine that creates a quotation database, for new quotations, the copy buffer, the
// scratch targets of the upgrade chain and the repair, and the tender-file import.
namespace CommonCreateDev {

// Creates the file at `path` (a Windows path, used unchanged) with the quotation schema:
// `newEngineFormat` picks format 3.0 (else 2.0), `withoutInitialRows` leaves every table empty,
// `buffersOnly` creates only WordProc, Minute and CurrencyTable. A blank path only beeps. Any
// refusal of the engine (a file already there, a folder that cannot be written, a full disk)
// reaches the caller as a basic::Error; a file that this call began is removed again, so no
// half-built quotation is ever left behind, and a file that was there before is never touched.
void CreateQuotationDatabase(const QString& path, bool newEngineFormat, bool withoutInitialRows,
                             bool buffersOnly);

} // namespace CommonCreateDev
