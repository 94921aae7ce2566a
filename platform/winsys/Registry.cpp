/*
 * Keeps a Windows-style registry in two INI files, one for the machine and one for the user. A key
 * is a section named by its escaped full path, and a value is a line `name=type:data` with type
 * sz, dword or hex. Reads of the machine hives look in the machine file and then in the user's;
 * changes go only to the file FileFor names. Nothing is cached: each read loads the file, and each
 * change goes through Modify, which loads, edits and saves under a lock. An unknown root reads as
 * missing and its changes are ignored.
 */
#include "platform/winsys/Registry.h"

#include "platform/fs/Path.h"
#include "platform/winsys/IniLines.h"
#include "platform/winsys/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <optional>

namespace winsys {

namespace {

// Held inside a function so that it is built at first use, whatever the order in which globals are
// initialised. Empty means no path was set.
QString& MachinePathSetting() {
    static QString path;
    return path;
}

// Callers test this for an unknown root before they use SectionOf, which dereferences the result
// unchecked.
std::optional<QString> HiveName(HKEY root) {
    switch (root) {
    case HKEY_CLASSES_ROOT:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER:
        return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    default:
        return std::nullopt;
    }
}

bool IsMachineHive(HKEY root) {
    return root == HKEY_CLASSES_ROOT || root == HKEY_LOCAL_MACHINE;
}

// Makes a text fit on one INI line; Unescape turns it back. "%" is itself written as a code, so
// "50%" becomes "50%25" and a literal "%41" does not come back as "A". `specials` adds the
// characters that have a meaning where the text will stand.
QString Escape(const QString& text, QStringView specials) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Blanks at either end would be trimmed away when the line is read back.
        const bool edgeBlank = c.isSpace() && (i == 0 || i == text.size() - 1);
        // In the pattern "%%1" the first "%" stays as text and "%1" takes the code: "=" gives
        // "%3D".
        if (c == u'%' || c == u'\0' || c == u'\r' || c == u'\n' || edgeBlank || specials.contains(c))
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// A "%" not followed by two hexadecimal digits is kept as it is, so a line typed by hand such as
// "100%" still reads.
QString Unescape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'%' && i + 2 < text.size()) {
            const int hi = HexDigit(text.at(i + 1));
            const int lo = HexDigit(text.at(i + 2));
            if (hi >= 0 && lo >= 0) {
                out += QChar(char16_t(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

// Key paths are kept without leading, trailing or doubled separators, so that "a\b", "\a\b\" and
// "a\\b" name one key.
QString NormalKey(const QString& key) {
    return key.split(u'\\', Qt::SkipEmptyParts).join(u'\\');
}

// `root` must be a known hive. An empty key names the hive itself. The backslash is left
// unescaped, so callers can find subkeys by comparing the start of section names.
QString SectionOf(HKEY root, const QString& key) {
    const QString normal = NormalKey(key);
    const QString path = normal.isEmpty() ? *HiveName(root) : *HiveName(root) + u'\\' + normal;
    return Escape(path, u"[];");
}

// "@" stands for the unnamed default value. A value really named "@" is written "%40", so the two
// stay apart.
QString EntryNameOf(const QString& valueName) {
    return valueName.isEmpty() ? QStringLiteral("@") : Escape(valueName, u"=[];@");
}

// A file that is missing or cannot be opened gives no lines, so look-ups in it end in the caller's
// default.
IniLines LoadFile(const QString& nativePath) {
    QFile file(nativePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    return IniLines::FromText(decoder(file.readAll()));
}

// QSaveFile writes beside the target and takes its name at commit, so a reader sees the old file
// or the new one, not a part.
bool SaveFile(const QString& nativePath, const IniLines& lines, bool privateFile) {
    QSaveFile file(nativePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcWinsys) << "registry" << nativePath << "cannot be written:" << file.errorString();
        return false;
    }
    // Set before the content goes in, so that the user's values are not readable by others while
    // the file is being written; set again under the final name after the commit.
    if (privateFile)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The result needs no test here: QSaveFile remembers a write error and commit then fails.
    file.write(lines.ToText().toUtf8());
    if (!file.commit()) {
        qCWarning(lcWinsys) << "registry" << nativePath << "not written:" << file.errorString();
        return false;
    }
    if (privateFile)
        QFile::setPermissions(nativePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

QString FileFor(HKEY root) {
    return IsMachineHive(root) ? MachineRegistryPath() : UserRegistryPath();
}

// Read-modify-write of the file that holds the hive, under a lock so that two processes writing at
// once do not lose each other's change.
template <typename Change> void Modify(HKEY root, Change change) {
    if (!HiveName(root))
        return;
    const QString path = FileFor(root);
    const bool user = !IsMachineHive(root);
    // The folder must exist before the lock, whose file lies in it. Only the user's is created.
    if (user)
        QDir().mkpath(QFileInfo(path).absolutePath());
    QLockFile lock(path + QStringLiteral(".lock"));
    // Waits up to two seconds. After that the change is lost with no sign to the caller, who must
    // read the value back if it matters.
    if (!lock.tryLock(2000)) {
        qCWarning(lcWinsys) << "registry" << path << "is locked; change dropped";
        return;
    }
    // Loading must stay inside the lock: lines read earlier could miss another process's change,
    // and saving them would undo it.
    IniLines lines = LoadFile(path);
    if (change(lines))
        SaveFile(path, lines, user);
}

struct RawValue {
    QString type;
    QString data;
};

std::optional<RawValue> FindValueIn(const IniLines& lines, HKEY root, const QString& key,
                                    const QString& name) {
    const int index = lines.FindEntry(lines.FindSection(SectionOf(root, key)), EntryNameOf(name));
    if (index < 0)
        return std::nullopt;
    const QString raw = lines.EntryValue(index);
    // Only the first colon divides type from data: "sz:C:\Temp" gives "sz" and "C:\Temp". Without
    // a colon the whole text is the type and the data is empty.
    const qsizetype colon = raw.indexOf(u':');
    if (colon < 0)
        return RawValue{raw.toLower(), {}};
    return RawValue{raw.left(colon).trimmed().toLower(), raw.mid(colon + 1).trimmed()};
}

std::optional<RawValue> FindValue(HKEY root, const QString& key, const QString& name) {
    if (!HiveName(root))
        return std::nullopt;
    // The fallback works value by value: a machine key may have some values from the machine file
    // and others from the user's.
    if (IsMachineHive(root))
        if (auto machine = FindValueIn(LoadFile(MachineRegistryPath()), root, key, name))
            return machine;
    return FindValueIn(LoadFile(UserRegistryPath()), root, key, name);
}

// `typedData` already carries its type, as in "sz:text". The change returns true even for an equal
// value, so each call rewrites the file.
void WriteRaw(HKEY root, const QString& key, const QString& name, const QString& typedData) {
    if (!HiveName(root))
        return;
    const QString entry = EntryNameOf(name);
    const QString line = entry + u'=' + typedData;
    const QString section = SectionOf(root, key);
    Modify(root, [&](IniLines& lines) {
        lines.SetEntry(section, entry, line);
        return true;
    });
}

// A key also exists when only a key below it has a section: "A\B" implies "A". The separator in
// the prefix keeps "Soft" from matching "Software".
bool KeyExistsIn(const IniLines& lines, const QString& section) {
    const QString prefix = section + u'\\';
    for (const QString& name : lines.SectionNames())
        if (IniLines::SameName(name, section) || name.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    return false;
}

// The machine file comes first, so its names lead the lists built from these files, and its
// spelling is the one AppendUnique keeps.
QList<IniLines> FilesFor(HKEY root) {
    QList<IniLines> files;
    if (IsMachineHive(root))
        files.append(LoadFile(MachineRegistryPath()));
    files.append(LoadFile(UserRegistryPath()));
    return files;
}

void AppendUnique(QStringList& list, const QString& name) {
    for (const QString& existing : list)
        if (IniLines::SameName(existing, name))
            return;
    list.append(name);
}

} // namespace

QString UserRegistryPath() {
    return fs::RootNativePath() + QStringLiteral("/registry.ini");
}

// The path set by the program goes before the environment variable, and that before the fixed
// path. The choice is made at each call, so a new setting applies from the next access.
QString MachineRegistryPath() {
    if (!MachinePathSetting().isEmpty())
        return MachinePathSetting();
    const QString fromEnvironment = qEnvironmentVariable("ZX6_MACHINE_REGISTRY");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStringLiteral("/etc/zx6/registry.ini");
}

// An empty path cancels the setting and brings back the environment variable or the fixed path.
void SetMachineRegistryPath(const QString& nativePath) {
    MachinePathSetting() = nativePath;
}

// The digits are read as unsigned hexadecimal and then taken as signed: "ffffffff" gives -1. A
// number stored as text is not converted; it gives the default.
int32_t ReadRegistryLong(HKEY root, const QString& key, const QString& valueName, int32_t defaultValue) {
    const auto value = FindValue(root, key, valueName);
    if (!value || value->type != QLatin1String("dword"))
        return defaultValue;
    bool ok = false;
    const uint32_t number = value->data.toUInt(&ok, 16);
    return ok ? static_cast<int32_t>(number) : defaultValue;
}

QString ReadRegistryString(HKEY root, const QString& key, const QString& valueName,
                           const QString& defaultValue) {
    const auto value = FindValue(root, key, valueName);
    if (!value || value->type != QLatin1String("sz"))
        return defaultValue;
    // Codes are decoded first, since a NUL is stored as "%00"; the text then ends at the first
    // one, as a C string would.
    const QString text = Unescape(value->data);
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

QVariant ReadRegistryBinary(HKEY root, const QString& key, const QString& valueName,
                            const QVariant& defaultValue) {
    const auto value = FindValue(root, key, valueName);
    if (value && value->type == QLatin1String("hex")) {
        QByteArray bytes;
        bool ok = true;
        for (const QString& part : value->data.split(u',', Qt::SkipEmptyParts)) {
            const uint byte = part.trimmed().toUInt(&ok, 16);
            if (!ok || byte > 0xFF)
                break;
            bytes.append(static_cast<char>(byte));
        }
        if (ok)
            return bytes;
    }
    // A default that is not a byte array is replaced by the integer 0, so callers must test the
    // type of the result. A stored "hex:" without digits gives an empty array, not the default.
    if (defaultValue.typeId() == QMetaType::QByteArray)
        return defaultValue;
    return QVariant(0);
}

void WriteRegistryString(HKEY root, const QString& key, const QString& valueName, const QString& text) {
    // No specials are needed after the first "=": "a=b " is stored as "sz:a=b%20", only its last
    // blank being coded.
    WriteRaw(root, key, valueName, QStringLiteral("sz:") + Escape(text, {}));
}

// The number is written through its unsigned form as eight digits: 10 gives "0000000a", and -1
// gives "ffffffff".
void WriteRegistryLong(HKEY root, const QString& key, const QString& valueName, int32_t number) {
    WriteRaw(root, key, valueName,
             QStringLiteral("dword:%1").arg(static_cast<uint32_t>(number), 8, 16, QLatin1Char('0')));
}

void WriteRegistryBinary(HKEY root, const QString& key, const QString& valueName, const QByteArray& bytes) {
    QStringList parts;
    // The cast to unsigned keeps bytes from 0x80 up at two digits; a negative char would print as
    // a longer number.
    for (char c : bytes)
        parts.append(QStringLiteral("%1").arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0')));
    WriteRaw(root, key, valueName, QStringLiteral("hex:") + parts.join(u','));
}

void CreateRegistryKey(HKEY root, const QString& key) {
    if (!HiveName(root))
        return;
    const QString section = SectionOf(root, key);
    Modify(root, [&](IniLines& lines) {
        // Tested under the lock, and only in the file to be written. A key that exists through its
        // subkeys gets no section of its own.
        if (KeyExistsIn(lines, section))
            return false;
        lines.EnsureSection(section);
        return true;
    });
}

// Deletes the key with all keys below it, in the hive's own file. An empty path, or one made only
// of separators, is refused, since it would name the whole hive.
void DeleteRegistryKey(HKEY root, const QString& key) {
    if (!HiveName(root) || NormalKey(key).isEmpty())
        return;
    const QString section = SectionOf(root, key);
    const QString prefix = section + u'\\';
    Modify(root, [&](IniLines& lines) {
        bool changed = false;
        for (const QString& name : lines.SectionNames())
            if (IniLines::SameName(name, section) || name.startsWith(prefix, Qt::CaseInsensitive))
                changed = lines.RemoveSection(name) || changed;
        return changed;
    });
}

// When RemoveEntry returns false the file is not rewritten.
void DeleteRegistryValue(HKEY root, const QString& key, const QString& valueName) {
    if (!HiveName(root))
        return;
    const QString section = SectionOf(root, key);
    const QString entry = EntryNameOf(valueName);
    Modify(root, [&](IniLines& lines) { return lines.RemoveEntry(section, entry); });
}

bool RegistryKeyExists(HKEY root, const QString& key) {
    if (!HiveName(root))
        return false;
    const QString section = SectionOf(root, key);
    for (const IniLines& lines : FilesFor(root))
        if (KeyExistsIn(lines, section))
            return true;
    return false;
}

QStringList RegistrySubKeys(HKEY root, const QString& key) {
    QStringList names;
    if (!HiveName(root))
        return names;
    // For "Software", a section ending in "Software\ZX6\Credentials\mail" leaves
    // "ZX6\Credentials\mail", of which "ZX6" is kept. Deeper sections repeat that name, hence
    // AppendUnique. Decoding comes after the cut, so a coded backslash does not split a name.
    const QString prefix = SectionOf(root, key) + u'\\';
    for (const IniLines& lines : FilesFor(root))
        for (const QString& section : lines.SectionNames())
            if (section.startsWith(prefix, Qt::CaseInsensitive))
                AppendUnique(names, Unescape(section.mid(prefix.size()).section(u'\\', 0, 0)));
    return names;
}

QStringList RegistryValueNames(HKEY root, const QString& key) {
    QStringList names;
    if (!HiveName(root))
        return names;
    const QString section = SectionOf(root, key);
    for (const IniLines& lines : FilesFor(root))
        for (const QString& entry : lines.EntryNames(lines.FindSection(section)))
            AppendUnique(names, entry == QLatin1String("@") ? QString() : Unescape(entry));
    return names;
}

// Unlike ReadRegistryString, this does not fall back to the user's file, so a value there under
// the same name has no effect. Roots other than the machine hives give the default.
QString ReadMachineRegistryString(HKEY root, const QString& key, const QString& valueName,
                                  const QString& defaultValue) {
    if (!IsMachineHive(root))
        return defaultValue;
    const auto value = FindValueIn(LoadFile(MachineRegistryPath()), root, key, valueName);
    if (!value || value->type != QLatin1String("sz"))
        return defaultValue;
    const QString text = Unescape(value->data);
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

} // namespace winsys
