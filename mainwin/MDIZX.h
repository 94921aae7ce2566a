#pragma once
#include "core/MainWindowLink.h"
#include "platform/fs/FileLock.h"

#include <QMainWindow>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class QLabel;
class QMdiArea;
class QProgressBar;
namespace ui {
class Timer;
}

// The main window of ZX6: a multiple-document window that holds the quotation and database
// windows, with its status bar, its status timer, the hand-off timer of a second start, the
// copy-buffer database and the quit path. Menus, toolbars and the dispatch of commands come with
// the main-window subsystem.
class MDIZX : public QMainWindow, public core::MainWindowLink {
    Q_OBJECT

public:
    explicit MDIZX(QWidget* parent = nullptr);
    ~MDIZX() override;

    QMdiArea* MdiArea() const { return mdiArea_; }

    // --- core::MainWindowLink
    QWidget* Window() override { return this; }
    QString StatusText(int panel) const override;
    void SetStatusText(int panel, const QString& text) override;
    void SetTimer1Enabled(bool enabled) override;

    // The load, run once before the window shows: hands the command line to a running instance
    // (and ends), sets up the slots, the copy buffer and the scratch files, opens the file of
    // the command line and starts the timers. Ends the program after a message when a scratch
    // file cannot be removed.
    void MDIForm_Load();
    // The file command by index (11 opens FileToOpen, 21 ends the program).
    void MnuFileItem_Click(int index);
    // Closes every open quotation with its save prompt, stopping at the first one the user keeps
    // open; then ends the program, unless ClosingForUpdate.
    void QuitAnyway();

    void Timer1_Timer();
    // The hand-off of a second start: opens the file it names when the window waits for a command.
    void Timer2_Timer();

    QString FileToOpen;
    int ReadOnlyModeActive = 0;
    QString AvailableRevision;
    int16_t GlobalCountCheck = 0;
    // Highest value the status timer moves the progress bar to (set by the running operation).
    int ProgressLimit = 0;

    QProgressBar* ProgressBar1;
    ui::Timer* Timer1;
    ui::Timer* Timer2;
    // The copy-buffer database GLBUFFER.TMP, held for exclusive use while the program runs.
    fs::FileLock BufferDatabase;

    // --- What the later subsystems plug in; the defaults do the least that is safe.
    // Whether another process of the user runs the program.
    static inline std::function<bool()> PrevInstanceCheck;
    // Creates the empty copy-buffer database at the given path (default: an empty database file).
    static inline std::function<void(const QString& path)> CreateBufferDatabase;
    // The file commands other than 21 (the quotation-file subsystem).
    std::function<void(int index)> FileCommand;
    // Closes one quotation with its save prompt; false when the user kept it open.
    std::function<bool(int16_t slot)> CloseQuotation;
    // True when the open command and a file menu are visible and enabled (the toolbar subsystem).
    std::function<bool()> ToolsWaitForCommand;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CleanScratchFiles();
    void OpenBufferDatabase();
    bool AnyQuotationOpen() const;

    QMdiArea* mdiArea_;
    std::array<QLabel*, 3> panels_{};
    int statusTicks_ = 0;
};
