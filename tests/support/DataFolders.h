#pragma once
// The program's ten data folders (DataPaths 1 to 10) made afresh in a temporary folder for the
// length of a test or a benchmark, and put back as they were afterwards.
#include "core/Globals.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/fs/Path.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <array>

namespace testsupport {

class TemporaryDataFolders {
public:
    TemporaryDataFolders() : saved_(DataPaths) {
        for (int n = 1; n <= 10; ++n) {
            QDir(root_.path()).mkdir(QStringLiteral("P%1").arg(n));
            DataPaths[size_t(n)] = fs::ToWindows(root_.path() + QStringLiteral("/P%1").arg(n)) + QLatin1Char('\\');
        }
    }
    ~TemporaryDataFolders() { DataPaths = saved_; }
    TemporaryDataFolders(const TemporaryDataFolders&) = delete;
    TemporaryDataFolders& operator=(const TemporaryDataFolders&) = delete;
    QString Root() const { return root_.path(); }

private:
    QTemporaryDir root_;
    std::array<QString, 11> saved_;
};

// The rows a query reads from a base opened read-only, each as its values joined by "|", in row
// order.
inline QStringList BaseRows(const QString& base, const QString& sql, int columns, const QVariantList& params = {}) {
    QStringList rows;
    db::DatabasePtr d = db::DBEngine().DefaultWorkspace()->OpenDatabase(base, false, true);
    d->ReadRows(sql, params, [&](const db::RowView& row) {
        QStringList values;
        for (int c = 0; c < columns; ++c)
            values << row.Value(c).toString();
        rows << values.join(QLatin1Char('|'));
    });
    d->Close();
    return rows;
}

} // namespace testsupport
