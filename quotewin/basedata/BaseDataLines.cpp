#include "quotewin/basedata/BaseDataLines.h"

#include "platform/db/Recordset.h"
#include "quotewin/buildup/BuildUpFields.h"

namespace BaseData {

bool LineValues::HasKey() const {
    for (const QString& k : keys)
        if (!k.trimmed().isEmpty())
            return true;
    return false;
}

LineValues ReadLine(db::Recordset& rs) {
    using namespace BuildUpFields;
    LineValues v;
    v.line = int32_t(NumberOf(rs.Fields(LineNumber)));
    v.keys = {TextOf(rs.Fields(Description)), TextOf(rs.Fields(Reference)), TextOf(rs.Fields(Familly)),
              TextOf(rs.Fields(Supplier)), TextOf(rs.Fields(UserDefinedField))};
    v.unit = TextOf(rs.Fields(Unit));
    v.databaseSource = TextOf(rs.Fields(DatabaseSource));
    v.quantityText = TextOf(rs.Fields(Quantity)).trimmed();
    v.currency = NumberOf(rs.Fields(LocalDouble));
    v.pricePerUnit = NumberOf(rs.Fields(PricePerUnit));
    v.priceOff = NumberOf(rs.Fields(PriceOff));
    v.timePerUnit = NumberOf(rs.Fields(TimePerUnit));
    v.forcedSellingPrice = NumberOf(rs.Fields(FreeDouble2));
    v.alterDate = NumberOf(rs.Fields(AlterDate));
    v.supplyKind = int16_t(NumberOf(rs.Fields(SupplyKind)));
    v.timeKind = int16_t(NumberOf(rs.Fields(TimeKind)));
    return v;
}

} // namespace BaseData
