/*
 * Turns the designation a line carries, a folder number and a file name, into a checked base, and
 * back into text or a full path. ReadSourceBase lets through only folders 1 to 10, which
 * SourceBasePath relies on when it indexes DataPaths. The matching helpers compare base names with
 * those of windows, cutting a dated name at its bracket so that its issues count as one base.
 */
#include "quotewin/basedata/SourceBase.h"

#include "bases/files/ForMainOnly_DatabaseWindows.h"
#include "core/Globals.h"
#include "core/Wendrix.h"

namespace BaseData {

std::optional<SourceBase> ReadSourceBase(const QString& databaseSource, BlankPath blank) {
    const QString text = databaseSource.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool number = false;
    // The places are fixed: 03 - Cables.zxb gives folder 3 from the first two characters and
    // Cables.zxb from the fifth on.
    int path = databaseSource.left(2).trimmed().toInt(&number);
    // Without a number, AsNone gives 0, which the range test below refuses.
    if (!number)
        path = blank == BlankPath::AsFolderOne ? 1 : 0;
    if (path < 1 || path > 10)
        return std::nullopt;
    const QString name = databaseSource.mid(4).trimmed();
    if (name.isEmpty() || !ForMainOnly::IsBaseFileNameInFolder(name, path))
        return std::nullopt;
    return SourceBase{path, name};
}

const std::optional<SourceBase>& SourceBaseReader::Read(const QString& databaseSource) {
    auto it = read_.constFind(databaseSource);
    // Refusals are kept too, so a bad designation is examined once.
    if (it == read_.constEnd())
        it = read_.insert(databaseSource, ReadSourceBase(databaseSource, blank_));
    return *it;
}

QString SourceBaseText(int pathNumber, const QString& fileName) {
    return QStringLiteral("%1 - ").arg(pathNumber, 2, 10, QLatin1Char('0')) + fileName.trimmed();
}

QString SourceBasePath(const SourceBase& source) {
    return DataPaths[size_t(source.pathNumber)].trimmed() + source.fileName;
}

bool IsWebBaseName(const QString& name) {
    const qsizetype open = name.indexOf(QLatin1Char('['));
    // Four characters must stand between the brackets: in ART[0124].ZXB these are at 3 and 8.
    return open >= 0 && name.indexOf(QLatin1Char(']')) == open + 5;
}

bool EndsWithEditionCode(const QString& text) {
    return text.size() >= 10 && text.at(text.size() - 10) == QLatin1Char('[') &&
           text.at(text.size() - 5) == QLatin1Char(']');
}

std::optional<RefreshKey> RefreshKeyOf(const QString& fileName, int pathNumber) {
    QString name = fileName.trimmed().toUpper();
    if (name.size() < 5 || pathNumber < 1 || pathNumber > 10)
        return std::nullopt;
    RefreshKey key;
    if (name.endsWith(QLatin1String(".ZXB"))) {
        // Any edition of a web base shows the same articles: the name up to its "[" matches all.
        const qsizetype close = name.indexOf(QLatin1String("].ZXB"));
        if (close >= 4)
            name = name.left(close - 4);
    } else if (name.endsWith(QLatin1String(".GRP"))) {
        key.groupBase = true;
    } else {
        return std::nullopt;
    }
    key.prefix = name;
    return key;
}

bool RefreshMatches(const RefreshKey& key, int pathNumber, const QString& windowFullName, int windowPath) {
    const QString shown = Wendrix::GetFileNameOfPath(windowFullName).trimmed().toUpper();
    return windowPath == pathNumber && shown.startsWith(key.prefix);
}

bool GoToMatches(const QString& fullPath, const QString& windowFullName) {
    QString wanted = fullPath.trimmed();
    const qsizetype open = wanted.indexOf(QLatin1Char('['));
    // The bracket is kept, so ART[ matches ART[0224].ZXB but not ARTICLES.ZXB.
    if (open >= 0)
        wanted = wanted.left(open + 1);
    return !wanted.isEmpty() && windowFullName.trimmed().startsWith(wanted, Qt::CaseInsensitive);
}

} // namespace BaseData
