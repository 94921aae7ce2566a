/*
 * Answers from the environment alone: one non-empty variable of the three is enough.
 */
#include "platform/ui/Display.h"

#include <QtGlobal>

namespace ui {

bool DisplayAvailable() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace ui
