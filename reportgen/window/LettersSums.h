#pragma once
#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ReportGen;

// "Sommes en lettres": where the report spells amounts in words, which column feeds them, the
// language and the currency words with their gender, and whether the unit comes first. It reads
// and writes the window's variables and the template's parameter cells 80 to 86, (1,14) and
// (1,15). "&Ok" stores them and empties DialogText7; "&Annuler" stores nothing, DialogText7 stays
// as the caller set it.
class LettersSums : public QDialog {
    Q_OBJECT
public:
    explicit LettersSums(ReportGen& window, QWidget* parent = nullptr);

    void Form_Load();
    void Combo6_Click();
    void Command1_Click();
    void Command2_Click();

    // The column the letters name (one letter, or two whose second is a letter, of a column from
    // 1 to 255), 0 for anything else.
    static int ColumnOfLetters(const QString& letters);

    QComboBox* Combo6;
    QLineEdit* Text1;
    QCheckBox* Check1;
    QComboBox* Combo3;
    QLineEdit* MonnaieSingulier;
    QLineEdit* MonnaiePluriel;
    QLineEdit* CentSingulier;
    QLineEdit* CentPluriel;
    QLabel* Label15;
    QLabel* Label16;
    QLabel* Label19;
    QLabel* Label18;
    // The gender buttons come before their frames, which make them.
    std::array<QRadioButton*, 2> UnitOption{};
    std::array<QRadioButton*, 2> CentOption{};
    QGroupBox* SSFrame22;
    QGroupBox* SSFrame21;
    QPushButton* Command1;
    QPushButton* Command2;

    bool LettersEventsArmed = false;
    bool KnownCurrency = false;

protected:
    void reject() override;

private:
    // The four currency labels and boxes.
    void EnableCurrencyWords(bool on);

    ReportGen& w_;
};
