// The exports of the quotation to the site follow-up and tender editions programs, which come
// with the exchange formats: until then each records its call on the window.
#include "quotewin/reports/PosteReportHandOff.h"

#include "quotewin/shell/PosteState.h"

void PosteReportHandOff::ExportToWorkFollower(bool fromTimer) {
    state_.Journal(QStringLiteral("ExportToWorkFollower(%1)").arg(fromTimer ? QStringLiteral("true")
                                                                           : QStringLiteral("false")));
}

void PosteReportHandOff::PennatExternal() {
    state_.Journal(QStringLiteral("PennatExternal()"));
}
