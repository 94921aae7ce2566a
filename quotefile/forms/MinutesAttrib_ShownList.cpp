// The displayed-column list of the layout dialog: its rebuild from the work layout, the
// recognition of its entries and the moves of a drop.
#include "quotefile/forms/MinuteShownList.h"

#include "core/RateNames.h"
#include "core/Wendrix.h"
#include "platform/basic/Conversions.h"
#include "quotefile/MinuteFieldCatalogue.h"

#include <algorithm>
#include <set>

namespace MinuteShownList {

namespace {

// Indexes into MinuteFieldCatalogue; Rebuild shows these two columns in red.
constexpr int kDescription = 2, kQuantity = 4;
// Drop parks the moved column at this position while it works out the new one. Each way out of
// that part of Drop overwrites the mark, and the search for the last position skips it.
constexpr int16_t kDragMark = 255;

// These texts begin with the closing bracket because SubColumnOf compares everything from that
// bracket on. Changing one changes both what is displayed and what is recognised. They hold
// accents, so they are read with fromUtf8.
const char* const kSupplySubs[4] = {"] Prix unitaire fourniture", "] Monnaie", "] Remise", "] Coefficient négociation"};
const char* const kLabourSubs[3] = {"] Temps unitaire", "] Unité de temps", "] Coefficient sur temps"};

QString TwoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A kind below 100 is a supply type and a labour type is stored as 100 plus its number, so 103
// gives "[MO type 03] " followed by its name. One heading is written, then its sub-columns, and
// the other functions recover the kind from these texts alone.
void EmitBlock(std::vector<Entry>& out, int16_t kind, const KindNames& supplyNames, const KindNames& labourNames) {
    const bool supply = kind < 100;
    const int type = supply ? kind : kind - 100;
    const QString tag = supply ? QStringLiteral("FO") : QStringLiteral("MO");
    const QString name = supply ? supplyNames(type) : RateNames::SplitRateName(labourNames(type)).label;
    Entry heading;
    heading.text = QLatin1Char('[') + tag + QStringLiteral(" type ") + TwoDigits(type) + QStringLiteral("] ") + name;
    heading.kind = EntryKind::Heading;
    heading.bold = true;
    heading.blue = true;
    out.push_back(heading);
    // The count indexes the tables above, so it must not exceed 4 for supply or 3 for labour.
    const int subs = MinuteLayout::BlockWidth(kind);
    for (int k = 0; k < subs; ++k) {
        Entry sub;
        // The two leading spaces are what KindOf uses to tell a sub-column from a heading.
        sub.text = QStringLiteral("  [") + tag + QLatin1Char(' ') + TwoDigits(type) +
                   QString::fromUtf8(supply ? kSupplySubs[k] : kLabourSubs[k]);
        sub.kind = EntryKind::SubColumn;
        sub.blue = true;
        out.push_back(sub);
    }
}

// The position of the column a target entry names, 0 when it names none.
int PositionOfEntry(const MinuteLayoutWork& work, const QString& text) {
    const int field = FieldOfCaption(text);
    return field < 0 ? 0 : work.ColumnDefinerWorkArray[size_t(field)].position;
}

} // namespace

// The text must be passed untrimmed, since only its leading spaces separate a sub-column from a
// heading.
EntryKind KindOf(const QString& text) {
    if (text.startsWith(QLatin1Char('[')))
        return EntryKind::Heading;
    if (text.startsWith(QStringLiteral("  [")))
        return EntryKind::SubColumn;
    return EntryKind::Column;
}

// Case and outer spaces are ignored, and the first catalogue entry that matches wins if two
// captions are equal.
int FieldOfCaption(const QString& text) {
    const QString wanted = text.trimmed().toUpper();
    if (wanted.isEmpty())
        return -1;
    for (int j = 0; j < MinuteFieldCount; ++j)
        if (MinuteFieldCatalogue[size_t(j)].Caption.trimmed().toUpper() == wanted)
            return j;
    return -1;
}

// Reads the two digits just before the bracket, so a heading and its sub-columns give the same
// kind: "[MO type 03] ..." and "  [MO 03] ..." both yield 103. A result of 0 means the text is not
// a block entry, or its number is outside 1 to 99.
int16_t BlockKind(const QString& text) {
    const QString t = text.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return 0;
    const int close = t.indexOf(QLatin1Char(']'));
    if (close < 3)
        return 0;
    const int type = int(basic::Val(t.mid(close - 2, 2)));
    if (type < 1 || type > 99)
        return 0;
    return int16_t(t.mid(1, 2).toUpper() == QLatin1String("MO") ? type + 100 : type);
}

// Both tables are tried, so the index alone does not say whether the sub-column is supply or
// labour; BlockKind tells that.
int SubColumnOf(const QString& text) {
    if (KindOf(text) != EntryKind::SubColumn)
        return -1;
    const QString t = text.trimmed();
    const QString rest = t.mid(t.indexOf(QLatin1Char(']')));
    for (int k = 0; k < 4; ++k)
        if (rest == QString::fromUtf8(kSupplySubs[k]) || (k < 3 && rest == QString::fromUtf8(kLabourSubs[k])))
            return k;
    return -1;
}

// Shortens a block entry to a fixed form, "[FO type 03] ..." becoming "[FO 03]". A sub-column
// gives the same key as its heading, so dragging either one moves the whole block. An ordinary
// column gives an empty key, which sends Drop to its column branch.
QString DragKey(const QString& text) {
    const QString t = text.trimmed().toUpper();
    const int close = t.indexOf(QLatin1Char(']'), 1);
    if (!t.startsWith(QLatin1Char('[')) || close < 3)
        return {};
    return t.left(3) + QLatin1Char(' ') + t.mid(close - 2, 3);
}

// Changes the work layout as well as reading it: positions are renumbered first, then blocks are
// placed among the shown columns, and the block locations are written back after the placing.
std::vector<Entry> Rebuild(MinuteLayoutWork& work, const KindNames& supplyNames, const KindNames& labourNames) {
    auto& columns = work.ColumnDefinerWorkArray;
    const std::vector<int> shown = MinuteLayout::RenumberPositions(columns);
    std::array<int16_t, 10> kinds{};
    std::array<int16_t, 10> locations{};
    // Row 0 of the work array holds the kinds and row 1 their locations; the same slot in both
    // describes one block.
    for (int r = 0; r < 10; ++r) {
        kinds[size_t(r)] = MinuteLayout::KindCode(work.DisplayInRowsWorkArray[0][size_t(r)]);
        locations[size_t(r)] = work.DisplayInRowsWorkArray[1][size_t(r)];
    }
    const auto items = MinuteLayout::PlaceColumnsAndBlocks(shown, columns, kinds, locations);
    work.DisplayInRowsWorkArray[1] = locations;

    std::vector<Entry> out;
    // For a block, the item's index is its slot in kinds; for a column, it is the field's index in
    // the catalogue.
    for (const MinuteLayout::PlacedItem& item : items) {
        if (item.block) {
            EmitBlock(out, kinds[size_t(item.index)], supplyNames, labourNames);
            continue;
        }
        Entry e;
        e.text = MinuteFieldCatalogue[size_t(item.index)].Caption;
        e.bold = true;
        e.red = item.index == kDescription || item.index == kQuantity;
        out.push_back(e);
    }
    // A heading takes a line in the list but no column in the sheet, so it gets no letter and is
    // subtracted from those after it. With a column, a heading and a sub-column, the column is
    // sheet column 4 and the sub-column 3 + 2 + 1 - 1 = 5.
    int headings = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i].kind == EntryKind::Heading) {
            ++headings;
            continue;
        }
        // The sheet's first three columns hold the keys of the lines.
        out[i].letter = Wendrix::GetColumnLetters(3 + int(i) + 1 - headings);
    }
    return out;
}

// Only the work layout is changed. The entries keep describing the list as it was before the drop
// until Rebuild runs, so their indexes stay usable throughout.
DropOutcome Drop(MinuteLayoutWork& work, const std::vector<Entry>& entries, int dragged, const QString& key,
                 int target) {
    auto& columns = work.ColumnDefinerWorkArray;
    auto& locations = work.DisplayInRowsWorkArray[1];
    const int count = int(entries.size());
    // A column or block cannot be dropped on a block's heading or sub-columns. Nothing has been
    // changed at this point.
    if (target >= 0 && target < count && entries[size_t(target)].text.trimmed().startsWith(QLatin1Char('[')))
        return {true, false};
    // Dropping on the last entry counts as dropping below it, otherwise nothing could be placed
    // last by aiming at an entry.
    const bool atEnd = target < 0 || target >= count - 1;

    // A block has no position of its own, only a location derived from a column's position.
    // Dropped on the column at position 3 it gets location 4; dropped at the end when the highest
    // position is 6, the anchor is 7 and the location 8.
    if (!key.isEmpty()) {
        int anchor = 0;
        if (atEnd) {
            for (const ColumnDefinition& d : columns)
                if (d.position != kDragMark)
                    anchor = std::max<int>(anchor, d.position);
            ++anchor;
        } else {
            anchor = PositionOfEntry(work, entries[size_t(target)].text);
            if (anchor == 0)
                return {true, false};
        }
        // For the key "[MO 03]", characters 3 to 5 are " 03" and characters 1 and 2 are "MO",
        // which gives kind 103.
        const int type = int(basic::Val(key.mid(3, 3)));
        const int16_t kind = int16_t(key.mid(1, 2) == QLatin1String("MO") ? type + 100 : type);
        const int row = work.RowOfKind(kind);
        if (row >= 0)
            locations[size_t(row)] = int16_t(std::max(anchor + 1, 2));
        return {false, true};
    }

    if (dragged < 0 || dragged >= count)
        return {true, false};
    const int field = FieldOfCaption(entries[size_t(dragged)].text);
    if (field < 0)
        return {true, false};
    ColumnDefinition& moved = columns[size_t(field)];
    const int16_t from = moved.position;
    moved.position = kDragMark;
    // The moved column is left out of the search, since its temporary mark would otherwise be the
    // highest position.
    if (atEnd) {
        int16_t highest = 0;
        for (const ColumnDefinition& d : columns)
            if (&d != &moved)
                highest = std::max(highest, d.position);
        moved.position = int16_t(highest + 1);
        return {false, true};
    }
    // The old position comes back, but a rebuild is still requested, which selects the dragged
    // entry again.
    if (target == dragged) {
        moved.position = from;
        return {false, true};
    }
    const int targetField = FieldOfCaption(entries[size_t(target)].text);
    if (targetField < 0) {
        moved.position = from;
        return {true, true};
    }
    // Normally the moved column takes the target's position and the target and those after it
    // shift up. With A1 B2 C3 D4, dragging D onto B gives A1 D2 B3 C4.
    ColumnDefinition& aimed = columns[size_t(targetField)];
    const int16_t a = aimed.position;
    int16_t newPosition = a;
    // Inserting before the very next entry would leave the order unchanged, so the two swap
    // instead. With A1 B2 C3, dragging A onto B gives B1, A3 and C4; the gap is left to the
    // renumbering in Rebuild.
    if (target == dragged + 1) {
        aimed.position = int16_t(a - 1);
        newPosition = int16_t(a + 1);
    }
    for (ColumnDefinition& d : columns)
        if (&d != &moved && &d != &aimed && d.position >= a)
            ++d.position;
    if (target != dragged + 1)
        ++aimed.position;
    // The blocks between the two entries stay among the same columns.
    std::set<int> changed;
    // Moving a column down past a block leaves one column fewer before it, so its location drops
    // by one; moving up past it adds one. The range covers just the entries crossed.
    const int low = target > dragged ? dragged + 1 : target + 1;
    const int high = target > dragged ? target - 1 : dragged;
    for (int i = low; i <= high; ++i) {
        const int16_t kind = BlockKind(entries[size_t(i)].text);
        const int row = kind ? work.RowOfKind(kind) : -1;
        // A block spans several entries of the same kind, so the set makes sure its location is
        // shifted once and not once per line.
        if (row < 0 || !changed.insert(row).second)
            continue;
        locations[size_t(row)] = int16_t(locations[size_t(row)] + (target > dragged ? -1 : 1));
    }
    moved.position = newPosition;
    return {false, true};
}

} // namespace MinuteShownList

// --- The dialog's side: drags between and inside its lists, and the deferred rebuild.
#include "quotefile/forms/MinutesAttrib.h"

#include "platform/ui/Events.h"
#include "platform/ui/controls/ListView.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/windows/DragDrop.h"

#include <QApplication>
#include <QMouseEvent>

// Timer1 is stopped because a rebuild during the drag would make the entry index point at another
// line. The text is kept as well, since the index no longer applies after the rebuild and
// Timer1_Timer finds the entry by its text.
void MinutesAttrib::ListView2_OLEStartDrag(int entry) {
    Timer1.SetEnabled(false);
    drag_.entry = entry;
    drag_.text = entry >= 0 && entry < int(entries_.size()) ? entries_[size_t(entry)].text.trimmed().toUpper() : QString();
    drag_.key = entry >= 0 && entry < int(entries_.size()) ? MinuteShownList::DragKey(entries_[size_t(entry)].text) : QString();
}

// The list is not rebuilt here. Drop changes the work layout and Timer1 then triggers the rebuild,
// so until it fires entries_ still shows the old order.
void MinutesAttrib::ListView2_OLEDragDrop(int target) {
    Timer1.SetEnabled(false);
    const MinuteShownList::DropOutcome outcome = MinuteShownList::Drop(Work, entries_, drag_.entry, drag_.key, target);
    if (outcome.beep)
        Beep();
    if (outcome.rebuild)
        Timer1.SetEnabled(true);
}

void MinutesAttrib::ListView1_DropOnShown(int hiddenEntry, int target) {
    if (hiddenEntry < 0 || hiddenEntry >= ListView1->Count())
        return;
    // Shown as its button shows it, after every column, then moved where it was dropped.
    const int targetIndex = target;
    // List view items are numbered from 1, while the entries here count from 0.
    ListView1->SetSelectedItem(hiddenEntry + 1);
    Command1_Click(0);
    // Read after Command1_Click, because the column just shown is expected as the last entry. A
    // target below the list or on that last entry therefore needs no further move.
    const int shown = int(entries_.size()) - 1;
    if (targetIndex < 0 || targetIndex >= shown)
        return;
    ListView2_OLEStartDrag(shown);
    ListView2_OLEDragDrop(targetIndex);
}

// Stopping the timer first makes it fire once per drop. If the dragged text is no longer found,
// the first entry is selected with a beep; an empty list gets no selection.
void MinutesAttrib::Timer1_Timer() {
    Timer1.SetEnabled(false);
    RebuildShownList();
    int found = -1;
    for (size_t i = 0; i < entries_.size() && found < 0; ++i)
        if (entries_[i].text.trimmed().toUpper() == drag_.text)
            found = int(i);
    if (found < 0 && !entries_.empty()) {
        found = 0;
        Beep();
    }
    if (found >= 0) {
        ListView2->SetSelectedItem(found + 1);
        ListView2->EnsureVisible(found + 1);
    }
    ListView2->setFocus();
    FocusList(2);
    if (found >= 0)
        ShowEntry(found);
}

bool MinutesAttrib::ListDragEvent(QObject* watched, QEvent* event) {
    const bool shown = watched == ListView2->viewport();
    if (!shown && watched != ListView1->viewport())
        return false;
    ui::ListView* list = shown ? ListView2 : ListView1;
    // The cast is unchecked, so the caller must pass mouse events only.
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    if (event->type() == QEvent::MouseButtonPress) {
        drag_.pressAt = at;
        // HitTest counts from 1, so a press on no entry becomes -1, as does a press with another
        // button, and no drag can start from it. Returning false lets the list handle the press
        // itself.
        drag_.pressEntry = mouse->button() == Qt::LeftButton ? list->HitTest(ui::ToTwips(at.x()), ui::ToTwips(at.y())) - 1 : -1;
        return false;
    }
    if (!(mouse->buttons() & Qt::LeftButton) || drag_.pressEntry < 0 ||
        (at - drag_.pressAt).manhattanLength() < QApplication::startDragDistance())
        return false;
    const int entry = drag_.pressEntry;
    // Cleared before the drag starts, so that later mouse moves cannot start a second one from the
    // same press.
    drag_.pressEntry = -1;
    ui::DragSource source{list->objectName(), objectName(), QVariant(), list};
    if (shown)
        ListView2_OLEStartDrag(entry);
    else
        drag_.hidden = entry;
    // The test after this call relies on the drop handler having already run and set
    // droppedOnShown. A hidden column released anywhere but on the displayed list ends with a
    // beep.
    ui::StartDrag(*list, source, QPixmap());
    if (!shown && !drag_.droppedOnShown)
        Beep();
    drag_.droppedOnShown = false;
    return true;
}

void MinutesAttrib::SetUpDrops() {
    // A point on no entry gives -1, which Drop treats as the end of the list.
    const auto targetOf = [this](QPoint at) {
        const int row = ListView2->HitTest(ui::ToTwips(at.x()), ui::ToTwips(at.y()));
        return row > 0 ? row - 1 : -1;
    };
    new ui::DropTarget(
        *ListView2->viewport(),
        [this](const ui::DragSource&, QPoint, int, bool& accept) {
            // Holds back a pending rebuild while something is dragged over the list, so the
            // entries under the pointer stay in place.
            Timer1.SetEnabled(false);
            accept = true;
        },
        [this, targetOf](const ui::DragSource& source, QPoint at) {
            // The source list decides the path: a hidden column must first be shown, while a
            // displayed entry is moved directly.
            if (source.Is(ListView1)) {
                drag_.droppedOnShown = true;
                ListView1_DropOnShown(drag_.hidden, targetOf(at));
            } else if (source.Is(ListView2)) {
                ListView2_OLEDragDrop(targetOf(at));
            }
        });
    // The hidden list takes no drop; what is dragged out of the displayed list there goes nowhere.
    new ui::DropTarget(
        *ListView1->viewport(),
        [this](const ui::DragSource& source, QPoint, int, bool& accept) { accept = source.Is(ListView2); },
        [](const ui::DragSource&, QPoint) {});
}
