// PNG files made in memory, so that a sheet is written only when its bytes change.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "base/status.h"
#include "image/png_writer.h"

/// Sets *bytes to what `write` puts into a file. Returns kBadInput for `name` with libpng's
/// message as the detail when it fails, kNoMemory when memory runs out (*bytes then empty).
Status write_png_bytes(const std::function<Status(std::FILE*)>& write, const std::string& name,
                       std::string* bytes);
