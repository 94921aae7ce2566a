#pragma once
#include <QDialog>

class QListWidget;
class QPushButton;
namespace sheet {
class Workbook;
}

// "Coller un nom": the defined names of the template (the quotation's and the environment's that
// the build defines), one of which goes into the active cell as a live formula, so that the
// header shows the name's value at every build.
class PasteNameGen : public QDialog {
    Q_OBJECT
public:
    PasteNameGen(sheet::Workbook& templ, QWidget* parent);

    QListWidget* List1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

    void Command1_Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FillNames();
    sheet::Workbook& templ_;
};
