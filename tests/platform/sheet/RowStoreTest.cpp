// The row store of a sheet against a plain vector: the same rows in the same order whatever the
// sequence of inserts, deletes and resizes, however its rows are cut into blocks.
#include "platform/sheet/RowStore.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Row {
    std::vector<int> cells;
    int height = -1;
    bool operator==(const Row&) const = default;
};

void ExpectSame(const sheet::RowStore<Row>& store, const std::vector<Row>& plain, int step) {
    ASSERT_EQ(store.size(), plain.size()) << "step " << step;
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(store[i], plain[i]) << "row " << i << " at step " << step;
    size_t i = 0;
    for (const Row& r : store)
        ASSERT_EQ(r, plain[i++]) << "walked at step " << step;
}

TEST(RowStoreTest, KeepsTheRowsOfAVectorThroughAnySequenceOfChanges) {
    std::mt19937 random(20261217);
    sheet::RowStore<Row> store;
    std::vector<Row> plain;
    int next = 0;
    for (int step = 0; step < 3000; ++step) {
        const size_t size = plain.size();
        const int what = int(random() % 6);
        const size_t at = size == 0 ? 0 : random() % (size + 1);
        if (what <= 1) {
            // Blocks inserted anywhere, the way page breaks go in.
            const size_t count = 1 + random() % 5;
            const int first = next++;
            const Row like{{first, next}, int(random() % 500)};
            store.insert(store.begin() + std::ptrdiff_t(at), count, like);
            plain.insert(plain.begin() + std::ptrdiff_t(at), count, like);
        } else if (what == 2 && size > 0) {
            const size_t last = std::min(size, at + 1 + random() % 4);
            const size_t first = std::min(at, last - 1);
            store.erase(store.begin() + std::ptrdiff_t(first), store.begin() + std::ptrdiff_t(last));
            plain.erase(plain.begin() + std::ptrdiff_t(first), plain.begin() + std::ptrdiff_t(last));
        } else if (what == 3) {
            // A row touched beyond the last one, or the sheet cut back.
            const size_t n = random() % 2 ? size + random() % 40 : size / 2;
            store.resize(n);
            plain.resize(n);
        } else if (what == 4 && size > 0) {
            store[at % size].cells.push_back(next);
            plain[at % size].cells.push_back(next++);
        } else if (size > 0) {
            store.pop_back();
            plain.pop_back();
        }
        ExpectSame(store, plain, step);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    sheet::RowStore<Row> copy = store;
    ExpectSame(copy, plain, -1);
    // Moved whole, the rows go and the store left behind is empty and usable.
    sheet::RowStore<Row> moved = std::move(copy);
    ExpectSame(moved, plain, -2);
    EXPECT_TRUE(copy.empty()); // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(copy.begin() == copy.end());
    copy.resize(3);
    EXPECT_EQ(copy.size(), 3u);
    store.clear();
    EXPECT_TRUE(store.empty());
}

// A block of rows inserted in the middle of a store filled in one go keeps every row's cells on
// both sides.
TEST(RowStoreTest, ABlockInsertedWhereNoGapIsLeftKeepsTheRowsAround) {
    sheet::RowStore<Row> store;
    store.resize(100);
    for (size_t i = 0; i < 100; ++i)
        store[i] = Row{{int(i)}, int(i)};
    store.insert(store.begin() + 9, 1, store[8]);
    ASSERT_EQ(store.size(), 101u);
    EXPECT_EQ(store[8], (Row{{8}, 8}));
    EXPECT_EQ(store[9], (Row{{8}, 8}));
    EXPECT_EQ(store[10], (Row{{9}, 9}));
    EXPECT_EQ(store[100], (Row{{99}, 99}));
}

// Rows that come back after rows were taken out are those inserted or added, never what stood
// in their places before.
TEST(RowStoreTest, RowsInsertedIntoTheGapAreTheInsertedOnes) {
    sheet::RowStore<Row> store;
    store.resize(10);
    for (size_t i = 0; i < 10; ++i)
        store[i] = Row{{int(i)}, int(i)};
    store.erase(store.begin() + 2, store.begin() + 6);
    ASSERT_EQ(store.size(), 6u);
    EXPECT_EQ(store[2], (Row{{6}, 6}));
    store.resize(12);
    EXPECT_EQ(store[11], Row{});
    store.insert(store.begin() + 2, 3, Row{});
    for (size_t i = 2; i < 5; ++i)
        EXPECT_EQ(store[i], Row{}) << i;
    EXPECT_EQ(store[5], (Row{{6}, 6}));
    EXPECT_EQ(store.back(), Row{});
}

// Changes at the ends, in the middle and across the cuts between blocks, one row or many blocks'
// worth, on a store of numbered rows; each case against a plain vector, walked both ways. Runs
// opened at once are against the same runs inserted into the vector one by one from the last.
TEST(RowStoreTest, ChangesAtEveryPlaceAndSizeMatchAVector) {
    constexpr size_t B = sheet::RowStore<Row>::kBlockRows;
    enum What { Insert, Erase, Runs };
    struct Case {
        const char* name;
        size_t rows;
        What what;
        size_t at;
        size_t count;
        std::vector<std::pair<size_t, size_t>> runs; // (at, count) as the rows are before any opens
    };
    const Case cases[] = {
        {"insert before the first row", 5 * B, Insert, 0, 1, {}},
        {"insert after the last row", 5 * B, Insert, 5 * B, 3, {}},
        {"insert in the middle", 5 * B, Insert, 5 * B / 2, 7, {}},
        {"insert at a cut between blocks", 5 * B, Insert, 2 * B, 2, {}},
        {"insert overflowing a block", 2 * B, Insert, B + 1, 2 * B, {}},
        {"insert many blocks' worth at the top", 3 * B, Insert, 0, 10 * B + 17, {}},
        {"insert many blocks' worth in the middle", 3 * B, Insert, B + 5, 7 * B + 3, {}},
        {"insert into an empty store", 0, Insert, 0, 3 * B + 1, {}},
        {"erase the first row", 5 * B, Erase, 0, 1, {}},
        {"erase the last row", 5 * B, Erase, 5 * B - 1, 1, {}},
        {"erase within a block", 5 * B, Erase, B + 3, 10, {}},
        {"erase across a cut", 5 * B, Erase, B - 4, 9, {}},
        {"erase across several blocks", 8 * B, Erase, B / 2, 5 * B, {}},
        {"erase all but the ends", 6 * B, Erase, 1, 6 * B - 2, {}},
        {"erase everything", 4 * B, Erase, 0, 4 * B, {}},
        {"runs within one block", 5 * B, Runs, 0, 0, {{B + 2, 3}, {B + 3, 1}, {B + 9, 2}}},
        {"runs at the first row, across cuts and after the last", 5 * B, Runs, 0, 0,
         {{0, 2}, {B - 1, 1}, {B, 4}, {3 * B, 1}, {5 * B, 3}}},
        {"runs overflowing their block", 2 * B, Runs, 0, 0, {{3, B}, {B / 2, B}, {B - 1, 5}}},
        {"runs into an empty store", 0, Runs, 0, 0, {{0, 2 * B + 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sheet::RowStore<Row> store;
        std::vector<Row> plain;
        // Grown row by row, as a sheet written top to bottom.
        for (size_t i = 0; i < c.rows; ++i) {
            store.resize(i + 1);
            store[i] = Row{{int(i)}, int(i)};
            plain.push_back(store[i]);
        }
        const Row like{{-1}, 7};
        if (c.what == Runs) {
            std::vector<sheet::RowStore<Row>::Run> runs;
            for (size_t k = 0; k < c.runs.size(); ++k)
                runs.push_back({c.runs[k].first, c.runs[k].second, Row{{-2 - int(k)}, int(k)}});
            store.InsertRuns(runs);
            for (auto r = runs.rbegin(); r != runs.rend(); ++r)
                plain.insert(plain.begin() + std::ptrdiff_t(r->at), r->count, r->like);
        } else if (c.what == Insert) {
            store.insert(store.begin() + std::ptrdiff_t(c.at), c.count, like);
            plain.insert(plain.begin() + std::ptrdiff_t(c.at), c.count, like);
        } else {
            store.erase(store.begin() + std::ptrdiff_t(c.at), store.begin() + std::ptrdiff_t(c.at + c.count));
            plain.erase(plain.begin() + std::ptrdiff_t(c.at), plain.begin() + std::ptrdiff_t(c.at + c.count));
        }
        ExpectSame(store, plain, 0);
        // Walked backwards from the end, as the last used row is sought.
        size_t i = plain.size();
        for (auto it = store.end(); it != store.begin();) {
            --it;
            ASSERT_EQ(*it, plain[--i]);
        }
        // No block is ever empty nor larger than two blocks' worth, and small ones are joined.
        EXPECT_LE(store.BlockCount(), plain.size() / (B / 2) + 2);
        EXPECT_GE(store.BlockCount() * 2 * B, plain.size());
        // A second change after the first, reading and writing through the index.
        if (!plain.empty()) {
            store.Insert(plain.size() / 2, 1, store[0]);
            plain.insert(plain.begin() + std::ptrdiff_t(plain.size() / 2), 1, plain[0]);
            ExpectSame(store, plain, 1);
        }
    }
}

// A row inserted at the top of a long store moves one block, not every row: the rows below keep
// their addresses.
TEST(RowStoreTest, AnInsertAtTheTopLeavesTheRowsOfOtherBlocksInPlace) {
    constexpr size_t B = sheet::RowStore<Row>::kBlockRows;
    sheet::RowStore<Row> store;
    store.resize(100 * B);
    const Row* deep = &store[50 * B];
    const Row* last = &store.back();
    store.insert(store.begin(), 1, Row{{1}, 1});
    store.Insert(3, 5, Row{});
    EXPECT_EQ(&store[50 * B + 6], deep);
    EXPECT_EQ(&store.back(), last);
    EXPECT_EQ(store.size(), 100 * B + 6);
}

} // namespace
