#pragma once
#include <QString>
#include <cstdint>

// Where the in-cell edits and selections of a quotation window's three sheets stand between the
// control's events: the texts a cell had when its edit began, how the edit started, the pick list
// over a build-up cell and the last selections. The window's edit and selection handlers keep
// them; an area that needs one reads it through the window.
struct PosteEditState {
    // Texts of the cell when its edit began: a build-up kind cell (its formula, else its text) and
    // an environment cell.
    QString MinuteFormulaBeforeEdit;
    QString MinuteTextBeforeEdit;
    QString EnvironTextBeforeEdit;
    // F2 started the edit; a key went down on the bill workbook since the last key up or mouse
    // down (an edit it does not cover was started with the mouse).
    bool EditStartedWithF2 = false;
    bool BordereauKeyIsDown = false;
    // A build-up pick list is taking the focus; which one is open (4 currencies, 5 labour kinds,
    // 6 supply kinds).
    bool PickListOpening = false;
    int16_t PickListKind = 0;
    // The quantity of an option task is being edited: the accepted value marks it.
    bool OptionQuantityEdit = false;
    // The control reported a selection change of the bill on its own: from then on every key and
    // mouse release runs the full update.
    bool BordereauSelChangePending = false;
    // The bill sheet (1 or 2) the control was last configured for; 0 before the first time.
    int BordereauSheetShown = 0;
    // The build-up sheet's last selection (first row and column), the anchor row of a line
    // selection, and a cursor key move under way.
    int32_t MinuteLastSelRow = 0;
    int32_t MinuteLastSelColumn = 0;
    int32_t MouseDownRow = 0;
    bool MinuteKeyMoveActive = false;
    // A mouse move or release on the environment switched its cell protection off.
    bool EnvironNoSelection = false;
    // The last cursor key on the build-up sheet: 0 down, 1 up, 2 left, 3 right.
    int16_t LastMoveDirection = 0;
    // The first focus of the environment and of the bill workbook after a load.
    bool EnvironFocusedOnce = false;
    int EnvironFirstFocusPending = 0;
    // 1 after the quotation was loaded, 2 once the bill workbook had its first focus.
    int BordereauFirstFocusPending = 0;
    // The erase tool's state when an edit locked it, and an environment edit under way.
    bool EraseToolWasEnabled = false;
    bool EnvironEditInProgress = false;
    // Set by the key press that prepared a coefficient cell as a forced coefficient.
    bool CoeffEditPrepared = false;
    // Set around the selection-change calls that the switch makes itself.
    bool SelChangeFromCode = false;
    // The end of a build-up edit is running.
    bool MinuteEndEditBusy = false;
    // The warning about formulas in hourly rates was shown: once while the program runs.
    static inline bool HoursRateFormulaWarned = false;
};
