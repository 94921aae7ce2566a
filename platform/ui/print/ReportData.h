#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace ui {

// The rows one query of a report gives, in the order of the query.
struct ReportRows {
    QStringList columns;
    std::vector<QVariantList> rows;
    // Position of a column, found without regard to case; -1 when the query has no such column.
    int Column(const QString& name) const;
};

// The data file of a report, opened read-only for one run.
class ReportData {
public:
    virtual ~ReportData() = default;
    // Runs a query of the report definition (its text comes from the definition only: nothing
    // typed or stored is ever spliced into it). Failures raise basic::Error.
    virtual ReportRows Query(const QString& sql) = 0;
};

// Opens the data file at a native path; raises basic::Error when it cannot.
using ReportDataOpener = std::function<std::unique_ptr<ReportData>(const QString& nativePath)>;

// The desktop database files are SQLite files: this opener reads them through a read-only
// connection. It needs SQLite linked into the program.
std::unique_ptr<ReportData> OpenSqliteReportData(const QString& nativePath);

// Rows held in memory, for reports built by the program itself and for tests.
class MemoryReportData : public ReportData {
public:
    // Rows answered to the query whose text, trimmed, is `sql`; another query raises 20515.
    void Add(const QString& sql, ReportRows rows) { queries_.emplace_back(sql.trimmed(), std::move(rows)); }
    ReportRows Query(const QString& sql) override;

private:
    std::vector<std::pair<QString, ReportRows>> queries_;
};

} // namespace ui
