// The load of the main window: the hand-off of a second start (both ends), the first values, the
// tools as the user tailored them, the copy buffer, the scratch files and the timers.
#include "mainwin/MDIZX.h"
#include "mainwin/MainUpdateCheck.h"

#include "bases/articles/ForMainOnly_SearchPrefixes.h"
#include "bases/files/ForMainOnly_BaseConverter.h"
#include "core/ForMainOnly.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/Wendrix_Settings.h"
#include "core/Wendrix_System.h"
#include "mainwin/GestionSSMenu.h"
#include "mainwin/Log.h"
#include "mainwin/ToolPersonalization.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/winsys/Instance.h"
#include "quotefile/CommonCreateDev.h"
#include "quotefile/RecentFiles.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"

#include <QCoreApplication>
#include <QFontDatabase>

namespace {

const QString BufferName = QStringLiteral("GLBUFFER.TMP");
const QString CR = QStringLiteral("\r");
const QString CRLF = QStringLiteral("\r\n");
// Between two tries of a second start to put its hand-off in place.
constexpr int HandOffRetryMs = 50;

// T is for wording the user reads; L is for file names, tool ids and preference keys, whose exact
// spelling the program depends on. An id sent through T could change with the language, and Find
// would then miss its tool.
QString T(const QString& text) {
    return Localize::TranslateText(text);
}
QString L(const QString& text) {
    return Localize::KeepLiteral(text);
}

using ForMainOnly::KillQuietly;

// Shows the message and returns; what happens next is up to the caller. OpenBufferDatabase then
// tries to rebuild its file, and ReadSavedBuffer goes on with an empty book.
void ShowAlreadyRunning() {
    ui::MsgBox(T(QStringLiteral("Zexora est déjà lancé sur votre poste !")), ui::vbCritical,
               T(QStringLiteral("Une seule instance autorisée")));
}

// The texts of the toolbar control's own menus and dialogs, by number.
const std::array<const char*, ui::ToolRegistry::TextCount> ToolTexts = {
    "Annuler",
    "C&atégories :",
    "&Fermer",
    "&Personnaliser",
    "Supprimer",
    "Description",
    "&Grandes icônes",
    "A&nimations menus:",
    "Commandes :",
    "Modifier sélection",
    "&Nouvelle...",
    "Nouvelle barre d'outils",
    "OK",
    "&Options",
    "Renommer...",
    "Renommer la barre d'outils",
    "&Rétablir...",
    "Commande sélectionnée :",
    "Afficher les Info-bulles",
    "&Afficher les touches de raccourci dans les Info-bulles",
    "Nom de la nouvelle barre d'outils:",
    "Standard",
    "B&arres d'outils",
    "&Barres d'outils",
    "&Commandes :",
    "&Commandes",
    "Voulez-vous supprimer la barre d'outils?",
    "Voulez-vous annuler les modifications?",
    "&Réinitialiser",
    "&Supprimer",
    "&Nom",
    "Par &Défaut",
    "Te&xte seul pour ce bouton",
    "Masq&uer les images sur les menus",
    "Image et te&xte",
    "Nouveau &groupe",
    "Etat d'origine",
    "Dernier état enregistré",
    "Rétablir la barre d'outils",
    "Restauration",
    "Déplacement",
    "Dimension",
    "Réduction",
    "Agrandissement",
    "Fermeture",
    "Menus et barres d'outils personnalisés ",
    "Afficher en &haut des menus les dernières commandes utilisées",
    "Afficher les men&us entiers après un court délai",
    "&Réinitialiser les menus",
    "Autre ",
    "Ajouter/Su&pprimer des boutons",
    "&Rétablir",
    "Développer",
    "Autres boutons",
    "Voulez-vous rétablir la barre d'outils?",
    "(Aucune)",
    "Aléatoire",
    "Déroulement",
    "Diapositive",
    "Zexora",
    "CC",
    "DD",
};
// Texts from this number on are names, not French words.
constexpr int FirstLiteralToolText = 59;

} // namespace

// The order of the steps matters: slots and books are emptied before anything is read into them,
// the tools are laid out before their texts and lists are set, and a file named on the command
// line opens once the buffers are ready.
void MDIZX::MDIForm_Load() {
    // PrevInstanceCheck, when it is set, replaces the system's own test; when it is empty,
    // winsys::PrevInstance is asked with the key ZX6.
    const bool another =
        PrevInstanceCheck ? PrevInstanceCheck() : winsys::PrevInstance(L(QStringLiteral("ZX6")));
    if (another)
        SecondStart();
    // A hand-off left by a run that stopped names a file nobody asked for now. Only a first start
    // clears it: for a second start it may be an earlier start's line still waiting to be taken.
    KillQuietly(ProgramFolder + HandOffName);

    AppHelpFile = Wendrix::RunningProgramFolder() + L(QStringLiteral("ZXV5.HLP"));
    ForMainOnly::ResetQuotationSlots();
    ForMainOnly::ResetDatabaseWindowSlots();
    SetFirstValues();
    PrepareTools();
    // The books are emptied before ReadSavedBuffer fills F1BookBuffer[0]; the other way round, the
    // clearing would wipe the copy just loaded. The modified mark comes off last, so that the
    // clearing does not count as an edit.
    for (sheet::Workbook* book : F1BookBuffer) {
        book->ClearWorkbook();
        book->SetModified(false);
    }
    FillToolTexts();
    FillComboLists();
    ProgressBar1->hide();
    ForMainOnly::RefreshRecentFilesMenu();
    ReadNewTaskLabels();

    // Either returns with the database and its WordProc table open or ends the program, so the
    // steps below can count on both.
    OpenBufferDatabase();
    KillQuietly(TempFolder + L(QStringLiteral("ZXMINUTE.TMP")));
    ReadSavedBuffer();
    CleanScratchFiles();

    if (!basic::Trim(CommandLine).isEmpty()) {
        Wendrix::WaitSeconds(1);
        // FileToOpen has to be set before the click, because MnuFileItem_Click receives nothing
        // but the item number. Timer2_Timer opens a handed-over file with the same pair of steps.
        FileToOpen = CommandLineFile(CommandLine);
        MnuFileItem_Click(11);
    }
    // A machine without a usable default printer must still start, so the error is logged and the
    // load goes on.
    try {
        ui::ThePrinter().FollowDefault();
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "main window: the default printer cannot be selected:" << e.what();
    }
    update_->StartUpdateCheck();
    ForMainOnly::LoadSearchPrefixes();
    // Last: from now on the hand-off of a second start may open a quotation at any tick.
    Timer2->SetEnabled(true);
}

// The sending end of the hand-off. A start without a file can only tell the user that the program
// is running already; a start with a file leaves its line under HandOffName in ProgramFolder,
// where Timer2_Timer of the running program looks for it. Both ways end this process with code 0.
void MDIZX::SecondStart() {
    const QString line = basic::Trim(CommandLine);
    if (line.isEmpty())
        ui::MsgBox(T(QStringLiteral("Il est impossible de lancer")) + CR +
                       T(QStringLiteral("plusieurs fois cette application")) + CR +
                       T(QStringLiteral("sur le même poste !")),
                   ui::vbExclamation, QString());
    else
        // The running program may not share this start's view of native paths.
        WriteHandOff(fs::NormalizeGivenPath(line));
    KillQuietly(TempFolder + ForMainOnly::kConverterHandOffName);
    Wendrix::EndProgramAtOnce(0);
}

// Writes the line to a file of this process's own, then renames it to the shared name. The reader
// therefore sees no file or a whole one, not a half-written one. Returns true once the line is in
// place, false when it could not be written or renamed.
bool MDIZX::WriteHandOff(const QString& line) {
    const QString target = ProgramFolder + HandOffName;
    // A name no other start uses: the hand-off appears under its own name only when complete.
    const QString own =
        ProgramFolder + L(QStringLiteral("VavaZivezira.%1.TMP")).arg(QCoreApplication::applicationPid());
    try {
        fs::WriteTextLines(own, {line}, fs::TextEncoding::Cp1252OrUtf8);
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "second start: the hand-off cannot be written:" << e.what();
        return false;
    }
    // The renaming never replaces: an earlier start's line still waiting for the running program
    // is never lost under this one.
    for (int waited = 0;; waited += HandOffRetryMs) {
        try {
            fs::Name(own, target);
            return true;
        } catch (const basic::Error& e) {
            // A name already taken is worth waiting for, since Timer2_Timer may soon remove that
            // file; another error ends the tries at once. The pauses are what is counted: were
            // HandOffWaitMs 200, the renaming would be tried at 0, 50, 100, 150 and 200, five
            // times in all.
            if (e.Number() != basic::err::FileAlreadyExists || waited >= HandOffWaitMs) {
                qCWarning(lcMainwin) << "second start: the hand-off cannot be put in place:" << e.what();
                break;
            }
        }
        ui::LetTimePass(HandOffRetryMs);
    }
    // Reached when the renaming was given up. Timer2_Timer looks for HandOffName alone, so a file
    // left under this process's name would just stay in ProgramFolder.
    KillQuietly(own);
    return false;
}

// Each quotation mark becomes a blank instead of vanishing, so a quoted path reaches
// NormalizeGivenPath with a blank at both ends. Timer2_Timer trims the result before it tests the
// name.
QString MDIZX::CommandLineFile(const QString& line) {
    return fs::NormalizeGivenPath(basic::Replace(line, QStringLiteral("\""), QStringLiteral(" ")));
}

// Both conditions must hold: the ending is .dev or .dvz in upper or lower case, and the file
// exists. "A.DVZ" passes if it is there; "A.dev.bak" fails even when it exists.
bool MDIZX::IsQuotationFile(const QString& path) {
    const QString trimmed = basic::Trim(path);
    return (trimmed.endsWith(QStringLiteral(".dev"), Qt::CaseInsensitive) ||
            trimmed.endsWith(QStringLiteral(".dvz"), Qt::CaseInsensitive)) &&
           fs::FileExists(trimmed);
}

// WindowsLocked has to be false before Timer2 is started, because Timer2_Timer turns a handed-over
// file away while it is true.
void MDIZX::SetFirstValues() {
    AnomalyCheckFlags = 35;
    FindInMinuteColumns = 1;
    ArticleTextFontSize = 8;
    ArticleTextSetting6 = 0;
    ArticleTextSetting7 = 0;
    ArticleTextSetting10 = 0;
    ArticleTextSetting11 = 0;
    WindowsLocked = false;
    setWindowTitle(T(QStringLiteral("Zexora V6 Entreprise")));
}

// The user's own menu and saved layout come first, and the later steps work on the tools as these
// leave them.
void MDIZX::PrepareTools() {
    ToolPersonalization::ReadPersonalizedMenu(*SSToolBarsMDIZX);
    // A missing or unreadable layout leaves the design layout.
    SSToolBarsMDIZX->LoadLayout(ProgramFolder + LayoutFile(u'X'));
    // The pricing modes are the combo's items before any tool state selects one of them.
    FillPricingModeCombo();
    // Hiding comes after LoadLayout, so that it applies to the tools of the layout now in force;
    // the menus are then adjusted to the context as the last step.
    GestionSSMenu::HideToolsFromIni();
    GestionSSMenu::UpdateMenusForContext(false);
}

void MDIZX::FillPricingModeCombo() {
    ui::Tool* tool = SSToolBarsMDIZX->Find(L(QStringLiteral("ID_Mode")));
    if (!tool) {
        qCWarning(lcMainwin) << "main window: no combo tool ID_Mode";
        return;
    }
    // Item index = pricing mode.
    tool->SetList({T("Environnement seul"), T("Environnement + Coefficients"), T("Coefficients seuls")});
}

// Hands the control its texts by position in ToolTexts. Numbers 0 to 58 go through the
// translation; 59, 60 and 61 are passed on as literals. A text inserted before number 59 would
// shift the rest and require FirstLiteralToolText to move with it.
void MDIZX::FillToolTexts() {
    for (int number = 0; number < ui::ToolRegistry::TextCount; ++number) {
        const QString text = QString::fromUtf8(ToolTexts[size_t(number)]);
        SSToolBarsMDIZX->SetText(number, number < FirstLiteralToolText ? T(text) : L(text));
    }
}

void MDIZX::FillComboLists() {
    // Gives 21 steps from 50 to 150, the item at index i standing for 50 + 5 * i percent; 100 % is
    // thus at index 10. The leading blank and the " %" are part of the item's text.
    QStringList zoom;
    for (int percent = 50; percent <= 150; percent += 5)
        zoom << QStringLiteral(" %1 %").arg(percent);
    // Shared by both sort keys. ID_KeyTwo has "Aucune" in front, so its indexes are one higher:
    // "Famille" is 1 in ID_KeyOne and 2 in ID_KeyTwo.
    const QStringList keys = {QStringLiteral("Fabricant"),         QStringLiteral("Famille"),
                              QStringLiteral("Référence"),         QStringLiteral("Description"),
                              QStringLiteral("Champ utilisateur"), QStringLiteral("Type de fournitures"),
                              QStringLiteral("Type de personnel")};
    const std::pair<QString, QStringList> lists[] = {
        {QStringLiteral("ID_Font"), QFontDatabase::families()},
        {QStringLiteral("ID_Zoom..."), zoom},
        {QStringLiteral("ID_GroupedStatus"),
         {QStringLiteral("Lignes non groupées"), QStringLiteral("Grouper articles identiques"),
          QStringLiteral("Totaux seulement")}},
        {QStringLiteral("ID_KeyOne"), keys},
        {QStringLiteral("ID_KeyTwo"), QStringList{QStringLiteral("Aucune")} + keys},
        {QStringLiteral("ID_SelectTheTree"), {QStringLiteral("Devis complet")}},
    };
    for (const auto& [id, items] : lists) {
        ui::Tool* tool = SSToolBarsMDIZX->Find(L(id));
        // A tool that is not found costs just its own list: the id is logged and the remaining
        // combos are still filled.
        if (!tool) {
            qCWarning(lcMainwin) << "main window: no combo tool" << id;
            continue;
        }
        QStringList translated;
        for (const QString& item : items)
            translated << T(item);
        tool->SetList(translated);
    }
}

// Reads the labels for new tasks and sub-tasks from the NewTask preferences. A missing value and
// one made of blanks are treated alike after the trim, and fall back to "A" and ".1", so neither
// label is left empty.
void MDIZX::ReadNewTaskLabels() {
    const QString section = L(QStringLiteral("NewTask"));
    NewTaskLabel = basic::Trim(ToolPersonalization::ReadPreference(section, L(QStringLiteral("TextTask"))));
    if (NewTaskLabel.isEmpty())
        NewTaskLabel = QStringLiteral("A");
    NewSubTaskLabel =
        basic::Trim(ToolPersonalization::ReadPreference(section, L(QStringLiteral("TextSTask"))));
    if (NewSubTaskLabel.isEmpty())
        NewSubTaskLabel = QStringLiteral(".1");
}

// Opens the copy buffer, creating it when absent and replacing it when its tables do not have the
// expected shape. An outdated file goes round twice: attempt 0 finds it too small, closes and
// deletes it; attempt 1 creates, fills and opens a new one, then returns. If attempt 1 also fails,
// the program ends.
void MDIZX::OpenBufferDatabase() {
    const QString path = TempFolder + BufferName;
    const db::WorkspacePtr workspace = TheWorkspace ? TheWorkspace : db::DBEngine().DefaultWorkspace();
    // One rebuild at most: a file that is still unusable once made anew is not made again and again.
    for (int attempt = 0;; ++attempt) {
        // Noted before the file is created, because it decides further down whether the Minute
        // table is checked as an old one or filled as a new one.
        const bool existed = fs::FileExists(path);
        if (!existed) {
            try {
                CommonCreateDev::CreateQuotationDatabase(path, true, true, true);
            } catch (const basic::Error& e) {
                ui::MsgBox(e.Description(), ui::vbCritical);
                Wendrix::EndProgramAtOnce(1);
            }
        }
        bool rebuild = false;
        try {
            BufferDatabase = workspace->OpenDatabase(path, true);
            BufferRecordset = BufferDatabase->OpenRecordset(QStringLiteral("WordProc"), db::dbOpenTable);
            // A WordProc table with fewer than 247 fields does not fit this program. The test
            // applies to a file just created as well, and there a failure leads to the end of the
            // program on the second attempt.
            if (BufferRecordset->FieldCount() < 247) {
                rebuild = true;
            } else if (existed) {
                try {
                    const db::RecordsetPtr minute =
                        BufferDatabase->OpenRecordset(QStringLiteral("Minute"), db::dbOpenTable);
                    // An existing Minute table is kept with at least 96 fields and a size of at
                    // least 50 for the field at index 19. A table of 95 fields, or one whose field
                    // 19 has size 49, has the whole file rebuilt.
                    rebuild = minute->FieldCount() <= 95 || minute->Fields(19).Size() < 50;
                    minute->Close();
                } catch (const basic::Error&) {
                    // A Minute table that is missing or cannot be read is handled like an outdated
                    // one: the file is rebuilt without a message, unlike an error in the outer
                    // block.
                    rebuild = true;
                }
            } else {
                const db::RecordsetPtr minute =
                    BufferDatabase->OpenRecordset(QStringLiteral("Minute"), db::dbOpenTable);
                minute->SetIndex(QStringLiteral("IndexOnTaskAndLine"));
                // A new buffer gets 100 rows under one TaskIndex, with LineNumber 1 to 100. A file
                // that already existed skips this, so the rows are not added a second time at the
                // next start.
                for (int line = 1; line <= 100; ++line) {
                    minute->AddNew();
                    minute->Fields(QStringLiteral("TaskIndex")) = QStringLiteral("GLOSSARY-IMAGE-X");
                    minute->Fields(QStringLiteral("LineNumber")) = line;
                    minute->Update();
                }
                minute->Close();
            }
        } catch (const basic::Error& e) {
            qCWarning(lcMainwin) << "main window: the copy buffer cannot be opened:" << e.what();
            ShowAlreadyRunning();
            rebuild = true;
        }
        if (!rebuild)
            return;
        // The table and the database must be closed before the file is deleted, and the two
        // members must not keep pointing at the old file when the loop opens the new one.
        CloseBufferDatabase();
        try {
            // Raised to land in the catch just below: a second failure takes the same way out as a
            // file that cannot be deleted, with a log entry and exit code 1.
            if (attempt > 0)
                basic::Raise(basic::err::PathFileAccessError, BufferName);
            if (fs::FileExists(path))
                db::DBEngine().DeleteDatabaseFile(path);
        } catch (const basic::Error& e) {
            qCWarning(lcMainwin) << "main window: the copy buffer cannot be made anew:" << e.what();
            Wendrix::EndProgramAtOnce(1);
        }
    }
}

// Closes the table before the database that holds it. Each has its own try, so an error on the
// table does not keep the database open, and both members end up null whatever happened. Calling
// it with nothing open does nothing.
void MDIZX::CloseBufferDatabase() {
    try {
        if (BufferRecordset)
            BufferRecordset->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "main window: closing the copy buffer's table:" << e.what();
    }
    BufferRecordset.reset();
    try {
        if (BufferDatabase)
            BufferDatabase->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "main window: closing the copy buffer:" << e.what();
    }
    BufferDatabase.reset();
}

// Brings back the copy kept in SavBuffr.TMP, if there is one, into the first buffer book. The book
// counts as unmodified afterwards, whether it was loaded or emptied.
void MDIZX::ReadSavedBuffer() {
    const QString path = TempFolder + L(QStringLiteral("SavBuffr.TMP"));
    if (Wendrix::SafeDir(path).isEmpty())
        return;
    sheet::Workbook& buffer = *F1BookBuffer[0];
    try {
        // The workbook's own type only: the copy is always written in it.
        buffer.FromBytes(fs::ReadAllBytes(path));
        buffer.SetModified(false);
    } catch (const std::exception& e) {
        qCWarning(lcMainwin) << "main window: the saved copy buffer cannot be read:" << e.what();
        // What a failed read left is no copy of anything.
        buffer.ClearWorkbook();
        buffer.SetModified(false);
        ShowAlreadyRunning();
        // The unreadable file is removed so that the next start does not stumble over it again.
        KillQuietly(path);
    }
}

// Deletes the work files of earlier runs. Absent files are skipped, but one that exists and cannot
// be deleted ends the program after a message.
void MDIZX::CleanScratchFiles() {
    QStringList names = {L(QStringLiteral("XASTERSH.TMP")), L(QStringLiteral("MASTERSH.TMP"))};
    // The number is padded to four digits, so the names run from DATS0000.TMP to DATS0020.TMP: 21
    // files, 23 names with the two above.
    for (int slot = 0; slot <= 20; ++slot)
        names << L(QStringLiteral("DATS%1.TMP")).arg(slot, 4, 10, QLatin1Char('0'));
    for (const QString& name : names) {
        const QString path = TempFolder + name;
        if (Wendrix::SafeDir(path).isEmpty())
            continue;
        try {
            fs::Kill(path);
        } catch (const basic::Error& e) {
            qCWarning(lcMainwin) << "main window: the scratch file cannot be deleted:" << path << e.what();
            ui::MsgBox(T(QStringLiteral("Le fichier temporaire ")) + TempFolder + name +
                           T(QStringLiteral(" ne peut être détruit !")) + CRLF + CRLF +
                           T(QStringLiteral(
                               "Essayez de le détruire avec l'explorateur ou redémarrez la machine SVP !")),
                       ui::vbCritical, QString());
            Wendrix::EndProgramAtOnce(1);
        }
    }
}

// The receiving end of the hand-off, run at each tick of Timer2. It takes the waiting line,
// removes the file and opens the quotation, or tells the user why it is not opened. A refused line
// is not kept for a later try.
void MDIZX::Timer2_Timer() {
    // A file handed over while the build-up sheets are recalculated opens after the run.
    if (ForMainOnly::RecalcRunning())
        return;
    // The timer rests while the file is handled: the message boxes and the opening can let further
    // ticks through, and a tick in the middle would start a second opening. The way out below and
    // the end of the method both switch it on again.
    Timer2->SetEnabled(false);
    const QString path = ProgramFolder + HandOffName;
    if (!fs::FileExists(path)) {
        Timer2->SetEnabled(true);
        return;
    }
    raise();
    // Taken at once: a second start waiting with a line of its own may put it in place meanwhile.
    QString line;
    bool read = false;
    try {
        // value(0) gives an empty string for a file without lines instead of failing; such a line
        // is then refused further down, as it names no quotation file.
        line = fs::ReadTextLines(path).value(0);
        read = true;
    } catch (const basic::Error&) {
        ui::MsgBox(T(QStringLiteral("Impossible de lire le fichier ")) + path, ui::vbCritical,
                   T(QStringLiteral("Lecture impossible")));
    }
    // Removed after a failed reading too, or the same message would come back at the next tick.
    KillQuietly(path);
    int open = 0;
    for (const QuotationSlot& slot : QuotationSlots)
        open += slot.QuotationSlotInUse ? 1 : 0;
    // With five quotations open a sixth may still be handed over; with six the line is dropped and
    // the user is asked to close some.
    if (open >= 6) {
        ui::MsgBox(
            T(QStringLiteral("En mode d'appel direct, il n'est pas possible d'ouvrir plus de 6 fichiers "
                             "simultanément !")) +
                CR + CR + T(QStringLiteral("Fermez quelques fichiers SVP !")),
            ui::vbCritical, T(QStringLiteral("Trop de fichiers ouverts")));
    } else if (read) {
        // A hook that is not set counts as ready, so WindowsLocked alone decides then.
        const bool waiting = !WindowsLocked && (!ToolsWaitForCommand || ToolsWaitForCommand());
        const QString named = basic::Trim(CommandLineFile(line));
        if (!waiting) {
            ui::MsgBox(
                T(QStringLiteral("L'accès aux menus est actuellement verrouillé car Zexora n'est pas en "
                                 "attente d'une commande.")) +
                    CR + T(QStringLiteral("Impossible d'ouvrir directement le fichier ")) + line +
                    T(QStringLiteral(". Essayez de l'ouvrir à partir de Zexora !")),
                ui::vbCritical, T(QStringLiteral("Ouverture directe impossible")));
        } else if (!IsQuotationFile(named)) {
            // Whatever wrote the line, only a quotation file that is there is opened.
            const QString shown =
                basic::Trim(basic::Replace(line, QStringLiteral("\""), QStringLiteral(" ")));
            // Chooses between two messages: the file is there but has another ending, or it cannot
            // be found. An empty name counts as not found without asking the file system.
            const bool exists = !named.isEmpty() && fs::FileExists(named);
            ui::MsgBox(T(QStringLiteral("Le fichier ")) + shown +
                           (exists ? T(QStringLiteral(" n'est pas un devis (fichier .dev ou .dvz) :"))
                                   : T(QStringLiteral(" est introuvable :"))) +
                           T(QStringLiteral(" il n'a pas été ouvert.")),
                       ui::vbExclamation, T(QStringLiteral("Ouverture directe impossible")));
        } else {
            FileToOpen = basic::ProperCase(named);
            MnuFileItem_Click(11);
        }
    }
    Timer2->SetEnabled(true);
}
