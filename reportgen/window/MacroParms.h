#pragma once
#include <QDialog>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ReportGen;

// The definition of the macro slot DialogNumber2: its name, its four files and its export
// options, kept in ZXXLMacr.INI. "&Valider" answers the name in DialogText1; "&Annuler" empties it.
class MacroParms : public QDialog {
    Q_OBJECT
public:
    MacroParms(ReportGen& owner, QWidget* parent = nullptr);

    void LoadMacroParms();
    void SaveMacroParms();
    void WarnHeaderRemoval(QCheckBox* ticked);
    // The file dialog of row `row` (0 export, 1 master, 2 result, 3 profile).
    void ChooseFile(int row);

    QLineEdit* Text1;
    std::array<QLabel*, 4> Label1{};
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command6;
    QCheckBox* Check1;
    QCheckBox* Check2;
    QCheckBox* Check3;
    QCheckBox* Check4;
    QCheckBox* Check5;
    QPushButton* Command4;
    QPushButton* Command5;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    ReportGen& owner_;
    bool loaded_ = false;
};
