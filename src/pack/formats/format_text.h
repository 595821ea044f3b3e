// The text of data files: reading names as Unicode code points, which the text formats need
// to decide what they can spell and how to escape it.
#pragma once

#include <cstddef>
#include <string>

/// The length (1 to 4) of the UTF-8 sequence at `text[at]`, its code point in *code; 0 when
/// the bytes there are not the shortest form of a code point up to U+10FFFF other than a
/// surrogate (or `at` is past the end), *code then left as it was.
size_t format_utf8_at(const std::string& text, size_t at, char32_t* code);

/// Whether the whole of `text` is UTF-8 as format_utf8_at reads it.
bool format_is_utf8(const std::string& text);
