// Report profiles: the template workbook with the window's layout and options saved as a .PFL
// file, loaded again at the first build (Generic.PFL) or on the user's demand, and the list of
// the last personal profiles used.
#include "reportgen/engine/ReportProfiles.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "reportgen/Log.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/engine/ReportGenState.h"
#include "reportgen/engine/ReportBuild.h"
#include "reportgen/engine/ReportPages.h"
#include "reportgen/engine/ReportWindowLink.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// A profile is the whole template workbook, with the window's settings stored as cells of its
// second sheet. Recording copies the settings into those cells and writes the workbook out;
// loading reads a file into a spare workbook, puts it in the template's place and takes the
// settings back from the same cells. The writing and reading methods must therefore agree on every
// row and column. ProfilePath holds the personal profile in use, which feeds the window title and
// the next file dialog. Failed reads and writes are caught here and logged, and the user is told
// only about a profile chosen or recorded by hand.
QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// Written to row 100, column 33 of the second sheet when a profile is recorded. Changing this text
// would make existing profiles load without their stored minute layout.
const QString kLoadedMark = QStringLiteral("REPORTDATAWERELOADED");
const QString kProfileFilter = QStringLiteral("Fichiers PROFIL|*.pfl");
// The limit includes the newly added line: with 26 lines listed, adding another profile drops the
// oldest.
constexpr int kMaxListLines = 26;

QString BaseCaption() {
    return T(QStringLiteral("Impression - Générateur d'états"));
}

// The trailing backslash is kept, so the result can be joined to a file name or compared with
// ProgramFolder directly; a bare file name gives an empty string.
QString FolderOf(const QString& path) {
    const int slash = path.lastIndexOf(QLatin1Char('\\'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

// Without a backslash lastIndexOf returns -1, so the cut starts at 0 and the whole name comes
// back.
QString FileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1).trimmed();
}

void PrepareFileDialog(ui::CommonDialog& d, const QString& title) {
    d.DialogTitle = T(title);
    d.Filter = T(kProfileFilter);
    d.FilterIndex = 1;
    d.DefaultExt = QStringLiteral("PFL");
    // The dialog reopens on the profile in use; after a generic load ProfilePath is empty and the
    // general dialog folder serves instead.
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

QString ReportProfiles::ProfileListPath() {
    return SystemFolder + QStringLiteral("ZXPFLList.INI");
}

QStringList ReportProfiles::ReadProfileList() {
    QStringList lines;
    try {
        if (!fs::FileExists(ProfileListPath()))
            return lines;
        // Latin-1 here matches the encoding AddToProfileList writes; the two must change together.
        const QString text = QStringDecoder(QStringDecoder::Latin1)(fs::ReadAllBytes(ProfileListPath()));
        for (QString line : text.split(QLatin1Char('\n'))) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (!line.isEmpty())
                lines << line;
        }
    } catch (const basic::Error& e) {
        // An unreadable list counts as an empty one, since the list is only a convenience and must
        // not stop a load or a save.
        qCDebug(lcReportgen) << "profiles: the list cannot be read:" << e.what();
    }
    return lines;
}

// A line needs at least one character before its semicolon: "a.pfl;C:\x\a.pfl" passes, while
// ";C:\x\a.pfl" and a line with no semicolon do not.
bool ReportProfiles::UsableProfileLine(const QString& line) {
    const int semi = line.indexOf(QLatin1Char(';'));
    return semi > 0;
}

void ReportProfiles::AddToProfileList(const QString& path) {
    // One line holds the file name, a semicolon and the full path.
    const QString fresh = FileNameOf(path) + QLatin1Char(';') + path;
    // A path containing GENERIC.PFL in any case is not listed, but the list is still rewritten
    // without its generic lines.
    const bool listed = !path.toUpper().contains(QStringLiteral("GENERIC.PFL"));
    QStringList out;
    if (listed)
        out << fresh;
    // The new line is already first, so the older ones follow in their order and the list runs
    // from the latest to the oldest.
    for (const QString& line : ReadProfileList()) {
        if (out.size() >= kMaxListLines)
            break;
        if (line.toUpper().contains(QStringLiteral("GENERIC.PFL")))
            continue;
        // The old line of the same profile is skipped whatever its case, so using a profile again
        // moves it to the top instead of listing it twice.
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

void ReportProfiles::LoadProfile(bool LoadTheFile) {
    bool errMet = false;
    QString path;
    LoadProfile(LoadTheFile, errMet, path);
}

// The path comes from the caller if one is given, else from the generic profile when LoadTheFile
// is set, else from a dialog. False alone does not mean a failure: a cancelled dialog also returns
// it with ErrMet false. ErrMet is set only when reading fails outside the generic load, and on
// success XTernalProfilToLoad receives the path read.
bool ReportProfiles::LoadProfile(bool LoadTheFile, bool& ErrMet, QString& XTernalProfilToLoad) {
    ErrMet = false;
    sheet::Workbook& templ = *state_.Book[2];
    // Remembered because the template is replaced below; the same sheet is brought forward
    // afterwards, or the last one when the new template has fewer.
    const int activeSheet = templ.Sheet();
    const bool callerPath = !XTernalProfilToLoad.isEmpty();
    QString name;
    if (callerPath) {
        name = XTernalProfilToLoad;
    } else if (LoadTheFile) {
        name = ProgramFolder + PassThroughReportGen::GenericProfileName;
    } else {
        ui::CommonDialog d(window_.DialogParent());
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
            state_.GenericProfileFailed = true;
        return false;
    }
    // A report on screen goes behind the first page's editing while the template is replaced, and
    // is laid out again on the template read when the window leaves it.
    bool editing = state_.ReportSheetShown;
    // Both the success path and the handler lower this flag again; a new way out of the block must
    // do so too.
    state_.KeepMasked = true;
    if (editing)
        window_.ToggleHeaderEditing(false, 1);
    try {
        // Reading goes into a separate workbook, so a damaged file, or one with fewer than four
        // sheets, throws before the template has been touched.
        auto read = std::make_unique<sheet::Workbook>();
        read->FromBytes(fs::ReadAllBytes(name));
        if (read->NumSheets() < 4)
            basic::Raise(basic::err::BadFileNameOrNumber);
        templ.RestoreFrom(*read);
        // The header sizes come from the template's row limits, so they are read again as soon as
        // the template changes and before the report is laid out on it.
        engine_.Pages().ReadHeaderSizes();
        templ.SetSheet(std::clamp(activeSheet, 1, templ.NumSheets()));
        templ.SetMaxCol(50, 1);
        engine_.Build().ReadTypeFlags();
        // The defaults come first, so that the font settings stored in a marked profile have the
        // last word.
        state_.LoadMinuteFontDefaults();
        if (templ.TextSRC(2, 100, 33) == kLoadedMark)
            ReadStoredMinuteLayout();
        // The fold state of the task tree: the bill's own when it is kept, none otherwise.
        if (state_.KeepFoldState) {
            const sheet::Workbook& bill = *state_.Book[3];
            // With tasks in bill rows 3 to 12, r ends at 13: rows 3 to 12 are copied, rows 13 to
            // 2000 cleared, and the end mark goes in row 14. Clearing has to come before the mark,
            // which lies inside the cleared range.
            int r = 3;
            for (; r <= 2000 && !bill.TextSRC(1, r, 10).isEmpty(); ++r)
                templ.SetTextSRC(2, r, 256, bill.TextSRC(1, r, 256));
            templ.Ranges().ClearCells(2, sheet::Range{r, 256, 2000, 256}, sheet::ClearKind::Contents);
            templ.SetTextSRC(2, std::min(r + 1, 2000), 256, QStringLiteral("ENDCOLLAPSE"));
        } else {
            templ.Ranges().ClearCells(2, sheet::Range{1, 256, 2000, 256}, sheet::ClearKind::Contents);
        }
        // A generic load leaves the path empty, so that no personal profile is shown as being in
        // use.
        ProfilePath = callerPath ? XTernalProfilToLoad.trimmed() : LoadTheFile ? QString() : name;
        if (editing) {
            // Cleared before the toggle, so that an error thrown by it does not make the handler
            // leave the editing a second time.
            editing = false;
            // Raised only around this call: leaving the editing now must lay the report out on the
            // new template.
            engine_.Pages().ForceRebuildOnLeave = true;
            window_.ToggleHeaderEditing(true, 1);
            engine_.Pages().ForceRebuildOnLeave = false;
        }
        if (!LoadTheFile)
            window_.SetTitle(BaseCaption() + QStringLiteral(" [") + ProfilePath + QLatin1Char(']'));
        else
            window_.SetTitle(BaseCaption());
        state_.KeepMasked = false;
        XTernalProfilToLoad = name;
        window_.FocusReport();
        return true;
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "profiles: cannot read" << name << e.what();
        state_.KeepMasked = false;
        // The report comes back from the editing here as well, but without the forced rebuild.
        if (editing)
            window_.ToggleHeaderEditing(true, 1);
        // A failed generic load shows no message; it only raises the flag and returns false.
        if (LoadTheFile) {
            state_.GenericProfileFailed = true;
            return false;
        }
        ui::MsgBox(T(QStringLiteral("Impossible de lire ")) + name, ui::vbCritical, QString());
        ErrMet = true;
        return false;
    }
}

void ReportProfiles::ReadStoredMinuteLayout() {
    const sheet::Workbook& t = *state_.Book[2];
    // Rows 1 to 96 hold one column definition each, in columns 30 to 36, in the order
    // WriteProfileParameters writes them. Cell rows count from 1 and the array from 0.
    for (int k = 1; k <= 96; ++k) {
        ColumnDefinition& c = state_.ColumnDefinerWorkArray[size_t(k - 1)];
        c.name = t.TextSRC(2, k, 30);
        c.position = int16_t(t.NumberSRC(2, k, 31));
        c.alignment = int16_t(t.NumberSRC(2, k, 32));
        c.numberFormat = t.TextSRC(2, k, 33);
        c.width = int32_t(t.NumberSRC(2, k, 34));
        c.backColor = int32_t(t.NumberSRC(2, k, 35));
        c.formula = t.TextSRC(2, k, 36);
    }
    // The arrays are stored transposed: the first index selects the cell column, the second the
    // row. The groups start at columns 37, 40, 45 and 50, so the back colour for k = 2 and i = 1
    // is in row 2, column 41.
    for (int k = 1; k <= 10; ++k) {
        for (int i = 0; i < 3; ++i)
            state_.DisplayInRowsWorkArray[size_t(i)][size_t(k - 1)] = int16_t(t.NumberSRC(2, k, 37 + i));
        for (int i = 0; i < 4; ++i) {
            state_.DisplayInRowsBackWorkArray[size_t(i)][size_t(k - 1)] = int32_t(t.NumberSRC(2, k, 40 + i));
            state_.DisplayInRowsWidthWorkArray[size_t(i)][size_t(k - 1)] = int16_t(t.NumberSRC(2, k, 45 + i));
            state_.DisplayInRowsFormatWorkArray[size_t(i)][size_t(k - 1)] = t.TextSRC(2, k, 50 + i);
        }
    }
    // Row 100 lies below the 96 definition rows, so these single values cannot collide with them.
    state_.MinuteExtendColorWork = int32_t(t.NumberSRC(2, 100, 30));
    state_.MinuteFontNameWork = t.TextSRC(2, 100, 31);
    state_.MinuteFontSizeWork = int16_t(t.NumberSRC(2, 100, 32));
}

// ---- Recording -------------------------------------------------------------------------------

void ReportProfiles::WriteProfileParameters() {
    sheet::Workbook& t = *state_.Book[2];
    // The cell layout is the one ReadStoredMinuteLayout reads back; moving a cell here means
    // moving it there, and profiles already recorded keep the old places.
    for (int k = 1; k <= 96; ++k) {
        const ColumnDefinition& c = state_.ColumnDefinerWorkArray[size_t(k - 1)];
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
            t.SetNumberSRC(2, k, 37 + i, state_.DisplayInRowsWorkArray[size_t(i)][size_t(k - 1)]);
        for (int i = 0; i < 4; ++i) {
            t.SetNumberSRC(2, k, 40 + i, state_.DisplayInRowsBackWorkArray[size_t(i)][size_t(k - 1)]);
            t.SetNumberSRC(2, k, 45 + i, state_.DisplayInRowsWidthWorkArray[size_t(i)][size_t(k - 1)]);
            t.SetTextSRC(2, k, 50 + i, state_.DisplayInRowsFormatWorkArray[size_t(i)][size_t(k - 1)]);
        }
    }
    t.SetNumberSRC(2, 100, 30, state_.MinuteExtendColorWork);
    t.SetTextSRC(2, 100, 31, state_.MinuteFontNameWork);
    t.SetNumberSRC(2, 100, 32, state_.MinuteFontSizeWork);
    // Tells LoadProfile that the cells written above hold a layout worth reading.
    t.SetTextSRC(2, 100, 33, kLoadedMark);
    engine_.Build().WriteTypeFlags();
    t.SetNumberSRC(2, 2, 1, window_.ReportTypeShown());
    t.SetNumberSRC(2, 3, 1, window_.PriceViewShown());
    t.SetTextSRC(2, 81, 1, state_.ReportedMultipleCur);
    t.SetNumberSRC(2, 82, 1, state_.ReportedGenreWord);
    t.SetTextSRC(2, 83, 1, state_.ReportedSingleCur);
    t.SetTextSRC(2, 84, 1, state_.ReportedSingleCent);
    t.SetTextSRC(2, 85, 1, state_.ReportedMultipleCent);
    t.SetNumberSRC(2, 86, 1, state_.ReportedCurLetterMode);
    const int numbers[] = {state_.ReportTopMargin, state_.ReportBottomMargin, state_.ReportLeftMargin, state_.ReportRightMargin, state_.ReportOrientation};
    // The five values fill rows 90 to 94 in the order of the array, and the flags start at row 95,
    // so a sixth value would be overwritten by HorizPrint.
    for (int i = 0; i < 5; ++i)
        t.SetNumberSRC(2, 90 + i, 1, numbers[i]);
    // A flag is stored as -1 for true and 0 for false.
    const auto flag = [&](int row, bool on) { t.SetNumberSRC(2, row, 1, on ? -1 : 0); };
    flag(95, state_.HorizPrint);
    flag(96, state_.VerticPrint);
    flag(97, state_.DisplayRefOn);
    flag(98, state_.MaskDetailOn);
    flag(100, state_.BlackWhite);
    flag(101, state_.NoGroupOn);
    flag(102, state_.NSZeroOn);
    flag(103, state_.PercentOn);
    // Language 1 writes English and 3 the German name; every other value falls back to French.
    t.SetTextSRC(2, 5, 10,
                 ReportLanguage == 1   ? QStringLiteral("English")
                 : ReportLanguage == 3 ? QStringLiteral("Deutch")
                                       : QStringLiteral("Français"));
}

// Saves the template with the current settings, either as the generic profile or under a name the
// user picks. A cancelled dialog, an empty name or a refused path ends it before the settings are
// written into the template.
void ReportProfiles::RecordProfile(bool GenrPro) {
    sheet::Workbook& t = *state_.Book[2];
    // The same minimum of four sheets is demanded on loading, so a smaller workbook could not be
    // read back.
    if (t.NumSheets() < 4)
        return;
    // Columns 1 to 50 and the zoom are taken from the report on screen, so that changes made there
    // go into the profile. Sheet 2 is left out because it holds the parameters.
    if (state_.TemplateReady && !state_.ShowOnlyTheMinutes)
        for (int s : {1, 3, 4}) {
            t.Layout().CopyColumnsFrom(*state_.Book[1], 1, 1, 50, s);
            t.Display().SetZoom(state_.Book[1]->Display().View(1).zoom, s);
        }
    QString target;
    if (GenrPro) {
        target = ProgramFolder + PassThroughReportGen::GenericProfileName;
    } else {
        ui::CommonDialog d(window_.DialogParent());
        PrepareFileDialog(d, QStringLiteral("Enregistrer profil"));
        d.Flags = ui::cdlOFNOverwritePrompt | ui::cdlOFNCreatePrompt | ui::cdlOFNHideReadOnly |
                  ui::cdlOFNNoReadOnlyReturn;
        if (!d.ShowSave())
            return;
        target = d.FileName.trimmed();
        if (target.isEmpty())
            return;
        // Only a file named GENERIC.PFL may go into the program folder. The folder comparison
        // ignores case and relies on ProgramFolder ending in a backslash, as FolderOf's result
        // does.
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
        // Brings back the sheet that was active before the parameters were written, so the file is
        // saved with it in front.
        t.SetSheet(activeSheet);
        if (GenrPro) {
            // The hand-off's writer, through a temporary file renamed into place.
            PassThroughReportGen::RecordGenericProfile(t);
            state_.GenericProfileSaved = true;
            // The generic profile stops here: it does not enter the list, become ProfilePath or
            // change the title.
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
    // Reached only once the file is written, so neither the list nor the title names a profile
    // that was not saved.
    AddToProfileList(target);
    ProfilePath = target;
    window_.SetTitle(BaseCaption() + QStringLiteral(" [") + target + QLatin1Char(']'));
}

// Deletes the generic profile, so that the next build does not load it again, then clears the
// ready and displayed flags before the page breaks are removed. If the file cannot be deleted,
// that is logged and the reset still goes ahead.
void ReportProfiles::AfterError() {
    try {
        const QString generic = ProgramFolder + PassThroughReportGen::GenericProfileName;
        if (fs::FileExists(generic))
            fs::Kill(generic);
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "profiles: the generic profile stays:" << e.what();
    }
    state_.TemplateReady = false;
    state_.ReportInitialised = false;
    state_.ReportDisplayedOnce = false;
    engine_.Pages().RemoveAllPageBreaks();
}

