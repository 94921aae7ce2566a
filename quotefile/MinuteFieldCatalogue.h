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
