// The compression of a PNG's image data: its rows, each after its filter byte, as one zlib
// stream, in one of three ways that trade time for size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <semaphore>

#include "base/byte_buffer.h"
#include "base/status.h"

/// How the image data is compressed.
enum class PngCompression : uint8_t {
  kZlib9,   ///< one zlib stream at level 9, as libpng makes it with its defaults
  kPieces,  ///< fixed-size pieces at zlib level 9, on several threads, joined into one stream
  kBest,    ///< libdeflate at kBestLevel: the smallest, and the slowest
};

/// The filtered bytes of one piece of kPieces. A constant, never the thread count, so that
/// the bytes are the same however many threads make them.
inline constexpr size_t kPieceBytes = size_t{128} << 10;

/// The bytes before a piece that it may refer back to: deflate's whole window.
inline constexpr size_t kPieceDictionaryBytes = size_t{32} << 10;

/// The libdeflate level of kBest. On the sheets of the 5,000-sprite corpus (bench/README.md)
/// level 11 comes within 0.4 % of zopflipng's bytes at 1.8 times a default run's time; 12
/// gains 0.2 % more at 2.3 times, 10 is 1.7 % larger than zopflipng.
inline constexpr int kBestLevel = 11;

/// How many pieces of kPieces may be compressed at once, across every image that shares it.
/// Images compressed side by side can then each start as many threads as the run has: no more
/// than the run's threads work at once, and the threads of an image that is done leave their
/// share to the pieces of the others.
using PngPieceLimit = std::counting_semaphore<>;

/// Appends to `out` the zlib stream of the `length` bytes at `data`, compressed as `how` says;
/// kPieces on up to `threads` threads (1 or more; the calling thread is one of them), each
/// piece compressed while it holds one of `limit`'s counts (none: no limit). Returns kNoMemory
/// when memory runs out (what `out` holds is then incomplete).
Status img_png_deflate(const uint8_t* data, size_t length, PngCompression how, int threads,
                       PngPieceLimit* limit, ByteBuffer* out);

/// Appends to `out` the zlib stream of the `length` bytes at `data` as libpng compresses a
/// text chunk with its defaults: zlib's default level (6), the window fitted to the text as
/// for image data. Returns kNoMemory when memory runs out (what `out` holds is then
/// incomplete).
Status img_png_deflate_text(const uint8_t* data, size_t length, ByteBuffer* out);
