/*
 * Fills an outline control with the tasks in screen order and keeps its folder pictures in step
 * with opening and closing. Fill adds one item per task row, and SeekItem goes the other way, from
 * an item number to the row at that screen position, which holds as long as positions count up
 * from 0 without gaps. Connect ties the picture handling and the choose and cancel callbacks to
 * the control's signals.
 */
#include "quotewin/tree/TaskOutline.h"

#include "core/ForMainOnly.h"
#include "core/Localize.h"
#include "core/SelectTreeIndex.h"
#include "platform/basic/Error.h"
#include "platform/db/Recordset.h"
#include "platform/db/Values.h"
#include "platform/ui/controls/Outline.h"

namespace TaskOutline {

namespace {

QString L(const char* text) {
    return Localize::KeepLiteral(QString::fromLatin1(text));
}

// Positions from here on are parked rows, not tasks of the outline.
constexpr int kParkedPosition = 20000;

} // namespace

// Leaves the recordset on ScreenIndex and at its first row, whatever its index and row were
// before.
void Fill(ui::Outline& outline, db::Recordset& tasks) {
    tasks.SetIndex(L("ScreenIndex"));
    outline.Clear();
    // BOF and EOF together mean an empty table, where MoveFirst would fail.
    if (!tasks.BOF() || !tasks.EOF_())
        tasks.MoveFirst();
    for (; !tasks.EOF_(); tasks.MoveNext()) {
        // In screen order, the rows after the first parked one are parked too.
        if (tasks.Fields(L("WPRPosOnScreen")).Value().toInt() >= kParkedPosition)
            break;
        QString designation = db::IsNull(tasks.Fields(L("WPRThirdLines")).Value())
                                  ? QString()
                                  : tasks.Fields(L("WPRThirdLines")).Value().toString();
        const QString label = tasks.Fields(L("WPRLabel")).Value().toString();
        outline.AddItem(label + QStringLiteral(" [") + ForMainOnly::CleanTaskText(designation, 60) +
                        QStringLiteral(" ]"));
        const int item = outline.ListCount() - 1;
        outline.SetIndent(item, SelectTreeIndex::GetIndexDepth(tasks.Fields(L("WPRIndex")).Value().toString()));
        outline.SetPictureType(item, ui::outLeaf);
        // An item can only be opened once the row after it exists, so each pass opens the one
        // before.
        if (item > 0)
            outline.SetExpanded(item - 1, true);
    }
    if (!tasks.BOF() || !tasks.EOF_())
        tasks.MoveFirst();
    if (outline.ListCount() > 0) {
        Expand(outline, outline.ListCount() - 1);
        outline.SetListIndex(0);
    }
}

// Marks the item and the parents below it as closed; leaves keep their picture. With indents 1, 2,
// 3, 2 and index 1, the loop covers items 1 and 2 and stops at item 3, which is no deeper than
// item 1.
void Collapse(ui::Outline& outline, int index) {
    const int indent = outline.Indent(index);
    for (int i = index; i < outline.ListCount() && (i == index || outline.Indent(i) > indent); ++i)
        if (outline.HasSubItems(i))
            outline.SetPictureType(i, ui::outClosed);
}

// Only this item changes, so parents inside the branch keep the closed picture until opened
// themselves.
void Expand(ui::Outline& outline, int index) {
    if (outline.HasSubItems(index))
        outline.SetPictureType(index, ui::outOpen);
}

// The receiver is the context of the connections, so they end with it; the outline is captured by
// reference, the callbacks by copy.
void Connect(ui::Outline& outline, QObject& receiver, const std::function<void()>& choose,
             const std::function<void()>& cancel) {
    QObject::connect(&outline, &ui::Outline::Collapse, &receiver, [&outline](int index) { Collapse(outline, index); });
    QObject::connect(&outline, &ui::Outline::Expand, &receiver, [&outline](int index) { Expand(outline, index); });
    QObject::connect(&outline, &ui::Outline::DblClick, &receiver, choose);
    QObject::connect(&outline, &ui::Outline::KeyPress, &receiver, [choose, cancel](int& keyAscii) {
        // Enter (13) chooses and Escape (27) cancels; setting the code to 0 first uses up the key
        // before the callback runs.
        if (keyAscii == 13) {
            keyAscii = 0;
            choose();
        } else if (keyAscii == 27) {
            keyAscii = 0;
            cancel();
        }
    });
}

bool SeekItem(db::Recordset& tasks, int item) {
    if (item < 0)
        basic::Raise(basic::err::InvalidProcedureCall);
    tasks.SetIndex(L("ScreenIndex"));
    if (item == 0) {
        tasks.MoveFirst();
    } else {
        // The search may land beyond a gap: for item 5 with positions 4 and 6 it stops on 6, and
        // the comparison below returns false.
        tasks.Seek(QStringLiteral(">="), item);
        if (tasks.NoMatch())
            return false;
    }
    return !tasks.EOF_() && tasks.Fields(L("WPRPosOnScreen")).Value().toInt() == item;
}

} // namespace TaskOutline
