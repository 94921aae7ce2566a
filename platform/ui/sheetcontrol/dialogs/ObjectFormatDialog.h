#pragma once
#include <QDialog>

#include "platform/sheet/DrawingObject.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace sheet {
class Workbook;
}

namespace ui {

class ColorButton;

// The format of one drawing object: its line and fill for lines and shapes (and a chart's frame),
// the title and data of a chart, the caption, linked cell and input range of a check box or a
// drop-down list, and for every object its name and whether it shows and prints. Only the pages
// that fit the object's type are offered. OK writes the object back when something changed; a
// reference that is none is told and the dialog stays.
class ObjectFormatDialog : public QDialog {
    Q_OBJECT
public:
    ObjectFormatDialog(sheet::Workbook& book, int objectId, QWidget* parent = nullptr);

    QTabWidget* Tabs;
    // nullptr for a page the object's type does not have.
    QComboBox* LineStyle = nullptr; // index = style 0..5
    ColorButton* LineColor = nullptr;
    QSpinBox* LineWeight = nullptr;
    QComboBox* FillPattern = nullptr; // index = pattern 0..18
    ColorButton* FillColor = nullptr;
    QLineEdit* Title = nullptr;       // chart title, control caption
    QLineEdit* SourceRange = nullptr; // chart data, drop-down input range
    QLineEdit* LinkedCell = nullptr;
    QPlainTextEdit* Items = nullptr; // drop-down entries, one a line
    QLineEdit* Name;
    QCheckBox* Visible;
    QCheckBox* Printable;
    QPushButton* OkButton;
    QPushButton* CancelButton;

    bool Changed() const { return changed_; }
    void accept() override;

private:
    sheet::Workbook& book_;
    sheet::DrawingObject object_;
    bool changed_ = false;
};

// The object format dialog on an object; true when the user confirmed a change.
bool ShowObjectFormatDialog(sheet::Workbook& book, int objectId, QWidget* parent = nullptr);

// True for "B3", "$A$1:$B$9" or "Feuil2!$A$1:$A$5"; an empty text counts as none given.
bool IsReferenceText(const QString& text);

} // namespace ui
