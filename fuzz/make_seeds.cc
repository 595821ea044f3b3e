// Writes the fuzz targets' seed corpora (committed under fuzz/corpus/), made from the same
// byte-level fixtures the tests use: make_fuzz_seeds <fuzz/corpus folder>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/image_fixtures.h"
#include "support/png_support.h"

namespace fs = std::filesystem;

namespace {

// Set by main before the first seed is written, since seed() builds every path from it.
std::string corpus;

// Writing a name again replaces its file, but a seed dropped from this program stays on disk until
// deleted by hand. Binary mode keeps the CR LF and zero bytes as given.
void seed(const std::string& target, const std::string& name, const std::string& bytes) {
  fs::create_directories(corpus + "/" + target);
  std::ofstream(corpus + "/" + target + "/" + name, std::ios::binary) << bytes;
}

// Lowest byte first, so le(0x0102, 2) gives 02 01. Bits above `bytes` are dropped, and `bytes` may
// be at most 4, since a shift by 32 is undefined.
std::string le(uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += char(v >> (8 * i));
  return s;
}

std::string be16(uint32_t v) {
  return {char(v >> 8), char(v)};
}

// With `alpha`, opacity wraps through its range: the top row runs 0, 90, 180, then 270 & 255 = 14,
// so one small picture has clear, partial and nearly opaque pixels.
Rgba gradient(int w, int h, bool alpha) {
  Rgba image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.set(x, y,
                pack(uint32_t(x * 37), uint32_t(y * 53), uint32_t((x + y) * 11),
                     alpha ? uint32_t((x * 90 + y * 30) & 255) : 255));
  return image;
}

// The GIF frames of the seeds: every disposal method once, frames moving over the canvas.
std::vector<GifFrame> gif_frames() {
  std::vector<GifFrame> frames;
  for (int d = 0; d < 4; ++d) {
    // Frame d fills a 4 x 4 square at (d, d) with colour index d + 1. The last one therefore ends
    // at 7 on the 8 x 8 canvas and uses index 4, the last of the five colours image_seeds passes.
    GifFrame f{d, d, 4, 4, std::vector<uint8_t>(16, uint8_t(d + 1)), d, d == 2 ? 0 : -1};
    frames.push_back(f);
  }
  return frames;
}

std::string png16() {
  std::string rows;
  // Eight bytes a pixel, each channel's high byte first: pixel 1 is 10 01, fe 40, 12 34, ff ff.
  // The low bytes differ from the high ones, so the samples are true 16-bit values.
  for (int i = 0; i < 4 * 4; ++i)
    rows += {char(i * 16), char(i), char(255 - i), '\x40', '\x12', '\x34', '\xff', '\xff'};
  return png_file(4, 4, 16, 6, rows);
}

std::string palette_png() {
  std::string plte;
  for (int i = 0; i < 4; ++i) plte += {char(i * 60), char(255 - i * 60), char(i * 20)};
  std::string rows = {0, 1, 2, 3, 3, 2, 1, 0};
  // tRNS covers three of the four palette entries, and PNG treats the missing one as opaque. The
  // explicit length is needed because the first alpha is a zero byte, where a bare literal would
  // end.
  return png_file(4, 2, 8, 3, rows, {{"tRNS", std::string("\x00\x80\xff", 3)}}, plte);
}

// These are whole files with nothing in front, because the target hands its input straight to the
// decoder.
void image_seeds() {
  Rgba small = gradient(6, 5, true), opaque = gradient(6, 5, false);
  seed("image_loader", "rgba.png", png_file(small));
  seed("image_loader", "comment.png", png_file(small, {ztxt_chunk("Comment", "seed")}));
  seed("image_loader", "grey.png", png_file(3, 2, 8, 0, "\x01\x40\x80\xc0\xe0\xff"));
  seed("image_loader", "grey-alpha.png", png_file(2, 1, 8, 4, "\x10\x20\x30\x40"));
  seed("image_loader", "rgba16.png", png16());
  seed("image_loader", "palette-trns.png", palette_png());
  seed("image_loader", "grey.jpg", jpeg_grey_133());
  seed("image_loader", "image.bmp", bmp_file(opaque));
  seed("image_loader", "image.tga", tga_file(small));
  seed("image_loader", "image.ppm", pnm_file(opaque, true));
  seed("image_loader", "image.pgm", pnm_file(opaque, false));
  seed("image_loader", "image16.pgm", pnm_file(opaque, false, 65535));
  seed("image_loader", "image.psd", psd_file(small));
  seed("image_loader", "image.pic", pic_file(small));
  seed("image_loader", "image.hdr", hdr_file());
  std::vector<uint32_t> colors = {pack(255, 0, 0, 0), pack(0, 255, 0, 0), pack(0, 0, 255, 0),
                                  pack(255, 255, 0, 0), pack(9, 9, 9, 0)};
  seed("image_loader", "disposals.gif", gif_file(8, 8, colors, gif_frames()));
  seed("image_loader", "local-table.gif", gif_file_local_table(2, 2, colors, {0, 1, 2, 3}));
}

// Counts and lengths in the binary palettes are written by hand, so a colour added needs them
// changed too: the 3 in aco1's header stands for its three entries of five 16-bit words.
void palette_seeds() {
  // The first byte chooses the name: odd for swatches.aco.
  std::string aco1 = std::string("\0\1\0\3", 4) + be16(0) + be16(0xff00) + be16(0) + be16(0) +
                     be16(0) + be16(1) + be16(0x1400) + be16(0x8000) + be16(0xc800) + be16(0) +
                     be16(9) + be16(1000) + be16(2000) + be16(3000) + be16(4000);
  // In version 2 a name follows each entry's five words: a 4-byte length that counts the closing
  // zero, so "a" gives 2, then 16-bit characters. The second entry has length 0 and no characters.
  std::string aco2 = std::string("\0\2\0\2", 4) + be16(2) + be16(65535) + be16(0) + be16(65535) +
                     be16(65535) + std::string("\0\0\0\2\0a\0\0", 8) + be16(8) + be16(5000) +
                     be16(0) + be16(0) + be16(0) + std::string("\0\0\0\0", 4);
  seed("palette_file", "v1.aco", "\1" + aco1);
  seed("palette_file", "v2.aco", "\1" + aco2);
  std::string ase = "ASEF" + std::string("\0\1\0\0\0\0\0\3", 8);
  ase += std::string("\xc0\x01\0\0\0\x06\0\x02\0g\0\0", 12);
  // The block length 0x16 is 22, counted after the length itself: 4 bytes of name, 4 of "RGB " and
  // the 14 that follow. The grey block's 0x0e is 4 + 4 + 6 in the same way.
  ase += std::string("\0\x01\0\0\0\x16\0\x01\0\0", 10) + "RGB " +
         std::string("\x3f\x80\0\0\0\0\0\0\x3f\0\0\0\0\x02", 14);
  ase +=
      std::string("\0\x01\0\0\0\x0e\0\x01\0\0", 10) + "Gray" + std::string("\x3f\0\0\0\0\x02", 6);
  seed("palette_file", "swatches.ase", "\0" + ase);
  seed("palette_file", "jasc.pal", "\0JASC-PAL\r\n0100\r\n2\r\n255 0 0\r\n0 255 0\r\n");
  seed("palette_file", "gimp.gpl",
       "\0GIMP Palette\nName: seed\n#\n255 128 0 orange\n  0   0 255 blue\n");
  seed("palette_file", "hex.hex", "\0; seed\nFF0000\n80ff00ff\nF00\n");
  // The forms that only the exact reader takes: a byte-order mark, tabs, "#" and RRGGBBAA.
  seed("palette_file", "exact.gpl",
       "\0\xef\xbb\xbfGIMP Palette\r\nColumns: 2\r\n0\t0\t255\tblue\r\n0 0 255\r\n");
  seed("palette_file", "exact.hex", "\0#FF000080\r\n\t#00ff00\n0000FF ; blue\n");
  seed("palette_file", "table.gif",
       "\0" + gif_file(1, 1, {pack(1, 2, 3, 0), pack(4, 5, 6, 0)}, {}));
  seed("palette_file", "image.png", "\0" + png_file(gradient(4, 4, true)));
}

// The seeds start at IHDR because the target adds the signature itself, and they carry no IDAT
// because it asks for the comment alone.
void comment_seeds() {
  std::string ihdr = png_chunk("IHDR", std::string("\0\0\0\1\0\0\0\1\x08\x06\0\0\0", 13));
  std::string iend = png_chunk("IEND", "");
  std::string comment =
      png_chunk("zTXt", std::string("Comment\0\0", 9) + zlib_compress("a comment"));
  seed("comment", "one.bin", ihdr + comment + iend);
  seed(
      "comment", "two.bin",
      ihdr + comment + png_chunk("zTXt", std::string("Comment\0\0", 9) + zlib_compress("")) + iend);
  // The same keyword in the chunk types other than zTXt. In iTXt the five zeros are the keyword's
  // end, the compression flag and method, and an empty language and translated keyword.
  seed("comment", "other-chunks.bin",
       ihdr + png_chunk("tEXt", std::string("Comment\0x", 9)) +
           png_chunk("iTXt", std::string("Comment\0\0\0\0\0x", 13)) + iend);
  std::string stream = zlib_compress("no trailer");
  // Cuts off the 4-byte checksum that ends a zlib stream, leaving the compressed data itself
  // complete.
  seed("comment", "no-trailer.bin",
       ihdr +
           png_chunk("zTXt", std::string("Comment\0\0", 9) + stream.substr(0, stream.size() - 4)) +
           iend);
}

void text_seeds() {
  seed("area_list", "rows.csv", "\1\1# comment\n32,32,0,0,0,0\n16,16,0,0,40,8,1,rh,walk\n");
  // The first two bytes are minimum frame sizes, taken as 1 + byte % 64, so these give 16 x 8. The
  // literal is split after them because a hex escape would swallow the digit 5.
  seed("area_list", "rounding.csv",
       "\x0f\x07"
       "5,5\r\n8,8,1,1,9,9,0,gcv,a b\r\n8,8,0,0,0,0,0,,\r\n");
  seed("area_list", "bad-operator.csv",
       "\1\1"
       "8,8,0,0,0,0,0,r x\n");
  seed("layout", "example.layout",
       "Kesmirth Layout\r\n32 48 4 8 2 1\r\nwa l walk (0,0,3,0) (0,1,3,1)\r\n"
       "id l - (0,0,1,0) (3,2,1,0) (0,1,0,2)\r\n");
  // Shared by own.csv and odd-rows.csv. The other two seeds spell out their own: one with CR LF
  // line ends, one with a different max-size and padding.
  const std::string pack_header =
      "# tavrolin-pack 1.0\n# packing: max-size 2048x2048, padding 0, border 0, extrude 0\n";
  seed("pack_list", "own.csv",
       pack_header +
           "# tavrolin -e s.csv s.png\n# input 0: art/a.png\n8,6,0,0,1,1,0,,,a\n"
           "8,1,0,0,1,0,0,,\n5,3,18,4,3,2,0,r,1,b c_1\n1,1,0,0,31,15,0,e,1\n");
  seed("pack_list", "crlf.csv",
       "# tavrolin-pack 1.0\r\n# packing: max-size 2048x2048, padding 0, border 0, extrude 0\r\n"
       "8,8,0,0,0,0,0,,,a\r\n4,4,0,0,8,0,0,r,2,b\r\n");
  seed("pack_list", "other-options.csv",
       "# tavrolin-pack 1.0\n# packing: max-size 64x64, padding 2, border 0, extrude 0\n"
       "8,8,0,0,0,0,0,,,a\n");
  // Each row bends one thing: a space after a number, a doubled operator with a zero-led suffix, a
  // name used twice, a name holding a space and a comma, and a position too large for 32 bits.
  seed("pack_list", "odd-rows.csv",
       pack_header +
           "8,8,0,0,4 ,4,0,,,a\n8,8,0,0,0,0,0,rr,01,b\n8,8,0,0,9,9,0,,,a\n8,8,0,0,0,0,"
           "0,,, x,y\n8,8,0,0,99999999999,0,0,,,c\n");
  seed("layout", "odd.layout", "Kesmirth Layout\n-5 2000 1.5\n1a b c (0,0\n");
}

void whole_run_seeds() {
  // The header is flags, minimum, list length (2 bytes) and first image length (4 bytes).
  auto input = [](uint8_t flags, uint8_t minimum, const std::string& list, const std::string& a,
                  const std::string& b) {
    // No length is written for `b`, which runs to the end. The list must stay below 65536 bytes to
    // fit its two; the first seed's 34 bytes are stored as 22 00.
    return std::string{char(flags), char(minimum)} + le(uint32_t(list.size()), 2) +
           le(uint32_t(a.size()), 4) + list + a + b;
  };
  std::string a = png_file(gradient(8, 8, true), {ztxt_chunk("Comment", "run")});
  std::string b = png_file(gradient(8, 16, false));
  seed("whole_run", "indexed.bin", input(0, 0, "8,8,0,0,0,0\n8,8,0,0,8,0,1,ra,walk\n", a, b));
  seed("whole_run", "truecolor.bin", input(0x03, 7, "8,8,0,0,0,0,0,gv\n4,4,2,2,0,0,1,e\n", a, b));
  seed("whole_run", "colour-options.bin",
       input(0x1c, 3, "8,16,0,0,0,0,1\n8,8,0,0,8,8,0,h\n", b, a));
  // With an empty list the first image follows the 8-byte header directly.
  seed("whole_run", "copy-all.bin", input(0xe0, 9, "", a, b));
}

}  // namespace

int main(int argc, char** argv) {
  // The default is relative to the working directory.
  corpus = argc > 1 ? argv[1] : "fuzz/corpus";
  image_seeds();
  palette_seeds();
  comment_seeds();
  text_seeds();
  whole_run_seeds();
  return 0;
}
