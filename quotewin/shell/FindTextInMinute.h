#pragma once
#include <QDialog>
#include <array>

class Poste;
namespace ui {
class CheckBox;
class CommandButton;
class Label;
class TextBox;
} // namespace ui

// "Rechercher dans les minutes...": what the build-up search of a quotation window looks for. It
// shows the window's SharedTextToFind and the boxes of FindInMinuteColumns; "&Rechercher" stores
// the text and the boxes back and answers "OK" in DialogText1, "&Annuler" and the close box answer
// "". The search itself is the build-up sheet's.
class FindTextInMinute : public QDialog {
    Q_OBJECT
public:
    explicit FindTextInMinute(Poste& window, QWidget* parent = nullptr);

    // The bit of FindInMinuteColumns behind each box: the six fields, then case, whole word and
    // the whole quotation.
    static constexpr std::array<int, 9> kBits{1, 2, 4, 8, 16, 32, 64, 128, 256};
    ui::TextBox* Text1 = nullptr;
    // SSCheck1(0..5) the fields searched, SSCheck2(0..2) the options.
    std::array<ui::CheckBox*, 6> SSCheck1{};
    std::array<ui::CheckBox*, 3> SSCheck2{};
    std::array<ui::CommandButton*, 2> Command1{};

    void Command1_Click(int index);
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Poste& window_;
};
