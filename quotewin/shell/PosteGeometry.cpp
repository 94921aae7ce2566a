/*
 * Turns a window's size, caption height, view letter and tree widths into a rectangle and a
 * visibility for its controls, touching no widget and keeping no state between calls. Compute
 * first settles the size and the tree widths, then sets values common to the views, and lets the
 * branch of the view in force overwrite them. Its results are in twips, which ToPixels converts
 * for a given screen resolution. StoredTreeWidths replaces widths too small to use, a case that
 * Compute, which only caps them from above, does not handle.
 */
#include "quotewin/shell/PosteGeometry.h"

#include <algorithm>
#include <cmath>

namespace PosteGeometry {

namespace {

// Design sizes of the controls whose size the layout does not compute.
constexpr int Label1Top = 230;
constexpr int Label1Height = 255;
constexpr int BannerHeight = 265;
constexpr int NoticeWidth = 2400;
constexpr int NoticeHeight = 900;
constexpr int EnvironWaitWidth = 3000;
constexpr int EnvironWaitHeight = 400;
constexpr int EnvironTabsHeight = 330;
constexpr int EnvironBookLeft = 50;
constexpr int EnvironBookTop = 340;

QRect Centred(int outerWidth, int outerHeight, int width, int height) {
    return QRect((outerWidth - width) / 2, (outerHeight - height) / 2, width, height);
}

// A banner starts 1390 twips right of its sheet's left edge and runs to 200 twips short of the
// window's right edge, never narrower than the minimum.
int BannerWidth(int windowWidth, int sheetLeft) {
    // 1590 is the 1390 of the banner's offset plus the 200 left free at the right. With a window
    // of 12000 and a sheet at 50, the banner starts at 1440, is 10360 wide and ends at 11800.
    const int width = windowWidth - 1590 - sheetLeft;
    return width > MinBannerWidth ? width : MinBannerWidth;
}

} // namespace

const char* Name(Control control) {
    // The names are looked up by the enumerator's value, so their order must follow Control
    // exactly. A control added or moved there needs the same change here, otherwise the names
    // after it shift.
    static constexpr std::array<const char*, ControlCount> names{
        "SSPanel5", "TabStrip1_1", "Catalog",     "Frame2",  "Label1", "Frame1",   "Frame5",
        "Frame3",   "F1Book1_0",   "F1Book1_2",   "Frame10", "Label4", "Frame4",   "SSPanel2",
        "SSPanel3", "F1Book1_1",   "TabStrip1_0", "ELabel1", "Frame6", "SSPanel1", "MText2"};
    return names[std::size_t(control)];
}

Layout Compute(const Input& in) {
    Layout out;
    // Returns before applies is set, so the caller has to test applies before using any rectangle.
    if (in.noResize || in.quitting || in.minimised)
        return out;
    out.applies = true;
    // Everything below is laid out for the raised size W by H, not the size passed in; resized
    // tells the caller that the two differ.
    const int W = std::max(in.width, MinWidth);
    const int H = std::max(in.height, MinHeight);
    const int C = in.caption;
    out.width = W;
    out.height = H;
    out.resized = W != in.width || H != in.height;
    // Set only when a maximised window is also below a minimum size.
    out.restoreFirst = out.resized && in.maximised;
    out.taskViewTreeWidth = std::min(in.taskViewTreeWidth, MaxTreeWidth);
    out.bordereauTreeWidth = std::min(in.bordereauTreeWidth, MaxTreeWidth);
    out.minuteTreeWidth = std::min(in.minuteTreeWidth, MaxTreeWidth);
    const int taskTree = out.taskViewTreeWidth;
    const int billTree = out.bordereauTreeWidth;
    const int minuteTree = out.minuteTreeWidth;

    auto& c = out;
    c[Control::SSPanel5].twips = QRect(0, 0, W, H);
    c[Control::MText2] = {QRect(), Shown::No};
    c[Control::SSPanel1] = {RefreshPanel, Shown::No};
    // Heights counted from the bottom also give up the caption C. With H 8000 and C 400 the
    // strip's top is at 7235.
    c[Control::TabStrip1] = {QRect(0, H - 365 - C, W - 120, TabStripHeight), Shown::Yes};
    c[Control::Frame4].twips = Centred(W, H, NoticeWidth, NoticeHeight);
    c[Control::Frame10].twips = QRect(0, 90, MinBannerWidth, BannerHeight);
    c[Control::Frame6].twips = QRect(0, 430, MinBannerWidth, BannerHeight);
    c[Control::F1Book1_1].shown = Shown::No;
    c[Control::F1Book1_2].shown = Shown::No;
    // The environment's sheet tabs belong to its panel: they go with it, and in view E the
    // environment shows them with its grid.
    c[Control::TabStrip1_0].shown = Shown::No;
    // Splitters run from above the window's top to below its bottom, so dragging never shows an end.
    const int splitterHeight = H + 160 - C;

    const QChar view = in.view;
    if (view == QLatin1Char('T')) {
        for (Control hidden : {Control::Frame3, Control::SSPanel2, Control::SSPanel3, Control::F1Book1_0,
                               Control::Frame10, Control::Frame6})
            c[hidden].shown = Shown::No;
        c[Control::Frame2] = {QRect(0, -100, W - 100, 600), Shown::Yes};
        c[Control::Frame1] = {QRect(taskTree + 30, -100, SplitterWidth, splitterHeight), Shown::No};
        // Copies the hidden state along with the position, so neither splitter shows in this view.
        c[Control::Frame5] = c[Control::Frame1];
        c[Control::Catalog] = {QRect(0, 515, W - 100, H - 855 - C), Shown::Yes};
        c[Control::Label1] = {QRect(0, Label1Top, W - 100 - 100, Label1Height), Shown::Yes};
    } else if (view == QLatin1Char('M') || view == QLatin1Char('N')) {
        for (Control hidden : {Control::Frame2, Control::Frame10, Control::Frame6, Control::SSPanel3,
                               Control::F1Book1_0, Control::Frame1, Control::Frame5})
            c[hidden].shown = Shown::No;
        // Only the rectangle is assigned, because assigning the whole entry would replace the
        // hidden state set by the loop above.
        c[Control::Frame2].twips = QRect(0, -100, 1000, 600);
        c[Control::Label1] = {QRect(0, Label1Top, 1000, Label1Height), Shown::Keep};
        const QRect tree(0, 0, minuteTree + 30, H - 370 - C);
        c[Control::Catalog] = {tree, Shown::Yes};
        c[Control::Frame3] = {QRect(minuteTree, -100, SplitterWidth, splitterHeight), Shown::Yes};
        // QRect::right() is one less than left plus width, so the edge is computed by hand. A tree
        // width of 1500 gives a tree 1530 wide and a panel starting at 1530, with the splitter at
        // 1500.
        const int panelLeft = tree.left() + tree.width();
        c[Control::SSPanel2] = {QRect(panelLeft, 0, W - panelLeft - 40, H + 40 - C), Shown::Yes};
        // The sheet shows once a task's build-up is open.
        c[Control::F1Book1_2] = {c[Control::SSPanel2].twips, Shown::Keep};
        c[Control::Frame10].twips.moveTopLeft(QPoint(0, H - 750 - C));
    } else if (view == QLatin1Char('E')) {
        for (Control hidden : {Control::Frame2, Control::Frame10, Control::SSPanel2, Control::Frame1,
                               Control::Frame5, Control::Frame3, Control::F1Book1_0})
            c[hidden].shown = Shown::No;
        c[Control::Frame2].twips = QRect(0, -100, 1000, 600);
        const QRect panel(0, 0, W - 20, H - 340 - C);
        c[Control::SSPanel3] = {panel, Shown::Yes};
        // Centred within the panel's own size, not the window's.
        c[Control::ELabel1].twips =
            Centred(panel.width(), panel.height(), EnvironWaitWidth, EnvironWaitHeight);
        c[Control::TabStrip1_0] = {QRect(EnvironBookLeft, 0, panel.width() - 100, EnvironTabsHeight),
                                   Shown::Keep};
        // The height stops at zero when the panel is too short for the tabs above the sheet and
        // the margin of 50 below it.
        c[Control::F1Book1_1] = {QRect(EnvironBookLeft, EnvironBookTop, panel.width() - 100,
                                       std::max(0, panel.height() - EnvironBookTop - 50)),
                                 Shown::Yes};
        c[Control::Frame6].twips =
            QRect(EnvironBookLeft + 1390, 430, BannerWidth(W, EnvironBookLeft), BannerHeight);
    } else {
        // A, B, and a window that shows no view yet: the bill workbook beside the tree.
        for (Control hidden : {Control::Frame3, Control::SSPanel2, Control::SSPanel3})
            c[hidden].shown = Shown::No;
        c[Control::F1Book1_0].shown = Shown::Yes;
        // With no view letter yet, the bill sheet decides: 2 takes the layout of view B, any other
        // value that of view A.
        const bool taskSheet = view == QLatin1Char('A') || (view != QLatin1Char('B') && in.billSheet != 2);
        if (taskSheet) {
            c[Control::Frame10].shown = Shown::No;
            c[Control::Frame6].shown = Shown::No;
            const QRect tree(0, 515, taskTree + 40, H - 875 - C);
            c[Control::Catalog] = {tree, Shown::Yes};
            c[Control::Frame2] = {QRect(0, -100, tree.width(), 600), Shown::Yes};
            c[Control::Label1] = {QRect(0, Label1Top, tree.width(), Label1Height), Shown::Yes};
            c[Control::Frame1] = {QRect(taskTree + 30, -100, SplitterWidth, splitterHeight), Shown::Yes};
            c[Control::Frame5] = {c[Control::Frame1].twips, Shown::No};
            // For a tree width of 1800 the tree is 1840 wide, the splitter starts at 1830 and the
            // sheet at 1860, so the splitter overlaps the tree's edge.
            const int left = taskTree + 60;
            c[Control::F1Book1_0].twips = QRect(left, 0, W - left - 130, tree.height() + 500);
        } else {
            c[Control::Frame2] = {QRect(0, -100, 1000, 600), Shown::No};
            c[Control::Label1] = {QRect(0, Label1Top, 1000, Label1Height), Shown::Keep};
            c[Control::Frame6].shown = Shown::No;
            const QRect tree(0, 0, billTree + 40, H - 365 - C);
            c[Control::Catalog] = {tree, Shown::Yes};
            const QRect splitter(billTree + 30, -100, SplitterWidth, splitterHeight);
            c[Control::Frame1] = {splitter, Shown::No};
            c[Control::Frame5] = {splitter, Shown::Yes};
            int left = billTree + 60;
            // Must come before the sheet and its banner are placed, since both start from left.
            // The tree keeps its own rectangle and stays shown.
            if (billTree <= FoldedTreeWidth) {
                // The tree is folded away: only its splitter stays, at the window's edge.
                left = 0;
                c[Control::Frame5].twips.moveLeft(0);
            }
            c[Control::F1Book1_0].twips = QRect(left, 0, W - left - 130, tree.height() - 10);
            c[Control::Frame10] = {QRect(left + 1390, 90, BannerWidth(W, left), BannerHeight), Shown::Yes};
            out.billScrollBars = true;
        }
    }
    // Read after the branches, as they move and widen Frame10. The label fills it from its own
    // corner, hence the origin at 0, 0.
    const QRect banner = c[Control::Frame10].twips;
    c[Control::Label4] = {QRect(0, 0, banner.width(), banner.height()), Shown::Keep};
    return out;
}

TreeWidths StoredTreeWidths(int taskView, int bordereau, int minute) {
    // Zero and negative widths count as not set and take the view's fallback; larger ones are
    // capped at MaxTreeWidth.
    const auto fit = [](int width, int fallback) {
        return width < 1 ? fallback : std::min(width, MaxTreeWidth);
    };
    return {fit(taskView, 1800), fit(bordereau, 2000), fit(minute, 1500)};
}

QRect ToPixels(const QRect& twips, double logicalDpiX, double logicalDpiY) {
    // There are 1440 twips to the inch, so at 96 dpi one pixel is 15 twips and a left edge of 1860
    // becomes 124.
    const auto px = [](int t, double dpi) { return int(std::lround(double(t) * dpi / 1440.0)); };
    const int left = px(twips.left(), logicalDpiX);
    const int top = px(twips.top(), logicalDpiY);
    // Edges are rounded, not widths, so rectangles that touch in twips still touch in pixels. At
    // 96 dpi, a left of 7 and a width of 7 round to edges 0 and 1, one pixel wide, where the width
    // alone would round to 0.
    const int right = px(twips.left() + twips.width(), logicalDpiX);
    const int bottom = px(twips.top() + twips.height(), logicalDpiY);
    // A rectangle whose computed size went negative in a small window comes out empty.
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

} // namespace PosteGeometry
