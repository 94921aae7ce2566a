#pragma once
#include "quotewin/shell/PosteArea.h"

class PosteBuildUp;

// What a part of the build-up starts from: the window and the shared state as for any area, and
// the build-up that owns it, whose cursors, sheet and column map the part works on.
class PosteBuildUpPart : public PosteArea {
public:
    PosteBuildUpPart(Poste& window, PosteState& state, PosteBuildUp& buildUp)
        : PosteArea(window, state), buildUp_(buildUp) {}

protected:
    ~PosteBuildUpPart() = default;

    PosteBuildUp& buildUp_;
};
