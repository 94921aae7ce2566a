#pragma once
#include <functional>

// The check that the task tree on screen still agrees with the task records of the current
// quotation, after each change of the structure.
namespace ForMainOnly {

// The comparison itself comes with the creation of tasks, which plugs it in here; until then
// nothing differs.
inline std::function<bool()> CompareTreeWithTaskRecords;

// differs comes back true when the tree and the records disagree; silent shows no message.
void CheckTreeIntegrity(bool& differs, bool silent);

} // namespace ForMainOnly
