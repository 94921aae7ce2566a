#pragma once
#include <QString>

// Names of bases typed by the user or read from data are joined to a data folder: they must name
// a file of that folder and nothing outside it.
namespace ForMainOnly {

// A bare file name: not empty, no "\" or "/" (nor any other character a Windows name refuses), no
// "..", no control character, no dot in first place.
bool IsBareFileName(const QString& name);
// The bare `name` joined to `folder` (a Windows folder ending with "\") when the path resolves
// inside that folder; "" otherwise.
QString PathInFolder(const QString& folder, const QString& name);

} // namespace ForMainOnly
