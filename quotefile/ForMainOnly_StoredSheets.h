#pragma once
#include <QString>
#include <cstdint>

// The two workbooks a quotation keeps inside its database (table EnvironTable): the environment
// workbook in the first row, the bill sheet in the second, both in the workbook engine's own file
// type, copied byte for byte: the environment through the slot's DATS file; the bill is read
// straight from its field, and stored from the bytes of its scratch copy. All act on the
// quotation window of the current slot.
namespace db {
class Database;
}

namespace ForMainOnly {

// TempFolder + "DATS" + the slot in four digits + ".TMP": the environment workbook of a slot.
QString EnvironmentSheetFile(int16_t slot);
// TempFolder + "MASTERSH.TMP" and its second attempt "XASTERSH.TMP", shared by all slots: the
// scratch copy of the bill written at each save.
QString BordereauSheetFile();
QString BordereauSecondSheetFile();

// Sets the window's active environment sheet from the first row and, when that row holds a
// workbook, writes it to the slot's DATS file. Errors of the table reach the caller.
void LoadEnvironmentSheet();
// Loads the stored bill sheet into the window's bill workbook; mustRebuild tells the caller to
// rebuild the bill from the task table (no stored sheet, a failed last save, damaged bytes).
void LoadBordereauSheet(bool& mustRebuild);
// Stores the environment workbook when it is due and always the bill sheet. A failed store of the
// environment keeps its last good copy, marks the file (Dont_Load_Env) and raises; a failure that
// would leave an unreadable bill sheet shows its message, marks the file and ends the program.
void SaveEnvironmentSheets();

// While it lives, the connection of `d` reads the file's pages through a memory map of the file
// rather than a system call and a copy per page: the stored bill is tens of megabytes of pages.
// The connection's own setting is put back at the end.
class MappedLargeReads {
public:
    explicit MappedLargeReads(db::Database& d);
    ~MappedLargeReads();
    MappedLargeReads(const MappedLargeReads&) = delete;
    MappedLargeReads& operator=(const MappedLargeReads&) = delete;

private:
    db::Database& d_;
    int64_t previous_ = -1; // -1: nothing changed
};

} // namespace ForMainOnly
