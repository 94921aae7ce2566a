#pragma once

// Start-up work shared by both programs.
namespace PassThroughReportGen {

// Fills all 96 entries of MinuteFieldCatalogue (quotefile/MinuteFieldCatalogue.h).
void InitMinuteColumnNames();

} // namespace PassThroughReportGen
