#include "quotefile/Compression.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/zip/Archive.h"
#include "quotefile/ForMainOnly_Options.h"
#include "quotefile/forms/ZipUnzip.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCompression, "zx6.quotefile.compression")

using Localize::KeepLiteral;
using Localize::TranslateText;

namespace {

// The settings of the main window's own zip component.
ZipCommandSettings& MainZipControl() {
    static ZipCommandSettings settings;
    return settings;
}

QString ErrorText(int code) {
    return TranslateText(QStringLiteral("Erreur N°")) + QString::number(code);
}

void ClearRequest() {
    DialogText5.clear();
    DialogText6.clear();
    DialogText7.clear();
    DialogText8.clear();
}

QString FolderOf(const QString& path) {
    return Wendrix::GetDirectoryOfPath(path);
}

// Puts the request for one file in the dialog strings: a .DVZ is expanded beside itself and
// then deleted, anything else compressed in place.
void SetRequest(const QString& path, bool expand) {
    if (expand) {
        DialogText6 = basic::ProperCase(path);
        DialogText5.clear();
        DialogText7 = KeepLiteral(QStringLiteral("KILLARCHIVE"));
    } else {
        DialogText5 = basic::ProperCase(path);
        DialogText6.clear();
        DialogText7.clear();
    }
}

// The open dialog, then the window for every file chosen, in the order of the selection.
void RunOnChosenFiles(QWidget* owner, bool expand) {
    ui::CommonDialog dialog(owner);
    if (expand) {
        dialog.DefaultExt = KeepLiteral(QStringLiteral("DVZ"));
        dialog.Filter = TranslateText(QStringLiteral("DEVIS compressé (*.dvz)|*.dvz"));
        dialog.DialogTitle =
            TranslateText(QStringLiteral("Décompresser devis (sélection multiple possible 256 car. maxi)"));
        dialog.FileName = KeepLiteral(QStringLiteral("*.dvz"));
        dialog.InitDir =
            !LastArchiveDialogPath.isEmpty() ? FolderOf(LastArchiveDialogPath) : LastQuotationFolder;
    } else {
        dialog.DefaultExt = KeepLiteral(QStringLiteral("DEV"));
        dialog.Filter = TranslateText(QStringLiteral("Fichiers DEVIS (*.dev)|*.dev"));
        dialog.DialogTitle =
            TranslateText(QStringLiteral("Compresser (sélection multiple possible 256 car. maxi)"));
        dialog.FileName = KeepLiteral(QStringLiteral("*.dev"));
        if (!basic::Trim(QuotationFolder).isEmpty())
            dialog.InitDir = basic::Trim(QuotationFolder);
        else if (!LastArchiveDialogPath.isEmpty())
            dialog.InitDir = FolderOf(LastArchiveDialogPath);
        else
            dialog.InitDir = LastQuotationFolder;
    }
    dialog.FilterIndex = 1;
    dialog.Flags = ui::cdlOFNAllowMultiselect | ui::cdlOFNLongNames | ui::cdlOFNExplorer |
                   ui::cdlOFNFileMustExist | ui::cdlOFNPathMustExist | ui::cdlOFNHideReadOnly;
    dialog.CancelError = true;
    if (!dialog.ShowOpen())
        return;

    const QStringList parts = dialog.FileName.split(QChar(0));
    if (parts.size() <= 1) {
        QString path = basic::Trim(dialog.FileName);
        if (!Wendrix::ValidateFilePath(
                path, KeepLiteral(expand ? QStringLiteral(".DVZ") : QStringLiteral(".DEV")))) {
            ClearRequest();
            return;
        }
        LastArchiveDialogPath = path;
        // A single file has nothing to stop between files: no stop button.
        DialogText8.clear();
        SetRequest(path, expand);
        ZipUnzip::Run(owner);
        return;
    }

    QString folder = parts.front();
    if (!folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    QString last;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (parts[i].isEmpty())
            continue;
        const QString path = folder + parts[i];
        last = path;
        DialogText8 = KeepLiteral(QStringLiteral("EXTENDED"));
        SetRequest(path, expand);
        if (!ZipUnzip::Run(owner).isEmpty()) {
            ClearRequest();
            LastArchiveDialogPath = path;
            return;
        }
    }
    if (!last.isEmpty())
        LastArchiveDialogPath = last;
    DialogText8.clear();
}

} // namespace

namespace Compression {

void ResetZipControl() {
    MainZipControl() = ZipCommandSettings{};
    MainZipControl().compressionLevel = 5;
}

QString AddCommentToZip(const QString& archive, const QString& comment) {
    ResetZipControl();
    ZipCommandSettings& control = MainZipControl();
    control.commentSwitch = true;
    control.comment = comment;
    control.archive = archive;
    control.itemList.clear();
    control.action = 4;
    try {
        zip::SetComment(archive, comment);
        return {};
    } catch (const basic::Error& e) {
        qCWarning(lcCompression) << "comment of" << archive << "not written:" << e.Number()
                                 << e.Description();
        return ErrorText(ZipUnzip::ZipCodeOf(e));
    }
}

QString GetCommentInZip(const QString& archive) {
    try {
        return zip::Comment(archive);
    } catch (const basic::Error& e) {
        qCWarning(lcCompression) << "comment of" << archive << "not read:" << e.Number() << e.Description();
        return ErrorText(ZipUnzip::UnzipCodeOf(e));
    }
}

void CompressQuotations(QWidget* owner) {
    RunOnChosenFiles(owner, false);
}

void DecompressQuotations(QWidget* owner) {
    RunOnChosenFiles(owner, true);
}

} // namespace Compression

namespace ForMainOnly {

namespace {
const QString FullNameLabel = QStringLiteral("Full_Name_In_Cache");

QString ArchivePathOf(const QString& path) {
    return basic::Left(path, std::max(0, basic::Len(path) - 4)) + KeepLiteral(QStringLiteral(".dvz"));
}
} // namespace

void SetFullNameInCache(const QString& path, const QString& name, bool& failed, bool& compressed) {
    if (path.endsWith(KeepLiteral(QStringLiteral(".DVZ")), Qt::CaseInsensitive))
        compressed = true;
    if (compressed) {
        if (!Compression::AddCommentToZip(ArchivePathOf(path), name).isEmpty())
            failed = true;
        return;
    }
    db::DatabasePtr database;
    try {
        database = db::DBEngine().DefaultWorkspace()->OpenDatabase(path, true);
        SetQuotationTextOption(*database, KeepLiteral(FullNameLabel), name);
    } catch (const basic::Error& e) {
        qCWarning(lcCompression) << "working copy not recorded in" << path << e.Number() << e.Description();
        failed = true;
    }
    if (database) {
        try {
            database->Close();
        } catch (const basic::Error& e) {
            qCWarning(lcCompression) << "closing" << path << e.Number() << e.Description();
        }
    }
}

QString GetFullNameInCache(const QString& path, bool compressed) {
    if (compressed) {
        const QString comment = Compression::GetCommentInZip(ArchivePathOf(path));
        if (basic::Left(comment, 3).compare(QStringLiteral("ERR"), Qt::CaseInsensitive) == 0)
            return {};
        return comment;
    }
    QString result;
    db::DatabasePtr database;
    try {
        database = db::DBEngine().DefaultWorkspace()->OpenDatabase(path, true);
        if (const auto value = GetQuotationTextOption(*database, KeepLiteral(FullNameLabel)))
            result = basic::Trim(*value);
    } catch (const basic::Error& e) {
        qCWarning(lcCompression) << "working copy not read from" << path << e.Number() << e.Description();
        result.clear();
    }
    if (database) {
        try {
            database->Close();
        } catch (const basic::Error&) {
        }
    }
    return result;
}

} // namespace ForMainOnly
