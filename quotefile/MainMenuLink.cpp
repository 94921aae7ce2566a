#include "quotefile/MainMenuLink.h"

#include "core/MainWindowLink.h"

// Asked at most clicks of the build-up's tools (the undo tool is relabelled): the cast across the
// main window's links is made once per main window set.
MainMenuLink* MainMenus() {
    static quint64 castFor = ~quint64(0);
    static MainMenuLink* menus = nullptr;
    if (castFor != core::MainWindowGeneration()) {
        menus = dynamic_cast<MainMenuLink*>(core::MainWindow());
        castFor = core::MainWindowGeneration();
    }
    return menus;
}
