// The floor of a tavrolin-pack run: the library work that its outputs cannot be made without,
// and nothing else. It decodes every input once with stb_image, as tavrolin-pack must, and
// writes every sheet from the palette and indexes of the sheet tavrolin-pack wrote, saved
// beforehand: so the compressor takes the very bytes tavrolin-pack gives it, and the
// difference between the two runs is tavrolin-pack's own work (trimming, finding repeats,
// packing, drawing, the palette, the area list and the data files).
//
//   pack_floor --dump <dumps> <list> <sheet>...   saves the inputs that the area list names,
//                                                 which of them each sheet draws, and the
//                                                 palette and indexes of each sheet
//   pack_floor [--threads N] [--pieces | --best] [--sheet NAME]... <dumps> <folder>
//                                                 the floor: decodes the inputs, writes the
//                                                 sheets into the folder under their names
//   pack_floor --stat <dumps> <folder>            the floor of a rerun where nothing changed:
//                                                 the status of every input and every sheet
//   pack_floor --same-idat <png> <png>            whether the two files' IDAT bytes are equal
//   pack_floor --same-pixels <png> <png>          whether the two files' RGBA pixels are equal
//
// The sheets are compressed as tavrolin-pack compresses them: by default with libpng at level 9
// and no filter, one zlib stream a sheet; --pieces in the fixed pieces of `--compress fast`
// (img_png_deflate's kPieces, each sheet on every thread in turn); --best by libdeflate at its
// highest level (kBest). --threads N decodes the inputs on N threads and, but for --pieces,
// compresses up to N sheets at once, one a thread; without it everything runs on one thread.
// --sheet keeps to the sheets named (a rerun where one sprite changed: those sheets, and the
// inputs they draw, are what it must make again).
//
// Run it from the folder that tavrolin-pack ran in: the list names the inputs as it opened
// them. The dumps are pack_floor_dump.h's.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "color/exact_entries.h"
#include "image/indexed_png.h"
#include "image/png_deflate.h"
#include "image/png_encoder.h"
#include "pack_floor_dump.h"

namespace fs = std::filesystem;

namespace {

// Runs work(0) .. work(count - 1) on up to `threads` threads, each index once, the calling
// thread one of them. Returns the least index whose work failed, or -1.
long for_each_index(size_t count, int threads, const std::function<bool(size_t)>& work) {
  std::atomic<size_t> next{0};
  std::atomic<long> failed{-1};
  auto worker = [&] {
    for (size_t i; (i = next++) < count;) {
      if (work(i)) continue;
      long seen = failed.load();
      while ((seen < 0 || long(i) < seen) && !failed.compare_exchange_weak(seen, long(i))) {
      }
    }
  };
  const size_t helpers = std::min(count, size_t(std::max(threads, 1))) - (count > 0 ? 1 : 0);
  std::vector<std::thread> pool;
  for (size_t t = 0; t < helpers; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& t : pool) t.join();
  return failed;
}

// Writes the sheet as tavrolin-pack's PNG writer does: 8-bit palette, every palette entry's
// alpha in tRNS, no filter, zlib level 9 with the default strategy.
bool write_png(const fs::path& path, const IndexedSheet& sheet) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::exit(2);
  png_init_io(png, file);
  png_set_compression_level(png, 9);
  png_set_compression_strategy(png, 0);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_color plte[256];
  png_byte trns[256];
  for (size_t i = 0; i < sheet.palette.size(); ++i) {
    const uint32_t c = sheet.palette[i];
    plte[i] = {png_byte(c), png_byte(c >> 8), png_byte(c >> 16)};
    trns[i] = png_byte(c >> 24);
  }
  png_set_PLTE(png, info, plte, int(sheet.palette.size()));
  png_set_tRNS(png, info, trns, int(sheet.palette.size()), nullptr);
  png_set_IHDR(png, info, sheet.width, sheet.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_bytep> rows(sheet.height);
  for (uint32_t y = 0; y < sheet.height; ++y) {
    rows[y] = const_cast<png_bytep>(&sheet.indexes[size_t(y) * sheet.width]);
  }
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// Writes the sheet as the project's own encoder writes it (kPieces on `threads` threads, or
// kBest): PLTE of every entry, tRNS, the rows unfiltered, so that only IDAT differs from
// write_png's file.
bool write_encoded(const fs::path& path, const IndexedSheet& sheet, PngCompression how,
                   int threads) {
  ExactPalette palette{};
  palette.count = int32_t(sheet.palette.size());
  std::copy(sheet.palette.begin(), sheet.palette.end(), palette.entries);
  const IndexedImage image{sheet.indexes.data(), int32_t(sheet.width), int32_t(sheet.height),
                           &palette};
  const PngEncodeOptions options{how, threads, nullptr};
  ByteBuffer bytes;
  bool ok = img_encode_indexed_png(&image, 8, &options, &bytes).ok();
  FILE* file = ok ? std::fopen(path.c_str(), "wb") : nullptr;
  ok = file && std::fwrite(bytes.data, 1, bytes.size, file) == bytes.size;
  if (file) ok = std::fclose(file) == 0 && ok;
  buffer_free(&bytes);
  return ok;
}

// How the floor runs: its threads, its compression, and the sheets it keeps to (all if none).
struct FloorOptions {
  int threads = 1;
  PngCompression compression = PngCompression::kZlib9;
  std::vector<std::string> sheets;
};

// Decodes the inputs, `threads` at a time, each read whole and decoded from memory. Returns
// false, saying which, when one cannot be.
bool decode_inputs(const std::vector<std::string>& inputs, int threads) {
  const long failed = for_each_index(inputs.size(), threads, [&](size_t i) {
    std::vector<uint8_t> bytes;
    int w = 0, h = 0, channels = 0;
    uint8_t* pixels =
        read_file(inputs[i], &bytes)
            ? stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4)
            : nullptr;
    stbi_image_free(pixels);
    return pixels != nullptr;
  });
  if (failed < 0) return true;
  std::fprintf(stderr, "pack_floor: %s: cannot be decoded\n", inputs[size_t(failed)].c_str());
  return false;
}

// The inputs the sheets draw, each once, in the order of the sheets.
std::vector<std::string> inputs_of(const fs::path& dumps, const std::vector<std::string>& sheets) {
  std::vector<std::string> inputs;
  std::set<std::string> seen;
  for (const std::string& name : sheets) {
    for (const std::string& input : read_lines(dumps / (name + ".inputs"))) {
      if (seen.insert(input).second) inputs.push_back(input);
    }
  }
  return inputs;
}

// Writes the sheets: with kPieces one after another, each on every thread; otherwise up to
// `threads` at once, one a thread. Returns false, saying which, when one cannot be written.
bool write_sheets(const fs::path& dumps, const fs::path& folder,
                  const std::vector<std::string>& names, const FloorOptions& o) {
  const bool pieces = o.compression == PngCompression::kPieces;
  const long failed = for_each_index(names.size(), pieces ? 1 : o.threads, [&](size_t i) {
    IndexedSheet sheet;
    const fs::path path = folder / names[i];
    if (!read_dump(dumps / (names[i] + ".idx"), &sheet)) return false;
    if (o.compression == PngCompression::kZlib9) return write_png(path, sheet);
    return write_encoded(path, sheet, o.compression, pieces ? o.threads : 1);
  });
  if (failed < 0) return true;
  std::fprintf(stderr, "pack_floor: %s: cannot be written\n", names[size_t(failed)].c_str());
  return false;
}

int run_floor(const fs::path& dumps, const fs::path& folder, const FloorOptions& o) {
  const std::vector<std::string> names = o.sheets.empty() ? read_lines(dumps / "sheets") : o.sheets;
  const std::vector<std::string> inputs =
      o.sheets.empty() ? read_lines(dumps / "inputs") : inputs_of(dumps, names);
  if (!decode_inputs(inputs, o.threads)) return 2;
  fs::create_directories(folder);
  return write_sheets(dumps, folder, names, o) ? 0 : 2;
}

// The status of every input and of every sheet in `folder`, as a rerun that finds nothing
// changed must at least take. Returns 2 when one is missing.
int stat_all(const fs::path& dumps, const fs::path& folder) {
  std::vector<std::string> paths = read_lines(dumps / "inputs");
  for (const std::string& name : read_lines(dumps / "sheets")) paths.push_back(folder / name);
  for (const std::string& path : paths) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
      std::fprintf(stderr, "pack_floor: %s: missing\n", path.c_str());
      return 2;
    }
  }
  return 0;
}

// The data of a PNG file's IDAT chunks, one after the other; empty when it is no PNG.
std::vector<uint8_t> idat_bytes(const std::string& path) {
  std::vector<uint8_t> file, idat;
  if (!read_file(path, &file) || file.size() < 8) return idat;
  for (size_t at = 8; at + 12 <= file.size();) {
    const size_t length = size_t(file[at]) << 24 | size_t(file[at + 1]) << 16 |
                          size_t(file[at + 2]) << 8 | file[at + 3];
    if (length > file.size() - at - 12) break;
    if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) {
      idat.insert(idat.end(), file.begin() + long(at + 8), file.begin() + long(at + 8 + length));
    }
    at += length + 12;
  }
  return idat;
}

int same_idat(const std::string& a, const std::string& b) {
  const std::vector<uint8_t> first = idat_bytes(a), second = idat_bytes(b);
  if (first.empty() || first != second) {
    std::printf("%s and %s: the IDAT bytes differ (%zu and %zu bytes)\n", a.c_str(), b.c_str(),
                first.size(), second.size());
    return 1;
  }
  std::printf("%s and %s: the same IDAT bytes (%zu)\n", a.c_str(), b.c_str(), first.size());
  return 0;
}

// The RGBA pixels of a PNG file (stb_image), and its size; empty when it cannot be decoded.
std::vector<uint8_t> rgba_pixels(const std::string& path, int* w, int* h) {
  std::vector<uint8_t> file, pixels;
  int channels = 0;
  uint8_t* decoded = read_file(path, &file)
                         ? stbi_load_from_memory(file.data(), int(file.size()), w, h, &channels, 4)
                         : nullptr;
  if (decoded) pixels.assign(decoded, decoded + size_t(*w) * size_t(*h) * 4);
  stbi_image_free(decoded);
  return pixels;
}

int same_pixels(const std::string& a, const std::string& b) {
  int wa = 0, ha = 0, wb = 0, hb = 0;
  const std::vector<uint8_t> first = rgba_pixels(a, &wa, &ha), second = rgba_pixels(b, &wb, &hb);
  if (first.empty() || wa != wb || ha != hb || first != second) {
    std::printf("%s and %s: the pixels differ (%d x %d and %d x %d)\n", a.c_str(), b.c_str(), wa,
                ha, wb, hb);
    return 1;
  }
  std::printf("%s and %s: the same pixels (%d x %d)\n", a.c_str(), b.c_str(), wa, ha);
  return 0;
}

// Reads the floor's options before its two folders; false at one it does not know.
bool parse_floor(int argc, char** argv, FloorOptions* o, std::vector<std::string>* folders) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--threads" && i + 1 < argc) {
      o->threads = std::atoi(argv[++i]);
      if (o->threads < 1) return false;
    } else if (arg == "--sheet" && i + 1 < argc) {
      o->sheets.push_back(argv[++i]);
    } else if (arg == "--pieces") {
      o->compression = PngCompression::kPieces;
    } else if (arg == "--best") {
      o->compression = PngCompression::kBest;
    } else if (arg.starts_with("--")) {
      return false;
    } else {
      folders->push_back(arg);
    }
  }
  return folders->size() == 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--dump" && argc >= 5) return floor_dump(argv[2], argv[3], argv + 4, argc - 4);
  if (mode == "--stat" && argc == 4) return stat_all(argv[2], argv[3]);
  if (mode == "--same-idat" && argc == 4) return same_idat(argv[2], argv[3]);
  if (mode == "--same-pixels" && argc == 4) return same_pixels(argv[2], argv[3]);
  FloorOptions options;
  std::vector<std::string> folders;
  if (parse_floor(argc, argv, &options, &folders))
    return run_floor(folders[0], folders[1], options);
  std::fprintf(stderr,
               "usage: pack_floor --dump <dumps> <list> <sheet>...\n"
               "       pack_floor [--threads N] [--pieces | --best] [--sheet NAME]... <dumps> "
               "<folder>\n"
               "       pack_floor --stat <dumps> <folder>\n"
               "       pack_floor --same-idat <png> <png>\n"
               "       pack_floor --same-pixels <png> <png>\n");
  return 2;
}
