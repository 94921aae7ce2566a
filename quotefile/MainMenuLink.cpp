#include "quotefile/MainMenuLink.h"

#include "core/MainWindowLink.h"

MainMenuLink* MainMenus() {
    return dynamic_cast<MainMenuLink*>(core::MainWindow());
}
