#pragma once
#include <QDialog>
#include <functional>

class QLabel;
class QTimer;
namespace ui {
class CommandButton;
class Panel3D;
} // namespace ui

// The small progress window in which the build-up recalculation of the open quotation runs: the
// caller puts its request in DialogText6 ("CALCALLTASKS") and DialogText5 (the kind of run, such as
// "DISP-PV"), shows the window modally, and empties both afterwards. The window starts the run a
// moment after it shows and closes when the run returns.
class Recalcul : public QDialog {
    Q_OBJECT

public:
    explicit Recalcul(QWidget* parent = nullptr);

    // The build-up recalculation engine, set by the library that holds it; silent false shows the
    // progress in this window's labels. Without an engine the run returns at once.
    static inline std::function<void(bool silent)> RecalcMinutes;
    // Set by "&Arrêter"; the engine clears it when it starts and stops at its next check.
    static inline bool CancelRequested = false;

    ui::Panel3D* RecalculPanel = nullptr;
    QLabel* LabelCalc1 = nullptr;
    QLabel* LabelCalc2 = nullptr;
    // The task and the line being processed.
    QLabel* LabelCalc3 = nullptr;
    QLabel* Evolut = nullptr;
    ui::CommandButton* CommandCalc1 = nullptr;
    QTimer* Timer1 = nullptr;

    void Timer1_Timer();
    void CommandCalc1_Click();
};
