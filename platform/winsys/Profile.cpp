#include "platform/winsys/Profile.h"

#include "platform/basic/Cp1252.h"
#include "platform/basic/Error.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/winsys/Folders.h"
#include "platform/winsys/IniLines.h"
#include "platform/winsys/Log.h"

#include <QDir>
#include <QStringDecoder>

namespace winsys {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

struct ProfileFile {
    QString path;
    IniLines lines;
    bool exists = false;
    bool utf8 = false; // the bytes held characters beyond ASCII and were valid UTF-8
    bool bom = false;
    bool inWindowsFolder = false;
};

QString ProfilePath(const QString& fileName) {
    if (!fileName.contains(u'\\') && !fileName.contains(u'/') && !fileName.contains(u':'))
        return WindowsFolder() + fileName;
    return fileName;
}

bool IsAscii(const QByteArray& bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

ProfileFile Load(const QString& fileName) {
    ProfileFile file;
    file.path = ProfilePath(fileName);
    file.inWindowsFolder = file.path != fileName;
    QByteArray bytes;
    try {
        bytes = fs::ReadAllBytes(file.path);
    } catch (const basic::Error&) {
        return file;
    }
    file.exists = true;
    if (bytes.startsWith(kUtf8Bom)) {
        file.bom = true;
        bytes.remove(0, kUtf8Bom.size());
    }
    QString text;
    if (file.bom || !IsAscii(bytes)) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = decoder(bytes);
        if (decoder.hasError() && !file.bom)
            text = basic::FromCp1252(bytes);
        else
            file.utf8 = true;
    } else {
        text = QString::fromLatin1(bytes);
    }
    file.lines = IniLines::FromText(text);
    return file;
}

bool Save(const ProfileFile& file) {
    const QString text = file.lines.ToText();
    QByteArray bytes;
    if (file.utf8 || !basic::FitsCp1252(text)) {
        if (file.bom)
            bytes = kUtf8Bom;
        bytes += text.toUtf8();
    } else {
        bytes = basic::ToCp1252(text);
    }
    try {
        // The Windows folder always exists where the original ran; here a root that misses it
        // gets it back rather than losing the user's preferences.
        if (file.inWindowsFolder)
            QDir().mkpath(fs::ToNative(WindowsFolder()));
        fs::WriteAllBytesAtomic(file.path, bytes);
        return true;
    } catch (const basic::Error& e) {
        qCWarning(lcWinsys) << "profile" << file.path << "not written:" << e.what();
        return false;
    }
}

QString Unquote(const QString& value) {
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        return value.mid(1, value.size() - 2);
    return value;
}

bool HasLineBreak(const QString& text) {
    return text.contains(u'\r') || text.contains(u'\n');
}

} // namespace

QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                int bufferLength, const QString& fileName) {
    if (bufferLength <= 1)
        return {};
    QString value = defaultValue;
    const ProfileFile file = Load(fileName);
    const int index = file.lines.FindEntry(file.lines.FindSection(section), key);
    if (index >= 0)
        value = Unquote(file.lines.EntryValue(index));
    return value.left(bufferLength - 1);
}

int GetPrivateProfileInt(const QString& section, const QString& key, int defaultValue,
                         const QString& fileName) {
    const ProfileFile file = Load(fileName);
    const int index = file.lines.FindEntry(file.lines.FindSection(section), key);
    if (index < 0)
        return defaultValue;
    const QString value = Unquote(file.lines.EntryValue(index));
    qsizetype i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == u'-' || value[i] == u'+'))
        negative = value[i++] == u'-';
    int64_t number = 0;
    for (; i < value.size() && value[i].isDigit() && value[i].unicode() < 0x80; ++i) {
        number = number * 10 + (value[i].unicode() - u'0');
        if (number > INT32_MAX)
            break;
    }
    return static_cast<int>(negative ? -number : number);
}

bool WritePrivateProfileString(const QString& section, const std::optional<QString>& key,
                               const std::optional<QString>& value, const QString& fileName) {
    if (section.trimmed().isEmpty() || HasLineBreak(section) || section.contains(u']'))
        return false;
    if ((key && (HasLineBreak(*key) || key->contains(u'=') || key->trimmed().isEmpty() ||
                 key->trimmed().startsWith(u';') || key->trimmed().startsWith(u'['))) ||
        (value && HasLineBreak(*value)))
        return false;
    ProfileFile file = Load(fileName);
    if (!key) {
        if (!file.lines.RemoveSection(section))
            return true;
    } else if (!value) {
        if (!file.lines.RemoveEntry(section, *key))
            return true;
    } else {
        file.lines.SetEntry(section, *key, *key + QLatin1Char('=') + *value);
    }
    return Save(file);
}

QStringList GetPrivateProfileSectionNames(const QString& fileName) {
    return Load(fileName).lines.SectionNames();
}

QStringList GetPrivateProfileKeyNames(const QString& section, const QString& fileName) {
    const ProfileFile file = Load(fileName);
    return file.lines.EntryNames(file.lines.FindSection(section));
}

} // namespace winsys
