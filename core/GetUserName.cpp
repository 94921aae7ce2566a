#include "core/GetUserName.h"

#include "core/Localize.h"
#include "platform/winsys/User.h"

#include <pwd.h>
#include <unistd.h>

using Localize::KeepLiteral;

namespace GetUserName {

namespace {

// The name of the account that started the program (the session's user), which differs from the
// network's name only for a program run under another identity.
QString SystemUserName() {
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

// The system's answers come through buffers of 255 characters.
QString FromBuffer(const QString& answer) {
    return TrimAtNull(answer.left(255));
}

} // namespace

QString GetCurrentUserName() {
    QString name;
    try {
        name = FromBuffer(GetNetworkUserName());
    } catch (...) {
    }
    if (name.isEmpty()) {
        try {
            name = FromBuffer(SystemUserName());
        } catch (...) {
        }
    }
    if (name.isEmpty())
        name = ReadRegistryValue(winsys::HKEY_LOCAL_MACHINE, KeepLiteral(QStringLiteral("NETWORK\\LOGON")),
                                 KeepLiteral(QStringLiteral("username")));
    return name;
}

QString GetNetworkUserName() {
    return winsys::GetNetworkUserName();
}

QString ReadRegistryValue(winsys::HKEY root, const QString& key, const QString& valueName) {
    const QString value = winsys::ReadRegistryString(root, key, valueName);
    // The value is read into 256 bytes: a longer one does not fit and reads as nothing.
    return value.size() > 255 ? QString() : value;
}

QString TrimAtNull(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

} // namespace GetUserName
