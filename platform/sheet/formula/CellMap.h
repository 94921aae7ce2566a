#pragma once
#include "platform/sheet/formula/Reference.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace sheet::formula {

// A cell's hash for tables of open addressing, which keep its low bits: the coordinates spread
// over the whole word first. The index files rows far apart, so neighbouring cells of a column
// land in runs of neighbouring slots: long runs, but read in order, which costs less than a
// spread that sends each cell of a walk down the sheet to memory of its own.
inline uint64_t SpreadCellHash(const CellKey& k) {
    const uint64_t h =
        (uint64_t(uint32_t(k.sheet)) << 44) ^ (uint64_t(uint32_t(k.row)) << 12) ^ uint64_t(uint32_t(k.col));
    return (h * 0x9E3779B97F4A7C15ull) >> 17;
}

// Asks memory for the line at `p`, to be read shortly. The address passes through an empty asm
// statement: without it the compiler takes a routine that only prefetches for one without
// effect and drops it, lookup and all.
inline void PrefetchAddress(const void* p) {
    asm volatile("" : "+r"(p));
    __builtin_prefetch(p);
}

// A short list of cells: most formulas read one or two cells, and most cells have one or two
// readers, so those are kept in place and only a longer list takes memory of its own.
class CellList {
public:
    const CellKey* begin() const { return onHeap_ ? more_.data() : here_.data(); }
    const CellKey* end() const { return begin() + size(); }
    size_t size() const { return onHeap_ ? more_.size() : count_; }
    bool empty() const { return size() == 0; }
    void push_back(const CellKey& k) {
        if (!onHeap_ && count_ < here_.size()) {
            here_[count_++] = k;
            return;
        }
        if (!onHeap_) {
            more_.assign(here_.begin(), here_.end());
            onHeap_ = true;
        }
        more_.push_back(k);
    }
    // Takes one `k` out, the last cell taking its place.
    void EraseOne(const CellKey& k) {
        CellKey* first = Data();
        CellKey* last = first + size();
        CellKey* it = std::find(first, last, k);
        if (it == last)
            return;
        *it = last[-1];
        PopBack();
    }
    // Takes out the cells `gone` says, the others keeping their order.
    template <typename Gone> void EraseIf(Gone gone) {
        CellKey* first = Data();
        CellKey* last = first + size();
        for (CellKey* kept = std::remove_if(first, last, gone); kept != last; ++kept)
            PopBack();
    }

private:
    CellKey* Data() { return onHeap_ ? more_.data() : here_.data(); }
    void PopBack() {
        if (onHeap_)
            more_.pop_back();
        else
            --count_;
    }
    std::array<CellKey, 2> here_{};
    uint32_t count_ = 0;
    bool onHeap_ = false;
    std::vector<CellKey> more_;
};

// A map from cells to values without a node of its own per entry: the entries lie side by side in
// one vector, in no particular order (an erasure moves the last entry into the gap), and are found
// through one table of their positions with open addressing: linear probing, and entries moved
// back on erasure rather than left with tombstones. Each slot also keeps the low half of its
// entry's hash, so that a probe reads the entries only where the hashes agree. Pointers to values
// hold until the next insertion or erasure.
template <typename V> class CellMap {
public:
    using value_type = std::pair<CellKey, V>;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    // Empties the map, keeping its room for as many entries again.
    void clear() {
        entries_.clear();
        std::fill(table_.begin(), table_.end(), 0);
    }
    void reserve(size_t n) {
        entries_.reserve(n);
        if (n * 2 > table_.size())
            Rehash(n * 2);
    }

    const V* find(const CellKey& k) const {
        const size_t slot = SlotOf(k);
        return slot == kNone ? nullptr : &entries_[Position(table_[slot])].second;
    }
    V* find(const CellKey& k) { return const_cast<V*>(std::as_const(*this).find(k)); }
    bool contains(const CellKey& k) const { return SlotOf(k) != kNone; }
    // Asks memory for the slot where looking `k` up starts, so that a lookup made a little later
    // does not wait for it.
    void Prefetch(const CellKey& k) const {
        if (!table_.empty())
            PrefetchAddress(&table_[size_t(SpreadCellHash(k)) & mask_]);
    }

    // The value of `k`, and whether it was made now, empty.
    std::pair<V*, bool> try_emplace(const CellKey& k) {
        if ((entries_.size() + 1) * 2 > table_.size())
            Rehash(std::max<size_t>(16, table_.size() * 2));
        const uint64_t h = SpreadCellHash(k);
        size_t i = size_t(h) & mask_;
        for (; table_[i] != 0; i = (i + 1) & mask_) {
            if (Fragment(table_[i]) == uint32_t(h) && entries_[Position(table_[i])].first == k)
                return {&entries_[Position(table_[i])].second, false};
        }
        entries_.emplace_back(k, V{});
        table_[i] = Slot(entries_.size() - 1, h);
        return {&entries_.back().second, true};
    }
    V& operator[](const CellKey& k) { return *try_emplace(k).first; }

    // Appends `n` entries, of the keys keyOf(0) to keyOf(n - 1), none of which is in the map and
    // each named once, their values made empty; the position of the first, the others following.
    // Positions hold until the next erasure.
    template <typename KeyOf> size_t AppendNew(size_t n, KeyOf keyOf) {
        const size_t first = entries_.size();
        // Grown by doubling: entries appended a few at a time, over and over, are moved a few
        // times in all rather than on every call.
        if (entries_.capacity() < first + n)
            entries_.reserve(std::max(first + n, entries_.capacity() * 2));
        for (size_t i = 0; i < n; ++i)
            entries_.emplace_back(keyOf(i), V{});
        if (entries_.size() * 2 > table_.size()) {
            Rehash(entries_.size() * 2);
            return first;
        }
        PlaceFrom(first);
        return first;
    }
    V& ValueAt(size_t position) { return entries_[position].second; }

    // Takes the entry of `k` out, its value given back; nothing when there is none.
    std::optional<V> take(const CellKey& k) {
        const size_t slot = SlotOf(k);
        if (slot == kNone)
            return std::nullopt;
        const size_t at = Position(table_[slot]);
        std::optional<V> out(std::move(entries_[at].second));
        Unlink(slot);
        const size_t last = entries_.size() - 1;
        if (at != last) {
            // The last entry fills the gap, and its slot says so.
            for (size_t i = size_t(SpreadCellHash(entries_[last].first)) & mask_;; i = (i + 1) & mask_) {
                if (Position(table_[i]) == last) {
                    table_[i] = Slot(at, Fragment(table_[i]));
                    break;
                }
            }
            entries_[at] = std::move(entries_[last]);
        }
        entries_.pop_back();
        return out;
    }
    bool erase(const CellKey& k) { return take(k).has_value(); }
    // Visits every entry, drop(key, value) changing the value at will, and takes out those it
    // answers true for: one pass over the entries and one rebuild of the table, the others keeping
    // their order. For changing or taking out a large share of the map at once.
    template <typename Drop> void EraseIf(Drop drop) {
        const size_t before = entries_.size();
        std::erase_if(entries_, [&](value_type& e) { return drop(e.first, e.second); });
        if (entries_.size() != before)
            Rehash(table_.size());
    }

private:
    static constexpr size_t kNone = ~size_t(0);

    // A slot: the entry's position plus one (0 for a free slot) and the low half of its hash.
    static uint64_t Slot(size_t position, uint64_t hash) {
        return (uint64_t(uint32_t(hash)) << 32) | uint64_t(position + 1);
    }
    static size_t Position(uint64_t slot) { return size_t(uint32_t(slot)) - 1; }
    static uint32_t Fragment(uint64_t slot) { return uint32_t(slot >> 32); }

    size_t SlotOf(const CellKey& k) const {
        if (table_.empty())
            return kNone;
        const uint64_t h = SpreadCellHash(k);
        for (size_t i = size_t(h) & mask_; table_[i] != 0; i = (i + 1) & mask_) {
            if (Fragment(table_[i]) == uint32_t(h) && entries_[Position(table_[i])].first == k)
                return i;
        }
        return kNone;
    }

    // Frees `slot`, moving back the slots after it that probing would no longer reach. A slot's
    // home is its hash under the mask: the mask never exceeds the fragment's 32 bits.
    void Unlink(size_t slot) {
        size_t hole = slot;
        for (size_t j = (slot + 1) & mask_; table_[j] != 0; j = (j + 1) & mask_) {
            const size_t home = size_t(Fragment(table_[j])) & mask_;
            if (((j - home) & mask_) >= ((j - hole) & mask_)) {
                table_[hole] = table_[j];
                hole = j;
            }
        }
        table_[hole] = 0;
    }

    void Rehash(size_t atLeast) {
        size_t capacity = 16;
        while (capacity < atLeast)
            capacity <<= 1;
        table_.assign(capacity, 0);
        mask_ = capacity - 1;
        PlaceFrom(0);
    }
    // Places the entries from `first` on, each as Place would. Their slots lie anywhere in the
    // table: each is asked of memory a few entries before it is written, so that placing many
    // does not wait on memory for each.
    void PlaceFrom(size_t first) {
        constexpr size_t kAhead = 16;
        const size_t end = entries_.size();
        for (size_t at = first; at < end && at < first + kAhead; ++at)
            Prefetch(entries_[at].first);
        for (size_t at = first; at < end; ++at) {
            if (at + kAhead < end)
                Prefetch(entries_[at + kAhead].first);
            Place(at);
        }
    }
    // Gives the entry at `at` its slot, its key known to be nowhere else.
    void Place(size_t at) {
        const uint64_t h = SpreadCellHash(entries_[at].first);
        size_t i = size_t(h) & mask_;
        while (table_[i] != 0)
            i = (i + 1) & mask_;
        table_[i] = Slot(at, h);
    }

    std::vector<value_type> entries_;
    std::vector<uint64_t> table_;
    size_t mask_ = 0;
};

} // namespace sheet::formula
