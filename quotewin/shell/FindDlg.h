#pragma once
#include "platform/sheet/SheetTypes.h"

#include <QDialog>
#include <QString>

class Poste;
namespace sheet {
class Workbook;
}
namespace ui {
class CheckBox;
class ComboBox;
class CommandButton;
class Label;
class SheetControl;
class TextBox;
} // namespace ui

// "Rechercher": looks for a text or a number cell by cell in one sheet of a quotation window (the
// environment in view E, the nomenclature in view N, the bill otherwise), by rows or by columns,
// from the active cell round to it. A match becomes the active cell and closes the dialog; no
// match says so and keeps it open; "&Stopper" ends a long search. The cells are read through the
// workbook, and the window's sheet events stay quiet while it searches.
class FindDlg : public QDialog {
    Q_OBJECT
public:
    explicit FindDlg(Poste& window, QWidget* parent = nullptr);

    // The last text searched, shared by every opening of the dialog.
    static inline QString FindDialogText;

    ui::TextBox* FindText = nullptr;
    ui::ComboBox* SearchCombo = nullptr;
    ui::ComboBox* LookCombo = nullptr;
    ui::CheckBox* MatchCase = nullptr;
    ui::CheckBox* EntireCell = nullptr;
    ui::CommandButton* FindButton = nullptr;
    ui::CommandButton* CloseButton = nullptr;
    ui::CommandButton* Command1 = nullptr;
    ui::Label* Label1 = nullptr;
    ui::Label* ModeLabel = nullptr;
    ui::Label* TypeLabel = nullptr;

    // The entries of the two lists.
    enum SearchMode { ByRows = 0, ByColumns = 1 };
    enum LookFor { Texts = 0, Numbers = 1 };

    void FindButton_Click();
    void CloseButton_Click();
    void Command1_Click();
    void FindNext();
    // Whether the cell, whose value is of the kind given (typed or computed), matches what the
    // dialog looks for.
    bool CellMatches(int row, int column, sheet::CellKind cellType) const;
    void ShowSearchControls(bool visible);
    // The close box closes as "&Fermer" does.
    void reject() override;

    ui::SheetControl* Grid() const { return grid_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether a cell's value (typed or computed) is what the search looks for.
    bool Matches(const sheet::CellValue& value) const;
    // What is looked for, read from the controls once a search.
    void PrepareCriteria();
    // Scans the sheet from the active cell; true on a match, found at (row, col).
    bool Scan(int& row, int& col);

    Poste& window_;
    ui::SheetControl* grid_ = nullptr;
    bool bill_ = false;
    int keptRow_ = 1;
    int keptCol_ = 1;
    bool stopRequested_ = false;
    // The criteria of the running search.
    QString text_;
    double number_ = 0;
    bool numberRead_ = false;
    bool numbers_ = false;
    bool matchCase_ = false;
    bool entireCell_ = false;
};
