#pragma once
#include "platform/sheet/formula/CellAccess.h"
#include "platform/sheet/formula/Reference.h"
#include <QHash>
#include <QString>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sheet::formula {

class Formula;

// Who reads what: for every formula cell the cells and areas it reads (defined names expanded into
// the areas of their definitions) and the names it uses. Single cells are indexed by cell, areas
// by sheet, column and block of rows, so finding the readers of one cell costs what is near it.
class DependencyManager {
public:
    // (Re)registers the formula of `cell`.
    void Add(const CellKey& cell, const Formula& formula, const CellAccess& access);
    void Remove(const CellKey& cell);
    void Clear();

    bool Contains(const CellKey& cell) const { return entries_.count(cell) != 0; }
    size_t Count() const { return entries_.size(); }
    // Formula cells registered, in no particular order.
    std::vector<CellKey> Cells() const;

    // Registered formula cells lying in `area`; costs the smaller of the area and the registry.
    std::vector<CellKey> CellsIn(const Area& area) const;

    // Appends the formula cells that read `cell` directly.
    void DependentsOf(const CellKey& cell, std::vector<CellKey>& out) const;
    // Appends the formula cells that read any cell of `area` directly (some may come twice).
    void DependentsOfArea(const Area& area, std::vector<CellKey>& out) const;
    // The formula cells that use `name` (without regard to case).
    std::vector<CellKey> UsersOfName(const QString& name) const;
    bool NameIsUsed(const QString& name) const;

private:
    struct Entry {
        std::vector<CellKey> cells;
        std::vector<Area> areas;
        std::vector<QString> names; // upper case
    };
    struct BucketKey {
        int sheet;
        int col;
        int block;
        bool operator==(const BucketKey&) const = default;
    };
    struct BucketHash {
        size_t operator()(const BucketKey& k) const noexcept {
            return std::hash<long long>()((static_cast<long long>(k.sheet) << 40) ^
                                          (static_cast<long long>(k.col) << 20) ^ k.block);
        }
    };
    struct AreaReader {
        Area area;
        CellKey reader;
    };
    static constexpr int kRowBlock = 512;

    void Unregister(const CellKey& cell, const Entry& e);

    std::unordered_map<CellKey, Entry, CellKeyHash> entries_;
    std::unordered_map<CellKey, std::vector<CellKey>, CellKeyHash> cellReaders_;
    std::unordered_map<BucketKey, std::vector<AreaReader>, BucketHash> areaReaders_;
    std::unordered_map<QString, std::unordered_set<CellKey, CellKeyHash>> nameUsers_;
};

} // namespace sheet::formula
