#pragma once
#include <memory>
#include <vector>

// Every live connection of the process, for the in-process sharing rules (a file open in one
// workspace shares one connection; an exclusive opening refuses any other) and for committing the
// implicit write batches of all of them.
namespace db::detail {

class Connection;
struct FileKey;

// A new connection takes part in the sharing rules and the flushes until its last owner drops it.
void Register(const std::shared_ptr<Connection>& c);
// The live connections on the file.
std::vector<std::shared_ptr<Connection>> LiveOn(const FileKey& key);

// Commits the implicit write batch of `c`; a failure is logged and the batch kept open, for the
// next flush point to try again.
void CommitQuietly(Connection& c);
// Commits every implicit write batch of the process.
void FlushAll();
// An implicit batch was opened on `c` (schedule its flush), and the batches of other connections on
// the same file must be committed before `c` reads.
void NotifyImplicitBatch(Connection* c);
void FlushOtherConnections(Connection* c);

} // namespace db::detail
