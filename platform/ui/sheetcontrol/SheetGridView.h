#pragma once
#include <QWidget>

namespace ui {

class SheetControl;

// The cell area of a sheet control: it draws through the control and hands every key, mouse and
// focus event to it, so that the control's own geometry is the only one there is.
class SheetGridView : public QWidget {
public:
    explicit SheetGridView(SheetControl& control);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    SheetControl& control_;
};

} // namespace ui
