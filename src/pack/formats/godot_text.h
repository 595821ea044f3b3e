// How values are spelled in Godot's text resources (.tres), in Godot 4's text (format=3) and
// in Godot 3's (format=2): strings and names, numbers, rectangles and references to the
// file's resources. The two differ in spacing inside parentheses, in the ids of resources
// (strings in 4, numbers in 3) and in names (StringName literals in 4, strings in 3).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pack/frames/frame.h"

/// Which of Godot's text formats a resource is written in.
enum class FormatGodotText {
  k3,  ///< Godot 3: format=2
  k4,  ///< Godot 4: format=3
};

/// `text` as a string literal: in double quotes, with `"` and `\` escaped by a `\`, the control
/// characters that have one as \t, \n, \r, \b or \f and the others (below 0x20, and 0x7f) as
/// \uXXXX, every other byte as it is. Never fails.
std::string format_godot_string(std::string_view text);

/// An animation's name: a StringName literal (&"...") in Godot 4, a string in Godot 3.
std::string format_godot_name(std::string_view text, FormatGodotText version);

/// `value` (finite, not negative) as the shortest decimal that reads back as it, always with a
/// point ("10.0", "0.25", "3.003003003003003"), never with an exponent, which Godot's parser
/// would read as an integer.
std::string format_godot_float(double value);

/// A rectangle: "Rect2(x, y, w, h)" in Godot 4, "Rect2( x, y, w, h )" in Godot 3.
std::string format_godot_rect(const FrameRect& rect, FormatGodotText version);

/// A reference to the file's resource `id` of `kind` ("ExtResource" or "SubResource"):
/// `kind("id")` in Godot 4, whose ids are strings, `kind( id )` in Godot 3.
std::string format_godot_reference(std::string_view kind, std::string_view id,
                                   FormatGodotText version);
