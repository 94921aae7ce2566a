#include "bases/files/ForMainOnly_Rights.h"

#include "bases/Log.h"
#include "core/GetUserName.h"
#include "platform/basic/Cp1252.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"

#include <QDir>
#include <unistd.h>

namespace ForMainOnly {

namespace {

QString WithFinalBackslash(const QString& folder) {
    return folder.endsWith(QLatin1Char('\\')) ? folder : folder + QLatin1Char('\\');
}

QByteArray Field(const QString& text, int width) {
    QByteArray bytes = basic::ToCp1252(text.trimmed().toUpper()).left(width);
    return bytes + QByteArray(width - int(bytes.size()), ' ');
}

int ColumnOfKind(const QString& kind) {
    const QString k = kind.trimmed().toUpper();
    if (k == QLatin1String("DISCOUNTS"))
        return RightDiscounts;
    if (k == QLatin1String("ARTICLES"))
        return RightArticles;
    if (k == QLatin1String("GROUPS"))
        return RightGroups;
    if (k == QLatin1String("VIRTUAL"))
        return RightVirtual;
    return -1;
}

// Whether the folder's entries can be listed and looked up: without that, the absence of the
// rights file proves nothing.
bool FolderListable(const QString& nativeFolder) {
    const QByteArray path = QFile::encodeName(nativeFolder);
    return QDir(nativeFolder).exists() && ::access(path.constData(), R_OK | X_OK) == 0;
}

// The three rights the editor writes; a blank is read as the encoder writes it, "RW". Anything
// else was not written by the editor and grants no writing.
QString KnownRight(const QString& right) {
    if (right.isEmpty())
        return QStringLiteral("RW");
    if (right == QLatin1String("RW") || right == QLatin1String("RO") || right == QLatin1String("RWEP"))
        return right;
    qCWarning(lcBases) << "rights file: unknown right" << right << "read as RO";
    return QStringLiteral("RO");
}

} // namespace

QByteArray EncodeRightsRecord(const RightsRecord& record) {
    QByteArray out = Field(record.user, kRightsUserWidth);
    for (const QString& right : record.rights)
        out += Field(right.trimmed().isEmpty() ? QStringLiteral("RW") : right, kRightWidth);
    return out;
}

std::vector<RightsRecord> DecodeRightsRecords(const QByteArray& bytes, int maxRecords) {
    std::vector<RightsRecord> out;
    for (qsizetype at = 0; int(out.size()) < maxRecords && at + kRightsRecordSize <= bytes.size();
         at += kRightsRecordSize) {
        const QString text = basic::FromCp1252(bytes.mid(at, kRightsRecordSize));
        RightsRecord r;
        r.user = text.left(kRightsUserWidth).trimmed().toUpper();
        for (int i = 0; i < RightsColumns; ++i)
            r.rights[i] = text.mid(kRightsUserWidth + i * kRightWidth, kRightWidth).trimmed().toUpper();
        out.push_back(std::move(r));
    }
    return out;
}

QString GetDatabaseRights(const QString& folder, const QString& kind) {
    const QString file = WithFinalBackslash(folder) + kRightsFileName;
    try {
        const QString native = fs::ToNative(file);
        if (!FolderListable(QFileInfo(native).absolutePath()))
            return QStringLiteral("RO");
        if (!fs::FileExists(file))
            return QStringLiteral("RW");
        const int column = ColumnOfKind(kind);
        if (column < 0)
            return QStringLiteral("RO");
        // Read as a whole: a save replaces the file in one rename, so this sees one version.
        const QByteArray bytes = fs::ReadAllBytes(file);
        // Without a name the user is nobody the file lists, whatever a record left blank says.
        const QString me = NetworkUserName.trimmed().toUpper();
        if (me.isEmpty())
            return QStringLiteral("RO");
        for (const RightsRecord& r : DecodeRightsRecords(bytes))
            if (r.user == me)
                return KnownRight(r.rights[column]);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "rights file not read:" << file << e.what();
    }
    return QStringLiteral("RO");
}

void SaveRightsFile(const QString& folder, const std::vector<RightsRecord>& records) {
    const QString file = WithFinalBackslash(folder) + kRightsFileName;
    if (records.empty()) {
        if (fs::FileExists(file))
            fs::Kill(file);
        return;
    }
    QByteArray bytes;
    for (const RightsRecord& r : records)
        bytes += EncodeRightsRecord(r);
    fs::WriteAllBytesAtomic(file, bytes);
}

} // namespace ForMainOnly
