#include "bases/articles/DefSheetTemplate.h"
#include "core/DECLARES.h"
#include "core/Globals.h"
#include "exchange/ExportArticlesXL.h"
#include "exchange/GetXLArticles.h"
#include "exchange/GetXLGroups.h"
#include "exchange/ModifAuto.h"
#include "exchange/pennat/PennatOrder.h"
#include "mainwin/MDIZX.h"
#include "management/ManagementRegister.h"
#include "platform/basic/Error.h"
#include "platform/ui/Application.h"
#include "platform/ui/Display.h"
#include "platform/winsys/DesktopEntry.h"
#include "platform/winsys/Install.h"
#include "platform/winsys/Regional.h"
#include "quotefile/PassThroughReportGen.h"
#include "quotefile/QuotationLeftovers.h"
#include "quotewin/environment/LoadParamWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <memory>

namespace {

// At most one quotation file, which may hold blanks when it was not quoted. A relative native path
// names a file from the folder this start was made in, which the running program a second start
// hands it to does not know: it is made absolute here.
QString CommandLineOf(const QStringList& arguments) {
    const QString line = arguments.join(QLatin1Char(' '));
    const QString path = line.trimmed();
    if (!path.isEmpty() && !QDir::isAbsolutePath(path) && QFileInfo(path).isFile())
        return QFileInfo(path).absoluteFilePath();
    return line;
}

} // namespace

int main(int argc, char** argv) {
    if (!ui::DisplayAvailable()) {
        std::fputs("ZX6: no display available (set DISPLAY, or start it with xvfb-run)\n", stderr);
        return 2;
    }
    ui::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZX6"));
    DECLARES::PrepareApplication(app);
    try {
        winsys::EnsureInstallRoot();
        // The templates made by the program's own code join the default files.
        DefSheetTemplate::LayOut(winsys::DefaultProgramFolder());
        PennatOrder::LayOutForm(winsys::DefaultProgramFolder());
        // The empty management register the defaults dialog can point at, made in code.
        ManagementRegister::LayOutDefault();
        winsys::LoadRegional();
    } catch (const basic::Error& e) {
        std::fprintf(stderr, "ZX6: %s\n", e.what());
        return 1;
    }
    winsys::InstallDesktopEntry(QCoreApplication::applicationFilePath());
    CommandLine = CommandLineOf(QApplication::arguments().mid(1));

    DECLARES::InitMinuteColumnNames = PassThroughReportGen::InitMinuteColumnNames;
    ModifAuto::Install();
    GetXLArticles::Install();
    ExportArticlesXL::Install();
    GetXLGroups::Install();
    LoadParamWindow::Install();
    std::unique_ptr<MDIZX> mainWindow;
    DECLARES::ShowMainWindow = [&mainWindow] {
        mainWindow = std::make_unique<MDIZX>();
        mainWindow->InstallFileCommands();
        mainWindow->MDIForm_Load();
        // What a save or a conversion stopped by a crash left beside the quotations used last.
        ForMainOnly::RemoveLeftoversOfRecentFiles();
        mainWindow->show();
    };
    DECLARES::Main();
    return QApplication::exec();
}
