#pragma once
#include <QString>

class QWidget;

// The main window's archive routines: the comment of a .DVZ, which names the working copy of an
// open quotation, and the commands that compress or expand quotations chosen by the user. The
// main window calls them from its tools ("ID_Compresserundevis", "ID_Décompresserundevis").
namespace Compression {

// Writes the comment into an existing archive, leaving its items untouched; "" on success, else
// "Erreur N°" followed by the result code.
QString AddCommentToZip(const QString& archive, const QString& comment);
// The archive's comment ("" when it has none); "Erreur N°" followed by the result code when the
// archive cannot be read.
QString GetCommentInZip(const QString& archive);
// Puts the settings of the main window's own zip component back to their defaults.
void ResetZipControl();

// The multi-file commands: an open dialog (several files may be chosen), then the compression
// window for each file in turn; they stop after the first file whose result is not empty.
void CompressQuotations(QWidget* owner = nullptr);
void DecompressQuotations(QWidget* owner = nullptr);

} // namespace Compression

namespace ForMainOnly {

// Records `name` as the working copy of the quotation file at `path`: the archive comment of a
// .DVZ, the text option "Full_Name_In_Cache" of a .DEV. An empty name clears the record.
// `compressed` becomes true for a .DVZ; `failed` becomes true when the record could not be written.
void SetFullNameInCache(const QString& path, const QString& name, bool& failed, bool& compressed);
// The recorded working copy; "" when none is recorded or anything fails (a comment that starts
// with "ERR" is a failed read and counts as none).
QString GetFullNameInCache(const QString& path, bool compressed);

} // namespace ForMainOnly
