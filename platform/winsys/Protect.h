#pragma once
#include <QString>
#include <optional>

// Protection of secrets (site, proxy and mail passwords) for the user who stores them: a random
// key of 32 bytes in the installation root, readable only by its owner, and an authenticated
// encryption built from HMAC-SHA-256 (a counter-mode key stream and a tag over nonce and text).
// A protected value is a text that begins with kProtectedPrefix, so an older value stored in
// clear is recognised and read as it is.
namespace winsys {

inline const QString kProtectedPrefix = QStringLiteral("ZXP1:");

// Native path of the user's key file (created on first use, mode 0600).
QString ProtectKeyPath();

bool IsProtectedData(const QString& text);
// A new random nonce each call, so equal texts give different results.
QString ProtectData(const QString& text);
// The clear text of a protected value; a text without the prefix is returned unchanged. Raises 5
// when a protected value was altered or was protected with another key.
QString UnprotectData(const QString& text);

// Named secrets of the user (a login and its password), kept in the user's registry under
// HKEY_CURRENT_USER\Software\ZX6\Credentials\<name>, the password protected.
namespace Credentials {
struct Entry {
    QString userName;
    QString password;
};
// False for a name that is empty or holds "\" (it would name another key).
bool Write(const QString& name, const Entry& entry);
// Nothing when there is no such entry or its password cannot be read back.
std::optional<Entry> Read(const QString& name);
void Remove(const QString& name);
} // namespace Credentials

} // namespace winsys
