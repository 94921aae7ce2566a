#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace db {

class Database;

// A table as its creator declares it: the fields in order with what each keeps (type, size,
// default expression, required and zero-length rules), then the indexes. Files whose layout is
// binding are built from one and compared against it.
struct FieldLayout {
    QString name;
    int16_t type = 0;     // DataType
    int32_t size = 0;     // Text fields only
    QString defaultValue; // the engine's expression text; empty for no default
    bool allowZeroLength = false;
    bool required = false;
};

struct IndexLayout {
    QString name;
    QStringList fields;
    bool primary = false;
    bool unique = false;
    bool ignoreNulls = false;
};

struct TableLayout {
    QString name;
    std::vector<FieldLayout> fields;
    std::vector<IndexLayout> indexes;
};

// Creates the table of the layout in `d`, under `name` when one is given. The table goes into the
// file with all its fields, then its indexes are built; a failure on the way removes the table it
// created and the error reaches the caller as it was raised.
void CreateTableFromLayout(Database& d, const TableLayout& layout, const QString& name = {});

// Builds the layout's indexes on the existing table `table`: for a table that takes its rows
// before its indexes. The table stays whatever happens.
void AppendIndexesFromLayout(Database& d, const QString& table, const TableLayout& layout);

} // namespace db
