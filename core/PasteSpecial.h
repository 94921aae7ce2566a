#pragma once
#include "platform/sheet/SheetTypes.h"

#include <QDialog>
#include <array>
#include <optional>

namespace ui {
class CommandButton;
class OptionButton;
class OptionGroup;
} // namespace ui

// "Collage spécial": how the caller pastes. The caller puts "LOCKENVIRON" in DialogText2 when only
// the formulas and the values may be pasted, and "ALLOW" in DialogText3 when the system clipboard
// of other programs is offered; "&Coller" answers in DialogText2 ("PasteAll", "PasteFormat",
// "PasteFormulas", "PasteValues", "PasteFromGeneralClip"), "&Annuler" and the close box leave it
// empty. It pastes nothing itself.
class PasteSpecial : public QDialog {
    Q_OBJECT
public:
    explicit PasteSpecial(QWidget* parent = nullptr);

    // The options in the order they show: all, format, formulas, values, the system clipboard.
    enum Option { All, Format, Formulas, Values, GeneralClip };
    std::array<ui::OptionButton*, 5> Option1{};
    ui::OptionGroup* Options = nullptr;
    ui::CommandButton* Command1 = nullptr;
    ui::CommandButton* Command2 = nullptr;

    void Command1_Click();
    void Command2_Click();

    // The kind of paste an answer names; none for an empty answer and for the system clipboard.
    static std::optional<sheet::CopyKind> ChosenKind(const QString& answer);
};
