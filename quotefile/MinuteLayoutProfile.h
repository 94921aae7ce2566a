#pragma once
#include "quotefile/MinuteLayoutWork.h"

#include <QString>
#include <QStringList>

// The layout profile file (.PFM): one build-up layout in 825 lines of one value each, read and
// written alike by the quotation window's layout dialogs and by the report generator's.
namespace MinuteLayoutProfile {

inline constexpr int LineCount = 825;
// A file may end after the font size: the reserved values of the rows then read 0.
inline constexpr int ShortestLineCount = 815;

// The lines of a layout, in the file's order.
QStringList Lines(const MinuteLayoutWork& layout);
// Written through a temporary file in the same folder renamed over the target, so a failure
// leaves the old file whole; raises the file layer's numbered errors.
void Write(const QString& windowsPath, const MinuteLayoutWork& layout);

struct Loaded {
    MinuteLayoutWork layout;
    // In nomenclature mode: the file had kinds shown as columns, which were left out.
    bool hadRows = false;
};
// The layout of a profile's lines. In nomenclature mode the rows of kinds read as empty (their
// reserved values excepted). A line that is no number of its type's range, or a file shorter than
// 815 lines, raises error 13 or 6 whose description names the line: nothing of it is to be used.
// Kinds must be 0, 1-99 or 101-199, locations and positions 0-255, widths 0-32767, alignments 1-4.
Loaded Parse(const QStringList& lines, bool nomenclature);
Loaded Read(const QString& windowsPath, bool nomenclature);

} // namespace MinuteLayoutProfile
