/*
 * Identifies the user by the effective user id and decides whether that user is an administrator.
 * The names come from the system's user database, with the registry as a fallback for the login
 * name and as the source of the administrator group's name. IsAdministrator joins the parts: root
 * passes at once, others through IsMemberOfGroup.
 */
#include "platform/winsys/User.h"

#include "platform/winsys/Registry.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace winsys {

QString GetNetworkUserName() {
    const passwd* entry = getpwuid(geteuid());
    return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

QString GetCurrentUserName() {
    const QString login = GetNetworkUserName();
    if (!login.isEmpty())
        return login;
    return ReadRegistryString(HKEY_LOCAL_MACHINE, QStringLiteral("NETWORK\\LOGON"),
                              QStringLiteral("username"));
}

QString AdministratorGroup() {
    const QString group = ReadMachineRegistryString(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\ZX6"),
                                                    QStringLiteral("AdminGroup"))
                              .trimmed();
    // A value made only of blanks counts as unset.
    return group.isEmpty() ? QStringLiteral("sudo") : group;
}

bool IsMemberOfGroup(const QString& groupName) {
    const QByteArray name = groupName.toLocal8Bit();
    const group* entry = name.isEmpty() ? nullptr : getgrnam(name.constData());
    if (!entry)
        return false;
    // Copied out at once, since `entry` points to storage that the C library reuses.
    const gid_t wanted = entry->gr_gid;
    if (getegid() == wanted)
        return true;
    // The groups of the running process first; then the user database, for a membership granted
    // since the session began.
    const int count = getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> groups(static_cast<size_t>(count));
        const int got = getgroups(count, groups.data());
        for (int i = 0; i < got; ++i)
            if (groups[static_cast<size_t>(i)] == wanted)
                return true;
    }
    const passwd* user = getpwuid(geteuid());
    if (!user || !user->pw_name)
        return false;
    int n = 64;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    // When 64 entries are too few, the call returns -1 and sets `n` to the number needed, so one
    // retry with that size follows. On success `n` is the number filled in, which bounds the loop
    // below.
    if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &n) < 0) {
        groups.resize(static_cast<size_t>(n));
        if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &n) < 0)
            return false;
    }
    for (int i = 0; i < n; ++i)
        if (groups[static_cast<size_t>(i)] == wanted)
            return true;
    return false;
}

bool IsAdministrator() {
    return geteuid() == 0 || IsMemberOfGroup(AdministratorGroup());
}

QString GetWindowsFamily() {
    return QStringLiteral("NT");
}

} // namespace winsys
