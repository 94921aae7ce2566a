#pragma once
#include <QDialog>

class QPushButton;

namespace ui {
class ListBox;
}

// The kind of base the chooser's "&Nouveau" creates: the chosen line's text in DialogText7
// ("de groupes", "d'articles standard", "d'articles avec prix de vente forcés", "d'articles
// virtuelle"); DialogText7 unchanged when cancelled.
class AnyDatafile : public QDialog {
    Q_OBJECT

public:
    // Centred over `over` (the chooser) when given, else over the screen.
    explicit AnyDatafile(QWidget* over = nullptr);

    static QStringList Kinds();

    ui::ListBox* List1 = nullptr;
    QPushButton* Command1 = nullptr; // "&Créer"
    QPushButton* Command2 = nullptr; // "&Annuler"

    void Command1_Click();
};
