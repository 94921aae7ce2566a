// The row store of a sheet against a plain vector: the same rows in the same order whatever the
// sequence of inserts, deletes and resizes, wherever its gap stands.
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
    store.clear();
    EXPECT_TRUE(store.empty());
}

// Rows that come back after rows were taken out are those inserted or added, never what stood
// in their places before.
// A store filled in one go has no gap left: a block inserted in its middle keeps every row's
// cells on both sides.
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

} // namespace
