/*
 * Opens addresses through the desktop and decides who counts as an administrator.
 */
#include "core/URLCalls.h"

#include "core/Localize.h"
#include "core/Log.h"
#include "core/Wendrix_System.h"
#include "platform/winsys/Shell.h"
#include "platform/winsys/User.h"

namespace URLCalls {

void OpenUrl(const QString& address) {
    if (!winsys::OpenUrl(address))
        qCWarning(lcCore) << "nothing could open" << address;
}

bool UserIsAdmin() {
    // The "NT" family goes on to the administrator test even when WindowsIs3Or4 is true.
    if (WindowsIs3Or4 && winsys::GetWindowsFamily() != Localize::KeepLiteral(QStringLiteral("NT")))
        return true;
    return winsys::IsAdministrator();
}

} // namespace URLCalls
