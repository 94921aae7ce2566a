#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// "Colonnes à données spécifiques": the code and the type list of a specific column of the bill's
// free area. The caller puts the column's two texts in DialogText2 and DialogText3 and clears
// DialogText1; "&Valider" answers "OK" in DialogText1 with the texts as the user left them,
// "&Fermer" answers nothing.
class ScriptInHeader : public QDialog {
    Q_OBJECT

public:
    explicit ScriptInHeader(QWidget* parent = nullptr);

    QLineEdit* Code = nullptr;
    QLineEdit* TypeList = nullptr;
    QPushButton* Validate = nullptr;
    QPushButton* Close = nullptr;

    void Validate_Click();
    void Close_Click();
};
