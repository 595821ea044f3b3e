/*
 * Turns a finished sheet into PNG bytes along one of two paths, chosen by `how.compress`. With
 * kDefault a callback writes through a std::FILE handed out by write_png_bytes; with kFast and
 * kBest a callback fills a ByteBuffer that encoded_bytes copies into the caller's string. The four
 * sheet functions differ just in the options they set and the image call they make, so a new kind
 * of sheet needs both branches.
 */
#include "pack/write/sheet_png.h"

#include <algorithm>
#include <cstdio>

#include "image/png_encoder.h"
#include "image/png_writer.h"
#include "pack/write/png_bytes.h"

namespace {

// Sets *bytes to the file the encoder makes by `encode`, naming `name` in a failure.
template <typename Encode>
Status encoded_bytes(const std::string& name, std::string* bytes, Encode encode) {
  // Cleared before encoding, so a failed encode leaves *bytes empty instead of holding an earlier
  // sheet.
  bytes->clear();
  ByteBuffer out;
  const Status status = encode(&out);
  if (status.ok()) bytes->assign(reinterpret_cast<const char*>(out.data), out.size);
  // Freed ahead of the status checks so that the failure returns release the buffer too; the bytes
  // were copied out just above.
  buffer_free(&out);
  // Tested before the general failure, which would otherwise match it as well and report exhausted
  // memory as bad input.
  if (status.kind == StatusKind::kNoMemory) return status_no_memory(name);
  if (!status.ok()) return status_bad_input(name, status.detail);
  return status_ok();
}

// The encoder's compression for `compress`.
PngCompression encoder_compression(SheetCompression compress) {
  switch (compress) {
    case SheetCompression::kDefault:
      return PngCompression::kZlib9;
    case SheetCompression::kFast:
      return PngCompression::kPieces;
    case SheetCompression::kBest:
      return PngCompression::kBest;
  }
  // Reached only by a value that matches no case, which then gets the same compression as
  // kDefault.
  return PngCompression::kZlib9;
}

PngEncodeOptions encode_options(const SheetEncoding& how, const char* comment) {
  PngEncodeOptions options;
  options.compression = encoder_compression(how.compress);
  options.threads = how.jobs;
  options.piece_limit = how.piece_limit;
  options.comment = comment;
  return options;
}

}  // namespace

SheetEncoding sheet_encoding(const WriteOptions& o, PngPieceLimit* limit) {
  // A job count of 0 or less becomes 1, while 8 stays 8. Only the pointer to the limit is kept, so
  // the limit must outlive the encoding that uses it.
  return SheetEncoding{o.compress, std::max<int32_t>(1, o.jobs), limit};
}

Status sheet_png_rgba(const Image& sheet, const SheetEncoding& how, const char* comment,
                      const std::string& name, std::string* bytes) {
  if (how.compress == SheetCompression::kDefault) {
    const PngOptions png{false, true, comment};
    return write_png_bytes([&](std::FILE* file) { return img_write_png(file, &sheet, &png); }, name,
                           bytes);
  }
  const PngEncodeOptions options = encode_options(how, comment);
  return encoded_bytes(name, bytes,
                       [&](ByteBuffer* out) { return img_encode_rgba_png(&sheet, &options, out); });
}

Status sheet_png_quantised(const Image& sheet, const SheetEncoding& how, const char* comment,
                           const std::string& name, std::string* bytes) {
  if (how.compress == SheetCompression::kDefault) {
    // The first flag is what differs from the options in sheet_png_rgba: true here asks for the
    // quantised, indexed form.
    const PngOptions png{true, true, comment};
    return write_png_bytes([&](std::FILE* file) { return img_write_png(file, &sheet, &png); }, name,
                           bytes);
  }
  const PngEncodeOptions options = encode_options(how, comment);
  return encoded_bytes(name, bytes, [&](ByteBuffer* out) {
    return img_encode_quantised_png(&sheet, &options, out);
  });
}

Status sheet_png_indexed(const IndexedImage& sheet, int bit_depth, const SheetEncoding& how,
                         const char* comment, const std::string& name, std::string* bytes) {
  if (how.compress == SheetCompression::kDefault) {
    IndexedPngOptions png;
    // The depth travels inside the options on this path, but as an argument of its own to the
    // encoder below.
    png.bit_depth = bit_depth;
    png.comment = comment;
    return write_png_bytes(
        [&](std::FILE* file) { return img_write_indexed_png(file, &sheet, &png); }, name, bytes);
  }
  const PngEncodeOptions options = encode_options(how, comment);
  return encoded_bytes(name, bytes, [&](ByteBuffer* out) {
    return img_encode_indexed_png(&sheet, bit_depth, &options, out);
  });
}

Status sheet_png_index_image(const IndexedImage& sheet, const SheetEncoding& how,
                             const std::string& name, std::string* bytes) {
  if (how.compress == SheetCompression::kDefault) {
    return write_png_bytes([&](std::FILE* file) { return img_write_index_image_png(file, &sheet); },
                           name, bytes);
  }
  // No comment is passed, in step with the libpng branch, whose call takes none either.
  const PngEncodeOptions options = encode_options(how, nullptr);
  return encoded_bytes(name, bytes, [&](ByteBuffer* out) {
    return img_encode_index_image_png(&sheet, &options, out);
  });
}
