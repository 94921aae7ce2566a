#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace ui {
class ToolRegistry;
}

// "Personnaliser": the personalised-menu mode, the icon size, the tooltips and the menu animation
// of the main window's toolbar control. Every choice acts on the control at once; the five
// settings go to ZXV.INI when the dialog closes, however it closes.
class Customize : public QDialog {
    Q_OBJECT
public:
    Customize(ui::ToolRegistry& bars, QWidget* owner);
    ~Customize() override;

    // The boxes and the combo as the control's settings stand.
    void DisplayForm();

    QCheckBox* SSCheck1; // the commands used last on top of the menus
    QCheckBox* SSCheck2; // the full menus after a short delay
    QCheckBox* SSCheck3; // large icons
    QCheckBox* SSCheck4; // tooltips
    QCheckBox* SSCheck5; // shortcut keys in the tooltips
    QComboBox* Combo1;   // the menu animation
    QPushButton* SSCommand1; // "&Fermer"
    QPushButton* SSCommand2; // "&Réinitialiser les menus"
    QPushButton* SSCommand3; // "&Personnaliser ..."
    // Set when the user asked for the menus' own personalisation, shown once this dialog closed.
    bool PersonalizeMenusNext = false;

protected:
    void done(int result) override;

private:
    void Apply(const std::function<void()>& change);
    ui::ToolRegistry& bars_;
    bool displaying_ = false;
};
