#pragma once
#include <QApplication>
#include <functional>

namespace ui {

// The application object of both programs and of the test mains: the last guard of the event
// loop. Every handler catches the failures its own work may meet; an error that still leaves a
// handler (a project error, a standard exception, anything else thrown) would otherwise end the
// program with every open quotation. Here it is logged, the user is told ("Une erreur inattendue
// s'est produite : " and the error's text), the windows are given back to him through the
// program's recovery, and the loop goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // What the program does after an unexpected error to give the windows back (unlocking them,
    // clearing its busy flags); nothing by default.
    static void SetRecovery(std::function<void()> recovery);
    // The text of the message an unexpected error gives.
    static QString UnexpectedErrorText(const QString& error);
    // Unexpected errors told since the start.
    static int UnexpectedErrors();
};

} // namespace ui
