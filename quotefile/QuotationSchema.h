#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// The binding layout of a quotation database: every table in creation order, every field in
// order with its type, size, default expression and zero-length rule, every index. The creation
// routine builds files from it; the upgrade chain and the repair compare files against it.
namespace QuotationSchema {

struct FieldLayout {
    QString name;
    int16_t type = 0;     // db::DataType
    int32_t size = 0;     // Text fields only
    QString defaultValue; // the engine's expression text; empty for no default
    bool allowZeroLength = false;
};

struct IndexLayout {
    QString name;
    QStringList fields;
    bool primary = false;
    bool unique = false;
};

struct TableLayout {
    QString name;
    std::vector<FieldLayout> fields;
    std::vector<IndexLayout> indexes;
};

// The ten tables of a full quotation, in creation order; the first three are the whole of a
// buffer database.
const std::vector<TableLayout>& QuotationTables();
inline constexpr int BufferTableCount = 3;

// nullptr when the name (compared without regard to case) is not a table of the schema.
const TableLayout* FindTable(const QString& name);

} // namespace QuotationSchema
