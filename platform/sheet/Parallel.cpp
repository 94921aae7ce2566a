/*
 * The calling thread and its helpers claim runs of indices from one shared atomic counter until it
 * reaches the count, so a slow item holds up only the thread working on it.
 */
#include "platform/sheet/Parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace sheet {

void ForEachInParallel(size_t count, size_t perCore, size_t step, const std::function<void(size_t)>& work) {
    step = std::max<size_t>(1, step);
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto run = [&] {
        try {
            for (size_t from = next.fetch_add(step); from < count; from = next.fetch_add(step))
                for (size_t i = from; i < std::min(count, from + step); ++i)
                    work(i);
        } catch (...) {
            std::lock_guard<std::mutex> lock(failureLock);
            if (!failure)
                failure = std::current_exception();
            // After this, no thread can claim another run; one already under way elsewhere is
            // still worked through.
            next = count;
        }
    };
    // The library reads the processor count from the system on every call: once per run is enough.
    static const size_t cores = std::max(1u, std::min(std::thread::hardware_concurrency(), 8u));
    // On four cores, count 1000 and perCore 300 give 3: two helpers and the caller. A result of 0
    // or 1 starts no helper.
    const size_t wanted = perCore == 0 ? cores : std::min(cores, count / perCore);
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < wanted; ++t)
        helpers.emplace_back(run);
    run();
    for (std::thread& t : helpers)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace sheet
