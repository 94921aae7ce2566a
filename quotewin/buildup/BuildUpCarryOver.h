#pragma once
#include "printing/ReportData.h"

#include <QString>
#include <QVariant>
#include <vector>

class Poste;

// The carry-over of one build-up line to every line of the quotation that shows the same
// article: the line under the build-up clone recordset is the source, the walk runs as one step of
// the window's undo point, and every task whose lines change is marked for recalculation once.
class BuildUpCarryOver : public ReportDataLink {
public:
    explicit BuildUpCarryOver(Poste& window) : window_(window) {}

    // The dialog on the window's current build-up line, modal.
    static void Show(Poste& window);

    bool HasUserColumns() const override;
    int LineCount() override;
    std::optional<int> CarryOver(const CarryOverChoice& choice) override;

private:
    struct Carried {
        QString field;
        QVariant value;
    };
    // The source line's values of the fields the choice carries.
    std::vector<Carried> CarriedValues(const CarryOverChoice& choice) const;
    // The tasks of the matching lines marked once each; false when a line 0 was missing.
    bool MarkTasks(const std::vector<QString>& tasks);
    Poste& window_;
};
