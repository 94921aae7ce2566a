#pragma once
#include "quotewin/shell/PosteArea.h"

// The nomenclature of a quotation window: the lists of supplies and labour that it draws from the
// build-up lines, grouped by its keys, and their refresh after a change. The nomenclature shows in
// the build-up sheet (grid 2); the refresh flag that the other areas raise is in the window's
// state.
class PosteNomenclature : public PosteArea {
public:
    using PosteArea::PosteArea;

    // Writes the nomenclature cell copied last into the active cell of the nomenclature.
    void PasteInNOM();
    // The find dialog over the sheet that shows the nomenclature. The dialog comes with the search
    // of the task tree; until then the call is only written into the journal.
    void ShowFindDialog();
};
