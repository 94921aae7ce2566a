#pragma once
#include <QDialog>
#include <QString>
#include <array>

class QPushButton;

namespace ui {
class DirListBox;
class DriveListBox;
} // namespace ui

// A plain folder picker: answers in DialogText2 the folder chosen, ending with "\", or "" when
// cancelled.
class JustDirectories : public QDialog {
    Q_OBJECT

public:
    explicit JustDirectories(QWidget* parent = nullptr);

    ui::DriveListBox* Drive = nullptr;
    ui::DirListBox* Dir = nullptr;
    // "&Valider" (0) and "&Annuler" (2).
    std::array<QPushButton*, 3> Button{};

    void Button_Click(int index);
    void Drive_Change();

private:
    QString savedDrive_;
    QString savedFolder_;
};
