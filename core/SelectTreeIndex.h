#pragma once
#include <QString>
#include <cstdint>

// What the two programs' branch pickers share: the reading of a task index's pairs and depth, and
// the rule that keeps the picker open while its choice is not ready.
namespace SelectTreeIndex {

// The value of a two-character hexadecimal text, capitals only; one character reads as if "0"
// came first. A first character that is no digit counts 0; a second that is none leaves 16 times
// the first.
int16_t Dec(const QString& text);
// The leading pairs of a 16-character task index that are neither "FF" nor 0, at most 8: 1 for
// the quotation total.
int16_t GetIndexDepth(const QString& index);
// A close from the window's close box (unloadMode 0) is refused while "&Ok" is disabled; any
// other close is allowed.
bool MayClose(bool okEnabled, int unloadMode);

} // namespace SelectTreeIndex
