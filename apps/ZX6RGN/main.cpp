#include "reportgen/window/ReportGen.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZX6RGN"));
    ReportGen window;
    window.show();
    return QApplication::exec();
}
