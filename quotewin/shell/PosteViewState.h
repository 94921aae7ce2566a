#pragma once
#include <cstdint>

// What the view switch of a quotation window keeps between two switches: the width of the tree in
// each view, where the last switches left the bill, the guards of a switch under way and of a
// change of pricing mode, and whether the environment asks for a refresh. The window's view
// switch and layout keep them; an area that needs one reads it through the window.
struct PosteViewState {
    // Tree widths in twips of views A, B, and M and N.
    int32_t TaskViewTreeWidth = 1500;
    int32_t BordereauTreeWidth = 2000;
    int32_t MinuteTreeWidth = 1500;
    // Set on entering B, cleared on entering A or T: where F4 on the build-up sheet goes back to.
    bool BordereauViewLast = false;
    // The first entry into B puts the cursor in column 2.
    bool BordereauEnteredOnce = false;
    // The caller shows the wait panel with its own caption and hides it itself.
    bool KeepWaitPanel = false;
    // A switch started from the view strip runs: further clicks on it are ignored.
    bool TabSwitchRunning = false;
    // Whether the reorganisation changed the tree; a switch clears it.
    bool ReorganisationChanged = false;
    // A change of pricing mode is running.
    bool ModeChangeRunning = false;
    // Set while the window switch of the main window makes it current: no layout meanwhile.
    bool NoResize = false;
    // The environment needs a refresh (SetNeedEnvirRefresh).
    bool NeedEnvirRefresh = true;
    // The zoom chosen in the main window's combo, applied by Timer6 to the sheet of the view.
    int16_t TempValZoom = 0;
};
