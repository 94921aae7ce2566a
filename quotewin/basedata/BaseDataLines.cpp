/*
 * Loads a task's build-up lines from the Minute table into LineValues and tells whether such a
 * line carries a key. One query runs, and its row callback fills a fresh LineValues for each row
 * and appends it to the result. Columns are read by position, so the SELECT list and the numbered
 * reads must change together.
 */
#include "quotewin/basedata/BaseDataLines.h"

#include "platform/db/Database.h"

namespace BaseData {

bool LineValues::HasKey() const {
    // A key made of blanks counts as empty; the trimming serves the test and leaves the stored key
    // as it was.
    for (const QString& k : keys)
        if (!k.trimmed().isEmpty())
            return true;
    return false;
}

std::vector<LineValues> ReadTaskLines(db::Database& minute, const QString& task, int32_t first, int32_t last) {
    std::vector<LineValues> lines;
    minute.ReadRows(QStringLiteral("SELECT LineNumber, Description, Reference, Familly, Supplier, UserDefinedField, "
                                   "Unit, DatabaseSource, Quantity, LocalDouble, PricePerUnit, PriceOff, TimePerUnit, "
                                   "FreeDouble2, AlterDate, SupplyKind, TimeKind FROM Minute WHERE TaskIndex = ?1 AND "
                                   "LineNumber >= ?2 AND LineNumber <= ?3 ORDER BY LineNumber"),
                    {task, first, last}, [&](const db::RowView& r) {
                        LineValues v;
                        v.line = int32_t(r.Number(0));
                        v.keys = {r.Text(1), r.Text(2), r.Text(3), r.Text(4), r.Text(5)};
                        v.unit = r.Text(6);
                        v.databaseSource = r.Text(7);
                        // The quantity loses its outer blanks here, while the keys and the source
                        // base are taken as read.
                        v.quantityText = r.Text(8).trimmed();
                        v.currency = r.Number(9);
                        v.pricePerUnit = r.Number(10);
                        v.priceOff = r.Number(11);
                        v.timePerUnit = r.Number(12);
                        v.forcedSellingPrice = r.Number(13);
                        v.alterDate = r.Number(14);
                        v.supplyKind = int16_t(r.Number(15));
                        v.timeKind = int16_t(r.Number(16));
                        lines.push_back(std::move(v));
                    });
    return lines;
}

} // namespace BaseData
