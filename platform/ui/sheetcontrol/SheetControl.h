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

#include "platform/sheet/DrawingObject.h"
#include "platform/sheet/SheetTypes.h"
#include "platform/ui/sheetcontrol/CellPainter.h"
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
    // 0 hidden, 1 normal (full highlight while focused, the frame only without), 2 always shown.
    int SelectionDisplay() const { return selectionDisplay_; }
    void SetSelectionDisplay(int mode);

    // ---- scrolling and geometry ---------------------------------------------------------------
    int TopRow() const;
    void SetTopRow(int row);
    int LeftColumn() const;
    void SetLeftColumn(int col);
    void SetTopLeft(int row, int col);
    // Scrolls so that the active cell is in view.
    void ShowActiveCell();
    // The lowest row (right-most column) wholly inside the view, at least the top row.
    int BottomVisibleRow() const;
    int RightVisibleColumn() const;
    // Rectangle of a range in twips from the control's corner; `visible` tells whether any part
    // of it is in view. Rows and columns out of view are placed where they would be.
    QRect RangeToTwips(int row1, int col1, int row2, int col2, bool* visible = nullptr) const;
    QRect CellRectangle(int row, int col, bool* visible = nullptr) const;
    int RowTopTwips(int row) const;
    int RowHeightTwips(int row) const;
    // Row and column under a point in twips: row 0 on the column headings, column 0 on the row
    // headings, -1 outside the sheet's cells.
    void HitTest(int xTwips, int yTwips, int& row, int& col) const;
    int RowAtPosition(int yTwips) const;
    int ColumnAtPosition(int xTwips) const;
    int RowHeadingWidthTwips() const;
    int ColHeadingHeightTwips() const;
    int WidthTwips() const;
    int HeightTwips() const;
    // Program-driven moves of the active cell, as the keys do them (selection reduced).
    void MoveUp(int rows = 1);
    void MoveDown(int rows = 1);
    void PageUp();
    void PageDown();
    // Runs a key through the control as if typed: KeyDown (which may consume it), then the
    // built-in action, KeyPress for characters, KeyUp.
    void SendKey(int virtualKey, int shift = 0);

    // Automatic recalculation of the workbook shown, suspended and resumed by the callers around
    // bulk changes; switching it on recalculates.
    bool AutoRecalc() const;
    void SetAutoRecalc(bool on);

    // ---- frozen panes -------------------------------------------------------------------------
    int FrozenRows() const;
    int FrozenColumns() const;
    void SetFrozenRows(int rows);
    void SetFrozenColumns(int cols);
    void SetFrozenPanes(int rows, int cols);

    // ---- display switches ---------------------------------------------------------------------
    // Off: nothing is drawn until it is switched on again, then the control draws once.
    bool Repaint() const;
    void SetRepaint(bool on);
    bool GridLinesShown() const;
    void SetGridLinesShown(bool shown);
    bool RowHeadingsShown() const;
    bool ColHeadingsShown() const;
    void SetRowHeadingsShown(bool shown);
    void SetColHeadingsShown(bool shown);
    // 0 off, 1 on, 2 automatic (shown when the sheet does not fit).
    int ShowHScrollBar() const { return hScrollMode_; }
    int ShowVScrollBar() const { return vScrollMode_; }
    void SetShowHScrollBar(int mode);
    void SetShowVScrollBar(int mode);
    bool ShowTabs() const;
    void SetShowTabs(bool shown);
    // Zoom of the active sheet, 10..400 %, kept in the workbook.
    int ViewScale() const;
    void SetViewScale(int percent);
    // Windows colour of cells without a fill.
    int32_t BackgroundColor() const { return background_; }
    void SetBackgroundColor(int32_t color);
    // Windows colour of the area beyond the sheet's last row and column.
    int32_t OutsideColor() const { return outside_; }
    void SetOutsideColor(int32_t color);
    // 0 none, 1 flat line.
    int BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(int style);
    // Caption of the control's own messages.
    QString AppName() const { return appName_; }
    void SetAppName(const QString& name) { appName_ = name; }

    // ---- mouse pointer and tool modes ---------------------------------------------------------
    // 0 default, 11 hourglass, 1..15 system shapes, 99 the custom icon.
    int MousePointer() const { return mousePointer_; }
    void SetMousePointer(int pointer);
    void SetMouseIcon(const QPixmap& icon);
    // 0 normal selection, 2 the next drag draws a rectangle object that becomes the selected one.
    int ToolMode() const { return toolMode_; }
    void SetToolMode(int mode) { toolMode_ = mode; }
    // The next drag places an object of this type (check box, drop-down list); any mouse up ends.
    void BeginObjectInsertion(sheet::ObjectType type) { insertType_ = type; }
    bool ObjectInsertionPending() const { return insertType_.has_value(); }

    // ---- in-cell editing ----------------------------------------------------------------------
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

    // ---- drawing objects ----------------------------------------------------------------------
    // The topmost visible object under a point in twips from the control's corner; 0 when none.
    int ObjectAtPosition(int xTwips, int yTwips) const;
    // Whether the user may move selected objects by dragging them and resize them by their
    // handles. A protected sheet never allows it.
    bool ObjectEditing() const { return objectEditing_; }
    void SetObjectEditing(bool on) { objectEditing_ = on; }
    // The list of a drop-down list object, opened under its field as a click opens it; choosing an
    // entry (click, or arrows and Enter) writes its number into the linked cell. Escape, a click
    // elsewhere or scrolling close it unchosen.
    void OpenDropDown(int objectId);
    void CloseDropDown();
    // The drop-down list object whose list is open; 0 when none.
    int OpenDropDownId() const { return dropId_; }

    // ---- clipboard ----------------------------------------------------------------------------
    // Cells and objects go through the engine's own clipboards, shared by every control of the
    // program; other programs get the copied cells' text on the system clipboard. Ctrl+C, Ctrl+X
    // and Ctrl+V run these unless a KeyDown handler consumes them. Each ends any in-cell edit first.
    // Copies the selected objects, or else the first range of the selection.
    void EditCopy();
    // Copies the first range, then clears it; LockedCells (nothing done) when a protected sheet
    // has locked cells in it. Raises Modified.
    void EditCut();
    // Pastes what was copied last at the selection: objects where they were, cells from the first
    // range's top-left cell (or repeated over a multiple of their size), then selects what it
    // wrote. When another program has put text on the system clipboard since, that text is pasted
    // as typed entries instead. LockedCells on locked cells; raises Modified.
    void EditPaste();
    // The paste of cells with a kind (all, formats, formulas, values) from the engine's clipboard.
    void EditPasteSpecial(sheet::CopyKind kind);
    // True when a paste has something to paste.
    bool CanPaste() const;

    // ---- the engine's own dialogs -------------------------------------------------------------
    // Each ends any in-cell edit first, acts on the selection (or the selected object) of the
    // active sheet, returns whether the user confirmed, and raises Modified after a confirmed
    // change. GotoDialog changes no content: it raises SelChange instead.
    bool FontDialog();
    bool AlignmentDialog();
    bool BorderDialog();
    bool PatternDialog();
    bool NumberFormatDialog();
    bool ProtectionDialog();
    bool FormatCellsDialog(FormatPage start);
    bool ColumnWidthDialog();
    bool RowHeightDialog();
    bool DefineNameDialog();
    bool GotoDialog();
    bool FindReplaceDialog(bool replace = true);
    bool PageSetupDialog();
    bool PrinterSetupDialog(Printer& printer);
    bool PrintDialog(Printer& printer, const QString& fileName = {});
    void PrintPreviewDialog(const QString& fileName = {});
    // The object format dialog on the first selected object; false (nothing shown) when none is
    // selected.
    bool ObjectFormatDialog();
    // "Ouvrir fichier..." reads the chosen file into the workbook and reports the type it read;
    // "Enregistrer sous" writes it in the chosen type. `path` (a Windows path) is the proposed
    // name in and the chosen one out. Reading and writing errors reach the caller, which words
    // its own message.
    bool OpenFileDialog(QString& path, sheet::FileType& type);
    bool SaveFileAsDialog(QString& path, sheet::FileType& type);
    // The workbook designer on a copy of the workbook; the copy replaces the content when the
    // user confirms.
    bool WorkbookDesigner();

    // ---- resizing and pressing with the mouse -------------------------------------------------
    // With the sheet unprotected and resizing allowed (the workbook's AllowResize), the right
    // edge of a column is dragged in the column headings and in the frozen title rows, the bottom
    // edge of a row in the row headings; the new size is the workbook's at each move.
    bool ResizingWithMouse() const { return edgeDrag_.has_value(); }
    // Whether a press of the right button first moves the selection to the cell under it (on by
    // default); a form that places the cursor itself for its context menus switches it off.
    bool RightButtonSelects() const { return rightButtonSelects_; }
    void SetRightButtonSelects(bool on) { rightButtonSelects_ = on; }
    // Whether a double click on the active cell opens its editor (on by default); a form that
    // decides itself what a double click does switches it off.
    bool DoubleClickEdits() const { return doubleClickEdits_; }
    void SetDoubleClickEdits(bool on) { doubleClickEdits_ = on; }
    // While a DragOver handler runs: whether a drop at that point is taken. The handler refuses
    // it with false, and the pointer then shows that nothing would be dropped there.
    void SetDropAllowed(bool allowed) { dropAllowed_ = allowed; }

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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class SheetGridView;

    // Where the visible rows and columns fall, in pixels of the grid view.
    struct Geometry {
        double u = 1.0 / 15; // pixels per twip of the sheet (zoom included)
        double headW = 0;    // row-heading strip
        double headH = 0;    // column-heading strip
        std::vector<CellBand> frozenRows, frozenCols, rows, cols;
        double frozenH = 0, frozenW = 0;
    };
    const Geometry& Geo() const;
    void Invalidate();
    void ConnectBook();
    void SyncControls();
    void UpdateScrollBars();
    void UpdateTabs();
    void Redraw();
    void Paint(QPainter& painter);
    void PaintSelection(QPainter& painter, const Geometry& g);
    // The four panes (frozen corner, frozen rows, frozen columns, scrolling part) as object
    // viewports; empty panes are left out.
    std::vector<ObjectViewport> Panes(const Geometry& g) const;
    void PaintObjectPanes(QPainter& painter, const Geometry& g);
    // Object under a point of the grid view, 0 when none.
    int ObjectAtPixels(QPointF p) const;
    // Selects or operates an object under a press; false when the press is on no object.
    bool PressOnObject(QPointF local, Qt::MouseButton button, int shift);
    bool AfterDialog(bool confirmed);
    // Pixel positions of a row's top and a column's left edge (placed beyond the view when out).
    double RowY(int row) const;
    double ColX(int col) const;
    QRectF RangeRect(const sheet::Range& range) const;
    void HitTestPixels(QPointF p, int& row, int& col) const;
    int NextShownRow(int row, int step) const;
    int NextShownCol(int col, int step) const;

    // Selection changes go through here, so that SelChange is raised exactly when the view of
    // the selection changed.
    void ChangeSelection(const std::function<void()>& change);
    void NoteTopLeft(int oldTop, int oldLeft);
    void MoveActive(int dRows, int dCols, bool extend);
    void SelectFromPress(int row, int col, int shift);
    void ExtendTo(int row, int col);

    // Input (SheetControl_Input.cpp).
    void HandleKeyPress(QKeyEvent* event);
    void HandleKeyRelease(QKeyEvent* event);
    // Returns true when the key's built-in action ran.
    bool BuiltInKey(int keyCode, int shift);
    void TypeCharacter(int keyAscii);
    void HandleMousePress(QMouseEvent* event);
    void HandleMouseMove(QMouseEvent* event);
    void HandleMouseRelease(QMouseEvent* event);
    void HandleDoubleClick(QMouseEvent* event);
    void HandleWheel(QWheelEvent* event);
    bool HandleEditorKey(QKeyEvent* event);
    // Ctrl+C, Ctrl+X, Ctrl+V; failures are told. True when the key was one of them.
    bool ClipboardKey(int keyCode, int shift);
    void SelectPasted(const sheet::Range& range);
    // Opens the editor after StartEdit (false when refused) with the text the handler leaves,
    // proposed as the entry followed by what was typed.
    bool OpenEditor(const QString& proposed, const QString& typed);
    // Confirms the edit; false when it stays open (refused, or the entry failed).
    bool ConfirmEdit();
    void CloseEditor();
    void PlaceEditor();
    void FinishToolDrag(QPointF end);
    // Moving and resizing objects with the mouse (SheetControl_Objects.cpp).
    bool ObjectsEditable() const;
    QRectF ObjectFrame(const ObjectViewport& pane, const sheet::DrawingObject& object) const;
    // Starts a resize when the press is on a handle of a selected object.
    bool PressOnHandle(QPointF local);
    void BeginObjectMove(QPointF local);
    // The frames being dragged as they would be dropped now, in pixels of the grid view.
    std::vector<std::pair<int, QRectF>> DraggedFrames() const;
    void FinishObjectDrag();
    void PaintObjectDrag(QPainter& painter) const;
    void UpdateObjectCursor(QPointF local);
    void ChooseDropDown(int row);
    // A column's right edge or a row's bottom edge under a point of the grid view, where the
    // sheet allows it to be dragged.
    struct EdgeDrag {
        bool column = true;
        int index = 0;
        double start = 0;
        int startSize = 0;
    };
    std::optional<EdgeDrag> EdgeAt(QPointF local) const;
    void DragEdge(QPointF local);
    int MouseX(QPointF p) const;
    int MouseY(QPointF p) const;

    QPointer<sheet::Workbook> book_;
    sheet::Workbook* ownBook_ = nullptr;
    int index_ = 0;
    SheetGridView* view_ = nullptr;
    QScrollBar* vbar_ = nullptr;
    QScrollBar* hbar_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QLineEdit* editor_ = nullptr;
    mutable std::optional<Geometry> geo_;
    std::vector<QMetaObject::Connection> bookConnections_;
    std::unique_ptr<DropTarget> dropTarget_;

    int selChangeSuspended_ = 0;
    int selectionDisplay_ = 1;
    bool wholeRowMode_ = false;
    int hScrollMode_ = 2;
    int vScrollMode_ = 2;
    int32_t background_ = 0xFFFFFF;
    int32_t outside_ = 0xA0A0A0;
    int borderStyle_ = 1;
    QString appName_ = QStringLiteral("Zexora");
    int mousePointer_ = 0;
    QPixmap mouseIcon_;
    int toolMode_ = 0;
    std::optional<sheet::ObjectType> insertType_;
    bool arrowsExit_ = true;
    bool enterMovesDown_ = true;
    bool syncing_ = false;
    bool focusInside_ = false;

    // Editing state: the cell being edited and whether an EndEdit handler is running.
    bool editing_ = false;
    int editRow_ = 0;
    int editCol_ = 0;
    int editSheet_ = 0;
    int editSerial_ = 0;
    QString typedAtStart_;
    TextEntryCells textCells_;

    // Mouse state: the anchor of the selection being dragged, and a tool drag in progress.
    int anchorRow_ = 1;
    int anchorCol_ = 1;
    bool dragging_ = false;
    bool headingDrag_ = false;
    bool toolDrag_ = false;
    QPointF toolStart_;
    QPointF toolEnd_;

    // An object drag: the pane it started in, the frames at the press, the handle (-1 moves).
    struct ObjectDrag {
        int handle = -1;
        QPointF start;
        QPointF now;
        int firstRow = 1;
        int firstCol = 1;
        QPointF origin;
        double u = 1.0 / 15;
        std::vector<std::pair<int, QRectF>> frames;
        int reduceTo = 0; // the object a click without a drag selects alone
    };
    std::optional<ObjectDrag> objectDrag_;
    bool objectEditing_ = true;
    bool objectCursor_ = false;
    std::optional<EdgeDrag> edgeDrag_;
    bool edgeCursor_ = false;
    bool rightButtonSelects_ = true;
    bool doubleClickEdits_ = true;
    bool dropAllowed_ = true;
    QListWidget* dropList_ = nullptr;
    int dropId_ = 0;
};

} // namespace ui
