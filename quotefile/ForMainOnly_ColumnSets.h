#pragma once
#include <QString>

// The column sets of the current slot: the build-up and the nomenclature sets, their defaults and
// the copies between them and the current set.
namespace ForMainOnly {

// The build-up set (entries 0..95) or the nomenclature set (100..195) of the current slot back to
// the defaults of the build-up column catalogue, with their display colour, font and size.
void ResetMinuteColumns();
void ResetNomenclatureColumns();
// "MINUTETOCURRENT", "NOMTOCURRENT", "CURRENTTOMINUTE" or "CURRENTTONOM"; anything else only
// shows an error.
void CopyColumnSettings(const QString& direction);

} // namespace ForMainOnly
