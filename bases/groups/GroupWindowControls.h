#pragma once
#include <QPixmap>
#include <array>

class QPushButton;
class QWidget;

namespace ui {
class CheckBox;
class ComboBox;
class Label;
class Panel3D;
class Shape;
class SheetControl;
class Timer;
class TextBox;
class ToolBarsControl;
class TreeView;
} // namespace ui

// The controls of a group window, named as the code of every area knows them: the widgets and
// timers the window builds and lays out. The window owns them as its children; here they are only
// pointers, null until the window builds them.
struct GroupWindowControls {
    // The list (0) and the content sheet (1).
    std::array<ui::SheetControl*, 2> F1BookGROUP{};
    ui::TreeView* TreeView1 = nullptr;
    QPushButton* Command2 = nullptr;
    ui::ToolBarsControl* SSActiveToolBars1 = nullptr;
    QWidget* Client = nullptr; // the area below the toolbars
    QWidget* Frame4 = nullptr;
    ui::Label* Label3 = nullptr;
    QWidget* Frame5 = nullptr;
    ui::Label* Label4 = nullptr;
    ui::CheckBox* Check1 = nullptr;
    QWidget* Frame7 = nullptr;
    ui::Label* Label53 = nullptr;
    ui::Label* Label54 = nullptr;
    ui::Label* Label55 = nullptr;
    ui::Label* Label56 = nullptr;
    ui::Label* Label6 = nullptr;
    ui::Label* Label10 = nullptr;
    std::array<ui::CheckBox*, 5> SSCheck1{};
    QWidget* Frame6 = nullptr;
    ui::Label* Label2 = nullptr;
    ui::TextBox* Text1 = nullptr;
    ui::Shape* Shape1 = nullptr;
    QWidget* Frame1 = nullptr;
    ui::Label* Label5 = nullptr;
    ui::ComboBox* Combo1 = nullptr;
    std::array<ui::Label*, 6> Image1{};
    ui::Panel3D* SSPanel3 = nullptr;
    ui::Panel3D* SSPanel1 = nullptr;
    ui::Panel3D* SSPanel2 = nullptr;
    QWidget* Frame9 = nullptr;
    // The drop marker of an article dragged over the content sheet.
    QWidget* Frame2 = nullptr;
    // Pointer pictures: 0 and 1 over the row heading of a marked and an unmarked row, 2 over a
    // marked row, 5 the drag picture.
    std::array<QPixmap, 6> Cursors;
    ui::Timer* Timer1 = nullptr;
    ui::Timer* Timer2 = nullptr;
    ui::Timer* Timer4 = nullptr;
    ui::Timer* Timer7 = nullptr;
    ui::Timer* Timer8 = nullptr;
    ui::Timer* Timer10 = nullptr;
};
