#pragma once
#include "printing/ReportHandOver.h"

class Poste;

namespace PassThroughReportGen {

// The presentation of the quotation of a slot, taken from its window and its slot record.
ReportHandOver CollectReportHandOver(Poste& window, int16_t slot);
// Writes ForReports.INI and SpredRep.VTS of the current quotation into the program folder.
// Raises the file layer's error when a file cannot be written.
void WriteReportHandOver();

} // namespace PassThroughReportGen
