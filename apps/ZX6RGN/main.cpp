#include "core/DECLARES.h"
#include "platform/basic/Error.h"
#include "platform/ui/Application.h"
#include "platform/ui/Display.h"
#include "platform/winsys/Install.h"
#include "platform/winsys/Regional.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ReportOutputs.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    if (!ui::DisplayAvailable()) {
        std::fputs("ZX6RGN: no display available (set DISPLAY, or start it with xvfb-run)\n", stderr);
        return 2;
    }
    ui::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZX6RGN"));
    DECLARES::PrepareApplication(app);
    try {
        winsys::EnsureInstallRoot();
        // The master document of the exports to the word processor, made in code.
        ReportOutputs::LayOutMasterDocument(winsys::DefaultProgramFolder());
        winsys::LoadRegional();
    } catch (const basic::Error& e) {
        std::fprintf(stderr, "ZX6RGN: %s\n", e.what());
        return 1;
    }
    // The main program passes the folder of the hand-over as the first argument.
    if (!PassThroughReportGen::Main(QApplication::arguments().mid(1)))
        return 1;
    return QApplication::exec();
}
