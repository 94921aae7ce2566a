#pragma once

class ListGroupMatrix;
struct GroupWindowState;

// What every area of a group window starts from: the window, through which it reaches its
// controls and the other areas, and the state they share. An area lives as long as its window and
// is never copied.
class GroupWindowArea {
public:
    GroupWindowArea(ListGroupMatrix& window, GroupWindowState& state) : window_(window), state_(state) {}
    GroupWindowArea(const GroupWindowArea&) = delete;
    GroupWindowArea& operator=(const GroupWindowArea&) = delete;

protected:
    ~GroupWindowArea() = default;

    ListGroupMatrix& window_;
    GroupWindowState& state_;
};
