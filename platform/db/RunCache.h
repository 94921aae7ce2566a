#pragma once
#include "platform/db/Database.h"

#include "platform/basic/Error.h"

#include <optional>

namespace db {

// A larger page cache on a file for the scope of a long run over it (a recalculation that may
// rewrite every line in one transaction), the former size given back at its end: the changed
// pages stay in memory until the commit instead of spilling into the file. A file that refuses
// the size keeps its own: the run is only slower.
class RunCache {
public:
    RunCache(DatabasePtr file, int kib) : file_(std::move(file)) {
        try {
            if (file_ && file_->IsOpen())
                former_ = file_->SetCacheSize(kib);
        } catch (const basic::Error&) {
            former_.reset();
        }
    }
    ~RunCache() {
        try {
            if (former_ && file_->IsOpen())
                file_->SetCacheSize(*former_);
        } catch (const basic::Error&) {
            // The file keeps the run's size until it is closed.
        }
    }
    RunCache(const RunCache&) = delete;
    RunCache& operator=(const RunCache&) = delete;

private:
    DatabasePtr file_;
    std::optional<int> former_;
};

} // namespace db
