#pragma once
#include <QPixmap>
#include <QPointer>
#include <array>
#include <cstdint>

class ListArtMatrix;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace ui {
class ComboBox;
class MouseWheel;
class ScrollBar;
class SheetControl;
class TextBox;
class Timer;
class ToolBarsControl;
class TreeView;
} // namespace ui

// The controls of an article window, named as the code of every area knows them, with the grid's
// fixed size and colours: the widgets and timers the window builds and lays out, kept apart from
// what the window does with them. The window owns them as its children; here they are only
// pointers, null until the window builds them.
struct ListArtMatrixControls {
    // Rows of the grid: the articles of one view.
    static constexpr int kRows = 50;
    // Slots of the selection buffer.
    static constexpr int kSelectionSlots = 100;
    // Colours of the grid (Windows colour values 0x00BBGGRR).
    static constexpr int32_t kWhite = 0xFFFFFF;
    static constexpr int32_t kSortColumnColour = 0xC0E0FF; // RGB(255,224,192)
    static constexpr int32_t kMarkColour = 0xBBBBBB;       // RGB(187,187,187)
    static constexpr int32_t kReadOnlyColour = 0xFFAAAA;   // RGB(170,170,255)

    ui::SheetControl* F1BookART = nullptr;
    ui::ScrollBar* VScroll1 = nullptr;
    ui::ToolBarsControl* SSActiveToolBars1 = nullptr;
    ui::MouseWheel* MouseWheel = nullptr;
    ui::TextBox* Text1 = nullptr; // the search box
    QLabel* Shape1 = nullptr;     // the red dot beside it while it has the focus
    QLabel* Text2 = nullptr;      // the hover tip of the narrow layout
    QLabel* Text4 = nullptr;      // the tip of the scroll bar's thumb
    QLabel* SSPanel1 = nullptr;   // the quantity panel of the narrow layout
    QLabel* SSPanel2 = nullptr;   // the cover panel of the load
    QWidget* SSPanel3 = nullptr;  // the toolbar panel
    QFrame* Frame1 = nullptr;     // the lower panel
    QFrame* Frame2 = nullptr;     // the drop line
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Command1 = nullptr; // "Filtre"
    QPushButton* Command2 = nullptr; // the sort key
    QPushButton* Command3 = nullptr;
    ui::ComboBox* Combo1 = nullptr; // the filter
    ui::ComboBox* Combo2 = nullptr; // the transfer mode of a virtual base
    ui::TreeView* TreeView1 = nullptr;
    std::array<QLabel*, 2> Info{};
    std::array<QLabel*, 8> ShowInfo{};
    // "Résultats issus d'un calcul étendu": the panel shows the calculation sheet's results.
    QLabel* Label4 = nullptr;
    std::array<QLabel*, 5> ShowTotal{};
    std::array<QLabel*, 5> Image1{};
    // The pointer icons: marked and unmarked selector zone, marked row, (unused), drop possible,
    // no drop.
    std::array<QPixmap, 6> Cursors;
    ui::Timer* Timer1 = nullptr;
    ui::Timer* Timer2 = nullptr;
    ui::Timer* Timer3 = nullptr;
    ui::Timer* Timer4 = nullptr;
    ui::Timer* Timer6 = nullptr;
    ui::Timer* Timer7 = nullptr;
    ui::Timer* Timer8 = nullptr;
    ui::Timer* Timer9 = nullptr;
    ui::Timer* Timer10 = nullptr;
    // The grid's drag icon: Cursors(5), or Cursors(4) while the pointer is over a place that takes
    // the drop (set by the drop side).
    QPixmap DragIcon;
    // The window whose drag passed over this one, remembered by the drop side for the clean-up of
    // the drop line.
    QPointer<ListArtMatrix> DragSourceWindow;
};
