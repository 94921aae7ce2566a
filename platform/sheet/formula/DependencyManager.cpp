#include "platform/sheet/formula/DependencyManager.h"

#include "platform/sheet/Parallel.h"
#include "platform/sheet/formula/Formula.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <limits>
#include <thread>
#include <tuple>

namespace sheet::formula {

namespace {

// Areas of a name's definition, names within names followed to a bounded depth.
void ExpandName(const QString& name, int hostSheet, const CellAccess& access, std::vector<Area>& out,
                int depth) {
    if (depth > 8)
        return;
    const Formula* def = access.NameDefinition(name);
    if (!def)
        return;
    for (const Area& a : def->References(hostSheet))
        out.push_back(a);
    for (const QString& n : def->Names())
        ExpandName(n, hostSheet, access, out, depth + 1);
}

// The list of `k` in either kind of map of readers, or null.
template <typename K, typename V, typename H> V* ListOf(std::unordered_map<K, V, H>& readers, const K& k) {
    auto it = readers.find(k);
    return it == readers.end() ? nullptr : &it->second;
}
template <typename V> V* ListOf(CellMap<V>& readers, const CellKey& k) {
    return readers.find(k);
}
template <typename T, typename Gone> void EraseIf(std::vector<T>& list, Gone gone) {
    std::erase_if(list, gone);
}
template <typename List, typename Gone> void EraseIf(List& list, Gone gone) {
    list.EraseIf(gone);
}

// Filters each listed reader list once, however many of its readers leave, and drops the lists
// left empty.
template <typename Map, typename Key, typename Less, typename Gone, typename Erased>
void PruneReaders(Map& readers, std::vector<Key>& keys, Less less, Gone gone, Erased erased) {
    std::sort(keys.begin(), keys.end(), less);
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (const Key& k : keys) {
        auto* list = ListOf(readers, k);
        if (!list)
            continue;
        const size_t before = list->size();
        EraseIf(*list, gone);
        erased(k, before - list->size());
        if (list->empty())
            readers.erase(k);
    }
}

} // namespace

void DependencyManager::Add(const CellKey& cell, const Formula& formula, const CellAccess& access,
                            const Offset& offset) {
    Entry e = MakeEntry(cell, formula, access, offset);
    const CellKey filed = In(cell);
    // A formula replaced keeps its entry and its place in the index by position: only what it
    // reads changes.
    if (const Entry* old = entries_.find(filed))
        Unregister(filed, *old);
    Link(filed, std::move(e));
}

DependencyManager::Entry DependencyManager::MakeEntry(const CellKey& cell, const Formula& formula,
                                                      const CellAccess& access, const Offset& offset) const {
    Entry e;
    const auto file = [&](int sheet, const Rect& r) {
        if (r.row1 == r.row2 && r.col1 == r.col2)
            e.cells.push_back(In(CellKey{sheet, r.row1, r.col1}));
        else
            e.Made().areas.push_back(Area{sheet, In(sheet, r)});
    };
    // What Formula::References gives, read off the formula's own items: most formulas are
    // registered by the ten thousand, and a list made for each costs its making.
    for (const Formula::RefItem& r : formula.Refs()) {
        if (r.invalid || r.sheet == Formula::kUnknownSheet)
            continue;
        file(r.sheet == Formula::kHostSheet ? cell.sheet : r.sheet, Formula::MovedRect(r, offset));
    }
    if (formula.UsesNames()) {
        std::vector<Area> named;
        for (const QString& n : formula.Names()) {
            e.Made().names.push_back(n.toUpper());
            ExpandName(n, cell.sheet, access, named, 0);
        }
        for (const Area& a : named)
            file(a.sheet, a.rect);
    }
    return e;
}

void DependencyManager::AddNew(const CellKey& cell, const Formula& formula, const CellAccess& access) {
    Link(In(cell), MakeEntry(cell, formula, access));
}

void DependencyManager::LinkAreasAndNames(const CellKey& cell, const Entry& e) {
    for (const Area& a : e.Areas()) {
        for (int c = a.rect.col1; c <= a.rect.col2; ++c) {
            for (int b = BlockOf(a.rect.row1); b <= BlockOf(a.rect.row2); ++b) {
                areaReaders_[BucketKey{a.sheet, c, b}].push_back(AreaReader{a, cell});
                CountAreaReaders(a.sheet, c, 1);
            }
        }
    }
    for (const QString& n : e.Names())
        nameUsers_[n].insert(cell);
}

void DependencyManager::Count(ColumnCounts& counts, int sheet, int col, int delta) {
    if (sheet < 0 || col < 0 || col > kMaxCol || delta == 0)
        return;
    if (size_t(sheet) >= counts.size())
        counts.resize(size_t(sheet) + 1);
    std::vector<uint32_t>& cols = counts[size_t(sheet)];
    if (cols.empty())
        cols.assign(size_t(kMaxCol) + 1, 0);
    cols[size_t(col)] = uint32_t(int64_t(cols[size_t(col)]) + delta);
}

void DependencyManager::LinkReadings(const CellKey& cell, const Entry& e) {
    for (const CellKey& k : e.cells) {
        cellReaders_[k].push_back(cell);
        CountReadings(k, 1);
        if (Forward(cell, k))
            forward_.emplace(k, cell);
    }
    LinkAreasAndNames(cell, e);
}

void DependencyManager::Link(const CellKey& cell, Entry&& e) {
    ++version_;
    LinkReadings(cell, e);
    const auto [entry, made] = entries_.try_emplace(cell);
    *entry = std::move(e);
    if (made) {
        placed_.insert(cell);
        CountFormulas(cell, 1);
    }
}

void DependencyManager::AddAllNew(const std::vector<std::pair<CellKey, const Formula*>>& formulas,
                                  const CellAccess& access, const std::vector<Offset>* offsets) {
    if (formulas.empty())
        return;
    ++version_;
    const size_t n = formulas.size();
    std::vector<CellKey> filed(n);
    for (size_t i = 0; i < n; ++i)
        filed[i] = In(formulas[i].first);
    // Each entry is made in its place, on several cores; a failure leaves none of them.
    const size_t first = entries_.AppendNew(n, [&](size_t i) { return filed[i]; });
    try {
        ForEachInParallel(n, 4096, 512, [&](size_t i) {
            entries_.ValueAt(first + i) =
                MakeEntry(formulas[i].first, *formulas[i].second, access, offsets ? (*offsets)[i] : Offset{});
        });
    } catch (...) {
        for (size_t i = n; i-- > 0;)
            entries_.erase(filed[i]);
        throw;
    }
    for (const CellKey& cell : filed)
        CountFormulas(cell, 1);
    // The index by position is filled beside the others, which it shares nothing with, on a core
    // of its own when the formulas are many. In the workbook's order, mostly its own, most
    // inserts land at its end.
    std::exception_ptr placingFailed;
    const auto place = [&] {
        try {
            for (const CellKey& cell : filed)
                placed_.insert(placed_.end(), cell);
        } catch (...) {
            placingFailed = std::current_exception();
        }
    };
    std::jthread placing;
    if (n >= 4096)
        placing = std::jthread(place);
    else
        place();
    size_t reads = 0;
    for (size_t i = 0; i < n; ++i)
        reads += entries_.ValueAt(first + i).cells.size();
    cellReaders_.reserve(cellReaders_.size() + reads);
    // In the order of the formulas, as one Link after the other: later walks of the index in the
    // order of the sheet find its records in the order they were made.
    for (size_t i = 0; i < n; ++i) {
        const CellKey& cell = filed[i];
        const Entry& e = entries_.ValueAt(first + i);
        for (const CellKey& k : e.cells) {
            cellReaders_[k].push_back(cell);
            CountReadings(k, 1);
            if (Forward(cell, k))
                forward_.emplace(k, cell);
        }
        LinkAreasAndNames(cell, e);
    }
    if (placing.joinable())
        placing.join();
    if (placingFailed)
        std::rethrow_exception(placingFailed);
}

void DependencyManager::AddMany(const std::vector<CellKey>& cells, const Formula& formula,
                                const CellAccess& access) {
    if (cells.empty())
        return;
    // A formula that reads something makes an entry of its own for each cell; one that reads
    // nothing makes the same empty entry wherever it is.
    {
        const Entry first = MakeEntry(cells.front(), formula, access);
        if (!first.cells.empty() || first.rest) {
            AddEach(cells, std::vector<const Formula*>(cells.size(), &formula), access);
            return;
        }
    }
    ++version_;
    // Which cells are registered is read off the index by position, walked in step with them: a
    // search of the table of entries for each would wait on memory every time. Each new cell
    // keeps where it goes in the index, before the first registered cell past it.
    const ByRow before;
    std::vector<CellKey> fresh;
    std::vector<std::set<CellKey, ByRow>::iterator> places;
    fresh.reserve(cells.size());
    places.reserve(cells.size());
    auto at = placed_.lower_bound(In(cells.front()));
    for (const CellKey& cell : cells) {
        const CellKey filed = In(cell);
        // A few steps forward, else a search: cells far apart cost no walk over what lies between.
        for (int steps = 0; at != placed_.end() && before(*at, filed); ++steps) {
            if (steps == 8) {
                at = placed_.lower_bound(filed);
                break;
            }
            ++at;
        }
        if (at != placed_.end() && *at == filed) {
            if (Entry* old = entries_.find(filed)) {
                Unregister(filed, *old);
                *old = Entry{};
            }
            ++at;
        } else {
            fresh.push_back(filed);
            places.push_back(at);
        }
    }
    if (fresh.empty())
        return;
    entries_.AppendNew(fresh.size(), [&](size_t i) { return fresh[i]; });
    // Each lands just before the cell it was found before: no insertion searches the tree.
    for (size_t i = 0; i < fresh.size(); ++i) {
        placed_.insert(places[i], fresh[i]);
        CountFormulas(fresh[i], 1);
    }
}

void DependencyManager::AddEach(const std::vector<CellKey>& cells, const std::vector<const Formula*>& formulas,
                                const CellAccess& access, const std::vector<Offset>* offsets) {
    if (cells.empty())
        return;
    ++version_;
    // Which cells are registered is read off the index by position walked in step with them, as
    // in AddMany; each new cell keeps where it goes, before the first registered cell past it.
    const ByRow before;
    const size_t n = cells.size();
    std::vector<CellKey> filed(n);
    std::vector<char> known(n, 0);
    std::vector<CellKey> fresh;
    std::vector<std::set<CellKey, ByRow>::iterator> places;
    fresh.reserve(n);
    places.reserve(n);
    auto at = placed_.lower_bound(In(cells.front()));
    for (size_t i = 0; i < n; ++i) {
        filed[i] = In(cells[i]);
        for (int steps = 0; at != placed_.end() && before(*at, filed[i]); ++steps) {
            if (steps == 8) {
                at = placed_.lower_bound(filed[i]);
                break;
            }
            ++at;
        }
        if (at != placed_.end() && *at == filed[i]) {
            known[i] = 1;
            ++at;
        } else {
            fresh.push_back(filed[i]);
            places.push_back(at);
        }
    }
    // The new entries are made at once; then every cell's readings are linked in the cells'
    // order, so that each list of readers holds them in the order Add one after the other gives.
    size_t next = fresh.empty() ? 0 : entries_.AppendNew(fresh.size(), [&](size_t i) { return fresh[i]; });
    std::vector<Entry> made(n);
    for (size_t i = 0; i < n; ++i)
        made[i] = MakeEntry(cells[i], *formulas[i], access, offsets ? (*offsets)[i] : Offset{});
    // The lists of readers are asked for a few cells ahead: each would otherwise wait on memory.
    constexpr size_t kAhead = 8;
    const auto prefetch = [&](size_t i) {
        for (const CellKey& k : made[i].cells)
            cellReaders_.Prefetch(k);
        if (known[i])
            entries_.Prefetch(filed[i]);
    };
    for (size_t i = 0; i < n && i < kAhead; ++i)
        prefetch(i);
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n)
            prefetch(i + kAhead);
        Entry& e = made[i];
        if (known[i]) {
            Entry* old = entries_.find(filed[i]);
            Unregister(filed[i], *old);
            *old = std::move(e);
            LinkReadings(filed[i], *old);
        } else {
            Entry& slot = entries_.ValueAt(next++);
            slot = std::move(e);
            LinkReadings(filed[i], slot);
        }
    }
    // Each lands just before the cell it was found before: no insertion searches the tree.
    for (size_t i = 0; i < fresh.size(); ++i) {
        placed_.insert(places[i], fresh[i]);
        CountFormulas(fresh[i], 1);
    }
}

DependencyManager::Registration DependencyManager::RegistrationOf(const CellKey& cell) const {
    const Entry* e = entries_.find(In(cell));
    if (!e)
        return Registration::None;
    return e->cells.empty() && !e->rest ? Registration::ReadsNothing : Registration::Reads;
}

void DependencyManager::Unregister(const CellKey& cell, const Entry& e) {
    for (const CellKey& k : e.cells) {
        if (Forward(cell, k))
            forward_.erase({k, cell});
        if (CellList* readers = cellReaders_.find(k)) {
            const size_t before = readers->size();
            readers->EraseOne(cell);
            CountReadings(k, -static_cast<int>(before - readers->size()));
            if (readers->empty())
                cellReaders_.erase(k);
        }
    }
    for (const Area& a : e.Areas()) {
        for (int c = a.rect.col1; c <= a.rect.col2; ++c) {
            for (int b = BlockOf(a.rect.row1); b <= BlockOf(a.rect.row2); ++b) {
                auto it = areaReaders_.find(BucketKey{a.sheet, c, b});
                if (it == areaReaders_.end())
                    continue;
                auto& v = it->second;
                for (size_t i = 0; i < v.size(); ++i) {
                    if (v[i].reader == cell && v[i].area == a) {
                        v[i] = v.back();
                        v.pop_back();
                        CountAreaReaders(a.sheet, c, -1);
                        break;
                    }
                }
                if (v.empty())
                    areaReaders_.erase(it);
            }
        }
    }
    for (const QString& n : e.Names()) {
        auto it = nameUsers_.find(n);
        if (it != nameUsers_.end()) {
            it->second.erase(cell);
            if (it->second.empty())
                nameUsers_.erase(it);
        }
    }
}

void DependencyManager::Remove(const CellKey& cell) {
    RemoveFiled(In(cell));
}

void DependencyManager::RemoveFiled(const CellKey& filed) {
    const Entry* e = entries_.find(filed);
    if (!e)
        return;
    ++version_;
    Unregister(filed, *e);
    entries_.erase(filed);
    placed_.erase(filed);
    CountFormulas(filed, -1);
}

std::vector<std::pair<CellKey, DependencyManager::Entry>>
DependencyManager::Extract(const std::vector<CellKey>& cells) {
    std::vector<std::pair<CellKey, Entry>> out;
    out.reserve(cells.size());
    std::vector<CellKey> read;
    std::vector<BucketKey> buckets;
    for (const CellKey& cell : cells) {
        std::optional<Entry> taken = entries_.take(cell);
        if (!taken)
            continue;
        placed_.erase(cell);
        CountFormulas(cell, -1);
        Entry& e = *taken;
        read.insert(read.end(), e.cells.begin(), e.cells.end());
        for (const CellKey& k : e.cells)
            if (Forward(cell, k))
                forward_.erase({k, cell});
        for (const Area& a : e.Areas()) {
            for (int c = a.rect.col1; c <= a.rect.col2; ++c) {
                for (int b = BlockOf(a.rect.row1); b <= BlockOf(a.rect.row2); ++b)
                    buckets.push_back(BucketKey{a.sheet, c, b});
            }
        }
        for (const QString& n : e.Names()) {
            auto it = nameUsers_.find(n);
            if (it != nameUsers_.end()) {
                it->second.erase(cell);
                if (it->second.empty())
                    nameUsers_.erase(it);
            }
        }
        out.emplace_back(cell, std::move(e));
    }
    // Every reader listed has an entry, so the readers without one now are those taken out.
    auto gone = [&](const CellKey& reader) { return !entries_.contains(reader); };
    auto byKey = [](const CellKey& x, const CellKey& y) {
        return std::tie(x.sheet, x.col, x.row) < std::tie(y.sheet, y.col, y.row);
    };
    PruneReaders(cellReaders_, read, byKey, gone,
                 [&](const CellKey& k, size_t n) { CountReadings(k, -static_cast<int>(n)); });
    auto byBucket = [](const BucketKey& x, const BucketKey& y) {
        return std::tie(x.sheet, x.col, x.block) < std::tie(y.sheet, y.col, y.block);
    };
    PruneReaders(areaReaders_, buckets, byBucket, [&](const AreaReader& r) { return gone(r.reader); },
                 [&](const BucketKey& k, size_t n) { CountAreaReaders(k.sheet, k.col, -static_cast<int>(n)); });
    return out;
}

std::optional<CellKey> DependencyManager::ShiftedCell(const CellKey& cell, int sheetId, const Rect& area,
                                                      Shift shift, bool insert) {
    if (cell.sheet != sheetId)
        return cell;
    const bool rows = shift == Shift::Rows;
    const int along = rows ? cell.row : cell.col;
    const int across = rows ? cell.col : cell.row;
    const int at = rows ? area.row1 : area.col1;
    const int last = rows ? area.row2 : area.col2;
    if (across < (rows ? area.col1 : area.row1) || across > (rows ? area.col2 : area.row2) || along < at)
        return cell;
    const int n = last - at + 1;
    int moved = along;
    if (insert)
        moved += n;
    else if (along <= last)
        return std::nullopt;
    else
        moved -= n;
    if (moved > (rows ? kMaxRow : kMaxCol))
        return std::nullopt;
    CellKey out = cell;
    (rows ? out.row : out.col) = moved;
    return out;
}

void DependencyManager::CellsShifted(int sheetId, const Rect& area, Shift shift, bool insert,
                                     const std::unordered_set<CellKey, CellKeyHash>& again) {
    ++version_;
    const bool rows = shift == Shift::Rows;
    const Area band{sheetId, rows ? Rect{area.row1, area.col1, kMaxRow, area.col2}
                                  : Rect{area.row1, area.col1, area.row2, kMaxCol}};
    // Everything of the band leaves its place; of the formulas to register anew, those outside
    // the band are where they were.
    std::vector<CellKey> out = CellsIn(band);
    for (const CellKey& k : again) {
        if (!(k.sheet == sheetId && band.rect.Contains(k.row, k.col)))
            out.push_back(k);
    }
    // Taken out before anything is put back: a formula's new place may be another's old one.
    for (CellKey& k : out)
        k = In(k);
    for (auto& [from, e] : Extract(out)) {
        const std::optional<CellKey> to = ShiftedCell(Out(from), sheetId, area, shift, insert);
        if (to && again.count(*to) == 0)
            Link(In(*to), std::move(e));
    }
}

bool DependencyManager::RowsShifted(int sheetId, int at, int count, bool insert) {
    ++version_;
    // The formulas of the rows that leave: those deleted, or those pushed off the bottom.
    const Rect gone = insert ? Rect{std::max(1, kMaxRow - count + 1), 1, kMaxRow, kMaxCol}
                             : Rect{at, 1, std::min(kMaxRow, at + count - 1), kMaxCol};
    if (gone.row1 <= gone.row2)
        RemoveFiledRows(sheetId, rows_.ToIndex(sheetId, gone.row1), rows_.ToIndex(sheetId, gone.row2));
    return insert ? rows_.Insert(sheetId, at, count) : rows_.Delete(sheetId, at, count);
}

bool DependencyManager::RowsInserted(int sheetId, const std::vector<std::pair<int, int>>& blocks) {
    ++version_;
    // The formulas pushed off the bottom: from the first old row that the rows opened at or above
    // it carry past the last row. Between two blocks every row moves by the same count.
    long long opened = 0;
    int goneFrom = 0;
    for (size_t b = 0; b < blocks.size() && !goneFrom; ++b) {
        opened += blocks[b].second - blocks[b].first + 1;
        const long long start = blocks[b].first;
        const long long end = b + 1 < blocks.size() ? blocks[b + 1].first - 1 : kMaxRow;
        const long long first = std::max(start, kMaxRow - opened + 1);
        if (first <= end && first <= kMaxRow)
            goneFrom = int(first);
    }
    if (goneFrom >= 1)
        RemoveFiledRows(sheetId, rows_.ToIndex(sheetId, goneFrom), rows_.ToIndex(sheetId, kMaxRow));
    return rows_.Insert(sheetId, blocks);
}

void DependencyManager::RemoveFiledRows(int sheetId, int first, int last) {
    const auto from = placed_.lower_bound(CellKey{sheetId, first, 0});
    const auto to = placed_.upper_bound(CellKey{sheetId, last, kMaxCol + 1});
    if (from == to)
        return;
    ++version_;
    // A few: one by one, each reading only what it touches. They are counted only as far as
    // a quarter of all, past which every index is walked once instead.
    std::vector<CellKey> few;
    for (auto it = from; it != to && few.size() * 4 < entries_.size(); ++it)
        few.push_back(*it);
    if (few.size() * 4 < entries_.size()) {
        for (const CellKey& filed : few)
            RemoveFiled(filed);
        return;
    }
    // Many: whether a formula leaves is read off its key, and every index is walked once.
    const auto gone = [&](const CellKey& k) { return k.sheet == sheetId && k.row >= first && k.row <= last; };
    placed_.erase(from, to);
    entries_.EraseIf([&](const CellKey& k, Entry&) {
        if (!gone(k))
            return false;
        CountFormulas(k, -1);
        return true;
    });
    cellReaders_.EraseIf([&](const CellKey& read, CellList& readers) {
        const size_t before = readers.size();
        readers.EraseIf(gone);
        CountReadings(read, -static_cast<int>(before - readers.size()));
        return readers.empty();
    });
    std::erase_if(forward_, [&](const std::pair<CellKey, CellKey>& f) { return gone(f.second); });
    for (auto it = areaReaders_.begin(); it != areaReaders_.end();) {
        const size_t erased = std::erase_if(it->second, [&](const AreaReader& r) { return gone(r.reader); });
        CountAreaReaders(it->first.sheet, it->first.col, -static_cast<int>(erased));
        it = it->second.empty() ? areaReaders_.erase(it) : std::next(it);
    }
    for (auto it = nameUsers_.begin(); it != nameUsers_.end();) {
        std::erase_if(it->second, gone);
        it = it->second.empty() ? nameUsers_.erase(it) : std::next(it);
    }
}

void DependencyManager::Clear() {
    ++version_;
    rows_.Reset();
    entries_.clear();
    placed_.clear();
    cellReaders_.clear();
    formulasInColumn_.clear();
    readsInColumn_.clear();
    areasInColumn_.clear();
    forward_.clear();
    areaReaders_.clear();
    nameUsers_.clear();
}

std::vector<CellKey> DependencyManager::Cells() const {
    std::vector<CellKey> out;
    out.reserve(entries_.size());
    for (const auto& [k, e] : entries_)
        out.push_back(Out(k));
    return out;
}

void DependencyManager::DependentsOf(const CellKey& cell, std::vector<CellKey>& out) const {
    const CellKey filed = In(cell);
    if (const CellList* readers = ColumnRead(cell) ? cellReaders_.find(filed) : nullptr) {
        for (const CellKey& r : *readers)
            out.push_back(Out(r));
    }
    if (!ColumnReadAsArea(cell))
        return;
    if (auto it = areaReaders_.find(BucketKey{cell.sheet, cell.col, BlockOf(filed.row)});
        it != areaReaders_.end()) {
        for (const AreaReader& r : it->second) {
            if (r.area.rect.Contains(filed.row, filed.col))
                out.push_back(Out(r.reader));
        }
    }
}

void DependencyManager::DependentsOfEach(const std::vector<CellKey>& cells, std::vector<CellKey>& out) const {
    constexpr size_t kAhead = 8;
    const size_t n = cells.size();
    const auto prefetch = [&](const CellKey& cell) {
        if (ColumnRead(cell))
            cellReaders_.Prefetch(In(cell));
    };
    for (size_t i = 0; i < n && i < kAhead; ++i)
        prefetch(cells[i]);
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n)
            prefetch(cells[i + kAhead]);
        DependentsOf(cells[i], out);
    }
}

namespace {

long long CellCount(const Rect& r) {
    return static_cast<long long>(r.row2 - r.row1 + 1) * (r.col2 - r.col1 + 1);
}

bool Overlaps(const Rect& x, const Rect& y) {
    return x.row1 <= y.row2 && y.row1 <= x.row2 && x.col1 <= y.col2 && y.col1 <= x.col2;
}

} // namespace

std::vector<CellKey> DependencyManager::CellsIn(const Area& area) const {
    std::vector<CellKey> out;
    const Rect& r = area.rect;
    if (CellCount(r) <= 64) {
        for (int row = r.row1; row <= r.row2; ++row) {
            for (int col = r.col1; col <= r.col2; ++col) {
                const CellKey k{area.sheet, row, col};
                if (entries_.contains(In(k)))
                    out.push_back(k);
            }
        }
        return out;
    }
    const Rect filed = In(area.sheet, r);
    const auto end = placed_.upper_bound(CellKey{area.sheet, filed.row2, r.col2});
    size_t cursor = 0;
    for (auto it = placed_.lower_bound(CellKey{area.sheet, filed.row1, r.col1}); it != end; ++it) {
        if (it->col >= r.col1 && it->col <= r.col2)
            out.push_back(CellKey{area.sheet, rows_.FromIndexOnward(area.sheet, it->row, cursor), it->col});
    }
    return out;
}

void DependencyManager::DependentsOfArea(const Area& area, std::vector<CellKey>& out) const {
    const Rect& asked = area.rect;
    const Rect r = In(area.sheet, asked);
    auto add = [&](const CellList& readers) {
        for (const CellKey& k : readers)
            out.push_back(Out(k));
    };
    if (CellCount(asked) <= static_cast<long long>(cellReaders_.size())) {
        // Only the columns some formula reads a cell of: an area of whole rows spans them all.
        std::vector<int> read;
        for (int col = asked.col1; col <= asked.col2; ++col)
            if (ColumnRead(CellKey{area.sheet, 0, col}))
                read.push_back(col);
        for (int row = asked.row1; row <= asked.row2 && !read.empty(); ++row) {
            const int filed = rows_.ToIndex(area.sheet, row);
            for (int col : read) {
                if (const CellList* readers = cellReaders_.find(CellKey{area.sheet, filed, col}))
                    add(*readers);
            }
        }
    } else {
        for (const auto& [k, readers] : cellReaders_) {
            if (k.sheet == area.sheet && r.Contains(k.row, k.col))
                add(readers);
        }
    }
    AreaReadersOf(area, r, out);
}

void DependencyManager::ReadersFromOutside(const Area& area, std::vector<CellKey>& out) const {
    if (area.rect.col1 > 1 || area.rect.col2 < kMaxCol) {
        DependentsOfArea(area, out);
        return;
    }
    // Whole rows: a formula outside them that reads one of their cells reads below its own row,
    // or from another sheet.
    const Rect r = In(area.sheet, area.rect);
    const CellKey none{std::numeric_limits<int>::min(), std::numeric_limits<int>::min(),
                       std::numeric_limits<int>::min()};
    for (auto it = forward_.lower_bound({CellKey{area.sheet, r.row1, 0}, none});
         it != forward_.end() && it->first.sheet == area.sheet && it->first.row <= r.row2; ++it)
        out.push_back(Out(it->second));
    AreaReadersOf(area, r, out);
}

void DependencyManager::AreaReadersOf(const Area& area, const Rect& r, std::vector<CellKey>& out) const {
    // An area reader is listed in every bucket it covers; visit each bucket of the area once, or
    // every bucket when the area spans more of them than exist, and take each reader from the
    // first bucket both cover only, so that how rows are filed does not change the answer.
    const int b1 = BlockOf(r.row1);
    const int b2 = BlockOf(r.row2);
    auto collect = [&](const BucketKey& k, const std::vector<AreaReader>& readers) {
        for (const AreaReader& a : readers) {
            const Rect& x = a.area.rect;
            if (a.area.sheet == area.sheet && Overlaps(x, r) && std::max(x.col1, r.col1) == k.col &&
                BlockOf(std::max(x.row1, r.row1)) == k.block)
                out.push_back(Out(a.reader));
        }
    };
    if (static_cast<long long>(r.col2 - r.col1 + 1) * (b2 - b1 + 1) <=
        static_cast<long long>(areaReaders_.size())) {
        for (int c = r.col1; c <= r.col2; ++c) {
            if (!ColumnReadAsArea(CellKey{area.sheet, 0, c}))
                continue;
            for (int b = b1; b <= b2; ++b) {
                const BucketKey k{area.sheet, c, b};
                if (auto it = areaReaders_.find(k); it != areaReaders_.end())
                    collect(k, it->second);
            }
        }
    } else {
        for (const auto& [k, readers] : areaReaders_) {
            if (k.sheet == area.sheet && k.col >= r.col1 && k.col <= r.col2 && k.block >= b1 && k.block <= b2)
                collect(k, readers);
        }
    }
}

std::vector<CellKey> DependencyManager::AreaReadersOfRows(int sheetId,
                                                          const std::vector<std::pair<int, int>>& spans) const {
    std::vector<CellKey> out;
    if (spans.empty())
        return out;
    // The spans as filed: each keeps its order, rows being filed in their order.
    std::vector<std::pair<int, int>> filed;
    filed.reserve(spans.size());
    for (const auto& [first, last] : spans)
        filed.emplace_back(rows_.ToIndex(sheetId, first), rows_.ToIndex(sheetId, last));
    const int lo = filed.front().first;
    const int hi = filed.back().second;
    const auto reaches = [&](const Rect& x) {
        if (x.row2 < lo || x.row1 > hi)
            return false;
        // The first span ending at or below the area's top.
        const auto it = std::lower_bound(filed.begin(), filed.end(), x.row1,
                                         [](const std::pair<int, int>& s, int row) { return s.second < row; });
        return it != filed.end() && it->first <= x.row2;
    };
    const auto take = [&](const std::vector<AreaReader>& readers) {
        for (const AreaReader& a : readers)
            if (a.area.sheet == sheetId && reaches(a.area.rect))
                out.push_back(a.reader);
    };
    // The buckets the spans cover, in the columns read through an area, when they are fewer than
    // the buckets there are.
    std::vector<int> blocks;
    for (const auto& [first, last] : filed)
        for (int b = std::max(BlockOf(first), blocks.empty() ? INT_MIN : blocks.back() + 1); b <= BlockOf(last); ++b)
            blocks.push_back(b);
    std::vector<int> cols;
    for (int c = 1; c <= kMaxCol; ++c)
        if (ColumnReadAsArea(CellKey{sheetId, 0, c}))
            cols.push_back(c);
    if (static_cast<long long>(cols.size()) * static_cast<long long>(blocks.size()) <=
        static_cast<long long>(areaReaders_.size())) {
        for (int c : cols)
            for (int b : blocks)
                if (auto it = areaReaders_.find(BucketKey{sheetId, c, b}); it != areaReaders_.end())
                    take(it->second);
    } else {
        for (const auto& [k, readers] : areaReaders_)
            if (k.sheet == sheetId)
                take(readers);
    }
    std::sort(out.begin(), out.end(), ByRow{});
    out.erase(std::unique(out.begin(), out.end()), out.end());
    for (CellKey& k : out)
        k = Out(k);
    return out;
}

std::vector<CellKey> DependencyManager::UsersOfName(const QString& name) const {
    auto it = nameUsers_.find(name.toUpper());
    if (it == nameUsers_.end())
        return {};
    std::vector<CellKey> out;
    out.reserve(it->second.size());
    for (const CellKey& k : it->second)
        out.push_back(Out(k));
    return out;
}

bool DependencyManager::NameIsUsed(const QString& name) const {
    return nameUsers_.count(name.toUpper()) != 0;
}

} // namespace sheet::formula
