#include "platform/db/TableLayout.h"

#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/TableDef.h"

#include <QDebug>

namespace db {

void CreateTableFromLayout(Database& d, const TableLayout& layout, const QString& name) {
    const QString table = name.isEmpty() ? layout.name : name;
    auto t = d.CreateTableDef(table);
    for (const FieldLayout& fl : layout.fields) {
        Field f(fl.name, fl.type, fl.size);
        f.SetRequired(fl.required);
        f.SetAllowZeroLength(fl.allowZeroLength);
        f.SetDefaultValue(fl.defaultValue);
        t->Fields().Append(f);
    }
    // Fields are checked before the table exists: a failure up to here leaves nothing to remove.
    d.TableDefs().Append(t);
    try {
        AppendIndexesFromLayout(d, table, layout);
    } catch (...) {
        // A table without its key index would make every later seek fail: better no table.
        try {
            d.TableDefs().Delete(table);
        } catch (const basic::Error& e) {
            qWarning() << "db: half-made table" << table << "not removed:" << e.what();
        }
        throw;
    }
}

void AppendIndexesFromLayout(Database& d, const QString& table, const TableLayout& layout) {
    if (layout.indexes.empty())
        return;
    auto stored = d.TableDefs()[table];
    for (const IndexLayout& xl : layout.indexes) {
        Index x = stored->CreateIndex(xl.name);
        for (const QString& field : xl.fields)
            x.AppendField(field);
        x.SetPrimary(xl.primary);
        x.SetUnique(xl.unique);
        x.SetIgnoreNulls(xl.ignoreNulls);
        stored->Indexes().Append(x);
    }
}

} // namespace db
