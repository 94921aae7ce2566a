#pragma once
#include <QDialog>
#include <array>

namespace ui {
class CommandButton;
class DirListBox;
class DriveListBox;
class FileListBox;
class ListBox;
class OptionGroup;
class TextBox;
} // namespace ui

// "Nomenclatures sur devis multiples": the quotation files picked on the disk for one sorted bill
// of materials, with the line selection, handed to the bills-of-materials window. Quotations open
// in this program are refused: their files on the disk are not what their windows show.
class MultiNomenclatures : public QDialog {
    Q_OBJECT

public:
    explicit MultiNomenclatures(QWidget* parent = nullptr);
    ~MultiNomenclatures() override;

    ui::DriveListBox* Drive1 = nullptr;
    ui::DirListBox* Dir1 = nullptr;
    ui::FileListBox* File1 = nullptr;
    ui::ListBox* List1 = nullptr;
    ui::TextBox* Text1 = nullptr;
    ui::OptionGroup* Option1 = nullptr;
    ui::CommandButton* Command1 = nullptr; // "&Ajouter Sélection..."
    ui::CommandButton* Command2 = nullptr; // "&Supprimer sélection"
    ui::CommandButton* Command3 = nullptr; // "&Fermer"
    ui::CommandButton* Command4 = nullptr; // "&Nomenclatures..."

    void Drive1_Change();
    void Dir1_Change();
    void File1_GotFocus();
    void List1_GotFocus();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

    // The entries of List1, in order.
    QStringList Entries() const;
    // The request of the options: "", "ALL-FORCED" or "FORCED-GROUPS".
    QString RequestText() const;

    static QString EmptyListMessage();
    static QString AlreadyOpenMessage(const QString& entry);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateButtons();
    bool removing_ = false;
};
