/*
 * Keeps spreadsheet column headings in plain text files of a fixed number of lines, so that a
 * line's position alone tells its column; writing pads or cuts to this length and reading checks
 * it.
 */
#include "exchange/SpreadsheetTransfer.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "exchange/Log.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"

namespace SpreadsheetTransfer {

QString ArticleColumnsFile() {
    return SystemFolder + Localize::KeepLiteral(QStringLiteral("XLColsOrder.TMP"));
}

QString GroupColumnsFile() {
    return SystemFolder + Localize::KeepLiteral(QStringLiteral("XLGroupsOrder.TMP"));
}

void WriteHeadings(const QString& windowsPath, const QStringList& headings) {
    QStringList lines = headings.mid(0, kHeadingColumns);
    // Short lists are padded because ReadHeadings takes the line count as the sign of a whole
    // file: 3 headings become 3 lines plus 253 empty ones.
    while (lines.size() < kHeadingColumns)
        lines << QString();
    fs::WriteTextLines(windowsPath, lines, fs::TextEncoding::Cp1252);
}

Headings ReadHeadings(const QString& windowsPath) {
    Headings read;
    try {
        if (!fs::FileExists(windowsPath))
            return read;
        read.lines = fs::ReadTextLines(windowsPath).mid(0, kHeadingColumns);
        read.whole = read.lines.size() == kHeadingColumns;
    } catch (const basic::Error& e) {
        qCDebug(lcExchange) << "column headings not read from" << windowsPath << ":" << e.what();
    }
    return read;
}

} // namespace SpreadsheetTransfer
