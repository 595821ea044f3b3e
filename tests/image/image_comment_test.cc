/*
 * Checks img_comment, which finds a PNG's compressed "Comment" text, on small files built in
 * memory. A zlib stream is wrapped in a chunk, set between IHDR and IEND, and handed over as
 * bytes; the files hold no image data, as the search needs none. Two outcomes must stay apart
 * throughout: no comment chunk gives no text at all, while a comment that cannot be unpacked gives
 * an empty one.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "image/image_loader.h"
#include "support/png_support.h"

namespace {

const std::string kSignature = "\x89PNG\r\n\x1a\n";
// The length 13 is given because the data holds zero bytes, which would otherwise end the string
// early. It describes a 1 x 1 image with 8-bit RGBA pixels.
const std::string kIhdr = png_chunk("IHDR", std::string("\0\0\0\1\0\0\0\1\x08\x06\0\0\0", 13));
const std::string kIend = png_chunk("IEND", "");

// The comment captured from `bytes`, or nullopt when there is none.
std::optional<std::string> capture(const std::string& bytes) {
  // The caller owns the returned text and releases it with free. It is read up to its first zero
  // byte, and null means that no comment was found.
  char* text = img_comment(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (!text) return std::nullopt;
  std::string result = text;
  std::free(text);
  return result;
}

std::string comment_chunk(const std::string& stream, const std::string& keyword = "Comment",
                          const std::string& type = "zTXt") {
  // The first zero ends the keyword and the second is the compression method, deflate. The zeros
  // are added as characters because a string literal would lose them.
  return png_chunk(type, keyword + '\0' + '\0' + stream);
}

// A zlib stream made with the given deflate settings.
std::string deflate_with(const std::string& text, int level, int strategy) {
  // Zeroed fields make zlib use its own allocator.
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, MAX_WBITS, 8, strategy);
  // The bound depends on the settings, so it is asked for after deflateInit2. A buffer of that
  // size lets one deflate call with Z_FINISH complete the stream.
  std::string out(deflateBound(&z, uLong(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = uInt(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  // total_out is read while the stream is still open.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string png_with(const std::string& chunks) {
  return kSignature + kIhdr + chunks + kIend;
}

struct CommentCase {
  const char* name;
  std::string file;
  std::optional<std::string> text;
};

TEST(ImgComment, ChunkWalk) {
  const std::string abc = zlib_compress("abc");
  std::string long_text;
  for (int i = 0; i < 5000; ++i) long_text += char('a' + (i * i) % 26);
  // The last 4 bytes of a zlib stream are its Adler-32, so cutting 4 still gives "abc", while
  // cutting 5 damages the deflate data and gives empty text, not a partial one. In the header
  // cases, 0xbb sets the dictionary flag and 0x77 names method 7 instead of 8. The byte 0x07 marks
  // a final block of the invalid type 3.
  const std::vector<CommentCase> cases = {
      {"one comment", png_with(comment_chunk(abc)), "abc"},
      {"the last comment wins", png_with(comment_chunk(abc) + comment_chunk(zlib_compress("xyz"))),
       "xyz"},
      {"no comment", png_with(""), std::nullopt},
      {"keyword in lower case", png_with(comment_chunk(abc, "comment")), std::nullopt},
      {"longer keyword", png_with(comment_chunk(abc, "Comments")), std::nullopt},
      {"tEXt is ignored", png_with(png_chunk("tEXt", std::string("Comment\0abc", 11))),
       std::nullopt},
      {"iTXt is ignored", png_with(comment_chunk(abc, "Comment", "iTXt")), std::nullopt},
      {"after IEND", kSignature + kIhdr + kIend + comment_chunk(abc), std::nullopt},
      {"empty text", png_with(comment_chunk(zlib_compress(""))), ""},
      {"zero byte ends the text", png_with(comment_chunk(zlib_compress(std::string("ab\0cd", 5)))),
       "ab"},
      {"keyword only", png_with(png_chunk("zTXt", std::string("Comment\0", 8))), ""},
      {"keyword and method only", png_with(png_chunk("zTXt", std::string("Comment\0\0", 9))), ""},
      {"not a zlib stream", png_with(comment_chunk("plain text")), ""},
      {"preset dictionary", png_with(comment_chunk(std::string("\x78\xbb", 2) + abc.substr(2))),
       ""},
      {"not deflate", png_with(comment_chunk(std::string("\x77\x9c", 2) + abc.substr(2))), ""},
      {"header only", png_with(comment_chunk(abc.substr(0, 2))), ""},
      {"block type 3", png_with(comment_chunk(std::string("\x78\x9c\x07\0\0", 5))), ""},
      {"stored block", png_with(comment_chunk(deflate_with("stored", 0, Z_DEFAULT_STRATEGY))),
       "stored"},
      {"fixed codes", png_with(comment_chunk(deflate_with("fixed codes", 9, Z_FIXED))),
       "fixed codes"},
      {"dynamic codes", png_with(comment_chunk(deflate_with(long_text, 9, Z_DEFAULT_STRATEGY))),
       long_text},
      {"no Adler-32 trailer", png_with(comment_chunk(abc.substr(0, abc.size() - 4))), "abc"},
      {"wrong Adler-32 trailer", png_with(comment_chunk(abc.substr(0, abc.size() - 4) + "XXXX")),
       "abc"},
      {"cut short by one byte", png_with(comment_chunk(abc.substr(0, abc.size() - 5))), ""},
      {"cut short by two bytes", png_with(comment_chunk(abc.substr(0, abc.size() - 6))), ""},
      {"a chunk running past the end stops the walk",
       kSignature + kIhdr + comment_chunk(abc) + "\x7f\0\0\0zTXtComment", "abc"},
      {"a truncated header stops the walk", kSignature + kIhdr + comment_chunk(abc) + "\0\0",
       "abc"},
      {"a later comment past the end is not read",
       kSignature + kIhdr + comment_chunk(abc) + comment_chunk(zlib_compress("xyz")).substr(0, 20),
       "abc"},
      {"signature only", kSignature, std::nullopt},
  };
  for (const CommentCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(capture(c.file), c.text);
  }
}

TEST(ImgComment, TextsUpToTheCapAreKept) {
  // The cap is inclusive, and one byte more drops the whole text instead of shortening it.
  const std::string at_cap(kMaxCommentBytes, 'x');
  EXPECT_EQ(capture(png_with(comment_chunk(zlib_compress(at_cap)))), at_cap);
  EXPECT_EQ(capture(png_with(comment_chunk(zlib_compress(at_cap + "x")))), "");
}

}  // namespace
