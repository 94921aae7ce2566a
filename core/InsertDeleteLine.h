#pragma once
#include <QDialog>
#include <cstdint>

namespace ui {
class CommandButton;
class Label;
class TextBox;
} // namespace ui

// The number of lines a build-up command asks for ("Insérer lignes", "Détruire lignes", "Recopier
// vers le bas"): the caller sets it to 0, gives the dialog the command's name as its caption,
// centres it over its window and reads the count back when it is above 0.
inline int32_t InsertDeleteLineCount = 0;

// "Nombre de lignes": a box of digits that starts at "1", all selected. "&Valider" leaves the
// number typed in InsertDeleteLineCount (0 for a blank box), "&Annuler" and the close box 0.
class InsertDeleteLine : public QDialog {
    Q_OBJECT
public:
    explicit InsertDeleteLine(QWidget* parent = nullptr);

    ui::Label* Label1 = nullptr;
    ui::TextBox* TextBox = nullptr;
    ui::CommandButton* Command1 = nullptr;
    ui::CommandButton* Command2 = nullptr;

    void Command1_Click();
    void Command2_Click();
    // Every way out but "&Valider" answers 0.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
};
