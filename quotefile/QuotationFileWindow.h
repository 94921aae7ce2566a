#pragma once
#include <QString>

// What the save, the close and the Save As of the current quotation need of its window, and the
// lock that keeps its file out of other hands while it is open. The quotation window implements
// QuotationFileWindow beside its other links, so that the file code never depends on the window's
// library above it.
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

    // The lock on the quotation file (ForMainOnly::LockQuotationFile). Take raises the file layer's
    // error when it cannot be taken.
    virtual void TakeQuotationFileLock(const QString& path, bool compressed) = 0;
    virtual void ReleaseQuotationFileLock() = 0;
    virtual bool HoldsQuotationFileLock() const = 0;
};

// The window of the current slot, nullptr when it has none or it does not offer the link.
QuotationFileWindow* CurrentQuotationFileWindow();
