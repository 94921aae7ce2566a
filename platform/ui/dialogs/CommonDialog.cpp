/*
 * Runs the open, save, colour, font, print and help requests of a form from one set of properties.
 * Each Show method that asks the user reads the properties, shows the dialog and writes the answer
 * back, and a cancel returns false with the properties untouched. While a TestScript is active,
 * the file, colour and font requests take a scripted answer instead of opening a window. Open and
 * save share RunFile, which completes each path with the default extension, has Accept check it,
 * and asks again when Accept refuses. Paths are held in Windows form and converted only where Qt
 * needs native ones.
 */
#include "platform/ui/dialogs/CommonDialog.h"

#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/metrics/Colors.h"
#include "platform/ui/print/Printer.h"
#include "platform/winsys/Shell.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QUrl>

namespace ui {

// The common dialog's printer flags are handed to the print module as they are.
static_assert(cdlPDSelection == printflags::Selection && cdlPDPageNums == printflags::PageNums &&
              cdlPDNoSelection == printflags::NoSelection && cdlPDNoPageNums == printflags::NoPageNums &&
              cdlPDPrintSetup == printflags::PrintSetup);
// ShowPrinter copies the printer's orientation straight into Orientation, which is right only
// while both sets of values agree.
static_assert(cdlPortrait == vbPRORPortrait && cdlLandscape == vbPRORLandscape);

namespace {

// Tells a pattern such as *.dev from a real name. RunFile uses it on the initial name, and on
// DefaultExt, which is ignored as an extension when it holds a wildcard.
bool HasWildcards(const QString& text) {
    return text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'));
}

// Qt matches the filters of its own dialog with the case of the file system; the program's
// patterns ("*.dev", "*.DEV") must find files whatever their case.
QString AnyCase(const QString& pattern) {
    // Turns each letter into a bracket pair of both cases: *.dev becomes *.[dD][eE][vV]. Digits,
    // signs and letters without case pass unchanged.
    QString out;
    for (QChar c : pattern) {
        if (c.isLetter() && c.toLower() != c.toUpper())
            out += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

// A pattern no file name can match: what a pair without patterns shows (folders only).
const QString kFoldersOnly = QStringLiteral("/");

// Qt's form of the pairs, "description (patterns)"; the dialog shows the description alone, as the
// program gives it (HideNameFilterDetails), whatever the patterns look like once made case-blind.
QStringList QtFilters(const QList<QPair<QString, QStringList>>& pairs) {
    // The result has one entry for each pair, in the same order, and ChosenFilterIndex and RunFile
    // rely on that to use one index for both lists.
    QStringList filters;
    for (const auto& [description, patterns] : pairs) {
        QStringList qt;
        for (const QString& p : patterns)
            qt << AnyCase(p);
        if (qt.isEmpty())
            qt << kFoldersOnly;
        filters << description + QStringLiteral(" (") + qt.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

// 1-based index of the filter the user left chosen, which the dialog names by its shown text: the
// description alone, simplified, while the details are hidden. 0 when none matches.
int ChosenFilterIndex(const QList<QPair<QString, QStringList>>& pairs, const QStringList& filters,
                      const QString& chosen) {
    // Tries the full filter text first, then the description. The loop stops at the first match,
    // so of two pairs with the same description the earlier one wins. No match leaves -1, which
    // becomes 0.
    qsizetype at = filters.indexOf(chosen);
    for (qsizetype i = 0; at < 0 && i < pairs.size(); ++i)
        if (pairs[i].first.simplified() == chosen)
            at = i;
    return static_cast<int>(at) + 1;
}

// The folder part of a Windows path, without its trailing "\" except at a drive's root.
QString FolderOf(const QString& windowsPath) {
    // C:\devis\a.dev is cut at 8 and gives C:\devis. C:\a.dev is cut at 2 and keeps its backslash
    // as C:\, because C: alone means the current folder of that drive in Windows. A name without a
    // backslash gives an empty folder.
    const qsizetype cut = windowsPath.lastIndexOf(QLatin1Char('\\'));
    if (cut < 0)
        return {};
    if (cut == 2 && windowsPath.at(1) == QLatin1Char(':'))
        return windowsPath.left(3);
    return windowsPath.left(cut);
}

// Without a backslash lastIndexOf gives -1, so mid starts at 0 and the whole text is the name.
QString NameOf(const QString& windowsPath) {
    return windowsPath.mid(windowsPath.lastIndexOf(QLatin1Char('\\')) + 1);
}

// Scripted answers may come in either form; only those starting with a slash are native and need
// converting.
QString WindowsOf(const QString& path) {
    if (path.startsWith(QLatin1Char('/')))
        return fs::ToWindows(path);
    return path;
}

// Read-only means either the file's attribute or a file the user may not write to. If the
// attributes cannot be read, the file counts as writable and the choice is not refused.
bool IsReadOnly(const QString& windowsPath) {
    try {
        if (fs::GetAttr(windowsPath) & fs::vbReadOnly)
            return true;
        return !QFileInfo(fs::ToNative(windowsPath)).isWritable();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

CommonDialog::CommonDialog(QWidget* owner) : owner_(owner) {}

// Splits Devis|*.dev;*.dv|Tous|*.* into two pairs, Devis with two patterns and Tous with one. An
// empty filter gives no pairs, and the dialog then gets no filter list.
QList<QPair<QString, QStringList>> CommonDialog::ParseFilter(const QString& filter) {
    QList<QPair<QString, QStringList>> pairs;
    if (filter.isEmpty())
        return pairs;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QStringList patterns;
        // A last description without its pattern part still makes a pair, with an empty list;
        // QtFilters then shows folders only for it.
        if (i + 1 < parts.size())
            for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
                patterns << p.trimmed();
        pairs.append({parts[i], patterns});
    }
    return pairs;
}

bool CommonDialog::ShowOpen() {
    return RunFile(false);
}
bool CommonDialog::ShowSave() {
    return RunFile(true);
}

// Adds DefaultExt only to a name without any dot: with dev, devis becomes devis.dev, while
// devis.v2 stays as it is. The result is not checked for existence here; that is left to Accept.
QString CommonDialog::WithDefaultExt(const QString& windowsPath, bool save) const {
    if (DefaultExt.isEmpty() || HasWildcards(DefaultExt))
        return windowsPath;
    // Only the name is searched for a dot, so one in a folder name does not count as an extension.
    const QString name = NameOf(windowsPath);
    if (name.contains(QLatin1Char('.')))
        return windowsPath;
    const QString extended = windowsPath + QLatin1Char('.') + DefaultExt;
    // Opening a name typed without extension finds the file with the default one, unless the
    // name itself exists.
    if (!save && fs::FileExists(windowsPath))
        return windowsPath;
    return extended;
}

// Checks the chosen paths one by one against Flags. The first refusal ends the check with false,
// after a message or a "no" from the user, and RunFile asks again.
bool CommonDialog::Accept(bool save, const QStringList& paths) {
    const QString title = DialogTitle.isEmpty()
                              ? (save ? QStringLiteral("Enregistrer sous") : QStringLiteral("Ouvrir"))
                              : DialogTitle;
    for (const QString& path : paths) {
        const QString folder = FolderOf(path);
        const bool folderExists = !folder.isEmpty() && fs::FolderExists(folder);
        const bool exists = fs::FileExists(path);
        // Opening needs an existing folder whatever the flags say; saving needs one only with a
        // must-exist flag. A path without a folder part counts as having none.
        if (!folderExists && ((Flags & (cdlOFNPathMustExist | cdlOFNFileMustExist)) != 0 || !save)) {
            MsgBox(path +
                       QStringLiteral("\r\nLe chemin d'accès n'existe pas.\r\nVérifiez le chemin d'accès."),
                   vbExclamation, title);
            return false;
        }
        // The flag has effect only when opening. It comes before the offer to create the file, so
        // with both flags set a missing file is refused without that question.
        if (!exists && !save && (Flags & cdlOFNFileMustExist)) {
            MsgBox(path + QStringLiteral("\r\nFichier introuvable.\r\nVérifiez le nom du fichier."),
                   vbExclamation, title);
            return false;
        }
        if (!exists && (Flags & cdlOFNCreatePrompt) &&
            MsgBox(path + QStringLiteral("\r\nCe fichier n'existe pas.\r\nVoulez-vous le créer ?"),
                   vbYesNo | vbQuestion, title) != vbYes)
            return false;
        // Placed before the overwrite question, so the user is not asked to replace a file that
        // would be refused anyway.
        if (exists && (Flags & cdlOFNNoReadOnlyReturn) && IsReadOnly(path)) {
            MsgBox(path + QStringLiteral("\r\nCe fichier est en lecture seule.\r\nChoisissez un autre nom."),
                   vbExclamation, title);
            return false;
        }
        // This is the one place that asks about overwriting, as Qt's own question is switched off
        // in RunFile.
        if (exists && save && (Flags & cdlOFNOverwritePrompt) &&
            MsgBox(path + QStringLiteral(" existe déjà.\r\nVoulez-vous le remplacer ?"),
                   vbYesNo | vbExclamation, title) != vbYes)
            return false;
    }
    return true;
}

bool CommonDialog::RunFile(bool save) {
    QList<QPair<QString, QStringList>> pairs = ParseFilter(Filter);
    QString initialName = FileName;
    // The index counts from 1. With 3 pairs a FilterIndex of 5 becomes 3 and 0 becomes 1. The
    // inner max keeps the upper bound at 1 when there are no pairs, since std::clamp needs a range
    // that is not reversed.
    int filterIndex = std::clamp(FilterIndex, 1, std::max<int>(1, static_cast<int>(pairs.size())));
    if (HasWildcards(initialName)) {
        // A pattern as the initial name is the filter the dialog starts with.
        const QStringList patterns = initialName.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        qsizetype found = -1;
        // Compares whole pattern lists without regard to case, so the same patterns in another
        // order do not match. The loop runs to the end, and the last matching pair is taken.
        for (qsizetype i = 0; i < pairs.size(); ++i)
            if (pairs[i]
                    .second.join(QLatin1Char(';'))
                    .compare(patterns.join(QLatin1Char(';')), Qt::CaseInsensitive) == 0)
                found = i;
        if (found < 0) {
            // An unknown pattern becomes a pair of its own, described by its own text, and takes
            // the first place in the list.
            pairs.prepend({initialName, patterns});
            found = 0;
        }
        filterIndex = static_cast<int>(found) + 1;
        // The pattern has done its work as a filter and must not also appear as the file name.
        initialName.clear();
    }
    const bool multi = (Flags & cdlOFNAllowMultiselect) != 0;

    // Goes round again when Accept refuses: the user gets a new dialog, or the script is asked for
    // its next answer. The ways out are a cancel, an empty choice or an accepted one.
    for (;;) {
        QStringList chosen;
        if (TestScript::IsActive()) {
            DialogRecord request;
            request.kind = save ? DialogKind::FileSave : DialogKind::FileOpen;
            request.text = DialogTitle;
            request.title = DialogTitle;
            request.flags = Flags;
            request.defaultText = FileName;
            // The pairs are recorded in the notation of Filter, for example Devis|*.dev;*.dv,
            // including one added for a pattern typed as the initial name.
            for (const auto& [description, patterns] : pairs)
                request.arguments << description + QLatin1Char('|') + patterns.join(QLatin1Char(';'));
            const ScriptAnswer answer = TestScript::Take(std::move(request));
            // Any other type of answer counts as a cancel.
            if (answer.type != ScriptAnswer::Type::Paths)
                return false;
            for (const QString& p : answer.paths)
                chosen << WindowsOf(p);
        } else {
            QString startDir;
            // An empty InitDir means the current folder. If the folder cannot be converted to a
            // native path, the dialog starts in the home folder rather than failing.
            try {
                startDir = fs::ToNative(InitDir.isEmpty() ? fs::CurDir() : InitDir);
            } catch (const std::exception&) {
                startDir = QDir::homePath();
            }
            QFileDialog dialog(owner_,
                               DialogTitle.isEmpty()
                                   ? (save ? QStringLiteral("Enregistrer sous") : QStringLiteral("Ouvrir"))
                                   : DialogTitle,
                               startDir);
            // The labels set below and the bracket patterns from AnyCase are meant for Qt's own
            // dialog, which this option selects.
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            // Accept asks before overwriting, and only if the flag requests it; with Qt's question
            // as well the user could be asked twice.
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
            dialog.setOption(QFileDialog::HideNameFilterDetails);
            dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            // AnyFile is used even for opening a single file, so a name that does not exist is let
            // through and WithDefaultExt and Accept can deal with it. Multiple choice applies only
            // to opening.
            dialog.setFileMode(save    ? QFileDialog::AnyFile
                               : multi ? QFileDialog::ExistingFiles
                                       : QFileDialog::AnyFile);
            dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Regarder dans :"));
            dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Nom du fichier :"));
            dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Types de fichiers :"));
            dialog.setLabelText(QFileDialog::Accept,
                                save ? QStringLiteral("&Enregistrer") : QStringLiteral("&Ouvrir"));
            dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Annuler"));
            const QStringList filters = QtFilters(pairs);
            if (!filters.isEmpty()) {
                dialog.setNameFilters(filters);
                // filterIndex counts from 1 and the list from 0.
                dialog.selectNameFilter(filters.at(filterIndex - 1));
            }
            if (!initialName.isEmpty())
                dialog.selectFile(initialName);
            ActivationReturn activation(dialog);
            if (dialog.exec() != QDialog::Accepted)
                return false;
            // Kept outside the dialog's scope, so that after a refusal the next dialog starts with
            // the filter the user had chosen.
            filterIndex = ChosenFilterIndex(pairs, filters, dialog.selectedNameFilter());
            for (const QString& native : dialog.selectedFiles()) {
                const QString windows = fs::ToWindows(native);
                // A path for which the conversion gives nothing is dropped; if none is left, the
                // test below treats the choice as a cancel.
                if (!windows.isEmpty())
                    chosen << windows;
            }
        }
        if (chosen.isEmpty())
            return false;
        // Done before Accept, so that its checks and messages concern the final names.
        for (QString& p : chosen)
            p = WithDefaultExt(p, save);
        if (!Accept(save, chosen))
            continue;

        // ChosenFilterIndex gives 0 when nothing matched, for instance without filters, and
        // FilterIndex then becomes 1.
        FilterIndex = std::max(1, filterIndex);
        // Cleared first, so that a mark from an earlier call does not linger. It is set again when
        // the first path's extension differs from DefaultExt: with dev, A.DEV leaves it clear,
        // while a.txt or a name without extension sets it.
        Flags &= ~cdlOFNExtensionDifferent;
        if (!DefaultExt.isEmpty() && !HasWildcards(DefaultExt) &&
            QFileInfo(NameOf(chosen.first())).suffix().compare(DefaultExt, Qt::CaseInsensitive) != 0)
            Flags |= cdlOFNExtensionDifferent;
        // Several files are returned as the folder followed by the bare names, separated by null
        // characters: C:\devis, a.dev, b.dev. The folder comes from the first path, so this form
        // supposes that all lie in the same one. A single file is returned as its full path.
        if (multi && chosen.size() > 1) {
            QString joined = FolderOf(chosen.first());
            for (const QString& p : chosen)
                joined += QChar(0) + NameOf(p);
            FileName = joined;
            FileTitle.clear();
        } else {
            FileName = chosen.first();
            FileTitle = NameOf(FileName);
        }
        return true;
    }
}

bool CommonDialog::ShowColor() {
    // The present Color is offered only if the flag asks for it; otherwise the dialog starts on
    // black.
    const QColor initial = (Flags & cdlCCRGBInit) ? FromWinColor(Color) : QColor(Qt::black);
    QColor chosen;
    if (TestScript::IsActive()) {
        DialogRecord request;
        request.kind = DialogKind::Color;
        request.flags = Flags;
        request.defaultText = QString::number(Color);
        const ScriptAnswer answer = TestScript::Take(std::move(request));
        if (answer.type != ScriptAnswer::Type::Value)
            return false;
        // A scripted answer is a QColor or a number in Windows form. The exact type is tested
        // because QVariant also converts text to a colour, and canConvert alone would let text
        // take the first branch.
        chosen = answer.value.canConvert<QColor>() && answer.value.typeId() == QMetaType::QColor
                     ? answer.value.value<QColor>()
                     : FromWinColor(answer.value.toUInt());
    } else {
        QColorDialog dialog(initial, owner_);
        dialog.setWindowTitle(QStringLiteral("Couleurs"));
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        ActivationReturn activation(dialog);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        chosen = dialog.selectedColor();
    }
    // An invalid colour counts as a cancel, so Color keeps its value.
    if (!chosen.isValid())
        return false;
    Color = ToWinColor(chosen);
    return true;
}

bool CommonDialog::ShowFont() {
    QFont initial(FontName.isEmpty() ? QStringLiteral("Arial") : FontName);
    // A size of 0 or less means none was set, and 10 points are used. An empty FontName likewise
    // falls back to Arial.
    initial.setPointSizeF(FontSize > 0 ? FontSize : 10);
    initial.setBold(FontBold);
    initial.setItalic(FontItalic);
    initial.setUnderline(FontUnderline);
    initial.setStrikeOut(FontStrikethru);
    QFont chosen;
    if (TestScript::IsActive()) {
        DialogRecord request;
        request.kind = DialogKind::Font;
        request.flags = Flags;
        request.defaultText = initial.family();
        const ScriptAnswer answer = TestScript::Take(std::move(request));
        if (answer.type != ScriptAnswer::Type::Value)
            return false;
        // An answer that holds no font gives a default QFont here, not a cancel.
        chosen = answer.value.value<QFont>();
    } else {
        QFontDialog dialog(initial, owner_);
        dialog.setWindowTitle(QStringLiteral("Police"));
        dialog.setOption(QFontDialog::DontUseNativeDialog);
        ActivationReturn activation(dialog);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        chosen = dialog.selectedFont();
    }
    FontName = chosen.family();
    FontSize = chosen.pointSizeF();
    FontBold = chosen.bold();
    FontItalic = chosen.italic();
    FontUnderline = chosen.underline();
    FontStrikethru = chosen.strikeOut();
    return true;
}

// Serves two dialogs, chosen by cdlPDPrintSetup: the printer setup, or the print request with
// copies and page range. Both end by copying the printer's name, orientation and paper size into
// the properties.
bool CommonDialog::ShowPrinter() {
    Printer& printer = ThePrinter();
    if (Flags & cdlPDPrintSetup) {
        if (!AskPrinterSetup(printer, owner_))
            return false;
        Copies = printer.Copies();
        // The setup leaves no page range or selection in force, so both marks are taken out of
        // Flags.
        Flags &= ~(cdlPDPageNums | cdlPDSelection);
    } else {
        PrintRequest request;
        // The request starts with at least one copy, even if Copies is 0 or negative.
        request.copies = std::max(1, Copies);
        request.fromPage = FromPage;
        request.toPage = ToPage;
        request.minPage = Min;
        request.maxPage = Max;
        request.flags = Flags;
        if (!AskPrint(printer, request, owner_))
            return false;
        Copies = request.copies;
        Flags = request.flags;
        // The range is taken back only if the returned flags say that pages were chosen; otherwise
        // FromPage and ToPage keep their values.
        if (Flags & cdlPDPageNums) {
            FromPage = request.fromPage;
            ToPage = request.toPage;
        }
    }
    PrinterName = printer.DeviceName();
    Orientation = printer.Orientation();
    PaperSize = printer.PaperSize();
    return true;
}

// Opens the help document with whatever program the system has for it, and returns false after a
// message if there is no document or no program. The quit command has nothing to close here and
// simply succeeds.
bool CommonDialog::ShowHelp() {
    if (HelpCommand == cdlHelpQuit)
        return true;
    const QString windowsPath = HelpFile.trimmed();
    QString document;
    const auto exists = [](const QString& path) { return fs::FileExists(path); };
    if (!windowsPath.isEmpty()) {
        const QString suffix = QFileInfo(NameOf(windowsPath)).suffix().toLower();
        // Files other than hlp and chm are opened as they are. For those two, a document with the
        // same name in another format is looked for instead.
        if (suffix != QLatin1String("hlp") && suffix != QLatin1String("chm")) {
            if (exists(windowsPath))
                document = windowsPath;
        } else {
            // Takes off the suffix and its dot, so C:\app\aide.hlp gives C:\app\aide. The list
            // below is in order of preference: aide.pdf is taken before aide.html when both exist.
            const QString stem = windowsPath.left(windowsPath.size() - suffix.size() - 1);
            for (const char* ext : {"pdf", "html", "htm", "odt", "doc", "txt"}) {
                const QString candidate = stem + QLatin1Char('.') + QLatin1String(ext);
                if (exists(candidate)) {
                    document = candidate;
                    break;
                }
            }
        }
    }
    // Covers an empty HelpFile as well as a document that was not found.
    if (document.isEmpty()) {
        MsgBox(QStringLiteral("Le fichier d'aide %1 est introuvable.").arg(windowsPath), vbExclamation);
        return false;
    }
    QString target = document;
    const QString suffix = QFileInfo(NameOf(document)).suffix().toLower();
    const bool keyed = HelpCommand == cdlHelpKey || HelpCommand == cdlHelpPartialKey;
    // A keyword can be passed on only to an HTML page, as the fragment after #, which needs a file
    // URL instead of a path. For other documents the keyword is ignored and the document opens
    // normally.
    if (keyed && !HelpKey.trimmed().isEmpty() &&
        (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))) {
        QUrl url = QUrl::fromLocalFile(fs::ToNative(document));
        url.setFragment(HelpKey.trimmed());
        target = url.toString();
    }
    if (!winsys::OpenUrl(target)) {
        MsgBox(QStringLiteral("Aucun programme ne permet d'afficher le fichier d'aide %1.").arg(document),
               vbExclamation);
        return false;
    }
    return true;
}

} // namespace ui
