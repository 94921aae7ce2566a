/*
 * Works out where a base's window files lie and moves their lines between disk and the windows.
 * The path functions only build text; the load and save functions take that path and turn a file
 * error into a log entry with an empty list or false. StateNumber and StateValue are the two
 * directions of the number format in the state lines.
 */
#include "bases/files/DatabaseWindowFiles.h"

#include "bases/Log.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace DatabaseWindowFiles {

namespace {

// Without a backslash lastIndexOf gives -1, so the cut starts at 0 and keeps the whole text.
QString FileNameOf(const QString& fullBaseName) {
    return fullBaseName.mid(fullBaseName.lastIndexOf(QLatin1Char('\\')) + 1).trimmed();
}

QString PathSuffix(int pathNumber, const QString& extension) {
    return QStringLiteral(" - %1").arg(pathNumber, 2, 10, QLatin1Char('0')) + extension;
}

// Every line of the file, or nothing: the windows go on without their files.
QStringList ReadLinesQuietly(const QString& path) {
    try {
        // Asking first keeps a file that does not exist yet out of the log.
        if (fs::FileExists(path))
            return fs::ReadTextLines(path);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "window file" << path << "unreadable:" << e.Number() << e.Description();
    }
    return {};
}

bool WriteLinesQuietly(const QString& path, const QStringList& lines) {
    try {
        // Patterns may hold characters that Windows-1252 lacks; they must read back the same.
        fs::WriteTextLines(path, lines, fs::TextEncoding::Cp1252OrUtf8);
        return true;
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "window file" << path << "not written:" << e.Number() << e.Description();
        return false;
    }
}

} // namespace

QString StateFilePath(const QString& fullBaseName, int pathNumber, const QString& extension) {
    const QString name = FileNameOf(fullBaseName);
    // The floor of 0 matters for names under four characters: left() with a negative length
    // returns the whole string instead of nothing.
    return TempFolder + basic::ProperCase(name.left(std::max<qsizetype>(0, name.size() - 4)) +
                                          PathSuffix(pathNumber, extension));
}

QString HistoryFilePath(const QString& fullBaseName, int pathNumber, const QString& extension) {
    QString name = FileNameOf(fullBaseName);
    const qsizetype bracket = name.indexOf(QLatin1Char('['));
    // A bracket in first place is not cut at, as no name would remain. "Plomberie [03].ZXB" on
    // path 2 with ".FLT" gives "Plomberie - 02.FLT".
    if (bracket > 0)
        name = name.left(bracket);
    else if (name.size() > 4)
        name.chop(4);
    return TempFolder + name.trimmed() + PathSuffix(pathNumber, extension);
}

QStringList LoadHistory(const QString& path, const QString& allEntry, int maxLines) {
    QStringList history;
    const QStringList lines = ReadLinesQuietly(path);
    // The limit counts lines read, not entries kept: 26 lines with two blank ones give 24
    // patterns.
    for (qsizetype i = 0; i < lines.size() && i < maxLines; ++i) {
        const QString trimmed = lines[i].trimmed();
        // The test uses the trimmed text, but the line is kept with its blanks.
        if (!trimmed.isEmpty() && trimmed.compare(allEntry.trimmed(), Qt::CaseInsensitive) != 0)
            history << lines[i];
    }
    return history;
}

bool SaveHistory(const QString& path, const QStringList& history, const QString& newPattern, int maxKept) {
    QStringList lines;
    // The order is turned round: A, B, C with the new pattern D are written as C, B, A, D. Beyond
    // maxKept it is the front of the history that drops out.
    for (qsizetype i = history.size() - 1; i >= 0 && lines.size() < maxKept; --i)
        if (!history[i].trimmed().isEmpty())
            lines << history[i];
    const QString wanted = newPattern.trimmed();
    const bool known = std::any_of(lines.cbegin(), lines.cend(), [&wanted](const QString& line) {
        return line.trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
    });
    if (!wanted.isEmpty() && !known)
        lines << newPattern;
    return WriteLinesQuietly(path, lines);
}

QStringList ReadStateLines(const QString& path, int count) {
    QStringList lines = ReadLinesQuietly(path);
    for (QString& line : lines)
        line = line.trimmed();
    // Short files are padded, so callers can index up to count - 1 without checking the size.
    while (lines.size() < count)
        lines << QString();
    return lines.mid(0, count);
}

bool WriteStateLines(const QString& path, const QStringList& lines) {
    return WriteLinesQuietly(path, lines);
}

QString StateNumber(long long value) {
    return value < 0 ? QString::number(value) : QLatin1Char(' ') + QString::number(value);
}

int StateValue(const QString& line) {
    const double v = basic::Val(line.trimmed());
    if (!std::isfinite(v))
        return 0;
    // As a number read into a whole variable: rounded half to even.
    return int(std::clamp(std::nearbyint(v), double(INT_MIN), double(INT_MAX)));
}

} // namespace DatabaseWindowFiles
