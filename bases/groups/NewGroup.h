#pragma once
#include <QDialog>

namespace db {
class Database;
}
namespace ui {
class CommandButton;
class Label;
class SheetControl;
class TextBox;
class Timer;
} // namespace ui

// "Enregistrer un groupe": the name, reference, unit and forced selling price of the group that
// the selected build-up lines become, beside the list of the groups the chosen base holds, so that
// one can be picked to replace. Request: DialogText3 the caption, DialogText4 to DialogText6 the
// proposed name, reference and unit, DialogText7 the base, DialogNumber8 the proposed price.
// Answer: DialogText3 "CANCELED" unless confirmed; DialogText4 to DialogText6 and DialogNumber8.
// It reads the base and writes nothing into it.
class NewGroup : public QDialog {
    Q_OBJECT
public:
    explicit NewGroup(QWidget* parent = nullptr);
    ~NewGroup() override;

    ui::SheetControl* F1Book1 = nullptr;
    ui::TextBox* Text1 = nullptr; // name
    ui::TextBox* Text2 = nullptr; // reference
    ui::TextBox* Text3 = nullptr; // unit
    ui::TextBox* Text4 = nullptr; // price
    ui::Label* Label1 = nullptr;
    ui::CommandButton* Command1 = nullptr; // "&Ok"
    ui::CommandButton* Command2 = nullptr; // "&Annuler"
    ui::Timer* Timer1 = nullptr;

    // The list filled from the base in the order asked, the remembered group selected.
    void LoadGroupList();
    // The selected row's group into the boxes.
    void ShowSelectedGroup();
    void F1Book1_CellClick(int row, int col);
    void Command1_Click();
    void Command2_Click();
    bool SortByReference() const { return sortByReference_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // A format refusal or a base that cannot be read: the message, then the dialog closes cancelled.
    void Refuse(const QString& message);
    void MoveListSelection(int step);
    void Text4_KeyPress(int& keyAscii);

    bool sortByReference_ = false;
    bool loading_ = false;
    int groups_ = 0;
    QString selectedGroupName_;
    QString selectedGroupReference_;
};
