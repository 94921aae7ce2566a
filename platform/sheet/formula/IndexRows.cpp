#include "platform/sheet/formula/IndexRows.h"

#include <algorithm>

namespace sheet::formula {

std::vector<int>& IndexRows::Made(int sheet) {
    auto [it, made] = maps_.try_emplace(sheet);
    if (made) {
        it->second.resize(kRows);
        for (int r = 1; r <= kRows; ++r)
            it->second[size_t(r - 1)] = r * kSpacing;
    }
    return it->second;
}

int IndexRows::FromIndex(int sheet, int index) const {
    const std::vector<int>* m = MapOf(sheet);
    if (!m)
        return (index + kSpacing - 1) / kSpacing;
    return int(std::lower_bound(m->begin(), m->end(), index) - m->begin()) + 1;
}

int IndexRows::FromIndexOnward(int sheet, int index, size_t& cursor) const {
    const std::vector<int>* m = MapOf(sheet);
    if (!m)
        return (index + kSpacing - 1) / kSpacing;
    const size_t n = m->size();
    if (cursor >= n || (*m)[cursor] > index)
        cursor = 0;
    // Gallop from the last place found, then search the stretch it ends in.
    size_t step = 1;
    size_t lo = cursor;
    size_t hi = cursor;
    while (hi < n && (*m)[hi] < index) {
        lo = hi;
        hi = std::min(n, hi + step);
        step *= 2;
    }
    const size_t end = std::min(n, hi + 1);
    cursor = size_t(std::lower_bound(m->begin() + lo, m->begin() + end, index) - m->begin());
    return int(cursor) + 1;
}

bool IndexRows::Insert(int sheet, int at, int count) {
    if (at < 1 || count < 1 || at > kRows)
        return true;
    std::vector<int>& m = Made(sheet);
    count = std::min(count, kRows - at + 1);
    const long long below = at >= 2 ? m[size_t(at - 2)] : 0;
    const long long above = m[size_t(at - 1)];
    const long long step = (above - below) / (count + 1);
    if (step < 1)
        return false;
    m.resize(size_t(kRows - count));
    std::vector<int> opened(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        opened[size_t(i)] = int(below + step * (i + 1));
    m.insert(m.begin() + (at - 1), opened.begin(), opened.end());
    return true;
}

bool IndexRows::Insert(int sheet, const std::vector<std::pair<int, int>>& blocks) {
    if (blocks.size() == 1)
        return Insert(sheet, blocks[0].first, blocks[0].second - blocks[0].first + 1);
    std::vector<int>& m = Made(sheet);
    // Each block's rows fall between the index rows of its neighbours as they were: the blocks
    // below it, opened first one by one, move only rows under it. Every block's rows are worked
    // out before the map changes, so that a block without room refuses with the map untouched;
    // those past what the sheet's end keeps are never opened.
    struct Opening {
        size_t from; // the first old row moved by it, 0-based
        int count;
        long long below;
        long long step;
    };
    std::vector<Opening> openings;
    openings.reserve(blocks.size());
    long long opened = 0;
    for (const auto& [first, last] : blocks) {
        const int at = first;
        if (at < 1 || at > kRows || last < first)
            continue;
        int count = std::min(last - first + 1, kRows - at + 1);
        const long long below = at >= 2 ? m[size_t(at - 2)] : 0;
        const long long above = m[size_t(at - 1)];
        const long long step = (above - below) / (count + 1);
        if (step < 1)
            return false;
        const long long room = kRows - (at - 1) - opened;
        if (room <= 0)
            break;
        count = int(std::min<long long>(count, room));
        openings.push_back({size_t(at - 1), count, below, step});
        opened += count;
        if (at - 1 + opened >= kRows)
            break;
    }
    // From the last block up, in place: the old rows under a block move down by the rows opened
    // at or above them (what passes the end drops off), then its own rows fill the gap it leaves.
    size_t through = size_t(opened);
    size_t segmentEnd = size_t(kRows);
    for (auto it = openings.rbegin(); it != openings.rend(); ++it) {
        const size_t kept = std::min(segmentEnd, size_t(kRows) - std::min(size_t(kRows), through));
        if (kept > it->from)
            std::move_backward(m.begin() + long(it->from), m.begin() + long(kept), m.begin() + long(kept + through));
        through -= size_t(it->count);
        for (int i = 0; i < it->count; ++i)
            m[it->from + through + size_t(i)] = int(it->below + it->step * (i + 1));
        segmentEnd = it->from;
    }
    return true;
}

bool IndexRows::Delete(int sheet, int at, int count) {
    if (at < 1 || count < 1 || at > kRows)
        return true;
    std::vector<int>& m = Made(sheet);
    count = std::min(count, kRows - at + 1);
    const long long last = m.back();
    if (last + (long long)kSpacing * count >= kBottom)
        return false;
    m.erase(m.begin() + (at - 1), m.begin() + (at - 1 + count));
    for (int i = 1; i <= count; ++i)
        m.push_back(int(last + (long long)kSpacing * i));
    return true;
}

} // namespace sheet::formula
