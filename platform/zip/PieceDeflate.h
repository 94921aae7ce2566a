#pragma once
#include <QByteArray>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Deflating one large file on several cores at once. The data is cut into pieces that are
// compressed side by side, each primed with the 32 KiB before it, so that matches reach back
// across a cut exactly as they would in a single pass; every piece but the last ends on a byte
// boundary (an empty stored block), so the pieces laid end to end are one ordinary raw deflate
// stream that every inflater reads. The output is a few bytes per piece larger than one pass.
namespace zip::detail {

struct Deflated {
    std::vector<QByteArray> pieces; // the raw deflate stream, in order
    int64_t size = 0;               // uncompressed bytes
    int64_t compressedSize = 0;     // the pieces' bytes added up
    uint32_t crc = 0;               // CRC-32 of the uncompressed bytes
};

// Data below this size goes through the library's own single pass: splitting it gains nothing.
inline constexpr int64_t kPieceSize = 1024 * 1024;
inline constexpr int64_t kSmallestSplit = 2 * kPieceSize;

// Whether the raw deflate stream `stream` inflates to exactly `data`, byte for byte and to its
// end, and `crc` is the CRC-32 of `data`. A stream that DeflateInPieces wrote is checked piece by
// piece on several cores: each piece is inflated from the 32 KiB of `data` before it and must give
// the piece's bytes and stop on the boundary where the next begins, which, piece after piece, is
// what one pass over the whole stream would give. Any other stream, or one whose cuts cannot be
// told, is inflated in one pass. `progress` as for DeflateInPieces; a stop answers false.
bool InflatesTo(const char* stream, int64_t streamSize, const char* data, int64_t size, uint32_t crc,
                const std::function<bool(int64_t, int64_t)>& progress = {});

// Deflates `data` at `level`. `progress(done, total)` is called on the calling thread as pieces
// complete; returning false stops the work, and the result is then empty. Also empty when zlib
// fails (memory).
std::optional<Deflated> DeflateInPieces(const char* data, int64_t size, int level,
                                        const std::function<bool(int64_t, int64_t)>& progress = {});

} // namespace zip::detail
