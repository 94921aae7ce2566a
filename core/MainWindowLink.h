#pragma once
#include <QString>
#include <QtGlobal>

class QWidget;

namespace core {

// What the shared routines need of the main window (its status panels and its Timer1), without
// the core depending on the main-window library above it: the main window registers itself here
// when it loads.
class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;
    virtual QWidget* Window() = 0;
    // The date panel (panel 5) shows a text of the caller's, left-aligned, instead of the date;
    // an empty text gives it the date back, centred.
    virtual void SetDatePanelText(const QString& /*text*/) {}
    // Status panels are numbered from 1 as the status bar shows them.
    virtual QString StatusText(int panel) const = 0;
    virtual void SetStatusText(int panel, const QString& text) = 0;
    virtual void SetTimer1Enabled(bool enabled) = 0;
    // Whether Timer1 runs, for the long operations that stop it and give it back as it was; a
    // window without that timer has none running.
    virtual bool Timer1Enabled() const { return false; }
    // The recalculation commands of the current quotation, for the views' own calculation menus;
    // a window without them recalculates nothing.
    virtual void CalculPr() {}
    virtual void CalculPartiel() {}
    virtual void CalculGlobal() {}
    // The highlighter applied to the selection a moment after the button that drew it is released.
    virtual void StartHighlighterTimer() {}
    // The program's help menu, which the windows' own help menus forward their item to.
    virtual void MnuHelpItem_Click(int /*item*/) {}
};

// nullptr while no main window exists (report generator, tests without one).
MainWindowLink* MainWindow();
void SetMainWindow(MainWindowLink* link);
// Changes at every SetMainWindow, even to the same address: what is derived from the main
// window is derived again when it differs.
quint64 MainWindowGeneration();

} // namespace core
