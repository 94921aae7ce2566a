#pragma once
#include <QString>

namespace testsupport {

// A program of the user's that stands for the spreadsheet application: a script that may be
// started, at `program` (a Windows path), named in the paths file of the system folder. Returns
// the path.
QString NameSpreadsheetProgram(const QString& program = QStringLiteral("C:\\TABLEURS\\tableur"));

} // namespace testsupport
