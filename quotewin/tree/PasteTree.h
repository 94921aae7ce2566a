#pragma once
#include <QDialog>
#include <array>

class QLabel;
class QPushButton;

// Where a branch is pasted: at the level of the selected task, as its sub-tasks, or nowhere. A
// click stores the button's number (1, 2 or 3) in the answer it was given; closing the dialog
// any other way is the cancel button.
class PasteTree : public QDialog {
    Q_OBJECT

public:
    PasteTree(int& indexForPaste, QWidget* parent = nullptr);

    void Command_Click(int index);

    QLabel* Label1;
    // Command[1] "Même niveau", Command[2] "Niveau Suivant", Command[3] "Annuler"; 0 is unused.
    std::array<QPushButton*, 4> Command{};

protected:
    void reject() override;

private:
    int& indexForPaste_;
};
