/*
 * Holds the main window's file commands and the hooks through which other modules reach them.
 * InstallFileCommands fills function objects in ForMainOnly, Poste and the window itself; three of
 * them capture this, so the window must outlive every call through them. Commands that need a
 * quotation look it up through CurrentQuotationSlot when they run, not when the hooks are
 * installed. DeleteQuotationOrBaseFile uses no member of the window: it goes from the dialog
 * through two refusals and a confirmation to the deletion.
 */
#include "mainwin/MDIZX_File.h"

#include "core/ForMainOnly.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "mainwin/CommandTable.h"
#include "mainwin/FileCommandRun.h"
#include "mainwin/GestionSSMenu.h"
#include "mainwin/Log.h"
#include "mainwin/ForMainOnly_OfficeExports.h"
#include "mainwin/MDIZX.h"
#include "management/ManagementForm.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "quotefile/CacheFolders.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/ForMainOnly_VersionCheck.h"
#include "quotefile/QuotationFileLock.h"
#include "quotefile/RecentFiles.h"
#include "quotefile/forms/DefaultFile.h"
#include "quotefile/forms/Sharing.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/shell/Poste.h"

namespace {
using FileCommands::CRLF;
using FileCommands::EndsWithNoCase;
using FileCommands::L;
using FileCommands::T;
using FileCommands::WindowOf;
} // namespace

void MDIZX::FileCommandItem(int index) {
    // The runner is a temporary built for this one call, so nothing kept in its members lasts from
    // one command to the next.
    FileCommands::FileCommandRun(*this).Run(index);
}

void MDIZX::InstallFileCommands() {
    InstallCommandDispatch();
    FileCommand = [this](int index) { FileCommandItem(index); };
    Poste::MainFileCommand = [this](int index) { MnuFileItem_Click(index); };
    ForMainOnly::VersionCheckWindows.MarkErrorWhileLoading = [](const QString& errorMyTimeDev) {
        FileCommands::UnfinishedSaveFound = errorMyTimeDev;
    };
    // The sharing dialog saves through the quotation window's own command, messages included.
    ForMainOnly::SharingSaveCommand = [] {
        // The slot is read at each call, so the save follows whichever quotation is current then;
        // with no window there, nothing happens.
        if (Poste* window = WindowOf(CurrentQuotationSlot))
            window->MnuFileItem_Click(4);
    };
    // The sharing and scenario dialogs, the options, the view switch and the reindex lay out the
    // task sheet of the quotation in front.
    ForMainOnly::ShowShareAndSimColumns = [] {
        if (Poste* window = WindowOf(CurrentQuotationSlot))
            window->Bill().ShareSimColumns().ShowShareAndSimColumns();
    };
    // The management window's request for a form letter.
    ForMainOnly::ExportToWordMerge = &ForMainOnly::ExportQuotationToWordMerge;
    ForMainOnly::SetRecentFileTool = [this](int number, bool visible, const QString& caption,
                                            const QString& description, const QString& category) {
        // Numbers run from 1 to 4 and the array from 0 to 3: number 4 lands in entry 3. Without
        // this test a 0 would wrap round to a huge index in the size_t conversion below.
        if (number < 1 || number > 4)
            return;
        RecentFileTool& tool = RecentFileTools[size_t(number - 1)];
        // The state is recorded even when the toolbar has no tool of that id. Hiding changes only
        // the visible flag; the entry keeps its earlier caption, description and category.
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
    // Stays last, so that a refresh reporting through SetRecentFileTool finds the hook already
    // set.
    ForMainOnly::RefreshRecentFilesMenu();
}

void MDIZX::OpenRecentFile(int number) {
    // Builds the same id as the hook above: number 2 gives "ID_RecentFile2".
    OpenRecentFileOfTool(QStringLiteral("ID_RecentFile%1").arg(number));
}

void MDIZX::ShowSharingTool() {
    if (ForMainOnly::GetWhereAmI() == QStringLiteral("A"))
        ForMainOnly::ShowSharing();
}

void MDIZX::OptimizeCurrentQuotation() {
    // The view is read once, before the window lookup, and its first letter picks the save below,
    // so it must not be empty.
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
    // The guard is declared after the early returns and lives until this call ends, so the flag is
    // set for exactly the length of the save, even if the save throws.
    Commands::SaveInView(*window, view.at(0));
}

void MDIZX::ShowDefaultFile() {
    DefaultFile dialog(this);
    ui::ShowModal(dialog);
}

namespace ForMainOnly {

void DeleteQuotationOrBaseFile() {
    ui::CommonDialog dialog(core::MainWindow() ? core::MainWindow()->Window() : nullptr);
    dialog.DefaultExt = L(QStringLiteral("DEV"));
    dialog.Filter = T(QStringLiteral("Fichiers Zexora (*.dev;*.dvz;*.grp;*.zxb;*.vdb)")) +
                    L(QStringLiteral("|*.dev;*.dvz;*.grp;*.zxb;*.vdb"));
    dialog.FilterIndex = 1;
    dialog.DialogTitle = T(QStringLiteral("Détruire un fichier"));
    StartInQuotationFolder(dialog, LastArchiveDialogPath, L(QStringLiteral("*.dev;*.dvz;*.zxb;*.vdb")));
    dialog.Flags = ui::cdlOFNFileMustExist | ui::cdlOFNPathMustExist | ui::cdlOFNNoReadOnlyReturn |
                   ui::cdlOFNHideReadOnly;
    if (!dialog.ShowOpen())
        return;
    // Remembered as soon as a file is chosen, so the folder is kept even if the deletion is then
    // refused or declined.
    LastArchiveDialogPath = dialog.FileName;
    const QString path = basic::Trim(dialog.FileName);
    // An open archive is kept by its lock: deleting it fails below with the message of a file in use.
    if (EndsWithNoCase(path, QStringLiteral(".DEV")) && IsOpenQuotationFile(path)) {
        ui::MsgBox(T(QStringLiteral("Le fichier ")) + path + T(QStringLiteral(" est ouvert !")) + CRLF +
                       CRLF + T(QStringLiteral("Fermez le avant de le détruire SVP.")),
                   ui::vbCritical);
        return;
    }
    // A quotation that another program or user has open is theirs: it is refused as the opening
    // refuses it.
    if ((EndsWithNoCase(path, QStringLiteral(".DEV")) || EndsWithNoCase(path, QStringLiteral(".DVZ"))) &&
        QuotationHeldElsewhere(path)) {
        ui::MsgBox(T(QStringLiteral("Le devis ")) + path + T(QStringLiteral(" est déjà ouvert")), ui::vbInformation,
                   T(QStringLiteral("Information")));
        return;
    }
    // The second button, No, is the default: pressing Enter straight away keeps the file. Base and
    // group files come here directly, since the two refusals above look only at .DEV and .DVZ
    // names, in either case.
    const int answer = ui::MsgBox(
        T(QStringLiteral("Etes-vous certain de vouloir détruire de manière irréversible le fichier ")) +
            path + QStringLiteral(" ?"),
        ui::vbYesNo | ui::vbInformation | ui::vbDefaultButton2);
    if (answer != ui::vbYes)
        return;
    try {
        // A failed deletion throws, which skips the success message and leads to the handler
        // below.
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
