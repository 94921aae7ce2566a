#pragma once
#include <QDialog>
#include <array>

class QCheckBox;
class QListWidget;
class QPushButton;
class QRadioButton;

// "Colonnes à données spécifiques": the code and type list of a specific-data column of the
// bill's free area. The caller puts the column's code in DialogText2 and its type list in
// DialogText3 and clears DialogText1; "&Valider" with at least one type chosen answers "OK" in
// DialogText1 with the new code and list, anything else answers nothing. The main program hides
// the check box of the division by the group quantity, which then always applies ("-" codes).
class ScriptInHeader : public QDialog {
    Q_OBJECT

public:
    explicit ScriptInHeader(QWidget* parent = nullptr, bool showCheckBox = false);

    std::array<QRadioButton*, 11> Option1{};
    QListWidget* List1 = nullptr; // the types of the option
    QListWidget* List2 = nullptr; // the types chosen
    QPushButton* MoveRight = nullptr; // ">>"
    QPushButton* MoveLeft = nullptr;  // "<<"
    QPushButton* Validate = nullptr;
    QPushButton* Close = nullptr;
    QCheckBox* Check1 = nullptr;

    void Option1_Click(int index);
    void MoveRight_Click();
    void MoveLeft_Click();
    void Validate_Click();
    void Close_Click();

    // The labels of an option's 100 types, 00 first, with the current quotation's names.
    static QStringList Labels(int option);

private:
    void Form_Load();
    bool Restore();
    int option_ = 0;
};
