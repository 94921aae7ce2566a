#pragma once
#include <QDialog>
#include <QString>
#include <array>

class QLabel;

namespace ui {
class CommandButton;
class ListBox;
class TabDialog;
class Timer;
} // namespace ui

// The cache window ("Récupérer un devis"): one tab per cache folder, each with its list of
// files. The user erases one file or all of them, or restores a file under a name of their
// choice. The lists are filled 250 ms after the load and again after each erase or restore; what
// they hold and what an erase deletes is CacheListing's.
class CacheContents : public QDialog {
    Q_OBJECT

public:
    explicit CacheContents(QWidget* parent = nullptr);
    ~CacheContents() override;

    ui::TabDialog* SSTab1 = nullptr;
    ui::ListBox* List1 = nullptr;
    ui::ListBox* List2 = nullptr;
    ui::ListBox* List3 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    ui::CommandButton* Command1 = nullptr; // "&Effacer le fichier"
    ui::CommandButton* Command2 = nullptr; // "&Restaurer le fichier"
    ui::CommandButton* Command3 = nullptr; // "E&ffacer tous les fichiers"
    ui::CommandButton* Command4 = nullptr; // "&Annuler"
    ui::Timer* Timer1 = nullptr;

    void Timer1_Timer();
    // Fills the three lists; closes the window when a folder is missing or no file is left.
    void FillLists();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

private:
    ui::ListBox* ListOfTab(int tab) const;
    void EnableAll(bool enabled);
    void CloseWindow();

    // Position of the entry last erased from the first list, -1 when none.
    int lastErased_ = -1;
    bool closing_ = false;
};
