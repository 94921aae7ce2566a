// The exports of the quotation to the site follow-up program and to the tender service's editions
// program: the files they read, their start with an argument list, and the wait for the site
// program through the report hand-off's poll.
#include "quotewin/reports/PosteOutsideExports.h"

#include "bases/files/Wendrix_WebUpdate.h"
#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/db/Database.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "printing/Recalcul.h"
#include "printing/ReportHandOver.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCoefficients.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/reports/PosteReportHandOff.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteState.h"
#include "quotewin/shell/ReportHandOverWriter.h"

#include <QLabel>
#include <algorithm>

namespace PosteOutsideExports {

namespace {

// Writes a switch as -1 for true and 0 for false, the form SiteValueLines gives to its on/off
// values.
QString Flag(bool on) {
    return on ? QStringLiteral("-1") : QStringLiteral("0");
}

// Counts the two-character pairs before the first "00": "0102000000" reads "01", "02", then stops,
// giving 2. A single character left at the end is ignored and an empty index gives 0.
int Depth(const QString& index) {
    int depth = 0;
    for (int k = 0; k + 1 < index.size() && QStringView(index).mid(k, 2) != u"00"; k += 2)
        ++depth;
    return depth;
}

} // namespace

QStringList SiteValueLines(const SiteValues& v) {
    const auto n = [](int32_t value) { return QString::number(value); };
    // The minute switch does not go through Flag: it is written as 8192, the value of the 0x2000
    // bit that ExportToWorkFollower tests in EnvirWord, or as 0.
    return {v.quotationPath, n(v.sharedRoundedMinute), n(v.hAlign), Flag(v.wordWrap), n(v.vAlign),
            n(v.orientation), v.fontName, n(v.fontSize), Flag(v.bold), Flag(v.italic), Flag(v.underline),
            Flag(v.strikeout), n(v.color), Flag(v.outline), Flag(v.shadow), Flag(v.compensateForcedPrices),
            n(v.minuteOriented ? 8192 : 0), n(v.sharedRoundedMinute)};
}

// The query has no ORDER BY, so the order of the rows means nothing; PriceLines does its own
// sorting. A read error is not caught here and reaches the caller, which reports it.
std::vector<PriceTask> ReadPriceTasks(db::Database& d) {
    std::vector<PriceTask> tasks;
    d.ReadRows(QStringLiteral("SELECT \"WPRIndex\", \"WPRPosOnScreen\", \"WPRLabel\", \"WPRQuantity\", "
                              "\"WPRForcedSellingPricePerUnit\" FROM \"WordProc\""),
               {}, [&](const db::RowView& r) {
                   tasks.push_back({r.Text(0), int(r.Number(1)), r.Text(2), r.Number(3), r.Number(4)});
               });
    return tasks;
}

// Builds the price list: a heading, then one tab-separated line for each task without children.
// Both sorts work on vectors of positions and leave the tasks in place, so leaf[i] and tasks[i]
// stay about the same task throughout.
QStringList PriceLines(std::vector<PriceTask> tasks) {
    std::vector<size_t> byIndex(tasks.size());
    for (size_t i = 0; i < byIndex.size(); ++i)
        byIndex[i] = i;
    // In index order a parent comes directly before its first descendant, so comparing neighbours
    // is enough to find the tasks that have children.
    std::sort(byIndex.begin(), byIndex.end(), [&](size_t a, size_t b) { return tasks[a].index < tasks[b].index; });
    // The last task in index order has no neighbour to be compared with and keeps this initial
    // true. With no tasks at all, the loops do nothing and only the heading is returned.
    std::vector<bool> leaf(tasks.size(), true);
    // A task is a leaf unless the next one lies deeper. For "010000", "010100", "020000" the
    // depths are 1, 2, 1: the first is a parent, the second is a leaf because 1 <= 2, and the
    // third stays a leaf as the last one.
    for (size_t k = 0; k + 1 < byIndex.size(); ++k)
        leaf[byIndex[k]] = Depth(tasks[byIndex[k + 1]].index) <= Depth(tasks[byIndex[k]].index);
    std::vector<size_t> shown(tasks.size());
    for (size_t i = 0; i < shown.size(); ++i)
        shown[i] = i;
    // The lines follow the position on screen, and the index decides between tasks at the same
    // position, so the result does not depend on the order in which the database gave the rows.
    std::stable_sort(shown.begin(), shown.end(), [&](size_t a, size_t b) {
        return tasks[a].position != tasks[b].position ? tasks[a].position < tasks[b].position
                                                      : tasks[a].index < tasks[b].index;
    });
    const QString tab = QStringLiteral("\t");
    const QString twoDecimals = QStringLiteral("0.00");
    QStringList lines{QStringLiteral("N° Prix") + tab + QStringLiteral("Qté") + tab + QStringLiteral("PU")};
    lines.reserve(qsizetype(tasks.size()) + 1);
    for (size_t i : shown) {
        const PriceTask& t = tasks[i];
        // The first index starting with FF or ZZ, in either case, ends the list: tasks placed
        // after it on screen are left out too, whatever their own index. These rows still took
        // part in the leaf test above.
        if (t.index.startsWith(QLatin1String("FF"), Qt::CaseInsensitive) ||
            t.index.startsWith(QLatin1String("ZZ"), Qt::CaseInsensitive))
            break;
        // Parents are skipped only after the end test, so an FF or ZZ row stops the list even when
        // it has children.
        if (!leaf[i])
            continue;
        lines << t.label.trimmed() + tab + basic::Format(t.quantity, twoDecimals) + tab +
                     basic::Format(t.forcedSellingPrice, twoDecimals);
    }
    return lines;
}

// The stored name may carry a folder from elsewhere: only its last part is kept and put beside the
// quotation. The two parts are joined as they are, so the directory has to come with its closing
// separator.
QString PriceTextPath(const QString& storedFileName, const QString& displayPath) {
    QString name = storedFileName.trimmed();
    // Both kinds of separator count. In "C:\out\lot.txt" the last one is at 6, so the name starts
    // at 7; with none, both searches give -1 and the whole text is kept from 0.
    name = name.mid(std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/'))) + 1);
    // These names cannot designate a file, so the quotation's own name is used with its last three
    // characters replaced: "devis.abc" becomes "devis.TXT". This counts on an extension of three
    // letters.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return displayPath.left(displayPath.size() - 3) + QStringLiteral("TXT");
    return Wendrix::GetDirectoryOfPath(displayPath) + name;
}

} // namespace PosteOutsideExports

namespace {

using namespace PosteOutsideExports;

// The literals contain accented letters, hence the reading as UTF-8 before the translation.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

const QString CR = QStringLiteral("\r");
const QString WorkFollowerJob = QStringLiteral("WFLO");

// A folder that cannot be searched counts as not holding the file, so the caller has a single case
// to report.
bool InProgramFolder(const QString& name) {
    try {
        return !Wendrix::SafeDir(ProgramFolder + name).isEmpty();
    } catch (const basic::Error&) {
        return false;
    }
}

// A file that cannot be deleted is only logged: it does not stop the export.
void DeleteQuietly(const QString& path) {
    try {
        if (fs::FileExists(path))
            fs::Kill(path);
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "site export: the marker stays:" << path << e.what();
    }
}

// A text option of the quotation; "" when the row is missing or cannot be read.
QString TextOption(db::Database& d, const QString& label) {
    QString value;
    try {
        // The label is bound as a parameter, not pasted into the statement. Should several rows
        // carry it, the last one read wins.
        d.ReadRows(QStringLiteral("SELECT \"OptionTextValue\" FROM \"OptionsTextTable\" WHERE \"OptionTextLabel\" = ?1"),
                   {label}, [&](const db::RowView& r) { value = r.Text(0); });
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "tender export: option" << label << "not read:" << e.what();
    }
    return value;
}

// Starts a program with its argument list, never through a shell; false (logged) when it is
// missing, not executable or does not start.
bool StartWithArguments(const QString& program, const QStringList& arguments,
                        std::unique_ptr<winsys::StartedProcess>* watched) {
    // Declared outside the try so that the log line can name the program; it is still empty there
    // when the path conversion itself failed.
    QString native;
    try {
        native = fs::ToNative(program);
        const int64_t pid = winsys::StartDetached(native, arguments, Wendrix::OutsideProgramEnvironment());
        // Only a caller that will wait for the program passes a holder for its process; with null
        // the program is started and then left to itself.
        if (watched)
            *watched = std::make_unique<winsys::StartedProcess>(pid);
        ui::DoEvents();
        winsys::AppActivate(pid);
        ui::DoEvents();
        return true;
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "outside program not started:" << native << e.what();
        return false;
    }
}

} // namespace

// Serves both the user's command and the timer's ticks. The command (fromTimer false) prepares the
// files and starts the program, then polls once; a tick skips all of that and only polls.
void PosteReportHandOff::ExportToWorkFollower(bool fromTimer) {
    if (!fromTimer)
        state_.Journal(QStringLiteral("ExportToWorkFollower(false)"));
    // Stopped first, so that no tick of this timer enters while the preparation or a message box
    // is running.
    window_.Timer21->SetEnabled(false);
    OutsideJob = WorkFollowerJob;
    const auto hidePanel = [this] {
        window_.SSPanel5->setVisible(false);
        window_.SSPanel5->setText(T("Un instant S.V.P."));
    };
    // Undoes what the preparation takes: the long-operation flag, the disabled windows, the busy
    // cursor and the panel. Each failure after that point calls it before its message box, so the
    // message appears over a usable program.
    const auto giveBack = [&] {
        LongOperationRunning = false;
        ForMainOnly::EnableAllWindows(true);
        ui::SetBusyCursor(false);
        hidePanel();
    };
    // Shared by two failures: the program missing from its folder, and the program present but not
    // starting.
    const QString notFound = T("Le fichier ZXXport.EXE ne peut") + CR + T("être trouvé dans ") + ProgramFolder + T(" !");
    if (!fromTimer) {
        window_.SSPanel5->setText(T("Chargement de l'export/suivi de chantier. Un instant S.V.P."));
        window_.SSPanel5->setVisible(true);
        window_.SSPanel5->raise();
        // Paints at once: the work that follows does not return to the event loop, and the text
        // would otherwise appear late.
        window_.SSPanel5->repaint();
        if (window_.GlobalPVIsWrong) {
            ui::MsgBox(T("Recalculez le prix de vente avant de lancer cette fonction SVP !"), ui::vbInformation,
                       T("Calcul requis"));
            // Nothing but the panel has been taken yet, so giveBack is not needed here.
            hidePanel();
            return;
        }
        // Hidden fields keep a sheet column of zero width: only a shown price column counts.
        if (!window_.Bill().Coefficients().PVColsAreShown() && state_.RedispatchPV) {
            ForMainOnly::EnableAllWindows(false);
            // The two globals carry the request to Recalcul::Run and are emptied afterwards
            // whether it threw or not.
            DialogText6 = QStringLiteral("CALCALLTASKS");
            DialogText5 = QStringLiteral("DISP-PV");
            try {
                Recalcul::Run();
            } catch (const basic::Error& e) {
                qCWarning(lcQuotewin) << "site export: the redistribution failed:" << e.what();
            }
            DialogText6.clear();
            DialogText5.clear();
            ForMainOnly::SetGlobalPVIsWrong(0);
            state_.RedispatchPV = false;
        }
        // Repeated here because the block above, which also disables the windows, is skipped when
        // no redistribution is due.
        ForMainOnly::EnableAllWindows(false);
        LongOperationRunning = true;
        ui::SetBusyCursor(true);
        // The outside program reads the quotation file: what the open undo point holds goes in first.
        window_.CommitAndBeginTrans(true, QString());
        const QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
        SiteValues v;
        v.quotationPath = slot.QuotationFilePaths;
        v.sharedRoundedMinute = window_.SharedRoundedMinute;
        v.hAlign = window_.STHAlign;
        v.wordWrap = window_.STbWordWrap;
        v.vAlign = window_.STVAlign;
        v.orientation = window_.STnOrientation;
        v.fontName = window_.STp.Name;
        v.fontSize = window_.STp.Size;
        v.bold = window_.STp.Bold;
        v.italic = window_.STp.Italic;
        v.underline = window_.STp.Underline;
        v.strikeout = window_.STp.Strikeout;
        v.color = window_.STp.CrColor;
        v.outline = window_.STp.Outline;
        v.shadow = window_.STp.Shadow;
        v.compensateForcedPrices = window_.ForcedPriceHasToBeCompensated;
        v.minuteOriented = (window_.EnvirWord & 0x2000) != 0;
        try {
            fs::WriteTextLines(TempFolder + SiteValuesFileName, SiteValueLines(v));
            window_.Menus().RemoveBottomLinesRightCols(0);
            fs::WriteAllBytesAtomic(TempFolder + SiteBillFileName, window_.BillWorkbook().ToBytes());
        } catch (const basic::Error& e) {
            giveBack();
            ui::MsgBox(T("Impossible d'écrire les fichiers de transfert vers l'export/suivi de chantier :") + CR +
                           TempFolder + SiteValuesFileName + CR + TempFolder + SiteBillFileName + CR + CR +
                           e.Description(),
                       ui::vbCritical, QString());
            return;
        }
        // Tested before the markers and the lock file are touched: with no program to start, those
        // are left as they were.
        if (!InProgramFolder(SiteProgramName)) {
            giveBack();
            ui::MsgBox(notFound, ui::vbCritical, QString());
            return;
        }
        using namespace PassThroughReportGen;
        // Has to come before the start, so that markers left by an earlier run are not there when
        // the new one is polled.
        for (const QString& marker : {RecalcMarkerName, MinuteModeMarkerName, OptionsMarkerName})
            DeleteQuietly(ProgramFolder + marker);
        // The lock file alone does not prove that the program is running. One left behind by an
        // ended run can be deleted and the export goes on; a failed deletion is taken as the sign
        // that the program still holds it.
        if (fs::FileExists(ProgramFolder + LockFileName)) {
            try {
                fs::Kill(ProgramFolder + LockFileName);
            } catch (const basic::Error&) {
                giveBack();
                ui::MsgBox(T("L'application d'export/suivi de chantier est déjà lancée. Fermez la avant de la "
                             "rappeler SVP !"),
                           ui::vbExclamation, QString());
                return;
            }
        }
        try {
            // Comes after the lock test, so the hand-over files of a running program are not
            // overwritten, and before the start, so the new one finds them complete.
            PassThroughReportGen::WriteReportHandOver();
        } catch (const basic::Error& e) {
            giveBack();
            ui::MsgBox(T("Impossible d'écrire les fichiers de transfert vers l'export/suivi de chantier :") + CR +
                           ProgramFolder + HandOverFileName + CR + ProgramFolder + BillBookFileName + CR + CR +
                           e.Description(),
                       ui::vbCritical, QString());
            return;
        }
        // No arguments are given, since the input is in the files written above. The process is
        // kept in OutsideProcess, beyond this call, because the wait goes on over later ticks.
        if (!StartWithArguments(ProgramFolder + SiteProgramName, {}, &OutsideProcess)) {
            giveBack();
            ui::MsgBox(notFound, ui::vbCritical, QString());
            return;
        }
    }
    // While the program runs, the method returns with the windows still disabled and the cursor
    // busy; a later call releases them. Ended and Request release with true, Gone and NeverStarted
    // with false.
    switch (PollOutsideProgram()) {
    case OutsideProgram::Running:
        return;
    case OutsideProgram::Ended:
    case OutsideProgram::Request:
        ReleaseAfterOutsideJob(true);
        break;
    case OutsideProgram::Gone:
        ReleaseAfterOutsideJob(false);
        window_.GiveFocusTOActiveControl();
        SetWindowsTopmost();
        break;
    case OutsideProgram::NeverStarted:
        ReleaseAfterOutsideJob(false);
        ui::MsgBox(T("L'application d'export/suivi de chantier n'a pas pu démarrer.") + CR +
                       T("Vérifiez son installation puis rappelez-la SVP."),
                   ui::vbExclamation, QString());
        break;
    }
    ui::SetBusyCursor(false);
}

// Writes the price text beside the quotation, lets the user choose a configuration file and starts
// the editions program on it. Unlike the site export, it does not wait for the program afterwards.
void PosteReportHandOff::PennatExternal() {
    state_.Journal(QStringLiteral("PennatExternal()"));
    if (window_.GlobalPVIsWrong) {
        ui::MsgBox(T("Recalculez les PV avant d'appeler les éditions PENNAT"), ui::vbCritical, QString());
        return;
    }
    ui::SetBusyCursor(true);
    const QString settings = SystemFolder + EditionsSettingsName;
    QStringList lines;
    try {
        lines = fs::ReadTextLines(settings);
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "tender export:" << settings << e.what();
        ui::SetBusyCursor(false);
        ui::MsgBox(T("Le fichier ZXPENNAT.INI ne peut être trouvé dans le répertoire ") + SystemFolder + CR + CR +
                       T("Réinstallez Zexora ou contactez votre revendeur."),
                   ui::vbCritical, QString());
        return;
    }
    // Only the first line of the settings file counts, as the path of the program. An empty file
    // gives an empty path, which is then reported like a program that is not installed.
    const QString program = lines.isEmpty() ? QString() : lines.front().trimmed();
    bool installed = false;
    // An error during the test leaves installed false, so an unreadable path ends in the same
    // message as a missing program.
    try {
        installed = !program.isEmpty() && fs::FileExists(program);
    } catch (const basic::Error&) {
    }
    if (!installed) {
        ui::SetBusyCursor(false);
        ui::MsgBox(T("Le fichier ZXPENNAT.INI ne contient pas le chemin de l'application des éditions PENNAT ou "
                     "cette application n'est pas installée.") +
                       CR + CR + T("Installez l'application de PENNAT et éditez le fichier ") + SystemFolder +
                       T("ZXPENNAT.INI pour le mettre à jour."),
                   ui::vbCritical, QString());
        return;
    }
    const QString displayPath = ForMainOnly::GetQuotationPath(CurrentQuotationSlot);
    QString storedName, startFolder;
    std::vector<PriceTask> tasks;
    // TextOption handles its own read errors, so what is caught here comes from reading the tasks.
    // It is all read before an existing text file is deleted, so a failed read costs the user
    // nothing.
    try {
        storedName = TextOption(*state_.WPRObject, QStringLiteral("PENNAT_FileName"));
        startFolder = TextOption(*state_.WPRObject, QStringLiteral("PENNAT_PathName")).trimmed();
        tasks = ReadPriceTasks(*state_.WPRObject);
    } catch (const basic::Error& e) {
        ui::SetBusyCursor(false);
        ui::MsgBox(T("Impossible de lire le devis :") + CR + e.Description(), ui::vbCritical, QString());
        return;
    }
    if (startFolder.isEmpty())
        startFolder = Wendrix::GetDirectoryOfPath(displayPath);
    const QString text = PriceTextPath(storedName, displayPath);
    // The old file is deleted before the new one is written, so a file held by another program
    // gets its own message. Answering no ends the whole export, not just the writing.
    if (fs::FileExists(text)) {
        ui::SetBusyCursor(false);
        if (ui::MsgBox(text + T(" existe déjà.") + CR + T("Voulez-vous le remplacer ?"),
                       ui::vbYesNo | ui::vbExclamation, QString()) != ui::vbYes)
            return;
        try {
            fs::Kill(text);
        } catch (const basic::Error&) {
            ui::MsgBox(T("Impossible de détruire ") + text +
                           T(". Vérifiez que le fichier n'est pas employé par une autre application ou par un autre "
                             "utilisateur !"),
                       ui::vbCritical, QString());
            return;
        }
    }
    try {
        // The tasks are moved into PriceLines and must not be used after this line.
        fs::WriteTextLines(text, PriceLines(std::move(tasks)));
    } catch (const basic::Error& e) {
        ui::SetBusyCursor(false);
        ui::MsgBox(T("Impossible d'écrire le fichier ") + text + CR + CR + e.Description(), ui::vbCritical, QString());
        return;
    }
    ui::SetBusyCursor(false);
    core::MainWindowLink* main = core::MainWindow();
    if (main)
        main->SetStatusText(1, T("Choisir le fichier PENNAT à afficher"));
    // Without a main window the dialog belongs to the quotation window, and the status text is
    // skipped.
    ui::CommonDialog dialog(main ? main->Window() : &window_);
    dialog.DialogTitle = T("Charger fichier PENNAT");
    dialog.Filter = T("Fichiers PENNAT") + Localize::KeepLiteral(QStringLiteral("|*.CNF"));
    dialog.FilterIndex = 1;
    dialog.DefaultExt = Localize::KeepLiteral(QStringLiteral("CNF"));
    dialog.Flags = ui::cdlOFNFileMustExist | ui::cdlOFNPathMustExist | ui::cdlOFNNoReadOnlyReturn |
                   ui::cdlOFNHideReadOnly;
    // The file chosen last time takes precedence over the folder stored in the quotation, which
    // serves only while none has been chosen; the name field then holds a pattern instead of a
    // file.
    if (!LastPennatCnfFile.isEmpty()) {
        dialog.InitDir = Wendrix::GetDirectoryOfPath(LastPennatCnfFile);
        dialog.FileName = Wendrix::GetFileNameOfPath(LastPennatCnfFile);
    } else {
        dialog.InitDir = startFolder;
        dialog.FileName = Localize::KeepLiteral(QStringLiteral("*.cnf"));
    }
    const bool chosen = dialog.ShowOpen();
    if (main)
        main->SetStatusText(1, QString());
    // Cancelling and a blank name both end here without a message; the price text already written
    // stays on disk.
    const QString configuration = dialog.FileName.trimmed();
    if (!chosen || configuration.isEmpty())
        return;
    // Remembered before the start, so that after a failed launch the next call offers the same
    // file again.
    LastPennatCnfFile = configuration;
    Wendrix::WaitSeconds(1);
    ui::SetBusyCursor(true);
    // One argument, blanks and all: the configuration file is never split by a command line.
    if (!StartWithArguments(program, {fs::ToNative(configuration)}, nullptr)) {
        ui::SetBusyCursor(false);
        ui::MsgBox(T("L'application des éditions PENNAT ") + program + T(" n'a pas pu être lancée."), ui::vbCritical,
                   QString());
        return;
    }
    ui::SetBusyCursor(false);
}
