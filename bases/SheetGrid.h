#pragma once
#include <QDialog>

namespace ui {
class CheckBox;
class ComboBox;
class CommandButton;
class Label;
class SheetControl;
class TextBox;
} // namespace ui

// "Paramètres de grille": how much of a sheet shows (its last visible row and column) and whether
// it shows its grid lines. With DialogText7 "FROMGROUPS" it acts on the content sheet of the group
// window numbered DialogNumber10, which it marks changed, and the grid lines are not offered;
// otherwise on the active sheet of the current quotation's environment workbook. It answers
// nothing: "&Valider" writes the settings into the sheet itself.
class SheetGrid : public QDialog {
    Q_OBJECT
public:
    explicit SheetGrid(QWidget* parent = nullptr);

    ui::CheckBox* Check1 = nullptr;
    ui::Label* Label1 = nullptr;
    ui::TextBox* Text1 = nullptr;
    ui::Label* Label2 = nullptr;
    ui::ComboBox* Combo1 = nullptr;
    ui::CommandButton* Command1 = nullptr;
    ui::CommandButton* Command2 = nullptr;

    void Command1_Click();
    void Command2_Click();

private:
    // The sheet control the dialog acts on, nullptr when there is none any more.
    ui::SheetControl* Target() const;
    bool fromGroups_ = false;
    int groupWindow_ = -1;
};
