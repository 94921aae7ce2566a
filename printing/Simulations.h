#pragma once
#include <QDialog>
#include <array>

class QTimer;
namespace ui {
class CheckBox;
class CommandButton;
} // namespace ui

// What the scenario dialog needs of the quotation window it works on: the flag of the scenario
// columns and the two copies, each done whole or not at all (the window tells the user of a
// failure and shows its cells as the file holds them).
class SimulationsLink {
public:
    virtual ~SimulationsLink() = default;
    virtual bool SimColumnsShown() const = 0;
    virtual void SetSimColumnsShown(bool shown) = 0;
    // Scenario n (1 to 5) as the bill's scenario column shows it becomes the quantities.
    virtual void ScenarioIntoQuantities(int n) = 0;
    // The quantities become scenario n (1 to 5).
    virtual void QuantitiesIntoScenario(int n) = 0;
};

// The five quantity scenarios of the quotation: one copied into the quantities, or the quantities
// into one, and the display of the scenario columns at the right of the bill. The dialog takes no
// click during its first quarter of a second.
class Simulations : public QDialog {
    Q_OBJECT

public:
    explicit Simulations(SimulationsLink& link, QWidget* parent = nullptr);

    // 0 to 4 copy scenario index + 1 into the quantities; 5 to 9 the quantities into scenario
    // index - 4.
    std::array<ui::CommandButton*, 10> Command1{};
    ui::CheckBox* SSCheck1 = nullptr;
    ui::CommandButton* Command3 = nullptr;
    QTimer* Timer1 = nullptr;

    void Command1_Click(int index);
    void SSCheck1_Click();
    void Timer1_Timer();

private:
    void EnableControls(bool enabled);
    SimulationsLink& link_;
    bool loading_ = true;
};
