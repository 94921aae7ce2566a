#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The size dialog of the calculation sheet: the row and column counts, for the shown sheet or for
// every article the calling article window lists. It answers in DialogText3 ("VALID" or
// "CANCELED"), DialogText4 and DialogText5 (the counts typed); the calculation sheet window
// applies the limits. DialogNumber10 names the calling article window.
class SheetSize : public QDialog {
    Q_OBJECT
public:
    explicit SheetSize(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    // The counts written into every article the calling window lists, in one transaction: false,
    // after the message, when the base could not be written (nothing is then changed).
    bool AssignToListedArticles(int rows, int cols);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    bool BothEmpty();
    int callerId_ = -1;
};
