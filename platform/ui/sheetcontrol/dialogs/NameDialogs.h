#pragma once
#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace sheet {
class Workbook;
}

namespace ui {

// Creates, changes and deletes the workbook's names. The definition is what the user would type
// ("=Feuil1!$A$1", "=12.5", "=\"texte\""); the workbook's refusals (an invalid name, a deletion
// while a formula uses the name) are told and nothing changes.
class DefineNameDialog : public QDialog {
    Q_OBJECT
public:
    explicit DefineNameDialog(sheet::Workbook& book, QWidget* parent = nullptr);
    QListWidget* Names;
    QLineEdit* Name;
    QLineEdit* RefersTo;
    QPushButton* AddButton;
    QPushButton* DeleteButton;
    QPushButton* OkButton;
    QPushButton* CloseButton;
    bool Changed() const { return changed_; }
    // Defines the typed name; false when the workbook refused it.
    bool AddName();
    bool DeleteName();
    void accept() override;

private:
    void Refill();
    sheet::Workbook& book_;
    bool changed_ = false;
};

// Moves to a reference or a name: the range is selected, its first cell active; a reference to
// another sheet makes that sheet the active one.
class GotoDialog : public QDialog {
    Q_OBJECT
public:
    explicit GotoDialog(sheet::Workbook& book, QWidget* parent = nullptr);
    QListWidget* Names;
    QLineEdit* Reference;
    QPushButton* OkButton;
    QPushButton* CancelButton;
    void accept() override;

private:
    sheet::Workbook& book_;
};

bool ShowDefineNameDialog(sheet::Workbook& book, QWidget* parent = nullptr);
bool ShowGotoDialog(sheet::Workbook& book, QWidget* parent = nullptr);
// Goes to a reference or a name as the dialog does; false (nothing moved) when it is neither.
bool GotoReference(sheet::Workbook& book, const QString& text);

} // namespace ui
