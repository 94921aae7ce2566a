#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"

// The program names files with Windows paths; they become native ones only here, so that the
// rest of the engine (and its tests) work on native paths without the file namespace.
namespace sheet {

FileType Workbook::Read(const QString& path) {
    return ReadNative(fs::ToNative(path));
}

void Workbook::Write(const QString& path, FileType type) {
    WriteNative(fs::ToNative(path), type);
}

} // namespace sheet
