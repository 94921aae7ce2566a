// The build-up lines read a batch of tasks at a time give each task exactly the rows a query of
// that task alone gives, whatever lies between the tasks and however long they are.
#include "reportgen/engine/TaskBatches.h"

#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/db/Index.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Lines = std::vector<int>;

void ReadNumber(const db::RowView& row, Lines& lines) {
    lines.push_back(int(row.Number(1)));
}

// Chapters without lines between tasks, a task longer than a batch, a batch full inside a task,
// tasks asked for in index order, then one the batches passed, then one given already.
TEST(TaskBatchesTest, EachTaskGetsTheRowsOfItsOwnQuery) {
    QTemporaryDir dir;
    db::WorkspacePtr ws = db::DBEngine().DefaultWorkspace();
    db::DatabasePtr d = ws->CreateDatabaseNative(dir.filePath(QStringLiteral("lignes.zxb")), db::dbLangGeneral);
    {
        auto table = d->CreateTableDef(QStringLiteral("Lines"));
        table->Fields().Append(db::Field(QStringLiteral("TaskIndex"), db::dbText, 16));
        table->Fields().Append(db::Field(QStringLiteral("LineNumber"), db::dbLong));
        db::Index index = table->CreateIndex(QStringLiteral("ByTask"));
        index.AppendField(QStringLiteral("TaskIndex"));
        index.AppendField(QStringLiteral("LineNumber"));
        table->Indexes().Append(index);
        d->TableDefs().Append(table);
    }
    // Each task with its count of lines; the chapters ("..00") have none.
    std::vector<std::pair<QString, int>> tasks{{QStringLiteral("0100"), 0}, {QStringLiteral("0101"), 3},
                                               {QStringLiteral("0102"), 5000}, {QStringLiteral("0103"), 2},
                                               {QStringLiteral("0200"), 0}};
    for (int t = 1; t <= 50; ++t)
        tasks.emplace_back(QStringLiteral("02%1").arg(t, 2, 16, QLatin1Char('0')).toUpper(), 100);
    tasks.emplace_back(QStringLiteral("0300"), 0);
    tasks.emplace_back(QStringLiteral("0301"), 1);
    ws->BeginTrans();
    {
        db::Statement insert(*d, QStringLiteral("INSERT INTO Lines (TaskIndex, LineNumber) VALUES (?1, ?2)"));
        // Written last line first: the rows come back in index order, not in the order written.
        for (auto t = tasks.rbegin(); t != tasks.rend(); ++t)
            for (int n = t->second; n >= 1; --n) {
                insert.SetText(1, t->first);
                insert.SetInteger(2, n);
                insert.Run();
            }
    }
    ws->CommitTrans();

    const QString select = QStringLiteral("SELECT TaskIndex, LineNumber FROM Lines ");
    TaskBatches<Lines> batches(
        select + QStringLiteral("WHERE TaskIndex >= ?1 ORDER BY TaskIndex, LineNumber LIMIT ?2"),
        select + QStringLiteral("WHERE TaskIndex = ?1 ORDER BY TaskIndex, LineNumber LIMIT ?2"), false);
    const auto alone = [&](const QString& task) {
        Lines lines;
        d->ReadRows(select + QStringLiteral("WHERE TaskIndex = ?1 ORDER BY LineNumber"), {task},
                    [&](const db::RowView& row) { ReadNumber(row, lines); });
        return lines;
    };
    for (const auto& [task, count] : tasks) {
        const Lines lines = batches.Of(*d, task, ReadNumber);
        EXPECT_EQ(int(lines.size()), count) << task.toStdString();
        EXPECT_EQ(lines, alone(task)) << task.toStdString();
    }
    // Behind the batch: read again from there, and the tasks after it with it.
    EXPECT_EQ(batches.Of(*d, QStringLiteral("0103"), ReadNumber), alone(QStringLiteral("0103")));
    EXPECT_EQ(batches.Of(*d, QStringLiteral("0201"), ReadNumber), alone(QStringLiteral("0201")));
    EXPECT_TRUE(batches.Of(*d, QStringLiteral("0201"), ReadNumber).empty()) << "a task is given once";
    d->Close();
}

} // namespace
