#pragma once
#include "quotewin/shell/PosteArea.h"

// The nomenclature of a quotation window: the lists of supplies and labour that it draws from the
// build-up lines, grouped by its keys, and their refresh after a change. Nothing of it is held
// yet; the refresh flag that the other areas raise is in the window's state.
class PosteNomenclature : public PosteArea {
public:
    using PosteArea::PosteArea;
};
