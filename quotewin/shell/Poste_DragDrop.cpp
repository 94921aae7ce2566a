// What is dragged onto the sheets: the splitters between the tree and the sheet set the width of
// the tree where they are dropped; articles and groups dragged out of a base window drop into the
// build-up sheet on the task line under the pointer, shown by the drop line, and the base window
// inserts its own selection there as its insert command does. The source windows are found by
// their id among the program's base windows, never by name: a window that went away during the
// drag gives no drop.
#include "quotewin/shell/Poste.h"

#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixTransfer.h"
#include "bases/groups/ListGroupMatrix.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/DropLine.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/buildup/PosteBuildUp.h"

#include <QScopeGuard>

namespace {

constexpr int BillGrid = 0;
constexpr int EnvironmentGrid = 1;
constexpr int BuildUpGrid = 2;
constexpr int kArticleWindowOffset = 1000;
constexpr int kGroupWindowOffset = 10000;
// The drag icons of the base windows: a drop is taken, or not.
constexpr int kDropIcon = 4;
constexpr int kNoDropIcon = 5;
// The narrowest tree of view A, and what a tree leaves of the window.
constexpr int kNarrowestTaskTree = 500;
constexpr int kSheetRoom = 500;
// A tree dropped narrower than this is folded away.
constexpr int kFoldedTree = 10;
// Where the bill's sheet 2 keeps the tree widths of views A, B and M.
constexpr int kTaskTreeRow = 1, kTaskTreeCol = 21;
constexpr int kBillTreeRow = 1, kBillTreeCol = 22;
constexpr int kMinuteTreeRow = 2, kMinuteTreeCol = 23;

bool IsSplitter(const ui::DragSource& source) {
    return source.IsControl(QStringLiteral("Frame3")) || source.IsControl(QStringLiteral("Frame5")) ||
           source.IsControl(QStringLiteral("Frame1"));
}

// The base window a drag comes from, by its id, while it is open and its control still there.
ListArtMatrix* ArticleWindowOf(const ui::DragSource& source) {
    bool known = false;
    const int id = source.myId.toInt(&known);
    if (!known || !source.control || !source.IsForm(QStringLiteral("ListArtMatrix")) || id < 0 ||
        size_t(id) >= ArticleBaseSlots.size() || !ArticleBaseSlots[size_t(id)].ArticleWindowInUse)
        return nullptr;
    return qobject_cast<ListArtMatrix*>(ArticleBaseSlots[size_t(id)].ArticleBaseWindows);
}

ListGroupMatrix* GroupWindowOf(const ui::DragSource& source) {
    bool known = false;
    const int id = source.myId.toInt(&known);
    if (!known || !source.control || !source.IsForm(QStringLiteral("ListGroupMatrix")) || id < 0 ||
        size_t(id) >= GroupBaseSlots.size() || !GroupBaseSlots[size_t(id)].GroupWindowInUse)
        return nullptr;
    return qobject_cast<ListGroupMatrix*>(GroupBaseSlots[size_t(id)].GroupBaseWindows);
}

ListGroupMatrix* GroupWindowOfId(int id) {
    if (id < 0 || size_t(id) >= GroupBaseSlots.size() || !GroupBaseSlots[size_t(id)].GroupWindowInUse)
        return nullptr;
    return qobject_cast<ListGroupMatrix*>(GroupBaseSlots[size_t(id)].GroupBaseWindows);
}

ListArtMatrix* ArticleWindowOfId(int id) {
    if (id < 0 || size_t(id) >= ArticleBaseSlots.size() || !ArticleBaseSlots[size_t(id)].ArticleWindowInUse)
        return nullptr;
    return qobject_cast<ListArtMatrix*>(ArticleBaseSlots[size_t(id)].ArticleBaseWindows);
}

// The drag icon a group window's control shows, by the index of its pointer pictures.
void SetGroupDragIcon(QObject* control, int icon) {
    if (control)
        control->setProperty("DragIconIndex", icon);
}

} // namespace

void Poste::TakeDropsOverDisabledSheets() {
    // A base window that becomes the active window leaves this one deactivated, its sheets
    // disabled, and a disabled sheet takes no drag: the window takes it in its place and passes it
    // on as the build-up sheet's.
    const auto onSheet = [this](QPoint at, int& x, int& y) {
        QWidget* grid = F1Book1Grids[BuildUpGrid];
        if (!grid || !grid->isVisible() || grid->isEnabled())
            return false;
        const QPoint local = grid->mapFrom(this, at);
        if (!grid->rect().contains(local))
            return false;
        x = ui::ToTwips(local.x());
        y = ui::ToTwips(local.y());
        return true;
    };
    new ui::DropTarget(
        *this,
        [this, onSheet](const ui::DragSource& source, QPoint at, int state, bool& accept) {
            int x = 0, y = 0;
            if (!onSheet(at, x, y)) {
                accept = false;
                return;
            }
            F1Book1_DragOver(BuildUpGrid, source, x, y, state);
            accept = DropRow > 0;
        },
        [this, onSheet](const ui::DragSource& source, QPoint at) {
            int x = 0, y = 0;
            if (onSheet(at, x, y))
                F1Book1_DragDrop(BuildUpGrid, source, x, y);
        });
}

void Poste::StartSplitterDrag(QWidget& splitter) {
    ui::DragSource source;
    source.controlName = splitter.objectName();
    source.formName = objectName();
    source.myId = int(QuotationIDValue);
    source.control = &splitter;
    ui::StartDrag(splitter, source, QPixmap());
}

void Poste::SplitterDropped(QChar view, int x) {
    const int width = WidthTwips();
    if (view == u'A') {
        TaskViewTreeWidth = std::clamp(x, kNarrowestTaskTree, std::max(kNarrowestTaskTree, width - kSheetRoom));
    } else {
        int tree = x < kFoldedTree ? 0 : std::min(x, width - kSheetRoom);
        tree = std::max(tree, 0);
        (view == u'B' ? BordereauTreeWidth : MinuteTreeWidth) = tree;
    }
    LogFailureOf("quotation window: the tree widths stored", [this] {
        sheet::Workbook& bill = *state_.BillBook;
        bill.SetNumberSRC(BillCells::EditionSheet, kTaskTreeRow, kTaskTreeCol, TaskViewTreeWidth);
        bill.SetNumberSRC(BillCells::EditionSheet, kBillTreeRow, kBillTreeCol, BordereauTreeWidth);
        bill.SetNumberSRC(BillCells::EditionSheet, kMinuteTreeRow, kMinuteTreeCol, MinuteTreeWidth);
    });
    Form_Resize();
}

void Poste::F1Book1_DragOver(int index, const ui::DragSource& source, int x, int y, int /*state*/) {
    auto* grid = qobject_cast<ui::SheetControl*>(F1Book1Grids[size_t(std::clamp(index, 0, 2))]);
    DropRow = 0;
    if (IsSplitter(source)) {
        if (grid)
            grid->Mouse().SetDropAllowed(index != EnvironmentGrid);
        return;
    }
    ListArtMatrix* articles = nullptr;
    ListGroupMatrix* groups = nullptr;
    if ((groups = GroupWindowOf(source))) {
        DropSourceId = source.myId.toInt() + kGroupWindowOffset;
        groups->ReinitTimer10();
    } else if ((articles = ArticleWindowOf(source))) {
        DropSourceId = source.myId.toInt() + kArticleWindowOffset;
        articles->ReinitTimer10();
    }
    const bool fromGroups = source.IsControl(QStringLiteral("TreeView1")) || source.IsControl(QStringLiteral("F1BookGROUP"));
    const bool fromArticles = source.IsControl(QStringLiteral("F1BookART"));
    if (((fromGroups && groups) || (fromArticles && articles)) && index == BuildUpGrid && grid && !state_.Quitting) {
        int row = -1, col = -1;
        grid->View().HitTest(x, y, row, col);
        const QString task = row >= 1 ? basic::Trim(state_.BuildUpBook->TextSRC(1, row, PosteBuildUp::TaskKeyColumn))
                                      : QString();
        if (row >= 1 && task.size() == 16) {
            if (Frame7)
                Frame7->ShowAcross(*grid, grid->View().RowTopTwips(row));
            DropRow = row;
        }
    }
    if (DropRow == 0 && Frame7)
        Frame7->hide();
    const int icon = DropRow > 0 ? kDropIcon : kNoDropIcon;
    if (fromArticles && articles)
        articles->DragIcon = articles->Cursors[size_t(icon)];
    else if (fromGroups && groups)
        SetGroupDragIcon(source.control, icon);
    if (DropRow == 0)
        DropSourceId = 0;
    if (grid)
        grid->Mouse().SetDropAllowed(DropRow > 0);
}

void Poste::F1Book1_DragDrop(int index, const ui::DragSource& source, int x, int /*y*/) {
    if (state_.Quitting)
        return;
    if (IsSplitter(source)) {
        if (index == BillGrid)
            SplitterDropped(state_.BillBook->Sheet() == BillCells::TaskSheet ? u'A' : u'B',
                            ui::ToTwips(F1Book1Grids[BillGrid]->x()) + x);
        else if (index == BuildUpGrid)
            SplitterDropped(u'M', ui::ToTwips(SSPanel2->x()) + x);
        return;
    }
    const bool fromGroups = source.IsControl(QStringLiteral("TreeView1")) || source.IsControl(QStringLiteral("F1BookGROUP"));
    const bool fromArticles = source.IsControl(QStringLiteral("F1BookART"));
    if (!fromGroups && !fromArticles)
        return;
    const auto hideLine = qScopeGuard([this] {
        if (Frame7)
            Frame7->hide();
    });
    const int row = DropRow;
    DropRow = 0;
    if (index != BuildUpGrid || row <= 0)
        return;
    if (Frame7)
        Frame7->hide();
    auto* grid = qobject_cast<ui::SheetControl*>(F1Book1Grids[BuildUpGrid]);
    LogFailureOf("build-up: the edit cancelled for the drop", [&] {
        if (grid && grid->Editing().EditInProgress())
            grid->Editing().CancelCellEdit();
    });
    if (grid)
        grid->SetActiveCell(row, std::max(1, grid->CurrentColumn()));
    ui::DoEvents();
    // The source is looked for again: the pending events may have closed it.
    ListGroupMatrix* groups = fromGroups ? GroupWindowOf(source) : nullptr;
    ListArtMatrix* articles = fromArticles ? ArticleWindowOf(source) : nullptr;
    if (!groups && !articles)
        return;
    try {
        ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows, {}, false);
        if (groups)
            groups->InsertFromMinute();
        else
            articles->Transfer().InsertFromMinute();
    } catch (const std::exception& e) {
        qCWarning(lcQuotewin) << "build-up: the dropped lines were not inserted:" << e.what();
    }
}

void Poste::Timer10_Timer() {
    if (!Frame7 || Frame7->isHidden())
        return;
    LogFailureOf("quotation window: the drop line's clean-up", [this] {
        Frame7->hide();
        if (DropSourceId >= kGroupWindowOffset) {
            if (ListGroupMatrix* groups = GroupWindowOfId(DropSourceId - kGroupWindowOffset)) {
                SetGroupDragIcon(groups->TreeView1, kNoDropIcon);
                SetGroupDragIcon(groups->F1BookGROUP[0], kNoDropIcon);
            }
        } else if (DropSourceId >= kArticleWindowOffset) {
            if (ListArtMatrix* articles = ArticleWindowOfId(DropSourceId - kArticleWindowOffset))
                articles->DragIcon = articles->Cursors[kNoDropIcon];
        }
        DropSourceId = 0;
    });
}
