#include "mainwin/MDIZX.h"
#include "platform/basic/Error.h"
#include "platform/ui/Display.h"
#include "platform/winsys/Install.h"
#include "platform/winsys/Regional.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    if (!ui::DisplayAvailable()) {
        std::fputs("ZX6: no display available (set DISPLAY, or start it with xvfb-run)\n", stderr);
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZX6"));
    try {
        winsys::EnsureInstallRoot();
        winsys::LoadRegional();
    } catch (const basic::Error& e) {
        std::fprintf(stderr, "ZX6: %s\n", e.what());
        return 1;
    }
    MDIZX mainWindow;
    mainWindow.show();
    return QApplication::exec();
}
