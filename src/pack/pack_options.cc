/*
 * Turns the command line into a PackCommand and refuses values or combinations of options that a
 * run could not honour. pack_parse_command lets getopt_long walk the arguments and passes the
 * options that carry a value to the apply functions, which store the value or word a refusal.
 * JsonForms travels beside the command during the scan, because the form of a .json data file
 * depends on where --format stands. Rules that span several options wait until the scan has ended,
 * since options may come in any order. The first refusal ends the parse, and --help and --version
 * end it too, before those rules are checked.
 */
#include "pack/pack_options.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/number_scan.h"

const char kPackVersion[] = "1.0";

// The names, defaults and limits here are plain text, not built from kOptions or the constants
// further down, so a change to one of those needs the same change here.
const char kPackHelp[] =
    "Usage: tavrolin-pack [OPTION]... --sheet SHEET.png FILE|FOLDER...\n"
    "Packs sprite files (and every image in the folders given) into sheets, with an area list\n"
    "that tavrolin rebuilds them from and a data file that game engines read.\n"
    "\n"
    "  --sheet FILE         the first sheet (more are FILE-1, FILE-2, ... before its extension)\n"
    "  --data FILE          a data file, in the format its extension names: .tres Godot,\n"
    "                       .atlas libGDX and Spine, .plist cocos2d, .css CSS, any other JSON;\n"
    "                       may be given more than once; more sheets number it (FILE-1, ...)\n"
    "  --format hash|array|pixi|aseprite\n"
    "                       the form of the .json data files after it: frames as an object by\n"
    "                       name (hash, the default), an array, by name with animations and\n"
    "                       anchors for PixiJS (pixi), or Aseprite's, with durations and the\n"
    "                       animations as tags (aseprite)\n"
    "  --pivot X,Y          every frame's pivot, each 0 to 1 of the untrimmed frame (default "
    "none;\n"
    "                       a .tres has no pivot and writes none)\n"
    "  --no-animations      leave the frames' animations out of the data files\n"
    "  --fps N              the speed of frames with no delay of their own (default 10)\n"
    "  --godot 3|4          the Godot whose text the .tres files are in (default 4); Godot 3\n"
    "                       plays an animation at one speed, its frames' own delays averaged\n"
    "  --multi-atlas        one JSON hash or array data file that lists every sheet\n"
    "  --css-prefix TEXT    put TEXT before every class name of the .css data files (default "
    "none)\n"
    "  --list FILE          the area list: read first when it exists, so that frames keep their "
    "places\n"
    "  --repack             pack anew, ignoring the places in the area list\n"
    "  --depfile FILE       a make dependency file: the first sheet on every file and folder read\n"
    "  --grid WxH[:PATH]    cut every input (or the one file or folder PATH) into frames of W x H\n"
    "  --keep-empty         keep frames in which nothing is visible at full size, not as one\n"
    "                       transparent pixel (with --trim, the same as the default)\n"
    "  --skip-empty         leave out frames in which nothing is visible, names and all\n"
    "  --trim               cut every frame to the box of its visible pixels\n"
    "  --rotate             turn a frame a quarter turn clockwise where that packs better\n"
    "  --max-size N|WxH     the largest sheet (default 2048, at most 16384)\n"
    "  --pot                sheet sizes that are powers of two\n"
    "  --max-input-pixels N\n"
    "                       refuse an input that decodes to more pixels, a GIF's frames all\n"
    "                       counted (default 268435456, 16384 x 16384)\n"
    "  --padding N          pixels between frames (default 0)\n"
    "  --border N           pixels between the frames and the sheet's edges (default 0)\n"
    "  --extrude N          repeat every frame's edge pixels N times outward (default 0)\n"
    "  --truecolor          write RGBA sheets instead of indexed ones\n"
    "  --quantize           merge near colours into a palette, as tavrolin does (by default a\n"
    "                       sheet of up to 256 colours is indexed exactly, any other is RGBA)\n"
    "  --premultiply        multiply every pixel's red, green and blue by its alpha\n"
    "  --bleed              give transparent pixels around and inside each frame the colour of\n"
    "                       its nearest visible pixel, against dark fringes when filtered\n"
    "  --palette FILE       force every colour to the nearest colour of a palette file\n"
    "  --replace FILE       replace colours through the rows of an image\n"
    "  --variant FILE       turn an 8 x 16 image's colours into greys, stamped into each sheet\n"
    "  --exact-palette FILE\n"
    "                       the sheets' palette: this file's entries, all of them, in its order\n"
    "  --transparent-index N\n"
    "                       the exact palette's entry that transparent pixels take\n"
    "  --strict-palette     fail on a colour that is not exactly an entry of the exact palette\n"
    "  --bit-depth N        1, 2, 4 or 8 bits a pixel (default: the least the palette needs)\n"
    "  --swap-index FILE    also write each sheet as an index image (grey level = entry)\n"
    "  --swap-lut FILE      write a lookup image: the exact palette, then each swap palette\n"
    "  --swap-palette FILE  a row of the lookup image (as many entries as the exact palette)\n"
    "  -j, --jobs N         use N threads (default: every core the process may use); the\n"
    "                       outputs are the same for any N\n"
    "  --compress default|fast|best\n"
    "                       the sheets' compression: one zlib stream a sheet (default), pieces\n"
    "                       compressed in parallel (fast), or the smallest files (best)\n"
    "  -q, --quiet          print no progress and no summary\n"
    "  -h, --help           print this help and end\n"
    "  -V, --version        print the version and end\n";

namespace {

// `text` in single quotes. Built by appending: GCC 12 warns (wrongly) of overlapping copies
// in "'" + string.
std::string quoted(const char* text) {
  return std::string("'").append(text).append("'");
}

// A number from min to max that is the whole of `text`.
bool read_number(const char* text, int32_t min, int32_t max, int32_t* value) {
  // The first character must be a digit, which refuses an empty text, a sign and a leading space
  // before the scan. *value is written only on success; --max-size relies on that when it tries a
  // plain number before WxH. min must not be negative, as it is compared unsigned.
  const size_t size = std::strlen(text);
  if (size == 0 || !is_decimal_digit(text[0])) return false;
  const ScannedNumber n = scan_decimal(text, size, 0, uint64_t{1} << 40);
  if (n.end != size || n.magnitude < uint64_t(min) || n.magnitude > uint64_t(max)) return false;
  *value = int32_t(n.magnitude);
  return true;
}

// A count from 1 to kMaxPixelLimit that is the whole of `text`.
constexpr int64_t kMaxPixelLimit = int64_t{1} << 40;
// Works like read_number, but in 64 bits, because the limit of 1099511627776 does not fit an
// int32_t.
bool read_count(const char* text, int64_t* value) {
  const size_t size = std::strlen(text);
  if (size == 0 || !is_decimal_digit(text[0])) return false;
  const ScannedNumber n = scan_decimal(text, size, 0, uint64_t(kMaxPixelLimit) + 1);
  if (n.end != size || n.magnitude < 1 || n.magnitude > uint64_t(kMaxPixelLimit)) return false;
  *value = int64_t(n.magnitude);
  return true;
}

// "WxH" at the start of `text`, each from 1 to max; sets *rest to what follows it.
bool read_size(const char* text, int32_t max, int32_t* w, int32_t* h, const char** rest) {
  // The height is taken digit by digit so that text may follow it: "64x32:a" gives width "64",
  // height "32" and *rest at ":a". A missing side, as in "x32" or "64x", becomes an empty string
  // that read_number refuses. On failure *rest and *w may already have been set, so callers look
  // at them only after a true result.
  const char* x = std::strchr(text, 'x');
  if (!x) return false;
  const std::string width(text, size_t(x - text));
  const char* end = x + 1;
  while (is_decimal_digit(*end)) ++end;
  const std::string height(x + 1, size_t(end - x - 1));
  *rest = end;
  return read_number(width.c_str(), 1, max, w) && read_number(height.c_str(), 1, max, h);
}

// A fraction from 0 to 1 written as digits with at most one point ("0.5", "1", ".25" is not).
bool read_fraction(std::string_view text, double* value) {
  // A closing point is refused here because from_chars would take "1." as 1. The check of the
  // characters keeps out exponents such as "1e-1", which from_chars would also read. With "0.5.1"
  // the conversion stops at the second point, so the comparison of its end refuses it. No sign can
  // get this far, which leaves only the upper bound to test.
  if (text.empty() || !is_decimal_digit(text.front()) || text.back() == '.') return false;
  if (text.find_first_not_of("0123456789.") != std::string_view::npos) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size() && *value <= 1;
}

// "X,Y", each a fraction from 0 to 1.
bool read_pivot(const char* text, std::optional<FramePivot>* pivot) {
  // The text is split at the first comma; a second one, as in "0.5,0.5,1", stays in the Y part and
  // fails there. The result is built in a local, so a refused value leaves *pivot as it was.
  const std::string_view all(text);
  const size_t comma = all.find(',');
  FramePivot point;
  if (comma == std::string_view::npos || !read_fraction(all.substr(0, comma), &point.x) ||
      !read_fraction(all.substr(comma + 1), &point.y))
    return false;
  *pivot = point;
  return true;
}

// The values start at 256, above any character code, so that they cannot collide with the short
// options' letters, which getopt_long returns through the same int. A value with no case in
// pack_parse_command goes on to apply_valued, and one with no case there either is read as --grid.
enum Option : int {
  kSheet = 256,
  kData,
  kFormat,
  kMultiAtlas,
  kPivot,
  kNoAnimations,
  kFps,
  kGodot,
  kCssPrefix,
  kCompress,
  kList,
  kRepack,
  kDepfile,
  kGrid,
  kKeepEmpty,
  kSkipEmpty,
  kTrim,
  kRotate,
  kMaxSize,
  kPot,
  kMaxInputPixels,
  kPadding,
  kBorder,
  kExtrude,
  kTruecolor,
  kQuantize,
  kPremultiply,
  kBleed,
  kPalette,
  kReplace,
  kVariant,
  kExactPalette,
  kTransparentIndex,
  kStrictPalette,
  kBitDepth,
  kSwapIndex,
  kSwapLut,
  kSwapPalette,
};

// The null third field makes getopt_long return the fourth, so a long name and its letter, such as
// --jobs and -j, reach the same code. The all-zero entry ends the table for getopt_long. An
// unambiguous beginning of a name is accepted too ("--pad 4" for --padding), so adding a name can
// make a shorter spelling ambiguous.
const option kOptions[] = {
    {"sheet", required_argument, nullptr, kSheet},
    {"data", required_argument, nullptr, kData},
    {"format", required_argument, nullptr, kFormat},
    {"multi-atlas", no_argument, nullptr, kMultiAtlas},
    {"pivot", required_argument, nullptr, kPivot},
    {"no-animations", no_argument, nullptr, kNoAnimations},
    {"fps", required_argument, nullptr, kFps},
    {"godot", required_argument, nullptr, kGodot},
    {"css-prefix", required_argument, nullptr, kCssPrefix},
    {"list", required_argument, nullptr, kList},
    {"repack", no_argument, nullptr, kRepack},
    {"depfile", required_argument, nullptr, kDepfile},
    {"grid", required_argument, nullptr, kGrid},
    {"keep-empty", no_argument, nullptr, kKeepEmpty},
    {"skip-empty", no_argument, nullptr, kSkipEmpty},
    {"trim", no_argument, nullptr, kTrim},
    {"rotate", no_argument, nullptr, kRotate},
    {"max-size", required_argument, nullptr, kMaxSize},
    {"pot", no_argument, nullptr, kPot},
    {"max-input-pixels", required_argument, nullptr, kMaxInputPixels},
    {"padding", required_argument, nullptr, kPadding},
    {"border", required_argument, nullptr, kBorder},
    {"extrude", required_argument, nullptr, kExtrude},
    {"truecolor", no_argument, nullptr, kTruecolor},
    {"quantize", no_argument, nullptr, kQuantize},
    {"premultiply", no_argument, nullptr, kPremultiply},
    {"bleed", no_argument, nullptr, kBleed},
    {"palette", required_argument, nullptr, kPalette},
    {"replace", required_argument, nullptr, kReplace},
    {"variant", required_argument, nullptr, kVariant},
    {"exact-palette", required_argument, nullptr, kExactPalette},
    {"transparent-index", required_argument, nullptr, kTransparentIndex},
    {"strict-palette", no_argument, nullptr, kStrictPalette},
    {"bit-depth", required_argument, nullptr, kBitDepth},
    {"swap-index", required_argument, nullptr, kSwapIndex},
    {"swap-lut", required_argument, nullptr, kSwapLut},
    {"swap-palette", required_argument, nullptr, kSwapPalette},
    {"jobs", required_argument, nullptr, 'j'},
    {"compress", required_argument, nullptr, kCompress},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The refusals in apply_valued spell out this limit and those of kMaxJobs and kMaxSpacing as
// digits, so the texts must change along with the constants.
constexpr int32_t kMaxSide = 16384;
constexpr int32_t kMaxJobs = 1024;

// The words of --compress, compared exactly and in lower case. The refusal in apply_valued lists
// them by hand, so a new word has to be added there as well.
const std::pair<const char*, SheetCompression> kCompressions[] = {
    {"default", SheetCompression::kDefault},
    {"fast", SheetCompression::kFast},
    {"best", SheetCompression::kBest},
};
constexpr int32_t kMaxSpacing = 1024;

// Applies an option with a value; false with *error set when the value is not one it takes.
bool apply_valued(int option, const char* value, PackCommand* c, std::string* error) {
  const char* rest = nullptr;
  // The three spacing options share one range and one refusal, so they are settled before the
  // switch through a pointer to their field; for any other option it stays null.
  int32_t* spacing = option == kPadding   ? &c->padding
                     : option == kBorder  ? &c->border
                     : option == kExtrude ? &c->extrude
                                          : nullptr;
  if (spacing) {
    if (read_number(value, 0, kMaxSpacing, spacing)) return true;
    *error = quoted(value) + " is not a number from 0 to 1024";
    return false;
  }
  // Paths and the CSS prefix are stored as given, without looking at the file system. Giving such
  // an option twice keeps the last value, whereas --swap-palette and --grid add to a list in the
  // order given.
  switch (option) {
    case kSheet:
      c->sheet = value;
      return true;
    case kList:
      c->list = value;
      return true;
    case kCssPrefix:
      c->css_prefix = value;
      return true;
    case kDepfile:
      c->depfile = value;
      return true;
    case kPalette:
      c->palette = value;
      return true;
    case kReplace:
      c->replace = value;
      return true;
    case kVariant:
      c->variant = value;
      return true;
    case kExactPalette:
      c->exact_palette = value;
      return true;
    case kSwapIndex:
      c->swap_index = value;
      return true;
    case kSwapLut:
      c->swap_lut = value;
      return true;
    case kSwapPalette:
      c->swap_palettes.push_back(value);
      return true;
    case kTransparentIndex:
      if (read_number(value, 0, 255, &c->transparent_index)) return true;
      *error = quoted(value) + " is not a number from 0 to 255";
      return false;
    case kBitDepth:
      // A power of two has a single bit set, so clearing its lowest bit leaves 0: 4 & 3 is 0 and
      // passes, while 6 & 5 is 4 and is refused. A refused 6 has already been stored by then, but
      // the false result ends the parse.
      if (read_number(value, 1, 8, &c->bit_depth) && (c->bit_depth & (c->bit_depth - 1)) == 0)
        return true;
      *error = quoted(value) + " is not 1, 2, 4 or 8";
      return false;
    case 'j':
      if (read_number(value, 1, kMaxJobs, &c->jobs)) return true;
      *error = quoted(value) + " is not a number from 1 to 1024";
      return false;
    case kCompress:
      for (const auto& [word, how] : kCompressions) {
        if (std::strcmp(value, word) == 0) {
          c->compress = how;
          return true;
        }
      }
      *error = quoted(value) + " is not default, fast or best";
      return false;
    case kFps:
      if (read_number(value, 1, 1000, &c->fps)) return true;
      *error = quoted(value) + " is not a number from 1 to 1000";
      return false;
    case kPivot:
      if (read_pivot(value, &c->pivot)) return true;
      *error = quoted(value) + " is not X,Y with each a number from 0 to 1";
      return false;
    case kMaxInputPixels:
      if (read_count(value, &c->max_input_pixels)) return true;
      *error = quoted(value) + " is not a number from 1 to " + std::to_string(kMaxPixelLimit);
      return false;
    case kMaxSize:
      // A lone number sets a square sheet: "512" gives 512 x 512. "512x256" fails this first test
      // as it is not wholly a number, and goes on to read_size.
      if (read_number(value, 1, kMaxSide, &c->max_w)) {
        c->max_h = c->max_w;
        return true;
      }
      // read_size stops after the height's digits, so the test for the end of the text is what
      // refuses "512x256:a" here, although --grid takes that form.
      if (read_size(value, kMaxSide, &c->max_w, &c->max_h, &rest) && *rest == '\0') return true;
      *error = quoted(value) + " is not a size N or WxH from 1 to 16384";
      return false;
    // This branch catches every value not named above, so a new option with a value needs its own
    // case or it would be parsed as a grid.
    default: {  // kGrid
      GridSpec grid;
      // rest is read only once read_size has succeeded, and has been set by then. "32x32:hero.png"
      // gives a 32 x 32 grid with the path "hero.png", "32x32" leaves the path as GridSpec starts
      // it, and "32x32:" is refused because no path follows the colon. The grid joins the list
      // only after it has passed.
      if (read_size(value, kMaxSide, &grid.w, &grid.h, &rest) &&
          (*rest == '\0' || (rest[0] == ':' && rest[1] != '\0'))) {
        if (*rest == ':') grid.path = rest + 1;
        c->grids.push_back(grid);
        return true;
      }
      *error = quoted(value) + " is not WxH or WxH:PATH with sizes from 1 to 16384";
      return false;
    }
  }
}

// The JSON forms, by --format's word.
const std::pair<const char*, DataForm> kJsonForms[] = {
    {"hash", DataForm::kJsonHash},
    {"array", DataForm::kJsonArray},
    {"pixi", DataForm::kPixi},
    {"aseprite", DataForm::kAseprite},
};

// The --format that each .json --data takes: the last one before it. One given before any
// --format takes the first given after it, so that "--data a.json --format array", the one
// order there was when a run wrote one data file, keeps its meaning.
struct JsonForms {
  // The form that the next .json request takes: hash until a --format changes it.
  DataForm current = DataForm::kJsonHash;
  // Tells a --format hash that was really given from the hash that current starts with; only the
  // first --format reaches back to earlier requests.
  bool given = false;
  // Indexes into PackCommand::data rather than pointers, because the vector may move its elements
  // as it grows.
  std::vector<size_t> waiting;  // the .json requests before any --format
};

bool apply_format(const char* value, PackCommand* c, JsonForms* forms, std::string* error) {
  for (const auto& [word, form] : kJsonForms) {
    if (std::strcmp(value, word) != 0) continue;
    // With "--data a.json --format array --data b.json --format pixi --data c.json", a.json is
    // waiting and becomes array, b.json takes array from current, and c.json takes pixi. The
    // second --format changes neither a.json nor b.json, since given is already true. For the same
    // reason the waiting list needs no clearing.
    if (!forms->given) {
      for (size_t i : forms->waiting) c->data[i].form = form;
    }
    forms->current = form;
    forms->given = true;
    return true;
  }
  *error = quoted(value) + " is not";
  // The list of words is built from kJsonForms, so a new form shows up in the refusal by itself:
  // "is not hash, array, pixi or aseprite".
  for (size_t i = 0; i < std::size(kJsonForms); ++i) {
    *error += i == 0 ? " " : i + 1 == std::size(kJsonForms) ? " or " : ", ";
    *error += kJsonForms[i].first;
  }
  return false;
}

// Has no value to refuse and so always returns true; the unused last parameter gives it the
// signature of apply_format, which lets the caller pick either one in a single expression.
bool apply_data(const char* value, PackCommand* c, JsonForms* forms, std::string*) {
  // The Godot version is passed as false for now, because a --godot may still follow;
  // pack_parse_command works out the form again after the scan.
  DataRequest request{value, format_form_of_path(value, forms->current, false)};
  const bool json = std::any_of(std::begin(kJsonForms), std::end(kJsonForms),
                                [&](const auto& f) { return f.second == request.form; });
  // Only a JSON form can be changed by a later --format, so other requests never wait. The size
  // before push_back is the index this request is about to get.
  if (json && !forms->given) forms->waiting.push_back(c->data.size());
  c->data.push_back(std::move(request));
  return true;
}

// --godot's value: 3 or 4.
bool apply_godot(const char* value, bool* godot3, std::string* error) {
  // The answer goes into a flag outside the command, to be applied to the data requests after the
  // scan. A refused value leaves the flag unchanged.
  const bool three = std::strcmp(value, "3") == 0;
  if (three || std::strcmp(value, "4") == 0) {
    *godot3 = three;
    return true;
  }
  *error = quoted(value) + " is not 3 or 4";
  return false;
}

// Finds the long name for a value of getopt_long, so a bad "-j 0" is refused under the name
// "--jobs". The value must not be 0: that would match the entry that ends the table, whose name is
// null.
std::string option_name(int value) {
  for (const struct option& o : kOptions) {
    if (o.val == value) return std::string("--") + o.name;
  }
  return "?";
}

// The refusal of colour options that undo each other, or null when they agree.
const char* color_clash(const PackCommand& c) {
  // These first two clashes hold with or without an exact palette, so they are tested before the
  // early return. When several clashes apply, only the first one in this order is reported.
  if (c.quantize && c.truecolor)
    return "--quantize makes indexed sheets and --truecolor RGBA ones: give one";
  if (c.bleed && c.premultiply) {
    return "--premultiply turns the colours --bleed gives transparent pixels back to black: "
           "give one (premultiplied sheets need no bleeding)";
  }
  // From here on each clash involves --exact-palette, so without one the colour options agree.
  if (c.exact_palette.empty()) return nullptr;
  return c.quantize ? "--exact-palette and --quantize cannot be used together: give one palette"
         : c.premultiply
             ? "--exact-palette and --premultiply cannot be used together: premultiplied "
               "colours would no longer be the palette's entries"
         : c.bleed ? "--exact-palette and --bleed cannot be used together: every transparent "
                     "pixel takes the palette's transparent entry"
                   : nullptr;
}

// The exact palette's options need it, and exclude the other ways of choosing colours.
bool palette_options_agree(const PackCommand& c, std::string* error) {
  if (const char* clash = color_clash(c)) {
    *error = clash;
    return false;
  }
  // With an exact palette, the options that depend on it are welcome, and what is left to check is
  // the rivals that choose colours another way and a swap palette with no lookup image to go into.
  // A null clash means agreement. This branch always returns, so the table below is reached only
  // when no exact palette was given.
  if (!c.exact_palette.empty()) {
    const char* clash =
        !c.palette.empty()
            ? "--exact-palette and --palette cannot be used together: give one palette"
        : c.truecolor ? "--exact-palette makes indexed sheets and --truecolor RGBA ones: give one"
        : !c.swap_palettes.empty() && c.swap_lut.empty()
            ? "--swap-palette needs --swap-lut, the image its rows go into"
            : nullptr;
    if (clash) *error = clash;
    return !clash;
  }
  // Pairs whether an option was given with its name. Entry 0 is a real choice for
  // --transparent-index, so an unset index must be negative, while 0 can mean unset for the bit
  // depth because that option starts at 1. The order decides which name is reported when several
  // were given: --swap-lut comes before --swap-palette.
  const std::pair<bool, const char*> needing[] = {
      {c.transparent_index >= 0, "--transparent-index"},
      {c.strict_palette, "--strict-palette"},
      {c.bit_depth > 0, "--bit-depth"},
      {!c.swap_index.empty(), "--swap-index"},
      {!c.swap_lut.empty(), "--swap-lut"},
      {!c.swap_palettes.empty(), "--swap-palette"},
  };
  for (const auto& [given, name] : needing) {
    if (given) {
      *error = std::string(name) + " needs --exact-palette";
      return false;
    }
  }
  return true;
}

// The data files' forms can hold what the other options ask for.
bool data_forms_agree(const PackCommand& c, std::string* error) {
  // Every request is checked, and the first that conflicts is reported. With no data file there is
  // nothing to conflict, so --multi-atlas and --rotate pass.
  for (const DataRequest& request : c.data) {
    const char* per_sheet = request.form == DataForm::kPixi       ? "pixi"
                            : request.form == DataForm::kAseprite ? "aseprite"
                                                                  : nullptr;
    // These two forms are written once per sheet, which contradicts a single file for all sheets.
    if (per_sheet && c.multi_atlas) {
      *error = std::string("--format ") + per_sheet +
               " writes one data file per sheet and --multi-atlas one for all: give one";
      return false;
    }
    // Whether a turned frame can be held depends on the final form, so this must run after the
    // Godot version has been applied to the requests.
    if (c.rotate && !format_form_turns(request.form)) {
      *error = std::string("--rotate: ") + request.path + " is " + format_form_name(request.form) +
               ", which cannot hold a turned frame: give one";
      return false;
    }
  }
  return true;
}

// A command line that is refused: the message says why, with no file to name.
Status refused(std::string message) {
  return status_bad_input({}, std::move(message));
}

}  // namespace

// Resets *command and *action first, so nothing carries over from an earlier call. After a refusal
// *command holds whatever was read up to that point and is not a complete command.
Status pack_parse_command(int argc, char** argv, PackCommand* command, CommandAction* action) {
  *command = PackCommand{};
  *action = CommandAction::kRun;
  std::string error;
  JsonForms forms;
  bool godot3 = false;  // --godot applies to every .tres, also those named before it
  optind = 0;           // a fresh scan, also on a second call
  // Keeps getopt_long from printing messages of its own; the refusals are worded below and
  // returned in the status.
  opterr = 0;
  for (;;) {
    const int previous = optind ? optind : 1;
    // The leading colon makes a missing value come back as ':' instead of '?', so that it can be
    // told apart from an unknown option. The colon after j says that -j takes a value.
    const int option = getopt_long(argc, argv, ":qhVj:", kOptions, nullptr);
    if (option == -1) break;
    const std::string given = previous < argc ? argv[previous] : "";
    switch (option) {
      case 'q':
        command->quiet = true;
        break;
      // Help and version return during the scan, so they work without --sheet or any input. A bad
      // option standing before them is still refused first.
      case 'h':
        *action = CommandAction::kHelp;
        return status_ok();
      case 'V':
        *action = CommandAction::kVersion;
        return status_ok();
      case kMultiAtlas:
        command->multi_atlas = true;
        break;
      case kNoAnimations:
        // Unlike the other flags, this one switches something off.
        command->animations = false;
        break;
      case kRepack:
        command->repack = true;
        break;
      case kKeepEmpty:
        command->keep_empty = true;
        break;
      case kSkipEmpty:
        command->skip_empty = true;
        break;
      case kTrim:
        command->trim = true;
        break;
      case kRotate:
        command->rotate = true;
        break;
      case kPot:
        command->pot = true;
        break;
      case kTruecolor:
        command->truecolor = true;
        break;
      case kQuantize:
        command->quantize = true;
        break;
      case kPremultiply:
        command->premultiply = true;
        break;
      case kBleed:
        command->bleed = true;
        break;
      case kStrictPalette:
        command->strict_palette = true;
        break;
      case kData:
      case kFormat:
        // --data and --format are kept apart from apply_valued because both need the state in
        // forms. They are applied strictly in command line order, which is what gives a --format
        // its reach.
        if (!(option == kData ? apply_data : apply_format)(optarg, command, &forms, &error)) {
          return refused(option_name(option) + ": " + error);
        }
        break;
      case kGodot:
        if (!apply_godot(optarg, &godot3, &error)) return refused("--godot: " + error);
        break;
      case ':':
        // For an option that lacks its value, optopt holds the value from kOptions or the letter,
        // which option_name turns into the long name: a final "-j" gives "--jobs: needs a value".
        return refused((optopt ? option_name(optopt) : given) + ": needs a value");
      case '?':
        // An unknown letter is named from optopt, because it may stand in a group: "-qx" is
        // refused as '-x', not as the whole argument.
        return refused(
            std::string("unknown option ")
                .append(quoted(optopt ? std::string(1, '-').append(1, char(optopt)).c_str()
                                      : given.c_str()))
                .append(" (see --help)"));
      default:
        // Only options that require a value come here, so optarg is set. A new option without a
        // value needs its own case above, or apply_valued would be handed a null pointer.
        if (!apply_valued(option, optarg, command, &error)) {
          return refused(option_name(option) + ": " + error);
        }
    }
  }
  // By default getopt_long moves arguments that are not options to the end, so inputs may stand
  // between options: "a.png --sheet s.png b.png" yields a.png and b.png, in that order. Whatever
  // follows "--" is an input too, even if it begins with a dash.
  for (int i = optind; i < argc; ++i) command->inputs.push_back(argv[i]);
  // Now that the last --godot is known, each form is worked out again from its path. The request's
  // own form is passed back in, so a .json file keeps what --format gave it. This has to come
  // before data_forms_agree, which judges the final forms.
  for (DataRequest& request : command->data)
    request.form = format_form_of_path(request.path, request.form, godot3);
  // The required parts are checked ahead of the combinations, so a command without a sheet or
  // input is told that first.
  if (command->sheet.empty()) {
    return refused("no --sheet given: name the first sheet to write (see --help)");
  }
  if (command->inputs.empty()) {
    return refused("no input given: name sprite files or folders (see --help)");
  }
  if (command->keep_empty && command->skip_empty) {
    return refused("--keep-empty and --skip-empty cannot be used together: give one");
  }
  // Each check leaves its text in error only when it fails, and the data files' refusal comes
  // before one about palettes when both apply.
  if (!data_forms_agree(*command, &error)) return refused(error);
  return palette_options_agree(*command, &error) ? status_ok() : refused(error);
}
