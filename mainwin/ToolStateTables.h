#pragma once
#include <array>
#include <span>

namespace GestionSSMenu {

// The view codes in the order of a row's cells: X no quotation open, A tasks, T reorganisation,
// B bill, M build-up sheets, N nomenclatures, E environment.
inline constexpr std::array<char, 7> ViewCodes = {'X', 'A', 'T', 'B', 'M', 'N', 'E'};

// What the setup of each view leaves on one tool: two letters per view, the visibility first and
// the enabled state second.
//   visibility: V shown (unless the user hid it), H hidden, - kept as the previous view left it,
//               F the frozen-pane pair, G shown on the environment's rate sheets, S the sum rule,
//               R the row-height rule;
//   enabled:    E enabled, D disabled, - kept, W unless read-only, C with the direct application
//               of coefficients (bit 0x800 of the environment word), L unless the environment is
//               locked, Q enabled on the environment's rate sheets and kept elsewhere, P on those
//               sheets and unlocked, K unless build-up lines are shown in columns, N unless the
//               nomenclature is in row mode, R the row-height rule.
struct ToolStateRow {
    const char* id; // UTF-8, as the design stores it
    std::array<const char*, 7> cells;
};

// Every row, in the order the setups apply them.
std::span<const ToolStateRow> ToolStateRows();

// A tool whose routine in some views comes with a later part of the program: the routine only
// records that it was asked for, so the tool stays disabled in those views, whatever the rows
// above say, until the routine comes. `views` holds the view codes.
struct PendingToolRow {
    const char* id; // UTF-8, as the design stores it
    const char* views;
};
std::span<const PendingToolRow> PendingToolRows();

} // namespace GestionSSMenu
