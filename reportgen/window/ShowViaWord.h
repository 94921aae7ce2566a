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

// The progress window of the export to the word processor, one step a pass with a gauge: the copy
// of the master document opened, the area of the export copy named in DialogText8 read, written
// into it as a table or (DialogNumber8 = -1) as tab-separated text, and the document saved. A stop
// request between two steps leaves ":CANCELED" in DialogText2 and nothing is saved; a failed step
// is told and leaves Failed() set, the document as it was.
class ShowViaWord : public QDialog {
    Q_OBJECT
public:
    // `document` and `master` are Windows paths; the master is named in the message of a copy
    // that is no document.
    ShowViaWord(ReportGen& owner, const QString& document, const QString& master);

    // The whole work, in the first tick.
    void Timer1_Timer();
    // The stop area and the close box.
    void Label1_Click();

    bool Failed() const { return failed_; }

    // The message of a master document that could not be copied, or whose copy is no document.
    static QString MasterCopyFailedMessage(const QString& master, const QString& document);
    // "B5:H40" as a range; false when the text is no such range.
    static bool ParseArea(const QString& text, int& row1, int& col1, int& row2, int& col2);

    QLabel* Label2;
    QProgressBar* ProgressBar1;
    QPushButton* Label1;
    ui::Timer* Timer1;
    QString StopState;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void Run();

    ReportGen& owner_;
    QString document_;
    QString master_;
    bool failed_ = false;
    bool done_ = false;
};
