// The report generator's start-up, its reading of the hand-over and its exit with requests to the
// main program.
#include "reportgen/engine/ReportGenEngine.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/ProgramToolLooks.h"
#include "core/Wendrix.h"
#include "core/Wendrix_Settings.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/PassThroughReportGen.h"
#include "reportgen/Log.h"
#include "reportgen/window/ReportGen.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>

namespace PassThroughReportGen {

namespace {

const QString CR = QStringLiteral("\r");

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// The window of this run, nullptr before it shows and in tests that have none.
QPointer<ReportGen> TheWindow;

QString WithFinalBackslash(QString folder) {
    if (!folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    return folder;
}

// The folder the main program passes: a Windows path, or the native path the command line made of it.
QString FolderFromArgument(const QString& argument) {
    QString folder = argument.trimmed();
    if (folder.startsWith(QLatin1Char('/')))
        folder = fs::ToWindows(folder, true);
    return folder.isEmpty() ? QString() : WithFinalBackslash(folder);
}

void StopWithError(const QString& what, const basic::Error& e) {
    ui::MsgBox(T(what) + CR + CR + T(QStringLiteral("Erreur N°")) + QString::number(e.Number()) + CR +
                   e.Description(),
               ui::vbCritical, T(QStringLiteral("Générateur d'états")));
}

} // namespace

void LoadGeneratorSettings() {
    Wendrix::LoadSettingsWithoutRewrite();
}

void CreateLock() {
    const QString path = ProgramFolder + LockFileName;
    FinishedFileNumber.Release();
    fs::WriteTextLines(path, {LockLine});
    // Held for reading and denying writes: the file layer then refuses to delete it to anyone
    // else until this process lets go, or ends.
    FinishedFileNumber = fs::FileLock::Acquire(path, fs::Access::Read, fs::Share::LockWrite);
}

bool Main(const QStringList& arguments) {
    SystemFolder = Wendrix::GetSystemDirectory();
    LoadGeneratorSettings();
    if (!arguments.isEmpty()) {
        const QString folder = FolderFromArgument(arguments.front());
        if (!folder.isEmpty())
            ProgramFolder = folder;
    }
    try {
        CreateLock();
    } catch (const basic::Error& e) {
        StopWithError(QStringLiteral("Le générateur d'états ne peut pas créer son fichier ") + ProgramFolder +
                          LockFileName + QStringLiteral("."),
                      e);
        return false;
    }
    InitMinuteColumnNames();
    ui::DoEvents();
    ProgramToolLooks::Register();
    auto* window = new ReportGen;
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The main program counts the restarts of one hand-off in the second argument.
    if (arguments.size() >= 2)
        window->HandOffRestarts = qMax(0, arguments.at(1).trimmed().toInt());
    if (!window->Form_Load()) {
        delete window;
        return false;
    }
    TheWindow = window;
    window->show();
    return true;
}

void ShowLoadAnomalyOnce() {
    if (LoadAnomalyShown)
        return;
    LoadAnomalyShown = true;
    ui::MsgBox(T(QStringLiteral("Une anomalie a été rencontrée au chargement. Essayez de charger vos taux horaires, "
                                "types de fournitures et types de personnels à partir d'un devis sain ou tentez de "
                                "réparer votre devis SVP !")),
               ui::vbCritical, T(QStringLiteral("Erreur au chargement")));
}

void ReadReportHandOver(sheet::Workbook& billBook) {
    ProgramFolderAtStart = ProgramFolder;
    TempFolderAtStart = TempFolder;
    FileDialogFolder = LastQuotationFolder;
    HandOver = ReadHandOverFiles(ProgramFolder, billBook, ShowLoadAnomalyOnce);
    // The generator reads the quotation's numbers as the main program wrote them.
    DecimalSeparator = HandOver.DecimalSeparator;
    DataPaths = HandOver.DataPaths;
    DefaultMinuteExtendColor = HandOver.CurrentExtendColor;
    DefaultMinuteFontName = HandOver.CurrentFontName;
    DefaultMinuteFontSize = HandOver.CurrentFontSize;
}

void RecordGenericProfile(const sheet::Workbook& templateBook) {
    if (RecordProfileHook) {
        RecordProfileHook(templateBook);
        return;
    }
    fs::WriteAllBytesAtomic(ProgramFolder + GenericProfileName, templateBook.ToBytes());
}

void WriteExitMarkers(bool MinuteMode, bool CallOptions, bool NoCompensation) {
    QString marker;
    QString line;
    if (MinuteMode) {
        marker = MinuteModeMarkerName;
        line = MinuteModeMarkerLine;
    } else {
        try {
            if (fs::FileExists(ProgramFolder + MinuteModeMarkerName))
                fs::Kill(ProgramFolder + MinuteModeMarkerName);
        } catch (const basic::Error& e) {
            qCDebug(lcReportgen) << "exit: a stale" << MinuteModeMarkerName << "stays:" << e.what();
        }
        if (CallOptions) {
            marker = OptionsMarkerName;
            line = OptionsMarkerLine;
        }
    }
    if (NoCompensation)
        WriteMarker(ProgramFolder, NoCompensationMarkerName, NoCompensationMarkerLine);
    if (!marker.isEmpty())
        WriteMarker(ProgramFolder, marker, line);
    // Last: the main program acts as soon as it sees this one.
    WriteMarker(ProgramFolder, RecalcMarkerName, RecalcMarkerLine);
}

void QuitAndRequestRecalc(bool MinuteMode, bool CallOptions, bool NoCompensation) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ReportGen* window = TheWindow.data();
    if (window) {
        window->LockMainBar();
        // The profile is complete before any marker: the main program may start the next
        // generator, which reads it, as soon as it sees the markers.
        if (!window->BuildFailed) {
            try {
                window->Profiles().RecordProfile(true);
            } catch (const basic::Error& e) {
                qCWarning(lcReportgen) << "exit: the generic profile was not kept:" << e.what();
            }
        }
        window->GenericProfileSaved = true;
    }
    try {
        WriteExitMarkers(MinuteMode, CallOptions, NoCompensation);
    } catch (const basic::Error& e) {
        QApplication::restoreOverrideCursor();
        StopWithError(QStringLiteral("Impossible d'écrire la demande destinée à Zexora dans ") + ProgramFolder + QLatin1Char('.'),
                      e);
        FinishedFileNumber.Release();
        QCoreApplication::exit(1);
        return;
    }
    FinishedFileNumber.Release();
    Wendrix::WaitSeconds(0.5f);
    if (window)
        window->close();
    QApplication::restoreOverrideCursor();
    QCoreApplication::exit(0);
}

} // namespace PassThroughReportGen
