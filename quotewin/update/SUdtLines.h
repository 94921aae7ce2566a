#pragma once
#include <QDialog>
#include <array>

class QCheckBox;
class QPushButton;

// "Mettre à jour les lignes...": how the selected lines of the build-up sheet are updated from
// their bases (the same seventeen choices as the quotation's update, without a list of bases).
// The answer is in RecognitionFieldsMask and UpdateFieldsMask, which keep the last confirmed
// choices until the program ends, and in DialogText1: "CANCELED" unless confirmed.
class SUdtLines : public QDialog {
    Q_OBJECT
public:
    explicit SUdtLines(QWidget* parent = nullptr);

    // 0 to 4 recognise an article, 5 to 9 copy the identifying fields back.
    std::array<QCheckBox*, 10> SSRecon{};
    std::array<QCheckBox*, 7> SSCheck1{};
    QPushButton* Command1 = nullptr; // "&Mettre à jour"
    QPushButton* Command2 = nullptr; // "&Annuler"

    void SSRecon_Click(int index);
    void SSCheck1_Click(int index);
    void Command1_Click();

private:
    bool loaded_ = false;
};
