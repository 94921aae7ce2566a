#pragma once
#include <QDialog>
#include <optional>

namespace ui {
class CommandButton;
class Label;
class TextBox;
} // namespace ui

// The limits of the iterative calculation of the environment workbook: the maximum number of
// iterations and the maximum change. "&Ok" hands both numbers to the caller through the dialog
// answer (DialogNumber2, DialogNumber3, and "OK" in DialogText1); "&Annuler" hands nothing.
class Iterate : public QDialog {
    Q_OBJECT

public:
    // The current limits; a limit that cannot be read leaves its box empty.
    Iterate(std::optional<int> maxIterations, std::optional<double> maxChange, QWidget* parent = nullptr);

    ui::TextBox* Text1 = nullptr;
    ui::TextBox* Text2 = nullptr;
    ui::Label* Label1 = nullptr;
    ui::Label* Label2 = nullptr;
    ui::CommandButton* Command1 = nullptr;
    ui::CommandButton* Command2 = nullptr;

    void Command1_Click();
    void Command2_Click();
    // The maximum change takes digits and one decimal separator, "." or "," typed as the
    // regional one.
    void Text2_KeyPress(int& keyAscii);
};
