#include "tests/support/GroupBaseBuilder.h"

#include "bases/files/Temporary.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/DBEngine.h"


namespace testsupport {

QString MakeGroupBase(const QString& folder, const QString& name) {
    bool failed = false;
    Temporary::CreateGroupDatabase(folder, name, failed, 0, true, false);
    if (failed)
        throw basic::Error(basic::err::PathFileAccessError, QStringLiteral("no group base ") + folder + name);
    return folder + name;
}

void AddGroups(const QString& path, const std::vector<GroupRow>& groups, const QString& table) {
    const db::DatabasePtr d = TheWorkspace->OpenDatabase(path);
    TheWorkspace->BeginTrans();
    for (const GroupRow& g : groups)
        d->Execute(QStringLiteral("INSERT INTO ") + table +
                       QStringLiteral(" (GroupName, MasterGroupIndex, GroupReference, GroupUnit, "
                                      "GroupSellingPrice) VALUES (?1, ?2, ?3, ?4, ?5)"),
                   {g.name, g.master, g.reference, g.unit, g.price});
    TheWorkspace->CommitTrans();
    d->Close();
}

void AddGroupLines(const QString& path, int master, const std::vector<LineRow>& lines) {
    const db::DatabasePtr d = TheWorkspace->OpenDatabase(path);
    // After the lines the group already has.
    int order = 0;
    d->ReadRows(QStringLiteral("SELECT MAX(ArticleOrder) FROM ArticlesInGroup WHERE AuxGroupIndex = ?1"), {master},
                [&](const db::RowView& row) { order = row.IsNull(0) ? 0 : int(row.Number(0)); });
    for (const LineRow& l : lines)
        d->Execute(QStringLiteral("INSERT INTO ArticlesInGroup (ArticleOrder, ArticleDescription, "
                                  "ArticleReference, ArticleFamilly, ArticleSupplier, ArticleUserField, "
                                  "ArticleQuantity, ArticlePath, ArticleDatabase, ArticleFutureUse, "
                                  "AuxGroupIndex) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"),
                   {++order, l.description, l.reference, l.family, l.supplier, l.userField, l.quantity, l.path,
                    l.base, l.future, master});
    d->Close();
}

std::vector<GroupRow> NumberedGroups(int count) {
    std::vector<GroupRow> rows;
    rows.reserve(size_t(count));
    for (int i = 1; i <= count; ++i)
        rows.push_back({QStringLiteral("Groupe %1").arg(i, 5, 10, QLatin1Char('0')),
                        QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0')), 1000 + i});
    return rows;
}

} // namespace testsupport
