#pragma once
#include <QWidget>

class QLabel;
namespace ui {
class Timer;
}

// The splash window of the start-up: no title bar, above the other windows, centred on the
// screen; it closes itself after 2 seconds and then shows the what's-new window while the
// version has not been dismissed there.
class Presentation : public QWidget {
    Q_OBJECT

public:
    explicit Presentation(QWidget* parent = nullptr);

    // Shows the one splash window, modeless; it deletes itself when it closes.
    static Presentation* ShowSplash();
    // The splash window while it is shown, else nullptr.
    static Presentation* Current();

    void Form_Load();
    void Timer1_Timer();

    ui::Timer* Timer1;
    QLabel* Label1;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* LT;
};
