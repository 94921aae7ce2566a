#pragma once
#include <QDialog>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

// The go-to-page dialog of both programs: one field of up to three digits. "&Ok" with a number
// above 0 stores it in DialogNumber8 and closes; 0 or an empty field beeps and keeps the dialog
// open; "&Annuler" closes without touching DialogNumber8.
class Getpage : public QDialog {
    Q_OBJECT
public:
    explicit Getpage(QWidget* parent = nullptr);

    void Command1_Click();
    void Command2_Click();
    // A key a page field drops (anything typed but a digit), with its beep.
    static bool RefusesKey(const QKeyEvent& key);

    QLabel* Label1;
    QLineEdit* Text1;
    QPushButton* Command1;
    QPushButton* Command2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
