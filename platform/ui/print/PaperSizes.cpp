/*
 * Maps Windows paper codes to Qt page sizes and back over one constant table. Going from code to
 * size is an index into the table; going back is a scan in millimetres that stops at the first
 * match, so both directions depend on the order of the rows.
 */
#include "platform/ui/print/PaperSizes.h"

#include <array>
#include <cmath>

namespace ui {
namespace {

struct Paper {
    int code;
    double width;
    double height;
    QPageSize::Unit unit;
};

constexpr auto In = QPageSize::Inch;
constexpr auto Mm = QPageSize::Millimeter;

// Portrait dimensions of every code; the names come from QPageSize, which recognises the
// standard sizes among them.
constexpr std::array<Paper, 41> kPapers{{
    {1, 8.5, 11, In},      {2, 8.5, 11, In},     {3, 11, 17, In},        {4, 17, 11, In},
    {5, 8.5, 14, In},      {6, 5.5, 8.5, In},    {7, 7.25, 10.5, In},    {8, 297, 420, Mm},
    {9, 210, 297, Mm},     {10, 210, 297, Mm},   {11, 148, 210, Mm},     {12, 250, 354, Mm},
    {13, 182, 257, Mm},    {14, 8.5, 13, In},    {15, 215, 275, Mm},     {16, 10, 14, In},
    {17, 11, 17, In},      {18, 8.5, 11, In},    {19, 3.875, 8.875, In}, {20, 4.125, 9.5, In},
    {21, 4.5, 10.375, In}, {22, 4.75, 11, In},   {23, 5, 11.5, In},      {24, 17, 22, In},
    {25, 22, 34, In},      {26, 34, 44, In},     {27, 110, 220, Mm},     {28, 162, 229, Mm},
    {29, 324, 458, Mm},    {30, 229, 324, Mm},   {31, 114, 162, Mm},     {32, 114, 229, Mm},
    {33, 250, 353, Mm},    {34, 176, 250, Mm},   {35, 176, 125, Mm},     {36, 110, 230, Mm},
    {37, 3.875, 7.5, In},  {38, 3.625, 6.5, In}, {39, 14.875, 11, In},   {40, 8.5, 12, In},
    {41, 8.5, 13, In},
}};

QSizeF Millimetres(const Paper& p) {
    const double f = p.unit == In ? 25.4 : 1.0;
    return {p.width * f, p.height * f};
}

} // namespace

std::optional<QPageSize> PageSizeOfPaperCode(int code) {
    if (code < 1 || code > static_cast<int>(kPapers.size()))
        return std::nullopt;
    // Row i holds code i + 1: code 9 reads index 8, the A4 row. A row out of place would give a
    // wrong size.
    const Paper& p = kPapers[static_cast<size_t>(code - 1)];
    return QPageSize(QSizeF(p.width, p.height), p.unit, QString(), QPageSize::FuzzyMatch);
}

int PaperCodeOfPageSize(const QPageSize& size) {
    if (!size.isValid())
        return 0;
    const QSizeF mm = size.size(QPageSize::Millimeter);
    for (const Paper& p : kPapers) {
        const QSizeF s = Millimetres(p);
        const auto same = [](QSizeF a, QSizeF b) {
            // The limit is strict, so sizes exactly 1 mm apart stay distinct: 250 x 353 (code 33)
            // does not match 250 x 354 (code 12).
            return std::abs(a.width() - b.width()) < 1.0 && std::abs(a.height() - b.height()) < 1.0;
        };
        // A turned sheet counts too: 17 x 11 in gives 3, whose row comes before that of code 4.
        if (same(s, mm) || same(s.transposed(), mm))
            return p.code;
    }
    return 0;
}

// Codes 29, 30 and 37 have a size in the table but are refused here.
bool IsPageSetupPaperCode(int code) {
    return (code >= 1 && code <= 28) || (code >= 31 && code <= 36) || (code >= 38 && code <= 41);
}

} // namespace ui
