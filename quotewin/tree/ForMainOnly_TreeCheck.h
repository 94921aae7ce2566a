#pragma once

// The check that the task tree on screen still agrees with the task records and the bill of the
// current quotation, after each change of the structure and before printing.
namespace ForMainOnly {

// differs comes back true when the task records, the tree and the bill disagree, or when they
// could not be read; unless silent, the user is told which task and asked to reindex.
void CheckTreeIntegrity(bool& differs, bool silent);

} // namespace ForMainOnly
