#include "platform/zip/PieceDeflate.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <zlib.h>

namespace zip::detail {

namespace {

constexpr int64_t kWindow = 32 * 1024;

// One piece, primed with the window before it; false when zlib fails.
bool DeflatePiece(const char* data, int64_t begin, int64_t end, bool last, int level, QByteArray& out) {
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    struct End {
        z_stream& zs;
        ~End() { deflateEnd(&zs); }
    } end_{zs};
    if (begin > 0) {
        const int64_t from = std::max<int64_t>(0, begin - kWindow);
        if (deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(data + from), uInt(begin - from)) != Z_OK)
            return false;
    }
    const uInt length = uInt(end - begin);
    // The bound leaves out the empty stored block that ends a flushed piece.
    out.resize(qsizetype(deflateBound(&zs, length) + 64));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data + begin));
    zs.avail_in = length;
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        const int rc = deflate(&zs, flush);
        if (rc == Z_STREAM_ERROR)
            return false;
        if (last ? rc == Z_STREAM_END : (zs.avail_in == 0 && zs.avail_out > 0))
            break;
        if (zs.avail_out == 0) {
            const qsizetype used = out.size();
            out.resize(used * 2);
            zs.next_out = reinterpret_cast<Bytef*>(out.data() + used);
            zs.avail_out = uInt(out.size() - used);
        }
    }
    out.resize(qsizetype(zs.total_out));
    return true;
}

} // namespace

std::optional<Deflated> DeflateInPieces(const char* data, int64_t size, int level,
                                        const std::function<bool(int64_t, int64_t)>& progress) {
    const int64_t count = std::max<int64_t>(1, (size + kPieceSize - 1) / kPieceSize);
    std::vector<QByteArray> pieces(static_cast<size_t>(count));
    std::vector<uint32_t> crcs(static_cast<size_t>(count), 0);
    std::vector<char> done(static_cast<size_t>(count), 0);
    std::atomic<int64_t> next{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::condition_variable finished;

    auto work = [&] {
        for (;;) {
            const int64_t i = next.fetch_add(1);
            if (i >= count || stop.load())
                return;
            const int64_t begin = i * kPieceSize;
            const int64_t end = std::min(size, begin + kPieceSize);
            QByteArray out;
            const bool ok = DeflatePiece(data, begin, end, i == count - 1, level, out);
            const uint32_t crc =
                uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(data + begin), uInt(end - begin)));
            {
                std::lock_guard<std::mutex> lock(mutex);
                pieces[size_t(i)] = std::move(out);
                crcs[size_t(i)] = crc;
                done[size_t(i)] = 1;
                if (!ok)
                    failed = true;
            }
            finished.notify_all();
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int64_t helpers = std::min<int64_t>(count, std::min<unsigned>(cores, 8u)) - 1;
    std::vector<std::thread> threads;
    threads.reserve(size_t(std::max<int64_t>(0, helpers)));
    for (int64_t t = 0; t < helpers; ++t)
        threads.emplace_back(work);
    if (helpers <= 0)
        work();

    // The caller hears of the pieces in their order, from its own thread.
    for (int64_t i = 0; i < count && !stop.load(); ++i) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            finished.wait(lock, [&] { return done[size_t(i)] != 0 || failed.load(); });
        }
        if (failed.load())
            stop = true;
        else if (progress && !progress(std::min(size, (i + 1) * kPieceSize), size))
            stop = true;
    }
    stop = true;
    for (std::thread& t : threads)
        t.join();
    if (failed.load() || std::any_of(done.begin(), done.end(), [](char d) { return d == 0; }))
        return std::nullopt;

    Deflated result;
    result.size = size;
    uint32_t crc = crcs[0];
    result.compressedSize = pieces[0].size();
    for (int64_t i = 1; i < count; ++i) {
        const int64_t length = std::min(size, (i + 1) * kPieceSize) - i * kPieceSize;
        crc = uint32_t(crc32_combine(crc, crcs[size_t(i)], z_off_t(length)));
        result.compressedSize += pieces[size_t(i)].size();
    }
    result.crc = crc;
    result.pieces = std::move(pieces);
    return result;
}

} // namespace zip::detail
