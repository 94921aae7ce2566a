#pragma once
#include <QCursor>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/sheet/SheetTypes.h"
#include "platform/ui/sheetcontrol/SheetControlClipboard.h"
#include "platform/ui/sheetcontrol/SheetControlDialogs.h"
#include "platform/ui/sheetcontrol/SheetControlDisplay.h"
#include "platform/ui/sheetcontrol/SheetControlEditing.h"
#include "platform/ui/sheetcontrol/SheetControlGeometry.h"
#include "platform/ui/sheetcontrol/SheetControlInput.h"
#include "platform/ui/sheetcontrol/SheetControlObjects.h"
#include "platform/ui/windows/DragDrop.h"

class QLineEdit;
class QListWidget;
class QScrollBar;
class QTabBar;

namespace sheet {
class Workbook;
}

namespace ui {

class Printer;
class SheetGridView;
struct ObjectViewport;
enum class FormatPage;

// The spreadsheet control: shows one `sheet::Workbook` (its active sheet) with headings, grid
// lines, frozen rows and columns, sheet tabs, the selection and an in-cell editor, and raises the
// events the forms handle. It holds no cell data: everything it shows and changes is the
// workbook's, so code working on the workbook and the user working in the control meet in one
// place. Rows and columns are 1-based; positions given to and by callers are twips from the
// control's top-left corner. Every event carries the control's index, so that the controls of a
// control array share one handler.
class SheetControl : public QWidget {
    Q_OBJECT

public:
    explicit SheetControl(QWidget* parent = nullptr);
    ~SheetControl() override;

    // ---- the workbook shown -------------------------------------------------------------------
    // A control starts with a workbook of its own; SetWorkbook shows another one (not owned; the
    // control shows its own again when it goes away or on nullptr).
    sheet::Workbook& Book();
    const sheet::Workbook& Book() const;
    void SetWorkbook(sheet::Workbook* book);
    int Index() const { return index_; }
    void SetIndex(int index) { index_ = index; }
    // The active sheet, raising SheetChange when it changes.
    int ActiveSheet() const;
    void SetActiveSheet(int sheet);

    // ---- active cell and selection ------------------------------------------------------------
    int Row() const;
    void SetRow(int row);
    int CurrentColumn() const;
    void SetCurrentColumn(int col);
    // Moves the active cell; inside the selection the selection stays.
    void SetActiveCell(int row, int col);
    void SetSelection(int row1, int col1, int row2, int col2);
    void SetSelection(const std::vector<sheet::Range>& ranges);
    // Bounds of the first range, ascending.
    int SelStartRow() const;
    int SelEndRow() const;
    int SelectionFirstColumn() const;
    int SelectionLastColumn() const;
    // "$A$2:$IV$4,$A$7:$IV$7"; empty while drawing objects are selected. Setting takes absolute
    // or relative references separated by "," (up to 1000 ranges) and raises InvalidArgument on
    // anything else.
    QString SelectionRange() const;
    void SetSelectionRange(const QString& reference);
    // 0 while drawing objects are selected.
    int SelectedRangeCount() const;
    // Range of the selection, from 0; InvalidArgument out of range.
    sheet::Range GetSelection(int index) const;
    void ReduceSelectionToActiveCell();
    // Widens the first range to whole rows; shrinks it to the active cell's row.
    void SelectWholeRows();
    void SelectCurrentRow();
    // In this mode the user selects whole rows only, one row at a time.
    bool WholeRowSelection() const { return wholeRowMode_; }
    void SetWholeRowSelection(bool on);
    // SelChange stays silent while suspended (counted).
    void SuspendSelChange() { ++selChangeSuspended_; }
    void ResumeSelChange() { selChangeSuspended_ = std::max(0, selChangeSuspended_ - 1); }
    bool SelChangeSuspended() const { return selChangeSuspended_ > 0; }

    // ---- moves -------------------------------------------------------------------------------
    // Program-driven moves of the active cell, as the keys do them (selection reduced).
    void MoveUp(int rows = 1);
    void MoveDown(int rows = 1);
    void PageUp();
    void PageDown();
    // Runs a key through the control as if typed: KeyDown (which may consume it), then the
    // built-in action, KeyPress for characters, KeyUp.
    void SendKey(int virtualKey, int shift = 0);

    // ---- the topics, each in its own part -------------------------------------------------------
    // Scrolling, positions in twips and hit tests; frozen panes, headings, bars, colours and pointer; drawing
    // objects and tool modes; the in-cell editor; the clipboard; the engine's dialogs; the mouse.
    SheetControlGeometry& View() { return geometry_; }
    const SheetControlGeometry& View() const { return geometry_; }
    SheetControlDisplay& Display() { return display_; }
    SheetControlObjects& Objects() { return objects_; }
    SheetControlEditing& Editing() { return edit_; }
    const SheetControlEditing& Editing() const { return edit_; }
    SheetControlClipboard& Clipboard() { return clipboard_; }
    SheetControlDialogs& Dialogs() { return dialogs_; }
    SheetControlInput& Mouse() { return input_; }
    using TextEntryCells = SheetControlEditing::TextEntryCells;

    // Automatic recalculation of the workbook shown, suspended and resumed by the callers around
    // bulk changes; switching it on recalculates.
    bool AutoRecalc() const;
    void SetAutoRecalc(bool on);
    // Off: nothing is drawn until it is switched on again, then the control draws once.
    bool Repaint() const;
    void SetRepaint(bool on);

    // ---- drag ---------------------------------------------------------------------------------
    // Starts a manual drag of this control with its icon; returns when dropped or cancelled.
    void Drag(const QPixmap& icon = {});

signals:
    void SelChange(int index);
    void TopLeftChanged(int index);
    void SheetChange(int index, int sheet);
    void StartEdit(int index, QString& editString, bool& cancel);
    void EndEdit(int index, QString& editString, bool& cancel);
    void CancelEdit(int index);
    void LeaveEditMode(int index);
    void KeyDown(int index, int& keyCode, int shift);
    void KeyPress(int index, int& keyAscii);
    void KeyUp(int index, int& keyCode, int shift);
    void MouseDown(int index, int button, int shift, int x, int y);
    void MouseMove(int index, int button, int shift, int x, int y);
    void MouseUp(int index, int button, int shift, int x, int y);
    void CellClick(int index, int row, int col);
    void CellDblClick(int index, int row, int col);
    void RClick(int index, int row, int col);
    void Click(int index);
    void DblClick(int index);
    void GotFocus(int index);
    void LostFocus(int index);
    void DragOver(int index, const ui::DragSource& source, int x, int y, int state);
    void DragDrop(int index, const ui::DragSource& source, int x, int y);
    void Modified(int index);
    void StartRecalc(int index);
    void EndRecalc(int index);
    // kind 1: an object was clicked, 2: the user made or changed one (drawn, placed, moved,
    // resized, formatted, an entry of its list chosen).
    void ObjectEvent(int index, int kind, int objectId);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class SheetGridView;
    friend class SheetControlGeometry;
    friend class SheetControlDisplay;
    friend class SheetControlObjects;
    friend class SheetControlEditing;
    friend class SheetControlClipboard;
    friend class SheetControlDialogs;
    friend class SheetControlInput;

    void ConnectBook();
    void Redraw();
    // Selection changes go through here, so that SelChange is raised exactly when the view of
    // the selection changed.
    void ChangeSelection(const std::function<void()>& change);
    void MoveActive(int dRows, int dCols, bool extend);

    QPointer<sheet::Workbook> book_;
    sheet::Workbook* ownBook_ = nullptr;
    int index_ = 0;
    SheetGridView* view_ = nullptr;
    std::vector<QMetaObject::Connection> bookConnections_;
    int selChangeSuspended_ = 0;
    bool wholeRowMode_ = false;
    bool syncing_ = false;
    bool focusInside_ = false;

    SheetControlGeometry geometry_{*this};
    SheetControlDisplay display_{*this};
    SheetControlObjects objects_{*this};
    SheetControlEditing edit_{*this};
    SheetControlClipboard clipboard_{*this};
    SheetControlDialogs dialogs_{*this};
    SheetControlInput input_{*this};
};

} // namespace ui
