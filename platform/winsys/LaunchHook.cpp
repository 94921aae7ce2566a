/*
 * Keeps one interceptor for the whole process, empty until set, and offers it each launch request;
 * without one, requests are declined.
 */
#include "platform/winsys/LaunchHook.h"

namespace winsys {

namespace {
LaunchInterceptor& Interceptor() {
    static LaunchInterceptor interceptor;
    return interceptor;
}
} // namespace

void SetLaunchInterceptor(LaunchInterceptor interceptor) { Interceptor() = std::move(interceptor); }

bool InterceptLaunch(const LaunchRequest& request) {
    return Interceptor() ? Interceptor()(request) : false;
}

} // namespace winsys
