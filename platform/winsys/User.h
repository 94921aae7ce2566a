#pragma once
#include <QString>

namespace winsys {

// Login name of the effective user (from the user database, not from the environment, which
// anyone can set); empty when the user has no entry.
QString GetNetworkUserName();
// The first non-empty of: the login name, the string value
// HKEY_LOCAL_MACHINE\NETWORK\LOGON\username; may be empty.
QString GetCurrentUserName();

// Name of the group whose members administer the machine-wide options: the machine registry's
// HKEY_LOCAL_MACHINE\SOFTWARE\ZX6 value "AdminGroup", else "sudo". Only the machine file counts.
QString AdministratorGroup();
// True for the superuser and for members of the administrator group.
bool IsAdministrator();
// True when the effective user belongs to the named group (primary or supplementary).
bool IsMemberOfGroup(const QString& groupName);

// The system family: always "NT" here.
QString GetWindowsFamily();

} // namespace winsys
