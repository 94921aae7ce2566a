#pragma once

class Poste;
struct PosteState;

// What every area of a quotation window starts from: the window, through which it reaches the
// other areas, and the state they share. An area lives as long as its window and is never copied.
class PosteArea {
public:
    PosteArea(Poste& window, PosteState& state) : window_(window), state_(state) {}
    PosteArea(const PosteArea&) = delete;
    PosteArea& operator=(const PosteArea&) = delete;

protected:
    ~PosteArea() = default;

    Poste& window_;
    PosteState& state_;
};
