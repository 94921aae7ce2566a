#include "mainwin/MDIZX_File.h"

#include "core/ForMainOnly.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/Wendrix_Settings.h"
#include "mainwin/CommandTable.h"
#include "mainwin/GestionSSMenu.h"
#include "mainwin/Log.h"
#include "mainwin/MDIZX.h"
#include "management/ManagementForm.h"
#include "platform/basic/Clock.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/Events.h"
#include "platform/ui/InputBox.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/winsys/Profile.h"
#include "quotefile/CacheFolders.h"
#include "quotefile/CommonCreateDev.h"
#include "quotefile/Compression.h"
#include "quotefile/ForMainOnly_Close.h"
#include "quotefile/ForMainOnly_LoadSettings.h"
#include "quotefile/ForMainOnly_Repair.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/ForMainOnly_StoredSheets.h"
#include "quotefile/ForMainOnly_VersionCheck.h"
#include "quotefile/QuotationFileLock.h"
#include "quotefile/QuotationPassword.h"
#include "quotefile/RecentFiles.h"
#include "quotefile/forms/DefaultFile.h"
#include "quotefile/forms/Recuperation.h"
#include "quotefile/forms/Sharing.h"
#include "quotefile/forms/ZipUnzip.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTime>
#include <cmath>
#include <optional>

namespace {

const QString CR = QStringLiteral("\r");
const QString CRLF = QStringLiteral("\r\n");

// The version check runs before the window of the quotation exists: a save that it found
// unfinished, with the dated name of the copy kept for recovery ("" when none), waits here for
// the window that loads the quotation.
std::optional<QString> UnfinishedSaveFound;

QString T(const QString& text) {
    return Localize::TranslateText(text);
}
QString L(const QString& text) {
    return Localize::KeepLiteral(text);
}

bool EndsWithNoCase(const QString& text, const QString& end) {
    return text.endsWith(end, Qt::CaseInsensitive);
}

QString LessLast(const QString& text, int n) {
    return text.left(std::max<qsizetype>(0, text.size() - n));
}

void SayAlreadyOpen(const QString& path) {
    ui::MsgBox(T(QStringLiteral("Le devis ")) + path + T(QStringLiteral(" est déjà ouvert")),
               ui::vbInformation, T(QStringLiteral("Information")));
}

Poste* WindowOf(int16_t slot) {
    return Poste::OfSlot(slot);
}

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
    bool ReadableAndNotHeldElsewhere(const QString& path);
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

void FileCommandRun::Run(int index) {
    main_.ReadOnlyModeActive = 0;
    ForMainOnly::ConversionDone = false;
    ForMainOnly::ConvertedOnOpen = false;
    try {
        if (index == 0 || index == 1)
            NewQuotation();
        else if (index == 2)
            OpenDialog();
        else if (index >= 11 && index <= 19)
            GivenPath(main_.FileToOpen);
        else if (index == 100) {
            main_.FileToOpen = DialogText1;
            Opening(DialogText1, false);
        } else
            Finish();
    } catch (const basic::Error& e) {
        // Whatever a step did not foresee: told, and no slot is left half-used.
        qCWarning(lcMainwin) << "file command" << index << e.what();
        ui::MsgBox(T(QStringLiteral("Le devis n'a pas pu être ouvert.")) +
                       ForMainOnly::ErrorLines(e.Number(), e.Description()),
                   ui::vbCritical);
        if (slot_ >= 0 && !loaded_)
            FreeSlot();
        else
            Finish();
    }
}

void FileCommandRun::Finish() {
    LongOperationRunning = false;
    OpeningQuotation = false;
    ForMainOnly::EnableAllWindows(true);
    main_.ReadOnlyModeActive = 0;
}

void FileCommandRun::EndStep() {
    Status(T(QStringLiteral("Prêt")));
    if (loaded_ && isNew_ && newWithoutMaster_) {
        if (Poste* window = WindowOf(slot_))
            window->State().TaskCurrentlyOpen.clear();
        ForMainOnly::AddToRecentFiles();
        ForMainOnly::RefreshRecentFilesMenu();
    } else if (CurrentQuotationSlot > 0) {
        if (Poste* window = WindowOf(CurrentQuotationSlot))
            window->Tree().ReadInformation(false);
    }
    Finish();
}

void FileCommandRun::FreeSlot() {
    if (Poste* window = WindowOf(slot_))
        window->ReleaseQuotationFileLock();
    ForMainOnly::FreeQuotationSlot(slot_);
    slot_ = -1;
    EndStep();
}

bool FileCommandRun::PrepareCache() {
    if (CacheDrive.size() != 1) {
        ui::MsgBox(T(QStringLiteral("Le cache disque est actif mais le disque cache n'a pas été spécifié !")),
                   ui::vbCritical);
        return false;
    }
    const QString failures[] = {T(QStringLiteral("Imposssible de créer le répertoire cache.")),
                                T(QStringLiteral("Imposssible de créer le répertoire 'RecoverZXV'.")),
                                T(QStringLiteral("Imposssible de créer le répertoire 'LastSaveZXV'."))};
    for (int16_t folder = 0; folder < 3; ++folder) {
        const QString path = ForMainOnly::CacheFolderPath(folder);
        try {
            if (!fs::FolderExists(path))
                fs::MkDir(LessLast(path, 1));
        } catch (const basic::Error& e) {
            qCWarning(lcMainwin) << "file command: cannot create" << path << e.what();
            ui::MsgBox(failures[folder], ui::vbCritical);
            return false;
        }
    }
    for (int16_t folder = 0; folder < 3; ++folder) {
        try {
            const QString pattern = ForMainOnly::CacheFolderPath(folder) + L(QStringLiteral("*.LDB"));
            if (!fs::Dir(pattern).isEmpty())
                fs::Kill(pattern);
        } catch (const basic::Error& e) {
            qCWarning(lcMainwin) << "file command: lock files left in the cache:" << e.what();
        }
    }
    const auto freeSpace = [] {
        return MDIZX::CacheFreeMegabytes ? MDIZX::CacheFreeMegabytes()
                                         : ForMainOnly::CacheDriveFreeMegabytes();
    };
    int32_t free = freeSpace();
    if (free < 100) {
        for (int16_t folder = 0; folder < 3; ++folder) {
            ForMainOnly::PurgeBackupFolder(folder);
            ui::DoEvents();
        }
        free = freeSpace();
        if (free < 100) {
            const QString drive = CacheDrive.toUpper();
            const int answer = ui::MsgBox(
                T(QStringLiteral("La place sur le disque cache a atteint un niveau dangereusement bas (")) +
                    QString::number(free) + QStringLiteral(" MB)") + CRLF +
                    T(QStringLiteral("Zexora requiert 100 MB pour assurer une bonne sécurité.")) + CRLF +
                    CRLF + T(QStringLiteral("Faites de la place sur le disque ")) + drive +
                    QStringLiteral(":") + T(QStringLiteral(" en vidant éventuellement le répertoire ")) +
                    drive + L(QStringLiteral(":\\CacheZXV")) +
                    T(QStringLiteral(" ou changez l'unité du cache SVP !")) + CRLF + CRLF +
                    T(QStringLiteral("Désirez vous tout de même tenter d'ouvrir le devis ?")),
                ui::vbYesNo | ui::vbCritical | ui::vbDefaultButton2, T(QStringLiteral("MANQUE DE PLACE")));
            if (answer != ui::vbYes)
                return false;
        }
    }
    return true;
}

void FileCommandRun::NewQuotation() {
    const QString master = MasterQuotationFile;
    if (UseMasterQuotation && !basic::Trim(master).isEmpty() &&
        EndsWithNoCase(master, QStringLiteral(".DEV"))) {
        ui::MsgBox(T(QStringLiteral("Le fichier spécifié pour contenir les paramètres des nouveaux devis ")) +
                       master + T(QStringLiteral(" comporte un suffixe .DEV et non .DVZ")) + CR + CR +
                       T(QStringLiteral("Spécifiez un fichier .DVZ comme devis master dans le menu "
                                        "'Outils'/'Paramètres des nouveaux devis' SVP.")),
                   ui::vbExclamation, T(QStringLiteral("Information")));
        Finish();
        return;
    }
    if (!PrepareCache()) {
        Finish();
        return;
    }
    isNew_ = true;
    ForMainOnly::EnableAllWindows(false);
    LongOperationRunning = true;
    Status(T(QStringLiteral("Choisir le devis à créer")));
    const std::optional<QString> base = ChooseNewQuotationName();
    if (!base || !RemoveFilesOfTheName(*base)) {
        Finish();
        return;
    }
    QString target = *base + L(QStringLiteral(".dev"));
    if (!FreeTheNewFileName(target)) {
        Finish();
        return;
    }
    Status(T(QStringLiteral("Création du devis en cours...")));
    ForMainOnly::DeleteFileIfExists(target);
    if (UseMasterQuotation)
        NewFromMaster(master, target);
    else
        NewEmptyQuotation(target);
}

// The save dialog; the name chosen without its extension, as the user typed it (the file is made
// under that name; proper case is for showing it), unless a quotation of that name is open already
// (said) or the user cancels.
std::optional<QString> FileCommandRun::ChooseNewQuotationName() {
    ui::CommonDialog dialog(&main_);
    dialog.DefaultExt = L(QStringLiteral("DEV"));
    dialog.Filter = T(QStringLiteral("Fichiers DEVIS (*.dev;*.dvz)")) + L(QStringLiteral("|*.dev;*.dvz"));
    dialog.FilterIndex = 1;
    dialog.DialogTitle = T(QStringLiteral("Nouveau devis..."));
    dialog.InitDir =
        !basic::Trim(QuotationFolder).isEmpty() ? basic::Trim(QuotationFolder) : LastQuotationFolder;
    dialog.FileName = L(QStringLiteral("*.dev;*.dvz"));
    dialog.Flags = ui::cdlOFNCreatePrompt | ui::cdlOFNNoReadOnlyReturn | ui::cdlOFNHideReadOnly;
    if (!dialog.ShowSave())
        return std::nullopt;
    const QString chosen = basic::Trim(dialog.FileName);
    if (chosen.isEmpty())
        return std::nullopt;
    QString base = chosen;
    if (EndsWithNoCase(base, QStringLiteral(".DEV")) || EndsWithNoCase(base, QStringLiteral(".DVZ")))
        base = LessLast(base, 3);
    if (base.size() < 4)
        base = QStringLiteral("ABC.");
    for (int16_t i = 0; i < ForMainOnly::QuotationSlotCount(); ++i) {
        const QString path = basic::Trim(ForMainOnly::Slot(i).QuotationFilePaths);
        if (!path.isEmpty() &&
            base.compare(LessLast(ForMainOnly::GetQuotationPath(i), 3), Qt::CaseInsensitive) == 0) {
            ui::MsgBox(
                T(QStringLiteral("Le devis ")) + chosen +
                    T(QStringLiteral(" ou le fichier compressé correspondant (.DVZ) est déjà ouvert.")),
                ui::vbInformation, T(QStringLiteral("Information")));
            return std::nullopt;
        }
    }
    base = basic::Trim(base);
    if (base.endsWith(QLatin1Char('.')))
        base.chop(1);
    return base;
}

// A .DEV or .DVZ of the new name gives way once the user agrees; false when it stays.
bool FileCommandRun::RemoveFilesOfTheName(const QString& base) {
    const QString dev = base + L(QStringLiteral(".DEV"));
    const QString dvz = base + L(QStringLiteral(".DVZ"));
    if (!fs::FileExists(dev) && !fs::FileExists(dvz))
        return true;
    const int answer = ui::MsgBox(
        T(QStringLiteral("Le fichier ")) + base + T(QStringLiteral(".DEV , ou sa version compressée ")) +
            base + T(QStringLiteral(".DVZ existe déjà.")) + CRLF + CRLF +
            T(QStringLiteral("Désirez vous l'écraser ?")),
        ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, T(QStringLiteral("Ecraser le fichier ?")));
    if (answer != ui::vbYes)
        return false;
    for (const QString& path : {dev, dvz}) {
        try {
            if (fs::FileExists(path))
                fs::Kill(path);
        } catch (const basic::Error&) {
            ui::MsgBox(T(QStringLiteral("Impossible de détruire le fichier ")) + path, ui::vbCritical);
            return false;
        }
    }
    return true;
}

// The new file's path checked and completed; a file still there that cannot be deleted is in use
// elsewhere (said).
bool FileCommandRun::FreeTheNewFileName(QString& target) {
    if (!Wendrix::ValidateFilePath(target, L(QStringLiteral(".DEV"))))
        return false;
    Status(T(QStringLiteral("Chargement du devis en cours...")));
    try {
        if (fs::FileExists(target))
            fs::Kill(target);
    } catch (const basic::Error& e) {
        ui::MsgBox(T(QStringLiteral("Le fichier que vous souhaitez créer existe")) + CR +
                       T(QStringLiteral("déjà et est actuellement employé par ailleurs !")) + CR +
                       T(QStringLiteral("Donnez un autre nom au nouveau fichier.")) +
                       ForMainOnly::ErrorLines(e.Number(), e.Description()),
                   ui::vbExclamation);
        Status(T(QStringLiteral("Prêt")));
        return false;
    }
    return true;
}

// The master quotation copied under the new name (an archive stays an archive), then opened as
// any chosen file.
void FileCommandRun::NewFromMaster(const QString& master, QString target) {
    if (basic::Trim(master).isEmpty()) {
        ui::MsgBox(
            T(QStringLiteral("Vous n'avez pas spécifié le fichier master dans la fontion 'Paramètres des "
                             "nouveaux devis' !")),
            ui::vbInformation);
    } else if (!fs::FileExists(master)) {
        ui::MsgBox(T(QStringLiteral("Le fichier master spécifié ")) + master +
                       T(QStringLiteral(" est introuvable.")),
                   ui::vbCritical);
    } else {
        Status(T(QStringLiteral("Duplication du devis master...")));
        ForMainOnly::EnableAllWindows(false);
        LongOperationRunning = true;
        if (EndsWithNoCase(master, QStringLiteral(".DVZ")))
            target = LessLast(target, 4) + L(QStringLiteral(".DVZ"));
        try {
            fs::FileCopy(master, target);
            main_.FileToOpen = target;
            ReadOnlyTestTwinAndRoute(target);
            return;
        } catch (const basic::Error&) {
            ui::MsgBox(
                T(QStringLiteral("Impossible de dupliquer le fichier ")) + master +
                    T(QStringLiteral(" vers ")) + target + CR + CR +
                    T(QStringLiteral("Vérifiez la place sur le disque SVP et assurez vous que les fichiers "
                                     "ne sont pas employés par ailleurs")),
                ui::vbCritical);
        }
    }
    Status(T(QStringLiteral("Prêt")));
    Finish();
}

// An empty quotation database in a new slot, then its working copy and its window.
void FileCommandRun::NewEmptyQuotation(const QString& target) {
    slot_ = ForMainOnly::AllocateQuotationSlot();
    CurrentQuotationSlot = slot_;
    ForMainOnly::Slot(slot_).QuotationFilePaths = target;
    LastQuotationFolder = Wendrix::GetDirectoryOfPath(target);
    try {
        CommonCreateDev::CreateQuotationDatabase(target, true, false, false);
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "new quotation:" << e.what();
        ui::MsgBox(T(QStringLiteral("Impossible de créer le fichier.")) + CR +
                       T(QStringLiteral("Vérifiez la place et les droits sur le disque SVP")),
                   ui::vbCritical);
        ForMainOnly::FreeQuotationSlot(slot_);
        slot_ = -1;
        Status(T(QStringLiteral("Prêt")));
        Finish();
        return;
    }
    ui::DoEvents();
    Wendrix::SaveSettings();
    newWithoutMaster_ = true;
    main_.FileToOpen = target;
    FromWorkingCopy(target, false);
}

void FileCommandRun::OpenDialog() {
    if (!PrepareCache()) {
        Finish();
        return;
    }
    ForMainOnly::EnableAllWindows(false);
    LongOperationRunning = true;
    Status(T(QStringLiteral("Choisir le devis à ouvrir")));
    ui::CommonDialog dialog(&main_);
    dialog.DefaultExt = L(QStringLiteral("DVZ"));
    dialog.Filter = T(QStringLiteral("Fichiers DEVIS (*.dev;*.dvz)")) + L(QStringLiteral("|*.dev;*.dvz"));
    dialog.FilterIndex = 1;
    dialog.DialogTitle = T(QStringLiteral("Ouvrir devis"));
    if (!basic::Trim(QuotationFolder).isEmpty()) {
        dialog.InitDir = basic::Trim(QuotationFolder);
        dialog.FileName = L(QStringLiteral("*.dev;*.dvz"));
    } else if (!ForMainOnly::LastFileDialogPath.isEmpty()) {
        dialog.InitDir = Wendrix::GetDirectoryOfPath(ForMainOnly::LastFileDialogPath);
        dialog.FileName = Wendrix::GetFileNameOfPath(ForMainOnly::LastFileDialogPath);
    } else {
        dialog.InitDir = LastQuotationFolder;
        dialog.FileName = L(QStringLiteral("*.dev;*.dvz"));
    }
    dialog.Flags = ui::cdlOFNFileMustExist | ui::cdlOFNPathMustExist | ui::cdlOFNHideReadOnly;
    if (!dialog.ShowOpen()) {
        Finish();
        return;
    }
    main_.FileToOpen = dialog.FileName;
    ReadOnlyTestTwinAndRoute(dialog.FileName);
}

void FileCommandRun::GivenPath(const QString& path) {
    if (!PrepareCache()) {
        Finish();
        return;
    }
    if (basic::Trim(path).size() < 4) {
        Finish();
        return;
    }
    ReadOnlyTestTwinAndRoute(path);
}

void FileCommandRun::ReadOnlyTestTwinAndRoute(const QString& path) {
    if (!ReadOnlyTest(path) || !TwinCheck(path)) {
        Finish();
        return;
    }
    if (!EndsWithNoCase(path, QStringLiteral(".DVZ"))) {
        Opening(path, false);
        return;
    }
    main_.FileToOpen = basic::Trim(path);
    Unpack(basic::Trim(path));
}

bool FileCommandRun::ReadOnlyTest(const QString& path) {
    if (basic::Trim(path).isEmpty())
        return true;
    if (!ReadableAndNotHeldElsewhere(basic::Trim(path)))
        return false;
    try {
        const QString probe =
            Wendrix::GetDirectoryOfPath(basic::Trim(path)) + L(QStringLiteral("ZXtryfl0.tmp"));
        fs::WriteTextLines(probe, {L(QStringLiteral("Check write"))});
        fs::Kill(probe);
    } catch (const basic::Error&) {
        main_.ReadOnlyModeActive = -1;
    }
    bool readOnlyAttribute = false;
    const bool exists = fs::FileExists(path);
    try {
        readOnlyAttribute = exists && (fs::GetAttr(path) & fs::vbReadOnly) != 0;
    } catch (const basic::Error&) {
    }
    if (exists && (main_.ReadOnlyModeActive != 0 || readOnlyAttribute)) {
        const int answer = ui::MsgBox(
            T(QStringLiteral("Le fichier ")) + basic::ProperCase(path) +
                T(QStringLiteral(
                    " est en lecture seule ou le répertoire dans lequel il se trouve ne permet pas "
                    "l'écriture !")) +
                CRLF + CRLF +
                T(QStringLiteral(
                    "Vous pouvez l'ouvrir mais vous ne pourrez pas y enregistrer vos éventuelles "
                    "modifications.")) +
                CRLF + CRLF + T(QStringLiteral("Désirez vous l'ouvrir tout de même ?")),
            ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, T(QStringLiteral("LECTURE SEULE")));
        if (answer != ui::vbYes)
            return false;
        main_.ReadOnlyModeActive = -1;
    }
    return true;
}

// Before the read-only question: a file that cannot be read is refused; an archive that another
// program has open is refused as open already (that program's lock keeps it from being read); a
// database file that another program has open may be opened read-only only, so that its holder's
// saves are never overwritten. False when the opening stops here.
bool FileCommandRun::ReadableAndNotHeldElsewhere(const QString& path) {
    if (!fs::FileExists(path))
        return true;
    if (!fs::CanRead(path)) {
        ui::MsgBox(T(QStringLiteral("Impossible de lire le fichier ")) + path, ui::vbCritical,
                   T(QStringLiteral("Lecture impossible")));
        return false;
    }
    if (!ForMainOnly::QuotationHeldElsewhere(path))
        return true;
    if (EndsWithNoCase(path, QStringLiteral(".DVZ"))) {
        SayAlreadyOpen(path);
        return false;
    }
    main_.ReadOnlyModeActive = -1;
    return true;
}

bool FileCommandRun::TwinCheck(const QString& path) {
    QString stem = LessLast(basic::Trim(path).toUpper(), 3);
    if (stem.size() < 3)
        stem = QStringLiteral("ABC");
    for (int16_t i = 0; i < ForMainOnly::QuotationSlotCount(); ++i) {
        if (basic::Trim(ForMainOnly::Slot(i).QuotationFilePaths).isEmpty())
            continue;
        const QString other = LessLast(basic::Trim(ForMainOnly::GetQuotationPath(i)).toUpper(), 3);
        if (stem.compare(other, Qt::CaseInsensitive) != 0)
            continue;
        if (EndsWithNoCase(path, QStringLiteral("DEV")))
            ui::MsgBox(
                T(QStringLiteral("Le devis ")) + path +
                    T(QStringLiteral(" ou le fichier compressé correspondant (.DVZ) est déjà ouvert.")),
                ui::vbInformation, T(QStringLiteral("Information")));
        else
            ui::MsgBox(
                T(QStringLiteral("Le devis ")) + path +
                    T(QStringLiteral(" ou le fichier non compressé correspondant (.DEV) est déjà ouvert.")),
                ui::vbInformation, T(QStringLiteral("Information")));
        return false;
    }
    return true;
}

// A recorded copy is taken back only when it is a working copy of this very quotation: in the
// cache folder and named after the quotation's file, so a foreign or edited record never makes us
// resume someone else's work.
bool FileCommandRun::BelongsToQuotation(const QString& recorded, const QString& quotationPath) const {
    if (Wendrix::GetDirectoryOfPath(recorded).compare(CacheFolder(), Qt::CaseInsensitive) != 0)
        return false;
    const QString name = Wendrix::GetFileNameOfPath(recorded);
    const QString stem = LessLast(Wendrix::GetFileNameOfPath(quotationPath), 4);
    return name.size() == stem.size() + 10 && name.startsWith(stem + QLatin1Char('~'), Qt::CaseInsensitive) &&
           ForMainOnly::IsStoppedCopy(name);
}

// The archive unpacked into the cache, unless its record names a working copy left by a stopped
// run; then the .DEV beside it is opened from the cache.
void FileCommandRun::Unpack(const QString& archive) {
    recorded_ = ForMainOnly::GetFullNameInCache(archive, true);
    stopped_ = !recorded_.isEmpty() && fs::FileExists(recorded_) && BelongsToQuotation(recorded_, archive);
    if (!stopped_) {
        DialogText5.clear();
        DialogText6 = archive;
        DialogText7 = L(QStringLiteral("DEZIPINCACHE"));
        DialogText8.clear();
        ZipUnzip::Run(&main_);
        if (!DialogText5.isEmpty()) {
            Finish();
            return;
        }
    }
    const QString dev = basic::ProperCase(LessLast(archive, 4) + L(QStringLiteral(".DEV")));
    main_.FileToOpen = dev;
    Opening(dev, true);
}

void FileCommandRun::Opening(const QString& path, bool compressed) {
    const QString fileToOpen = basic::Trim(path);
    if (!fileToOpen.isEmpty())
        LastQuotationFolder = Wendrix::GetDirectoryOfPath(fileToOpen);
    if (compressed && stopped_) {
        slot_ = ForMainOnly::AllocateQuotationSlot();
        CurrentQuotationSlot = slot_;
        ForMainOnly::Slot(slot_).QuotationFilePaths = path;
        FromWorkingCopy(path, true);
        return;
    }
    if (fileToOpen.isEmpty()) {
        if (CurrentQuotationSlot > 0)
            if (Poste* window = WindowOf(CurrentQuotationSlot))
                window->Tree().ReadInformation(false);
        Finish();
        return;
    }
    if (RefusedForOpening(fileToOpen)) {
        Finish();
        return;
    }
    OpeningQuotation = true;
    ForMainOnly::EnableAllWindows(false);
    LongOperationRunning = true;
    ui::DoEvents();
    QString checked = fileToOpen;
    if (!Wendrix::ValidateFilePath(checked, L(QStringLiteral(".DEV")))) {
        Finish();
        return;
    }
    const QString unpacked = CacheFolder() + Wendrix::GetFileNameOfPath(checked);
    if (!compressed && !fs::FileExists(checked)) {
        ui::MsgBox(
            EndsWithNoCase(checked, QStringLiteral("DEV"))
                ? T(QStringLiteral("Le fichier sélectionné n'existe plus ou bien il a été compressé et porte "
                                   "maintenant un suffixe .DVZ !"))
                : T(QStringLiteral(
                      "Le fichier sélectionné n'existe plus ou bien il a été décompressé et porte "
                      "maintenant un suffixe .DEV !")),
            ui::vbInformation);
        Finish();
        return;
    }
    if (compressed && !fs::FileExists(unpacked)) {
        ui::MsgBox(T(QStringLiteral("Le fichier n'a pas pu être décompressé dans le cache ")) + CacheDrive +
                       L(QStringLiteral(":\\CacheZXV !")),
                   ui::vbCritical);
        Finish();
        return;
    }
    slot_ = ForMainOnly::AllocateQuotationSlot();
    CurrentQuotationSlot = slot_;
    ui::SetBusyCursor(true);
    Status(T(QStringLiteral("Ouverture du devis en cours...")));
    QuotationSlot& s = ForMainOnly::Slot(slot_);
    if (!compressed) {
        s.QuotationFilePaths = path;
        LastQuotationFolder = Wendrix::GetDirectoryOfPath(path);
        Wendrix::SaveSettings();
    } else {
        s.QuotationFilePaths = unpacked;
    }
    if (!(isNew_ && newWithoutMaster_) && !CheckAndConvert(path, s.QuotationFilePaths, compressed)) {
        ui::SetBusyCursor(false);
        FreeSlot();
        return;
    }
    ui::SetBusyCursor(false);
    if (compressed)
        ForMainOnly::Slot(slot_).QuotationFilePaths = path;
    FromWorkingCopy(path, compressed);
}

// A file of the cache folder or a quotation already open is not opened (said).
bool FileCommandRun::RefusedForOpening(const QString& fileToOpen) {
    if (RefusedInCache(fileToOpen))
        return true;
    const QString name = fileToOpen.size() < 3 ? QStringLiteral("ABC") : fileToOpen;
    for (int16_t i = 0; i < ForMainOnly::QuotationSlotCount(); ++i) {
        if (name.compare(basic::Trim(ForMainOnly::GetQuotationPath(i)), Qt::CaseInsensitive) == 0) {
            SayAlreadyOpen(fileToOpen);
            return true;
        }
    }
    return false;
}

// The version check of the file about to be opened (its unpacked copy for an archive), which
// upgrades an older file when the user agrees; false when the file is refused.
bool FileCommandRun::CheckAndConvert(const QString& path, const QString& working, bool compressed) {
    // The backup before a conversion copies the file the user picked.
    ForMainOnly::PickedFilePath = compressed ? LessLast(path, 4) + L(QStringLiteral(".dvz")) : path;
    ForMainOnly::ConvertedOnOpen = false;
    UnfinishedSaveFound.reset();
    bool refused = false;
    ForMainOnly::CheckAndConvertQuotation(working, refused, false);
    ForMainOnly::PickedFilePath.clear();
    if (refused)
        return false;
    if (isNew_ && UseMasterQuotation && !basic::Trim(MasterQuotationFile).isEmpty() &&
        ForMainOnly::ConvertedOnOpen)
        ui::MsgBox(T(QStringLiteral("Le devis master que vous utilisez est dans une version antérieure à la "
                                    "version courante. Si vous ne le convertissez pas, vous obtiendrez ce "
                                    "message à chaque création de devis !")),
                   ui::vbExclamation, T(QStringLiteral("Mauvais format du fichier master")));
    return true;
}

// From here the slot holds the path being opened (the .DEV name beside an archive): the working
// copy is made in the cache, or the one a stopped run left is taken back, and the window loads it.
void FileCommandRun::FromWorkingCopy(const QString& path, bool compressed) {
    {
        QuotationSlot& s = ForMainOnly::Slot(slot_);
        s.QuotationOriginalPaths.clear();
        s.QuotationIsCompressed = false;
    }
    ForMainOnly::EnableAllWindows(false);
    LongOperationRunning = true;
    if (!MayBeCopied(path, compressed)) {
        FreeSlot();
        return;
    }
    const QString quotationFile = compressed ? LessLast(path, 4) + L(QStringLiteral(".dvz")) : path;
    if (!(compressed && stopped_)) {
        recorded_ = ForMainOnly::GetFullNameInCache(quotationFile, compressed);
        stopped_ =
            !recorded_.isEmpty() && fs::FileExists(recorded_) && BelongsToQuotation(recorded_, quotationFile);
    }
    bool newWorkingCopy = false;
    if (stopped_) {
        TakeBackStoppedCopy(path, quotationFile, compressed);
    } else {
        if (!MakeWorkingCopy(path, quotationFile, compressed)) {
            FreeSlot();
            return;
        }
        newWorkingCopy = true;
    }
    if (!PasswordAccepted(quotationFile, compressed, newWorkingCopy)) {
        FreeSlot();
        return;
    }
    LoadQuotation(quotationFile, compressed);
}

// The file about to be copied into the cache: not open on this computer, still there, outside the
// cache folder, which exists; false after its message.
bool FileCommandRun::MayBeCopied(const QString& path, bool compressed) {
    for (int16_t i = 0; i < ForMainOnly::QuotationSlotCount(); ++i) {
        if (i != slot_ && ForMainOnly::GetQuotationPath(i).compare(path, Qt::CaseInsensitive) == 0 &&
            !path.isEmpty()) {
            ui::MsgBox(T(QStringLiteral("Le devis sélectionné est déjà ouvert sur votre poste !")),
                       ui::vbCritical);
            return false;
        }
    }
    if (!fs::FolderExists(CacheFolder())) {
        try {
            fs::MkDir(LessLast(CacheFolder(), 1));
        } catch (const basic::Error&) {
            ui::MsgBox(T(QStringLiteral(
                           "Imposssible de créer le répertoire cache. Corrigez ou désactivez le cache !")),
                       ui::vbCritical);
            return false;
        }
    }
    QString checked = path;
    if (!Wendrix::ValidateFilePath(checked, L(QStringLiteral(".DEV"))))
        return false;
    if (compressed && !fs::FileExists(LessLast(path, 4) + L(QStringLiteral(".dvz")))) {
        ui::MsgBox(T(QStringLiteral("Le fichier ")) + LessLast(path, 4) +
                       T(QStringLiteral(".DVZ sélectionné n'est plus présent !")),
                   ui::vbCritical);
        return false;
    }
    if (!compressed && !fs::FileExists(path)) {
        ui::MsgBox(T(QStringLiteral("Le fichier ")) + path +
                       T(QStringLiteral(" sélectionné n'est plus présent !")),
                   ui::vbCritical);
        return false;
    }
    return !RefusedInCache(path);
}

// A file of the cache folder is a working copy: the user opens its quotation, never the copy
// itself (said).
bool FileCommandRun::RefusedInCache(const QString& path) {
    if (Wendrix::GetDirectoryOfPath(path).compare(CacheFolder(), Qt::CaseInsensitive) != 0)
        return false;
    ui::MsgBox(
        T(QStringLiteral("Il est impossible d'ouvrir directement un fichier placé dans le cache disque.")) +
            CRLF + CRLF +
            T(QStringLiteral(
                "Déplacez le dans un autre répertoire ou ouvrez le fichier source correspondant.")),
        ui::vbCritical);
    return true;
}

// The working copy a stopped run left becomes the quotation's again, after the quotation's file
// was set aside in RecoverZXV under a dated name.
void FileCommandRun::TakeBackStoppedCopy(const QString& path, const QString& quotationFile, bool compressed) {
    QString source = path;
    if (EndsWithNoCase(source, QStringLiteral(".DEV")) && !fs::FileExists(source))
        source = LessLast(source, 4) + L(QStringLiteral(".DVZ"));
    if (EndsWithNoCase(source, QStringLiteral(".DVZ")) && !fs::FileExists(source))
        source = LessLast(source, 4) + L(QStringLiteral(".DEV"));
    const QString name = LessLast(Wendrix::GetFileNameOfPath(source), 4) +
                         T(QStringLiteral(" erreur en date ")) +
                         basic::Clock::Current().Now().toString(QStringLiteral("dd-MM-yyyy,HH-mm-ss")) +
                         source.right(4).toUpper();
    const QString recovery =
        ForMainOnly::CacheFolderPath(ForMainOnly::CacheFolderRecover) + basic::ProperCase(name);
    try {
        fs::FileCopy(source, recovery);
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "recovery: no copy set aside:" << e.what();
        ui::MsgBox(T(QStringLiteral("Impossible d'isoler le fichier ")) + source +
                       T(QStringLiteral(" dans le répertoire ")) + CacheDrive +
                       L(QStringLiteral(":\\RecoverZXV\\")),
                   ui::vbCritical);
    }
    const QString kept = main_.StatusText(1);
    main_.SetTimer1Enabled(false);
    Status(T(QStringLiteral("Récupération du fichier dans le cache...")));
    {
        Recuperation window(&main_);
        window.show();
        Wendrix::WaitSeconds(1);
    }
    Status(kept);
    main_.SetTimer1Enabled(true);
    QuotationSlot& s = ForMainOnly::Slot(slot_);
    s.QuotationFilePaths = recorded_;
    s.QuotationOriginalPaths = quotationFile;
    s.QuotationIsCompressed = compressed;
}

// A new working copy in the cache, named after the file with the seconds since midnight: the
// unpacked .DEV renamed, or a copy of the .DEV; the quotation's file records its name unless it
// is opened read-only. False after its message.
bool FileCommandRun::MakeWorkingCopy(const QString& path, const QString& quotationFile, bool compressed) {
    const int seconds = int(std::lround(QTime(0, 0).msecsTo(basic::Clock::Current().Now().time()) / 1000.0));
    const QString working = CacheFolder() + LessLast(Wendrix::GetFileNameOfPath(path), 4) +
                            QStringLiteral("~%1").arg(seconds, 5, 10, QLatin1Char('0')) +
                            L(QStringLiteral(".dev"));
    const QString kept = main_.StatusText(1);
    main_.SetTimer1Enabled(false);
    const auto failed = [&](const QString& message) {
        Status(kept);
        main_.SetTimer1Enabled(true);
        ui::MsgBox(message, ui::vbCritical);
        return false;
    };
    if (compressed) {
        Status(T(QStringLiteral("Affectation du nom en cache au devis...")));
        try {
            fs::Name(CacheFolder() + Wendrix::GetFileNameOfPath(path), working);
        } catch (const basic::Error&) {
            return failed(
                T(QStringLiteral("Impossible de renommer le fichier dans le cache disque, vérifiez ou "
                                 "désactivez le cache !")));
        }
    } else {
        Status(T(QStringLiteral("Transfert dans le cache en cours...")));
        try {
            fs::FileCopy(path, working);
        } catch (const basic::Error&) {
            return failed(
                T(QStringLiteral("Impossible de copier le fichier dans le cache disque, vérifiez la "
                                 "place sur le cache ou désactivez le cache !")));
        }
    }
    Status(kept);
    main_.SetTimer1Enabled(true);
    if (main_.ReadOnlyModeActive == 0) {
        bool recordFailed = false;
        bool isArchive = compressed;
        ForMainOnly::SetFullNameInCache(quotationFile, working, recordFailed, isArchive);
        if (recordFailed) {
            ui::MsgBox(compressed
                           ? T(QStringLiteral("Impossible d'incrire le nom temporaire du fichier cache dans "
                                              "le fichier compressé initial."))
                           : T(QStringLiteral("Impossible d'incrire le nom temporaire du fichier cache dans "
                                              "le fichier initial.")),
                       ui::vbCritical);
            return false;
        }
    }
    QuotationSlot& s = ForMainOnly::Slot(slot_);
    s.QuotationOriginalPaths = quotationFile;
    s.QuotationIsCompressed = compressed;
    s.QuotationFilePaths = working;
    return true;
}

// The quotation's password asked when it has one. A wrong one ends the opening: a working copy
// made for it goes, with the record that names it.
bool FileCommandRun::PasswordAccepted(const QString& quotationFile, bool compressed, bool newWorkingCopy) {
    const QString working = ForMainOnly::Slot(slot_).QuotationFilePaths;
    bool openFailed = false;
    int version = 0;
    QString language;
    QString password;
    ForMainOnly::ReadQuotationHeader(working, openFailed, version, language, password);
    if (basic::Trim(password).isEmpty())
        return true;
    const QString typed = ui::InputBox(T(QStringLiteral("Entrez le mot de passe pour ce devis SVP : ")),
                                       T(QStringLiteral("Mot de passe requis")), QString(), std::nullopt,
                                       std::nullopt, ui::InputEcho::Masked);
    if (ForMainOnly::QuotationPasswordMatches(password, typed))
        return true;
    if (!basic::Trim(typed).isEmpty())
        ui::MsgBox(T(QStringLiteral("Mot de passe erroné !")), ui::vbCritical, T(QStringLiteral("Erreur")));
    if (newWorkingCopy && working.startsWith(CacheFolder(), Qt::CaseInsensitive)) {
        if (main_.ReadOnlyModeActive == 0) {
            bool failed = false;
            bool isArchive = compressed;
            ForMainOnly::SetFullNameInCache(quotationFile, QString(), failed, isArchive);
        }
        ForMainOnly::DeleteFileIfExists(working);
    }
    return false;
}

// The quotation's window, new or the slot's, loads the working copy, takes the lock on the
// quotation's file and shows.
void FileCommandRun::LoadQuotation(const QString& quotationFile, bool compressed) {
    ui::SetBusyCursor(true);
    Status(T(QStringLiteral("Chargement du devis en cours...")));
    Poste* window = WindowOf(slot_);
    if (!window) {
        window = new Poste;
        QMdiSubWindow* frame = main_.MdiArea()->addSubWindow(window);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(window, &QObject::destroyed, frame, &QObject::deleteLater);
        ForMainOnly::Slot(slot_).QuotationWindows = window;
    }
    window->QuotationIDValue = slot_;
    window->State().ErrorWhileLoadingIt = UnfinishedSaveFound.has_value();
    window->State().ErrorMyTimeDev = UnfinishedSaveFound.value_or(QString());
    UnfinishedSaveFound.reset();
    bool failed = false;
    ForMainOnly::LoadQuotationSettings(failed);
    try {
        // A quotation opened read-only is never written back: a lock of its own would only keep the
        // program that has it open for writing from saving it (a file in use cannot be replaced).
        if (main_.ReadOnlyModeActive == 0)
            window->TakeQuotationFileLock(quotationFile, compressed);
        else
            window->ReleaseQuotationFileLock();
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "file command: the quotation file cannot be locked:" << e.what();
        ui::SetBusyCursor(false);
        ui::MsgBox(T(QStringLiteral("Le fichier ")) + quotationFile +
                       T(QStringLiteral(" est employé par ailleurs.")) +
                       ForMainOnly::ErrorLines(e.Number(), e.Description()),
                   ui::vbCritical);
        FreeSlot();
        return;
    }
    if (failed) {
        ui::SetBusyCursor(false);
        FreeSlot();
        return;
    }
    ForMainOnly::AddToRecentFiles();
    ForMainOnly::RefreshRecentFilesMenu();
    window->State().AdevisIsLoaded = true;
    window->State().CalcReallyEverything = false;
    window->Tree().AlreadyCollapsed = false;
    window->State().MasterDoNotCalcTree = true;
    window->State().MyFileIsReadOnly = main_.ReadOnlyModeActive != 0;
    ForMainOnly::EnableAllWindows(false);
    LongOperationRunning = true;
    main_.AddWindowListItem(ForMainOnly::GetQuotationPath(slot_), slot_);
    try {
        window->EmulateFormLoading();
    } catch (const basic::Error& e) {
        ui::SetBusyCursor(false);
        if (!dynamic_cast<const Poste::LoadStopped*>(&e))
            ui::MsgBox(T(QStringLiteral("Le devis n'a pas pu être chargé.")) +
                           ForMainOnly::ErrorLines(e.Number(), e.Description()),
                       ui::vbCritical);
        window->CloseDataConnections();
        main_.RemoveWindowListItem();
        FreeSlot();
        return;
    }
    ForMainOnly::DeleteFileIfExists(ForMainOnly::EnvironmentSheetFile(slot_));
    window->State().RecordEnvironSheet = false;
    window->State().MasterDoNotCalcTree = false;
    window->show();
    window->QuotationIDValue = slot_;
    ForMainOnly::Slot(slot_).QuotationSlotInUse = true;
    loaded_ = true;
    ui::DoEvents();
    OpeningQuotation = false;
    main_.RefreshMenus();
    main_.UpdateMenusForContext(false);
    if (isNew_ && UseManagementBase)
        ForMainOnly::ShowManagementForm();
    if (ForMainOnly::EnableToolBars)
        ForMainOnly::EnableToolBars(true);
    ui::SetBusyCursor(false);
    EndStep();
}
} // namespace

void MDIZX::FileCommandItem(int index) {
    FileCommandRun(*this).Run(index);
}

void MDIZX::InstallFileCommands() {
    InstallCommandDispatch();
    FileCommand = [this](int index) { FileCommandItem(index); };
    Poste::MainFileCommand = [this](int index) { MnuFileItem_Click(index); };
    ForMainOnly::VersionCheckWindows.MarkErrorWhileLoading = [](const QString& errorMyTimeDev) {
        UnfinishedSaveFound = errorMyTimeDev;
    };
    // The sharing dialog saves through the quotation window's own command, messages included.
    ForMainOnly::SharingSaveCommand = [] {
        if (Poste* window = WindowOf(CurrentQuotationSlot))
            window->MnuFileItem_Click(4);
    };
    ForMainOnly::SetRecentFileTool = [this](int number, bool visible, const QString& caption,
                                            const QString& description, const QString& category) {
        if (number < 1 || number > 4)
            return;
        RecentFileTool& tool = RecentFileTools[size_t(number - 1)];
        tool.visible = visible;
        if (visible) {
            tool.caption = caption;
            tool.description = description;
            tool.category = category;
        }
        GestionSSMenu::ToolStates tools(*SSToolBarsMDIZX);
        if (ui::Tool* menuTool = tools.Tool(QStringLiteral("ID_RecentFile%1").arg(number))) {
            GestionSSMenu::ToolStates::Show(*menuTool, visible);
            if (visible) {
                menuTool->SetName(caption);
                menuTool->SetDescription(description);
                menuTool->SetCategory(category);
            }
        }
    };
    ForMainOnly::RefreshRecentFilesMenu();
}

void MDIZX::OpenRecentFile(int number) {
    OpenRecentFileOfTool(QStringLiteral("ID_RecentFile%1").arg(number));
}

void MDIZX::ShowSharingTool() {
    if (ForMainOnly::GetWhereAmI() == QStringLiteral("A"))
        ForMainOnly::ShowSharing();
}

void MDIZX::OptimizeCurrentQuotation() {
    const QString view = ForMainOnly::GetWhereAmI();
    if (view == QStringLiteral("X"))
        return;
    Poste* window = WindowOf(CurrentQuotationSlot);
    if (!window)
        return;
    // Cleared on every way out: a flag left set would make every later save a compaction.
    struct Reindexing {
        Reindexing() { ForMainOnly::ReindexInProgress = true; }
        ~Reindexing() { ForMainOnly::ReindexInProgress = false; }
    } reindexing;
    Commands::SaveInView(*window, view.at(0));
}

QString MDIZX::WindowListId(int16_t slot) {
    return GestionSSMenu::WindowListId(slot);
}

void MDIZX::AddWindowListItem(const QString& quotationPath, int16_t slot) {
    GestionSSMenu::AddWindowListItem(*SSToolBarsMDIZX, quotationPath, slot);
}

void MDIZX::RemoveWindowListItem() {
    GestionSSMenu::RemoveWindowListItem(*SSToolBarsMDIZX);
}

void MDIZX::RebuildWindowList() {
    GestionSSMenu::RebuildWindowList(*SSToolBarsMDIZX);
}

void MDIZX::RefreshMenus() {
    GestionSSMenu::RefreshMenus(*SSToolBarsMDIZX);
}

ui::ToolRegistry* MDIZX::MainTools() {
    return SSToolBarsMDIZX;
}

void MDIZX::PopupMenu(const QString& menuId) {
    SSToolBarsMDIZX->PopupMenu(menuId);
}

void MDIZX::UpdateMenusForContext(bool keepRepaintOff) {
    GestionSSMenu::UpdateMenusForContext(*SSToolBarsMDIZX, keepRepaintOff);
}

void MDIZX::ShowDefaultFile() {
    DefaultFile dialog(this);
    ui::ShowModal(dialog);
}

namespace ForMainOnly {

void RefreshAfterFileAction() {}

void DeleteQuotationOrBaseFile() {
    ui::CommonDialog dialog(core::MainWindow() ? core::MainWindow()->Window() : nullptr);
    dialog.DefaultExt = L(QStringLiteral("DEV"));
    dialog.Filter = T(QStringLiteral("Fichiers Zexora (*.dev;*.dvz;*.grp;*.zxb;*.vdb)")) +
                    L(QStringLiteral("|*.dev;*.dvz;*.grp;*.zxb;*.vdb"));
    dialog.FilterIndex = 1;
    dialog.DialogTitle = T(QStringLiteral("Détruire un fichier"));
    dialog.FileName = L(QStringLiteral("*.dev;*.dvz;*.zxb;*.vdb"));
    if (!basic::Trim(QuotationFolder).isEmpty())
        dialog.InitDir = basic::Trim(QuotationFolder);
    else if (!LastArchiveDialogPath.isEmpty())
        dialog.InitDir = Wendrix::GetDirectoryOfPath(LastArchiveDialogPath);
    else
        dialog.InitDir = LastQuotationFolder;
    dialog.Flags = ui::cdlOFNFileMustExist | ui::cdlOFNPathMustExist | ui::cdlOFNNoReadOnlyReturn |
                   ui::cdlOFNHideReadOnly;
    if (!dialog.ShowOpen())
        return;
    LastArchiveDialogPath = dialog.FileName;
    const QString path = basic::Trim(dialog.FileName);
    // An open archive is kept by its lock: deleting it fails below with the message of a file in use.
    if (EndsWithNoCase(path, QStringLiteral(".DEV")) && IsOpenQuotationFile(path)) {
        ui::MsgBox(T(QStringLiteral("Le fichier ")) + path + T(QStringLiteral(" est ouvert !")) + CRLF +
                       CRLF + T(QStringLiteral("Fermez le avant de le détruire SVP.")),
                   ui::vbCritical);
        return;
    }
    const int answer = ui::MsgBox(
        T(QStringLiteral("Etes-vous certain de vouloir détruire de manière irréversible le fichier ")) +
            path + QStringLiteral(" ?"),
        ui::vbYesNo | ui::vbInformation | ui::vbDefaultButton2);
    if (answer != ui::vbYes)
        return;
    try {
        fs::Kill(path);
        ui::MsgBox(T(QStringLiteral("Le fichier ")) + path + T(QStringLiteral(" a été détruit !")),
                   ui::vbInformation);
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "delete command:" << path << e.what();
        ui::MsgBox(T(QStringLiteral("Impossible de détruire le fichier ")) + path +
                       T(QStringLiteral(
                           ". Assurez vous qu'il ne soit pas ouvert par une autre application ou un autre "
                           "utilisateur !")),
                   ui::vbCritical);
    }
}

} // namespace ForMainOnly
