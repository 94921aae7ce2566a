#pragma once
#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QPushButton;

namespace sheet {
class Workbook;
}

namespace ui {

// Width of the selected columns in characters (96 twips each) or their hiding; height of the
// selected rows in points or their hiding. Both open on the active cell's column or row.
class ColumnWidthDialog : public QDialog {
    Q_OBJECT
public:
    explicit ColumnWidthDialog(sheet::Workbook& book, QWidget* parent = nullptr);
    QDoubleSpinBox* Width;
    QCheckBox* Hide;
    QPushButton* StandardButton;
    QPushButton* OkButton;
    QPushButton* CancelButton;
    void accept() override;

private:
    sheet::Workbook& book_;
    double width_;
    bool hidden_;
};

class RowHeightDialog : public QDialog {
    Q_OBJECT
public:
    explicit RowHeightDialog(sheet::Workbook& book, QWidget* parent = nullptr);
    QDoubleSpinBox* Height;
    QCheckBox* Hide;
    QPushButton* StandardButton;
    QPushButton* OkButton;
    QPushButton* CancelButton;
    void accept() override;

private:
    sheet::Workbook& book_;
    double height_;
    bool hidden_;
};

bool ShowColumnWidthDialog(sheet::Workbook& book, QWidget* parent = nullptr);
bool ShowRowHeightDialog(sheet::Workbook& book, QWidget* parent = nullptr);

} // namespace ui
