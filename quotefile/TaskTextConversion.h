#pragma once
#include "quotefile/TaskTextForm.h"

#include <QString>
#include <functional>
#include <vector>

namespace db {
class Database;
}

// The conversion of the rich-text task texts of an older quotation into the spreadsheet text form
// (TaskTextForm.h), which the upgrade chain runs once per file in its conversion window
// (forms/ConvertText).
namespace TaskTextConversion {

// The lines of one task text: its plain text cut into lines of at most 255 characters (at a line
// feed, which stays in its line, or after the last space of the line's last 100 characters), each
// with its paragraph's alignment and its characters' font; trailing blank lines dropped, at least
// one line kept. Rich text that cannot be read raises 380; a text that is not rich text is taken
// as plain text. Nothing is ever cut off.
std::vector<TaskTextForm::Line> LinesOfRichText(const QString& richText);
// The stored value of one task text in the spreadsheet text form.
QString ConvertOne(const QString& storedRichText);
// Converts every task row of WordProc in screen order; `progress` gets the task counter.
void ConvertAllTasks(db::Database& database, const std::function<void(int)>& progress);

} // namespace TaskTextConversion
