#pragma once
#include "bases/articles/ListArtMatrixArea.h"
#include "bases/articles/ListArtMatrixState.h"

#include <QString>

// The virtual base of an article window: its articles sent on only after each has been refreshed
// from its source base (the run into the transfer file, handed to the build-up sheet or left for
// a group or another virtual base), and the articles of another window added to it as copies
// that remember their source.
class ListArtVirtual : public ListArtMatrixArea {
public:
    using ListArtMatrixArea::ListArtMatrixArea;

    // Every chosen article refreshed from its source and written to the transfer file; unless
    // `FileOnly`, the file inserted into the open build-up sheet (`Mode` 100: in place of the line
    // under the cursor or the selected lines).
    void TransferVirtualArticles(int Mode, bool FileOnly, bool ToBuildUp);
    // The chosen articles of this window added as copies to the virtual base of the window of
    // slot `PassedID`, replacing the copies it held of the same articles.
    void InsertArticlesInVirtual(int& PassedID);

    // The warning of a run that met chosen articles deleted meanwhile.
    static QString VanishedWarning();
};
