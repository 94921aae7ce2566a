#pragma once
#include "platform/winsys/Registry.h"

#include <QString>

// Name of the user running the program, taken at start-up by GetUserName::GetCurrentUserName; may
// be empty. The key of the rights files.
inline QString NetworkUserName;

namespace GetUserName {

// The first non-empty of: the network user name, the system's user name, the registry value
// HKEY_LOCAL_MACHINE\NETWORK\LOGON "username"; "" when none gives one.
QString GetCurrentUserName();
// The user name the network knows this user by, or "".
QString GetNetworkUserName();
// One string value of the registry (at most 255 characters), or "".
QString ReadRegistryValue(winsys::HKEY root, const QString& key, const QString& valueName);
// The text up to its first NUL; the whole text when it has none.
QString TrimAtNull(const QString& text);

} // namespace GetUserName
