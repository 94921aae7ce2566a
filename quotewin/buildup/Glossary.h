#pragma once
#include <QDialog>
#include <QString>
#include <array>

namespace ui {
class CommandButton;
class SheetControl;
class Timer;
} // namespace ui

// What the glossary window is opened for, read as it loads: "READ" to insert an entry's lines,
// "WRITE" to store lines into one.
inline QString GlossaryMode;
// The entry chosen when it closed, two digits ("07", "100"); "00" when it was left without a
// choice. The build-up's command empties it before it opens the window.
inline QString GlossaryEntryNumber;

// "Glossaire": the hundred entries of the glossary by their titles, one row each, 200 ms after the
// window loads. "Insert" or "write" (Command(0), Enter, a double click) chooses the entry under
// the cursor; "&Effacer du glossaire" (Command(1)) empties it at once and the window stays;
// "&Annuler" (Command(2)), Escape and the close box leave without a choice.
class Glossary : public QDialog {
    Q_OBJECT
public:
    explicit Glossary(QWidget* parent = nullptr);

    // The list: 1 TaskIndex and 2 LineNumber hidden, 3 "Libellé", 4 "Référence".
    ui::SheetControl* F1Book1 = nullptr;
    std::array<ui::CommandButton*, 3> Command{};
    ui::Timer* Timer1 = nullptr;
    static constexpr int kRows = 100;

    void Command_Click(int index);
    void Timer1_Timer();
    void reject() override;

private:
    void F1Book1_SelChange();
    void F1Book1_KeyDown(int& keyCode);
    // The selection on one row and the list and the buttons disabled, before a button acts.
    int TakeCursorRow();
    void EnableChoice(bool enabled);
    void FormatRows();
    int32_t fill_ = 0;
};
