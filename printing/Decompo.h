#pragma once
#include "printing/PriceBreakdown.h"

#include <QDialog>
#include <array>

namespace ui {
class CheckBox;
class CommandButton;
class Label;
class ListBox;
class TextBox;
class Timer;
struct DragSource;
} // namespace ui

// "Décomposition des prix": the settings of the administrative price breakdown. Which rate kinds
// of the current quotation count as wages, materials, subcontracting or equipment (four sorted
// lists between which the kinds are dragged), four percentages and two options that exclude each
// other. "&Ok" writes them into Decomp.TMP of the temporary folder, which the printout reads; the
// same content is saved to and loaded from .dcp files of the user's choosing.
class Decompo : public QDialog {
    Q_OBJECT

public:
    explicit Decompo(QWidget* parent = nullptr);
    ~Decompo() override;

    ui::Label* Label3 = nullptr; // the .dcp file last loaded or saved
    std::array<ui::ListBox*, 4> List1{};
    std::array<ui::Label*, 4> ListCaptions{};
    ui::TextBox* Text1 = nullptr; // social charges
    ui::TextBox* Text2 = nullptr; // overheads
    ui::TextBox* Text3 = nullptr; // taxes
    ui::TextBox* Text4 = nullptr; // risks and profit
    std::array<ui::CheckBox*, 2> SSCheck1{};
    // Indexes 0 to 3 and 5; there is no 4.
    std::array<ui::CommandButton*, 6> Command1{};
    ui::Timer* Timer2 = nullptr;

    void Command1_Click(int index);
    void Text_KeyPress(ui::TextBox& box, int& keyAscii);
    void SSCheck1_Click(int index);
    void List1_MouseDown(int index);
    void List1_MouseUp(int index);
    void List1_Click(int index);
    void List1_DragDrop(int index, const ui::DragSource& source);
    void Timer2_Timer();

    // The message of a settings file that the dialog cannot take whole.
    static QString IncompleteFileMessage();
    // The message when the kinds of the file are named otherwise in the quotation.
    static QString KindsChangedMessage();

private:
    void Form_Load();
    void FillDefaultSet();
    void FillDefaultPercents();
    void ClearLists();
    // Puts a file's items, percentages and options into the dialog: what a partial read gave
    // when it stopped early.
    void ShowFile(const PriceBreakdown::ReadResult& read);
    void SetOptions(bool respectMinuteSum, bool compensate);
    void SelectFirstItems();
    // Validation before a write; false after telling the user, the focus on the box to correct.
    bool Validate();
    QStringList FileLines();
    void LoadDcp();
    void SaveDcp();
    // The folder and name the .dcp dialogs start from.
    void StartingPlace(QString& folder, QString& name) const;

    PriceBreakdown::KindNames names_;
    ui::ListBox* dragSource_ = nullptr;
    bool buttonDown_ = false;
};
