#pragma once
#include <QPageSize>
#include <optional>

namespace ui {

// Paper sizes travel through the program as Windows paper codes (1 Letter ... 9 A4 ... 41), the
// numbers that settings and report books store; these convert them at the printer boundary.

// The page size of a code from 1 to 41; nothing for other codes.
std::optional<QPageSize> PageSizeOfPaperCode(int code);
// The code of a page size (sizes compared to the millimetre, either way round); 0 when no code
// has this size. Where several codes share a size the lowest one is given (9 for A4, not 10).
int PaperCodeOfPageSize(const QPageSize& size);
// The codes the report page setup accepts: 1-28, 31-36 and 38-41.
bool IsPageSetupPaperCode(int code);

inline constexpr int PaperLetter = 1;
inline constexpr int PaperA3 = 8;
inline constexpr int PaperA4 = 9;
inline constexpr int PaperA5 = 11;

} // namespace ui
