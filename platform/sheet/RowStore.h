#pragma once
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace sheet {

// The rows of a sheet in order, with the few words of a vector that the sheet uses. Inserting and
// deleting rows goes through a gap kept where the last change was made: rows inserted one block
// after another down the sheet (a report cut into pages) move only the rows between two blocks,
// not every row below each of them. Rows appended at the end never move the gap.
template <typename Row> class RowStore {
public:
    template <bool Const> class Iter {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Row;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const Row*, Row*>;
        using reference = std::conditional_t<Const, const Row&, Row&>;
        using Store = std::conditional_t<Const, const RowStore, RowStore>;

        Iter() = default;
        Iter(Store* store, size_t index) : store_(store), index_(index) {}
        reference operator*() const { return (*store_)[index_]; }
        pointer operator->() const { return &(*store_)[index_]; }
        Iter& operator++() {
            ++index_;
            return *this;
        }
        Iter& operator--() {
            --index_;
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
    };
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    size_t size() const { return buf_.size() - Gap(); }
    bool empty() const { return size() == 0; }
    Row& operator[](size_t i) { return buf_[i < gapStart_ ? i : i + Gap()]; }
    const Row& operator[](size_t i) const { return buf_[i < gapStart_ ? i : i + Gap()]; }
    Row& back() { return (*this)[size() - 1]; }
    const Row& back() const { return (*this)[size() - 1]; }
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, size()); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    void clear() {
        buf_.clear();
        gapStart_ = gapEnd_ = 0;
    }
    void pop_back() { Erase(size() - 1, size()); }
    void resize(size_t n) {
        if (n < size())
            Erase(n, size());
        else if (n > size())
            Insert(size(), n - size(), Row{});
    }
    void insert(iterator at, size_t count, const Row& like) { Insert(at.Index(), count, like); }
    void erase(iterator first, iterator last) { Erase(first.Index(), last.Index()); }

    // `count` copies of `like` before row index `at` (0-based; size() appends). `like` is taken
    // by value: it may be one of the store's own rows, which the insertion moves.
    void Insert(size_t at, size_t count, Row like) {
        if (count == 0)
            return;
        if (at == size() && gapEnd_ < buf_.size()) {
            // After the last row, past the gap: no row moves.
            buf_.insert(buf_.end(), count, like);
            return;
        }
        MoveGap(at);
        if (Gap() < count) {
            // A wider gap, in proportion to the rows, so that growing it stays rare.
            const size_t extra = std::max<size_t>(count - Gap(), std::max<size_t>(64, size() / 8));
            buf_.insert(buf_.begin() + std::ptrdiff_t(gapEnd_), extra, Row{});
            gapEnd_ += extra;
        }
        std::fill(buf_.begin() + std::ptrdiff_t(gapStart_), buf_.begin() + std::ptrdiff_t(gapStart_ + count), like);
        gapStart_ += count;
    }
    // Rows first .. last − 1 taken out.
    void Erase(size_t first, size_t last) {
        if (first >= last)
            return;
        if (last == size() && gapEnd_ < buf_.size() && first >= gapStart_) {
            buf_.erase(buf_.begin() + std::ptrdiff_t(first + Gap()), buf_.end());
            return;
        }
        MoveGap(first);
        // What the rows held goes now; the gap keeps only empty rows.
        for (size_t i = gapEnd_; i < gapEnd_ + (last - first); ++i)
            buf_[i] = Row{};
        gapEnd_ += last - first;
    }

private:
    size_t Gap() const { return gapEnd_ - gapStart_; }
    void MoveGap(size_t at) {
        // A closed gap moves without moving a row (a row moved onto itself would lose its cells).
        if (Gap() == 0) {
            gapStart_ = gapEnd_ = at;
        } else if (at < gapStart_) {
            const size_t n = gapStart_ - at;
            std::move_backward(buf_.begin() + std::ptrdiff_t(at), buf_.begin() + std::ptrdiff_t(gapStart_),
                               buf_.begin() + std::ptrdiff_t(gapEnd_));
            gapStart_ -= n;
            gapEnd_ -= n;
        } else if (at > gapStart_) {
            const size_t n = at - gapStart_;
            std::move(buf_.begin() + std::ptrdiff_t(gapEnd_), buf_.begin() + std::ptrdiff_t(gapEnd_ + n),
                      buf_.begin() + std::ptrdiff_t(gapStart_));
            gapStart_ += n;
            gapEnd_ += n;
        }
    }

    std::vector<Row> buf_;
    size_t gapStart_ = 0;
    size_t gapEnd_ = 0;
};

} // namespace sheet
