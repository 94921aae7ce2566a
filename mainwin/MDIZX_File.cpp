#include "mainwin/MDIZX_File.h"

#include "core/ForMainOnly.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/Wendrix_Settings.h"
#include "mainwin/Log.h"
#include "mainwin/MDIZX.h"
#include "mainwin/ToolPersonalization.h"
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
#include "quotefile/QuotationPassword.h"
#include "quotefile/RecentFiles.h"
#include "quotefile/forms/DefaultFile.h"
#include "quotefile/forms/Recuperation.h"
#include "quotefile/forms/Sharing.h"
#include "quotefile/forms/ZipUnzip.h"
#include "quotewin/shell/Poste.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTime>
#include <cmath>

namespace {

const QString CR = QStringLiteral("\r");
const QString CRLF = QStringLiteral("\r\n");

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

Poste* WindowOf(int16_t slot) {
    if (slot < 0 || slot >= ForMainOnly::QuotationSlotCount())
        return nullptr;
    return dynamic_cast<Poste*>(ForMainOnly::Slot(slot).QuotationWindows);
}

// One run of the file command: what it learns on the way from the choice of the file to the
// loaded quotation.
class FileCommandRun {
public:
    explicit FileCommandRun(MDIZX& main) : main_(main) {}

    void Run(int index);

private:
    void Finish();
    void EndStep();
    void FreeSlot();
    bool PrepareCache();
    void NewQuotation();
    void OpenDialog();
    void GivenPath();
    void ReadOnlyTestTwinAndRoute();
    bool ReadOnlyTest();
    bool TwinCheck();
    void Unpack();
    void Opening(bool compressed);
    void FromWorkingCopy(bool compressed);
    bool BelongsToQuotation(const QString& recorded, const QString& quotationPath) const;

    void Status(const QString& text) { main_.SetStatusText(1, text); }
    QString CacheFolder() const { return ForMainOnly::CacheFolderPath(ForMainOnly::CacheFolderCache); }

    MDIZX& main_;
    bool isNew_ = false;
    bool newWithoutMaster_ = false;
    bool stopped_ = false;
    bool loaded_ = false;
    QString recorded_;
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
            GivenPath();
        else if (index == 100) {
            main_.FileToOpen = DialogText1;
            Opening(false);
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
            window->TaskCurrentlyOpen.clear();
        ForMainOnly::AddToRecentFiles();
        ForMainOnly::RefreshRecentFilesMenu();
    } else if (CurrentQuotationSlot > 0) {
        if (Poste* window = WindowOf(CurrentQuotationSlot))
            window->ReadInformation(false);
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

    ui::CommonDialog dialog(&main_);
    dialog.DefaultExt = L(QStringLiteral("DEV"));
    dialog.Filter = T(QStringLiteral("Fichiers DEVIS (*.dev;*.dvz)")) + L(QStringLiteral("|*.dev;*.dvz"));
    dialog.FilterIndex = 1;
    dialog.DialogTitle = T(QStringLiteral("Nouveau devis..."));
    dialog.InitDir =
        !basic::Trim(QuotationFolder).isEmpty() ? basic::Trim(QuotationFolder) : LastQuotationFolder;
    dialog.FileName = L(QStringLiteral("*.dev;*.dvz"));
    dialog.Flags = ui::cdlOFNCreatePrompt | ui::cdlOFNNoReadOnlyReturn | ui::cdlOFNHideReadOnly;
    if (!dialog.ShowSave()) {
        Finish();
        return;
    }
    const QString chosen = basic::Trim(dialog.FileName);
    if (chosen.isEmpty()) {
        Finish();
        return;
    }
    QString base = chosen.toUpper();
    if (base.endsWith(QStringLiteral(".DEV")) || base.endsWith(QStringLiteral(".DVZ")))
        base = LessLast(base, 3);
    base = basic::ProperCase(base);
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
            Finish();
            return;
        }
    }
    base = basic::ProperCase(basic::Trim(base));
    if (base.endsWith(QLatin1Char('.')))
        base.chop(1);
    QString target = basic::ProperCase(base + L(QStringLiteral(".DEV")));
    const QString dev = base + L(QStringLiteral(".DEV"));
    const QString dvz = base + L(QStringLiteral(".DVZ"));
    if (fs::FileExists(dev) || fs::FileExists(dvz)) {
        const int answer = ui::MsgBox(
            T(QStringLiteral("Le fichier ")) + base + T(QStringLiteral(".DEV , ou sa version compressée ")) +
                base + T(QStringLiteral(".DVZ existe déjà.")) + CRLF + CRLF +
                T(QStringLiteral("Désirez vous l'écraser ?")),
            ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, T(QStringLiteral("Ecraser le fichier ?")));
        if (answer != ui::vbYes) {
            Finish();
            return;
        }
        for (const QString& path : {dev, dvz}) {
            try {
                if (fs::FileExists(path))
                    fs::Kill(path);
            } catch (const basic::Error&) {
                ui::MsgBox(T(QStringLiteral("Impossible de détruire le fichier ")) + path, ui::vbCritical);
                Finish();
                return;
            }
        }
    }
    if (!Wendrix::ValidateFilePath(target, L(QStringLiteral(".DEV")))) {
        Finish();
        return;
    }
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
        Finish();
        return;
    }
    Status(T(QStringLiteral("Création du devis en cours...")));
    ForMainOnly::DeleteFileIfExists(target);

    if (UseMasterQuotation) {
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
                ReadOnlyTestTwinAndRoute();
                return;
            } catch (const basic::Error&) {
                ui::MsgBox(T(QStringLiteral("Impossible de dupliquer le fichier ")) + master +
                               T(QStringLiteral(" vers ")) + target + CR + CR +
                               T(QStringLiteral(
                                   "Vérifiez la place sur le disque SVP et assurez vous que les fichiers "
                                   "ne sont pas employés par ailleurs")),
                           ui::vbCritical);
            }
        }
    } else {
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
        FromWorkingCopy(false);
        return;
    }
    Status(T(QStringLiteral("Prêt")));
    Finish();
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
    ReadOnlyTestTwinAndRoute();
}

void FileCommandRun::GivenPath() {
    if (!PrepareCache()) {
        Finish();
        return;
    }
    if (basic::Trim(main_.FileToOpen).size() < 4) {
        Finish();
        return;
    }
    ReadOnlyTestTwinAndRoute();
}

void FileCommandRun::ReadOnlyTestTwinAndRoute() {
    if (!ReadOnlyTest() || !TwinCheck()) {
        Finish();
        return;
    }
    if (!EndsWithNoCase(main_.FileToOpen, QStringLiteral(".DVZ"))) {
        Opening(false);
        return;
    }
    main_.FileToOpen = basic::Trim(main_.FileToOpen);
    Unpack();
}

bool FileCommandRun::ReadOnlyTest() {
    const QString path = main_.FileToOpen;
    if (basic::Trim(path).isEmpty())
        return true;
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

bool FileCommandRun::TwinCheck() {
    const QString path = main_.FileToOpen;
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

void FileCommandRun::Unpack() {
    const QString archive = main_.FileToOpen;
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
    main_.FileToOpen = basic::ProperCase(LessLast(archive, 4) + L(QStringLiteral(".DEV")));
    Opening(true);
}

void FileCommandRun::Opening(bool compressed) {
    const QString fileToOpen = basic::Trim(main_.FileToOpen);
    if (!fileToOpen.isEmpty())
        LastQuotationFolder = Wendrix::GetDirectoryOfPath(fileToOpen);
    if (compressed && stopped_) {
        slot_ = ForMainOnly::AllocateQuotationSlot();
        CurrentQuotationSlot = slot_;
        ForMainOnly::Slot(slot_).QuotationFilePaths = main_.FileToOpen;
        FromWorkingCopy(true);
        return;
    }
    if (fileToOpen.isEmpty()) {
        if (CurrentQuotationSlot > 0)
            if (Poste* window = WindowOf(CurrentQuotationSlot))
                window->ReadInformation(false);
        Finish();
        return;
    }
    const QString cacheMessage =
        T(QStringLiteral("Il est impossible d'ouvrir directement un fichier placé dans le cache disque.")) +
        CRLF + CRLF +
        T(QStringLiteral("Déplacez le dans un autre répertoire ou ouvrez le fichier source correspondant."));
    if (Wendrix::GetDirectoryOfPath(fileToOpen).compare(CacheFolder(), Qt::CaseInsensitive) == 0) {
        ui::MsgBox(cacheMessage, ui::vbCritical);
        Finish();
        return;
    }
    const QString name = fileToOpen.size() < 3 ? QStringLiteral("ABC") : fileToOpen;
    for (int16_t i = 0; i < ForMainOnly::QuotationSlotCount(); ++i) {
        if (name.compare(basic::Trim(ForMainOnly::GetQuotationPath(i)), Qt::CaseInsensitive) == 0) {
            ui::MsgBox(T(QStringLiteral("Le devis ")) + fileToOpen + T(QStringLiteral(" est déjà ouvert")),
                       ui::vbInformation, T(QStringLiteral("Information")));
            Finish();
            return;
        }
    }
    OpeningQuotation = true;
    ForMainOnly::EnableAllWindows(false);
    LongOperationRunning = true;
    ui::DoEvents();
    QString path = fileToOpen;
    if (!Wendrix::ValidateFilePath(path, L(QStringLiteral(".DEV")))) {
        Finish();
        return;
    }
    const QString unpacked = CacheFolder() + Wendrix::GetFileNameOfPath(path);
    if (!compressed && !fs::FileExists(path)) {
        ui::MsgBox(
            EndsWithNoCase(path, QStringLiteral("DEV"))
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
        s.QuotationFilePaths = main_.FileToOpen;
        LastQuotationFolder = Wendrix::GetDirectoryOfPath(main_.FileToOpen);
        Wendrix::SaveSettings();
    } else {
        s.QuotationFilePaths = unpacked;
    }
    if (!(isNew_ && newWithoutMaster_)) {
        ForMainOnly::PickedFilePath =
            compressed ? LessLast(main_.FileToOpen, 4) + L(QStringLiteral(".dvz")) : main_.FileToOpen;
        ForMainOnly::ConvertedOnOpen = false;
        bool refused = false;
        ForMainOnly::CheckAndConvertQuotation(s.QuotationFilePaths, refused, false);
        ForMainOnly::PickedFilePath.clear();
        if (refused) {
            ui::SetBusyCursor(false);
            FreeSlot();
            return;
        }
        if (isNew_ && UseMasterQuotation && !basic::Trim(MasterQuotationFile).isEmpty() &&
            ForMainOnly::ConvertedOnOpen)
            ui::MsgBox(
                T(QStringLiteral("Le devis master que vous utilisez est dans une version antérieure à la "
                                 "version courante. Si vous ne le convertissez pas, vous obtiendrez ce "
                                 "message à chaque création de devis !")),
                ui::vbExclamation, T(QStringLiteral("Mauvais format du fichier master")));
    }
    ui::SetBusyCursor(false);
    if (compressed)
        ForMainOnly::Slot(slot_).QuotationFilePaths = main_.FileToOpen;
    FromWorkingCopy(compressed);
}

void FileCommandRun::FromWorkingCopy(bool compressed) {
    // Step 9 on: the slot holds the path being opened (the .DEV name beside an archive).
    {
        QuotationSlot& s = ForMainOnly::Slot(slot_);
        s.QuotationOriginalPaths.clear();
        s.QuotationIsCompressed = false;
    }
    ForMainOnly::EnableAllWindows(false);
    LongOperationRunning = true;
    const QString slotPath = ForMainOnly::Slot(slot_).QuotationFilePaths;
    for (int16_t i = 0; i < ForMainOnly::QuotationSlotCount(); ++i) {
        if (i != slot_ && ForMainOnly::GetQuotationPath(i).compare(slotPath, Qt::CaseInsensitive) == 0 &&
            !slotPath.isEmpty()) {
            ui::MsgBox(T(QStringLiteral("Le devis sélectionné est déjà ouvert sur votre poste !")),
                       ui::vbCritical);
            FreeSlot();
            return;
        }
    }
    if (!fs::FolderExists(CacheFolder())) {
        try {
            fs::MkDir(LessLast(CacheFolder(), 1));
        } catch (const basic::Error&) {
            ui::MsgBox(T(QStringLiteral(
                           "Imposssible de créer le répertoire cache. Corrigez ou désactivez le cache !")),
                       ui::vbCritical);
            FreeSlot();
            return;
        }
    }
    QString checked = slotPath;
    if (!Wendrix::ValidateFilePath(checked, L(QStringLiteral(".DEV")))) {
        FreeSlot();
        return;
    }
    const QString archive = LessLast(slotPath, 4) + L(QStringLiteral(".dvz"));
    if (compressed && !fs::FileExists(archive)) {
        ui::MsgBox(T(QStringLiteral("Le fichier ")) + LessLast(slotPath, 4) +
                       T(QStringLiteral(".DVZ sélectionné n'est plus présent !")),
                   ui::vbCritical);
        FreeSlot();
        return;
    }
    if (!compressed && !fs::FileExists(slotPath)) {
        ui::MsgBox(T(QStringLiteral("Le fichier ")) + slotPath +
                       T(QStringLiteral(" sélectionné n'est plus présent !")),
                   ui::vbCritical);
        FreeSlot();
        return;
    }
    if (Wendrix::GetDirectoryOfPath(slotPath).compare(CacheFolder(), Qt::CaseInsensitive) == 0) {
        ui::MsgBox(
            T(QStringLiteral(
                "Il est impossible d'ouvrir directement un fichier placé dans le cache disque.")) +
                CRLF + CRLF +
                T(QStringLiteral(
                    "Déplacez le dans un autre répertoire ou ouvrez le fichier source correspondant.")),
            ui::vbCritical);
        FreeSlot();
        return;
    }

    const QString quotationFile = compressed ? archive : slotPath;
    if (!(compressed && stopped_)) {
        recorded_ = ForMainOnly::GetFullNameInCache(quotationFile, compressed);
        stopped_ =
            !recorded_.isEmpty() && fs::FileExists(recorded_) && BelongsToQuotation(recorded_, quotationFile);
    }
    bool newWorkingCopy = false;
    if (stopped_) {
        QString source = slotPath;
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
        s.QuotationOriginalPaths = compressed ? archive : slotPath;
        s.QuotationIsCompressed = compressed;
    } else {
        const int seconds =
            int(std::lround(QTime(0, 0).msecsTo(basic::Clock::Current().Now().time()) / 1000.0));
        const QString working = CacheFolder() + LessLast(Wendrix::GetFileNameOfPath(slotPath), 4) +
                                QStringLiteral("~%1").arg(seconds, 5, 10, QLatin1Char('0')) +
                                L(QStringLiteral(".dev"));
        const QString kept = main_.StatusText(1);
        main_.SetTimer1Enabled(false);
        bool recordFailed = false;
        if (compressed) {
            Status(T(QStringLiteral("Affectation du nom en cache au devis...")));
            try {
                fs::Name(CacheFolder() + Wendrix::GetFileNameOfPath(slotPath), working);
            } catch (const basic::Error&) {
                Status(kept);
                main_.SetTimer1Enabled(true);
                ui::MsgBox(
                    T(QStringLiteral("Impossible de renommer le fichier dans le cache disque, vérifiez ou "
                                     "désactivez le cache !")),
                    ui::vbCritical);
                FreeSlot();
                return;
            }
        } else {
            Status(T(QStringLiteral("Transfert dans le cache en cours...")));
            try {
                fs::FileCopy(slotPath, working);
            } catch (const basic::Error&) {
                Status(kept);
                main_.SetTimer1Enabled(true);
                ui::MsgBox(T(QStringLiteral(
                               "Impossible de copier le fichier dans le cache disque, vérifiez la place "
                               "sur le cache ou désactivez le cache !")),
                           ui::vbCritical);
                FreeSlot();
                return;
            }
        }
        Status(kept);
        main_.SetTimer1Enabled(true);
        if (main_.ReadOnlyModeActive == 0) {
            bool isArchive = compressed;
            ForMainOnly::SetFullNameInCache(quotationFile, working, recordFailed, isArchive);
            if (recordFailed) {
                ui::MsgBox(
                    compressed
                        ? T(QStringLiteral("Impossible d'incrire le nom temporaire du fichier cache dans "
                                           "le fichier compressé initial."))
                        : T(QStringLiteral("Impossible d'incrire le nom temporaire du fichier cache dans "
                                           "le fichier initial.")),
                    ui::vbCritical);
                FreeSlot();
                return;
            }
        }
        QuotationSlot& s = ForMainOnly::Slot(slot_);
        s.QuotationOriginalPaths = quotationFile;
        s.QuotationIsCompressed = compressed;
        s.QuotationFilePaths = working;
        newWorkingCopy = true;
    }

    // The password.
    const QString working = ForMainOnly::Slot(slot_).QuotationFilePaths;
    {
        bool openFailed = false;
        int version = 0;
        QString language;
        QString password;
        ForMainOnly::ReadQuotationHeader(working, openFailed, version, language, password);
        if (!basic::Trim(password).isEmpty()) {
            const QString typed =
                ui::InputBox(T(QStringLiteral("Entrez le mot de passe pour ce devis SVP : ")),
                             T(QStringLiteral("Mot de passe requis")), QString(), std::nullopt, std::nullopt,
                             ui::InputEcho::Masked);
            if (!ForMainOnly::QuotationPasswordMatches(password, typed)) {
                if (!basic::Trim(typed).isEmpty())
                    ui::MsgBox(T(QStringLiteral("Mot de passe erroné !")), ui::vbCritical,
                               T(QStringLiteral("Erreur")));
                if (newWorkingCopy && working.startsWith(CacheFolder(), Qt::CaseInsensitive)) {
                    // The copy goes, and so does the record that names it.
                    if (main_.ReadOnlyModeActive == 0) {
                        bool failed = false;
                        bool isArchive = compressed;
                        ForMainOnly::SetFullNameInCache(quotationFile, QString(), failed, isArchive);
                    }
                    ForMainOnly::DeleteFileIfExists(working);
                }
                FreeSlot();
                return;
            }
        }
    }

    // Loading.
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
    bool failed = false;
    ForMainOnly::LoadQuotationSettings(failed);
    try {
        window->TakeQuotationFileLock(quotationFile, compressed);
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
    window->AdevisIsLoaded = true;
    window->CalcReallyEverything = false;
    window->AlreadyCollapsed = false;
    window->MasterDoNotCalcTree = true;
    window->MyFileIsReadOnly = main_.ReadOnlyModeActive != 0;
    ForMainOnly::EnableAllWindows(false);
    LongOperationRunning = true;
    main_.AddWindowListItem(ForMainOnly::GetQuotationPath(slot_), slot_);
    try {
        window->EmulateFormLoading();
    } catch (const basic::Error& e) {
        ui::SetBusyCursor(false);
        ui::MsgBox(T(QStringLiteral("Le devis n'a pas pu être chargé.")) +
                       ForMainOnly::ErrorLines(e.Number(), e.Description()),
                   ui::vbCritical);
        window->CloseDataConnections();
        main_.RemoveWindowListItem();
        FreeSlot();
        return;
    }
    ForMainOnly::DeleteFileIfExists(ForMainOnly::EnvironmentSheetFile(slot_));
    window->RecordEnvironSheet = false;
    window->MasterDoNotCalcTree = false;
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
    FileCommand = [this](int index) { FileCommandItem(index); };
    CloseQuotation = [](int16_t slot) {
        CurrentQuotationSlot = slot;
        Poste* window = WindowOf(slot);
        if (!window) {
            ForMainOnly::FreeQuotationSlot(slot);
            return true;
        }
        ForMainOnly::CloseAllCancelled = false;
        window->MnuFileItem_Click(33);
        return !ForMainOnly::CloseAllCancelled;
    };
    Poste::MainFileCommand = [this](int index) { MnuFileItem_Click(index); };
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
        if (ui::Tool* menuTool = SSToolBarsMDIZX->Find(QStringLiteral("ID_RecentFile%1").arg(number))) {
            menuTool->SetVisible(visible);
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
    const QString value = ForMainOnly::RecentFileEntry(number);
    if (value.size() <= 3)
        return;
    FileToOpen = value;
    MnuFileItem_Click(11);
}

void MDIZX::ShowSharingTool() {
    if (ForMainOnly::GetWhereAmI() == QStringLiteral("A"))
        ForMainOnly::ShowSharing();
}

void MDIZX::OptimizeCurrentQuotation() {
    if (ForMainOnly::GetWhereAmI() == QStringLiteral("X"))
        return;
    Poste* window = WindowOf(CurrentQuotationSlot);
    if (!window)
        return;
    // Cleared on every way out: a flag left set would make every later save a compaction.
    struct Reindexing {
        Reindexing() { ForMainOnly::ReindexInProgress = true; }
        ~Reindexing() { ForMainOnly::ReindexInProgress = false; }
    } reindexing;
    window->MnuFileItem_Click(4);
}

QString MDIZX::WindowListId(int16_t slot) {
    return QStringLiteral("ID_0") + QString::number(slot);
}

namespace {

// Tool events stay off while the entries change, and come back on every way out.
class ToolEventsOff {
public:
    ToolEventsOff() { ToolEventsEnabled = false; }
    ~ToolEventsOff() { ToolEventsEnabled = true; }
    ToolEventsOff(const ToolEventsOff&) = delete;
    ToolEventsOff& operator=(const ToolEventsOff&) = delete;
};

const QString WindowMenu = QStringLiteral("ID_Ecran");
const QString WindowListGroup = QStringLiteral("WindowList");

bool IsWindowListId(const QString& id) {
    if (!id.startsWith(QStringLiteral("ID_0")) || id.size() <= 4)
        return false;
    bool number = false;
    id.mid(4).toInt(&number);
    return number;
}

} // namespace

void MDIZX::AddWindowListItem(const QString& quotationPath, int16_t slot) {
    ToolEventsOff off;
    const QString caption =
        basic::ProperCase(QStringLiteral("    ") + LessLast(Wendrix::GetFileNameOfPath(quotationPath), 4));
    ui::Tool* menu = SSToolBarsMDIZX->Find(WindowMenu);
    if (!menu || menu->EntryCaptions().contains(caption))
        return;
    try {
        const QString id = WindowListId(slot);
        // A slot's entry left from a quotation that closed without its removal gives way.
        if (SSToolBarsMDIZX->Exists(id))
            SSToolBarsMDIZX->RemoveTool(id);
        ui::Tool& entry = SSToolBarsMDIZX->AddTool(id, ui::ToolKind::Check, caption);
        entry.SetGroup(WindowListGroup);
        entry.SetPicture(QStringLiteral("Check"));
        entry.SetState(1);
        menu->AddInstance(entry);
        if (menu->EntryCount() == 12)
            menu->InsertSeparator(12);
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "window list: entry not added:" << e.what();
    }
}

void MDIZX::RemoveWindowListItem() {
    ToolEventsOff off;
    try {
        SSToolBarsMDIZX->RemoveTool(WindowListId(CurrentQuotationSlot));
    } catch (const basic::Error& e) {
        qCDebug(lcMainwin) << "window list: no entry to remove:" << e.what();
    }
}

void MDIZX::RebuildWindowList() {
    {
        ToolEventsOff off;
        QStringList ids;
        for (const auto& tool : SSToolBarsMDIZX->AllTools())
            if (IsWindowListId(tool->ID()))
                ids << tool->ID();
        for (const QString& id : ids)
            SSToolBarsMDIZX->RemoveTool(id);
    }
    for (int16_t i = 0; i < ForMainOnly::QuotationSlotCount(); ++i) {
        const QuotationSlot& s = ForMainOnly::Slot(i);
        if (!s.QuotationSlotInUse)
            continue;
        // The window's caption is the quotation's path.
        if (Poste* window = WindowOf(i))
            AddWindowListItem(window->CaptionText(), i);
    }
    if (ui::Tool* current = SSToolBarsMDIZX->Find(WindowListId(CurrentQuotationSlot)))
        current->SetState(1);
}

void MDIZX::RefreshMenus() {
    const QString view = ForMainOnly::GetWhereAmI();
    if (view.isEmpty())
        return;
    try {
        ToolPersonalization::HideToolsOfPreferences(*SSToolBarsMDIZX);
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "menus: the tools hidden by the user were not hidden:" << e.what();
    }
    ForMainOnly::RefreshRecentFilesMenu();
    if (view != QStringLiteral("X"))
        RebuildWindowList();
}

void MDIZX::UpdateMenusForContext(bool /*keepRepaintOff*/) {
    // The tool states of each view come with the menus of the views; what the file commands
    // change is which quotation the window list marks as current.
    ToolEventsOff off;
    if (ui::Tool* current = SSToolBarsMDIZX->Find(WindowListId(CurrentQuotationSlot)))
        current->SetState(1);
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
