#pragma once
#include <QPointer>
#include <array>

class ListGroupMatrix;
class QWidget;

// A long command of a group window (a check, another base): while it lives the window's controls
// are disabled and kept so against the enabling of the routines it calls, and, when asked, the
// details, the list, the content sheet, the tree and its title are hidden; on every way out, a
// throw included, the controls are enabled again and the parts shown as they were. A window that
// closed meanwhile is left alone.
class GroupWindowLongCommand {
public:
    GroupWindowLongCommand(ListGroupMatrix& window, bool hideParts);
    ~GroupWindowLongCommand();
    GroupWindowLongCommand(const GroupWindowLongCommand&) = delete;
    GroupWindowLongCommand& operator=(const GroupWindowLongCommand&) = delete;

    // Ends the command now: what the destructor does, once.
    void End();
    // The command hands the window over (a reload in place): nothing is put back.
    void Dismiss() { ended_ = true; }

private:
    QPointer<ListGroupMatrix> window_;
    std::array<QWidget*, 5> parts_{};
    std::array<bool, 5> visible_{};
    bool hidden_ = false;
    bool ended_ = false;
};
