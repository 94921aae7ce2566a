#pragma once
#include "quotewin/shell/PosteArea.h"

// The layouts of a quotation window: the column sets, widths and shown columns of its grids, the
// user's saved presentations of the bill and the build-up, and their print set-up. Nothing of it
// is held yet.
class PosteLayouts : public PosteArea {
public:
    using PosteArea::PosteArea;
};
