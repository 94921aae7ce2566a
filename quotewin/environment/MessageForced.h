#pragma once
#include <QWidget>

namespace ui {
class Label;
class Timer;
} // namespace ui

// The notice "Remarque " that forced prices were found during a global recalculation: shown
// without waiting, over every window, it closes itself after a second and a half. DialogNumber2
// chooses its text: 0 forced prices in the build-up sheets, any other value in the bill.
class MessageForced : public QWidget {
    Q_OBJECT

public:
    explicit MessageForced(QWidget* parent = nullptr);
    ~MessageForced() override;
    // Shows a new notice; a failure to show it changes nothing else.
    static void Notify();
    static MessageForced* Shown();

    ui::Label* Label1 = nullptr;
    ui::Label* Label2 = nullptr;
    ui::Label* Label3 = nullptr;
    ui::Timer* Timer1 = nullptr;

signals:
    void Loaded();
};
