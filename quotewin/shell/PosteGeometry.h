#pragma once
#include <QChar>
#include <QRect>
#include <array>
#include <cstddef>

// Where the controls of a quotation window go for the view in force, in twips, computed from the
// window's size alone: no widget is read or moved here, so every rule can be checked on the
// rectangles it gives. The window applies the result to its widgets (Poste::Form_Resize).
namespace PosteGeometry {

// Every control the layout places. The four controls of the environment panel (its workbook, its
// sheet tabs, its wait label and its edit banner) are placed relative to that panel, the tree's
// title label inside the title band and the bill's banner label inside the banner; all the others
// in the window. A sheet shows only with the panel it belongs to.
enum class Control {
    SSPanel5,    // wait panel over the whole window
    TabStrip1,   // the six view tabs along the bottom
    Catalog,     // the task tree
    Frame2,      // title band above the tree
    Label1,      // its text
    Frame1,      // splitter of view A
    Frame5,      // splitter of view B
    Frame3,      // splitter of views M and N
    F1Book1_0,   // the bill workbook (task sheet in A, bill of quantities in B)
    F1Book1_2,   // the build-up and nomenclature sheet, over the build-up panel
    Frame10,     // edit banner of the bill of quantities
    Label4,      // its text
    Frame4,      // "Un instant..." notice
    SSPanel2,    // build-up panel
    SSPanel3,    // environment panel
    F1Book1_1,   // environment workbook
    TabStrip1_0, // environment sheet tabs
    ELabel1,     // "Un instant S.V.P..." of the environment
    Frame6,      // edit banner of the environment
    SSPanel1,    // refresh-required panel
    MText2,      // tip box over the build-up sheet
    Count
};
inline constexpr std::size_t ControlCount = std::size_t(Control::Count);

// The name the control has in the window (objectName of its widget).
const char* Name(Control control);

// Whether the layout shows a control, hides it, or leaves its visibility to the code that decides
// its content (a banner, the wait panel).
enum class Shown { Keep, Yes, No };

struct Placement {
    QRect twips;
    Shown shown = Shown::Keep;
};

// Design widths of the splitters and of the notice frames.
inline constexpr int SplitterWidth = 50;
inline constexpr int TabStripHeight = 300;
// The refresh panel of the environment view.
inline constexpr QRect RefreshPanel{0, 320, 2800, 420};
// Tree widths above this are laid out at it.
inline constexpr int MaxTreeWidth = 3500;
// The smallest window the layout accepts.
inline constexpr int MinWidth = 4500;
inline constexpr int MinHeight = 2500;
// View B folds the tree away when it is this narrow or narrower.
inline constexpr int FoldedTreeWidth = 400;
// The banners are never narrower.
inline constexpr int MinBannerWidth = 100;

struct Input {
    // A, T, B, M, N or E; any other letter (no view yet) lays out the bill as A or B would, by
    // the sheet it shows.
    QChar view;
    // The window's outer size and the height of a window caption.
    int width = 0;
    int height = 0;
    int caption = 0;
    // The tree widths of views A, B and M/N.
    int taskViewTreeWidth = 0;
    int bordereauTreeWidth = 0;
    int minuteTreeWidth = 0;
    // The bill workbook's active sheet: 1 the task sheet, 2 the bill of quantities.
    int billSheet = 1;
    bool maximised = false;
    bool minimised = false;
    bool noResize = false;
    bool quitting = false;
};

struct Layout {
    // False: the window changes nothing (layout suspended, window closing or minimised).
    bool applies = false;
    // The window must leave its maximised state before it takes the size below.
    bool restoreFirst = false;
    // The window's size after the minimum size, and whether it changed.
    int width = 0;
    int height = 0;
    bool resized = false;
    // The tree widths after the cap, written back to the window.
    int taskViewTreeWidth = 0;
    int bordereauTreeWidth = 0;
    int minuteTreeWidth = 0;
    // The bill workbook shows its own scroll bars (view B); the task sheet scrolls with the tree.
    bool billScrollBars = false;
    std::array<Placement, ControlCount> controls{};

    const Placement& operator[](Control c) const { return controls[std::size_t(c)]; }
    Placement& operator[](Control c) { return controls[std::size_t(c)]; }
};

Layout Compute(const Input& in);

// The tree widths read back from a stored bill: a width below 1 takes its view's default (1800
// for A, 2000 for B, 1500 for M and N), one above the cap the cap.
struct TreeWidths {
    int taskView = 0;
    int bordereau = 0;
    int minute = 0;
    bool operator==(const TreeWidths&) const = default;
};
TreeWidths StoredTreeWidths(int taskView, int bordereau, int minute);

// Twips to device-independent pixels at the screen's logical resolution (1440 twips an inch),
// rounded to the nearest pixel so that adjacent rectangles stay adjacent.
QRect ToPixels(const QRect& twips, double logicalDpiX, double logicalDpiY);

} // namespace PosteGeometry
