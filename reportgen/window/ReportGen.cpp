#include "reportgen/window/ReportGen.h"

ReportGen::ReportGen(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("ReportGen"));
    setWindowTitle(QStringLiteral("ZX6RGN"));
    resize(900, 650);
}
