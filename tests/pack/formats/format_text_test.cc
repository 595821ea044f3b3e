/*
 * Checks how a UTF-8 character is read at an offset, giving its length and code or a length of 0
 * when it is bad, and whether a whole text is valid.
 */
#include "pack/formats/format_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FormatUtf8, ReadsTheShortestFormsOnly) {
  const struct {
    std::string text;
    size_t length;
    char32_t code;
  } cases[] = {
      {"a", 1, 'a'},
      {"\xc3\xa9", 2, 0xe9},
      {"\xe2\x82\xac", 3, 0x20ac},
      {"\xf0\x9f\x99\x82", 4, 0x1f642},
      {"\xf4\x8f\xbf\xbf", 4, 0x10ffff},
      {"\xc0\xaf", 0, 0},          // overlong "/"
      {"\xe0\x80\xaf", 0, 0},      // overlong "/"
      {"\xed\xa0\x80", 0, 0},      // a surrogate
      {"\xf4\x90\x80\x80", 0, 0},  // past U+10FFFF
      {"\xc3", 0, 0},              // cut short
      {"\xc3(", 0, 0},             // not a continuation
      {"\x80", 0, 0},              // a continuation alone
      {"\xf8\x88\x80\x80\x80", 0, 0},
  };
  for (const auto& c : cases) {
    char32_t code = 0;
    EXPECT_EQ(format_utf8_at(c.text, 0, &code), c.length) << c.text;
    EXPECT_EQ(code, c.code) << c.text;
    // Each text is a single character or a bad sequence, so the text is valid just when a length
    // was read.
    EXPECT_EQ(format_is_utf8(c.text), c.length != 0) << c.text;
  }
}

TEST(FormatUtf8, ReadsFromTheMiddleAndStopsAtTheEnd) {
  char32_t code = 0;
  EXPECT_EQ(format_utf8_at("ab\xc3\xa9", 2, &code), 2u);
  EXPECT_EQ(code, 0xe9u);
  EXPECT_EQ(format_utf8_at("ab", 2, &code), 0u);
  // At the end of a text the length is 0 as well, yet an empty text is valid.
  EXPECT_TRUE(format_is_utf8(""));
  EXPECT_FALSE(format_is_utf8("ok\xff"));
}

}  // namespace
