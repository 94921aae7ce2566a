/*
 * Finds report rows by name or text: columns by a case-insensitive search in order, in-memory
 * queries by their exact trimmed SQL, the first of several equal texts winning.
 */
#include "platform/ui/print/ReportData.h"

#include "platform/basic/Error.h"

namespace ui {

int ReportRows::Column(const QString& name) const {
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

ReportRows MemoryReportData::Query(const QString& sql) {
    const QString key = sql.trimmed();
    for (const auto& [text, rows] : queries_)
        if (text == key)
            return rows;
    basic::Raise(20515, QStringLiteral("Requête inconnue : %1").arg(key));
}

} // namespace ui
