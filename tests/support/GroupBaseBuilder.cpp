/*
 * Builds group bases on disk for tests, either through the program's creation routine or table by
 * table after an older layout, and fills them with groups and lines. A function that touches a
 * base opens or creates it, does its work and closes it, so the path is what passes from one step
 * to the next. A group and its lines are tied by number: MasterGroupIndex of the group equals
 * AuxGroupIndex of the lines. The direct database work goes through TheWorkspace, which must exist
 * before these functions are called.
 */
#include "tests/support/GroupBaseBuilder.h"

#include "bases/files/Temporary.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/DBEngine.h"
#include "platform/db/TableLayout.h"


namespace testsupport {

QString MakeGroupBase(const QString& folder, const QString& name) {
    bool failed = false;
    // The outcome comes back in `failed`; it is raised as an error here so that a test stops at
    // the creation and not at some later use of the base.
    Temporary::CreateGroupDatabase(folder, name, failed, 0, true, false);
    if (failed)
        throw basic::Error(basic::err::PathFileAccessError, QStringLiteral("no group base ") + folder + name);
    return folder + name;
}

QString MakeGroupBase(const QString& folder, const QString& name, const OldGroupBaseShape& shape) {
    const QString path = folder + name;
    const db::DatabasePtr d =
        TheWorkspace->CreateDatabase(path, db::dbLangGeneral, shape.format20 ? db::dbVersion20 : db::dbVersion30);
    // The fifth member is true for text columns alone, so the memo column gets false. The size
    // stays 0 for the types given without one.
    const auto field = [](const char* fieldName, int16_t type, int32_t size = 0) {
        return db::FieldLayout{QString::fromLatin1(fieldName), type, size, QString(), type == db::dbText, false};
    };
    // The order counts, because a shape keeps the first n of these: 5 drops XtendedCalc, 2 leaves
    // the name and the number. The count must lie between 1 and 6, as the index below needs
    // GroupName and a larger count would run past the end of the vector.
    const std::vector<db::FieldLayout> groupFields = {
        field("GroupName", db::dbText, 254),     field("MasterGroupIndex", db::dbLong),
        field("GroupReference", db::dbText, 20), field("GroupUnit", db::dbText, 20),
        field("GroupSellingPrice", db::dbDouble), field("XtendedCalc", db::dbMemo)};
    const auto groupsTable = [&](const QString& table) {
        db::TableLayout groups{table, {groupFields.begin(), groupFields.begin() + shape.groupFields}, {}};
        groups.indexes.push_back({QStringLiteral("IndexOnGroupName"), {QStringLiteral("GroupName")}});
        // GroupReference is the third field, so a shape with fewer than three has no column to
        // index.
        if (shape.referenceIndex && shape.groupFields >= 3)
            groups.indexes.push_back({QStringLiteral("IndexOnGroupReference"), {QStringLiteral("GroupReference")}});
        db::CreateTableFromLayout(*d, groups);
    };
    groupsTable(QStringLiteral("Groups"));
    // Same columns and indexes as Groups; no row is put into it here.
    if (shape.tree)
        groupsTable(QStringLiteral("TreeGroupsTable"));
    // A shorter description also narrows ArticleReference: 80 gives 20 characters where 255 gives
    // 50.
    db::TableLayout lines{QStringLiteral("ArticlesInGroup"),
                          {field("ArticleOrder", db::dbInteger),
                           field("ArticleDescription", db::dbText, shape.descriptionSize),
                           field("ArticleReference", db::dbText, shape.descriptionSize < 255 ? 20 : 50),
                           field("ArticleFamilly", db::dbText, 20), field("ArticleSupplier", db::dbText, 20),
                           field("ArticleUserField", db::dbText, 20), field("ArticleQuantity", db::dbDouble),
                           field("ArticlePath", db::dbByte), field("ArticleDatabase", db::dbText, 40),
                           field("ArticleFutureUse", db::dbText, 20), field("AuxGroupIndex", db::dbLong)},
                          {{QStringLiteral("IndexOnArticleOrder"),
                            {QStringLiteral("AuxGroupIndex"), QStringLiteral("ArticleOrder")}, true, true}}};
    // AddGroupLines does not name this column, so the lines written below carry no value of their
    // own in it.
    if (shape.priceList)
        lines.fields.push_back(field("KordanexQuantity", db::dbDouble));
    db::CreateTableFromLayout(*d, lines);
    if (shape.priceList) {
        db::CreateTableFromLayout(
            *d, {QStringLiteral("Kordanex"), {field("Code", db::dbText, 20), field("Coefficient", db::dbDouble)}, {}});
        d->Execute(QStringLiteral("INSERT INTO Kordanex (Code, Coefficient) VALUES ('K1', 1.5)"));
        d->Execute(QStringLiteral("INSERT INTO Kordanex (Code, Coefficient) VALUES ('K2', 2.5)"));
    }
    // Same order as the first fields of the table, cut to the columns it has. With three group
    // fields the statement names GroupName, MasterGroupIndex and GroupReference and takes ?1 to
    // ?3. XtendedCalc is left out even when the table has it.
    const QStringList columns = QStringList{QStringLiteral("GroupName"), QStringLiteral("MasterGroupIndex"),
                                            QStringLiteral("GroupReference"), QStringLiteral("GroupUnit"),
                                            QStringLiteral("GroupSellingPrice")}
                                    .mid(0, std::min(5, shape.groupFields));
    const QVariantList values[2] = {{QStringLiteral("Baignoire"), 1001, QStringLiteral("BA1"), QStringLiteral("U"), 90.0},
                                    {QStringLiteral("Chauffe-eau"), 1002, QStringLiteral("CE1"), QStringLiteral("U"), 0.0}};
    QStringList marks;
    for (int i = 1; i <= columns.size(); ++i)
        marks << QStringLiteral("?%1").arg(i);
    // The values are cut to the same length as the columns, so that parameters and marks agree in
    // number.
    for (const QVariantList& v : values)
        d->Execute(QStringLiteral("INSERT INTO Groups (") + columns.join(QStringLiteral(", ")) +
                       QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                   v.mid(0, columns.size()));
    // Closed first, since AddGroupLines opens the same path by itself.
    d->Close();
    AddGroupLines(path, 1001, {{2, QStringLiteral("Baignoire acrylique")}, {1, QStringLiteral("Vidage")}});
    AddGroupLines(path, 1002, {{1, QStringLiteral("Chauffe-eau 200 L")}});
    return path;
}

// The table name goes into the SQL text as it stands, and five columns are named, so the table
// must have at least those: a base shaped with fewer than five group fields cannot take these
// rows.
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

// The numbers are padded to five digits so that text order is number order up to 99999. Row 12 is
// "Groupe 00012", "R00012", number 1012; unit and price keep the defaults of GroupRow. `count`
// must not be negative, as the cast below would make it a huge size.
std::vector<GroupRow> NumberedGroups(int count) {
    std::vector<GroupRow> rows;
    rows.reserve(size_t(count));
    for (int i = 1; i <= count; ++i)
        rows.push_back({QStringLiteral("Groupe %1").arg(i, 5, 10, QLatin1Char('0')),
                        QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0')), 1000 + i});
    return rows;
}

} // namespace testsupport
