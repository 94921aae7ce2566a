#pragma once
#include <QString>
#include <functional>

// The maintenance commands of the main window on a quotation or base file that is not open:
// repair, optimisation, conversion to the 2.0 or 3.0 database format, and the reindex of a
// quotation. The chosen file is replaced only by a complete result built beside it, after a
// dated backup copy of it exists.
namespace ForMainOnly {

inline constexpr int RepairMode = 1;
inline constexpr int OptimizeMode = 2;
inline constexpr int ConvertTo16BitsMode = 3;
inline constexpr int ConvertTo32BitsMode = 4;

// The repair dialog's choices; false outside a repair.
inline bool RepairDestroyBillSheet = false;
inline bool RepairDestroyEnvironment = false;
inline bool RepairExportEnvironment = false;
// All three back to false.
void ClearRepairOptions();

// The last path chosen in the maintenance dialogs; their next opening starts in its folder.
inline QString LastFileDialogPath;

// The creators of empty article and group bases live above the quotation file (bases/files); the
// main window hands them over when it loads. An unset creator makes the conversion of that kind
// of base fail with its message.
using BaseCreator =
    std::function<void(const QString& folder, const QString& name, bool& failed, bool version3)>;
inline BaseCreator ArticleBaseCreator;
inline BaseCreator GroupBaseCreator;

// Mode 1 repair, 2 optimise, 3 convert to 16 bits, 4 convert to 32 bits. Everything is reported
// by messages.
void RepairOrOptimizeFile(int mode);
void ReindexQuotationFile();

} // namespace ForMainOnly
