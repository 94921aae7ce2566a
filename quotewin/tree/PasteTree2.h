#pragma once
#include "quotewin/tree/PasteTree.h"

// Where a task dragged in the reorganisation view goes: at the level of the node it is dropped
// on, under it, or nowhere. It answers as the paste dialog does: the button's number (1, 2 or 3)
// in the answer it was given, the cancel button's for any other way of closing it.
class PasteTree2 : public PasteTree {
    Q_OBJECT

public:
    PasteTree2(int& indexForPaste, QWidget* parent = nullptr);
};
