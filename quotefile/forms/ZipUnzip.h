#pragma once
#include "quotefile/Compression.h"

#include <QDialog>
#include <QString>

class QLabel;

namespace ui {
class CommandButton;
class ProgressBar;
class Timer;
} // namespace ui

// The compression window: it shows the compression job (Compression::RunJob) while it runs and
// offers to stop a series of files. The caller fills the request (DialogText5 the .DEV to
// compress, DialogText6 the .DVZ to expand or to write, DialogText7 the mode, DialogText8
// "EXTENDED" for the stop button) and shows it modally; 250 ms later the window runs the job once
// and closes itself. DialogText5 then holds the result: empty when done, "ERROR" (or "Error" for a
// missing archive) when it failed, "CANCELED" when the user asked to stop an in-place compression.
// A request that names no job answers "ERROR".
class ZipUnzip : public QDialog {
    Q_OBJECT

public:
    explicit ZipUnzip(QWidget* parent = nullptr, bool reportArchive = false);
    ~ZipUnzip() override;

    // Shows the window for the request in the dialog strings and returns DialogText5.
    // `expansionTarget`, when given, is where an expansion in "DEZIPINCACHE" mode writes item 0.
    static QString Run(QWidget* owner = nullptr, const QString& expansionTarget = QString());
    // The report generator's window: its one job, DialogText5's file into DEVIS.ZIP beside it,
    // tested, in the mail form; returns DialogText5.
    static QString RunReportArchive(QWidget* owner = nullptr);

    QLabel* OldFormCaption = nullptr;
    QLabel* Label1 = nullptr; // "Compression de :" / "Décompression :" / "Vérification de :"
    QLabel* Label2 = nullptr; // source file name
    QLabel* Label5 = nullptr; // "Vers :"
    QLabel* Label3 = nullptr; // target file name
    QLabel* Label4 = nullptr; // status line
    ui::ProgressBar* MajorStatusCTRL = nullptr;
    ui::CommandButton* Command1 = nullptr;
    ui::Timer* Timer1 = nullptr;

    bool StopRequested() const { return stop_; }

    void Timer1_Timer();
    void Command1_Click();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void Unload();
    void ShowStep(const QString& action, const QString& from, const QString& to);
    void ShowProgress(const QString& status, int percent);

    Compression::JobRequest request_;
    bool stop_ = false;
    bool unloading_ = false;
    bool reportArchive_ = false;
};
