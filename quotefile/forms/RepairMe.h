#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// The choices of a quotation repair: which damaged stored sheets to destroy, and whether to try
// exporting the environment first. Confirming fills the repair options and clears DialogText9;
// any other close leaves it "CANCEL".
class RepairMe : public QDialog {
    Q_OBJECT

public:
    explicit RepairMe(QWidget* parent = nullptr);

    void Form_Load();
    void Check2_Click();
    void Command1_Click();
    void Command2_Click();

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QCheckBox* Check1;
    QCheckBox* Check2;
    QCheckBox* Check3;
    QPushButton* Command1;
    QPushButton* Command2;
};
