#include "quotefile/QuotationPassword.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>
#include <optional>

namespace ForMainOnly {

namespace {

// Enough work per guess to make a stolen file's passwords slow to search, little enough that a
// save or a prompt does not wait noticeably.
constexpr int kIterations = 60000;
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;
constexpr int kBlock = 64;

// PBKDF2 with HMAC-SHA-256, one output block (32 bytes is all that is kept).
QByteArray Pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations) {
    QByteArray key = password;
    if (key.size() > kBlock)
        key = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
    key = key.leftJustified(kBlock, '\0');
    QByteArray inner(kBlock, '\0'), outer(kBlock, '\0');
    for (int i = 0; i < kBlock; ++i) {
        inner[i] = char(key[i] ^ 0x36);
        outer[i] = char(key[i] ^ 0x5c);
    }
    QCryptographicHash in(QCryptographicHash::Sha256), out(QCryptographicHash::Sha256);
    auto hmac = [&](const QByteArray& message) {
        in.reset();
        in.addData(inner);
        in.addData(message);
        out.reset();
        out.addData(outer);
        out.addData(in.result());
        return out.result();
    };
    QByteArray u = hmac(salt + QByteArray::fromHex("00000001"));
    QByteArray t = u;
    for (int n = 1; n < iterations; ++n) {
        u = hmac(u);
        for (int i = 0; i < t.size(); ++i)
            t[i] = char(t[i] ^ u[i]);
    }
    return t;
}

QByteArray Normalised(const QString& password) {
    return password.trimmed().toUpper().toUtf8();
}

bool SameBytes(const QByteArray& a, const QByteArray& b) {
    // Every byte is compared, so the time taken tells nothing of where a guess went wrong.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

struct Protected {
    int iterations = 0;
    QByteArray salt;
    QByteArray digest;
};

std::optional<Protected> Parse(const QString& stored) {
    if (!IsProtectedQuotationPassword(stored))
        return std::nullopt;
    const QStringList parts = stored.trimmed().mid(kQuotationPasswordMarker.size()).split(QLatin1Char('$'));
    if (parts.size() != 3)
        return std::nullopt;
    bool ok = false;
    Protected p;
    p.iterations = parts[0].toInt(&ok);
    if (!ok || p.iterations < 1 || p.iterations > 10000000)
        return std::nullopt;
    p.salt = QByteArray::fromHex(parts[1].toLatin1());
    p.digest = QByteArray::fromHex(parts[2].toLatin1());
    if (p.salt.isEmpty() || p.digest.size() != kDigestBytes)
        return std::nullopt;
    return p;
}

} // namespace

bool IsProtectedQuotationPassword(const QString& stored) {
    const QString t = stored.trimmed();
    return t.size() > QuotationPasswordLength && t.startsWith(kQuotationPasswordMarker, Qt::CaseInsensitive);
}

QString ProtectQuotationPassword(const QString& password) {
    const QString t = password.trimmed();
    if (t.isEmpty() || IsProtectedQuotationPassword(t))
        return t;
    QByteArray salt(kSaltBytes, '\0');
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(salt.data()),
                                         reinterpret_cast<quint32*>(salt.data() + salt.size()));
    const QByteArray digest = Pbkdf2(Normalised(t), salt, kIterations);
    // Upper-case hex: the stored text reads back the same whatever case a reader applies.
    return kQuotationPasswordMarker + QString::number(kIterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toHex().toUpper()) + QLatin1Char('$') +
           QString::fromLatin1(digest.toHex().toUpper());
}

bool QuotationPasswordMatches(const QString& stored, const QString& typed) {
    const QString s = stored.trimmed();
    if (s.isEmpty())
        return typed.trimmed().isEmpty();
    if (IsProtectedQuotationPassword(s)) {
        const auto p = Parse(s);
        // A damaged protected value can match nothing: opening it must not become free.
        if (!p)
            return false;
        return SameBytes(Pbkdf2(Normalised(typed), p->salt, p->iterations), p->digest);
    }
    return SameBytes(Normalised(s), Normalised(typed));
}

} // namespace ForMainOnly
