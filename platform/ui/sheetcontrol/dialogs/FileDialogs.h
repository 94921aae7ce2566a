#pragma once
#include <QString>

#include "platform/sheet/SheetTypes.h"

class QWidget;

namespace ui {

// The file types the save dialog offers, in the order of its filter.
sheet::FileType SaveTypeOfFilter(int filterIndex);
// The type a file name asks for by its extension; `fallback` when the extension names none.
sheet::FileType SaveTypeOfName(const QString& path, sheet::FileType fallback);

// "Ouvrir fichier...": the name of a workbook or spreadsheet file, a Windows path; `path` is the
// proposed name in and the chosen one out. False when cancelled.
bool AskOpenWorkbookName(QString& path, QWidget* owner = nullptr);
// "Enregistrer sous": a name and a type; the name's extension decides the type, else the filter
// chosen. False when cancelled.
bool AskSaveWorkbookName(QString& path, sheet::FileType& type, QWidget* owner = nullptr);

} // namespace ui
