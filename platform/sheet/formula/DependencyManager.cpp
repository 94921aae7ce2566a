#include "platform/sheet/formula/DependencyManager.h"

#include "platform/sheet/formula/Formula.h"

#include <algorithm>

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

template <typename V, typename T> void EraseOne(V& v, const T& x) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it != v.end()) {
        *it = v.back();
        v.pop_back();
    }
}

} // namespace

void DependencyManager::Add(const CellKey& cell, const Formula& formula, const CellAccess& access) {
    Remove(cell);
    Entry e;
    std::vector<Area> areas = formula.References(cell.sheet);
    for (const QString& n : formula.Names()) {
        e.names.push_back(n.toUpper());
        ExpandName(n, cell.sheet, access, areas, 0);
    }
    for (const Area& a : areas) {
        if (a.rect.row1 == a.rect.row2 && a.rect.col1 == a.rect.col2) {
            const CellKey k{a.sheet, a.rect.row1, a.rect.col1};
            e.cells.push_back(k);
            cellReaders_[k].push_back(cell);
        } else {
            e.areas.push_back(a);
            for (int c = a.rect.col1; c <= a.rect.col2; ++c) {
                for (int b = (a.rect.row1 - 1) / kRowBlock; b <= (a.rect.row2 - 1) / kRowBlock; ++b)
                    areaReaders_[BucketKey{a.sheet, c, b}].push_back(AreaReader{a, cell});
            }
        }
    }
    for (const QString& n : e.names)
        nameUsers_[n].insert(cell);
    entries_.emplace(cell, std::move(e));
}

void DependencyManager::Unregister(const CellKey& cell, const Entry& e) {
    for (const CellKey& k : e.cells) {
        auto it = cellReaders_.find(k);
        if (it != cellReaders_.end()) {
            EraseOne(it->second, cell);
            if (it->second.empty())
                cellReaders_.erase(it);
        }
    }
    for (const Area& a : e.areas) {
        for (int c = a.rect.col1; c <= a.rect.col2; ++c) {
            for (int b = (a.rect.row1 - 1) / kRowBlock; b <= (a.rect.row2 - 1) / kRowBlock; ++b) {
                auto it = areaReaders_.find(BucketKey{a.sheet, c, b});
                if (it == areaReaders_.end())
                    continue;
                auto& v = it->second;
                for (size_t i = 0; i < v.size(); ++i) {
                    if (v[i].reader == cell && v[i].area == a) {
                        v[i] = v.back();
                        v.pop_back();
                        break;
                    }
                }
                if (v.empty())
                    areaReaders_.erase(it);
            }
        }
    }
    for (const QString& n : e.names) {
        auto it = nameUsers_.find(n);
        if (it != nameUsers_.end()) {
            it->second.erase(cell);
            if (it->second.empty())
                nameUsers_.erase(it);
        }
    }
}

void DependencyManager::Remove(const CellKey& cell) {
    auto it = entries_.find(cell);
    if (it == entries_.end())
        return;
    Unregister(cell, it->second);
    entries_.erase(it);
}

void DependencyManager::Clear() {
    entries_.clear();
    cellReaders_.clear();
    areaReaders_.clear();
    nameUsers_.clear();
}

std::vector<CellKey> DependencyManager::Cells() const {
    std::vector<CellKey> out;
    out.reserve(entries_.size());
    for (const auto& [k, e] : entries_)
        out.push_back(k);
    return out;
}

void DependencyManager::DependentsOf(const CellKey& cell, std::vector<CellKey>& out) const {
    if (auto it = cellReaders_.find(cell); it != cellReaders_.end())
        out.insert(out.end(), it->second.begin(), it->second.end());
    if (auto it = areaReaders_.find(BucketKey{cell.sheet, cell.col, (cell.row - 1) / kRowBlock});
        it != areaReaders_.end()) {
        for (const AreaReader& r : it->second) {
            if (r.area.rect.Contains(cell.row, cell.col))
                out.push_back(r.reader);
        }
    }
}

std::vector<CellKey> DependencyManager::UsersOfName(const QString& name) const {
    auto it = nameUsers_.find(name.toUpper());
    if (it == nameUsers_.end())
        return {};
    return std::vector<CellKey>(it->second.begin(), it->second.end());
}

bool DependencyManager::NameIsUsed(const QString& name) const {
    return nameUsers_.count(name.toUpper()) != 0;
}

} // namespace sheet::formula
