#pragma once
#include <QString>
#include <array>
#include <cstdint>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollBar;
namespace ui {
class ComboBox;
class Frame3D;
class Label;
class Panel3D;
class TabStrip;
class TextBox;
class Timer;
} // namespace ui

// The controls of a quotation window, named as the code of every area knows them: the widgets
// and timers the window builds and lays out, kept apart from what the window does with them. The
// window owns them as its children; here they are only pointers, null until the window builds them.
struct PosteControls {
    // The wait panel shown over the window while a task is created or the window switched.
    QLabel* SSPanel5 = nullptr;

    // --- The shell's panels, frames and timers. The tab strips: 0 the environment's sheets, 1 the
    // six views.
    std::array<ui::TabStrip*, 2> TabStrip1{};
    ui::Panel3D* SSPanel1 = nullptr;
    QLabel* Picture1 = nullptr;
    ui::Label* Label6 = nullptr;
    ui::Panel3D* SSPanel2 = nullptr;
    ui::Panel3D* SSPanel3 = nullptr;
    ui::Panel3D* SSPanel6 = nullptr;
    ui::Label* Label7 = nullptr;
    std::array<QPushButton*, 6> CommandX{};
    ui::Frame3D* Frame1 = nullptr;
    ui::Frame3D* Frame5 = nullptr;
    ui::Frame3D* Frame3 = nullptr;
    ui::Frame3D* Frame2 = nullptr;
    ui::Label* Label1 = nullptr;
    ui::Panel3D* Frame10 = nullptr;
    ui::Label* Label4 = nullptr;
    ui::Panel3D* Frame6 = nullptr;
    ui::Label* Label5 = nullptr;
    ui::Label* ELabel1 = nullptr;
    ui::Frame3D* Frame4 = nullptr;
    ui::Label* Label2 = nullptr;
    ui::Label* Label3 = nullptr;
    ui::TextBox* Text2 = nullptr;
    ui::TextBox* MText2 = nullptr;
    QListWidget* List1 = nullptr;
    // The window's timers; the deferred close's is the file commands'.
    ui::Timer* Timer1 = nullptr;
    ui::Timer* Timer2 = nullptr;
    ui::Timer* Timer3 = nullptr;
    ui::Timer* Timer4 = nullptr;
    ui::Timer* Timer5 = nullptr;
    ui::Timer* Timer6 = nullptr;
    ui::Timer* Timer8 = nullptr;
    ui::Timer* Timer9 = nullptr;
    ui::Timer* Timer10 = nullptr;
    ui::Timer* Timer11 = nullptr;
    ui::Timer* Timer12 = nullptr;
    ui::Timer* Timer15 = nullptr;
    ui::Timer* Timer20 = nullptr;
    ui::Timer* Timer21 = nullptr;
    ui::Timer* Blinker = nullptr;
    ui::Timer* MTimer1 = nullptr;
    ui::Timer* MTimer2 = nullptr;

    // --- The controls the views change. The captions over the build-up panel's totals and the
    // labels of its task; view N shows other captions and hides the labels.
    std::array<ui::Label*, 2> Info{};
    ui::Label* MLabel1 = nullptr;
    ui::Label* Label8 = nullptr;
    ui::Label* TheUserLabel = nullptr;
    std::array<ui::Label*, 7> ShowTotal{};
    // The fields of the build-up line under the cursor, the line bar and the page bar beside the
    // sheet, and the check box that shows the header panel.
    std::array<ui::Label*, 8> ShowInfo1{};
    QScrollBar* VScroll1 = nullptr;
    QScrollBar* VScroll2 = nullptr;
    QCheckBox* SSCheck1 = nullptr;

    // --- The controls of the in-cell edits. The pick list of time units and currencies laid over
    // environment cells.
    ui::ComboBox* Combo1 = nullptr;
    // The button under an open build-up pick list, made by its first opening.
    QPushButton* EditButton = nullptr;

    // --- How the window draws the bill's kinds of rows.
    // The font of a kind of bill rows.
    struct RowFont {
        QString Name = QStringLiteral("Arial");
        int16_t Size = 8;
        bool Bold = true;
        bool Italic = false;
        bool Underline = false;
        bool Strikeout = false;
        int32_t CrColor = 0;
        bool Outline = false;
        bool Shadow = false;
    };
    // Sub-total rows (with their alignment), the second and the third kinds of rows.
    RowFont STp;
    RowFont MTp;
    RowFont NTp;
    int16_t STHAlign = 4;
    bool STbWordWrap = true;
    int16_t STVAlign = 2;
    int16_t STnOrientation = 0;
};
