#pragma once
#include "bases/groups/GroupWindowArea.h"

#include <QString>

// The base of a group window: its timer-driven opening at load, the upgrades that bring an old
// base to the current format, the switch between the shared read-only and the exclusive
// connection, the reconnection after an idle disconnection, the write test and the rights read
// at the opening.
class GroupWindowBase : public GroupWindowArea {
public:
    using GroupWindowArea::GroupWindowArea;

    void Timer4_Timer();
    void OpenGroupBase(bool forWriting, bool& failed);
    void Reconnect(bool& failed);
    bool CheckFullRights(bool NoMessage);
    void CloseBaseQuietly();
    const QString& BaseRights() const { return BaseRights_; }

private:
    // The file every opening uses: the real folder and file name of BaseToOpen.
    QString BasePath() const;
    // Steps after the format tests: tables present, copy upgrades, rights, recognition boxes;
    // false when the window closed.
    bool ContinueOpening();
    void FinishOpening();
    void ReopenListRecordset(bool byName);
    void UpgradeOldFormat(const QString& version);
    void UpgradeLongDescriptions();
    // False when the window closed (the upgrade failed and said so).
    bool UpgradeByCopy(int kind);
    // Closes the base and the window after an upgrade or a failed opening.
    void CloseAfterUpgrade();

    QString BaseRights_;
    int OpenPathNumber_ = 1;
};
