#pragma once
#include <QMainWindow>

class QMdiArea;

// The main window of ZX6: a multiple-document window that holds the quotation and database
// windows. Its menus, toolbars, status bar and timers come with the main-window subsystem.
class MDIZX : public QMainWindow {
    Q_OBJECT
public:
    explicit MDIZX(QWidget* parent = nullptr);

    QMdiArea* MdiArea() const { return mdiArea_; }

private:
    QMdiArea* mdiArea_;
};
