#pragma once
#include "core/Localize.h"
#include "mainwin/MDIZX.h"
#include "quotefile/CacheFolders.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <optional>

class Poste;

// The main window's commands that open a quotation: a new one, one chosen in the open dialog, one
// given by the recent files or the command line. FileCommandRun.cpp drives a run and readies the
// cache, FileCommandRun_New.cpp names and makes a new quotation, FileCommandRun_Open.cpp checks
// the file chosen and unpacks an archive, FileCommandRun_Load.cpp makes the working copy in the
// cache and loads the quotation's window.
namespace FileCommands {

inline const QString CR = QStringLiteral("\r");
inline const QString CRLF = QStringLiteral("\r\n");

// The version check runs before the window of the quotation exists: a save that it found
// unfinished, with the dated name of the copy kept for recovery ("" when none), waits here for
// the window that loads the quotation.
inline std::optional<QString> UnfinishedSaveFound;

inline QString T(const QString& text) {
    return Localize::TranslateText(text);
}
inline QString L(const QString& text) {
    return Localize::KeepLiteral(text);
}

inline bool EndsWithNoCase(const QString& text, const QString& end) {
    return text.endsWith(end, Qt::CaseInsensitive);
}

inline QString LessLast(const QString& text, int n) {
    return text.left(std::max<qsizetype>(0, text.size() - n));
}

// Tells that the quotation of that path is open already.
void SayAlreadyOpen(const QString& path);
Poste* WindowOf(int16_t slot);

// One run of the file command: what it learns on the way from the choice of the file to the
// loaded quotation. The path being opened goes from step to step as an argument; the main
// window's FileToOpen is still set where the command always set it.
class FileCommandRun {
public:
    explicit FileCommandRun(MDIZX& main) : main_(main) {}

    void Run(int index);

private:
    void Finish();
    void EndStep();
    void FreeSlot();
    bool PrepareCache();

    // A new quotation: its name, then a copy of the master quotation or an empty file.
    void NewQuotation();
    std::optional<QString> ChooseNewQuotationName();
    bool RemoveFilesOfTheName(const QString& base);
    bool FreeTheNewFileName(QString& target);
    void NewFromMaster(const QString& master, QString target);
    void NewEmptyQuotation(const QString& target);

    // An existing quotation: the file, its checks, the archive unpacked into the cache.
    void OpenDialog();
    void GivenPath(const QString& path);
    void ReadOnlyTestTwinAndRoute(const QString& path);
    bool ReadOnlyTest(const QString& path);
    bool ReadableAndNotHeldElsewhere(const QString& path, bool& answered);
    bool TwinCheck(const QString& path);
    void Unpack(const QString& archive);
    void Opening(const QString& path, bool compressed);
    bool RefusedForOpening(const QString& fileToOpen);
    bool RefusedInCache(const QString& path);
    bool CheckAndConvert(const QString& path, const QString& working, bool compressed);

    // The working copy in the cache, then the load of the quotation's window.
    void FromWorkingCopy(const QString& path, bool compressed);
    bool MayBeCopied(const QString& path, bool compressed);
    void TakeBackStoppedCopy(const QString& path, const QString& quotationFile, bool compressed);
    bool MakeWorkingCopy(const QString& path, const QString& quotationFile, bool compressed);
    bool PasswordAccepted(const QString& quotationFile, bool compressed, bool newWorkingCopy);
    void LoadQuotation(const QString& quotationFile, bool compressed);
    bool BelongsToQuotation(const QString& recorded, const QString& quotationPath) const;

    void Status(const QString& text) { main_.SetStatusText(1, text); }
    QString CacheFolder() const { return ForMainOnly::CacheFolderPath(ForMainOnly::CacheFolderCache); }

    MDIZX& main_;
    bool isNew_ = false;
    bool newWithoutMaster_ = false;
    // The archive's record names a working copy left by a stopped run, which the opening takes back.
    bool stopped_ = false;
    QString recorded_;
    bool loaded_ = false;
    int16_t slot_ = -1;
};

} // namespace FileCommands
