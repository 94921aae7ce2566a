#pragma once
#include <QDialog>
#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;

namespace sheet {
class Workbook;
}

namespace ui {

class SheetControl;

// A full editor over a copy of a workbook: a reference box, a formula bar, the sheet with its tabs
// and the engine's commands (cell format, names, go to, find and replace, rows and columns, sheets,
// page setup). Nothing reaches the original: OK hands the edited copy back to the caller.
class WorkbookDesigner : public QDialog {
    Q_OBJECT
public:
    explicit WorkbookDesigner(const sheet::Workbook& book, QWidget* parent = nullptr);
    ~WorkbookDesigner() override;

    QLineEdit* Reference;  // the selection; a reference or a name typed here goes there
    QLineEdit* FormulaBar; // the active cell's entry; Enter stores it
    SheetControl* Sheet;
    QPushButton* FormatButton;
    QPushButton* NamesButton;
    QPushButton* FindButton;
    QPushButton* InsertRowsButton;
    QPushButton* DeleteRowsButton;
    QPushButton* InsertColumnsButton;
    QPushButton* DeleteColumnsButton;
    QPushButton* InsertSheetButton;
    QPushButton* RenameSheetButton; // asks the new name of the active sheet
    QPushButton* DeleteSheetButton; // asks before deleting the active sheet
    QPushButton* PageSetupButton;
    QPushButton* OkButton;
    QPushButton* CancelButton;

    sheet::Workbook& Copy() { return *copy_; }
    // The edited copy, once: the designer shows nothing afterwards.
    std::unique_ptr<sheet::Workbook> TakeWorkbook();
    // Stores the formula bar's text into the active cell as the user's entry; false (told) when
    // the workbook refused it.
    bool StoreFormulaBar();
    void accept() override;
    // The sheet commands of the buttons; the workbook's refusals (a name in use, a bad name) and
    // the last sheet's deletion are told and change nothing.
    void RenameSheet();
    void DeleteSheet();

private:
    void Refresh();
    void Command(const std::function<void()>& command);
    std::unique_ptr<sheet::Workbook> copy_;
};

// The designer on a copy of the workbook: the edited copy when the user confirmed, else nullptr.
std::unique_ptr<sheet::Workbook> ShowWorkbookDesigner(const sheet::Workbook& book, QWidget* parent = nullptr);

} // namespace ui
