#include "platform/zip/PieceDeflate.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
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

// Runs `work` for the pieces 0 to count - 1 on several cores, and `finished` for each on the
// calling thread, in their order, as they complete. False when a piece's work failed or
// `finished` asked to stop; the pieces under way are finished first either way.
bool ForEachPiece(int64_t count, const std::function<bool(int64_t)>& work,
                  const std::function<bool(int64_t)>& finished) {
    std::vector<char> done(static_cast<size_t>(count), 0);
    std::atomic<int64_t> next{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::condition_variable ready;

    auto run = [&] {
        for (;;) {
            const int64_t i = next.fetch_add(1);
            if (i >= count || stop.load())
                return;
            const bool ok = work(i);
            {
                std::lock_guard<std::mutex> lock(mutex);
                done[size_t(i)] = 1;
                if (!ok)
                    failed = true;
            }
            ready.notify_all();
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int64_t helpers = std::min<int64_t>(count, std::min<unsigned>(cores, 8u)) - 1;
    std::vector<std::thread> threads;
    threads.reserve(size_t(std::max<int64_t>(0, helpers)));
    for (int64_t t = 0; t < helpers; ++t)
        threads.emplace_back(run);
    if (helpers <= 0)
        run();

    bool stopped = false;
    for (int64_t i = 0; i < count && !stop.load(); ++i) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            ready.wait(lock, [&] { return done[size_t(i)] != 0 || failed.load(); });
        }
        if (failed.load() || (finished && !finished(i))) {
            stopped = true;
            stop = true;
        }
    }
    stop = true;
    for (std::thread& t : threads)
        t.join();
    return !stopped && !failed.load() && std::all_of(done.begin(), done.end(), [](char d) { return d != 0; });
}

int64_t PieceEnd(int64_t i, int64_t size) {
    return std::min(size, (i + 1) * kPieceSize);
}

// The CRC-32 of `data`, from the CRC-32s of its pieces.
uint32_t CombinedCrc(const std::vector<uint32_t>& crcs, int64_t size) {
    uint32_t crc = crcs[0];
    for (size_t i = 1; i < crcs.size(); ++i)
        crc = uint32_t(
            crc32_combine(crc, crcs[i], z_off_t(PieceEnd(int64_t(i), size) - int64_t(i) * kPieceSize)));
    return crc;
}

uint32_t Crc(const char* data, int64_t begin, int64_t end) {
    return uint32_t(crc32_z(0L, reinterpret_cast<const Bytef*>(data + begin), z_size_t(end - begin)));
}

// The four bytes that end the empty stored block after every piece but the last.
constexpr char kCut[4] = {'\0', '\0', '\xFF', '\xFF'};

// Where each piece ends in the stream, when the stream holds exactly as many cuts as the data has
// pieces less one; else empty. Compressed bytes may happen to hold the same four bytes: the count
// then differs, or a piece fails its check, and the stream is read in one pass.
std::vector<int64_t> PieceEnds(const char* stream, int64_t streamSize, int64_t count) {
    std::vector<int64_t> ends;
    ends.reserve(size_t(count));
    const char* at = stream;
    const char* end = stream + streamSize;
    while (at < end) {
        const void* found = memmem(at, size_t(end - at), kCut, sizeof kCut);
        if (!found)
            break;
        if (int64_t(ends.size()) == count - 1)
            return {};
        at = static_cast<const char*>(found) + sizeof kCut;
        ends.push_back(at - stream);
    }
    if (int64_t(ends.size()) != count - 1 || (!ends.empty() && ends.back() >= streamSize))
        return {};
    ends.push_back(streamSize);
    return ends;
}

// A raw inflater, ended with its scope.
struct RawInflater {
    z_stream zs{};
    bool ready = inflateInit2(&zs, -MAX_WBITS) == Z_OK;
    RawInflater() = default;
    RawInflater(const RawInflater&) = delete;
    RawInflater& operator=(const RawInflater&) = delete;
    ~RawInflater() {
        if (ready)
            inflateEnd(&zs);
    }
};

// Whether the compressed piece, inflated from the window before `begin`, gives exactly
// data[begin, end) and then stops: a piece but the last at the boundary of a block, byte-aligned
// and before any final block, the last at the stream's end.
bool PieceInflatesTo(const char* in, int64_t inSize, const char* data, int64_t begin, int64_t end,
                     bool last) {
    RawInflater inflater;
    z_stream& zs = inflater.zs;
    if (!inflater.ready)
        return false;
    if (begin > 0) {
        const int64_t from = std::max<int64_t>(0, begin - kWindow);
        if (inflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(data + from), uInt(begin - from)) !=
            Z_OK)
            return false;
    }
    const int64_t want = end - begin;
    // One byte more than the piece: output beyond it shows.
    QByteArray out(qsizetype(want + 1), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
    zs.avail_in = uInt(inSize);
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    int rc = Z_OK;
    if (last) {
        while ((rc = inflate(&zs, Z_NO_FLUSH)) == Z_OK) {
        }
        if (rc != Z_STREAM_END)
            return false;
    } else {
        while (zs.avail_in > 0 && zs.avail_out > 0) {
            rc = inflate(&zs, Z_BLOCK);
            if (rc != Z_OK)
                return false;
        }
        // Between blocks, no bit left over, not in the final block.
        if ((zs.data_type & (256 | 128 | 64 | 7)) != 128)
            return false;
    }
    return zs.avail_in == 0 && int64_t(zs.total_out) == want &&
           std::memcmp(out.constData(), data + begin, size_t(want)) == 0;
}

// The stream inflated in one pass, compared as it comes out.
bool InflatesInOnePass(const char* stream, int64_t streamSize, const char* data, int64_t size, uint32_t crc,
                       const std::function<bool(int64_t, int64_t)>& progress) {
    RawInflater inflater;
    z_stream& zs = inflater.zs;
    if (!inflater.ready)
        return false;
    QByteArray out(qsizetype(kPieceSize), Qt::Uninitialized);
    int64_t at = 0;
    int64_t fed = 0;
    uLong sum = crc32_z(0L, nullptr, 0);
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (zs.avail_in == 0 && fed < streamSize) {
            const int64_t n = std::min<int64_t>(streamSize - fed, kPieceSize);
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream + fed));
            zs.avail_in = uInt(n);
            fed += n;
        }
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = uInt(out.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        const int64_t n = out.size() - int64_t(zs.avail_out);
        if ((rc != Z_OK && rc != Z_STREAM_END) || n > size - at ||
            std::memcmp(out.constData(), data + at, size_t(n)) != 0)
            return false;
        sum = crc32_z(sum, reinterpret_cast<const Bytef*>(data + at), z_size_t(n));
        at += n;
        if (progress && !progress(at, size))
            return false;
    }
    return rc == Z_STREAM_END && zs.avail_in == 0 && fed == streamSize && at == size && uint32_t(sum) == crc;
}

} // namespace

bool InflatesTo(const char* stream, int64_t streamSize, const char* data, int64_t size, uint32_t crc,
                const std::function<bool(int64_t, int64_t)>& progress) {
    const int64_t count = std::max<int64_t>(1, (size + kPieceSize - 1) / kPieceSize);
    const std::vector<int64_t> ends =
        size >= kSmallestSplit ? PieceEnds(stream, streamSize, count) : std::vector<int64_t>{};
    if (ends.empty())
        return InflatesInOnePass(stream, streamSize, data, size, crc, progress);
    std::vector<uint32_t> crcs(size_t(count), 0);
    bool stopped = false;
    const bool same = ForEachPiece(
        count,
        [&](int64_t i) {
            const int64_t from = i == 0 ? 0 : ends[size_t(i - 1)];
            const int64_t begin = i * kPieceSize;
            const int64_t end = PieceEnd(i, size);
            crcs[size_t(i)] = Crc(data, begin, end);
            return PieceInflatesTo(stream + from, ends[size_t(i)] - from, data, begin, end, i == count - 1);
        },
        [&](int64_t i) {
            stopped = progress && !progress(PieceEnd(i, size), size);
            return !stopped;
        });
    if (same)
        return CombinedCrc(crcs, size) == crc;
    // A stop is an answer; a piece that failed may only be a cut told wrongly.
    return !stopped && InflatesInOnePass(stream, streamSize, data, size, crc, progress);
}

std::optional<Deflated> DeflateInPieces(const char* data, int64_t size, int level,
                                        const std::function<bool(int64_t, int64_t)>& progress) {
    const int64_t count = std::max<int64_t>(1, (size + kPieceSize - 1) / kPieceSize);
    std::vector<QByteArray> pieces(static_cast<size_t>(count));
    std::vector<uint32_t> crcs(static_cast<size_t>(count), 0);
    const bool done = ForEachPiece(
        count,
        [&](int64_t i) {
            const int64_t begin = i * kPieceSize;
            const int64_t end = PieceEnd(i, size);
            crcs[size_t(i)] = Crc(data, begin, end);
            return DeflatePiece(data, begin, end, i == count - 1, level, pieces[size_t(i)]);
        },
        [&](int64_t i) { return !progress || progress(PieceEnd(i, size), size); });
    if (!done)
        return std::nullopt;

    Deflated result;
    result.size = size;
    result.compressedSize = 0;
    for (const QByteArray& piece : pieces)
        result.compressedSize += piece.size();
    result.crc = CombinedCrc(crcs, size);
    result.pieces = std::move(pieces);
    return result;
}

} // namespace zip::detail
