#pragma once
#include "bases/groups/GroupWindowArea.h"

#include <QString>
#include <optional>

class QPushButton;
class QWidget;

namespace ui {
class Label;
}

// The group check of a group window: the current group or every group of the base run through
// the checking insertion, which looks each article up without inserting anything, its problems
// written into the report UDTERROR.TMP that the error list then shows; the progress panel with
// its stop button, answered between two groups.
class GroupWindowChecks : public GroupWindowArea {
public:
    using GroupWindowArea::GroupWindowArea;

    void CheckGroups();
    // The stop button: the group being checked is finished, the walk stops before the next one.
    void Command1_Click();
    // The report's heading line of a group: its reference and name in upper case.
    static QString GroupHeading(const QString& reference, const QString& name);
    static QString ReportPath();

    bool Running() const { return running_; }
    bool StopRequested() const { return stopRequested_; }
    // The progress panel's parts, made with the first check.
    QWidget* Frame8() const { return frame8_; }
    ui::Label* Label30() const { return label30_; }
    ui::Label* Label31() const { return label31_; }
    QPushButton* Command1() const { return command1_; }

private:
    struct Outcome {
        bool problems = false;
        bool stopped = false;
    };
    // From the report's making to the group shown again; nothing when the check could not start
    // or the window went away meanwhile.
    std::optional<Outcome> RunCheck(bool wholeBase, int notedSheet);
    void BuildPanel();
    void ShowPanel(bool wholeBase);
    // Runs the checking insertion on the group shown after its heading; false when it gave up.
    // `positioned`: the group's record is already the current one of the list's recordset.
    bool CheckShownGroup(bool& problems, bool positioned = false);
    // Every listed group in the list's order; false when the walk was stopped.
    bool CheckEveryGroup(bool& problems);

    bool running_ = false;
    bool stopRequested_ = false;
    QWidget* frame8_ = nullptr;
    ui::Label* label30_ = nullptr;
    ui::Label* label31_ = nullptr;
    QPushButton* command1_ = nullptr;
};
