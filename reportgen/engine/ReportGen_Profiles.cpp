// Report profiles: the template workbook with the window's layout and options saved as a .PFL
// file, loaded again at the first build (Generic.PFL) or on the user's demand, and the list of
// the last personal profiles used.
#include "reportgen/window/ReportGen.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "reportgen/Log.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/EmulateListBox.h"

#include <QComboBox>
#include <QLabel>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// LoadProfile reads the stored minute layout only when this text stands in row 100, column 33 of
// sheet 2. WriteProfileParameters puts it there, so changing the text would make profiles already
// saved load without their minute layout.
const QString kLoadedMark = QStringLiteral("REPORTDATAWERELOADED");
const QString kProfileFilter = QStringLiteral("Fichiers PROFIL|*.pfl");
// The limit counts the fresh entry too: one new line and at most 25 older ones.
constexpr int kMaxListLines = 26;

QString BaseCaption() {
    return T(QStringLiteral("Impression - Générateur d'états"));
}

// The trailing backslash is kept, so "C:\A\x.pfl" gives "C:\A\". RecordProfile compares the result
// with ProgramFolder, which also ends with its separator. A path without a backslash gives an
// empty folder.
QString FolderOf(const QString& path) {
    const int slash = path.lastIndexOf(QLatin1Char('\\'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

// Without a backslash lastIndexOf gives -1, so mid starts at 0 and the whole text is the name.
QString FileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1).trimmed();
}

// Shared by the load and save dialogs, which set their own Flags afterwards. The dialog opens on
// the last personal profile when there is one; after a generic load ProfilePath is empty and the
// dialog starts from FileDialogFolder with a wildcard.
void PrepareFileDialog(ui::CommonDialog& d, const QString& title) {
    d.DialogTitle = T(title);
    d.Filter = T(kProfileFilter);
    d.FilterIndex = 1;
    d.DefaultExt = QStringLiteral("PFL");
    if (!ProfilePath.isEmpty()) {
        d.InitDir = FolderOf(ProfilePath);
        d.FileName = FileNameOf(ProfilePath);
    } else {
        d.InitDir = FileDialogFolder;
        d.FileName = QStringLiteral("*.pfl");
    }
}

} // namespace

// ---- The list of the last profiles ---------------------------------------------------------

QString ReportGen::ProfileListPath() {
    // Joined without a separator, so SystemFolder must already end with one.
    return SystemFolder + QStringLiteral("ZXPFLList.INI");
}

// Gives the lines in file order, newest first as AddToProfileList writes them. A missing or
// unreadable file gives an empty list, not an error. The decoder must stay the same as the encoder
// in AddToProfileList, or accented paths would no longer be found.
QStringList ReportGen::ReadProfileList() {
    QStringList lines;
    try {
        if (!fs::FileExists(ProfileListPath()))
            return lines;
        const QString text = QStringDecoder(QStringDecoder::Latin1)(fs::ReadAllBytes(ProfileListPath()));
        for (QString line : text.split(QLatin1Char('\n'))) {
            // Lines end with CR LF and the split is on LF alone, so the CR is still there. The
            // piece after the last line end is empty and is dropped below.
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (!line.isEmpty())
                lines << line;
        }
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "profiles: the list cannot be read:" << e.what();
    }
    return lines;
}

// A list line is "name;path". The semicolon must have at least one character before it: -1 (none)
// and 0 (empty name) are both refused. The path part is not checked.
bool ReportGen::UsableProfileLine(const QString& line) {
    const int semi = line.indexOf(QLatin1Char(';'));
    return semi > 0;
}

// Rebuilds the whole list with this profile at the top. A generic profile is not added, but the
// call still rewrites the file and drops any generic line found in it.
void ReportGen::AddToProfileList(const QString& path) {
    const QString fresh = FileNameOf(path) + QLatin1Char(';') + path;
    const bool listed = !path.toUpper().contains(QStringLiteral("GENERIC.PFL"));
    QStringList out;
    if (listed)
        out << fresh;
    for (const QString& line : ReadProfileList()) {
        if (out.size() >= kMaxListLines)
            break;
        if (line.toUpper().contains(QStringLiteral("GENERIC.PFL")))
            continue;
        // The older entry for the same profile is skipped whatever its case, so using a profile
        // again moves it to the top instead of listing it twice.
        if (line.trimmed().compare(fresh.trimmed(), Qt::CaseInsensitive) == 0)
            continue;
        out << line;
    }
    QByteArray bytes;
    for (const QString& line : out)
        bytes += QStringEncoder(QStringEncoder::Latin1)(line + QStringLiteral("\r\n"));
    // Written aside and renamed over the list, so that a failed write leaves the old list whole.
    try {
        fs::WriteAllBytesAtomic(ProfileListPath(), bytes);
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "profiles: the list keeps its old lines:" << e.what();
    }
}

// ---- Loading ---------------------------------------------------------------------------------

void ReportGen::LoadProfile(bool LoadTheFile) {
    // For callers that need neither the outcome nor the path: both results are dropped. With the
    // path empty, the flag alone chooses between the generic profile and the file dialog.
    bool errMet = false;
    QString path;
    LoadProfile(LoadTheFile, errMet, path);
}

// The source is chosen in order: the caller's path, then the generic profile if LoadTheFile is
// set, then a file dialog. False with ErrMet unset means a cancelled dialog, a refused name or a
// generic profile that failed; ErrMet is set only when a personal profile could not be read. On
// success XTernalProfilToLoad receives the path used.
bool ReportGen::LoadProfile(bool LoadTheFile, bool& ErrMet, QString& XTernalProfilToLoad) {
    ErrMet = false;
    sheet::Workbook& templ = *Book[2];
    // Taken before RestoreFrom replaces the workbook, and clamped afterwards because the profile
    // may have fewer sheets.
    const int activeSheet = templ.Sheet();
    const bool callerPath = !XTernalProfilToLoad.isEmpty();
    QString name;
    if (callerPath) {
        name = XTernalProfilToLoad;
    } else if (LoadTheFile) {
        name = ProgramFolder + PassThroughReportGen::GenericProfileName;
    } else {
        ui::CommonDialog d(this);
        PrepareFileDialog(d, QStringLiteral("Charger profil"));
        d.Flags = ui::cdlOFNHideReadOnly | ui::cdlOFNPathMustExist | ui::cdlOFNFileMustExist |
                  ui::cdlOFNNoReadOnlyReturn;
        if (!d.ShowOpen())
            return false;
        name = d.FileName;
    }
    name = name.trimmed();
    if (name.isEmpty())
        return false;
    if (!Wendrix::ValidateFilePath(name, QStringLiteral(".PFL"))) {
        if (LoadTheFile)
            GenericProfileFailed = true;
        return false;
    }
    // Held while the template is being replaced; both the normal end and the error handler must
    // release it.
    KeepMasked = true;
    try {
        // The file is read into a workbook of its own, so one that cannot be read or has fewer
        // than four sheets raises an error before the template in use is touched.
        auto read = std::make_unique<sheet::Workbook>();
        read->FromBytes(fs::ReadAllBytes(name));
        if (read->NumSheets() < 4)
            basic::Raise(basic::err::BadFileNameOrNumber);
        templ.RestoreFrom(*read);
        ReadHeaderSizes();
        templ.SetSheet(std::clamp(activeSheet, 1, templ.NumSheets()));
        templ.SetMaxCol(50, 1);
        ReadTypeFlags();
        // The defaults come before the stored layout, so that the font values of a marked profile
        // replace them. In the other order the profile's choice would be lost.
        LoadMinuteFontDefaults();
        if (templ.TextSRC(2, 100, 33) == kLoadedMark)
            ReadStoredMinuteLayout();
        // The fold state of the task tree: the bill's own when it is kept, none otherwise.
        if (KeepFoldState) {
            // Column 256 holds the fold state and a filled column 10 marks a task row. With tasks
            // in rows 3 to 12 the loop ends at r = 13: rows 13 to 2000 are cleared of the old
            // state and the end mark goes to row 14. The min keeps that mark within row 2000.
            const sheet::Workbook& bill = *Book[3];
            int r = 3;
            for (; r <= 2000 && !bill.TextSRC(1, r, 10).isEmpty(); ++r)
                templ.SetTextSRC(2, r, 256, bill.TextSRC(1, r, 256));
            templ.ClearCells(2, sheet::Range{r, 256, 2000, 256}, sheet::ClearKind::Contents);
            templ.SetTextSRC(2, std::min(r + 1, 2000), 256, QStringLiteral("ENDCOLLAPSE"));
        } else {
            templ.ClearCells(2, sheet::Range{1, 256, 2000, 256}, sheet::ClearKind::Contents);
        }
        // An empty ProfilePath stands for the generic profile, so the file dialogs do not propose
        // it as a personal one.
        ProfilePath = callerPath ? XTernalProfilToLoad.trimmed() : LoadTheFile ? QString() : name;
        if (callerPath || LoadTheFile)
            ForceRebuildOnLeave = false;
        if (!LoadTheFile)
            setWindowTitle(BaseCaption() + QStringLiteral(" [") + ProfilePath + QLatin1Char(']'));
        else
            setWindowTitle(BaseCaption());
        KeepMasked = false;
        XTernalProfilToLoad = name;
        if (ReportView)
            ReportView->setFocus();
        return true;
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "profiles: cannot read" << name << e.what();
        KeepMasked = false;
        // A generic profile that fails is reported through GenericProfileFailed alone, with no
        // message. For a personal one the user is told, and ErrMet makes LoadProfileCommand call
        // AfterError.
        if (LoadTheFile) {
            GenericProfileFailed = true;
            return false;
        }
        ui::MsgBox(T(QStringLiteral("Impossible de lire ")) + name, ui::vbCritical, QString());
        ErrMet = true;
        return false;
    }
}

// The mirror of WriteProfileParameters: each cell's row, column and type must agree in both, or
// saved profiles are misread. Rows of the sheet count from 1 and the arrays from 0, so row k fills
// element k - 1.
void ReportGen::ReadStoredMinuteLayout() {
    const sheet::Workbook& t = *Book[2];
    for (int k = 1; k <= 96; ++k) {
        ColumnDefinition& c = ColumnDefinerWorkArray[size_t(k - 1)];
        c.name = t.TextSRC(2, k, 30);
        c.position = int16_t(t.NumberSRC(2, k, 31));
        c.alignment = int16_t(t.NumberSRC(2, k, 32));
        c.numberFormat = t.TextSRC(2, k, 33);
        c.width = int32_t(t.NumberSRC(2, k, 34));
        c.backColor = int32_t(t.NumberSRC(2, k, 35));
        c.formula = t.TextSRC(2, k, 36);
    }
    for (int k = 1; k <= 10; ++k) {
        // Each block has its own columns: 37 to 39, 40 to 43, 45 to 48 and 50 to 53. For k = 3 and
        // i = 2 the format is read from row 3, column 52, into element [2][2].
        for (int i = 0; i < 3; ++i)
            DisplayInRowsWorkArray[size_t(i)][size_t(k - 1)] = int16_t(t.NumberSRC(2, k, 37 + i));
        for (int i = 0; i < 4; ++i) {
            DisplayInRowsBackWorkArray[size_t(i)][size_t(k - 1)] = int32_t(t.NumberSRC(2, k, 40 + i));
            DisplayInRowsWidthWorkArray[size_t(i)][size_t(k - 1)] = int16_t(t.NumberSRC(2, k, 45 + i));
            DisplayInRowsFormatWorkArray[size_t(i)][size_t(k - 1)] = t.TextSRC(2, k, 50 + i);
        }
    }
    // Row 100 lies below the 96 column definitions, so these values share their columns without
    // overwriting them.
    MinuteExtendColorWork = int32_t(t.NumberSRC(2, 100, 30));
    MinuteFontNameWork = t.TextSRC(2, 100, 31);
    MinuteFontSizeWork = int16_t(t.NumberSRC(2, 100, 32));
}

// ---- Recording -------------------------------------------------------------------------------

void ReportGen::WriteProfileParameters() {
    // Fills the template in memory only; RecordProfile writes it to disk afterwards.
    sheet::Workbook& t = *Book[2];
    for (int k = 1; k <= 96; ++k) {
        const ColumnDefinition& c = ColumnDefinerWorkArray[size_t(k - 1)];
        t.SetTextSRC(2, k, 30, c.name);
        t.SetNumberSRC(2, k, 31, c.position);
        t.SetNumberSRC(2, k, 32, c.alignment);
        t.SetTextSRC(2, k, 33, c.numberFormat);
        t.SetNumberSRC(2, k, 34, c.width);
        t.SetNumberSRC(2, k, 35, c.backColor);
        t.SetTextSRC(2, k, 36, c.formula);
    }
    for (int k = 1; k <= 10; ++k) {
        for (int i = 0; i < 3; ++i)
            t.SetNumberSRC(2, k, 37 + i, DisplayInRowsWorkArray[size_t(i)][size_t(k - 1)]);
        for (int i = 0; i < 4; ++i) {
            t.SetNumberSRC(2, k, 40 + i, DisplayInRowsBackWorkArray[size_t(i)][size_t(k - 1)]);
            t.SetNumberSRC(2, k, 45 + i, DisplayInRowsWidthWorkArray[size_t(i)][size_t(k - 1)]);
            t.SetTextSRC(2, k, 50 + i, DisplayInRowsFormatWorkArray[size_t(i)][size_t(k - 1)]);
        }
    }
    t.SetNumberSRC(2, 100, 30, MinuteExtendColorWork);
    t.SetTextSRC(2, 100, 31, MinuteFontNameWork);
    t.SetNumberSRC(2, 100, 32, MinuteFontSizeWork);
    t.SetTextSRC(2, 100, 33, kLoadedMark);
    WriteTypeFlags();
    // The window's lists may not exist yet; index 0 is then stored.
    t.SetNumberSRC(2, 2, 1, ID_Type ? ID_Type->currentIndex() : 0);
    t.SetNumberSRC(2, 3, 1, ID_PVPR ? ID_PVPR->currentIndex() : 0);
    t.SetTextSRC(2, 81, 1, ReportedMultipleCur);
    t.SetNumberSRC(2, 82, 1, ReportedGenreWord);
    t.SetTextSRC(2, 83, 1, ReportedSingleCur);
    t.SetTextSRC(2, 84, 1, ReportedSingleCent);
    t.SetTextSRC(2, 85, 1, ReportedMultipleCent);
    t.SetNumberSRC(2, 86, 1, ReportedCurLetterMode);
    // The order gives the row: top margin in 90, then bottom, left and right, and orientation in
    // 94. Moving an entry would change the meaning of profiles already saved.
    const int numbers[] = {ReportTopMargin, ReportBottomMargin, ReportLeftMargin, ReportRightMargin, ReportOrientation};
    for (int i = 0; i < 5; ++i)
        t.SetNumberSRC(2, 90 + i, 1, numbers[i]);
    // True is stored as -1, the Basic convention, so a reader should test for non-zero rather than
    // for 1.
    const auto flag = [&](int row, bool on) { t.SetNumberSRC(2, row, 1, on ? -1 : 0); };
    flag(95, HorizPrint);
    flag(96, VerticPrint);
    flag(97, DisplayRefOn);
    flag(98, MaskDetailOn);
    flag(100, BlackWhite);
    flag(101, NoGroupOn);
    flag(102, NSZeroOn);
    flag(103, PercentOn);
    // Any language other than 1 and 3 is stored as French.
    t.SetTextSRC(2, 5, 10,
                 ReportLanguage == 1   ? QStringLiteral("English")
                 : ReportLanguage == 3 ? QStringLiteral("Deutch")
                                       : QStringLiteral("Français"));
}

// GenrPro saves the generic profile without a dialog and leaves the list, ProfilePath and the
// caption alone. Otherwise the user picks a file, which becomes the current profile once it is
// written.
void ReportGen::RecordProfile(bool GenrPro) {
    sheet::Workbook& t = *Book[2];
    if (t.NumSheets() < 4)
        return;
    // Brings the column layout and zoom of the report on screen back to template sheets 1, 3 and
    // 4, so that they are saved too. Sheet 2 holds the parameters and is left out. This comes
    // before the dialog, so the template keeps the change even if the user cancels.
    if (TemplateReady && !ShowOnlyTheMinutes)
        for (int s : {1, 3, 4}) {
            t.CopyColumnsFrom(*Book[1], 1, 1, 50, s);
            t.SetZoom(Book[1]->View(1).zoom, s);
        }
    QString target;
    if (GenrPro) {
        target = ProgramFolder + PassThroughReportGen::GenericProfileName;
    } else {
        ui::CommonDialog d(this);
        PrepareFileDialog(d, QStringLiteral("Enregistrer profil"));
        d.Flags = ui::cdlOFNOverwritePrompt | ui::cdlOFNCreatePrompt | ui::cdlOFNHideReadOnly |
                  ui::cdlOFNNoReadOnlyReturn;
        if (!d.ShowSave())
            return;
        target = d.FileName.trimmed();
        if (target.isEmpty())
            return;
        // In the program folder just the name Generic.PFL is accepted. Both sides are upper-cased,
        // since Windows paths ignore case.
        if (FileNameOf(target).toUpper() != QStringLiteral("GENERIC.PFL") &&
            FolderOf(target).trimmed().toUpper() == ProgramFolder.trimmed().toUpper()) {
            ui::MsgBox(T(QStringLiteral("Le répertoire d'installation de Zexora est reservé aux profils génériques. "
                                        "Vous ne pouvez pas y écrire !")) +
                           QStringLiteral("\r\r") +
                           T(QStringLiteral("Enregistrez votre profil personnalisé dans un autre répertoire SVP.")),
                       ui::vbExclamation, QString());
            return;
        }
        if (!Wendrix::ValidateFilePath(target, QStringLiteral(".PFL")))
            return;
    }
    const int activeSheet = t.Sheet();
    try {
        WriteProfileParameters();
        // Set again before the workbook is turned into bytes, so the file carries the sheet that
        // was active.
        t.SetSheet(activeSheet);
        if (GenrPro) {
            // The hand-off's writer, through a temporary file renamed into place.
            PassThroughReportGen::RecordGenericProfile(t);
            // Reached only if the writer raised no error.
            GenericProfileSaved = true;
            return;
        }
        // Never deleted first: a failed write leaves the old profile whole.
        fs::WriteAllBytesAtomic(target, t.ToBytes());
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "profiles: cannot write" << target << e.what();
        if (!GenrPro)
            ui::MsgBox(T(QStringLiteral("Impossible d'inscrire ")) + target + T(QStringLiteral(" sur le disque.")),
                       ui::vbCritical, QString());
        return;
    }
    // A cancelled, refused or failed save has returned before this point, so the list, ProfilePath
    // and the caption change only for a profile that is on disk.
    AddToProfileList(target);
    ProfilePath = target;
    setWindowTitle(BaseCaption() + QStringLiteral(" [") + target + QLatin1Char(']'));
}

// Goes back to a state with no template after a personal profile could not be read. The flags are
// cleared before RemoveAllPageBreaks, which runs the build's timer step, so that this step does
// not take the old template as ready. A generic file that cannot be deleted is logged and the
// reset goes on.
void ReportGen::AfterError() {
    try {
        const QString generic = ProgramFolder + PassThroughReportGen::GenericProfileName;
        if (fs::FileExists(generic))
            fs::Kill(generic);
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "profiles: the generic profile stays:" << e.what();
    }
    TemplateReady = false;
    ReportInitialised = false;
    ReportDisplayedOnce = false;
    RemoveAllPageBreaks();
}

// ---- The load-profile command ------------------------------------------------------------------

void ReportGen::LoadProfileCommand() {
    // DialogText1 carries the list window's answer: empty for a cancel, ":CLEARPROFIL" or
    // ":LOADPROFIL" for a command, otherwise a profile path. A Windows path cannot begin with a
    // colon, so the two kinds do not mix. It is cleared before and after, so no old answer is
    // read.
    DialogText1.clear();
    {
        // The inner block destroys the list window before a message box or file dialog opens.
        EmulateListBox list(this);
        ui::ShowModal(list, *this);
    }
    const QString answer = DialogText1;
    DialogText1.clear();
    if (answer.isEmpty())
        return;
    if (answer == QLatin1String(":CLEARPROFIL")) {
        const int yes = ui::MsgBox(
            T(QStringLiteral("Cette fonction supprime la liste historique des profils mais ne détruit pas les profils en "
                             "eux même.")) +
                QStringLiteral("\r\r") +
                T(QStringLiteral("Voulez vous effacer complètement l'historique des profils ?.")),
            ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, T(QStringLiteral("Détruire l'historique ?")));
        if (yes == ui::vbYes) {
            try {
                if (fs::FileExists(ProfileListPath()))
                    fs::Kill(ProfileListPath());
            } catch (const basic::Error& e) {
                qCDebug(lcReportgen) << "profiles: the list stays:" << e.what();
            }
        }
        return;
    }
    TheReportGenIsLoaded = false;
    Timer5->SetEnabled(false);
    bool errMet = false;
    // An empty path makes LoadProfile open its file dialog; a path from the list is loaded
    // directly.
    QString path = answer == QLatin1String(":LOADPROFIL") ? QString() : answer;
    const bool loaded = LoadProfile(false, errMet, path);
    if (errMet) {
        AfterError();
        return;
    }
    if (!loaded)
        return; // the file dialog was cancelled
    // A profile picked in the file dialog may be new to the list. One chosen from the list is
    // already there and keeps its place.
    if (answer == QLatin1String(":LOADPROFIL"))
        AddToProfileList(ProfilePath);
    // A report on screen is laid out again on the template just read.
    if (ReportSheetShown)
        RemoveAllPageBreaks();
}
