#pragma once
#include "platform/db/DBEngine.h"

#include <QDialog>

class QCloseEvent;
class QLabel;
namespace ui {
class CommandButton;
class Outline;
} // namespace ui

// The scope of an automatic-modification request, picked in the outline of a quotation's tasks:
// the whole quotation, a branch or one build-up sheet. The request window sets DialogText4 to
// "MODIFAUTO" and ModifAutoQuotationPath to the working file to show (DialogText7, when given,
// is the caption). A choice answers the task's index in DialogText1 and the scope's text in
// DialogText2; a cancel leaves DialogText1 empty.
class Poste2 : public QDialog {
    Q_OBJECT

public:
    explicit Poste2(QWidget* parent = nullptr);
    ~Poste2() override;

    ui::Outline* Outline = nullptr;
    QLabel* Frame1 = nullptr;
    // "&Valider" and "&Annuler".
    ui::CommandButton* Command1 = nullptr;
    ui::CommandButton* Command2 = nullptr;

    void Command1_Click();
    void Command2_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    // The selected item's task written as the answer; refused when the positions do not follow
    // each other. The dialog closes in every case.
    void Choose();
    void CloseTable();

    // Its own connection to the file shown, read-only.
    db::DatabasePtr db_;
    db::RecordsetPtr rs_;
};
