/*
 * Checks the exact text that the Godot formatters return for strings, names, floats, rectangles
 * and references. Each test calls a formatter directly and shares no state with the others; k3 and
 * k4 pick between two spellings of one value.
 */
#include "pack/formats/godot_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GodotText, StringsEscapeWhatGodotsParserReadsAsEscapes) {
  const struct {
    std::string text, spelled;
  } cases[] = {
      {"walk", "\"walk\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\b", "\"a\\\\b\""},
      {"tab\there", "\"tab\\there\""},
      {"line\nnext\r", "\"line\\nnext\\r\""},
      {"\b\f", "\"\\b\\f\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},  // UTF-8 as it is
      {"", "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(format_godot_string(c.text), c.spelled) << c.text;
}

TEST(GodotText, NamesAreStringNamesInGodot4AndStringsInGodot3) {
  EXPECT_EQ(format_godot_name("a\"b", FormatGodotText::k4), "&\"a\\\"b\"");
  EXPECT_EQ(format_godot_name("a\"b", FormatGodotText::k3), "\"a\\\"b\"");
}

TEST(GodotText, FloatsKeepAPointAndNoExponent) {
  const struct {
    double value;
    const char* spelled;
  } cases[] = {
      {10, "10.0"},
      {1, "1.0"},
      {0.25, "0.25"},
      {0, "0.0"},
      {1e11, "100000000000.0"},
      {1000.0 / 333, "3.003003003003003"},  // reads back as the same double
      {1000.0 * 3 / 310, "9.67741935483871"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_godot_float(c.value), c.spelled) << c.value;
  // Compares without tolerance: the sixteen digits of 3.003003003003003 must give back the very
  // same double.
  EXPECT_EQ(std::stod(format_godot_float(1000.0 / 333)), 1000.0 / 333);
}

TEST(GodotText, RectanglesAndReferencesAreSpacedAsEachVersionWritesThem) {
  const FrameRect rect{1, 2, 30, 40};
  EXPECT_EQ(format_godot_rect(rect, FormatGodotText::k4), "Rect2(1, 2, 30, 40)");
  EXPECT_EQ(format_godot_rect(rect, FormatGodotText::k3), "Rect2( 1, 2, 30, 40 )");
  EXPECT_EQ(format_godot_reference("ExtResource", "1", FormatGodotText::k4), "ExtResource(\"1\")");
  // The k3 form drops the quotes round the id as well as padding the brackets.
  EXPECT_EQ(format_godot_reference("SubResource", "7", FormatGodotText::k3), "SubResource( 7 )");
}

}  // namespace
