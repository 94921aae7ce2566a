#pragma once
#include "platform/db/DBEngine.h"

#include <QString>
#include <functional>

class QObject;

namespace ui {
class Outline;
}

// The outline of a quotation's tasks that the task pickers show (the coefficient transfer, the
// scope of a request): one item per task in screen order, so that an item's index is the task's
// screen position, its text the item code and designation, its indent the task's depth, every
// branch open.
namespace TaskOutline {

// Fills the outline from a table recordset on WordProc, then selects item 0 (the total); the
// recordset is left on its first row in screen order.
void Fill(ui::Outline& outline, db::Recordset& tasks);
// A collapsed item shows the closed picture, and so does every branch under it; an expanded
// branch the open one.
void Collapse(ui::Outline& outline, int index);
void Expand(ui::Outline& outline, int index);
// The outline's events as the pickers answer them: the pictures follow a collapse or an expand,
// a double click or Enter chooses, Escape cancels.
void Connect(ui::Outline& outline, QObject& receiver, const std::function<void()>& choose,
             const std::function<void()>& cancel);
// Puts the recordset on the task of the item; false when that row's position is not the item's
// index: positions that do not follow each other mean a damaged quotation. Raises on a failure
// of the table or an item out of range.
bool SeekItem(db::Recordset& tasks, int item);

} // namespace TaskOutline
