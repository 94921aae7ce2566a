/*
 * Asks for workbook file names through the common dialog and works out the type to save as. One
 * table drives the save side: each row gives a filter text, a default extension and a type, and
 * the dialog's filter index is a row's position counted from 1. The type comes from the chosen
 * name first, and from the filter only when the extension matches no row.
 */
#include "platform/ui/sheetcontrol/dialogs/FileDialogs.h"

#include <QFileInfo>
#include <algorithm>
#include <iterator>

#include "platform/ui/dialogs/CommonDialog.h"

namespace ui {

namespace {

struct SaveType {
    const char* filter;
    const char* extension;
    sheet::FileType type;
};

const SaveType kSaveTypes[] = {
    {"Classeur (*.vts)|*.vts", "vts", sheet::FileType::Workbook},
    {"Classeur du tableur (*.xlsx)|*.xlsx", "xlsx", sheet::FileType::Spreadsheet},
    {"Texte séparé par des tabulations (*.txt)|*.txt", "txt", sheet::FileType::Text},
    {"Texte séparé par des points-virgules (*.csv)|*.csv", "csv", sheet::FileType::Csv},
};

} // namespace

sheet::FileType SaveTypeOfFilter(int filterIndex) {
    const int n = int(std::size(kSaveTypes));
    // The filter index counts from 1: 3 gives row 2, Text. The clamp takes 0 or less to the first
    // row and 9 to the last.
    return kSaveTypes[std::clamp(filterIndex, 1, n) - 1].type;
}

sheet::FileType SaveTypeOfName(const QString& path, sheet::FileType fallback) {
    // Windows paths: the name is after the last "\".
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
    // Only what follows the last dot counts: "bilan.v2.xlsx" gives "xlsx". A name without a dot
    // gives an empty suffix, which matches no row.
    const QString ext = QFileInfo(name).suffix();
    for (const SaveType& t : kSaveTypes)
        if (ext.compare(QLatin1String(t.extension), Qt::CaseInsensitive) == 0)
            return t.type;
    return fallback;
}

bool AskOpenWorkbookName(QString& path, QWidget* owner) {
    CommonDialog d(owner);
    d.DialogTitle = QStringLiteral("Ouvrir fichier...");
    d.Filter = QStringLiteral(
        "Classeurs (*.vts;*.xlsx;*.ods;*.xls;*.csv;*.txt)|*.vts;*.xlsx;*.ods;*.xls;*.csv;*.txt|"
        "Tous les fichiers (*.*)|*.*");
    d.FilterIndex = 1;
    d.FileName = path;
    d.Flags = cdlOFNFileMustExist | cdlOFNPathMustExist | cdlOFNHideReadOnly;
    if (!d.ShowOpen())
        return false;
    path = d.FileName;
    return true;
}

bool AskSaveWorkbookName(QString& path, sheet::FileType& type, QWidget* owner) {
    CommonDialog d(owner);
    d.DialogTitle = QStringLiteral("Enregistrer sous");
    QStringList filters;
    // Stays 1, the first row, when no row has the incoming type.
    int index = 1;
    for (size_t i = 0; i < std::size(kSaveTypes); ++i) {
        filters << QString::fromUtf8(kSaveTypes[i].filter);
        if (kSaveTypes[i].type == type)
            index = int(i) + 1;
    }
    d.Filter = filters.join(QLatin1Char('|'));
    d.FilterIndex = index;
    d.DefaultExt = QString::fromLatin1(kSaveTypes[index - 1].extension);
    d.FileName = path;
    d.Flags = cdlOFNOverwritePrompt | cdlOFNPathMustExist | cdlOFNHideReadOnly;
    if (!d.ShowSave())
        return false;
    path = d.FileName;
    type = SaveTypeOfName(path, SaveTypeOfFilter(d.FilterIndex));
    return true;
}

} // namespace ui
