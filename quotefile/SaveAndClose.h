#pragma once
#include "platform/db/DBEngine.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

// Saving and closing the current quotation, and the lock that keeps its file out of other hands
// while it is open. The quotation window implements QuotationFileWindow beside its other links,
// so that this code never depends on the window's library above it.
class QuotationFileWindow {
public:
    virtual ~QuotationFileWindow() = default;

    // The window's flags, read and written by the save and the close.
    virtual bool& MyFileIsReadOnlyFlag() = 0;
    virtual int& NeedToSaveFlag() = 0;
    virtual bool& RecordEnvironSheetFlag() = 0;
    virtual bool& QuittingFlag() = 0;
    virtual bool& AdevisIsLoadedFlag() = 0;
    virtual bool ErrorWhileLoadingItFlag() const = 0;
    virtual void MarkNeedToSave() = 0;

    // Writes the environment workbook to its scratch file for the sheet store.
    virtual void EOverUnload() = 0;
    // True closes the build-up side (and the window's connection to its working copy), false
    // reopens it on the slot's working path; the same for the task side.
    virtual void SaveRestoreSSHContext(bool close) = 0;
    virtual void SaveRestoreWPRContext(bool close) = 0;
    virtual void CloseTheTask(bool a, bool b, bool c) = 0;
    virtual void CloseMinuteForQuit() = 0;
    // Every data connection of the window, errors ignored.
    virtual void CloseDataConnections() = 0;
    virtual void GiveFocusTOActiveControl() = 0;

    virtual QString CaptionText() const = 0;
    virtual void SetCaptionText(const QString& caption) = 0;
    virtual int WidthTwips() const = 0;

    // The lock on the quotation file: a .DVZ is held denying others to read it, a .DEV denying
    // others to write it. Take raises the file layer's error when it cannot be taken.
    virtual void TakeQuotationFileLock(const QString& path, bool compressed) = 0;
    virtual void ReleaseQuotationFileLock() = 0;
    virtual bool HoldsQuotationFileLock() const = 0;
};

// The window of the current slot, nullptr when it has none or it does not offer the link.
QuotationFileWindow* CurrentQuotationFileWindow();

namespace ForMainOnly {

// True only after a successful full plain save.
inline bool LastSaveSucceeded = false;
// True while the optimise command saves: the save is then a full one with a compaction.
inline bool ReindexInProgress = false;
// True while the close prompt saves.
inline bool SavingBeforeClose = false;
// Set when the user keeps a quotation open during the closing of all quotations.
inline bool CloseAllCancelled = false;
inline int32_t ProgressTarget = 0;

// saveAs 0 for a plain save, -1 for Save As to targetPath; failed is true when the save was
// refused, cancelled or failed (its messages are shown here).
void SaveQuotation(int& saveAs, QString& targetPath, bool& failed);

// The prompt and the file side of the close; cancelled when the quotation stays open.
void AskSaveAndClose(bool& cancelled, bool flag);
// The whole close of the current quotation.
void CloseQuotation(bool& cancelled);

// The save's dated archive in LastSaveZXV for the quotation file.
QString BackupArchivePath(const QString& quotationPath, const QDateTime& when);
// The name the working copy takes when its quotation closes, at most 127 characters and in the
// working copy's folder.
QString ClosedCopyName(const QString& workingPath, const QString& quotationPath, bool saved,
                       const QDateTime& when);

// The error lines that end the messages of file operations.
QString ErrorLines(int32_t number, const QString& description);

// Save As of the current quotation to targetPath (the road SaveQuotation takes for saveAs -1,
// after its entry checks): the new file becomes the quotation's file, locked, and the old one is
// released as a finished file. failed is true after a refusal, a cancellation or a failure; on a
// failure the quotation goes on with the paths it had.
void SaveQuotationAs(int16_t slot, QuotationFileWindow& window, const QString& targetPath, bool& failed);
// The working copy a Save As gives a cache-copy quotation: its file name after the target's, with
// the seconds since midnight in five digits.
QString SaveAsWorkingName(const QString& targetPath, const QDateTime& when);
// True when the current quotation carries a parameterised management record.
bool HasManagementData();
// The command that deletes the current quotation's management record after two confirmations.
void DeleteManagementData();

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
void KillQuietly(const QString& path);
// Every row of the two management tables of a quotation database, the quotation table first.
void DeleteManagementRowsIn(db::Database& database);
// The full plain save of the slot: settings, sheets, transfer of a cache copy back to the
// quotation file with its record and lock; failed when any step failed (its message shown).
void FullSave(int16_t slot, QuotationFileWindow& window, bool converting, bool& failed);
} // namespace SaveSteps

} // namespace ForMainOnly
