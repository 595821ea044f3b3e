// The readers and writers by path that tavrolin's run uses: what they take and fill, what
// they print, and how they end the run.
#include "tavrolin/run_adapters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory.h"
#include "support/png_support.h"
#include "support/test_support.h"
#include "tavrolin/process_end.h"

namespace {

// Runs the loaders, the blit and the save by path against real files in a temporary folder,
// checking results, filled tables, printed text and exit status. Where a call should end the
// process, ended() catches the ProcessEnded exception instead, so the test goes on and can inspect
// the output. Memory failures are armed with mem_fail_after just before the call under test, once
// its files and tables exist. The tests share the fixture's list and comment, which carry state
// from one call to the next within a test, and SaveTest adds the options and a picture for
// writing.
class RunAdaptersTest : public ::testing::Test {
 protected:
  // The armed failure lives outside the fixture, so it is switched off here, or it would reach
  // into the next test.
  void TearDown() override {
    mem_fail_after(-1);
    area_list_free(&list);
  }
  // Runs `call`, which is expected to end the process; returns its status and keeps what it
  // printed.
  template <class Call>
  int ended(Call call) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Stays -1 when `call` returns normally, which no expected status matches.
    int status = -1;
    try {
      call();
    } catch (const ProcessEnded& end) {
      status = end.status;
    }
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return status;
  }
  TempDir dir;
  std::string out, err;
  AreaList list;
  InputComment comment;
};

TEST_F(RunAdaptersTest, AreaListFillsTheRun) {
  ASSERT_EQ(
      csv_load(dir.write("list.csv", "8,8,0,0,0,0,2\n4,4,0,0,0,0,0,,walk\n").c_str(), 16, 1, &list),
      1);
  ASSERT_EQ(list.areas.count, 2);
  ASSERT_EQ(list.outputs.count, 2);
  EXPECT_EQ(list.outputs.items[1].width, 16);  // rounded up to -m
  EXPECT_EQ(list.max_inputidx, 2);
}

TEST_F(RunAdaptersTest, AreaListFailures) {
  // A missing file, an empty one and a folder all give 0 without a message.
  for (const std::string& path :
       {dir.path("missing.csv"), dir.write("empty.csv", ""), dir.root().string()}) {
    SCOPED_TRACE(path);
    testing::internal::CaptureStderr();
    EXPECT_EQ(csv_load(path.c_str(), 1, 1, &list), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(csv_load(dir.write("bad.csv", "8,8\n\n8,8,0,0,0,0,0,x\n").c_str(), 1, 1, &list), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Line 3: unknown operator 'x'\r\n");
  // The first row was valid, yet a failure further down leaves no rows behind.
  EXPECT_EQ(list.areas.count, 0);
}

TEST_F(RunAdaptersTest, AreaListOutOfMemoryEndsTheProcess) {
  const std::string path = dir.write("list.csv", "8,8\n");
  mem_fail_after(1);  // the file buffer succeeds, the area table does not
  EXPECT_EQ(ended([&] { csv_load(path.c_str(), 1, 1, &list); }), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "Not enough memory\r\n");
}

TEST_F(RunAdaptersTest, PaletteWarningsGoToStandardOutput) {
  Palette p{};
  testing::internal::CaptureStdout();
  pal_load(dir.write("text.aco", "hello\n").c_str(), &p, &comment);
  // 0a is the hexadecimal value of the line feed that ends "hello\n".
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "pal_load: unsupported color space 0a\r\n");
  EXPECT_EQ(p.count, 1);
  // A stale count shows that a failed load resets it to 0 rather than leaving the palette as it
  // was.
  p.count = 3;
  pal_load(dir.path("missing").c_str(), &p, &comment);
  EXPECT_EQ(p.count, 0);
}

TEST_F(RunAdaptersTest, APaletteImageDiscardsTheInputComment) {
  comment.text.reset(strdup("captured earlier"));
  Palette p{};
  pal_load(dir.write("p.png", png_file(Rgba(2, 2, pack(1, 2, 3, 255)),
                                       {ztxt_chunk("Comment", "palette's own")}))
               .c_str(),
           &p, &comment);
  EXPECT_EQ(p.count, 1);
  EXPECT_EQ(comment.text, nullptr);
  comment.text.reset(strdup("kept"));
  pal_load(dir.write("not-an-image", "not an image at all").c_str(), &p, &comment);
  EXPECT_EQ(p.count, 0);
  EXPECT_EQ(comment.text, nullptr);  // a failed load discards it too
}

// Loads `path` with the run's `comment`, releasing the pixels; true when it loaded.
bool loads(const std::string& path, InputComment* comment) {
  // Starting from -1 shows that a failed load sets both sizes: left untouched, they would add up
  // to -2.
  int32_t w = -1, h = -1;
  uint8_t* pixels = img_load(path.c_str(), comment, &w, &h);
  std::free(pixels);
  if (!pixels) {
    EXPECT_EQ(w + h, 0);
  }
  return pixels != nullptr;
}

TEST_F(RunAdaptersTest, TheFirstCapturedCommentOfTheRunIsKept) {
  const Rgba image(3, 2, pack(1, 2, 3, 255));
  EXPECT_FALSE(loads(dir.path("missing.png"), &comment));
  const std::string broken = png_file(image, {ztxt_chunk("Comment", "lost")});
  // Cutting 20 bytes removes the 12-byte IEND chunk and the 8 bytes before it. The load fails, and
  // "lost" must not count as the first comment.
  EXPECT_FALSE(loads(dir.write("broken.png", broken.substr(0, broken.size() - 20)), &comment));
  EXPECT_TRUE(loads(dir.write("none.png", png_file(image)), &comment));
  EXPECT_EQ(comment.text, nullptr);
  EXPECT_TRUE(loads(dir.write("a.png", png_file(image, {ztxt_chunk("Comment", "A")})), &comment));
  EXPECT_TRUE(loads(dir.write("b.png", png_file(image, {ztxt_chunk("Comment", "B")})), &comment));
  ASSERT_NE(comment.text, nullptr);
  EXPECT_STREQ(comment.text.get(), "A");
}

TEST_F(RunAdaptersTest, AnEmptyCommentCountsToo) {
  const Rgba image(3, 2, pack(1, 2, 3, 255));
  // The data is the keyword, its terminating zero, compression method 0 and two bytes that are no
  // zlib stream. The length 11 is given because the literal contains zeros. The unreadable text is
  // captured as an empty string, not null, and so blocks "later".
  EXPECT_TRUE(
      loads(dir.write("bad.png", png_file(image, {{"zTXt", std::string("Comment\0\0no", 11)}})),
            &comment));
  EXPECT_TRUE(
      loads(dir.write("later.png", png_file(image, {ztxt_chunk("Comment", "later")})), &comment));
  ASSERT_NE(comment.text, nullptr);
  EXPECT_STREQ(comment.text.get(), "");
}

// One 8 x 8 output image in the list's table.
void one_output(AreaList* list) {
  OutputImage* image = table_append(list->outputs);
  image->width = image->height = 8;
  // Zeroed pixels are fully transparent, so a non-zero alpha byte later proves that something was
  // drawn.
  image->pixels = static_cast<uint8_t*>(std::calloc(64, 4));
}

TEST_F(RunAdaptersTest, BlitDrawsIntoTheOutputItsAreaNames) {
  one_output(&list);
  const uint32_t red = pack(255, 0, 0, 255);
  Area area{};
  area.width = area.height = 1;
  // With one image in the table, index 1 is just past the end and -1 just before the start; both
  // draw nothing.
  area.outidx = 1;  // no such image
  const Image input{reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(&red)), 1, 1};
  img_blit(input, area, &list.outputs);
  area.outidx = -1;
  img_blit(input, area, &list.outputs);
  // Byte 3 is the alpha of the top left pixel.
  EXPECT_EQ(list.outputs.items[0].pixels[3], 0);
  area.outidx = 0;
  img_blit(input, area, &list.outputs);
  EXPECT_EQ(list.outputs.items[0].pixels[3], 255);
}

TEST_F(RunAdaptersTest, BlitOutOfMemoryEndsTheProcess) {
  one_output(&list);
  std::vector<uint8_t> pixels(16, 255);
  const Image input{pixels.data(), 2, 2};
  Area area{};
  area.width = area.height = 2;
  std::strcpy(area.operators, "r");
  // 0 lets no allocation succeed, so the output has to be in the table before this.
  mem_fail_after(0);
  EXPECT_EQ(ended([&] { img_blit(input, area, &list.outputs); }), 1);
  // Unlike csv_load, img_blit and img_save put a line break on standard output before they end the
  // run.
  EXPECT_EQ(out, "\r\n");
  EXPECT_EQ(err, "Not enough memory\r\n");
}

class SaveTest : public RunAdaptersTest {
 protected:
  SaveResult save(const Rgba& image, const std::string& path) {
    // The view borrows the pixels, so `image` must outlive the call.
    const Image view{const_cast<uint8_t*>(image.pixels.data()), image.width, image.height};
    return img_save(view, path.c_str(), options);
  }
  SaveOptions options;
  const Rgba picture{5, 2, pack(10, 20, 30, 255)};
};

TEST_F(SaveTest, WritesWithItsOptionsAndComment) {
  options.indexed = false;
  options.comment = "abc";
  ASSERT_EQ(save(picture, dir.path("out.png")), kSaveWritten);
  const PngRead png = read_png(dir.path("out.png"));
  // Colour type 6 is RGB with alpha; a palette image would be type 3 and carry a PLTE chunk.
  EXPECT_EQ(png.color_type, 6);
  EXPECT_EQ(png.chunk_order(), "IHDR zTXt IDAT IEND");
}

TEST_F(SaveTest, InvisibleImagesTouchNoFile) {
  // An alpha of 2 out of 255 still counts as invisible, so the test for emptiness is not simply
  // alpha 0.
  const Rgba faint(4, 4, pack(255, 255, 255, 2));
  dir.write("out.png", "left alone");
  EXPECT_EQ(save(faint, dir.path("out.png")), kSaveEmpty);
  EXPECT_EQ(read_file(dir.path("out.png")), "left alone");
  // Trying to open this path would end the run with status 2, so kSaveEmpty shows that the pixels
  // are examined first.
  EXPECT_EQ(save(faint, dir.path("no/such/dir/new.png")), kSaveEmpty);  // not even opened
  options.write_empty = true;
  EXPECT_EQ(save(faint, dir.path("forced.png")), kSaveWritten);
}

TEST_F(SaveTest, AnUnwritablePathEndsTheRun) {
  const std::string path = dir.path("no/such/dir/out.png");
  // Status 2 sets an unwritable path apart from running out of memory, which ends with 1.
  EXPECT_EQ(ended([&] { save(picture, path); }), 2);
  EXPECT_EQ(out, "\r\n");
  EXPECT_EQ(err, "Unable to write " + path + "\r\n");
}

TEST_F(SaveTest, ALibpngFailureIsReportedAndNoPartialFileStays) {
  // One pixel wider than libpng's default limit of 1000000. The file can be opened but libpng
  // refuses the header, and img_save returns instead of ending the run.
  const Rgba wide(1000001, 1, pack(1, 2, 3, 255));
  testing::internal::CaptureStderr();
  EXPECT_EQ(save(wide, dir.path("out.png")), kSaveFailed);
  const std::string message = testing::internal::GetCapturedStderr();
  // Finding the text at position 0 makes this a prefix test; the exact wording after it is
  // libpng's own.
  EXPECT_EQ(message.rfind("libpng warning: ", 0), 0u) << message;
  EXPECT_NE(message.find("\nlibpng error: "), std::string::npos) << message;
  EXPECT_EQ(message.back(), '\n');
  EXPECT_FALSE(file_exists(dir.path("out.png")));
}

TEST_F(SaveTest, AWriteErrorOnAFullDeviceFails) {
  if (!file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  // The device opens normally but reports no space left on writing, so the failure comes after the
  // open.
  EXPECT_EQ(save(picture, "/dev/full"), kSaveFailed);
  // Clearing away a partial file must not remove the device itself.
  EXPECT_TRUE(file_exists("/dev/full"));
}

TEST_F(SaveTest, OutOfMemoryEndsTheRunWithoutAFile) {
  for (long fail_at : {0L, 1L}) {  // the row table, then the index buffer
    SCOPED_TRACE(fail_at);
    // Armed anew in each pass, because the previous pass used up its count.
    mem_fail_after(fail_at);
    EXPECT_EQ(ended([&] { save(picture, dir.path("out.png")); }), 1);
    EXPECT_EQ(out, "\r\n");
    EXPECT_EQ(err, "Not enough memory\r\n");
    EXPECT_FALSE(file_exists(dir.path("out.png")));
  }
}

}  // namespace
