#include "mainwin/MDIZX.h"

#include <QMdiArea>

MDIZX::MDIZX(QWidget* parent) : QMainWindow(parent), mdiArea_(new QMdiArea(this)) {
    setObjectName(QStringLiteral("MDIZX"));
    setWindowTitle(QStringLiteral("ZX6"));
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea_);
    resize(1024, 720);
}
