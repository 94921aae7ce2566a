#pragma once
#include <QDialog>
#include <QString>

class QPushButton;
class QTimer;

namespace ui {
class SheetControl;
}

// The supplier's description of a downloaded article base, from its table `Header`; any other
// base says it has none. Reads the base the chooser has selected, in the data folder in use.
class Informations : public QDialog {
    Q_OBJECT

public:
    // `fileName`: the file name of the chooser's selected row, "" when none is selected.
    explicit Informations(const QString& fileName, QWidget* parent = nullptr);

    static constexpr int kRows = 17;

    ui::SheetControl* F1Book1 = nullptr;
    QPushButton* Command1 = nullptr; // "&Ok"
    QTimer* Timer1 = nullptr;

    QString Cell(int row, int col) const;
    double Number(int row, int col) const;

    void Timer1_Timer();

private:
    void Fill();

    QString fileName_;
};
