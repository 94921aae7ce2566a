/*
 * Encrypts short texts under a key file and stores named logins with their passwords in the
 * registry. ProtectData and UnprotectData both begin at DerivedKeys, which has Key read the file
 * (CreateKey makes it if absent) and derives one key for the stream and one for the tag. Failures
 * there are raised as errors. The Credentials functions turn them into false or nothing, so their
 * callers need no handler for them. No key is cached between calls: each protection or decryption
 * reads the file again.
 */
#include "platform/winsys/Protect.h"

#include "platform/basic/Error.h"
#include "platform/fs/Path.h"
#include "platform/winsys/Log.h"
#include "platform/winsys/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace winsys {

namespace {

constexpr int kKeySize = 32;
constexpr int kNonceSize = 16;
constexpr int kTagSize = 32;

// `size` must be a multiple of 4, since the generator fills whole 32-bit words; the key (32) and
// the nonce (16) both are.
QByteArray RandomBytes(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
                                         reinterpret_cast<quint32*>(bytes.data() + size));
    return bytes;
}

// Qt takes the message before the key, the reverse of this function's order. The result is 32
// bytes, which is why kTagSize is 32.
QByteArray Hmac(const QByteArray& key, const QByteArray& data) {
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

// A single write may take only part of the bytes, so the loop goes on from `done`. An interrupted
// call is tried again; any other error, or a write of nothing, gives false.
bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// A new key is written to a private temporary file and linked to its name, which fails when
// another process got there first: then that process's key is the one everybody uses.
void CreateKey(const QString& path) {
    // A leftover with the same process number would make the O_EXCL open below fail, so it is
    // unlinked first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString temporary = path + QStringLiteral(".%1.tmp").arg(QCoreApplication::applicationPid());
    const QByteArray nativeTemporary = QFile::encodeName(temporary);
    ::unlink(nativeTemporary.constData());
    const int fd =
        ::open(nativeTemporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        basic::Raise(basic::err::PathFileAccessError);
    // The bytes are flushed to disk before the link gives them their final name, so that name does
    // not come to stand for a half-written key.
    const bool written = WriteAll(fd, RandomBytes(kKeySize)) && ::fsync(fd) == 0;
    ::close(fd);
    // Losing the race (EEXIST) is a normal outcome. Another failure is only logged here; Key then
    // finds no file to open and raises.
    if (written && ::link(nativeTemporary.constData(), QFile::encodeName(path).constData()) != 0 &&
        errno != EEXIST)
        qCWarning(lcWinsys) << "protection key not stored:" << path;
    ::unlink(nativeTemporary.constData());
    if (!written)
        basic::Raise(basic::err::DeviceIOError);
}

// The key is read from the file even just after CreateKey, because the one that won the name may
// be another process's.
QByteArray Key() {
    const QString path = ProtectKeyPath();
    if (!QFile::exists(path))
        CreateKey(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        basic::Raise(basic::err::PermissionDenied);
    const QByteArray key = file.readAll();
    // An existing key is never replaced: every value protected with it would be lost.
    if (key.size() != kKeySize)
        basic::Raise(basic::err::PathFileAccessError,
                     QStringLiteral("La clé de protection %1 est endommagée").arg(path));
    // Access by group or others, perhaps left by a copy or a restore, is taken away at the next
    // use.
    if (file.permissions() &
        (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return key;
}

// Block n is the HMAC of the nonce followed by n as 8 bytes, high byte first. For 40 bytes,
// counters 0 and 1 give 64 bytes, cut to 40; a size of 0 gives an empty stream. The byte order is
// part of the stored format: another one would make existing values unreadable.
QByteArray KeyStream(const QByteArray& key, const QByteArray& nonce, qsizetype size) {
    QByteArray stream;
    stream.reserve(size + 32);
    for (quint64 counter = 0; stream.size() < size; ++counter) {
        QByteArray block = nonce;
        for (int shift = 56; shift >= 0; shift -= 8)
            block.append(static_cast<char>((counter >> shift) & 0xFF));
        stream += Hmac(key, block);
    }
    stream.truncate(size);
    return stream;
}

// Applied twice with the same stream it gives the data back, so it serves both directions.
// `stream` must be at least as long as `data`.
QByteArray Xor(QByteArray data, const QByteArray& stream) {
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(data[i] ^ stream[i]);
    return data;
}

// Goes through all the bytes even after a difference, so the time taken does not tell how much of
// a tag matched.
bool SameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

struct Keys {
    QByteArray encryption;
    QByteArray authentication;
};

// The two labels keep the stream key and the tag key distinct. They are part of the format:
// changing either makes stored values unreadable.
Keys DerivedKeys() {
    const QByteArray key = Key();
    return {Hmac(key, "ZX6 protect encryption"), Hmac(key, "ZX6 protect authentication")};
}

const QString kCredentialsKey = QStringLiteral("Software\\ZX6\\Credentials");

[[noreturn]] void RaiseAltered() {
    basic::Raise(basic::err::InvalidProcedureCall,
                 QStringLiteral("Les données protégées sont altérées ou illisibles"));
}

} // namespace

QString ProtectKeyPath() {
    return fs::RootNativePath() + QStringLiteral("/protect.key");
}

bool IsProtectedData(const QString& text) {
    return text.startsWith(kProtectedPrefix);
}

// The encoded bytes are nonce (16), cipher (as long as the UTF-8 text) and tag (32). "abc" gives
// 51 bytes, hence 68 base64 characters after the prefix.
QString ProtectData(const QString& text) {
    const Keys keys = DerivedKeys();
    const QByteArray nonce = RandomBytes(kNonceSize);
    const QByteArray plain = text.toUtf8();
    const QByteArray cipher = Xor(plain, KeyStream(keys.encryption, nonce, plain.size()));
    const QByteArray tag = Hmac(keys.authentication, kProtectedPrefix.toLatin1() + nonce + cipher);
    return kProtectedPrefix + QString::fromLatin1((nonce + cipher + tag).toBase64());
}

QString UnprotectData(const QString& text) {
    if (!IsProtectedData(text))
        return text;
    const auto decoded = QByteArray::fromBase64Encoding(text.mid(kProtectedPrefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // 48 bytes is the shortest valid form, that of an empty text. The test also keeps the length
    // of the cipher below from going negative, and comes before the key is read or created.
    if (!decoded || decoded.decoded.size() < kNonceSize + kTagSize)
        RaiseAltered();
    const QByteArray& bytes = decoded.decoded;
    const QByteArray nonce = bytes.left(kNonceSize);
    const QByteArray cipher = bytes.mid(kNonceSize, bytes.size() - kNonceSize - kTagSize);
    const QByteArray tag = bytes.right(kTagSize);
    const Keys keys = DerivedKeys();
    // The tag is checked before decryption, so altered bytes are not returned as text. The prefix
    // is covered too, as in ProtectData.
    if (!SameBytes(tag, Hmac(keys.authentication, kProtectedPrefix.toLatin1() + nonce + cipher)))
        RaiseAltered();
    return QString::fromUtf8(Xor(cipher, KeyStream(keys.encryption, nonce, cipher.size())));
}

namespace Credentials {

bool Write(const QString& name, const Entry& entry) {
    if (name.trimmed().isEmpty() || name.contains(u'\\'))
        return false;
    QString secret;
    // The password is protected before anything is written, so a key failure leaves the existing
    // entry as it was.
    try {
        secret = ProtectData(entry.password);
    } catch (const basic::Error& e) {
        qCWarning(lcWinsys) << "credential not stored:" << e.what();
        return false;
    }
    const QString key = kCredentialsKey + u'\\' + name;
    WriteRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("UserName"), entry.userName);
    WriteRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("Password"), secret);
    // The registry writers report no failure, so the password is read back: a write dropped
    // because of a lock or a full disk shows here as false.
    return ReadRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("Password")) == secret;
}

std::optional<Entry> Read(const QString& name) {
    if (name.trimmed().isEmpty() || name.contains(u'\\'))
        return std::nullopt;
    const QString key = kCredentialsKey + u'\\' + name;
    if (!RegistryKeyExists(HKEY_CURRENT_USER, key))
        return std::nullopt;
    Entry entry;
    entry.userName = ReadRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("UserName"));
    // A password stored without the prefix comes back as it is; one that fails its check makes the
    // whole entry count as missing.
    try {
        entry.password =
            UnprotectData(ReadRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("Password")));
    } catch (const basic::Error& e) {
        qCWarning(lcWinsys) << "credential" << name << "unreadable:" << e.what();
        return std::nullopt;
    }
    return entry;
}

void Remove(const QString& name) {
    // Without this test an empty name would leave only a trailing separator, which the registry
    // code drops, and the deletion would take the whole Credentials key with all its entries.
    if (name.trimmed().isEmpty() || name.contains(u'\\'))
        return;
    DeleteRegistryKey(HKEY_CURRENT_USER, kCredentialsKey + u'\\' + name);
}

} // namespace Credentials

} // namespace winsys
