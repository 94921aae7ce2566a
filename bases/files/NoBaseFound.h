#pragma once
#include <QDialog>
#include <array>

class QLabel;
class QPushButton;

// The management database was not found: DialogText1 answers "LOOKAHEAD" (look for it by hand),
// "OPENANYWAY" (open the management read-only) or "" (cancel); the window's close box leaves
// DialogText1 as the caller set it.
class NoBaseFound : public QDialog {
    Q_OBJECT

public:
    explicit NoBaseFound(QWidget* parent = nullptr);

    // The middle label holds the database's name, set by the caller before showing.
    std::array<QLabel*, 3> Label1{};
    std::array<QPushButton*, 3> Command1{};

    void Command1_Click(int index);

protected:
    // Escape is the cancel button; only the close box leaves the caller's DialogText1.
    void keyPressEvent(QKeyEvent* event) override;
};
