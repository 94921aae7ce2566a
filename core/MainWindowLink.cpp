/*
 * Keeps the registered main window's pointer, without owning it, and a counter that each
 * registration raises.
 */
#include "core/MainWindowLink.h"

namespace core {

namespace {
MainWindowLink* mainWindow = nullptr;
quint64 generation = 0;
}

MainWindowLink* MainWindow() { return mainWindow; }

void SetMainWindow(MainWindowLink* link) {
    mainWindow = link;
    ++generation;
}

quint64 MainWindowGeneration() {
    return generation;
}

} // namespace core
