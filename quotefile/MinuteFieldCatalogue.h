#pragma once
#include <QString>
#include <array>
#include <cstdint>

// Default caption and display attributes of each of the 96 build-up columns, one per field of
// table Minute in the table's order. Filled once at start-up by
// PassThroughReportGen::InitMinuteColumnNames and read-only afterwards.
struct MinuteFieldTemplate {
    QString FieldName;
    int16_t PositionOfField = 0; // 0: not shown by default
    int16_t HAlign = 0;          // 2 left, 3 centre, 4 right
    QString NumberFormat;
    int16_t Width = 0; // twips
    QString Caption;
    bool WhiteBackground = false;
    bool NumberFormatChoosable = false;
};

inline constexpr int MinuteFieldCount = 96;
// Entries 36..95 are the free numeric fields 01..60.
inline constexpr int FirstFreeMinuteField = 36;

inline std::array<MinuteFieldTemplate, MinuteFieldCount> MinuteFieldCatalogue;

// The numbers of the build-up fields: a field's position in table Minute and its column definition.
namespace MinuteFields {

enum Field : int16_t {
    TaskIndex = 0,
    LineNumber = 1,
    Description = 2,
    Unit = 3,
    Quantity = 4,
    PricePerUnit = 5,
    LocalDouble = 6,
    SupplyKind = 7,
    PriceOff = 8,
    CoeffOnPrice = 9,
    TotalSupply = 10,
    TimePerUnit = 11,
    TimeUnit = 12,
    TimeKind = 13,
    CoeffOnTime = 14,
    TotalTime = 15,
    TotalAmountForTime = 16,
    TotalCost = 17,
    Supplier = 18,
    Reference = 19,
    Familly = 20,
    UserDefinedField = 21,
    ArticleDate = 22,
    AlterDate = 23,
    DatabaseSource = 24,
    FreeField = 25,
    KSPForSupply = 26,
    KSPForTime = 27,
    LineSellingPrice = 28,
    IndexForWholeMinute = 29,
    FreeDouble1 = 30,
    FreeDouble2 = 31,
    EncodingFreeTextField = 32,
    EncodingFreeNumField = 33,
    FreeUSERTextField = 34,
    DataTextString = 35,
    FirstFreeNumber = 36,
    LastField = 95,
};

// The fields of a line's record that a line's editing reads and writes as texts; the others hold
// numbers. The task key and the data string, texts that no editing writes, are left out.
constexpr bool StoredAsText(int field) {
    switch (field) {
    case Description:
    case Unit:
    case TimeUnit:
    case Supplier:
    case Reference:
    case Familly:
    case UserDefinedField:
    case DatabaseSource:
    case FreeField:
    case EncodingFreeTextField:
    case FreeUSERTextField:
        return true;
    default:
        return false;
    }
}

} // namespace MinuteFields
