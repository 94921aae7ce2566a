#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace winsys {

// Everything the program hands to the outside world (programs started, documents, links and
// mail opened) passes through here first; tests install an interceptor that records the request
// and starts nothing.
struct LaunchRequest {
    QString kind;         // "Shell", "OpenUrl", "Mail", "Query"
    QString program;      // native program, or the URL / document / mail target
    QStringList arguments;
    // For a "Query" (a program run for what it prints, such as the desktop's settings): where an
    // interceptor that takes the request writes what the program would have printed.
    QString* output = nullptr;
};

// Returns true when the interceptor took the request (nothing is then started).
using LaunchInterceptor = std::function<bool(const LaunchRequest&)>;
void SetLaunchInterceptor(LaunchInterceptor interceptor);
// Passes the request to the interceptor; true when it took it.
bool InterceptLaunch(const LaunchRequest& request);

} // namespace winsys
