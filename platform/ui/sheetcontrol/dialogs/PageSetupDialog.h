#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace sheet {
class Workbook;
}

namespace ui {

// The page setup of one sheet: paper and orientation, scale or fit to pages, margins in
// centimetres (the sheet keeps inches), header and footer codes, print area and titles, grid
// lines and headings, centring, black and white, page order and first page number. OK hands the
// whole block to the sheet; a print area or titles it refuses are told and the dialog stays.
class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit PageSetupDialog(sheet::Workbook& book, int sheet = 0, QWidget* parent = nullptr);

    QComboBox* Paper; // item data: Windows paper code
    QRadioButton* Portrait;
    QRadioButton* Landscape;
    QSpinBox* Scale;
    QCheckBox* Fit;
    QSpinBox* FitWidth;
    QSpinBox* FitHeight;
    QSpinBox* FirstPage;
    QDoubleSpinBox* Top;
    QDoubleSpinBox* Bottom;
    QDoubleSpinBox* Left;
    QDoubleSpinBox* Right;
    QDoubleSpinBox* HeaderMargin;
    QDoubleSpinBox* FooterMargin;
    QCheckBox* CenterH;
    QCheckBox* CenterV;
    QLineEdit* Header;
    QLineEdit* Footer;
    QLineEdit* PrintArea;
    QLineEdit* PrintTitles;
    QCheckBox* GridLines;
    QCheckBox* Headings;
    QCheckBox* BlackAndWhite;
    QCheckBox* AcrossThenDown;
    QPushButton* OkButton;
    QPushButton* CancelButton;

    void accept() override;

private:
    sheet::Workbook& book_;
    int sheet_;
};

bool ShowPageSetupDialog(sheet::Workbook& book, int sheet = 0, QWidget* parent = nullptr);

} // namespace ui
