#pragma once
#include <QDialog>

class QPushButton;
class QTreeWidget;

namespace ui {
class ToolRegistry;
}

// "Personnalisation des menus": the tools of the main window's control listed on the left, those
// the user removed from the menus on the right. A move hides or shows the tool at once; the list
// of removed tools goes to [NoVisibleMenu] of ZXV.INI only when the user says so on closing.
class PersoMenu : public QDialog {
    Q_OBJECT
public:
    PersoMenu(ui::ToolRegistry& bars, QWidget* owner);
    ~PersoMenu() override;

    // The tools of [NoVisibleMenu], up to its first empty value, moved to the right-hand list and
    // hidden; an id that no tool bears is left out.
    void ReadHiddenMenuItems();
    // The ids of the right-hand list written in its order, then the key that ends the list.
    // False when ZXV.INI could not be written.
    bool SaveHiddenMenuItems();
    // Every tool of the right-hand list marked as hidden by the user, and every such tool hidden.
    void ApplyHiddenMenuItems();

    QTreeWidget* ListView1; // "Liste des menus présents"
    QTreeWidget* ListView2; // "Liste des menus à retirer"
    QPushButton* AddButton;    // "&Ajouter >>"
    QPushButton* RemoveButton; // "<< &Retirer"
    QPushButton* CloseButton;  // "&Fermer"
    bool Changed = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The close box and Escape close as "&Fermer" does.
    void reject() override;

private:
    // Moves the selected items of one list to the other, the tools hidden (toRemoved) or shown.
    void Move(QTreeWidget& from, QTreeWidget& to, bool toRemoved);
    // The question on closing: false when the user stays in the dialog.
    bool MayClose();
    void Close_Click();
    ui::ToolRegistry& bars_;
};
