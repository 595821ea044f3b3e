// PNG files made in memory, so that a sheet is written only when its bytes change.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "image/png_writer.h"

/// The bytes that `write` puts into a file; an empty string, with the failure reported as
/// "NAME: libpng's message", when it fails. Memory running out throws std::bad_alloc.
std::string write_png_bytes(const std::function<PngStatus(std::FILE*)>& write,
                            const std::string& name);
