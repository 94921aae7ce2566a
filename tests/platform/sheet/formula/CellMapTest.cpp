#include "platform/sheet/formula/CellMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>
#include <vector>

using namespace sheet::formula;

namespace {

bool Before(const CellKey& x, const CellKey& y) {
    return std::tie(x.sheet, x.row, x.col) < std::tie(y.sheet, y.row, y.col);
}

struct ByKey {
    bool operator()(const CellKey& x, const CellKey& y) const { return Before(x, y); }
};

// The map's entries, in the order of their keys.
std::map<CellKey, int, ByKey> Contents(const CellMap<int>& map) {
    std::map<CellKey, int, ByKey> out;
    for (const auto& [k, v] : map)
        EXPECT_TRUE(out.emplace(k, v).second) << "key listed twice";
    return out;
}

} // namespace

// Random insertions, replacements and erasures, on keys crowded into a few rows so that probes
// run into each other, wrap round the end of the table and are moved back on erasure, answer as an
// ordered map does: every key present is found with its value, every key erased is gone.
TEST(CellMapTest, AnswersAsAnOrderedMapThroughCrowdedInsertsAndErasures) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> row(1, seed % 2 ? 40 : 4000);
        std::uniform_int_distribution<int> col(1, 12);
        std::uniform_int_distribution<int> op(0, 9);
        CellMap<int> map;
        std::map<CellKey, int, ByKey> model;
        if (seed % 4 == 0)
            map.reserve(300);
        for (int step = 0; step < 6000; ++step) {
            const CellKey k{int(seed % 3) + 1, row(rng), col(rng)};
            const int o = op(rng);
            if (o < 5) {
                const auto [value, made] = map.try_emplace(k);
                ASSERT_EQ(made, model.count(k) == 0) << step;
                *value = step;
                model[k] = step;
            } else if (o < 9) {
                const std::optional<int> taken = map.take(k);
                const auto it = model.find(k);
                ASSERT_EQ(taken.has_value(), it != model.end()) << step;
                if (taken) {
                    ASSERT_EQ(*taken, it->second) << step;
                    model.erase(it);
                }
            } else if (step % 1000 == 999) {
                map.clear();
                model.clear();
            }
            if (step % 100 == 9) {
                // Many new keys at once, as a whole book is registered: into room already there
                // or into a table that grows for them.
                const int n = step % 300 == 9 ? 400 : 5;
                const size_t first = map.AppendNew(size_t(n), [&](size_t i) {
                    return CellKey{9, step, int(i) + 1};
                });
                for (int i = 0; i < n; ++i) {
                    map.ValueAt(first + size_t(i)) = -i;
                    model[CellKey{9, step, i + 1}] = -i;
                }
            }
            ASSERT_EQ(map.size(), model.size()) << step;
            const int* found = map.find(k);
            ASSERT_EQ(found != nullptr, model.count(k) != 0) << step;
            if (found) {
                ASSERT_EQ(*found, model[k]) << step;
            }
        }
        EXPECT_EQ(Contents(map), model);
        for (const auto& [k, v] : model) {
            ASSERT_TRUE(map.contains(k));
            ASSERT_EQ(*map.find(k), v);
        }
    }
}

// A list of cells in place and after it has outgrown its room: appended in order, one taken out
// with the last in its place, several filtered keeping the order of the rest.
TEST(CellMapTest, CellListKeepsTheOrderOfAListWhetherInPlaceOrOnTheHeap) {
    for (int n : {1, 2, 3, 7}) {
        SCOPED_TRACE(n);
        CellList list;
        std::vector<CellKey> model;
        for (int i = 0; i < n; ++i) {
            list.push_back(CellKey{1, i + 1, 2});
            model.push_back(CellKey{1, i + 1, 2});
        }
        EXPECT_EQ(std::vector<CellKey>(list.begin(), list.end()), model);
        list.EraseOne(CellKey{1, 1, 2});
        model.front() = model.back();
        model.pop_back();
        EXPECT_EQ(std::vector<CellKey>(list.begin(), list.end()), model);
        list.EraseOne(CellKey{9, 9, 9}); // not there: nothing changes
        EXPECT_EQ(list.size(), model.size());
        const auto odd = [](const CellKey& k) { return k.row % 2 == 1; };
        list.EraseIf(odd);
        std::erase_if(model, odd);
        EXPECT_EQ(std::vector<CellKey>(list.begin(), list.end()), model);
        list.push_back(CellKey{2, 5, 5});
        model.push_back(CellKey{2, 5, 5});
        EXPECT_EQ(std::vector<CellKey>(list.begin(), list.end()), model);
        list.EraseIf([](const CellKey&) { return true; });
        EXPECT_TRUE(list.empty());
    }
}
