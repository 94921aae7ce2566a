#pragma once
#include "quotefile/MinuteLayoutWork.h"

#include <QString>
#include <functional>
#include <vector>

// The list of shown columns of the layout dialog as the build-up sheet will show them: the shown
// columns in order with the kind blocks among them, each sheet column's letter, and the moves a
// drop makes. Entries are recognised by their texts, as the dialog's handlers find them.
namespace MinuteShownList {

enum class EntryKind { Column, Heading, SubColumn };

struct Entry {
    QString text;
    QString letter; // empty for a heading
    EntryKind kind = EntryKind::Column;
    bool bold = false;
    bool red = false;  // Description and Quantity, which cannot be hidden
    bool blue = false; // the entries of a block
};

using KindNames = std::function<QString(int kind)>;

// The list rebuilt from the work layout: positions renumbered 1..n, the blocks placed and their
// locations written back.
std::vector<Entry> Rebuild(MinuteLayoutWork& work, const KindNames& supplyNames, const KindNames& labourNames);

// The kind of an entry from its text; the field whose catalogue caption it is (-1 when none); the
// kind code of a block entry (0 when none); the sub-column of a block's sub-entry (-1 when none).
EntryKind KindOf(const QString& text);
int FieldOfCaption(const QString& text);
int16_t BlockKind(const QString& text);
int SubColumnOf(const QString& text);

// The key a drag of an entry carries: "[FO 05]" for every entry of one block, empty for a column.
QString DragKey(const QString& text);

// A drop of the entry `dragged` (0-based index, with its key) on the entry `target` (0-based, or
// -1 for below every entry) of the list `entries`. Changes the positions and locations of the work
// layout as the drop asks. The dialog beeps when asked, and rebuilds its list (deferred) when asked.
struct DropOutcome {
    bool beep = false;
    bool rebuild = false;
};
DropOutcome Drop(MinuteLayoutWork& work, const std::vector<Entry>& entries, int dragged, const QString& key, int target);

} // namespace MinuteShownList
