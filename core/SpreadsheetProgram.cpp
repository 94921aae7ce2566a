/*
 * Finds an outside program, remembers the user's choice of it and starts it on a document. A
 * ProgramKind carries what differs between the spreadsheet and the word processor, and Locate, Ask
 * and OpenResult work on either. The choice is kept in a small text file that Ask writes and
 * Locate reads, and a path passes Runnable before it is used. The rest serves workbooks: handing
 * over an export, removing the former one and choosing one to read.
 */
#include "core/SpreadsheetProgram.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Log.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/winsys/Shell.h"

#include <QFileInfo>

namespace SpreadsheetProgram {

namespace {

using Localize::KeepLiteral;
using Localize::TranslateText;

// A path that names a program this user may start.
bool Runnable(const QString& windowsPath) {
    // The path may come from a file or from the user, so blanks around it are dropped, and a path
    // that cannot be converted counts as not runnable instead of raising an error.
    const QString path = windowsPath.trimmed();
    if (path.isEmpty())
        return false;
    try {
        const QFileInfo info(fs::ToNative(path));
        return info.isFile() && info.isExecutable();
    } catch (const std::exception&) {
        return false;
    }
}

bool OpenInSpreadsheetApplication(const QString& document) {
    return winsys::OpenInSpreadsheetApplication(fs::ToNative(document));
}

bool OpenWithTheDesktop(const QString& document) { return winsys::OpenUrl(document); }

// The program here seldom bears the name the first filter shows: the second lets any be chosen.
QString DialogFilter(const QString& first) {
    // The filter is a row of caption and pattern pairs parted by "|", so first must itself be a
    // whole pair. The spreadsheet's becomes "Ms EXCEL (EXCEL.EXE)|excel.exe|Tous les programmes
    // (*)|*" before translation.
    return first + KeepLiteral(QStringLiteral("|")) + TranslateText(QStringLiteral("Tous les programmes (*)")) +
           KeepLiteral(QStringLiteral("|*"));
}

} // namespace

const ProgramKind& Spreadsheet() {
    // Built once, on the first call, so the translated texts keep the language of that moment. The
    // values are matched to the fields by position, and two texts swapped by mistake would still
    // compile.
    static const ProgramKind kind{
        KeepLiteral(QStringLiteral("ZXAPPPaths.INI")),
        KeepLiteral(QStringLiteral("MS EXCEL")),
        KeepLiteral(QStringLiteral("C:\\Program Files\\Microsoft Office\\Office\\EXCEL.EXE")),
        TranslateText(QStringLiteral("Spécifier l'emplacement de Ms EXCEL")),
        DialogFilter(TranslateText(QStringLiteral("Ms EXCEL (EXCEL.EXE)")) + KeepLiteral(QStringLiteral("|excel.exe"))),
        KeepLiteral(QStringLiteral("EXCEL.EXE")),
        &OpenInSpreadsheetApplication,
    };
    return kind;
}

const ProgramKind& WordProcessor() {
    static const ProgramKind kind{
        KeepLiteral(QStringLiteral("ZXAPPPath2.INI")),
        KeepLiteral(QStringLiteral("MS WINWORD")),
        KeepLiteral(QStringLiteral("C:\\Program Files\\Microsoft Office\\Office\\WINWORD.EXE")),
        TranslateText(QStringLiteral("Spécifier l'emplacement de Ms Winword")),
        DialogFilter(TranslateText(QStringLiteral("Ms WINWORD (WINWORD.EXE)")) + KeepLiteral(QStringLiteral("|Winword.exe"))),
        KeepLiteral(QStringLiteral("WINWORD.EXE")),
        &OpenWithTheDesktop,
    };
    return kind;
}

// The two parts are joined as they are, so SystemFolder must end with its separator.
QString PathsFile(const ProgramKind& kind) { return SystemFolder + kind.pathsFileName; }

// The fallback counts only when the paths file is absent or cannot be read. A file that was read
// replaces it, even when it is empty, and the result is then empty too. What is returned is
// trimmed and runnable, or empty.
QString Locate(const ProgramKind& kind, const QString& fallback) {
    QString candidate = fallback;
    const QString file = PathsFile(kind);
    try {
        if (fs::FileExists(file)) {
            const QStringList lines = fs::ReadTextLines(file);
            // Cleared only after the reading has succeeded, so a read error leaves the fallback in
            // place.
            candidate.clear();
            if (!lines.isEmpty())
                candidate = lines[0].trimmed().compare(kind.titleLine, Qt::CaseInsensitive) == 0 && lines.size() > 1
                                ? lines[1]
                                : lines[0];
        }
    } catch (const std::exception& e) {
        qCWarning(lcCore) << "outside program: the paths file was not read:" << file << e.what();
    }
    return Runnable(candidate) ? candidate.trimmed() : QString();
}

// An empty result has two meanings, which cancelled tells apart: true when the user gave up or
// left the name blank, false when the chosen file cannot be run and a message has said so.
QString Ask(const ProgramKind& kind, QWidget* owner, bool& cancelled) {
    cancelled = false;
    ui::CommonDialog dialog(owner);
    dialog.DefaultExt = KeepLiteral(QStringLiteral("EXE"));
    dialog.Filter = kind.dialogFilter;
    dialog.FilterIndex = 1;
    dialog.DialogTitle = kind.dialogTitle;
    dialog.InitDir = KeepLiteral(QStringLiteral("C:\\"));
    dialog.FileName = kind.proposedName;
    dialog.Flags = ui::cdlOFNFileMustExist | ui::cdlOFNHideReadOnly;
    if (!dialog.ShowOpen()) {
        cancelled = true;
        return QString();
    }
    const QString chosen = dialog.FileName.trimmed();
    if (chosen.isEmpty()) {
        cancelled = true;
        return QString();
    }
    // A choice that cannot be run is not remembered: the next export asks again.
    if (!Runnable(chosen)) {
        ui::MsgBox(TranslateText(QStringLiteral("Le programme choisi ne peut pas être lancé : ")) + chosen,
                   ui::vbExclamation, QString());
        return QString();
    }
    try {
        // The title line followed by the path is the form Locate looks for. If the writing fails,
        // the choice still serves this once but is not remembered.
        fs::WriteTextLines(PathsFile(kind), {kind.titleLine, chosen});
    } catch (const std::exception& e) {
        qCWarning(lcCore) << "outside program: the paths file was not written:" << e.what();
    }
    return chosen;
}

Handover OpenResult(const ProgramKind& kind, const QString& document, QWidget* owner, bool ask,
                    const std::function<void()>& beforeDialog) {
    // The steps go from the least to the most trouble for the user: the remembered program, then
    // the kind's own opener if it has one, and a question only when ask allows it.
    const QString program = Locate(kind);
    if (!program.isEmpty() && StartSpreadsheetProgram(program, document))
        return Handover::Started;
    if (kind.desktopOpener && kind.desktopOpener(document))
        return Handover::Started;
    if (!ask)
        return Handover::NotStarted;
    // Called just before the question and not when a program started without it. An empty function
    // is allowed, and calling one would throw.
    if (beforeDialog)
        beforeDialog();
    bool cancelled = false;
    const QString chosen = Ask(kind, owner, cancelled);
    if (cancelled)
        return Handover::Cancelled;
    // When the chosen file was refused, chosen is empty, the start fails on its Runnable check and
    // the result is NotStarted.
    return StartSpreadsheetProgram(chosen, document) ? Handover::Started : Handover::NotStarted;
}

QString DefaultProgramPath() { return Spreadsheet().defaultPath; }

QString PathsFile() { return PathsFile(Spreadsheet()); }

QString LocateSpreadsheetProgram(const QString& fallback) { return Locate(Spreadsheet(), fallback); }

QString AskSpreadsheetProgram(QWidget* owner, bool& cancelled) { return Ask(Spreadsheet(), owner, cancelled); }

// True means that the launch raised no error, not that the program has opened the workbook. An
// empty program gives false.
bool StartSpreadsheetProgram(const QString& program, const QString& workbook) {
    if (!Runnable(program))
        return false;
    try {
        winsys::StartDetached(fs::ToNative(program.trimmed()), {fs::ToNative(workbook)});
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcCore) << "outside program: did not start:" << program << e.what();
        return false;
    }
}

// Unlike OpenResult, this tries the default path when no paths file exists, does not use the
// desktop opener, and asks whenever no program is found. If a program is found but does not start,
// no question follows.
Handover HandOverWorkbook(const QString& workbook, QWidget* owner, const std::function<void()>& beforeDialog) {
    QString program = LocateSpreadsheetProgram(DefaultProgramPath());
    if (program.isEmpty()) {
        if (beforeDialog)
            beforeDialog();
        bool cancelled = false;
        program = AskSpreadsheetProgram(owner, cancelled);
        if (cancelled)
            return Handover::Cancelled;
    }
    return StartSpreadsheetProgram(program, workbook) ? Handover::Started : Handover::NotStarted;
}

// Looks beside the workbook for a lock file: for "Devis.xlsx" it is ".~lock.Devis.xlsx#". Only its
// presence is tested, so a lock file left behind also counts as open.
bool OpenInTheApplication(const QString& workbook) {
    const QString name = Wendrix::GetFileNameOfPath(workbook);
    return fs::FileExists(Wendrix::GetDirectoryOfPath(workbook) + QStringLiteral(".~lock.") + name +
                          QLatin1Char('#'));
}

bool RemoveFormerExport(const QString& workbook) {
    try {
        // Some systems let a file be deleted while another program has it open, so the lock is
        // tested first. The error raised here lands in the catch below and gives the same message
        // as a failed deletion.
        if (OpenInTheApplication(workbook))
            basic::Raise(basic::err::PermissionDenied);
        if (fs::FileExists(workbook))
            fs::Kill(workbook);
        // Also reached when there was no former export, so true means that no file is in the way.
        return true;
    } catch (const basic::Error& e) {
        qCWarning(lcCore) << "spreadsheet export:" << workbook << "not deleted:" << e.what();
        ui::MsgBox(TranslateText(QStringLiteral("Impossible de détruire le fichier ")) + workbook +
                       TranslateText(QStringLiteral(" assurez vous qu'il n'est pas ouvert sous Ms Excel SVP.")),
                   ui::vbCritical, QString());
        return false;
    }
}

// Proposes the folder and name of the last workbook, or the last quotation folder when there is
// none. An empty result means that nothing was chosen.
QString ChooseWorkbookToRead(QWidget* owner, const QString& title, const QString& last) {
    ui::CommonDialog dialog(owner);
    dialog.DefaultExt = KeepLiteral(QStringLiteral("XLSX"));
    dialog.Filter = TranslateText(QStringLiteral("Fichiers EXCEL (*.xlsx;*.xls;*.ods)")) +
                    KeepLiteral(QStringLiteral("|*.xlsx;*.xls;*.ods"));
    dialog.DialogTitle = title;
    dialog.FilterIndex = 1;
    dialog.Flags = ui::cdlOFNFileMustExist | ui::cdlOFNHideReadOnly;
    if (!last.isEmpty()) {
        dialog.InitDir = Wendrix::GetDirectoryOfPath(last);
        dialog.FileName = Wendrix::GetFileNameOfPath(last);
    } else {
        dialog.InitDir = LastQuotationFolder;
        dialog.FileName = KeepLiteral(QStringLiteral("*.xlsx"));
    }
    if (!dialog.ShowOpen())
        return QString();
    return dialog.FileName.trimmed();
}

// With ask false no dialog opens, so the null owner is not used, and a failure comes back as false
// without a message from here.
bool OpenInSpreadsheet(const QString& workbook) {
    // The program the user set comes first, then the spreadsheet application of this machine.
    return OpenResult(Spreadsheet(), workbook, nullptr, false) == Handover::Started;
}

} // namespace SpreadsheetProgram
