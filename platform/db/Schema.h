#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// The engine's view of a table, as the callers declared it and as the file's catalogue keeps it.
namespace db {

enum DataType : int16_t {
    dbBoolean = 1,
    dbByte = 2,
    dbInteger = 3,
    dbLong = 4,
    dbCurrency = 5,
    dbSingle = 6,
    dbDouble = 7,
    dbDate = 8,
    dbText = 10,
    dbLongBinary = 11,
    dbMemo = 12,
};

// TableDef attributes.
inline constexpr int32_t dbSystemObject = int32_t(0x80000002u);

// Size of a Text field created without one.
inline constexpr int32_t kDefaultTextSize = 50;
// Longest Text field the engine allows.
inline constexpr int32_t kMaxTextSize = 255;

struct FieldInfo {
    QString name;
    int16_t type = dbText;
    int32_t size = 0;
    bool allowZeroLength = false;
    bool required = false;
    QString defaultValue; // the engine's expression text: "" for none, "0", "\"Non spécifié\""...
    int16_t ordinal = 0;
    int32_t attributes = 0;
};

struct IndexInfo {
    QString name;
    QStringList fields; // ascending, in key order
    bool primary = false;
    bool unique = false;
    bool ignoreNulls = false;
    int32_t id = 0;
    QString sqlName; // name of the SQLite index object
};

struct TableInfo {
    int64_t id = 0;
    QString name;
    int32_t attributes = 0;
    std::vector<FieldInfo> fields;
    std::vector<IndexInfo> indexes;

    // Position of a field or index by name without regard to case; -1 when missing.
    int FieldIndex(const QString& fieldName) const;
    int IndexIndex(const QString& indexName) const;
};

// Size a field of this type reports (Text: its declared size).
int32_t StandardSize(int16_t type, int32_t declaredSize);
bool IsTextType(int16_t type);
bool IsLargeType(int16_t type); // Memo and Long Binary: read only when touched

// Unicode case-insensitive equality of two names.
bool SameName(const QString& a, const QString& b);

} // namespace db
