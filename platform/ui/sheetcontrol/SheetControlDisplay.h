#pragma once
#include <QFont>
#include <QPixmap>
#include <QString>
#include <cstdint>

#include "platform/ui/sheetcontrol/SheetControlGeometry.h"

class QPainter;
class QScrollBar;
class QTabBar;

namespace ui {

class SheetControl;

// How a sheet control shows its sheet: frozen panes, headings, grid lines, scroll bars and tabs,
// zoom, colours, border, the selection's display and the mouse pointer; it lays out the child
// widgets and paints the cells. Reached by SheetControl::Display().
class SheetControlDisplay {
public:
    explicit SheetControlDisplay(SheetControl& control) : c_(control) {}

    // ---- frozen panes -------------------------------------------------------------------------
    int FrozenRows() const;
    int FrozenColumns() const;
    void SetFrozenRows(int rows);
    void SetFrozenColumns(int cols);
    void SetFrozenPanes(int rows, int cols);

    // ---- display switches ---------------------------------------------------------------------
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
    // Both bars set with one layout of the child widgets.
    void SetShowScrollBars(int hMode, int vMode);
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
    // 0 hidden, 1 normal (full highlight while focused, the frame only without), 2 always shown.
    int SelectionDisplay() const { return selectionDisplay_; }
    void SetSelectionDisplay(int mode);

    // ---- mouse pointer ------------------------------------------------------------------------
    // 0 default, 11 hourglass, 1..15 system shapes, 99 the custom icon.
    int MousePointer() const { return mousePointer_; }
    void SetMousePointer(int pointer);
    void SetMouseIcon(const QPixmap& icon);

private:
    friend class SheetControl;
    friend class SheetGridView;
    friend class SheetControlGeometry;
    friend class SheetControlObjects;
    friend class SheetControlEditing;
    friend class SheetControlClipboard;
    friend class SheetControlDialogs;
    friend class SheetControlInput;

    void SyncControls();
    void UpdateTabs();
    void BuildTabs();
    int TabHeight() const;
    void Paint(QPainter& painter);
    void PaintSelection(QPainter& painter, const SheetControlGeometry::Geometry& g);

    SheetControl& c_;
    QScrollBar* vbar_ = nullptr;
    QScrollBar* hbar_ = nullptr;
    QTabBar* tabs_ = nullptr;
    int selectionDisplay_ = 1;
    int hScrollMode_ = 2;
    int vScrollMode_ = 2;
    int32_t background_ = 0xFFFFFF;
    int32_t outside_ = 0xA0A0A0;
    int borderStyle_ = 1;
    QString appName_ = QStringLiteral("Zexora");
    int mousePointer_ = 0;
    QPixmap mouseIcon_;
    // The font the tab height was last measured for, and that height (-1: none yet).
    mutable QFont tabHeightFont_;
    mutable int tabHeightOfFont_ = -1;
};

} // namespace ui
