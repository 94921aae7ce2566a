/*
 * Checks the arithmetic that places the controls of a quotation window, without creating any
 * window. A test fills an Input, usually the 12000 x 9000 one from Window with a few fields
 * changed, passes it to Compute and compares the rectangles, visibilities and corrected sizes of
 * the returned Layout. Compute first brings the window up to its minimum size and caps the tree
 * widths, then places the controls from the corrected values, so expected numbers must be worked
 * out from those and not from the input. Everything is in twips until ToPixels, tested last,
 * converts rectangles for a given resolution.
 */
#include "quotewin/shell/PosteGeometry.h"

#include <QString>
#include <gtest/gtest.h>

namespace {

using PosteGeometry::Control;
using PosteGeometry::Shown;

// A window of 12000 x 9000 twips with a caption of 300 and the default tree widths.
PosteGeometry::Input Window(char view, int billSheet = 1) {
    // The three tree widths differ on purpose: a view that used the tree of another would land on
    // other coordinates. A takes 1800, B and X take 2000, M and N take 1500.
    PosteGeometry::Input in;
    in.view = QLatin1Char(view);
    in.width = 12000;
    in.height = 9000;
    in.caption = 300;
    in.taskViewTreeWidth = 1800;
    in.bordereauTreeWidth = 2000;
    in.minuteTreeWidth = 1500;
    in.billSheet = billSheet;
    return in;
}

// The rectangle is given as left, top, width and height, so a right or bottom edge has to be added
// up from it.
struct Expected {
    Control control;
    QRect twips;
    Shown shown;
};

// The view and control loops share the same checks, so a failure needs this label to tell which
// row of the table it came from.
std::string Describe(char view, Control c) {
    return std::string(1, view) + " " + PosteGeometry::Name(c);
}

// Every view places the tree, its splitter, the sheet of the view and its panels from the window's
// size, its caption height and the tree width of the view.
TEST(PosteLayoutTest, EachViewPlacesItsControlsFromTheWindowSize) {
    // A view lists just the controls that matter to it, and what is left out is not checked. The
    // scroll bar flag belongs to the view as a whole and is expected on where the bill's second
    // sheet shows, in B and X.
    struct Case {
        char view;
        int billSheet;
        std::vector<Expected> expected;
        bool scrollBars;
    };
    // The numbers follow from Window. In A, with a tree of 1800, the catalog is 40 wider (1840),
    // the splitter starts 30 after the tree (1830) and the bill 60 after it (1860). The bill then
    // takes 12000 - 1860 - 130 = 10010. The tab strip's top is 9000 - 365 - 300 = 8335, where 300
    // is the caption. In M the tree is 1500, its splitter starts right there and the panel 30
    // further on, at 1530.
    const Case cases[] = {
        {'A',
         1,
         {{Control::Catalog, QRect(0, 515, 1840, 7825), Shown::Yes},
          {Control::Frame2, QRect(0, -100, 1840, 600), Shown::Yes},
          {Control::Frame1, QRect(1830, -100, 50, 8860), Shown::Yes},
          {Control::Frame5, QRect(1830, -100, 50, 8860), Shown::No},
          {Control::F1Book1_0, QRect(1860, 0, 10010, 8325), Shown::Yes},
          {Control::TabStrip1, QRect(0, 8335, 11880, 300), Shown::Yes},
          {Control::Frame10, QRect(0, 90, 100, 265), Shown::No},
          {Control::SSPanel2, QRect(), Shown::No},
          {Control::SSPanel3, QRect(), Shown::No}},
         false},
        {'T',
         1,
         {{Control::Catalog, QRect(0, 515, 11900, 7845), Shown::Yes},
          {Control::Frame2, QRect(0, -100, 11900, 600), Shown::Yes},
          {Control::Label1, QRect(0, 230, 11800, 255), Shown::Yes},
          {Control::Frame1, QRect(1830, -100, 50, 8860), Shown::No},
          {Control::F1Book1_0, QRect(), Shown::No},
          {Control::Frame3, QRect(), Shown::No}},
         false},
        {'B',
         2,
         {{Control::Catalog, QRect(0, 0, 2040, 8335), Shown::Yes},
          {Control::Frame2, QRect(0, -100, 1000, 600), Shown::No},
          {Control::Frame5, QRect(2030, -100, 50, 8860), Shown::Yes},
          {Control::Frame1, QRect(2030, -100, 50, 8860), Shown::No},
          {Control::F1Book1_0, QRect(2060, 0, 9810, 8325), Shown::Yes},
          {Control::Frame10, QRect(3450, 90, 8350, 265), Shown::Yes},
          {Control::Label4, QRect(0, 0, 8350, 265), Shown::Keep}},
         true},
        // No view yet: the sheet the bill shows decides.
        {'X',
         2,
         {{Control::F1Book1_0, QRect(2060, 0, 9810, 8325), Shown::Yes},
          {Control::Frame5, QRect(2030, -100, 50, 8860), Shown::Yes}},
         true},
        {'M',
         1,
         {{Control::Catalog, QRect(0, 0, 1530, 8330), Shown::Yes},
          {Control::Frame3, QRect(1500, -100, 50, 8860), Shown::Yes},
          {Control::SSPanel2, QRect(1530, 0, 10430, 8740), Shown::Yes},
          {Control::F1Book1_2, QRect(1530, 0, 10430, 8740), Shown::Keep},
          {Control::F1Book1_0, QRect(), Shown::No},
          {Control::Frame10, QRect(0, 7950, 100, 265), Shown::No},
          {Control::Frame1, QRect(), Shown::No},
          {Control::Frame5, QRect(), Shown::No},
          // Left from E: the environment's sheet tabs go with its panel.
          {Control::TabStrip1_0, QRect(), Shown::No}},
         false},
        {'N', 1, {{Control::SSPanel2, QRect(1530, 0, 10430, 8740), Shown::Yes}}, false},
        {'E',
         1,
         {{Control::SSPanel3, QRect(0, 0, 11980, 8360), Shown::Yes},
          {Control::F1Book1_1, QRect(50, 340, 11880, 7970), Shown::Yes},
          {Control::TabStrip1_0, QRect(50, 0, 11880, 330), Shown::Keep},
          {Control::ELabel1, QRect(4490, 3980, 3000, 400), Shown::Keep},
          {Control::Frame6, QRect(1440, 430, 10360, 265), Shown::Keep},
          {Control::F1Book1_0, QRect(), Shown::No},
          {Control::SSPanel2, QRect(), Shown::No},
          {Control::Frame10, QRect(), Shown::No}},
         false},
    };
    for (const Case& c : cases) {
        const PosteGeometry::Layout layout = PosteGeometry::Compute(Window(c.view, c.billSheet));
        ASSERT_TRUE(layout.applies) << c.view;
        // The window is well above the minimum of 4500 x 2500, so its size must come back
        // untouched and the rectangles rest on 12000 x 9000.
        EXPECT_FALSE(layout.resized) << c.view;
        EXPECT_EQ(layout.billScrollBars, c.scrollBars) << c.view;
        for (const Expected& e : c.expected) {
            // An empty rectangle in the table: only the visibility is checked.
            if (!e.twips.isNull()) {
                // A default QRect has neither width nor height and is null, which is what the
                // table uses for a position it does not state.
                EXPECT_EQ(layout[e.control].twips, e.twips) << Describe(c.view, e.control);
            }
            EXPECT_EQ(layout[e.control].shown, e.shown) << Describe(c.view, e.control);
        }
        // The refresh panel and the tip box always start hidden; the wait panel covers the window.
        EXPECT_EQ(layout[Control::SSPanel1].twips, QRect(0, 320, 2800, 420)) << c.view;
        EXPECT_EQ(layout[Control::SSPanel1].shown, Shown::No) << c.view;
        EXPECT_EQ(layout[Control::MText2].shown, Shown::No) << c.view;
        EXPECT_EQ(layout[Control::SSPanel5].twips, QRect(0, 0, 12000, 9000)) << c.view;
    }
}

TEST(PosteLayoutTest, ASmallWindowGrowsToTheMinimumAndAMaximisedOneIsRestoredFirst) {
    // Width and height are raised independently: 3000 x 9000 becomes 4500 x 9000, and 12000 x 2499
    // becomes 12000 x 2500. The minimum itself is accepted, so 4500 x 2500 is not resized. A
    // maximised window is restored first only when it has to grow, as the last case shows.
    struct Case {
        int width, height;
        bool maximised;
        int expectedWidth, expectedHeight;
        bool resized, restored;
    };
    const Case cases[] = {
        {3000, 2000, false, 4500, 2500, true, false}, {3000, 2000, true, 4500, 2500, true, true},
        {3000, 9000, true, 4500, 9000, true, true},   {12000, 2499, false, 12000, 2500, true, false},
        {4500, 2500, true, 4500, 2500, false, false},
    };
    for (const Case& c : cases) {
        PosteGeometry::Input in = Window('A');
        in.width = c.width;
        in.height = c.height;
        in.maximised = c.maximised;
        const PosteGeometry::Layout layout = PosteGeometry::Compute(in);
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(layout.width, c.expectedWidth) << what;
        EXPECT_EQ(layout.height, c.expectedHeight) << what;
        EXPECT_EQ(layout.resized, c.resized) << what;
        EXPECT_EQ(layout.restoreFirst, c.restored) << what;
        // The controls are laid out in the enlarged window.
        EXPECT_EQ(layout[Control::SSPanel5].twips, QRect(0, 0, c.expectedWidth, c.expectedHeight)) << what;
        // The same sum as in the large window, now from the corrected height: 2500 - 365 - 300 =
        // 1835. Taken from the given height of 2000 it would be 1335.
        EXPECT_EQ(layout[Control::TabStrip1].twips.top(), c.expectedHeight - 365 - 300) << what;
    }
}

TEST(PosteLayoutTest, TreeWidthsAreCappedAndViewBFoldsANarrowTreeAway) {
    // All three widths are above the limit, and all three are capped although view A uses only the
    // first. The positions below start from the capped value: 3500 + 40 for the catalog's width,
    // 3500 + 60 for the bill's left edge.
    PosteGeometry::Input in = Window('A');
    in.taskViewTreeWidth = 5000;
    in.bordereauTreeWidth = 5000;
    in.minuteTreeWidth = 5000;
    PosteGeometry::Layout layout = PosteGeometry::Compute(in);
    EXPECT_EQ(layout.taskViewTreeWidth, 3500);
    EXPECT_EQ(layout.bordereauTreeWidth, 3500);
    EXPECT_EQ(layout.minuteTreeWidth, 3500);
    EXPECT_EQ(layout[Control::Catalog].twips.width(), 3540);
    EXPECT_EQ(layout[Control::F1Book1_0].twips.left(), 3560);

    // The fold happens between 400 and 401. At 400 the bill and splitter both go to 0; at 401 the
    // usual offsets apply again, giving 401 + 60 = 461 and 401 + 30 = 431.
    struct Case {
        int tree;
        int billLeft;
        int splitterLeft;
    };
    // 400 twips or less: the bill starts at the window's edge, its splitter too.
    const Case cases[] = {{0, 0, 0}, {400, 0, 0}, {401, 461, 431}, {2000, 2060, 2030}};
    for (const Case& c : cases) {
        PosteGeometry::Input b = Window('B', 2);
        b.bordereauTreeWidth = c.tree;
        layout = PosteGeometry::Compute(b);
        EXPECT_EQ(layout[Control::F1Book1_0].twips.left(), c.billLeft) << c.tree;
        // The bill's right margin of 130 stays the same whether or not the tree is folded, so the
        // bill gains the width the tree gives up: 11870 at left 0 against 9810 at left 2060.
        EXPECT_EQ(layout[Control::F1Book1_0].twips.width(), 12000 - c.billLeft - 130) << c.tree;
        EXPECT_EQ(layout[Control::Frame5].twips.left(), c.splitterLeft) << c.tree;
        EXPECT_EQ(layout[Control::Frame5].shown, Shown::Yes) << c.tree;
        // The banner moves with the bill, not with the tree: 1390 when folded, 2060 + 1390 = 3450
        // with a tree of 2000.
        EXPECT_EQ(layout[Control::Frame10].twips.left(), c.billLeft + 1390) << c.tree;
    }

    // The widths a stored bill gives back.
    EXPECT_EQ(PosteGeometry::StoredTreeWidths(0, -5, 5000), (PosteGeometry::TreeWidths{1800, 2000, 3500}));
    // Zero and negative stored widths count as none and give the defaults, as above. From 1 on the
    // stored value is kept, so a width of 1 stays 1, and the limit of 3500 still applies: 3501
    // becomes 3500.
    EXPECT_EQ(PosteGeometry::StoredTreeWidths(1, 3500, 3501), (PosteGeometry::TreeWidths{1, 3500, 3500}));
}

TEST(PosteLayoutTest, TheBannersAreNeverNarrowerThanAHundredTwips) {
    // Worked through: with a width of 5251 and a tree of 3500 the bill starts at 3560, and 5251 -
    // 1590 - 3560 = 101 is kept. With 3750 the window first grows to 4500, so a tree of 2000 gives
    // 4500 - 1590 - 2060 = 850.
    struct Case {
        char view;
        int width;
        int tree;
        int expected;
    };
    // The bill's banner is W - 1590 - the bill's left, the environment's W - 1590 - 50, but 100
    // when that is not above 100.
    const Case cases[] = {
        {'B', 4500, 3000, 100},                         // -150
        {'B', 5150, 3500, 100},                         // 0
        {'B', 5250, 3500, 100},                         // exactly 100
        {'B', 5251, 3500, 101}, {'B', 3750, 2000, 850}, // the minimum width of 4500 first
        {'E', 4500, 0, 2860},   {'E', 1000, 0, 2860},
    };
    for (const Case& c : cases) {
        PosteGeometry::Input in = Window(c.view, 2);
        in.width = c.width;
        // Matters to the B cases only. In E the banner is measured from a fixed left of 50, so
        // both E cases, once at the width of 4500, give 4500 - 1590 - 50 = 2860.
        in.bordereauTreeWidth = c.tree;
        const PosteGeometry::Layout layout = PosteGeometry::Compute(in);
        const Control banner = c.view == 'B' ? Control::Frame10 : Control::Frame6;
        EXPECT_EQ(layout[banner].twips.width(), c.expected) << c.view << " " << c.width;
        EXPECT_EQ(layout[banner].twips.height(), 265) << c.view << " " << c.width;
    }
}

TEST(PosteLayoutTest, NothingIsLaidOutWhileSuspendedClosingOrMinimised) {
    // Each pass turns on exactly one of the three conditions, so each is shown to be enough by
    // itself.
    for (int flag = 0; flag < 3; ++flag) {
        PosteGeometry::Input in = Window('A');
        // Below the minimum of 4500 on purpose: without one of the flags this window would be
        // enlarged, so resized staying false shows that the growth is skipped as well as the
        // placing.
        in.width = 3000;
        in.noResize = flag == 0;
        in.quitting = flag == 1;
        in.minimised = flag == 2;
        const PosteGeometry::Layout layout = PosteGeometry::Compute(in);
        EXPECT_FALSE(layout.applies) << flag;
        EXPECT_FALSE(layout.resized) << flag;
    }
}

TEST(PosteLayoutTest, TwipsBecomePixelsAtTheScreensLogicalResolution) {
    // 15 twips a pixel at 96 dots an inch, 10 at 144; edges are rounded, so neighbours stay joined.
    EXPECT_EQ(PosteGeometry::ToPixels(QRect(0, 515, 1840, 7825), 96, 96), QRect(0, 34, 123, 522));
    // Both edges are rounded and the size is their difference. Here the top is 51.5, rounded to
    // 52, and the bottom (515 + 7825) / 10 = 834, so the height is 782. Rounding 782.5 by itself
    // could give 783 and leave the rectangle one pixel too long.
    EXPECT_EQ(PosteGeometry::ToPixels(QRect(0, 515, 1840, 7825), 144, 144), QRect(0, 52, 184, 782));
    // The shared edge at 1837 twips is no whole number of pixels (122.47). Both rectangles must
    // round it to 122, or a gap or an overlap would appear between tree and bill.
    const QRect tree = PosteGeometry::ToPixels(QRect(0, 0, 1837, 100), 96, 96);
    const QRect bill = PosteGeometry::ToPixels(QRect(1837, 0, 5000, 100), 96, 96);
    // The edge is computed as left plus width because QRect::right() gives the last pixel inside,
    // one less than this.
    EXPECT_EQ(tree.left() + tree.width(), bill.left());
    // Negative positions round to the nearest pixel too: -100 / 15 = -6.67 becomes -7, and the
    // bottom edge 500 / 15 = 33.3 becomes 33, which makes the height 40.
    EXPECT_EQ(PosteGeometry::ToPixels(QRect(0, -100, 50, 600), 96, 96), QRect(0, -7, 3, 40));
}

} // namespace
