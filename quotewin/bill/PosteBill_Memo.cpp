/*
 * Reads and writes the memo of a task record. A Null field reads as an empty string, and blank
 * text is stored as the default memo.
 */
#include "quotewin/bill/PosteBill.h"

#include "platform/basic/Strings.h"
#include "platform/db/Recordset.h"

namespace {

const QString& TaskMemoFieldName() {
    static const QString name = QStringLiteral("WPRDataMemo");
    return name;
}

} // namespace

const QString& PosteBill::DefaultTaskMemo() {
    static const QString memo =
        QStringLiteral("1|~| |~| 2|~|-1|~| 3|~| 0|~|Arial|~| 200|~| 0|~| 0|~| 0|~| 0|~| 0|~| 0|~| 0|~| ");
    return memo;
}

QString PosteBill::ReadTaskMemo(db::Recordset& tasks) {
    const db::Field& memo = tasks.Fields(TaskMemoFieldName());
    return memo.IsNull() ? QString() : memo.Value().toString();
}

void PosteBill::WriteTaskMemo(db::Recordset& tasks, const QString& text) {
    // Only the test is trimmed; text with content keeps its outer spaces.
    tasks.Fields(TaskMemoFieldName()) = basic::Trim(text).isEmpty() ? DefaultTaskMemo() : text;
}
