#pragma once
#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class ReportGen;
namespace ui {
class Timer;
}

// The short progress window of the export with print settings: it gives the export copy the
// report's page setup and zoom and writes it as the workbook (ZXXLTEMP.xlsx), one step a pass, a
// gauge showing how far it is; a stop request between two steps leaves ":CANCELED" in DialogText2
// and writes nothing.
class ShowViaExcel : public QDialog {
    Q_OBJECT
public:
    ShowViaExcel(ReportGen& owner, const QString& workbook);

    // The whole work, in the first tick.
    void Timer1_Timer();
    // The stop area and the close box.
    void Label1_Click();

    bool Failed() const { return !failure_.isEmpty(); }
    QString FailureText() const { return failure_; }

    QLabel* Label2;
    QProgressBar* ProgressBar1;
    QPushButton* Label1;
    ui::Timer* Timer1;
    QString StopState;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    ReportGen& owner_;
    QString workbook_;
    QString failure_;
    bool done_ = false;
};
