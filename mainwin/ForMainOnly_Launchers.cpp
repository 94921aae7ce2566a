/*
 * Answers main-window commands that show a message or dialog, start an outside program or open a
 * web page. The two program launchers look for the file first and then share one helper, which
 * turns a failed start into a message box and a log line. The site program's path and the portal's
 * address come from the user's preferences, read again at each call. The tender import hands its
 * file over in the global DialogText1, which the conversion dialog overwrites with its result
 * before the file command is run.
 */
#include "mainwin/ForMainOnly_Launchers.h"

#include "bases/files/Wendrix_WebUpdate.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/URLCalls.h"
#include "exchange/pennat/EvolState.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/ui/windows/WindowLock.h"
#include "mainwin/Log.h"
#include "management/MultiNomenclatures.h"
#include "mainwin/ToolPersonalization.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/winsys/Shell.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotewin/bill/BillScenarios.h"
#include "quotewin/shell/Poste.h"

#include <QFileInfo>
#include <QUrl>

namespace ForMainOnly {

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

const QString CRLF = QStringLiteral("\r\n");

// Starts a native program without arguments and brings it forward; false after naming it to the
// user when it does not start.
bool StartNamed(const QString& nativeProgram, const QString& shownName) {
    try {
        const int64_t started =
            winsys::StartDetached(nativeProgram, {}, Wendrix::OutsideProgramEnvironment());
        ui::DoEvents();
        winsys::AppActivate(started);
        return true;
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "outside program not started:" << nativeProgram << e.what();
        ui::MsgBox(T("Le programme ") + shownName + T(" n'a pas pu être lancé.") +
                       ErrorLines(e.Number(), e.Description()),
                   ui::vbCritical, QString());
        return false;
    }
}

QString Setting(const QString& key, const QString& fallback) {
    // The text is trimmed before the test, so a value of blanks alone counts as unset and gives
    // the fallback.
    const QString value = ToolPersonalization::ReadPreference(OutsideProgramsSection, key).trimmed();
    return value.isEmpty() ? fallback : value;
}

} // namespace

void ShowStructureLocked() {
    ui::MsgBox(
        Localize::TranslateText(QStringLiteral(
            "Cette opération n'est pas autorisée car la structure de votre de devis est verrouillée !")) +
            QStringLiteral("\r\r") +
            Localize::TranslateText(QStringLiteral(
                "Vous pouvez la déverrouiller dans l'onglet 'Arborescence' du menu 'Option'.")),
        ui::vbExclamation, Localize::TranslateText(QStringLiteral("Structure verrouillée")));
}

void ShowSimulations() {
    // The cast gives null both when no window is current and when the current one is not a
    // quotation window; the command then does nothing.
    auto* window = dynamic_cast<Poste*>(CurrentQuotationWindow());
    if (!window)
        return;
    window->State().Journal(QStringLiteral("ShowSimulations()"));
    BillScenarios::Show(*window);
    // The dialog may have closed the window it was shown over.
    if (dynamic_cast<Poste*>(CurrentQuotationWindow()) == window)
        window->GiveFocusTOActiveControl();
}

void ImportPennatFile() {
    core::MainWindowLink* main = core::MainWindow();
    // The lock spans the file dialog and the conversion, and is released by hand further down,
    // before the quotation is opened.
    ui::WindowLockGuard lock(EnableAllWindows, {}, false);
    // With no main window the status text is skipped and the dialog gets no owner, but the import
    // still runs.
    if (main)
        main->SetStatusText(1, T("Choisir le fichier PENNAT"));
    ui::CommonDialog dialog(main ? main->Window() : nullptr);
    dialog.DefaultExt = Localize::KeepLiteral(QStringLiteral("ZXS"));
    dialog.Filter = T("Fichiers PENNAT") + Localize::KeepLiteral(QStringLiteral("|*.ZXS"));
    dialog.FilterIndex = 1;
    dialog.DialogTitle = T("Importer un fichier PENNAT");
    dialog.InitDir = LastQuotationFolder;
    dialog.FileName = Localize::KeepLiteral(QStringLiteral("*.zxs"));
    dialog.Flags = ui::cdlOFNFileMustExist | ui::cdlOFNPathMustExist | ui::cdlOFNHideReadOnly;
    if (!dialog.ShowOpen())
        return;
    // A name of blanks alone is treated like a cancel, and DialogText1 keeps its former value.
    const QString chosen = dialog.FileName.trimmed();
    if (chosen.isEmpty())
        return;
    // DialogText1 carries the input in and the result out, so it must be set before the conversion
    // is shown and read again only after it returns.
    DialogText1 = chosen;
    if (EvolStateForm)
        EvolStateForm();
    else
        EvolState::ShowOverDialogText1();
    lock.Release();
    // The file command opens the quotation DialogText1 names.
    if (DialogText1 != QLatin1String("CANCELED") && !DialogText1.trimmed().isEmpty() && Poste::MainFileCommand)
        Poste::MainFileCommand(100);
}

void ShowNotAvailable() {
    ui::MsgBox(T("Insérer groupes XL"), ui::vbInformation, T("BETA VERSION - Non dispo"));
}

void ShowMultiNomenclatures() {
    // The dialog lives on this stack frame and is destroyed when the function returns, which is
    // why it has to be shown modally.
    MultiNomenclatures dialog(core::MainWindow() ? core::MainWindow()->Window() : nullptr);
    ui::ShowModal(dialog);
}

QString SiteProgramPath() {
    return Setting(SiteProgramKey, DefaultSiteProgram);
}

QString TendersPortalAddress() {
    // There is no default address: the empty result is what OpenTendersPortal tests to tell the
    // user that none is defined.
    return Setting(TendersPortalKey, QString());
}

void StartPriceListProgram() {
    QString folder;
    // The folder comes back through the pointer and serves only the message, which shows where the
    // program was expected.
    const QString program = winsys::SiblingProgram(PriceListProgramName, &folder);
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        ui::MsgBox(T("Impossible de trouver ") + winsys::SiblingFolderShown(folder) + PriceListProgramName, ui::vbCritical, QString());
        return;
    }
    StartNamed(program, PriceListProgramName);
}

void StartSiteProgram() {
    const QString path = SiteProgramPath();
    // Stays empty both when the file does not exist and when a file function raises an error, so
    // the single test after the catch covers both and the user gets the same message.
    QString native;
    try {
        if (fs::FileExists(path))
            native = fs::ToNative(path);
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "site program:" << path << e.what();
    }
    if (native.isEmpty() || !QFileInfo(native).isExecutable()) {
        ui::MsgBox(T("Impossible de trouver ") + path + CRLF + T("Installez HELVO à partir du CD Zexora SVP."),
                   ui::vbCritical, QString());
        return;
    }
    StartNamed(native, path);
}

void OpenTendersPortal() {
    const QString address = TendersPortalAddress();
    if (address.isEmpty()) {
        ui::MsgBox(T("L'adresse du portail des marchés publics n'est pas définie."), ui::vbExclamation, QString());
        return;
    }
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        ui::MsgBox(T("L'adresse du portail des marchés publics n'est pas valide : ") + address, ui::vbExclamation,
                   QString());
        return;
    }
    // What is opened is the parsed URL written out again, not the raw text of the preference.
    URLCalls::OpenUrl(url.toString());
}

} // namespace ForMainOnly
