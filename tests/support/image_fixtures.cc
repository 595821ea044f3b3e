/*
 * Builds small GIF, JPEG, BMP, TGA, PNM, PSD, PIC and HDR files as byte strings, without an image
 * library, so that a test controls the exact encoding a decoder meets. Integers go through four
 * helpers that fix the byte order a format wants, and colours through channel, which takes a
 * packed pixel apart. The JPEGs are written around hand-computed entropy bytes, while the builders
 * that take an Rgba walk its pixels in the order of the file. Nothing is kept between calls: a
 * file is a function of the arguments alone.
 */
#include "support/image_fixtures.h"

#include <algorithm>

namespace {

std::string le16(int v) {
  // The braces build the string from a list of chars, so zero bytes are kept. 300 is 0x012c and
  // gives 2c 01.
  return {char(v & 255), char(v >> 8 & 255)};
}
std::string le32(uint32_t v) {
  return le16(int(v & 0xffff)) + le16(int(v >> 16));
}
std::string be16(int v) {
  return {char(v >> 8 & 255), char(v & 255)};
}
std::string be32(uint32_t v) {
  return be16(int(v >> 16)) + be16(int(v & 0xffff));
}

uint8_t channel(uint32_t color, int i) {
  // Red is in the lowest byte, so i = 0, 1, 2, 3 picks red, green, blue, alpha. Formats that store
  // blue first ask for 2, 1, 0.
  return uint8_t(color >> (8 * i));
}

// LZW data of 8-bit indexes that never lets the code size grow: a clear code every 254 codes.
std::string gif_lzw(const std::vector<uint8_t>& indexes) {
  const int clear = 256, end = 257, bits_per_code = 9;
  std::string bytes;
  uint32_t accumulator = 0;
  int filled = 0;
  auto emit = [&](int code) {
    // Codes are packed from the lowest bit up. At most 7 bits wait here, so adding 9 fits easily.
    // The first clear code, 256, writes the byte 00 and leaves a single 1 bit waiting.
    accumulator |= uint32_t(code) << filled;
    filled += bits_per_code;
    while (filled >= 8) {
      bytes += char(accumulator & 255);
      accumulator >>= 8;
      filled -= 8;
    }
  };
  for (size_t i = 0; i < indexes.size(); ++i) {
    // After a clear code the first index adds no table entry and each later one adds one, from 258
    // on. 254 indexes thus fill 258 to 510, short of the 512 at which a decoder would begin to
    // read 10-bit codes.
    if (i % 254 == 0) emit(clear);
    emit(indexes[i]);
  }
  emit(end);
  if (filled) bytes += char(accumulator & 255);
  std::string blocks = "\x08";  // minimum code size
  // A sub-block states its length in one byte, so the data is cut at 255 bytes; the zero byte
  // appended at the end is the empty block that closes the list.
  for (size_t at = 0; at < bytes.size(); at += 255) {
    std::string block = bytes.substr(at, 255);
    blocks += char(block.size()) + block;
  }
  return blocks + '\0';
}

std::string color_table(const std::vector<uint32_t>& colors) {
  std::string table;
  // The table is 256 entries, 768 bytes, whatever the number of colours, because the size field in
  // the callers' flag bytes promises that many.
  for (int i = 0; i < 256; ++i) {
    uint32_t c = i < int(colors.size()) ? colors[i] : 0;
    table += {char(channel(c, 0)), char(channel(c, 1)), char(channel(c, 2))};
  }
  return table;
}

}  // namespace

std::string gif_file(int w, int h, const std::vector<uint32_t>& colors,
                     const std::vector<GifFrame>& frames) {
  std::string file = "GIF89a" + le16(w) + le16(h) + "\xf7" + std::string(2, '\0');
  file += color_table(colors);
  for (const GifFrame& f : frames) {
    // The disposal method sits above the two lowest bits and bit 0 says that the transparent index
    // counts: disposal 2 with a transparent index gives 2 << 2 | 1 = 9.
    int flags = f.disposal << 2 | (f.transparent >= 0 ? 1 : 0);
    if (f.delay >= 0) {
      // The std::string wrapper matters: a bare literal plus a char would move a pointer instead
      // of appending a byte.
      file += std::string("\x21\xf9\x04", 3) + char(flags) + le16(f.delay) +
              char(f.transparent >= 0 ? f.transparent : 0) + '\0';
    }
    file += "\x2c" + le16(f.x) + le16(f.y) + le16(f.w) + le16(f.h) + '\0';
    file += gif_lzw(f.indexes);
  }
  return file + "\x3b";
}

std::string gif_file_local_table(int w, int h, const std::vector<uint32_t>& colors,
                                 const std::vector<uint8_t>& indexes) {
  std::string file = "GIF87a" + le16(w) + le16(h) + std::string(3, '\0');
  // The flag byte 0x87 announces a local table of 2^(7 + 1) = 256 entries, while the zero flags in
  // the file header say that there is no global one.
  file += "\x2c" + le16(0) + le16(0) + le16(w) + le16(h) + "\x87" + color_table(colors);
  return file + gif_lzw(indexes) + "\x3b";
}

namespace {

// An 8 x 8 greyscale JPEG of quantiser steps 8 with the start of frame `frame` (0xc0 baseline,
// 0xc2 progressive), the DC table `dc_table` (16 code counts, then the values), one AC code
// ("0" for end of block), and one scan over the coefficients 0..`last` holding `data`.
std::string grey_jpeg(char frame, const std::string& dc_table, char last, char data) {
  // Segment lengths count their own two bytes but not the marker: the quantiser table is 2 + 1 +
  // 64 = 67, and a DC table of 17 bytes gives 17 + 3 = 20. The scan byte goes in as it is, so it
  // must not be 0xff, which would need a stuffed zero after it.
  std::string file = "\xff\xd8";
  file += "\xff\xdb" + be16(67) + '\0' + std::string(64, '\x08');  // all steps 8
  file += "\xff" + std::string(1, frame) + be16(11) + "\x08" + be16(8) + be16(8) + "\x01\x01\x11" +
          '\0';
  file += "\xff\xc4" + be16(int(dc_table.size()) + 3) + '\0' + dc_table;
  file += "\xff\xc4" + be16(20) + "\x10" + "\x01" + std::string(15, '\0') + '\0';
  file += "\xff\xda" + be16(8) + "\x01\x01" + '\0' + '\0' + last + '\0';
  return file + data + "\xff\xd9";
}

}  // namespace

// The difference 5 times the quantiser step 8 is a DC coefficient of 40. The inverse transform
// spreads it as 40 / 8 = 5 over each pixel, and the level shift of 128 makes that 133.
std::string jpeg_grey_133() {
  // One DC code ("0" for category 3). DC: "0" then the value 5 as "101"; AC: "0"; padded
  // with ones: 0101 0111.
  return grey_jpeg('\xc0', "\x01" + std::string(15, '\0') + "\x03", '\x3f', '\x57');
}

std::string jpeg_grey_two_dc_codes(bool progressive, uint8_t spare, bool use_spare) {
  // The counts say no code of one bit and two of two bits, which by the canonical order become 00
  // and 01. The explicit length 2 keeps the leading zero byte.
  const std::string dc_table =
      std::string("\x00\x02", 2) + std::string(14, '\0') + "\x03" + char(spare);
  // DC "01" for the spare value, padded with ones; or "00" and the value 5 as "101", then
  // (baseline) the AC code "0", padded with ones: 0010 1011 and 0010 1111.
  const char data = use_spare ? '\x7f' : progressive ? '\x2f' : '\x2b';
  // A progressive DC scan covers coefficient 0 alone, so its last coefficient is 0; a baseline
  // scan has to run to 63.
  return grey_jpeg(progressive ? '\xc2' : '\xc0', dc_table, progressive ? '\0' : '\x3f', data);
}

std::string jpeg_three_components(bool progressive, int scanned) {
  std::string file = "\xff\xd8";
  file += "\xff\xdb" + be16(67) + '\0' + std::string(64, '\x08');  // all steps 8
  file += "\xff" + std::string(1, progressive ? '\xc2' : '\xc0') + be16(17) + "\x08" + be16(8) +
          be16(8) + "\x03";
  for (char id : {'\x01', '\x02', '\x03'}) file += id + std::string("\x11\x00", 2);
  // One DC code, "0" for category 0, and one AC code, "0" for the end of the block.
  const std::string one_code = "\x01" + std::string(15, '\0') + '\0';
  file += "\xff\xc4" + be16(20) + '\0' + one_code;
  file += "\xff\xc4" + be16(20) + "\x10" + one_code;
  // Components from `scanned` on are declared in the frame but get no scan, so a value below 3
  // leaves the picture incomplete. Scans name components by id, which starts at 1.
  for (int c = 0; c < scanned; ++c) {
    file += "\xff\xda" + be16(8) + "\x01" + char(c + 1) + '\0' + '\0' +
            (progressive ? '\0' : '\x3f') + '\0';
    file += progressive ? '\x7f' : '\x3f';  // "0" (and "0"), padded with ones
  }
  return file + "\xff\xd9";
}

std::string jpeg_with_restarts(bool with_marker) {
  std::string file = "\xff\xd8";
  file += "\xff\xdb" + be16(67) + '\0' + std::string(64, '\x08');
  // The frame gives height before width: 8 by 16 pixels, which makes two blocks side by side.
  file += "\xff\xc0" + be16(11) + "\x08" + be16(8) + be16(16) + "\x01\x01\x11" + '\0';
  const std::string one_code = "\x01" + std::string(15, '\0') + '\0';
  file += "\xff\xc4" + be16(20) + '\0' + one_code;
  file += "\xff\xc4" + be16(20) + "\x10" + one_code;
  file += "\xff\xdd" + be16(4) + be16(1);  // a restart interval of one block
  file += "\xff\xda" + be16(8) + "\x01\x01" + '\0' + '\0' + "\x3f" + '\0';
  // Each block: DC "0", AC "0", padded with ones.
  return file + "\x3f" + (with_marker ? "\xff\xd0" : "") + "\x3f" + "\xff\xd9";
}

std::string bmp_file(const Rgba& image, bool top_down) {
  // Rows are padded to a multiple of four bytes: 3 pixels take 9 bytes and are stored in 12.
  int row_bytes = (image.width * 3 + 3) / 4 * 4;
  std::string pixels;
  for (int i = 0; i < image.height; ++i) {
    const int y = top_down ? i : image.height - 1 - i;
    std::string row;
    for (int x = 0; x < image.width; ++x) {
      uint32_t c = image.at(x, y);
      row += {char(channel(c, 2)), char(channel(c, 1)), char(channel(c, 0))};
    }
    row.resize(size_t(row_bytes), '\0');
    pixels += row;
  }
  // A negative height marks rows stored top down. The cast to unsigned keeps its two's complement
  // bits, so -2 is written as fe ff ff ff.
  const int32_t height = top_down ? -image.height : image.height;
  std::string info = le32(40) + le32(uint32_t(image.width)) + le32(uint32_t(height)) + le16(1) +
                     le16(24) + le32(0) + le32(uint32_t(pixels.size())) + le32(2835) + le32(2835) +
                     le32(0) + le32(0);
  // The file header is 14 bytes and the info header 40, so the pixels start at 54.
  return "BM" + le32(uint32_t(14 + info.size() + pixels.size())) + le32(0) +
         le32(uint32_t(14 + info.size())) + info + pixels;
}

std::string bmp_indexed_file(const Rgba& image) {
  std::vector<uint32_t> palette;
  std::string pixels;
  const int row_bytes = (image.width + 3) / 4 * 4;
  for (int y = image.height - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < image.width; ++x) {
      // Forcing the alpha to opaque lets pixels that differ only in alpha share one palette entry.
      const uint32_t c = image.at(x, y) | 0xff000000;
      auto at = std::find(palette.begin(), palette.end(), c);
      // The insertion may move the palette, so the iterator is taken anew from insert. Its
      // distance from the start is the index, one byte, hence the limit of 256 colours.
      if (at == palette.end()) at = palette.insert(palette.end(), c);
      row += char(at - palette.begin());
    }
    row.resize(size_t(row_bytes), '\0');
    pixels += row;
  }
  std::string table;
  for (uint32_t c : palette) {
    table += {char(channel(c, 2)), char(channel(c, 1)), char(channel(c, 0)), '\0'};
  }
  std::string info = le32(40) + le32(uint32_t(image.width)) + le32(uint32_t(image.height)) +
                     le16(1) + le16(8) + le32(0) + le32(uint32_t(pixels.size())) + le32(2835) +
                     le32(2835) + le32(uint32_t(palette.size())) + le32(0);
  // The pixels follow a table of four bytes per colour, so three colours put them at 14 + 40 + 12
  // = 66. The info header states the number of colours, since the table is not filled up to 256.
  const uint32_t offset = uint32_t(14 + info.size() + table.size());
  return "BM" + le32(offset + uint32_t(pixels.size())) + le32(0) + le32(offset) + info + table +
         pixels;
}

std::string tga_file(const Rgba& image) {
  // Type 2 (true colour), 32 bits, 8 alpha bits, rows stored top to bottom.
  std::string file = std::string("\0\0\x02", 3) + std::string(5, '\0') + le16(0) + le16(0) +
                     le16(image.width) + le16(image.height) + "\x20\x28";
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      uint32_t c = image.at(x, y);
      file += {char(channel(c, 2)), char(channel(c, 1)), char(channel(c, 0)), char(channel(c, 3))};
    }
  return file;
}

namespace {

std::string tga_pixel(uint32_t c) {
  return {char(channel(c, 2)), char(channel(c, 1)), char(channel(c, 0)), char(channel(c, 3))};
}

}  // namespace

std::string tga_rle_file(const Rgba& image) {
  // Type 10 (run-length true colour), 32 bits, 8 alpha bits, rows top to bottom.
  std::string file = std::string("\0\0\x0a", 3) + std::string(5, '\0') + le16(0) + le16(0) +
                     le16(image.width) + le16(image.height) + "\x20\x28";
  std::vector<uint32_t> all;
  // The rows are joined into one sequence, so a packet may run on from the end of one row into the
  // next.
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) all.push_back(image.at(x, y));
  std::string raw;
  int raw_count = 0;
  auto flush_raw = [&] {
    if (raw_count > 0) file += char(raw_count - 1) + raw;
    raw.clear();
    raw_count = 0;
  };
  for (size_t i = 0; i < all.size();) {
    // A packet stores its length less one in 7 bits, hence at most 128 pixels. The pixels A A B C
    // C C become 81 A, 00 B, 82 C. The raw pixels collected so far are flushed before a run is
    // written, or they would land after it.
    size_t run = 1;
    while (i + run < all.size() && run < 128 && all[i + run] == all[i]) ++run;
    if (run > 1) {
      flush_raw();
      file += char(0x80 | (run - 1)) + tga_pixel(all[i]);
    } else {
      if (raw_count == 128) flush_raw();
      raw += tga_pixel(all[i]);
      ++raw_count;
    }
    i += run;
  }
  // Raw pixels at the very end have no run after them to trigger the flush.
  flush_raw();
  return file;
}

std::string pnm_file(const Rgba& image, bool color, int max_value) {
  std::string file = std::string(color ? "P6" : "P5") + "\n# made by a test\n" +
                     std::to_string(image.width) + " " + std::to_string(image.height) + "\n" +
                     std::to_string(max_value) + "\n";
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      for (int i = 0; i < (color ? 3 : 1); ++i) {
        uint8_t v = channel(image.at(x, y), i);
        // Multiplying by 257 repeats the byte, so 255 becomes 65535 and 0x80 becomes 0x8080. In
        // the one-byte form the value is written unscaled.
        file += max_value > 255 ? be16(v * 257) : std::string(1, char(v));
      }
  return file;
}

std::string psd_file(const Rgba& image) {
  std::string file = "8BPS" + be16(1) + std::string(6, '\0') + be16(4) +
                     be32(uint32_t(image.height)) + be32(uint32_t(image.width)) + be16(8) + be16(3);
  file += be32(0) + be32(0) + be32(0) + be16(0);  // no colour data, resources, layers; raw
  // Pixels are stored as planes: all of red, then green, blue and alpha.
  for (int c = 0; c < 4; ++c)
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) file += char(channel(image.at(x, y), c));
  return file;
}

std::string psd_rle_file(const Rgba& image) {
  std::string file = "8BPS" + be16(1) + std::string(6, '\0') + be16(4) +
                     be32(uint32_t(image.height)) + be32(uint32_t(image.width)) + be16(8) + be16(3);
  file += be32(0) + be32(0) + be32(0) + be16(1);  // no colour data, resources, layers; PackBits
  std::string counts, rows;
  for (int c = 0; c < 4; ++c)
    for (int y = 0; y < image.height; ++y) {
      // A run of equal bytes as a repeat (257 - length), any other byte as a 1-byte literal.
      std::string row;
      for (int x = 0; x < image.width;) {
        const char value = char(channel(image.at(x, y), c));
        int run = 1;
        while (x + run < image.width && run < 128 &&
               char(channel(image.at(x + run, y), c)) == value)
          ++run;
        // The row A A A B becomes fe A 00 B: 257 - 3 = 254 is the repeat of three, and 0 announces
        // one literal byte.
        row += (run > 1 ? char(257 - run) : '\0') + std::string(1, value);
        x += run;
      }
      // The lengths of all rows of all channels come before any row data, so the two are collected
      // apart. A length has 16 bits and a pixel can take two bytes, which limits the width to
      // 32767.
      counts += be16(int(row.size()));
      rows += row;
    }
  return file + counts + rows;
}

std::string pic_file(const Rgba& image) {
  std::string file = "\x53\x80\xf6\x34" + std::string(84, '\0') + "PICT" + be16(image.width) +
                     be16(image.height) + be32(0) + be16(0) + be16(0);
  file += std::string("\x01\x08\x00\xe0", 4);  // chained: RGB, uncompressed
  file += std::string("\x00\x08\x00\x10", 4);  // last: alpha, uncompressed
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x)
      for (int i = 0; i < 3; ++i) file += char(channel(image.at(x, y), i));
    // The two packets alternate by row: a row's colours first, then its alpha values.
    for (int x = 0; x < image.width; ++x) file += char(channel(image.at(x, y), 3));
  }
  return file;
}

std::string pic_rle_file(const Rgba& image) {
  std::string file = "\x53\x80\xf6\x34" + std::string(84, '\0') + "PICT" + be16(image.width) +
                     be16(image.height) + be32(0) + be16(0) + be16(0);
  file += std::string("\x01\x08\x02\xe0", 4);  // chained: RGB, mixed runs
  file += std::string("\x00\x08\x01\x10", 4);  // last: alpha, pure runs
  for (int y = 0; y < image.height; ++y) {
    auto rgb = [&](int x) {
      std::string bytes;
      for (int i = 0; i < 3; ++i) bytes += char(channel(image.at(x, y), i));
      return bytes;
    };
    file += "\x80" + be16(1) + rgb(0);  // a repeat with a 16-bit count
    // Raw counts are stored less one, so width - 1 pixels are written as width - 2. Values from
    // 128 up mean a repeat, so the width must stay within 2 to 129.
    file += char(image.width - 2);      // then width - 1 raw pixels
    for (int x = 1; x < image.width; ++x) file += rgb(x);
    for (int x = 0; x < image.width;) {
      int run = 1;
      while (x + run < image.width &&
             channel(image.at(x + run, y), 3) == channel(image.at(x, y), 3))
        ++run;
      // A pure run is a plain count and the value: alphas 9 9 7 give 02 09 01 07. Runs stop at the
      // row's end.
      file += char(run) + std::string(1, char(channel(image.at(x, y), 3)));
      x += run;
    }
  }
  return file;
}

std::string hdr_file() {
  // A mantissa of 128 with exponent byte 129 stands for 128 * 2^(129 - 136) = 1.0 in each colour.
  return "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n" + std::string("\x80\x80\x80\x81", 4);
}
