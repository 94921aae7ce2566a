#pragma once
#include <QString>
#include <functional>

class QKeyEvent;
class QLineEdit;

namespace ui {

class SheetControl;

// The in-cell editor of a sheet control: opening it (StartEdit), confirming (EndEdit) or
// cancelling the entry, its keys, and which cells keep their entries as typed. Reached by
// SheetControl::Editing().
class SheetControlEditing {
public:
    explicit SheetControlEditing(SheetControl& control) : c_(control) {}

    bool EditInProgress() const;
    // The editor's text while editing, else "".
    QString EditText() const;
    void SetEditText(const QString& text);
    // Opens the editor on the active cell with its entry, caret at the end (StartEdit first).
    void StartCellEdit();
    // While StartEdit runs: the characters whose typing opens the editor, which its text ends
    // with; empty when F2, a double click or the program opens it.
    QString TypedAtStartEdit() const { return typedAtStart_; }
    // Confirms the edit as Enter would, without moving.
    void FinishCellEdit();
    void EndEditing() { FinishCellEdit(); }
    // Closes the editor and keeps the old content (CancelEdit/LeaveEditMode follow).
    void CancelCellEdit();
    bool ArrowsExitEditMode() const { return arrowsExit_; }
    void SetArrowsExitEditMode(bool on) { arrowsExit_ = on; }
    // The cells whose entries, typed or pasted from another program, stay the text the user typed:
    // never read as a number, a date, a percentage or a formula (references, designations,
    // names). Asked with the cell's sheet number in the workbook (1 for the first), row and
    // column; no cell by default.
    using TextEntryCells = std::function<bool(int sheet, int row, int col)>;
    void SetTextEntryCells(TextEntryCells cells) { textCells_ = std::move(cells); }
    bool KeepsEntryAsTyped(int sheet, int row, int col) const {
        return textCells_ && textCells_(sheet, row, col);
    }
    bool EnterMovesDown() const { return enterMovesDown_; }
    void SetEnterMovesDown(bool on) { enterMovesDown_ = on; }

private:
    friend class SheetControl;
    friend class SheetGridView;
    friend class SheetControlGeometry;
    friend class SheetControlDisplay;
    friend class SheetControlObjects;
    friend class SheetControlClipboard;
    friend class SheetControlDialogs;
    friend class SheetControlInput;

    void TypeCharacter(int keyAscii);
    bool HandleEditorKey(QKeyEvent* event);
    // Opens the editor after StartEdit (false when refused) with the text the handler leaves,
    // proposed as the entry followed by what was typed.
    bool OpenEditor(const QString& proposed, const QString& typed);
    // Confirms the edit; false when it stays open (refused, or the entry failed).
    bool ConfirmEdit();
    void CloseEditor();
    void PlaceEditor();

    SheetControl& c_;
    QLineEdit* editor_ = nullptr;
    bool arrowsExit_ = true;
    bool enterMovesDown_ = true;
    // The cell being edited and whether an EndEdit handler is running.
    bool editing_ = false;
    int editRow_ = 0;
    int editCol_ = 0;
    int editSheet_ = 0;
    int editSerial_ = 0;
    QString typedAtStart_;
    TextEntryCells textCells_;
};

} // namespace ui
