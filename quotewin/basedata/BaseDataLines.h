#pragma once
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace db {
class Database;
}

// A build-up line as the commands that move lines into bases read it: its five keys as stored,
// in the order of the article dialogs (description, reference, family, supplier, user field), and
// the values the article mapping takes.
namespace BaseData {

enum Key { KeyDescription, KeyReference, KeyFamily, KeySupplier, KeyUserField, KeyCount };

struct LineValues {
    int32_t line = 0;
    std::array<QString, KeyCount> keys;
    QString unit;
    QString databaseSource;
    QString quantityText;
    double currency = 0; // LocalDouble
    double pricePerUnit = 0;
    double priceOff = 0;
    double timePerUnit = 0;
    double forcedSellingPrice = 0; // FreeDouble2
    double alterDate = 0;
    int16_t supplyKind = 0;
    int16_t timeKind = 0;
    // A line of a carrier row: its user field is its number for the command.
    bool numberedUserField = false;

    // At least one key is not blank.
    bool HasKey() const;
    // A key and a source base: the line may take part in a group or a virtual base.
    bool ComesFromABase() const { return HasKey() && !databaseSource.trimmed().isEmpty(); }
};

// The lines first to last of a task in line order, read from the quotation's Minute table in one
// query.
std::vector<LineValues> ReadTaskLines(db::Database& minute, const QString& task, int32_t first, int32_t last);

} // namespace BaseData
