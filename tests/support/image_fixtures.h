// Small image files of every format the loader reads, built byte by byte so that each test
// knows exactly what the decoder must return.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/png_support.h"

/// One frame of a GIF: its rectangle on the canvas, its colour indexes (w * h), its disposal
/// method (0..3, applied after it is shown), its transparent index (-1 for none) and its delay
/// in hundredths of a second (-1 for no graphic control extension, which also drops the
/// disposal and the transparent index).
struct GifFrame {
  int x = 0, y = 0, w = 0, h = 0;
  std::vector<uint8_t> indexes;
  int disposal = 0;
  int transparent = -1;
  int delay = 10;
};

/// A GIF89a of a w x h canvas with a 256-entry global colour table (`colors` packed RGB,
/// the rest black) and the frames in order.
std::string gif_file(int w, int h, const std::vector<uint32_t>& colors,
                     const std::vector<GifFrame>& frames);

/// A GIF87a without a global colour table whose one frame brings a local table.
std::string gif_file_local_table(int w, int h, const std::vector<uint32_t>& colors,
                                 const std::vector<uint8_t>& indexes);

/// A baseline greyscale JPEG of 8 x 8 pixels, all of the value 128 + 5 = 133.
std::string jpeg_grey_133();

/// An 8 x 8 greyscale JPEG, baseline or progressive (one DC scan), whose DC table has two
/// 2-bit codes: "00" for category 3 and "01" for `spare`. Its one block's DC code is "01" when
/// `use_spare`, else "00" with the difference 5, for pixels of 128 + 5 = 133.
std::string jpeg_grey_two_dc_codes(bool progressive, uint8_t spare, bool use_spare);

/// An 8 x 8 three-component JPEG, baseline or progressive, all of whose coefficients are 0
/// (every pixel 128, 128, 128), with one scan of its own for each of the first `scanned`
/// components (a DC scan when progressive), in order.
std::string jpeg_three_components(bool progressive, int scanned);

/// A 16 x 8 greyscale JPEG of two blocks, all of whose coefficients are 0 (every pixel 128),
/// with a restart interval of one block: a restart marker between the blocks when
/// `with_marker`, else none.
std::string jpeg_with_restarts(bool with_marker);

/// An uncompressed 24-bit BMP of `image` (alpha dropped), its rows bottom up, or top down
/// with a negative height in the header as several editors write it.
std::string bmp_file(const Rgba& image, bool top_down = false);

/// An 8-bit BMP of `image` (alpha dropped) through a palette of its colours, which must be at
/// most 256, its rows bottom up.
std::string bmp_indexed_file(const Rgba& image);

/// An uncompressed 32-bit true-colour TGA of `image`.
std::string tga_file(const Rgba& image);

/// A run-length encoded 32-bit true-colour TGA of `image`: a run packet for each run of equal
/// pixels, a raw packet for the pixels between runs.
std::string tga_rle_file(const Rgba& image);

/// A binary PNM: P6 (RGB) when `color`, else P5 (grey from the red channel), with the given
/// sample maximum; samples above 255 are written as 16-bit values (value * 257).
std::string pnm_file(const Rgba& image, bool color, int max_value = 255);

/// An uncompressed 8-bit RGBA PSD of `image`.
std::string psd_file(const Rgba& image);

/// An 8-bit RGBA PSD of `image` compressed with PackBits: in each row of each channel, a run
/// of equal bytes as a repeat and any other byte as a literal.
std::string psd_rle_file(const Rgba& image);

/// An uncompressed Softimage PIC of `image` (RGB and alpha).
std::string pic_file(const Rgba& image);

/// A Softimage PIC of `image` (at least 2 pixels wide): RGB in mixed runs (each row's first
/// pixel a repeat of one with a 16-bit count, the rest raw), alpha in pure runs.
std::string pic_rle_file(const Rgba& image);

/// A Radiance HDR file of one pixel, which the loader must refuse.
std::string hdr_file();
