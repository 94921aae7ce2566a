#pragma once
#include <QDialog>
#include <array>

namespace ui {
class CommandButton;
class Label;
} // namespace ui

// The question asked of a task priced in total mode before it becomes a group: its lines' quantities
// adjusted to the bill's, or the group ignored, for this task or for all. The caller sets the
// caption; the answer is in DialogText1 once it closes: "UPDATE", "CANCEL", "ALWAYS UPDATE",
// "ALWAYS CANCEL", or "" when it was closed by its close box.
class ConfirmGroup : public QDialog {
    Q_OBJECT
public:
    explicit ConfirmGroup(QWidget* parent = nullptr);
    ~ConfirmGroup() override;

    std::array<ui::Label*, 3> Label1{};
    // "&Ajuster pour ce groupe", "&Ignorer ce groupe", "&Toujours ajuster", "T&oujours ignorer".
    std::array<ui::CommandButton*, 4> Command1{};

    void Command1_Click(int index);
};
