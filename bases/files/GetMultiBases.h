#pragma once
#include <QDialog>

class QPushButton;

namespace ui {
class ListBox;
}

// Several real article bases of the data folder in use: DialogText1 answers each selected name
// followed by " ; ", in list order, or "" when cancelled or when nothing is selected.
class GetMultiBases : public QDialog {
    Q_OBJECT

public:
    explicit GetMultiBases(QWidget* parent = nullptr);

    ui::ListBox* List1 = nullptr;
    QPushButton* Command1 = nullptr; // "&Ok"
    QPushButton* Command2 = nullptr; // "&Annuler"

    void Command1_Click();
};
