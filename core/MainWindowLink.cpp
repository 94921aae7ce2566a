#include "core/MainWindowLink.h"

namespace core {

namespace {
MainWindowLink* mainWindow = nullptr;
}

MainWindowLink* MainWindow() { return mainWindow; }

void SetMainWindow(MainWindowLink* link) { mainWindow = link; }

} // namespace core
