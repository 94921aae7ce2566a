#pragma once
#include "platform/db/Collation.h"
#include "platform/db/Database.h"
#include "platform/db/TextReuse.h"

#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// The tasks of a walk of the build-up lines as stored, numbered 0, 1, ... as the walk first meets
// them. The stored order mixes the lines of many tasks (a line added to each task in turn), so
// each row is told its task by the stored bytes of its index, without making a text of them: the
// task of the row before or the one the walk met after it, as a rule, else a look-up.
class TaskNumbers {
public:
    // The number of the task stored as `bytes`; `added` when the walk meets it for the first time.
    uint32_t Of(std::string_view bytes, bool& added) {
        added = false;
        if (Is(last_, bytes))
            return last_;
        if (Is(last_ + 1, bytes))
            return ++last_;
        if (const auto found = numbers_.find(bytes); found != numbers_.end())
            return last_ = found->second;
        added = true;
        last_ = uint32_t(starts_.size());
        starts_.push_back(uint32_t(bytes_.size()));
        bytes_.append(bytes);
        ends_.push_back(uint32_t(bytes_.size()));
        numbers_.emplace(std::string(bytes), last_);
        return last_;
    }

private:
    bool Is(uint32_t number, std::string_view bytes) const {
        return number < starts_.size() &&
               std::string_view(bytes_).substr(starts_[number], ends_[number] - starts_[number]) == bytes;
    }

    // Every index met, one after the other, for the guesses; the look-up for the rest.
    std::string bytes_;
    std::vector<uint32_t> starts_;
    std::vector<uint32_t> ends_;
    // Looked up by the bytes as they stand in the row.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>()(bytes); }
    };
    std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> numbers_;
    uint32_t last_ = 0;
};

// The numbers a walk of the build-up lines read of one row, by the row's column: each value as
// `db::RowView::Number(column, value)` gives it, and whether it was Null (bit `column`). `read`:
// every number field of the row was read so.
struct RowNumbers {
    std::array<double, 32> values{};
    uint32_t nulls = 0;
    bool read = false;
};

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
    // task is given once: its lines leave the batch. A task the batch spans without holding any
    // row of it (a chapter, which has no line of its own) has none, and the batch stays.
    template <typename Read> Lines Of(db::Database& file, const QString& task, Read read) {
        if (const auto found = tasks_.find(task); found != tasks_.end())
            return Take(found);
        if (Spans(task))
            return Lines();
        tasks_.clear();
        from_ = task;
        read_ = true;
        QString current;
        QString currentStored;
        db::TextReuse index;
        Lines* lines = nullptr;
        int rows = 0;
        file.ReadRows(fromTask_, {task, kBatchRows}, [&](const db::RowView& row) {
            ++rows;
            const QString& stored = index.Text(row, 0);
            if (!lines || stored != currentStored) {
                currentStored = stored;
                current = upper_ ? currentStored.toUpper() : currentStored;
                lines = &tasks_[current];
            }
            read(row, *lines);
        });
        // The last task of a full batch may go on past it: it is read again when its turn comes,
        // and the batch spans the tasks before it only.
        full_ = rows == kBatchRows && lines;
        if (full_) {
            tasks_.remove(current);
            until_ = currentStored;
        }
        if (const auto found = tasks_.find(task); found != tasks_.end())
            return Take(found);
        if (Spans(task))
            return Lines();
        // A task longer than a batch.
        Lines alone;
        file.ReadRows(task_, {task, std::numeric_limits<int>::max()},
                      [&](const db::RowView& row) { read(row, alone); });
        return alone;
    }

private:
    Lines Take(typename QHash<QString, Lines>::iterator found) {
        Lines lines = std::move(found.value());
        tasks_.erase(found);
        return lines;
    }
    // Whether every row of `task` was in the batch: the query ordered the rows by their task index
    // in the files' text order, from `from_` on, and a full batch stopped inside the task `until_`.
    bool Spans(const QString& task) const {
        if (!read_ || db::compareText(task, from_) < 0)
            return false;
        return !full_ || db::compareText(task, until_) < 0;
    }

    QString fromTask_;
    QString task_;
    bool upper_;
    QHash<QString, Lines> tasks_;
    QString from_;
    QString until_;
    bool full_ = false;
    bool read_ = false;
};
