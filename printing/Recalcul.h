#pragma once
#include <QDialog>

namespace ui {
class CommandButton;
class Label;
class Panel3D;
class Timer;
} // namespace ui

// What the progress window needs of the quotation window whose quotation it runs over: the
// build-up recalculation engine and its stop request. The quotation window implements it, so that
// the printing code never depends on the window's library above it.
class RecalculLink {
public:
    virtual ~RecalculLink() = default;
    // Runs the engine over the request of the dialog strings, writing the two progress labels of
    // the window that is shown.
    virtual void RunRecalcEngine() = 0;
    // Asks the running engine to stop after the line it is on.
    virtual void RequestRecalcStop() = 0;
};

// The progress window of a recalculation: the caller sets the request in the dialog strings
// (DialogText6 "CALCALLTASKS" for every task, DialogText5 "RECALCUL", "DISP-PV" or "UPDATE") and
// shows it modally; 100 ms later it runs the engine of the current quotation window once and closes
// itself, stopped or not. Until it closes it takes no input but a press of its stop button.
class Recalcul : public QDialog {
    Q_OBJECT

public:
    explicit Recalcul(QWidget* parent = nullptr);
    ~Recalcul() override;

    // The window being shown, whose labels the engine writes; nullptr when none is.
    static Recalcul* Shown();
    // Shows the window modally over the main window and returns once it has closed.
    static void Run();
    // Places a progress window of that size a sixth of the screen above and left of its centre,
    // where the run's windows stand.
    static void PlaceOnScreen(QWidget& window, int widthTwips, int heightTwips);

    ui::Panel3D* RecalculPanel = nullptr;
    ui::Label* LabelCalc2 = nullptr; // "Traitement en cours poste :"
    ui::Label* LabelCalc3 = nullptr; // the task being processed
    ui::Label* LabelCalc1 = nullptr; // "Traitement en cours ligne :"
    ui::Label* Evolut = nullptr;     // the line being processed
    ui::CommandButton* CommandCalc1 = nullptr;
    ui::Timer* Timer1 = nullptr;

    void Timer1_Timer();
    void CommandCalc1_Click();
    // The engine is running inside the window.
    bool Running() const { return running_; }
    // The stop button was pressed, before the run or during it.
    bool StopRequested() const { return stopRequested_; }
    // What the engine shows: the task it is on, and its progress through the task's lines.
    void ShowTask(const QString& text);
    void ShowLines(const QString& text);

signals:
    // One of the two progress labels changed.
    void ProgressShown();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    bool running_ = false;
    bool unloading_ = false;
    bool stopRequested_ = false;
};
