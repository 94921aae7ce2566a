#pragma once
#include <QWidget>

class QLabel;
class QPushButton;
namespace ui {
class Timer;
}

// The what's-new window shown after the splash until the user dismisses it for this version; it
// closes itself after 10 seconds, and any command of the main window closes it too.
class WhatsNew : public QWidget {
    Q_OBJECT

public:
    explicit WhatsNew(QWidget* parent = nullptr);
    ~WhatsNew() override;

    // Shows the one window, modeless; it deletes itself when it closes.
    static WhatsNew* ShowWindow();
    // The window while it is loaded, else nullptr.
    static WhatsNew* Current();

    void Form_Load();
    void Timer1_Timer();
    // "Lire les nouveautés...": the document of the new features, then the window closes.
    void ReadNews_Click();
    // "Ne plus afficher ce message ultérieurement".
    void DontShowAgain();

    ui::Timer* Timer1;
    QLabel* Title;
    QPushButton* ReadNews;
    QPushButton* DontShow;
};
