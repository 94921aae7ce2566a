#pragma once
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class ReportGen;
namespace ui {
class Timer;
}

// The short progress window of the two roads that once drove the spreadsheet application, one
// step a pass with a gauge showing how far it is; a stop request between two steps leaves
// ":CANCELED" in DialogText2 and the road ends there.
// - Export (":FORXLXPORT" in DialogText1): the export copy receives the report's page setup and
//   zoom and is written as the workbook (ZXXLTEMP.xlsx).
// - Print (":FORXLPRINT"): the page ends of the report are framed, the report is written as the
//   print workbook (XLPtProc.xlsx), the chosen pages are printed through our own rendering and the
//   frames are taken away again.
class ShowViaExcel : public QDialog {
    Q_OBJECT
public:
    // What the print road asks of the print dialog.
    struct PrintRoad {
        // true: a bottom border under the last row of each framed page; false: as before.
        std::function<void(bool frame)> pageEnds;
        // Prints the chosen pages; false when it failed (said already).
        std::function<bool()> print;
    };

    ShowViaExcel(ReportGen& owner, const QString& workbook);
    ShowViaExcel(ReportGen& owner, const QString& workbook, PrintRoad road);

    // The whole work, in the first tick.
    void Timer1_Timer();
    // The stop area and the close box.
    void Label1_Click();

    bool Failed() const { return failed_; }
    QString FailureText() const { return failure_; }

    QLabel* Label2;
    QProgressBar* ProgressBar1;
    QPushButton* Label1;
    ui::Timer* Timer1;
    QString StopState;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool RunSteps(const std::vector<std::function<void()>>& steps);
    void RunExport();
    void RunPrint();

    ReportGen& owner_;
    QString workbook_;
    PrintRoad road_;
    bool printMode_ = false;
    QString failure_;
    bool failed_ = false;
    bool done_ = false;
};
