#include "core/Wendrix_System.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Log.h"
#include "core/MainWindowLink.h"
#include "platform/basic/Format.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/MsgBox.h"
#include "platform/winsys/Folders.h"
#include "platform/winsys/System.h"
#include "platform/winsys/User.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <dlfcn.h>

using Localize::KeepLiteral;
using Localize::TranslateText;

namespace Wendrix {

namespace {

std::optional<bool> numLockOverride;
std::function<void(int)> endHandler;

// The numeric-lock indicator of the X server's core keyboard, through the X library loaded at run
// time (the program does not link against it: other platforms simply have no answer).
std::optional<bool> NumLockFromX11() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    static void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return std::nullopt;
    using InternAtom = unsigned long (*)(Display*, const char*, int);
    using GetNamedIndicator = int (*)(Display*, unsigned long, int*, int*, void*, int*);
    static auto internAtom = reinterpret_cast<InternAtom>(dlsym(library, "XInternAtom"));
    static auto getNamedIndicator =
        reinterpret_cast<GetNamedIndicator>(dlsym(library, "XkbGetNamedIndicator"));
    if (!internAtom || !getNamedIndicator)
        return std::nullopt;
    const unsigned long atom = internAtom(display, "Num Lock", 0);
    int state = 0;
    if (!atom || !getNamedIndicator(display, atom, nullptr, &state, nullptr, nullptr))
        return std::nullopt;
    return state != 0;
}

int32_t PixelsToTwips(int pixels) {
    return int32_t(pixels) * winsys::kTwipsPerPixel;
}

} // namespace

bool NumLockIsOn() {
    if (numLockOverride)
        return *numLockOverride;
    // Where the keyboard cannot tell, the keypad types digits, as it does with the lock on.
    return NumLockFromX11().value_or(true);
}

void SetNumLockOverride(std::optional<bool> state) {
    numLockOverride = state;
}

QString GetSystemDirectory() {
    const QString system = winsys::SystemFolder();
    QString temp;
    try {
        temp = winsys::TempFolder();
    } catch (...) {
    }
    TempFolder = temp;
    // A temporary folder that cannot be reached is as unusable as one without its final "\".
    if (temp.isEmpty() || !temp.endsWith(QLatin1Char('\\')) || !fs::FolderExists(temp)) {
        ui::MsgBox(TranslateText(QStringLiteral("Impossible de trouver un répertoire \\TEMP correct !")),
                   ui::vbCritical, temp);
        EndProgramAtOnce(1);
    }
    return system.endsWith(QLatin1Char('\\')) ? system : system + QLatin1Char('\\');
}

QString GetWindowsFamily() {
    WindowsIs3Or4 = false;
    // The version that a program of the NT family reads today: major 10, minor 0.
    const QString versionText = basic::Format(10.0, QStringLiteral("0.00"));
    if (versionText.startsWith(QLatin1Char('3')) || versionText.startsWith(QLatin1Char('4')))
        WindowsIs3Or4 = true;
    GetSystemDirectory();
    // Our system folder is not called SYSTEM32: the platform layer answers for the family.
    if (winsys::GetWindowsFamily() == KeepLiteral(QStringLiteral("NT")))
        return KeepLiteral(QStringLiteral("NT"));
    return versionText;
}

void MeasureCaptionAndToolbars(QWidget* form) {
    QStyle* style = form ? form->style() : QApplication::style();
    CaptionHeight = PixelsToTwips(style ? style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, form) : 0);
    // The toolbar-and-menu control of the main window: the height of its top band (menu bar and
    // top toolbars) and the width of a vertical band.
    int top = 0;
    int vertical = 0;
    core::MainWindowLink* link = core::MainWindow();
    if (auto* main = qobject_cast<QMainWindow*>(link ? link->Window() : nullptr)) {
        if (main->menuWidget() && main->menuWidget()->isVisible())
            top += main->menuWidget()->height();
        int topBand = 0;
        for (QToolBar* bar : main->findChildren<QToolBar*>()) {
            if (!bar->isVisible())
                continue;
            const Qt::ToolBarArea area = main->toolBarArea(bar);
            if (area == Qt::TopToolBarArea)
                topBand = std::max(topBand, bar->geometry().bottom() + 1 -
                                                (main->menuWidget() ? main->menuWidget()->height() : 0));
            else if (area == Qt::LeftToolBarArea || area == Qt::RightToolBarArea)
                vertical = std::max(vertical, bar->width());
        }
        top += std::max(0, topBand);
    }
    ToolbarHeight = PixelsToTwips(top);
    ToolbarWidth = PixelsToTwips(vertical);
}

void EndProgramAtOnce(int exitCode) {
    if (endHandler)
        endHandler(exitCode);
    qCWarning(lcCore) << "the program ends at once, code" << exitCode;
    std::_Exit(exitCode);
}

void SetEndProgramHandler(std::function<void(int exitCode)> handler) {
    endHandler = std::move(handler);
}

} // namespace Wendrix
