#pragma once
#include "printing/Simulations.h"

class Poste;

// The quantity scenarios of a quotation window: the copies between the quantities and the five
// scenario columns of the task sheet, each one transaction of the window's undo point, and the
// dialog that asks for them.
class BillScenarios : public SimulationsLink {
public:
    explicit BillScenarios(Poste& window) : window_(window) {}

    // The scenario dialog on the current quotation window, modal; the focus goes back to the
    // window afterwards.
    static void Show(Poste& window);

    bool SimColumnsShown() const override;
    void SetSimColumnsShown(bool shown) override;
    void ScenarioIntoQuantities(int n) override;
    void QuantitiesIntoScenario(int n) override;

private:
    // One direction of the copy: true from the scenario column into the quantities.
    void Copy(int n, bool intoQuantities);
    // The quantity and scenario cells of every task as the file holds them.
    void LayCellsFromFile(int n);
    Poste& window_;
};
