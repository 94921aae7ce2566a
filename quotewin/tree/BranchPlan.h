#pragma once
#include "quotewin/tree/PosteTreeBranches.h"

#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"

#include <QStringList>
#include <vector>

// A branch of the task tree as the branch operations read it before they write anything.
struct PosteTreeBranches::BranchPlan {
    QString index;
    int16_t depth = 0;
    // The first 2 x depth characters, shared by every task of the branch.
    QString prefix;
    int32_t position = -1;
    QString label;
    // The branch's tasks in screen order, from the root, with their option marks.
    std::vector<QString> indexes;
    std::vector<int> options;
    // Every task of the tree in screen order (index and option), the branch's included.
    std::vector<QString> allIndexes;
    std::vector<int> allOptions;
    int32_t last() const { return position + int32_t(indexes.size()) - 1; }
    int32_t taskCount() const { return int32_t(allIndexes.size()); }
};

namespace branchops {

inline constexpr int32_t kFirstNonTaskPosition = 20000;

// The copy buffer's database with the quotation's working file attached as "quote", written in
// one transaction of the buffer's workspace: the buffer database is held exclusively by the main
// window, so the quotation comes to it. Rolled back unless committed; detached at the end.
class BufferTransaction {
public:
    explicit BufferTransaction(const QString& quotationPath);
    ~BufferTransaction();
    BufferTransaction(const BufferTransaction&) = delete;
    BufferTransaction& operator=(const BufferTransaction&) = delete;
    db::Database& Db();
    void Commit();

private:
    db::AttachmentPtr attachment_;
    db::WorkspacePtr workspace_;
    bool open_ = false;
};

// The fields two tables share, by name, less the excluded ones, quoted and joined by ", ".
QString SharedColumns(db::Database& a, const QString& tableA, db::Database& b, const QString& tableB,
                      const QStringList& excluded);
// The fields the quotation's and the buffer's tables share, through the buffer's connection.
QString BufferColumns(db::Database& buffer, const QString& table, const QStringList& excluded);

// The buffer's task and line copies of the tasks whose key starts with `prefix`; with `cut` the
// lines and tasks leave the quotation once their copies are counted, and the later positions
// close the gap of `count` tasks after `lastPosition`.
void WriteBranchToBuffer(db::Database& buffer, const QString& prefix, bool cut, int32_t count, int32_t lastPosition);

} // namespace branchops
