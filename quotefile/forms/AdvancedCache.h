#pragma once
#include <QDialog>
#include <QString>

class QLabel;

namespace ui {
class CommandButton;
class ComboBox;
class TextBox;
} // namespace ui

// The cache settings window ("Paramètres d'optimisation"): the cache drive (fixed drives only),
// the number of files each cache folder keeps and the idle delay after which the database windows
// close their base. Validating writes the settings file.
class AdvancedCache : public QDialog {
    Q_OBJECT

public:
    explicit AdvancedCache(QWidget* parent = nullptr);

    // Fills the drive list with "Disque local : " and the root of each fixed drive.
    void sListAllDrives();
    // The roots of every drive, each followed by a null character.
    static QString GetDriveStrings();
    // The text of the drive's type; "" for a type without one.
    static QString GetDriveTypeText(const QString& root);

    // The delay entry for a number of seconds, and the seconds of an entry.
    static int DelayIndexOf(int32_t seconds);
    static int32_t SecondsOfDelay(const QString& entry);

    ui::ComboBox* Combo1 = nullptr;        // drives
    ui::ComboBox* Combo2 = nullptr;        // delays
    ui::TextBox* Text1 = nullptr;          // number of files kept
    ui::CommandButton* Command1 = nullptr; // "&Valider"
    ui::CommandButton* Command2 = nullptr; // "&Annuler"
    ui::CommandButton* Command3 = nullptr; // "&Rétablir les valeurs par défaut"

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

private:
    void Form_Load();
};
