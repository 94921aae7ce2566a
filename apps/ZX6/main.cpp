#include "core/DECLARES.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/basic/Error.h"
#include "platform/ui/Display.h"
#include "platform/winsys/Install.h"
#include "platform/winsys/Regional.h"
#include "quotefile/PassThroughReportGen.h"

#include <QApplication>
#include <cstdio>
#include <memory>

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
    // At most one quotation file, which may hold blanks when it was not quoted.
    CommandLine = QApplication::arguments().mid(1).join(QLatin1Char(' '));

    DECLARES::InitMinuteColumnNames = PassThroughReportGen::InitMinuteColumnNames;
    std::unique_ptr<MDIZX> mainWindow;
    DECLARES::ShowMainWindow = [&mainWindow] {
        mainWindow = std::make_unique<MDIZX>();
        mainWindow->InstallFileCommands();
        mainWindow->MDIForm_Load();
        mainWindow->show();
    };
    DECLARES::Main();
    return QApplication::exec();
}
