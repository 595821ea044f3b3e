#include "image/png_deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "base/memory.h"

namespace {

// zlib allocates through the program's allocator, so that running out of memory inside it is
// handled (and can be tested) like anywhere else. Only the calling thread allocates.
voidpf zlib_allocate(voidpf, uInt items, uInt size) {
  return mem_calloc(items, size);
}
void zlib_release(voidpf, voidpf block) {
  std::free(block);
}

// The window libpng asks of zlib for `length` bytes of image data: 2^15, or for 16 KiB or
// less the least power of two that still reaches back over all of it and zlib's lookahead (at
// least 2^9, zlib's least). The compressed bits are those of a window of 2^15.
int window_bits(size_t length) {
  int bits = 15;
  if (length > 16384) return bits;
  while (bits > 9 && length + 262 <= size_t{1} << (bits - 1)) --bits;
  return bits;
}

// The window the stream's header then declares, as libpng rewrites it: for 16 KiB or less,
// the least power of two from 2^8 on that holds all `length` bytes.
int declared_window_bits(size_t length) {
  int bits = 15;
  if (length > 16384) return bits;
  while (bits > 8 && length <= size_t{1} << (bits - 1)) --bits;
  return bits;
}

// zlib's header field for `level`: 3 above its default, 2 at it, 1 below it, 0 below 2.
unsigned level_flags(int level) {
  return level > 6 ? 3 : level == 6 ? 2 : level >= 2 ? 1 : 0;
}

// The two header bytes of a stream at `level` that declares a window of 2^bits.
void append_zlib_header(ByteBuffer* out, int bits, int level = 9) {
  unsigned header = (Z_DEFLATED + ((unsigned(bits) - 8) << 4)) << 8 | level_flags(level) << 6;
  header += 31 - header % 31;
  const uint8_t bytes[2] = {uint8_t(header >> 8), uint8_t(header)};
  buffer_append(out, bytes, 2);
}

void append_be32(ByteBuffer* out, uint32_t value) {
  const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                            uint8_t(value)};
  buffer_append(out, bytes, 4);
}

// A zlib deflate state at `level` with libpng's settings but for the window; raw deflate
// (no header or trailer) when `raw`. False when memory ran out.
bool deflate_start(z_stream* stream, int bits, bool raw, int level = 9) {
  *stream = z_stream{};
  stream->zalloc = zlib_allocate;
  stream->zfree = zlib_release;
  return deflateInit2(stream, level, Z_DEFLATED, raw ? -bits : bits, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

Status deflate_whole(const uint8_t* data, size_t length, int level, ByteBuffer* out) {
  z_stream stream;
  if (!deflate_start(&stream, window_bits(length), false, level)) return status_no_memory();
  const size_t bound = deflateBound(&stream, uLong(length));
  HeapPtr<uint8_t> packed(static_cast<uint8_t*>(mem_alloc(bound)));
  int result = Z_MEM_ERROR;
  if (packed) {
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = uInt(length);
    stream.next_out = packed.get();
    stream.avail_out = uInt(bound);
    result = deflate(&stream, Z_FINISH);
    // zlib's header, with the window libpng declares in its place.
    append_zlib_header(out, declared_window_bits(length), level);
    if (stream.total_out >= 2) buffer_append(out, packed.get() + 2, stream.total_out - 2);
  }
  deflateEnd(&stream);
  // With deflateBound's room, one Z_FINISH always ends the stream.
  if (result != Z_STREAM_END || out->out_of_memory) return status_no_memory();
  return status_ok();
}

// One piece's output: room for its compressed bytes, and what the compression made of it.
struct PieceSlot {
  HeapPtr<uint8_t> bytes;
  size_t room = 0;
  size_t size = 0;
  uint32_t adler = 0;
  bool done = false;
};

// The pieces of one batch, shared by the threads that compress them: each takes the next
// piece not yet taken. The threads only read `data` and write their own slots and states.
struct PieceBatch {
  const uint8_t* data;
  size_t length;
  size_t first;  ///< the batch's first piece
  size_t count;  ///< its pieces, one slot each
  PieceSlot* slots;
  PngPieceLimit* limit;  ///< held while a piece is compressed; null for none
  std::atomic<size_t> next{0};
};

// Compresses `piece` with its state reset: the 32 KiB before it as the dictionary, a sync
// flush at its end so that the next piece starts on a byte, Z_FINISH for the last.
void compress_piece(z_stream* stream, const PieceBatch& batch, size_t piece, PieceSlot* slot) {
  const size_t start = piece * kPieceBytes;
  const size_t length = std::min(kPieceBytes, batch.length - start);
  const bool last = start + length == batch.length;
  deflateReset(stream);
  if (start > 0) {
    const size_t dictionary = std::min(start, kPieceDictionaryBytes);
    deflateSetDictionary(stream, batch.data + start - dictionary, uInt(dictionary));
  }
  stream->next_in = const_cast<Bytef*>(batch.data + start);
  stream->avail_in = uInt(length);
  stream->next_out = slot->bytes.get();
  stream->avail_out = uInt(slot->room);
  const int result = deflate(stream, last ? Z_FINISH : Z_SYNC_FLUSH);
  slot->size = slot->room - stream->avail_out;
  slot->adler = uint32_t(adler32(adler32(0, nullptr, 0), batch.data + start, uInt(length)));
  slot->done =
      stream->avail_in == 0 && stream->avail_out > 0 && result == (last ? Z_STREAM_END : Z_OK);
}

void compress_pieces(z_stream* stream, PieceBatch* batch) {
  for (size_t i; (i = batch->next.fetch_add(1)) < batch->count;) {
    if (batch->limit) batch->limit->acquire();
    compress_piece(stream, *batch, batch->first + i, &batch->slots[i]);
    if (batch->limit) batch->limit->release();
  }
}

// Runs compress_pieces on every state, the first on the calling thread. A thread the system
// will not start leaves its share to the others.
void run_batch(std::vector<z_stream>* streams, PieceBatch* batch) {
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < streams->size() && t < batch->count; ++t) {
    try {
      helpers.emplace_back(compress_pieces, &(*streams)[t], batch);
    } catch (const std::system_error&) {
      break;
    }
  }
  compress_pieces(&(*streams)[0], batch);
  for (std::thread& helper : helpers) helper.join();
}

// The deflate states and the slots, made on the calling thread so that the workers
// allocate nothing. False when memory ran out.
bool prepare_pieces(int workers, size_t slot_count, std::vector<z_stream>* streams,
                    std::vector<PieceSlot>* slots) {
  // zlib's state points back at its z_stream: each is made where it stays.
  streams->resize(size_t(workers));
  for (int t = 0; t < workers; ++t) {
    if (!deflate_start(&(*streams)[size_t(t)], 15, true)) {
      streams->resize(size_t(t));
      return false;
    }
  }
  // Room for a whole piece however it compresses, and for the sync flush's empty block.
  const size_t room = deflateBound(&(*streams)[0], uLong(kPieceBytes)) + 16;
  slots->resize(slot_count);
  for (PieceSlot& slot : *slots) {
    slot.bytes.reset(static_cast<uint8_t*>(mem_alloc(room)));
    if (!slot.bytes) return false;
    slot.room = room;
  }
  return true;
}

Status deflate_pieces(const uint8_t* data, size_t length, int threads, PngPieceLimit* limit,
                      ByteBuffer* out) {
  const size_t pieces = std::max<size_t>(1, (length + kPieceBytes - 1) / kPieceBytes);
  const int workers = int(std::min<size_t>(size_t(std::max(threads, 1)), pieces));
  // A few pieces a thread at a time, so that the slots stay few however large the image.
  const size_t slot_count = std::min(pieces, size_t(workers) * 4);
  std::vector<z_stream> streams;
  std::vector<PieceSlot> slots;
  bool fine = prepare_pieces(workers, slot_count, &streams, &slots);
  append_zlib_header(out, declared_window_bits(length));
  uLong adler = adler32(0, nullptr, 0);
  for (size_t first = 0; fine && first < pieces; first += slot_count) {
    PieceBatch batch{data,         length, first, std::min(slot_count, pieces - first),
                     slots.data(), limit};
    run_batch(&streams, &batch);
    for (size_t i = 0; i < batch.count; ++i) {
      const PieceSlot& slot = slots[i];
      fine = fine && slot.done;
      buffer_append(out, slot.bytes.get(), slot.size);
      const size_t start = (first + i) * kPieceBytes;
      adler = adler32_combine(adler, slot.adler, z_off_t(std::min(kPieceBytes, length - start)));
    }
  }
  for (z_stream& stream : streams) deflateEnd(&stream);
  append_be32(out, uint32_t(adler));
  // With deflateBound's room every piece compresses whole: only memory can have run out.
  if (!fine || out->out_of_memory) return status_no_memory();
  return status_ok();
}

Status deflate_best(const uint8_t* data, size_t length, ByteBuffer* out) {
  // libdeflate allocates through the program's allocator too (a process-wide setting).
  static const bool allocator_set = (libdeflate_set_memory_allocator(mem_alloc, std::free), true);
  (void)allocator_set;
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(kBestLevel);
  if (!compressor) return status_no_memory();
  const size_t bound = libdeflate_zlib_compress_bound(compressor, length);
  HeapPtr<uint8_t> packed(static_cast<uint8_t*>(mem_alloc(bound)));
  size_t size = 0;
  if (packed) size = libdeflate_zlib_compress(compressor, data, length, packed.get(), bound);
  libdeflate_free_compressor(compressor);
  // The bound always holds the stream: a size of 0 means memory ran out.
  if (size == 0) return status_no_memory();
  buffer_append(out, packed.get(), size);
  return out->out_of_memory ? status_no_memory() : status_ok();
}

}  // namespace

Status img_png_deflate(const uint8_t* data, size_t length, PngCompression how, int threads,
                       PngPieceLimit* limit, ByteBuffer* out) {
  switch (how) {
    case PngCompression::kZlib9:
      return deflate_whole(data, length, 9, out);
    case PngCompression::kPieces:
      return deflate_pieces(data, length, threads, limit, out);
    case PngCompression::kBest:
      return deflate_best(data, length, out);
  }
  return status_no_memory();
}

Status img_png_deflate_text(const uint8_t* data, size_t length, ByteBuffer* out) {
  const int zlib_default_level = 6;  // Z_DEFAULT_COMPRESSION, which libpng keeps for text
  return deflate_whole(data, length, zlib_default_level, out);
}
