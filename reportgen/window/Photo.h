#pragma once
#include <QDialog>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class ReportGen;
namespace ui {
class Timer;
}

// The snapshots of the report kept in the quotation: in store mode (DialogText9 "TORECORD") the
// report on screen is stored under an identifier and a comment; in load mode ("TOLOAD") a stored
// one is shown in the report window, read-only until the current values are applied again. Both
// modes delete.
class Photo : public QDialog {
    Q_OBJECT
public:
    Photo(ReportGen& window, QWidget* parent = nullptr);

    static const QString& NewName();
    bool LoadMode() const { return loadMode_; }

    void Timer1_Timer();
    // The list filled from the table; false when the table cannot be read.
    bool FillList();
    void ShowSelectedLine();
    void Command2_Click();
    void Command1_Click();
    void StoreSnapshot();
    void LoadSnapshot();

    QTreeWidget* ListView1;
    QLabel* Label2;
    QLineEdit* Text2;
    QLabel* Label1;
    QPlainTextEdit* Text1;
    QPushButton* Command2;
    QPushButton* Command1;
    QPushButton* Command3;
    ui::Timer* Timer1;

private:
    void EnableButtons(bool on);
    void FocusChanged(QWidget* now);
    int64_t SelectedRowId() const;
    QString SelectedDateText() const;
    QString SelectedName() const;

    ReportGen& g_;
    bool loadMode_ = false;
    bool filledOnce_ = false;
};
