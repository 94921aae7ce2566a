#pragma once
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sheet::formula {

// The rows the dependency index files its cells under. A sheet whose whole rows were inserted or
// deleted maps each of its rows to an index row that keeps its order; the rows that open up get
// index rows between those of their neighbours, so that what the index holds never has to move:
// a formula that went down with the cells it reads stays filed as it was, and an area it reads
// still covers the rows inserted inside it. A sheet never shifted maps row r to r * kSpacing.
class IndexRows {
public:
    static constexpr int kSpacing = 1 << 14;
    // Past the last index row of any sheet.
    static constexpr int kBottom = 0x7fffffff;

    // The index row of `row` of sheet `sheet`.
    int ToIndex(int sheet, int row) const {
        const std::vector<int>* m = MapOf(sheet);
        if (row < 1 || row > kRows)
            return row < 1 ? row : kBottom;
        return m ? (*m)[size_t(row - 1)] : row * kSpacing;
    }
    // The sheet row filed at index row `index` (a row the sheet has); the first row at or below it
    // otherwise.
    int FromIndex(int sheet, int index) const;
    // Same, for index rows asked for in increasing order: `cursor` (0 at first) keeps where the
    // last one was found, so a walk down the rows costs a step per row rather than a search.
    int FromIndexOnward(int sheet, int index, size_t& cursor) const;
    bool Shifted(int sheet) const { return maps_.count(sheet) != 0; }

    // `count` rows opened at `at` (the last `count` rows leave the sheet) or closed up there (as
    // many empty rows come in at the bottom). False when there is no room left between the index
    // rows around the change: the caller then files everything again after Reset.
    bool Insert(int sheet, int at, int count);
    // Several blocks opened in one pass, each `(first, last)` row as the rows are before any
    // opens, in increasing order and apart: what opening them one by one from the last leaves.
    bool Insert(int sheet, const std::vector<std::pair<int, int>>& blocks);
    bool Delete(int sheet, int at, int count);
    void Reset() { maps_.clear(); }

private:
    static constexpr int kRows = 65536;
    const std::vector<int>* MapOf(int sheet) const {
        if (maps_.empty())
            return nullptr;
        auto it = maps_.find(sheet);
        return it == maps_.end() ? nullptr : &it->second;
    }
    std::vector<int>& Made(int sheet);

    std::unordered_map<int, std::vector<int>> maps_;
};

} // namespace sheet::formula
