#pragma once
#include "platform/db/Database.h"

#include <QHash>
#include <QString>
#include <limits>
#include <utility>

// The build-up lines of one task after another, read a batch of tasks at a time: the report walks
// the tasks in index order as a rule, so that one query serves many of them. `Lines` gathers the
// rows of one task. The first query reads the rows of the tasks from ?1 on, ?2 rows at most, the
// second those of the task ?1, ?2 rows at most; both give the task index first and keep each
// task's rows in line order.
template <typename Lines> class TaskBatches {
public:
    static constexpr int kBatchRows = 4096;

    TaskBatches(QString fromTaskQuery, QString taskQuery, bool upperKeys)
        : fromTask_(std::move(fromTaskQuery)), task_(std::move(taskQuery)), upper_(upperKeys) {}

    // The rows of `task` (its index as the rows give it, in upper case when the keys are), each
    // added by `read(row, lines)`: from the batch read last, else from a batch read from it. A
    // task is given once: its lines leave the batch.
    template <typename Read> Lines Of(db::Database& file, const QString& task, Read read) {
        if (const auto found = tasks_.find(task); found != tasks_.end())
            return std::move(found.value());
        tasks_.clear();
        QString current;
        Lines* lines = nullptr;
        int rows = 0;
        file.ReadRows(fromTask_, {task, kBatchRows}, [&](const db::RowView& row) {
            ++rows;
            const QString index = upper_ ? row.Text(0).toUpper() : row.Text(0);
            if (!lines || index != current) {
                current = index;
                lines = &tasks_[index];
            }
            read(row, *lines);
        });
        // The last task of a full batch may go on past it: it is read again when its turn comes.
        if (rows == kBatchRows && lines)
            tasks_.remove(current);
        if (const auto found = tasks_.find(task); found != tasks_.end())
            return std::move(found.value());
        // A task longer than a batch, or one the order of the batch passed over.
        Lines alone;
        file.ReadRows(task_, {task, std::numeric_limits<int>::max()},
                      [&](const db::RowView& row) { read(row, alone); });
        return alone;
    }

private:
    QString fromTask_;
    QString task_;
    bool upper_;
    QHash<QString, Lines> tasks_;
};
