#include "mainwin/MDIZX.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZX6"));
    MDIZX mainWindow;
    mainWindow.show();
    return QApplication::exec();
}
