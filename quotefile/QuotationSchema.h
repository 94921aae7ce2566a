#pragma once
#include "platform/db/TableLayout.h"

#include <QString>
#include <vector>

// The binding layout of a quotation database: every table in creation order, every field in
// order with its type, size, default expression and zero-length rule, every index. The creation
// routine builds files from it; the upgrade chain and the repair compare files against it.
namespace QuotationSchema {

using FieldLayout = db::FieldLayout;
using IndexLayout = db::IndexLayout;
using TableLayout = db::TableLayout;

// The ten tables of a full quotation, in creation order; the first three are the whole of a
// buffer database.
const std::vector<TableLayout>& QuotationTables();
inline constexpr int BufferTableCount = 3;

// nullptr when the name (compared without regard to case) is not a table of the schema.
const TableLayout* FindTable(const QString& name);

} // namespace QuotationSchema
