// Groups dropped on the build-up sheet from a group window's list: the group window inserts
// them at the cell under the drop.
#include "quotewin/buildup/PosteBuildUp.h"

#include "quotewin/shell/Poste.h"

#include "bases/groups/ListGroupMatrix.h"
#include "core/ForMainOnly_Slots.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QScopeGuard>

namespace {
constexpr int BuildUpGrid = 2;
} // namespace

void PosteBuildUp::F1Book1_DragDrop(int index, const ui::DragSource& source, int x, int y) {
    // Only groups dragged from a group window's list; the tree's drag comes with the group tree.
    if (index != BuildUpGrid || !source.IsForm(QStringLiteral("ListGroupMatrix")) ||
        !source.IsControl(QStringLiteral("F1BookGROUP")))
        return;
    bool known = false;
    const int id = source.myId.toInt(&known);
    if (!known || id < 0 || size_t(id) >= GroupBaseSlots.size() ||
        !GroupBaseSlots[size_t(id)].GroupWindowInUse)
        return;
    auto* groups = qobject_cast<ListGroupMatrix*>(GroupBaseSlots[size_t(id)].GroupBaseWindows);
    auto* grid = qobject_cast<ui::SheetControl*>(window_.F1Book1(BuildUpGrid));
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
