#pragma once
// What the topic files of the data commands share: the frame every command runs in.
#include "quotewin/basedata/PosteBaseData.h"

#include "platform/sheet/Worksheet.h"
#include "platform/ui/windows/WindowLock.h"

#include <QElapsedTimer>
#include <QString>
#include <map>
#include <optional>
#include <memory>
#include <vector>

class Poste;
class PosteBuildUp;

// Entered, the edit in progress ended and every window locked as a long operation; left on every
// road (a message, a cancelled dialog, an exception of a base), the progress window unloaded,
// Timer1 running, the windows unlocked, the focus back and the sheet painting again. The sheet is
// laid again only where a command asks for it.
struct PosteBaseData::Frame {
    Frame(Poste& window, PosteBuildUp& buildUp);
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // The cursor, the first row shown and the selection, kept for the restoring of the sheet.
    void NotePlace();

    Poste& window;
    PosteBuildUp& buildUp;
    ui::WindowLockGuard lock;
    int32_t row = 0;
    int32_t column = 0;
    int32_t topRow = 1;
    int32_t firstRow = 0;
    int32_t lastRow = 0;
    bool multiRow = false;
    // The command writes nothing into the lines: the sheet shows them as they stay, and its
    // restoring puts back only the cursor, the selection and the first row shown.
    bool linesAsLaid = false;
    // The selection of a sheet that shows lines in columns, as it was before the command
    // stretched it.
    std::vector<sheet::Range> keptSelection;
    std::unique_ptr<ShowRecord> progress;
    // When pending events last ran for the progress window: often enough for it to follow.
    QElapsedTimer shownSince;
    // Lines of carrier rows, by line number: the user field that stands for them in the command.
    std::map<int32_t, QString> numberedUserFields;
};

namespace BaseData {

// The lines that may go into a group or a virtual base: those with a key and a valid source
// base. The others are left out after the user agrees; nothing when he does not, or when no line
// has a key (the user told). The sources are read through the command's reader.
class SourceBaseReader;
std::optional<std::vector<LineValues>> LinesFromBases(const std::vector<LineValues>& lines, SourceBaseReader& sources);

} // namespace BaseData
