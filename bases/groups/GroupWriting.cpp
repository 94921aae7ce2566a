/*
 * Writes a whole group, its Groups row and its ArticlesInGroup rows, in one transaction.
 * WriteGroup removes the group being replaced, asks the caller's function for a number, then adds
 * the group and its lines under that number. NextGroupIndex is the usual source of the number. Any
 * exception rolls everything back and goes on to the caller.
 */
#include "bases/groups/GroupWriting.h"

#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"

#include <algorithm>

namespace GroupWriting {

// Each table gives one row, null when it is empty and then skipped. Highest numbers 7 in Groups
// and 9 in ArticlesInGroup give 10, so lines left without a group are never adopted by a new one.
int32_t NextGroupIndex(db::Database& base) {
    int64_t highest = 0;
    base.ReadRows(QStringLiteral("SELECT MAX(MasterGroupIndex) FROM Groups UNION ALL "
                                 "SELECT MAX(AuxGroupIndex) FROM ArticlesInGroup"),
                  {}, [&](const db::RowView& row) {
                      if (!row.IsNull(0))
                          highest = std::max(highest, int64_t(row.Number(0)));
                  });
    // The count is kept in 64 bits so that this test comes before the addition could overflow.
    if (highest >= INT32_MAX)
        throw basic::Error(3022, QStringLiteral("no group number left in the base"));
    return int32_t(highest + 1);
}

int32_t WriteGroup(db::Database& base, const Group& group, const std::vector<Row>& rows,
                   std::optional<int32_t> replacing, const std::function<int32_t(db::Database&)>& chooseIndex) {
    db::WorkspacePtr ws = db::DBEngine().DefaultWorkspace();
    ws->BeginTrans();
    try {
        if (replacing) {
            base.Execute(QStringLiteral("DELETE FROM Groups WHERE MasterGroupIndex = ?1"), {*replacing});
            base.Execute(QStringLiteral("DELETE FROM ArticlesInGroup WHERE AuxGroupIndex = ?1"), {*replacing});
        }
        // Chosen after the deletion, so a replaced group that held the highest number can get it
        // back.
        const int32_t index = chooseIndex(base);
        base.Execute(QStringLiteral("INSERT INTO Groups (GroupName, GroupReference, MasterGroupIndex, GroupUnit, "
                                    "GroupSellingPrice) VALUES (?1, ?2, ?3, ?4, ?5)"),
                     {group.name, group.reference, index, group.unit, group.sellingPrice});
        if (!rows.empty()) {
            db::RecordsetPtr lines = base.OpenRecordset(QStringLiteral("ArticlesInGroup"));
            static const char* const kKeyFields[] = {"ArticleDescription", "ArticleReference", "ArticleFamilly",
                                                     "ArticleSupplier", "ArticleUserField"};
            for (size_t i = 0; i < rows.size(); ++i) {
                const Row& row = rows[i];
                try {
                    lines->AddNew();
                    lines->Fields(QStringLiteral("ArticleOrder")).SetValue(int(i) + 1);
                    // The order of row.keys must match kKeyFields, as they are paired by place.
                    for (size_t k = 0; k < row.keys.size(); ++k)
                        lines->Fields(QLatin1String(kKeyFields[k])).SetValue(row.keys[k]);
                    lines->Fields(QStringLiteral("ArticleQuantity")).SetValue(row.quantity);
                    lines->Fields(QStringLiteral("ArticlePath")).SetValue(row.path);
                    lines->Fields(QStringLiteral("ArticleDatabase")).SetValue(row.database);
                    lines->Fields(QStringLiteral("AuxGroupIndex")).SetValue(index);
                    lines->Update();
                } catch (const basic::Error& e) {
                    // Adds the row's place, counted from 0, to the engine's error; the outer catch
                    // then undoes the whole write.
                    throw RowRefused(e, i);
                }
            }
            lines->Close();
        }
        ws->CommitTrans();
        return index;
    } catch (...) {
        ws->Rollback();
        throw;
    }
}

} // namespace GroupWriting
