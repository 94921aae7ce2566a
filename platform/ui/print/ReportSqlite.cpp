/*
 * Runs report queries against an SQLite file opened read-only and returns the column names with
 * rows of QVariant values. The factory at the end builds the reader, whose constructor opens the
 * file and reads its schema, so an unusable file fails before the first query. All queries share
 * that one connection, which the destructor closes. Failures go through basic::Raise, with 20532
 * for the file and 20515 for a query.
 */
#include "platform/basic/Error.h"
#include "platform/db/Collation.h"
#include "platform/ui/print/ReportData.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace ui {
namespace {

class SqliteReportData final : public ReportData {
public:
    explicit SqliteReportData(const QString& nativePath) {
        if (!QFileInfo::exists(nativePath))
            basic::Raise(20532, QStringLiteral("Fichier de données introuvable : %1").arg(nativePath));
        // Read-only: a report never changes the quotation it reads.
        const int rc = sqlite3_open_v2(nativePath.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr);
        if (rc != SQLITE_OK) {
            // SQLite leaves the handle null when it has no memory for it, so the text then comes
            // from the result code. The message is copied before the close because it belongs to
            // the connection. The close is done here because the destructor does not run for an
            // object whose constructor throws.
            const QString message = QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
            sqlite3_close(db_);
            db_ = nullptr;
            basic::Raise(20532, QStringLiteral("%1 : %2").arg(nativePath, message));
        }
        sqlite3_busy_timeout(db_, 2000);
        // The text columns of the files are declared in the program's own order, and their
        // queries may use its functions.
        db::detail::RegisterFunctions(db_);
        // SQLite opens any file lazily: reading the schema now tells a damaged or foreign file
        // from a query that fails.
        if (sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
            sqlite3_close(db_);
            db_ = nullptr;
            basic::Raise(20532, QStringLiteral("%1 : %2").arg(nativePath, message));
        }
    }
    ~SqliteReportData() override { sqlite3_close(db_); }

    ReportRows Query(const QString& sql) override {
        sqlite3_stmt* stmt = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &stmt, nullptr) !=
            SQLITE_OK)
            basic::Raise(20515, QString::fromUtf8(sqlite3_errmsg(db_)));
        // Ties the statement to this scope, so it is finalized on the normal return and when an
        // exception leaves it.
        struct Finalize {
            sqlite3_stmt* s;
            ~Finalize() { sqlite3_finalize(s); }
        } finalize{stmt};
        // Checked before the first step, so a statement that writes to the file is refused before
        // it runs.
        if (!sqlite3_stmt_readonly(stmt))
            basic::Raise(20515, QStringLiteral("Une requête de rapport ne peut que lire"));
        ReportRows rows;
        const int count = sqlite3_column_count(stmt);
        for (int c = 0; c < count; ++c)
            rows.columns.append(QString::fromUtf8(sqlite3_column_name(stmt, c)));
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QVariantList row;
            row.reserve(count);
            for (int c = 0; c < count; ++c) {
                // SQLite types each value and not the column, so one column can give a qlonglong
                // in one row and, for NULL, an invalid QVariant in the next.
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    row.append(QVariant::fromValue<qlonglong>(sqlite3_column_int64(stmt, c)));
                    break;
                case SQLITE_FLOAT:
                    row.append(sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_NULL:
                    row.append(QVariant());
                    break;
                case SQLITE_BLOB:
                    row.append(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                                          sqlite3_column_bytes(stmt, c)));
                    break;
                default:
                    row.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                                 sqlite3_column_bytes(stmt, c)));
                }
            }
            rows.rows.push_back(std::move(row));
        }
        // The loop stops at any code but SQLITE_ROW. Only SQLITE_DONE means the result is
        // complete; after another code the rows read so far are not returned.
        if (rc != SQLITE_DONE)
            basic::Raise(20515, QString::fromUtf8(sqlite3_errmsg(db_)));
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
};

} // namespace

std::unique_ptr<ReportData> OpenSqliteReportData(const QString& nativePath) {
    return std::make_unique<SqliteReportData>(nativePath);
}

} // namespace ui
