#pragma once
#include <QDialog>
#include <vector>

class QTabWidget;
class QPushButton;

namespace sheet {
class Workbook;
}

namespace ui {

class NumberPage;
class AlignmentPage;
class FontPage;
class BorderPage;
class PatternPage;
class ProtectionPage;

enum class FormatPage { Number = 0, Alignment = 1, Font = 2, Border = 3, Pattern = 4, Protection = 5 };

// The cell format dialog over the selection of a workbook's active sheet: the pages asked for
// (one alone makes the font, alignment, border, pattern, number format or protection dialog,
// without tabs), opening on `start`. OK applies what the user changed on every page; a refusal
// of the workbook (a number format that is none, locked cells of a protected sheet) is told and
// the dialog stays open.
class FormatCellsDialog : public QDialog {
    Q_OBJECT
public:
    FormatCellsDialog(sheet::Workbook& book, const std::vector<FormatPage>& pages, FormatPage start,
                      QWidget* parent = nullptr);

    // Pages not shown are nullptr.
    NumberPage* Number = nullptr;
    AlignmentPage* Alignment = nullptr;
    FontPage* Font = nullptr;
    BorderPage* Border = nullptr;
    PatternPage* Pattern = nullptr;
    ProtectionPage* Protection = nullptr;
    QTabWidget* Tabs;
    QPushButton* OkButton;
    QPushButton* CancelButton;

    void accept() override;

private:
    sheet::Workbook& book_;
};

// The engine's format dialogs on the selection; true when the user confirmed a change.
bool ShowFontDialog(sheet::Workbook& book, QWidget* parent = nullptr);
bool ShowAlignmentDialog(sheet::Workbook& book, QWidget* parent = nullptr);
bool ShowBorderDialog(sheet::Workbook& book, QWidget* parent = nullptr);
bool ShowPatternDialog(sheet::Workbook& book, QWidget* parent = nullptr);
bool ShowNumberFormatDialog(sheet::Workbook& book, QWidget* parent = nullptr);
bool ShowProtectionDialog(sheet::Workbook& book, QWidget* parent = nullptr);
// All six pages, opening on `start`.
bool ShowFormatCellsDialog(sheet::Workbook& book, FormatPage start = FormatPage::Number,
                           QWidget* parent = nullptr);

} // namespace ui
