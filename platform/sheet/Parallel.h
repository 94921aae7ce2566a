#pragma once
#include <cstddef>
#include <functional>

namespace sheet {

// Calls `work(i)` for every i of [0, count), on up to eight cores when there are at least
// `perCore` items for each; on the calling thread alone otherwise. Items are handed out in runs
// of `step`. The first exception thrown stops the others and is rethrown once all have stopped.
// `work` may only read what the other items read, or write what belongs to its own item.
void ForEachInParallel(size_t count, size_t perCore, size_t step, const std::function<void(size_t)>& work);

} // namespace sheet
