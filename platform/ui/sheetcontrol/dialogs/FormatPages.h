#pragma once
#include <QWidget>

#include "platform/sheet/CellFormat.h"
#include "platform/sheet/SheetTypes.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QLabel;
class QListWidget;
class QDoubleSpinBox;
class QSpinBox;

namespace sheet {
class Workbook;
}

// The pages of the cell format dialogs. Each shows the format of the active cell and, on Apply,
// sets on the selection only what the user changed, so that opening the dialog on a selection
// of mixed looks and confirming leaves every cell as it was.
namespace ui {

class ColorButton;

class NumberPage : public QWidget {
    Q_OBJECT
public:
    explicit NumberPage(const sheet::Workbook& book, QWidget* parent = nullptr);
    // Raises InvalidNumberFormat on a code that is none; the dialog reports it.
    void Apply(sheet::Workbook& book) const;
    // The ready-made codes the list offers.
    static QStringList Presets();

    QListWidget* Codes;
    QLineEdit* Code;
    QLabel* Sample;

private:
    void UpdateSample();
    QString initial_;
    sheet::CellValue value_;
};

class AlignmentPage : public QWidget {
    Q_OBJECT
public:
    explicit AlignmentPage(const sheet::Workbook& book, QWidget* parent = nullptr);
    void Apply(sheet::Workbook& book) const;

    QComboBox* Horizontal; // index + 1 = code 1..7
    QComboBox* Vertical;   // index + 1 = code 1..3
    QComboBox* Orientation;
    QCheckBox* Wrap;
    QCheckBox* Merge;

private:
    sheet::Alignment initial_;
    bool merged_ = false;
};

class FontPage : public QWidget {
    Q_OBJECT
public:
    explicit FontPage(const sheet::Workbook& book, QWidget* parent = nullptr);
    void Apply(sheet::Workbook& book) const;

    QComboBox* Name;
    QDoubleSpinBox* Size; // points
    QCheckBox* Bold;
    QCheckBox* Italic;
    QCheckBox* Underline;
    QCheckBox* Strikeout;
    QCheckBox* Outline;
    QCheckBox* Shadow;
    ColorButton* Color;

private:
    sheet::Font initial_;
    QString initialName_;
};

class BorderPage : public QWidget {
    Q_OBJECT
public:
    explicit BorderPage(const sheet::Workbook& book, QWidget* parent = nullptr);
    void Apply(sheet::Workbook& book) const;
    // Line styles offered, in the order of the lists: index 0 keeps what each cell has.
    static QStringList StyleNames();

    QComboBox* Outline;
    QComboBox* Left;
    QComboBox* Right;
    QComboBox* Top;
    QComboBox* Bottom;
    QComboBox* InsideVertical;
    QComboBox* InsideHorizontal;
    ColorButton* Color;
};

class PatternPage : public QWidget {
    Q_OBJECT
public:
    explicit PatternPage(const sheet::Workbook& book, QWidget* parent = nullptr);
    void Apply(sheet::Workbook& book) const;

    QComboBox* Pattern; // index = pattern 0..18
    ColorButton* Foreground;
    ColorButton* Background;

private:
    sheet::Fill initial_;
    int32_t fg_ = 0, bg_ = 0;
};

class ProtectionPage : public QWidget {
    Q_OBJECT
public:
    explicit ProtectionPage(const sheet::Workbook& book, QWidget* parent = nullptr);
    void Apply(sheet::Workbook& book) const;

    QCheckBox* Locked;
    QCheckBox* Hidden;

private:
    bool locked_ = true, hidden_ = false;
};

} // namespace ui
