// The run of a spreadsheet macro slot: the slot's profile loaded into the report, the report
// paginated and exported to the slot's export workbook, the user's master workbook (which holds
// the macros) copied over the result workbook, and the result opened by the user's spreadsheet
// program under that program's own macro policy, or announced. The program runs no macro itself.
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/SpreadsheetProgram.h"
#include "core/Wendrix.h"
#include "platform/basic/Clock.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/MacroFile.h"
#include "reportgen/window/ReportGen.h"
#include "reportgen/window/ReportOutputs.h"

#include <QFileInfo>

namespace {

using Localize::TranslateText;

// Runs a macro slot from harmless checks towards steps that can't be undone. Nothing is changed
// until the names, the files and the user's answer are settled; then the profile is loaded, the
// old export deleted, the new one written, and the result replaced last. A step that fails shows
// its message through Stop and ends the run, so later steps can rely on the earlier ones. The load
// is followed by a wait on s_.Timer4IsOver, a flag shared with the window's timer.
QString MT(const char* text) { return TranslateText(QString::fromUtf8(text)); }

// Returns nothing, which lets RunMacroSlot write "return Stop(...)" to show a message and leave in
// one statement.
void Stop(const QString& text, const QString& title) { ui::MsgBox(text, ui::vbExclamation, title); }

// Compares canonical paths, so two spellings of one file, or a link to it, count as the same. The
// canonical path of a missing file is empty, and two missing files would look equal; the exists
// test rules that out.
bool SameFile(const QString& a, const QString& b) {
    try {
        return QFileInfo(fs::ToNative(a)).canonicalFilePath() == QFileInfo(fs::ToNative(b)).canonicalFilePath() &&
               QFileInfo(fs::ToNative(a)).exists();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// Judges by the text after the last dot, whatever its case: "Report.XLSM" passes and "data.csv"
// does not.
bool ReportOutputs::ReplaceableWorkbook(const QString& path) {
    const QString p = path.trimmed();
    const QString ext = QFileInfo(p).suffix().toLower();
    if (ext != QStringLiteral("xls") && ext != QStringLiteral("xlsx") && ext != QStringLiteral("xlsm"))
        return false;
    try {
        const QFileInfo info(fs::ToNative(p));
        // A missing file passes, since the run will create it. A link to a file also answers yes
        // to isFile, so links are tested separately.
        return !info.exists() || (info.isFile() && !info.isSymLink());
    } catch (const std::exception&) {
        return false;
    }
}

void ReportOutputs::RunMacroSlot(const MacroFile::Slot& slot) {
    // Every check, test and copy works on the trimmed names; the messages show them so too.
    const QString exportFile = slot.exportFile.trimmed();
    const QString master = slot.masterFile.trimmed();
    const QString result = slot.resultFile.trimmed();
    const QString profile = slot.profileFile.trimmed();
    const QString error = MT("ERREUR");
    if (exportFile.isEmpty())
        return Stop(MT("Le fichier à exporter n'est pas spécifié !"), error);
    if (master.isEmpty())
        return Stop(MT("Le fichier contenant la macro n'est pas spécifié !"), error);
    // The master and the profile are read, so they must exist. The export and result files may be
    // missing, and for them just the name is required.
    if (!fs::FileExists(master))
        return Stop(MT("Le fichier contenant la macro ") + master + MT(" est introuvable !"), error);
    if (result.isEmpty())
        return Stop(MT("Le fichier résultant n'est pas spécifié !"), error);
    if (profile.isEmpty())
        return Stop(MT("Le fichier profil à charger n'est pas spécifié !"), error);
    if (!fs::FileExists(profile))
        return Stop(MT("Le fichier profil à charger ") + profile + MT(" est introuvable !"), error);
    // The run deletes and replaces the export and result files: only workbooks, never the master
    // nor the profile, never a folder or a link.
    for (const QString& file : {exportFile, result})
        if (!ReplaceableWorkbook(file) || SameFile(file, master) || SameFile(file, profile))
            return Stop(MT("Le fichier ") + file +
                            MT(" n'est pas un classeur Ms Excel qui puisse être remplacé : la macro n'est pas lancée."),
                        error);

    // One question covers both files and is asked as soon as one of them exists. The busy cursor
    // is off while the user answers, and after a refusal nothing has been deleted or loaded.
    if (fs::FileExists(exportFile) || fs::FileExists(result)) {
        ui::SetBusyCursor(false);
        if (ui::MsgBox(MT("Les fichiers ") + result + MT(" et/ou ") + exportFile + MT(" vont être détruits.") +
                           QStringLiteral("\r\n\r\n") + MT("Souhaitez vous continuer ?"),
                       ui::vbYesNo | ui::vbQuestion, MT("ATTENTION")) != ui::vbYes)
            return;
        ui::SetBusyCursor(true);
    }

    // Must be cleared before the load. Left true by an earlier profile, it would end the wait
    // below at once and the pages would be laid out before the new profile's check.
    s_.Timer4IsOver = false;
    bool errMet = false;
    QString path = profile;
    w_.TheReportGenIsLoaded = false;
    if (w_.Timer5)
        w_.Timer5->SetEnabled(false);
    // A failed load is reported through errMet. The old export and result files are still in place
    // at this point.
    w_.Profiles().LoadProfile(false, errMet, path);
    ui::SetBusyCursor(true);
    if (errMet) {
        w_.Profiles().AfterError();
        return Stop(MT("Le fichier profil à charger ") + profile + MT(" est endommagé ou ne peut être chargé !"),
                    MT("IMPOSSIBLE DE CHARGER LE PROFIL"));
    }

    const QString cannotDelete = MT("IMPOSSIBLE D'EFFACER LE FICHIER");
    try {
        if (fs::FileExists(exportFile))
            fs::Kill(exportFile);
    } catch (const std::exception&) {
        return Stop(MT("Impossible d'effacer le fichier d'export ") + exportFile + QStringLiteral(" !"), cannotDelete);
    }

    // The after-load check of the new profile runs on the window's timer: at most five seconds.
    const basic::Clock& clock = basic::Clock::Current();
    const int64_t start = clock.MonotonicMs();
    // Looks at the flag about every 50 ms and lets events through meanwhile, since the timer that
    // sets it needs them. The second test ends the wait if the clock reads more than five seconds
    // before the start. When the time runs out, the run goes on without the flag.
    while (!s_.Timer4IsOver) {
        const int64_t now = clock.MonotonicMs();
        if (now - start >= 5000 || now < start - 5000)
            break;
        ui::LetTimePass(50);
    }

    // ShouldRepaginate is raised just around the removal of the breaks and lowered again right
    // after. In the other case the page breaks are laid anew for the profile just loaded.
    if (s_.ShowOnlyTheMinutes) {
        s_.ShouldRepaginate = true;
        w_.Pages().RemoveAllPageBreaks();
        s_.ShouldRepaginate = false;
    } else {
        w_.Pages().PositionPageBreaks(false, 65535, true, false);
    }

    // The export reports failure through this flag. The former result file is deleted after this
    // point, so it survives a failed export.
    bool failed = false;
    ExportaFileDirectly(exportFile, failed, slot.removeFirstPageHeader, slot.removeNextHeaders,
                        slot.removeOptionHeader, slot.removeHiddenCols);
    if (failed)
        return Stop(MT("Impossible d'exporter l'état affiché vers ") + exportFile + QStringLiteral(" !"),
                    MT("IMPOSSIBLE D'EXPORTER L'ETAT"));

    const QString openAdvice = QStringLiteral("\r\n") + MT("Assurez vous qu'il ne soit pas actuellement ouvert sous Ms Excel.");
    try {
        if (fs::FileExists(result))
            fs::Kill(result);
    } catch (const std::exception&) {
        return Stop(MT("Impossible d'effacer le fichier résultat ") + result + QStringLiteral(" !") + openAdvice,
                    cannotDelete);
    }
    // Works on the name freed just above. If the copy fails, the former result is already gone,
    // but the new export file remains.
    try {
        fs::FileCopy(master, result);
    } catch (const std::exception&) {
        return Stop(MT("Impossible de copier le fichier ") + master + MT(" vers le fichier ") + result +
                        QStringLiteral(" !") + openAdvice,
                    MT("IMPOSSIBLE DE COPIER LE FICHIER"));
    }

    // When the program is launched, the busy cursor is released by the callback; otherwise it is
    // released here, before the message.
    if (slot.launch) {
        SpreadsheetProgram::OpenResult(SpreadsheetProgram::Spreadsheet(), result, &w_, true,
                                       [] { ui::SetBusyCursor(false); });
    } else {
        ui::SetBusyCursor(false);
        ui::MsgBox(MT("Le fichier ") + result + MT(" est maintenant disponible. Utilisez Ms Excel pour l'ouvrir."),
                   ui::vbInformation, QString());
    }
}
