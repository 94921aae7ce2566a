// The quotation window's side of the articles that arrive from the article and group windows
// through the transfer file: the insertion into the open build-up sheet and its recalculation.
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"

#include "bases/groups/ListGroupMatrix.h"
#include "core/ForMainOnly_Slots.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QScopeGuard>

namespace {
constexpr int BuildUpGrid = 2;
} // namespace

void Poste::F1Book1_DragDrop(int index, const ui::DragSource& source, int x, int y) {
    // Only groups dragged from a group window's list; the tree's drag comes with the group tree.
    if (index != BuildUpGrid || !source.IsForm(QStringLiteral("ListGroupMatrix")) ||
        !source.IsControl(QStringLiteral("F1BookGROUP")))
        return;
    bool known = false;
    const int id = source.myId.toInt(&known);
    if (!known || id < 0 || size_t(id) >= GroupBaseSlots.size() || !GroupBaseSlots[size_t(id)].GroupWindowInUse)
        return;
    auto* groups = qobject_cast<ListGroupMatrix*>(GroupBaseSlots[size_t(id)].GroupBaseWindows);
    auto* grid = qobject_cast<ui::SheetControl*>(F1Book1Grids[BuildUpGrid]);
    if (!groups || !grid)
        return;
    int row = 0, col = 0;
    grid->HitTest(x, y, row, col);
    if (row >= 1)
        grid->SetActiveCell(row, std::max(1, grid->CurrentColumn()));
    ForMainOnly::EnableAllWindows(false);
    const auto enable = qScopeGuard([] { ForMainOnly::EnableAllWindows(true); });
    groups->InsertFromMinute();
}
