#include "compose/area_copy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory.h"
#include "support/seeded_random.h"

namespace {

// The tests draw from an input whose pixels are letters: pixel i of the input is opaque with
// its red channel 'a' + i, so that an output region can be read as text.
class AreaCopyTest : public ::testing::Test {
 protected:
  void SetUp() override { make_output(8, 8); }

  void make_output(int32_t w, int32_t h) {
    output_pixels.assign(size_t(w) * h * 4, 0);
    out = Image{output_pixels.data(), w, h};
  }

  // compose_copy_area from an input of w x h pixels.
  bool copy(const uint8_t* pixels, int32_t w, int32_t h, const Area& a) {
    const Image input{const_cast<uint8_t*>(pixels), w, h};
    return compose_copy_area(&input, &a, &out).ok();
  }

  std::vector<uint8_t> letters(int w, int h) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int i = 0; i < w * h; ++i) {
      px[i * 4] = uint8_t('a' + i);
      px[i * 4 + 3] = 255;
    }
    return px;
  }

  Area area(int32_t w, int32_t h, const char* ops = "", int32_t srcx = 0, int32_t srcy = 0,
            int32_t dstx = 0, int32_t dsty = 0) {
    Area a{};
    a.width = w;
    a.height = h;
    a.srcx = srcx;
    a.srcy = srcy;
    a.dstx = dstx;
    a.dsty = dsty;
    std::strncpy(a.operators, ops, 31);
    return a;
  }

  uint8_t* pixel(int x, int y) { return out.pixels + (size_t(y) * out.width + x) * 4; }

  // The output's top-left w x h region as rows of letters, "." for an untouched pixel.
  std::string region(int w, int h) {
    std::string text;
    for (int y = 0; y < h; ++y) {
      if (y) text += '/';
      for (int x = 0; x < w; ++x) text += pixel(x, y)[3] ? char(pixel(x, y)[0]) : '.';
    }
    return text;
  }

  std::string draw(int in_w, int in_h, const Area& a, int view_w, int view_h) {
    std::vector<uint8_t> input = letters(in_w, in_h);
    EXPECT_TRUE(copy(input.data(), in_w, in_h, a));
    return region(view_w, view_h);
  }

  std::vector<uint8_t> output_pixels;
  Image out{};
};

struct OperatorCase {
  const char* ops;
  std::string expected;  // of the 3 x 2 input "abc/def", seen in a 6 x 4 view
};

TEST_F(AreaCopyTest, OperatorGeometry) {
  for (const OperatorCase& c : std::vector<OperatorCase>{
           {"", "abc.../def.../....../......"},
           {"r", "da..../eb..../fc..../......"},
           {"c", "cf..../be..../ad..../......"},
           {"h", "def.../abc.../....../......"},
           {"v", "cba.../fed.../....../......"},
           {"g", "aabbcc/aabbcc/ddeeff/ddeeff"},
           {"rv", "ad..../be..../cf..../......"},
           {"vh", "fed.../cba.../....../......"},
           {"x", "abc.../def.../....../......"},
       }) {
    SCOPED_TRACE(c.ops);
    make_output(8, 8);
    EXPECT_EQ(draw(3, 2, area(3, 2, c.ops), 6, 4), c.expected);
  }
}

TEST_F(AreaCopyTest, OperatorIdentities) {
  const std::string plain = draw(5, 3, area(5, 3), 8, 8);
  const std::string rotated_twice = (make_output(8, 8), draw(5, 3, area(5, 3, "rr"), 8, 8));
  for (const char* ops : {"rc", "cr", "rrrr", "cccc", "hh", "vv"}) {
    SCOPED_TRACE(ops);
    make_output(8, 8);
    EXPECT_EQ(draw(5, 3, area(5, 3, ops), 8, 8), plain);
  }
  make_output(8, 8);
  EXPECT_EQ(draw(5, 3, area(5, 3, "hv"), 8, 8), rotated_twice);
  make_output(8, 8);
  EXPECT_EQ(draw(5, 3, area(5, 3, "vh"), 8, 8), rotated_twice);
}

TEST_F(AreaCopyTest, GrowTwiceIsFourTimesAndIsCutAtTheOutputEdge) {
  EXPECT_EQ(draw(2, 1, area(2, 1, "gg"), 8, 4), "aaaabbbb/aaaabbbb/aaaabbbb/aaaabbbb");
  make_output(5, 3);
  EXPECT_EQ(draw(2, 1, area(2, 1, "gg", 0, 0, 2, 1), 5, 3), "...../..aaa/..aaa");
}

TEST_F(AreaCopyTest, ClippingAgainstTheInputThenTheOutput) {
  // 4 x 2 from column 2 of a 4 x 2 input is cut to 2 x 2 before it is rotated.
  EXPECT_EQ(draw(4, 2, area(4, 2, "r", 2, 0), 3, 3), "gc./hd./...");
  // The destination clip starts from the input-cut size: 2 x 2 at (7, 0) of 8 wide keeps one
  // column, which the rotation then turns into one row of two.
  make_output(8, 8);
  EXPECT_EQ(draw(4, 2, area(4, 2, "r", 2, 0, 7, 0), 8, 2), ".......g/........");
  const std::string untouched =
      "......../......../......../......../......../......../"
      "......../........";
  for (const Area& a : {area(2, 2, "", 4, 0), area(2, 2, "", 0, 2), area(2, 2, "", 0, 0, 8, 0),
                        area(2, 2, "", 0, 0, 0, 8), area(0, 2), area(2, 0)}) {
    make_output(8, 8);
    EXPECT_EQ(draw(4, 2, a, 8, 8), untouched)
        << "area at " << a.srcx << "," << a.srcy << " to " << a.dstx << "," << a.dsty;
  }
}

TEST_F(AreaCopyTest, ImagesWithoutPixelsChangeNothing) {
  std::vector<uint8_t> input = letters(2, 2);
  const Area a = area(2, 2);
  EXPECT_TRUE(copy(nullptr, 2, 2, a));
  EXPECT_TRUE(copy(input.data(), 0, 2, a));
  EXPECT_TRUE(copy(input.data(), 2, -1, a));
  EXPECT_EQ(region(2, 2), "../..");
  out.pixels = nullptr;
  EXPECT_TRUE(copy(input.data(), 2, 2, a));  // no pixel buffer: nothing to do, and no crash
}

struct WriteCase {
  const char* name;
  const char* ops;
  uint32_t source;  // packed R | G << 8 | B << 16 | A << 24
  uint32_t before;
  uint32_t after;
};

uint32_t read_pixel(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

TEST_F(AreaCopyTest, WriteModes) {
  for (const WriteCase& c : std::vector<WriteCase>{
           {"replace copies transparent pixels", "", 0x00123456, 0xff000000, 0x00123456},
           {"blend white over black", "a", 0xffffffff, 0xff000000, 0xfffefefe},
           {"blend onto transparent is replace", "a", 0x00123456, 0x00ffffff, 0x00123456},
           {"blend of alpha 0 changes nothing", "a", 0x00ffffff, 0x80102030, 0x80102030},
           {"blend of alpha 128 over opaque", "a", 0x80ff0000, 0xff0000ff, 0xbf7f007f},
           {"erase where visible", "e", 0x01000000, 0xff445566, 0x00000000},
           {"erase keeps where transparent", "e", 0x00ffffff, 0xff445566, 0xff445566},
           {"the later of a and e decides: erase", "ae", 0xffffffff, 0xff445566, 0x00000000},
           {"the later of a and e decides: blend", "ea", 0xffffffff, 0xff000000, 0xfffefefe},
           {"mode letters anywhere", "arv", 0xffffffff, 0xff000000, 0xfffefefe},
       }) {
    SCOPED_TRACE(c.name);
    uint8_t source[4];
    for (int i = 0; i < 4; ++i) source[i] = uint8_t(c.source >> (8 * i));
    for (int i = 0; i < 4; ++i) pixel(0, 0)[i] = uint8_t(c.before >> (8 * i));
    Area a = area(1, 1, c.ops);
    copy(source, 1, 1, a);
    EXPECT_EQ(read_pixel(pixel(0, 0)), c.after) << std::hex << read_pixel(pixel(0, 0));
  }
}

// The blend rule, pixel by pixel as it reads.
uint32_t blended(uint32_t s, uint32_t d) {
  const uint32_t t = s >> 24, da = d >> 24;
  if (da == 0) return s;
  if (t == 0) return d;
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    uint32_t sc = s >> (8 * c) & 255, dc = d >> (8 * c) & 255;
    out |= ((sc * t + dc * (256 - t)) >> 8) << (8 * c);
  }
  return out | ((t * t + da * (256 - t)) >> 8) << 24;
}

TEST_F(AreaCopyTest, BlendingWholeRowsMatchesTheRule) {
  make_output(13, 4);
  std::vector<uint8_t> input(13 * 4 * 4);
  SeededRandom random(99);
  auto next = [&random] { return random.next(); };
  const uint32_t alphas[] = {0, 0, 1, 2, 127, 128, 200, 254, 255, 255};
  // Row 0 mixes every case; row 1 has a clear output throughout, row 2 a clear source over a
  // visible output, row 3 a clear source over an output clear in places: the runs that whole
  // groups of pixels may take at once.
  for (int i = 0; i < 13 * 4; ++i) {
    uint32_t s = (next() >> 8 & 0xffffff) | alphas[next() >> 28 & 7] << 24;
    uint32_t d = (next() >> 8 & 0xffffff) | alphas[(next() >> 28) % 10] << 24;
    if (i / 13 == 1) d &= 0xffffff;
    if (i / 13 == 2) s &= 0xffffff, d |= 0x40000000;
    if (i / 13 == 3) s &= 0xffffff, d = i % 3 ? d | 0x40000000 : d & 0xffffff;
    for (int c = 0; c < 4; ++c) {
      input[i * 4 + c] = uint8_t(s >> (8 * c));
      out.pixels[i * 4 + c] = uint8_t(d >> (8 * c));
    }
  }
  std::vector<uint32_t> expected;
  for (int i = 0; i < 13 * 4; ++i)
    expected.push_back(blended(read_pixel(&input[i * 4]), read_pixel(pixel(i % 13, i / 13))));
  Area a = area(13, 4, "a");
  copy(input.data(), 13, 4, a);
  for (int i = 0; i < 13 * 4; ++i)
    EXPECT_EQ(read_pixel(pixel(i % 13, i / 13)), expected[size_t(i)]) << i;
}

TEST_F(AreaCopyTest, RunningOutOfMemoryLeavesTheOutputAlone) {
  std::vector<uint8_t> input = letters(2, 2);
  // The cut-out that an operator reshapes, or the block the operator builds.
  const struct {
    const char* ops;
    long fail_after;
  } cases[] = {{"r", 0}, {"r", 1}, {"hg", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ops);
    mem_fail_after(c.fail_after);
    EXPECT_FALSE(copy(input.data(), 2, 2, area(2, 2, c.ops)));
    mem_fail_after(-1);
    EXPECT_EQ(region(2, 2), "../..");
  }
}

TEST_F(AreaCopyTest, AreasThatKeepTheirShapeNeedNoMemory) {
  std::vector<uint8_t> input = letters(2, 2);
  for (const char* ops : {"", "a", "e"}) {
    SCOPED_TRACE(ops);
    mem_fail_after(0);
    EXPECT_TRUE(copy(input.data(), 2, 2, area(2, 2, ops)));
    mem_fail_after(-1);
  }
  EXPECT_EQ(read_pixel(pixel(1, 1)), 0u);  // the erase came last
}

}  // namespace
