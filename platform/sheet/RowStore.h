#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

namespace sheet {

// The rows of a sheet in order, with the few words of a vector that the sheet uses. The rows are
// kept in blocks of a few hundred: inserting or deleting rows moves the rows of one block and
// renumbers the block index, never the rows below. A header inserted at the top of a long report
// costs the same whatever the report's length, and page breaks inserted down the sheet each cost
// one block.
template <typename Row> class RowStore {
    using Block = std::vector<Row>;

public:
    // Rows a block is cut to when it grows past twice as many.
    static constexpr size_t kBlockRows = 256;

    template <bool Const> class Iter {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Row;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const Row*, Row*>;
        using reference = std::conditional_t<Const, const Row&, Row&>;
        using Store = std::conditional_t<Const, const RowStore, RowStore>;

        Iter() = default;
        Iter(Store* store, size_t index) : store_(store), index_(index) {
            if (index_ == 0 || index_ >= store_->size()) {
                // The first row or the end: no look-up, which would move the store's hint.
                block_ = index_ == 0 ? 0 : store_->blocks_.size();
            } else {
                block_ = store_->BlockOf(index_);
                offset_ = index_ - store_->starts_[block_];
            }
        }
        // A walk goes block by block without looking a row up.
        reference operator*() const { return store_->blocks_[block_][offset_]; }
        pointer operator->() const { return &**this; }
        Iter& operator++() {
            ++index_;
            if (++offset_ == store_->blocks_[block_].size()) {
                ++block_;
                offset_ = 0;
            }
            return *this;
        }
        Iter& operator--() {
            --index_;
            if (offset_ == 0) {
                --block_;
                offset_ = store_->blocks_[block_].size() - 1;
            } else {
                --offset_;
            }
            return *this;
        }
        Iter operator+(difference_type n) const { return Iter(store_, size_t(difference_type(index_) + n)); }
        Iter operator-(difference_type n) const { return Iter(store_, size_t(difference_type(index_) - n)); }
        difference_type operator-(const Iter& other) const {
            return difference_type(index_) - difference_type(other.index_);
        }
        bool operator==(const Iter& other) const { return index_ == other.index_; }
        bool operator!=(const Iter& other) const { return index_ != other.index_; }
        size_t Index() const { return index_; }

    private:
        Store* store_ = nullptr;
        size_t index_ = 0;
        size_t block_ = 0;
        size_t offset_ = 0;
    };
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    RowStore() = default;
    RowStore(const RowStore&) = default;
    RowStore& operator=(const RowStore&) = default;
    // A store moved from is left empty, not with the count of rows it gave away.
    RowStore(RowStore&& other) noexcept
        : blocks_(std::move(other.blocks_)), starts_(std::move(other.starts_)), size_(std::exchange(other.size_, 0)) {
        other.clear();
    }
    RowStore& operator=(RowStore&& other) noexcept {
        if (this == &other)
            return *this;
        blocks_ = std::move(other.blocks_);
        starts_ = std::move(other.starts_);
        size_ = std::exchange(other.size_, 0);
        other.clear();
        return *this;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Row& operator[](size_t i) {
        const size_t b = BlockOf(i);
        return blocks_[b][i - starts_[b]];
    }
    const Row& operator[](size_t i) const {
        const size_t b = BlockOf(i);
        return blocks_[b][i - starts_[b]];
    }
    Row& back() { return blocks_.back().back(); }
    const Row& back() const { return blocks_.back().back(); }
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, size_); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size_); }
    // Blocks in use, for the tests of how the rows are cut.
    size_t BlockCount() const { return blocks_.size(); }

    void clear() {
        blocks_.clear();
        starts_.clear();
        size_ = 0;
    }
    void pop_back() { Erase(size_ - 1, size_); }
    void resize(size_t n) {
        if (n < size_)
            Erase(n, size_);
        else if (n > size_)
            Insert(size_, n - size_, Row{});
    }
    void insert(iterator at, size_t count, const Row& like) { Insert(at.Index(), count, like); }
    void erase(iterator first, iterator last) { Erase(first.Index(), last.Index()); }

    // `count` copies of `like` before row index `at` (0-based; size() appends). `like` is taken
    // by value: it may be one of the store's own rows, which the insertion moves.
    void Insert(size_t at, size_t count, Row like) {
        if (count == 0)
            return;
        if (blocks_.empty()) {
            blocks_.emplace_back();
            starts_.push_back(0);
        }
        // At the end of a block rather than the start of the next: rows appended stay in the last.
        const size_t b = at == size_ ? blocks_.size() - 1 : BlockOf(at);
        Block& block = blocks_[b];
        const size_t offset = at - starts_[b];
        if (block.size() + count <= 2 * kBlockRows) {
            block.insert(block.begin() + std::ptrdiff_t(offset), count, like);
        } else {
            // Cut into blocks of kBlockRows to twice as many: the rows before, the new ones, the
            // rows after, each moved or copied once.
            Block old = std::move(block);
            size_t k = 0;
            Cut(b, old.size() + count, [&]() -> Row {
                const size_t i = k++;
                if (i < offset)
                    return std::move(old[i]);
                if (i < offset + count)
                    return like;
                return std::move(old[i - count]);
            });
        }
        size_ += count;
        Renumber(b);
    }
    // `count` copies of `like` to open before row index `at`.
    struct Run {
        size_t at;
        size_t count;
        Row like;
    };
    // Several runs opened at once, each `at` as the rows are before any opens, in increasing order
    // and apart: the rows of Insert for each run in turn from the last up, but the rows of a block
    // are moved once for all the runs that open in it, and the block index renumbered once per
    // block rather than once per run.
    void InsertRuns(const std::vector<Run>& runs) {
        size_t i = runs.size();
        while (i > 0) {
            const size_t b = BlockAt(runs[i - 1].at);
            size_t j = i - 1;
            while (j > 0 && BlockAt(runs[j - 1].at) == b)
                --j;
            Block& block = blocks_[b];
            const size_t base = starts_[b];
            size_t added = 0;
            for (size_t k = j; k < i; ++k)
                added += runs[k].count;
            if (block.size() + added <= 2 * kBlockRows) {
                // From the last run up, the rows under each move down by the runs at or above them.
                const size_t old = block.size();
                block.resize(old + added);
                size_t through = added;
                size_t end = old;
                for (size_t k = i; k-- > j;) {
                    const size_t from = runs[k].at - base;
                    std::move_backward(block.begin() + std::ptrdiff_t(from), block.begin() + std::ptrdiff_t(end),
                                       block.begin() + std::ptrdiff_t(end + through));
                    through -= runs[k].count;
                    std::fill_n(block.begin() + std::ptrdiff_t(from + through), runs[k].count, runs[k].like);
                    end = from;
                }
            } else {
                Block old = std::move(block);
                size_t r = j;      // the next run
                size_t copies = 0; // of the last run's row still to give
                size_t o = 0;      // the next old row
                Cut(b, old.size() + added, [&]() -> Row {
                    while (copies == 0 && r < i && o == runs[r].at - base)
                        copies = runs[r++].count;
                    if (copies > 0) {
                        --copies;
                        return runs[r - 1].like;
                    }
                    return std::move(old[o++]);
                });
            }
            size_ += added;
            Renumber(b);
            i = j;
        }
    }
    // Rows first .. last − 1 taken out.
    void Erase(size_t first, size_t last) {
        last = std::min(last, size_);
        if (first >= last)
            return;
        const size_t b1 = BlockOf(first);
        const size_t b2 = BlockOf(last - 1);
        Block& head = blocks_[b1];
        if (b1 == b2) {
            head.erase(head.begin() + std::ptrdiff_t(first - starts_[b1]),
                       head.begin() + std::ptrdiff_t(last - starts_[b1]));
        } else {
            Block& tail = blocks_[b2];
            tail.erase(tail.begin(), tail.begin() + std::ptrdiff_t(last - starts_[b2]));
            head.erase(head.begin() + std::ptrdiff_t(first - starts_[b1]), head.end());
            blocks_.erase(blocks_.begin() + std::ptrdiff_t(b1 + 1), blocks_.begin() + std::ptrdiff_t(b2));
        }
        size_ -= last - first;
        // The block cut and the one after it (the tail of a cut across blocks) are mended into
        // their neighbours, so that blocks stay few and none is left empty.
        size_t from = b1;
        if (b1 + 1 < blocks_.size())
            Mend(b1 + 1);
        if (b1 < blocks_.size()) {
            Mend(b1);
            from = b1 > 0 ? b1 - 1 : 0;
        }
        starts_.resize(blocks_.size());
        Renumber(std::min(from, blocks_.size()));
    }

private:
    // Rows are mostly looked up one after another, up or down: the block of the last look-up and
    // its neighbours are tried before a search of the index. The hint is only a guess, checked
    // before use, so concurrent readers may race on it harmlessly.
    size_t BlockOf(size_t i) const {
        const size_t h = hint_.block.load(std::memory_order_relaxed);
        if (h < starts_.size() && i >= starts_[h] && i < EndOf(h))
            return h;
        return Seek(i, h);
    }
    size_t EndOf(size_t b) const { return b + 1 < starts_.size() ? starts_[b + 1] : size_; }
    [[gnu::noinline]] size_t Seek(size_t i, size_t h) const {
        size_t b;
        if (h + 1 < starts_.size() && i >= starts_[h + 1] && i < EndOf(h + 1))
            b = h + 1;
        else if (h > 0 && h < starts_.size() && i < starts_[h] && i >= starts_[h - 1])
            b = h - 1;
        else
            b = size_t(std::upper_bound(starts_.begin(), starts_.end(), i) - starts_.begin()) - 1;
        hint_.block.store(b, std::memory_order_relaxed);
        return b;
    }
    // The block a row opened before index `at` goes into: the last one for rows appended. A store
    // without rows is given its first block.
    size_t BlockAt(size_t at) {
        if (blocks_.empty()) {
            blocks_.emplace_back();
            starts_.push_back(0);
        }
        return at == size_ ? blocks_.size() - 1 : BlockOf(at);
    }
    // Block b replaced by `total` rows, more than two blocks' worth, given in order by `next`, cut
    // into blocks of kBlockRows to twice as many; the index is left to Renumber.
    template <typename Next> void Cut(size_t b, size_t total, Next next) {
        const size_t pieces = total / kBlockRows;
        std::vector<Block> made(pieces);
        for (size_t p = 0; p < pieces; ++p) {
            const size_t n = total * (p + 1) / pieces - total * p / pieces;
            made[p].reserve(n);
            for (size_t e = 0; e < n; ++e)
                made[p].push_back(next());
        }
        blocks_[b] = std::move(made[0]);
        blocks_.insert(blocks_.begin() + std::ptrdiff_t(b + 1), std::make_move_iterator(made.begin() + 1),
                       std::make_move_iterator(made.end()));
    }
    // The first row of each block from block b on.
    void Renumber(size_t b) {
        starts_.resize(blocks_.size());
        for (size_t i = b; i < blocks_.size(); ++i)
            starts_[i] = i == 0 ? 0 : starts_[i - 1] + blocks_[i - 1].size();
    }
    // An empty block goes; a small one joins a neighbour when both fit in one block.
    void Mend(size_t b) {
        if (blocks_[b].empty()) {
            blocks_.erase(blocks_.begin() + std::ptrdiff_t(b));
            return;
        }
        if (blocks_[b].size() >= kBlockRows / 2)
            return;
        const auto join = [this](size_t into) {
            Block& a = blocks_[into];
            Block& next = blocks_[into + 1];
            a.insert(a.end(), std::make_move_iterator(next.begin()), std::make_move_iterator(next.end()));
            blocks_.erase(blocks_.begin() + std::ptrdiff_t(into + 1));
        };
        if (b + 1 < blocks_.size() && blocks_[b].size() + blocks_[b + 1].size() <= 2 * kBlockRows)
            join(b);
        else if (b > 0 && blocks_[b - 1].size() + blocks_[b].size() <= 2 * kBlockRows)
            join(b - 1);
    }

    std::vector<Block> blocks_; // never an empty one
    std::vector<size_t> starts_;
    size_t size_ = 0;
    // Not part of the rows: a copy starts with its own.
    struct Hint {
        mutable std::atomic<size_t> block{0};
        Hint() = default;
        Hint(const Hint&) {}
        Hint& operator=(const Hint&) { return *this; }
    } hint_;
};

} // namespace sheet
