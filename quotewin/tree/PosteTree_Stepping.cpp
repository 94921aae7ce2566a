// The leaf tasks before and after a task in display order: the build-up sheet of view M shows the
// blocks of consecutive leaf tasks, and its cursor keys cross from one block into the next through
// these look-ups. Each step seeks one display position on the index; a gap in the positions ends
// the walk, since the tasks after it cannot be trusted to follow.
#include "quotewin/tree/PosteTree.h"

#include "platform/basic/Error.h"
#include "platform/db/Recordset.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/Log.h"
#include "quotewin/shell/PosteState.h"

namespace {

const QString kMasterIndex = QStringLiteral("MasterIndex");
const QString kScreenIndex = QStringLiteral("ScreenIndex");

} // namespace

void PosteTree::WalkMinuteTasks(const QString& taskIndex, int step,
                                const std::function<bool(const QString&)>& visit) const {
    const db::RecordsetPtr& tasks = state_.WPRMouseRecordset;
    if (!tasks || (step != 1 && step != -1))
        return;
    try {
        if (tasks->Index().compare(kMasterIndex, Qt::CaseInsensitive) != 0)
            tasks->SetIndex(kMasterIndex);
        tasks->Seek(QStringLiteral(">="), taskIndex, 0);
        if (tasks->NoMatch())
            return;
        const int from = tasks->Fields(QStringLiteral("WPRPosOnScreen")).asInt();
        tasks->SetIndex(kScreenIndex);
        for (int p = from + step; p >= 0; p += step) {
            tasks->Seek(QStringLiteral(">="), p, QString());
            if (tasks->NoMatch() || tasks->Fields(QStringLiteral("WPRPosOnScreen")).asInt() != p)
                return;
            if (CatalogTree->Children(NodeKey(p)) > 0)
                continue;
            if (!visit(tasks->Fields(QStringLiteral("WPRIndex")).Value().toString()))
                return;
        }
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "tree: the next leaf task was not found:" << e.what();
    }
}

QString PosteTree::StepToMinuteTask(const QString& taskIndex, int step) const {
    QString found;
    WalkMinuteTasks(taskIndex, step, [&found](const QString& task) {
        found = task;
        return false;
    });
    return found;
}

QString PosteTree::GetNextMinuteTask(const QString& taskIndex) const {
    return StepToMinuteTask(taskIndex, 1);
}

QString PosteTree::GetPreviousMinuteTask(const QString& taskIndex) const {
    return StepToMinuteTask(taskIndex, -1);
}
