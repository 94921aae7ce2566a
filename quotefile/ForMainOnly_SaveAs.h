#pragma once
#include "quotefile/QuotationFileWindow.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace ForMainOnly {

// Save As of the current quotation to targetPath (the road SaveQuotation takes for saveAs -1,
// after its entry checks): the new file becomes the quotation's file, locked, and the old one is
// released as a finished file. failed is true after a refusal, a cancellation or a failure; on a
// failure the quotation goes on with the paths it had.
void SaveQuotationAs(int16_t slot, QuotationFileWindow& window, const QString& targetPath, bool& failed);
// The working copy a Save As gives a cache-copy quotation: its file name after the target's, with
// the seconds since midnight in five digits.
QString SaveAsWorkingName(const QString& targetPath, const QDateTime& when);

} // namespace ForMainOnly
