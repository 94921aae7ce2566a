#pragma once
#include "platform/basic/Error.h"
#include "quotefile/QuotationFileWindow.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

// The save of the current quotation: the settings pass, the sheet store and, for a quotation
// worked on as a cache copy, the transfer back to its file with a dated archive.
namespace ForMainOnly {

// True only after a successful full plain save.
inline bool LastSaveSucceeded = false;
// True while the optimise command saves: the save is then a full one with a compaction.
inline bool ReindexInProgress = false;

// saveAs 0 for a plain save, -1 for Save As to targetPath; failed is true when the save was
// refused, cancelled or failed (its messages are shown here).
void SaveQuotation(int& saveAs, QString& targetPath, bool& failed);

// The save's dated archive in LastSaveZXV for the quotation file.
QString BackupArchivePath(const QString& quotationPath, const QDateTime& when);

// The error lines that end the messages of file operations.
QString ErrorLines(int32_t number, const QString& description);
// Whether the disk of a Windows path has no room left for `needed` bytes (and never less than
// the little any write of a save takes).
bool DiskOfPathIsFull(const QString& windowsPath, int64_t needed = 0);
// A failure to write that a full disk explains: the file layer's 61 and the database engine's
// 3026, or any failure while the disk of one of the paths written has no room for `needed`.
bool IsDiskFull(const basic::Error& e, const QStringList& written = {}, int64_t needed = 0);
// The lines that follow a save's message about a failed write: "Le disque X: est plein." for a
// full disk (the first of `written` whose disk is full, else the first of them), else ErrorLines.
QString WriteFailureLines(const basic::Error& e, const QStringList& written, int64_t needed = 0);

// The optimise command's files beside a working copy: the compacted copy, and the name the
// working copy keeps before the compacted copy takes its place.
QString CompactedCopyName(const QString& workingPath);
QString PreCompactionCopyName(const QString& workingPath, const QDateTime& when);

// Steps the plain save and the Save As share.
namespace SaveSteps {
void Status(const QString& text);
// The settings pass and the sheet store; a failure of either raises.
void WriteSettingsAndSheets(bool withTaskTree, QuotationFileWindow& window, bool holdEnvironFlag);
// Error_In_File and the version of a database, errors logged only.
void MarkDatabase(const QString& path, bool unfinished);
// The full plain save of the slot: settings, sheets, transfer of a cache copy back to the
// quotation file with its record and lock; failed when any step failed (its message shown).
void FullSave(int16_t slot, QuotationFileWindow& window, bool converting, bool& failed);
} // namespace SaveSteps

} // namespace ForMainOnly
