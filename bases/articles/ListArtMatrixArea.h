#pragma once

class ListArtMatrix;
struct ListArtMatrixState;

// What every area of an article window starts from: the window, through which it reaches its
// controls and the other areas, and the state they share. An area lives as long as its window and
// is never copied.
class ListArtMatrixArea {
public:
    ListArtMatrixArea(ListArtMatrix& window, ListArtMatrixState& state) : w_(window), s_(state) {}
    ListArtMatrixArea(const ListArtMatrixArea&) = delete;
    ListArtMatrixArea& operator=(const ListArtMatrixArea&) = delete;

protected:
    ~ListArtMatrixArea() = default;

    ListArtMatrix& w_;
    ListArtMatrixState& s_;
};
