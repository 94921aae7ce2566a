/*
 * Answers lookups by name and questions about field types for the table descriptions. Both index
 * lookups rely on SameName, so a field or index is found whatever the case of its letters.
 */
#include "platform/db/Schema.h"

namespace db {

bool SameName(const QString& a, const QString& b) {
    // The comparison folds one character into one character: names of different lengths never match.
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// Scans in order and returns the first match, a position that holds only while the vector keeps
// its order.
int TableInfo::FieldIndex(const QString& fieldName) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (SameName(fields[i].name, fieldName))
            return int(i);
    return -1;
}

int TableInfo::IndexIndex(const QString& indexName) const {
    for (size_t i = 0; i < indexes.size(); ++i)
        if (SameName(indexes[i].name, indexName))
            return int(i);
    return -1;
}

// The declared size counts for Text alone: with 50 declared, Text gives 50 and Double still 8.
// Memo, Long Binary and unknown types give 0.
int32_t StandardSize(int16_t type, int32_t declaredSize) {
    switch (type) {
    case dbBoolean:
    case dbByte:
        return 1;
    case dbInteger:
        return 2;
    case dbLong:
    case dbSingle:
        return 4;
    case dbDouble:
    case dbDate:
    case dbCurrency:
        return 8;
    case dbText:
        return declaredSize;
    default:
        return 0;
    }
}

bool IsTextType(int16_t type) {
    return type == dbText || type == dbMemo;
}
bool IsLargeType(int16_t type) {
    return type == dbMemo || type == dbLongBinary;
}

} // namespace db
